// The read rules by which a page's set turns one JSON value into a device
// field. They follow jsoncpp's own conversions but report failure instead of
// throwing, so a bad page text can never escape a converter.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

enum class FieldRead : uint8_t {
  // Json::Value::asInt: integers and reals (cut toward zero) within the signed
  // 32-bit range, true 1, false and null 0.
  kAsInt,
  // Json::Value::asUInt: likewise within 0 to 4294967295; negatives fail.
  kAsUInt,
  // asDouble cut toward zero to a signed 64-bit integer whose low 32 bits are
  // kept (-1 gives all bits, 4294967297 gives 1); values outside the signed
  // 64-bit range fail.
  kLow32OfReal,
};

// The 32-bit pattern to store (the field keeps its low bytes). False, with
// `bits` untouched, for strings, arrays, objects and out-of-range numbers.
bool ReadFieldNumber(const Json::Value& value, FieldRead rule, uint32_t& bits);

// Json::Value::asString: null gives "", strings as they are, booleans and
// numbers as their text. False for arrays and objects.
bool ReadFieldText(const Json::Value& value, std::string& text);

// A member of an object, or null when `object` is not an object or lacks it.
// (operator[] on a non-object throws.)
const Json::Value& FieldMember(const Json::Value& object, const char* key);
