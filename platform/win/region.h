// A region of rectangles as Win32 keeps one (an HRGN, here a value): any
// set of pixels, held as rectangles that do not overlap, in bands of rows
// from the top and each band's rectangles from the left, neighbours merged,
// so that one set has one form (a region that is a rectangle is one
// rectangle). The operations are CombineRgn's with the region itself as
// the destination, and answer the result's kind as it does: NULLREGION,
// SIMPLEREGION or COMPLEXREGION.
#pragma once

#include <pixman.h>

#include <cstddef>
#include <vector>

#include "platform/win/win32.h"

namespace kyplat {

class Region {
 public:
  Region();  // empty
  explicit Region(const RECT& rect);
  Region(const Region& other);
  Region(Region&& other) noexcept;
  Region& operator=(const Region& other);
  Region& operator=(Region&& other) noexcept;
  ~Region();

  // RGN_AND, RGN_OR and RGN_DIFF.
  int Intersect(const RECT& rect);
  int Intersect(const Region& other);
  int Union(const RECT& rect);
  int Union(const Region& other);
  int Subtract(const RECT& rect);
  int Subtract(const Region& other);
  // OffsetRgn.
  int Offset(int dx, int dy);

  // GetRgnBox: the bounds in *box ((0, 0, 0, 0) when empty) and the kind.
  int Box(RECT* box) const;
  RECT Bounds() const;
  int Kind() const;
  bool IsEmpty() const;
  // PtInRegion and RectInRegion (some pixel of the rectangle).
  bool Contains(POINT point) const;
  bool Overlaps(const RECT& rect) const;
  // EqualRgn.
  bool operator==(const Region& other) const;

  // The rectangles in their order (GetRegionData).
  std::size_t Count() const;
  std::vector<RECT> Rects() const;
  template <typename Fn>
  void ForEach(Fn&& fn) const {
    int count = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(Pixman(), &count);
    for (int i = 0; i < count; ++i) fn(RECT{boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2});
  }

 private:
  pixman_region32_t* Pixman() const { return const_cast<pixman_region32_t*>(&region_); }

  pixman_region32_t region_;
};

}  // namespace kyplat
