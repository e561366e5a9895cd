/*
 * Converts page JSON into editor values: texts, unsigned numbers with a default for absent keys,
 * rectangles under a set of keys, and RGB colours. Each reader fills its output only after all of
 * its parts have been read.
 */
#include "analytics/editor_json.h"

#include "base/json_text.h"

bool ReadEditorText(const Json::Value& value, std::u16string* out) {
  // Only scalars and null become text; containers are refused.
  if (value.isArray() || value.isObject()) return false;
  *out = JsonValueToWString(value);
  return true;
}

bool ReadUIntOr(const Json::Value& obj, const char* key, uint32_t absent, uint32_t* out) {
  if (!JsonIsPresent(obj, key)) {
    *out = absent;
    return true;
  }
  // A present key is converted as it stands; a failed conversion is reported to the caller.
  return JsonToUInt(JsonMember(obj, key), out);
}

bool ReadRectKeys(const Json::Value& obj, const RectKeys& keys, RECT* out) {
  if (!obj.isObject()) return false;
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t w = 0;
  uint32_t h = 0;
  // All four numbers are read before *out is written, so one bad key leaves the rectangle as it
  // was.
  if (!ReadUIntOr(obj, keys.x, 0, &x) || !ReadUIntOr(obj, keys.y, 0, &y) ||
      !ReadUIntOr(obj, keys.w, 0, &w) || !ReadUIntOr(obj, keys.h, 0, &h))
    return false;
  // Unsigned sums wrap as the device's 32-bit fields do; no signed overflow.
  *out = RECT{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + w),
              static_cast<LONG>(y + h)};
  return true;
}

void WriteRectKeys(const RECT& r, const RectKeys& keys, Json::Value* obj) {
  auto diff = [](LONG a, LONG b) {
    // The difference is taken unsigned, so a width that wrapped on reading, like x + w past 2^32,
    // comes back as the w the page sent.
    return static_cast<int>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
  };
  (*obj)[keys.x] = static_cast<int>(r.left);
  (*obj)[keys.y] = static_cast<int>(r.top);
  (*obj)[keys.w] = diff(r.right, r.left);
  (*obj)[keys.h] = diff(r.bottom, r.top);
}

bool ReadRgbArray(const Json::Value& value, COLORREF* out) {
  if (!value.isArray()) return false;
  BYTE parts[3] = {};
  // A list shorter than three leaves the missing parts at 0.
  ForEachElement(value, 3, [&](Json::ArrayIndex i, const Json::Value& part) {
    uint32_t n = 0;
    JsonToUInt(part, &n);
    // Only the low byte counts: 300 gives 44.
    parts[i] = static_cast<BYTE>(n & 0xFFu);
  });
  *out = RGB(parts[0], parts[1], parts[2]);
  return true;
}
