// The space that rule coordinates exchanged with the page lie in (704 x 576
// units unless an editor takes its own from the page), and the conversions
// between it and the pixels of the page or of the picture being drawn. All
// arithmetic is integer, truncating, in 64 bits: a space or a value that came
// from the page never overflows it.
#pragma once

#include <cstdint>

#include "platform/win/win32.h"

// The usual space of the editors.
constexpr int kRefWidth = 704;
constexpr int kRefHeight = 576;

// n * to / from, truncated toward zero and held at the ends of LONG's
// range; 0 when from is not positive.
inline LONG ScaleLength(int64_t n, int64_t to, int64_t from) {
  if (from <= 0) return 0;
  const int64_t v = n * to / from;
  return static_cast<LONG>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

inline bool IsEmptySize(SIZE size) { return size.cx <= 0 || size.cy <= 0; }

// A rectangle of one pixel frame in another of a different size (the page's
// client area and the picture of a draw call), corner by corner.
inline RECT ScaleRect(const RECT& r, SIZE to, SIZE from) {
  return RECT{ScaleLength(r.left, to.cx, from.cx), ScaleLength(r.top, to.cy, from.cy),
              ScaleLength(r.right, to.cx, from.cx), ScaleLength(r.bottom, to.cy, from.cy)};
}

struct ReferenceSpace {
  int width = kRefWidth;
  int height = kRefHeight;

  // A space that nothing may be divided by is refused wherever it comes from.
  bool Valid() const { return width > 0 && height > 0; }
  SIZE Size() const { return SIZE{width, height}; }

  // Page pixels to reference units (pixel * space / page). False, with out
  // untouched, when the page or the space is empty.
  bool FromPixels(POINT pixel, SIZE page, POINT* out) const {
    if (!Valid() || IsEmptySize(page)) return false;
    *out = POINT{ScaleLength(pixel.x, width, page.cx), ScaleLength(pixel.y, height, page.cy)};
    return true;
  }

  // Reference units to the pixels of an area of `size` (reference * size /
  // space): the picture of a draw call or the page's client area.
  POINT ToPixels(POINT ref, SIZE size) const {
    return POINT{ScaleLength(ref.x, size.cx, width), ScaleLength(ref.y, size.cy, height)};
  }
  RECT ToPixels(const RECT& ref, SIZE size) const { return ScaleRect(ref, size, Size()); }

  // A rectangle dragged in page pixels as the editors store it: each edge
  // (space * pixel / page, in floating point) rounded by hundredths. The page
  // must not be empty.
  RECT FromPixelsRounded(const RECT& pixels, SIZE page) const;
};

// Integer part plus 1 when the first decimal (tenths) or the first two
// decimals (hundredths) reach 5.
int RoundTenths(double x);
int RoundHundredths(double x);
