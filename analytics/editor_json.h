// Reading the elements of an editor's rule from the page and writing them
// back: arrays cut to the room the model has, rectangles under each editor's
// keys, points and colours. Built on the no-throw reader family: a value of
// the wrong type never throws, and a rule part it cannot read stays as it was.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

#include "base/json_read.h"
#include "platform/gdi/wingdi.h"

// fn(index, element) for the first `room` elements of an array; a value that
// is no array has none. Elements beyond the room are never read.
template <typename Fn>
void ForEachElement(const Json::Value& array, Json::ArrayIndex room, Fn fn) {
  if (!array.isArray()) return;
  const Json::ArrayIndex count = array.size() < room ? array.size() : room;
  for (Json::ArrayIndex i = 0; i < count; ++i) fn(i, array[i]);
}

// A text from the page: a string, a number or a boolean as its text, null
// as the empty text. False, with *out untouched, for arrays and objects.
bool ReadEditorText(const Json::Value& value, std::u16string* out);

// The keys one rectangle is exchanged under: its left, top, width and height.
struct RectKeys {
  const char* x;
  const char* y;
  const char* w;
  const char* h;
};
inline constexpr RectKeys kXywhKeys{"x", "y", "w", "h"};

// An unsigned number of an object: absent or null reads `absent`. False, with
// *out untouched, for a present value that is no unsigned number.
bool ReadUIntOr(const Json::Value& obj, const char* key, uint32_t absent, uint32_t* out);

// The rectangle (x, y, x + w, y + h) of four unsigned numbers (each keeps its
// 32 bits, as the device's fields do); an absent key reads 0. False, with *out
// untouched, when obj is no object or one of them is present and no unsigned
// number.
bool ReadRectKeys(const Json::Value& obj, const RectKeys& keys, RECT* out);
// {x: left, y: top, w: right - left, h: bottom - top} under the keys, added to obj.
void WriteRectKeys(const RECT& r, const RectKeys& keys, Json::Value* obj);

// [r, g, b]: each part an unsigned number whose low 8 bits count (an
// unreadable part counts 0). False, with *out untouched, when it is no array.
bool ReadRgbArray(const Json::Value& value, COLORREF* out);
