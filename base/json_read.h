// The one family of JSON readers for the whole system. jsoncpp's as*() throws
// on a value it cannot convert and operator[] throws on a value that is no
// object; these readers report failure instead, so no text from the page or a
// device can unwind through a reader. All keep no state (any thread).
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

// Access. A value that is not an object (array) has no members (elements);
// a missing member (element) reads as null and is never added.
const Json::Value& JsonMember(const Json::Value& obj, const char* key);
const Json::Value& JsonElement(const Json::Value& array, Json::ArrayIndex index);
// The member when it is an array, else an empty array.
const Json::Value& JsonArrayMember(const Json::Value& obj, const char* key);
// Present: the key exists and does not hold null.
bool JsonIsPresent(const Json::Value& obj, const char* key);

// Value readers. False, with out untouched, for null and for values of a type
// or range the rule refuses.
// asInt: integers within int32, reals cut toward zero when in range, true 1,
// false 0.
bool JsonToInt(const Json::Value& value, int32_t* out);
// asUInt likewise within uint32; negative values fail.
bool JsonToUInt(const Json::Value& value, uint32_t* out);
// asBool: booleans, and numbers (non-zero is true).
bool JsonToBool(const Json::Value& value, bool* out);

// Member readers: an absent or null member and a member the rule refuses all
// count as absent; the Try forms then answer false, the others def.
bool JsonTryReadInt(const Json::Value& obj, const char* key, int32_t* out);
bool JsonTryReadUInt(const Json::Value& obj, const char* key, uint32_t* out);
int32_t JsonReadInt(const Json::Value& obj, const char* key, int32_t def);
uint32_t JsonReadUInt(const Json::Value& obj, const char* key, uint32_t def);
bool JsonReadBool(const Json::Value& obj, const char* key, bool def);
// Only JSON strings count.
std::string JsonReadString(const Json::Value& obj, const char* key, const std::string& def);

// Colours of configuration objects; a component that is absent or unreadable
// counts 0 and only its low 8 bits are used.
// {"r","g","b","a"} as the ARGB value a x 2^24 + r x 2^16 + g x 2^8 + b.
uint32_t JsonReadArgb(const Json::Value& colour);
// {"r","g","b"} as the Windows colour value r + g x 2^8 + b x 2^16.
uint32_t JsonReadRgb(const Json::Value& colour);

// The rules by which a page's set turns one JSON value into a device field.
// Unlike the readers above, null reads as 0, false or the empty text.
enum class FieldRead : uint8_t {
  // asInt: integers and reals (cut toward zero) within the signed 32-bit
  // range, true 1, false and null 0.
  kAsInt,
  // asUInt: likewise within 0 to 4294967295; negatives fail.
  kAsUInt,
  // asDouble cut toward zero to a signed 64-bit integer whose low 32 bits are
  // kept (-1 gives all bits, 4294967297 gives 1); values outside the signed
  // 64-bit range fail.
  kLow32OfReal,
};

// The 32-bit pattern to store (the field keeps its low bytes). False, with
// `bits` untouched, for strings, arrays, objects and out-of-range numbers.
bool ReadFieldNumber(const Json::Value& value, FieldRead rule, uint32_t& bits);
// asBool: null false, booleans, numbers non-zero true. False, with `flag`
// untouched, for strings, arrays and objects.
bool ReadFieldBool(const Json::Value& value, bool& flag);
// asString: null gives "", strings as they are, booleans and numbers as their
// text. False for arrays and objects.
bool ReadFieldText(const Json::Value& value, std::string& text);
