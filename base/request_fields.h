// The fields a request cannot do without. Each reader answers as its
// counterpart in base/json_read.h does; when the field is missing or holds
// what it cannot use, it also notes which key, what the key held and what it
// takes, and the request entry says so in its line of the log and on
// standard error. The first field noted in a request is the one said; the
// page's reply stays the handler's.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <limits>
#include <string>

// What a field takes, in the words of a refusal.
enum class FieldType : uint8_t {
  kWholeNumber,  // "a whole number"
  kCount,        // "a whole number, 0 or more"
  kText,         // "a text"
  kArray,        // "an array"
  kObject,       // "an object"
  kTrueOrFalse,  // "true or false"
};

// As JsonTryReadInt.
bool NeedInt(const Json::Value& obj, const char* key, int32_t* out);
// As JsonTryReadUInt, and at most `max` (a larger value fails, `out`
// untouched): "a whole number from 0 to MAX" when a max is given.
bool NeedUInt(const Json::Value& obj, const char* key, uint32_t* out,
              uint32_t max = std::numeric_limits<uint32_t>::max());
// The "ID" of the device connection the request names, as JsonReadUInt
// reads it; 0, which no connection has, when it is missing or unusable.
int32_t NeedConnectionId(const Json::Value& obj);
// A JSON string.
bool NeedText(const Json::Value& obj, const char* key);
// Present and not null, whatever it holds (what the handler then reads from
// it is its own rule); `takes` names what it should be when it is missing.
bool NeedKey(const Json::Value& obj, const char* key, FieldType takes);

// The words for a field that is missing or of another type than it takes
// (never its value, but for numbers): `"Port" is missing (a whole number
// from 0 to 65535)`, `"Port" is a text, not a whole number from 0 to 65535`.
std::string FieldProblem(const Json::Value& obj, const char* key, FieldType takes,
                         uint32_t max = std::numeric_limits<uint32_t>::max());
