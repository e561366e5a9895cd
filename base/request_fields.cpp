/*
 * Checks one request field at a time and, when the field fails, puts a sentence about it into the
 * request's note before returning false. Each reader first tries its json_read counterpart and
 * calls Noted only on failure; Noted builds the sentence with FieldProblem from what the key held
 * and what it takes. Since the note keeps the first field it is given, a handler that checks
 * several fields reports only the earliest failure.
 */
#include "base/request_fields.h"

#include <json/writer.h>

#include "base/json_read.h"
#include "base/request_note.h"

namespace {

std::string Takes(FieldType takes, uint32_t max) {
  switch (takes) {
    case FieldType::kWholeNumber:
      return "a whole number";
    case FieldType::kCount:
      // A max of UINT32_MAX stands for no bound; any other, such as 65535, reads "a whole number
      // from 0 to 65535".
      return max == std::numeric_limits<uint32_t>::max()
                 ? std::string("a whole number, 0 or more")
                 : "a whole number from 0 to " + std::to_string(max);
    case FieldType::kText:
      return "a text";
    case FieldType::kArray:
      return "an array";
    case FieldType::kObject:
      return "an object";
    case FieldType::kTrueOrFalse:
      return "true or false";
  }
  return "a value";
}

// What the field holds, in words: a number as it was written (short), other
// values by their kind only, so that no text of the page (a password) is
// repeated.
std::string Held(const Json::Value& value) {
  switch (value.type()) {
    case Json::stringValue:
      return "a text";
    case Json::arrayValue:
      return "an array";
    case Json::objectValue:
      return "an object";
    case Json::booleanValue:
      return value.asBool() ? "true" : "false";
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue: {
      Json::StreamWriterBuilder builder;
      builder["indentation"] = "";
      std::string text = Json::writeString(builder, value);
      constexpr size_t kShown = 24;
      if (text.size() > kShown) text = text.substr(0, kShown) + "...";
      return text;
    }
    case Json::nullValue:
      break;
  }
  return "null";
}

// Always false, so a reader can end in `|| Noted(...)` and still answer its own failure.
bool Noted(const Json::Value& obj, const char* key, FieldType takes, uint32_t max = UINT32_MAX) {
  NoteRequestField(FieldProblem(obj, key, takes, max));
  return false;
}

}  // namespace

std::string FieldProblem(const Json::Value& obj, const char* key, FieldType takes, uint32_t max) {
  const std::string name = "\"" + std::string(key) + "\"";
  const Json::Value& value = JsonMember(obj, key);
  if (value.isNull()) {
    // A null value is told apart by whether the key exists: {"Port": null} says "is null", while
    // {} says "is missing".
    const bool given = obj.isObject() && obj.isMember(key);
    return name + (given ? " is null" : " is missing") + " (" + Takes(takes, max) + ")";
  }
  return name + " is " + Held(value) + ", not " + Takes(takes, max);
}

bool NeedInt(const Json::Value& obj, const char* key, int32_t* out) {
  return JsonTryReadInt(obj, key, out) || Noted(obj, key, FieldType::kWholeNumber);
}

bool NeedUInt(const Json::Value& obj, const char* key, uint32_t* out, uint32_t max) {
  uint32_t value = 0;
  // A value above max fails like an unreadable one: with max 65535, a value of 70000 leaves out
  // untouched and notes a whole number from 0 to 65535.
  if (!JsonTryReadUInt(obj, key, &value) || value > max)
    return Noted(obj, key, FieldType::kCount, max);
  *out = value;
  return true;
}

int32_t NeedConnectionId(const Json::Value& obj) {
  uint32_t id = 0;
  // NeedUInt's result is not needed here: id stays 0 on failure, and the problem is already noted.
  NeedUInt(obj, "ID", &id);
  return static_cast<int32_t>(id);
}

bool NeedText(const Json::Value& obj, const char* key) {
  return JsonMember(obj, key).isString() || Noted(obj, key, FieldType::kText);
}

bool NeedKey(const Json::Value& obj, const char* key, FieldType takes) {
  return JsonIsPresent(obj, key) || Noted(obj, key, takes);
}
