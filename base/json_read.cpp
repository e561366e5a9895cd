/*
 * Reads values out of parsed jsoncpp trees without letting a conversion throw. JsonMember and
 * JsonElement look members up without adding them and fall back to the shared null value. The
 * JsonTo* converters check each value's stored type and range before calling an as*() accessor.
 * The member readers chain the two and return a default when a converter refuses. The colour
 * readers pack per-component integers into one word, and the ReadField* functions apply a device
 * field's rule, turning null into 0, false or empty text first.
 */
#include "base/json_read.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr Json::Value::Int64 kIntMin = std::numeric_limits<int32_t>::min();
constexpr Json::Value::Int64 kIntMax = std::numeric_limits<int32_t>::max();
constexpr Json::Value::UInt64 kUIntMax = std::numeric_limits<uint32_t>::max();
constexpr double kTwoPow63 = 9223372036854775808.0;

// Cuts any number, boolean or null to a signed 64-bit integer and keeps the low 32 bits of its
// two's-complement pattern: -2.9 cuts to -2, giving 0xFFFFFFFE. Strings, arrays and objects fail
// with bits untouched.
bool ReadLow32OfReal(const Json::Value& v, uint32_t& bits) {
  int64_t i = 0;
  switch (v.type()) {
    case Json::nullValue:
      i = 0;
      break;
    case Json::booleanValue:
      i = v.asBool() ? 1 : 0;
      break;
    case Json::intValue:
      i = v.asInt64();
      break;
    case Json::uintValue:
      // An unsigned value above the signed 64-bit maximum has no signed form, so it is refused
      // rather than wrapped.
      if (v.asUInt64() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
      i = static_cast<int64_t>(v.asUInt64());
      break;
    case Json::realValue: {
      const double d = v.asDouble();
      // The cast is undefined outside the range; -2^63 itself is exact.
      if (!(d >= -kTwoPow63 && d < kTwoPow63)) return false;
      i = static_cast<int64_t>(d);
      break;
    }
    default:
      return false;
  }
  // Going through uint64 first makes the narrowing a plain reduction modulo 2^32 of the
  // two's-complement value.
  bits = static_cast<uint32_t>(static_cast<uint64_t>(i));
  return true;
}

uint32_t ColourByte(const Json::Value& colour, const char* key) {
  // JsonReadInt gives 0 for an absent or unreadable member, and the mask keeps the low byte of
  // what it read: 300 gives 44, -1 gives 255 and 12.9 gives 12.
  return static_cast<uint32_t>(JsonReadInt(colour, key, 0)) & 0xFFu;
}

}  // namespace

const Json::Value& JsonMember(const Json::Value& obj, const char* key) {
  // A null key or a non-object gives the shared null value. find() takes the key as a begin/end
  // range measured with strlen and never adds a member.
  if (key == nullptr || !obj.isObject()) return Json::Value::nullSingleton();
  const Json::Value* member = obj.find(key, key + std::strlen(key));
  return member != nullptr ? *member : Json::Value::nullSingleton();
}

const Json::Value& JsonArrayMember(const Json::Value& obj, const char* key) {
  // Built once on first use and returned by reference, so callers can iterate the result without
  // checking its type.
  static const Json::Value empty(Json::arrayValue);
  const Json::Value& value = JsonMember(obj, key);
  return value.isArray() ? value : empty;
}

const Json::Value& JsonElement(const Json::Value& array, Json::ArrayIndex index) {
  // The type and bounds test means the const operator[] only ever sees an index inside the array.
  if (!array.isArray() || index >= array.size()) return Json::Value::nullSingleton();
  return array[index];
}

bool JsonIsPresent(const Json::Value& obj, const char* key) {
  // A member stored as an explicit null counts as absent, the same as a missing key.
  return !JsonMember(obj, key).isNull();
}

bool JsonToInt(const Json::Value& v, int32_t* out) {
  switch (v.type()) {
    case Json::intValue: {
      const Json::Value::Int64 i = v.asInt64();
      // The limits are held as 64-bit values, so the range test runs before anything is narrowed.
      if (i < kIntMin || i > kIntMax) return false;
      *out = static_cast<int32_t>(i);
      return true;
    }
    case Json::uintValue: {
      const Json::Value::UInt64 u = v.asUInt64();
      if (u > static_cast<Json::Value::UInt64>(kIntMax)) return false;
      *out = static_cast<int32_t>(u);
      return true;
    }
    case Json::realValue: {
      const double d = v.asDouble();  // NaN fails both comparisons
      // The range is tested before the cast, and the cast cuts toward zero: -0.7 gives 0, while
      // 2147483647.5 exceeds kIntMax and fails.
      if (!(d >= static_cast<double>(kIntMin) && d <= static_cast<double>(kIntMax))) return false;
      *out = static_cast<int32_t>(d);
      return true;
    }
    case Json::booleanValue:
      *out = v.asBool() ? 1 : 0;
      return true;
    default:
      return false;
  }
}

bool JsonToUInt(const Json::Value& v, uint32_t* out) {
  switch (v.type()) {
    case Json::intValue: {
      const Json::Value::Int64 i = v.asInt64();
      // The sign is tested before the cast to unsigned, so a negative value can never wrap into
      // range.
      if (i < 0 || static_cast<Json::Value::UInt64>(i) > kUIntMax) return false;
      *out = static_cast<uint32_t>(i);
      return true;
    }
    case Json::uintValue: {
      const Json::Value::UInt64 u = v.asUInt64();
      if (u > kUIntMax) return false;
      *out = static_cast<uint32_t>(u);
      return true;
    }
    case Json::realValue: {
      const double d = v.asDouble();
      // Any negative real fails, even -0.5, whose cut would be 0. -0.0 passes and gives 0.
      if (!(d >= 0.0 && d <= static_cast<double>(kUIntMax))) return false;
      *out = static_cast<uint32_t>(d);
      return true;
    }
    case Json::booleanValue:
      *out = v.asBool() ? 1u : 0u;
      return true;
    default:
      return false;
  }
}

bool JsonToBool(const Json::Value& v, bool* out) {
  switch (v.type()) {
    case Json::booleanValue:
      *out = v.asBool();
      return true;
    case Json::intValue:
      *out = v.asInt64() != 0;
      return true;
    case Json::uintValue:
      *out = v.asUInt64() != 0;
      return true;
    case Json::realValue: {
      // NaN compares unequal to 0.0, so without the isnan test it would read as true.
      const double d = v.asDouble();
      *out = d != 0.0 && !std::isnan(d);
      return true;
    }
    default:
      return false;
  }
}

bool JsonTryReadInt(const Json::Value& obj, const char* key, int32_t* out) {
  return JsonToInt(JsonMember(obj, key), out);
}

bool JsonTryReadUInt(const Json::Value& obj, const char* key, uint32_t* out) {
  return JsonToUInt(JsonMember(obj, key), out);
}

int32_t JsonReadInt(const Json::Value& obj, const char* key, int32_t def) {
  // The converter leaves its output untouched on failure, so the default is the answer in both
  // branches.
  int32_t value = def;
  return JsonTryReadInt(obj, key, &value) ? value : def;
}

uint32_t JsonReadUInt(const Json::Value& obj, const char* key, uint32_t def) {
  uint32_t value = def;
  return JsonTryReadUInt(obj, key, &value) ? value : def;
}

bool JsonReadBool(const Json::Value& obj, const char* key, bool def) {
  bool value = def;
  return JsonToBool(JsonMember(obj, key), &value) ? value : def;
}

std::string JsonReadString(const Json::Value& obj, const char* key, const std::string& def) {
  const Json::Value& v = JsonMember(obj, key);
  return v.isString() ? v.asString() : def;
}

uint32_t JsonReadArgb(const Json::Value& colour) {
  // After ColourByte each component is at most 255, so the shifted bytes never overlap: a 255, r
  // 1, g 2, b 3 gives 0xFF010203.
  return ColourByte(colour, "a") << 24 | ColourByte(colour, "r") << 16 |
         ColourByte(colour, "g") << 8 | ColourByte(colour, "b");
}

uint32_t JsonReadRgb(const Json::Value& colour) {
  // Red takes the lowest byte here: r 1, g 2, b 3 gives 0x00030201.
  return ColourByte(colour, "r") | ColourByte(colour, "g") << 8 | ColourByte(colour, "b") << 16;
}

bool ReadFieldNumber(const Json::Value& value, FieldRead rule, uint32_t& bits) {
  // kLow32OfReal is tested before the null case because ReadLow32OfReal already reads null as 0.
  if (rule == FieldRead::kLow32OfReal) return ReadLow32OfReal(value, bits);
  if (value.isNull()) {
    bits = 0;
    return true;
  }
  if (rule == FieldRead::kAsUInt) return JsonToUInt(value, &bits);
  int32_t i = 0;
  if (!JsonToInt(value, &i)) return false;
  // kAsInt, and any rule other than the two tested above, keeps a negative value's
  // two's-complement pattern: -1 stores 0xFFFFFFFF.
  bits = static_cast<uint32_t>(i);
  return true;
}

bool ReadFieldBool(const Json::Value& value, bool& flag) {
  if (value.isNull()) {
    flag = false;
    return true;
  }
  return JsonToBool(value, &flag);
}

bool ReadFieldText(const Json::Value& value, std::string& text) {
  switch (value.type()) {
    case Json::nullValue:
      text.clear();
      return true;
    case Json::stringValue: {
      const char* begin = nullptr;
      const char* end = nullptr;
      // A string whose data cannot be fetched reads as empty text rather than failing.
      if (value.getString(&begin, &end)) {
        text.assign(begin, end);
      } else {
        text.clear();
      }
      return true;
    }
    case Json::booleanValue:
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
      text = value.asString();  // does not throw for scalars
      return true;
    default:
      // Arrays and objects fail and leave text as it was.
      return false;
  }
}
