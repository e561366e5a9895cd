/*
 * Turns one JSON value into a 32-bit field pattern or a text, by three numeric rules and one text
 * rule. Each rule switches on the jsoncpp value type and returns false instead of throwing.
 * FieldMember looks up an object member without risking operator[]'s exception.
 */
#include "params/core/field_read.h"

#include <cstring>
#include <limits>

namespace {

// 2^63 is exactly representable as a double; it is the exclusive upper and inclusive lower bound
// for the int64 cast.
constexpr double kTwoPow63 = 9223372036854775808.0;

bool ReadAsInt(const Json::Value& v, uint32_t& bits) {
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
      // Integers outside the int32 range fail. Inside it, a negative such as -1 is stored as
      // 0xFFFFFFFF by the cast below.
      if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max()) {
        return false;
      }
      break;
    case Json::uintValue:
      if (v.asUInt64() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
      i = static_cast<int64_t>(v.asUInt64());
      break;
    case Json::realValue: {
      const double d = v.asDouble();  // NaN fails both comparisons
      // The negated test also rejects NaN. A value of 2.9 passes and the cast cuts it to 2, and
      // -2.9 becomes -2.
      if (!(d >= -2147483648.0 && d <= 2147483647.0)) return false;
      i = static_cast<int32_t>(d);
      break;
    }
    default:
      return false;
  }
  // The conversion keeps the two's complement pattern, so -5 becomes 0xFFFFFFFB.
  bits = static_cast<uint32_t>(i);
  return true;
}

bool ReadAsUInt(const Json::Value& v, uint32_t& bits) {
  switch (v.type()) {
    case Json::nullValue:
      bits = 0;
      return true;
    case Json::booleanValue:
      bits = v.asBool() ? 1 : 0;
      return true;
    case Json::intValue: {
      const int64_t i = v.asInt64();
      if (i < 0 || i > static_cast<int64_t>(std::numeric_limits<uint32_t>::max())) return false;
      bits = static_cast<uint32_t>(i);
      return true;
    }
    case Json::uintValue:
      if (v.asUInt64() > std::numeric_limits<uint32_t>::max()) return false;
      bits = static_cast<uint32_t>(v.asUInt64());
      return true;
    case Json::realValue: {
      const double d = v.asDouble();
      // Negative reals fail even when they would cut to 0, so -0.5 is refused. -0.0 compares equal
      // to 0.0 and passes.
      if (!(d >= 0.0 && d <= 4294967295.0)) return false;
      bits = static_cast<uint32_t>(d);
      return true;
    }
    default:
      return false;
  }
}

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
      // Unsigned values above INT64_MAX fail rather than wrap. Smaller ones keep only their low 32
      // bits, so 4294967297 stores 1.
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
  // Going through uint64 keeps the conversion defined for negatives, so -1 yields all 32 bits set.
  bits = static_cast<uint32_t>(static_cast<uint64_t>(i));
  return true;
}

}  // namespace

bool ReadFieldNumber(const Json::Value& value, FieldRead rule, uint32_t& bits) {
  switch (rule) {
    case FieldRead::kAsInt:
      return ReadAsInt(value, bits);
    case FieldRead::kAsUInt:
      return ReadAsUInt(value, bits);
    case FieldRead::kLow32OfReal:
      return ReadLow32OfReal(value, bits);
  }
  // Reached only for a rule value outside the three enumerators.
  return false;
}

bool ReadFieldText(const Json::Value& value, std::string& text) {
  switch (value.type()) {
    case Json::nullValue:
      text.clear();
      return true;
    case Json::stringValue: {
      const char* begin = nullptr;
      const char* end = nullptr;
      // The begin and end pointers keep any embedded NUL bytes in the text. If no string is
      // reported, the text becomes empty.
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
      return false;
  }
}

const Json::Value& FieldMember(const Json::Value& object, const char* key) {
  if (key == nullptr || !object.isObject()) return Json::Value::nullSingleton();
  // Looking up with an explicit end pointer matches the key by length and never adds a member.
  const Json::Value* member = object.find(key, key + std::strlen(key));
  return member != nullptr ? *member : Json::Value::nullSingleton();
}
