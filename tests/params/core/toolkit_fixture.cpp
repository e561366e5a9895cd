/*
 * Supplies the fixture's hooks. AreaInUse makes Area readable and writable only when the Mode byte
 * (offset 34) is 1. GetIp and SetIp turn the four IP bytes into dotted "a.b.c.d" text and back.
 */
#include "tests/params/core/toolkit_fixture.h"

#include <cstdio>

namespace fixture {

bool AreaInUse(std::span<const uint8_t> rec, const FieldContext&) { return rec[34] == 1; }

void GetIp(const FieldDesc& desc, std::span<const uint8_t> bytes, Json::Value& object,
           const FieldContext&) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
  object[desc.key] = text;
}

bool SetIp(const FieldDesc& desc, const Json::Value& object, std::span<uint8_t> bytes,
           const FieldContext&) {
  const Json::Value& v = JsonMember(object, desc.key);
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!v.isNull()) {
    char tail = 0;
    if (!v.isString() ||
        std::sscanf(v.asCString(), "%3u.%3u.%3u.%3u%c", &a, &b, &c, &d, &tail) != 4 || a > 255 ||
        b > 255 || c > 255 || d > 255) {
      return false;
    }
  }
  bytes[0] = static_cast<uint8_t>(a);
  bytes[1] = static_cast<uint8_t>(b);
  bytes[2] = static_cast<uint8_t>(c);
  bytes[3] = static_cast<uint8_t>(d);
  return true;
}

}  // namespace fixture
