/*
 * Locates the eight resize zones of a rectangle and maps them to cursors and to the edges they
 * move. Each zone is a box straddling a corner or the inner part of an edge, reaching hx and hy
 * out on each side. The two lookups test the same boxes in different orders, corners first for the
 * cursor and sides first for the drag, and the first box that holds the point wins.
 */
#include "analytics/resize_zones.h"

#include <algorithm>
#include <cstdint>

namespace {

// Edges far out of any picture (a rectangle the page gave) stay at the
// range's end instead of wrapping.
LONG Saturated(int64_t v) {
  return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

RECT Zone(int64_t l, int64_t t, int64_t r, int64_t b) {
  return RECT{Saturated(l), Saturated(t), Saturated(r), Saturated(b)};
}

}  // namespace

RECT ResizeZoneRect(const RECT& r, ResizeZone zone, int hx, int hy) {
  const int64_t l = r.left;
  const int64_t t = r.top;
  const int64_t rt = r.right;
  const int64_t b = r.bottom;
  switch (zone) {
    case ResizeZone::kTopLeft:
      // Example: rectangle 100, 100, 200, 150 with hx = hy = 10 gives top-left 90, 90, 110, 110
      // and left 90, 110, 110, 140, so side zones begin where corner zones end.
      return Zone(l - hx, t - hy, l + hx, t + hy);
    case ResizeZone::kBottomRight:
      return Zone(rt - hx, b - hy, rt + hx, b + hy);
    case ResizeZone::kTopRight:
      return Zone(rt - hx, t - hy, rt + hx, t + hy);
    case ResizeZone::kBottomLeft:
      return Zone(l - hx, b - hy, l + hx, b + hy);
    // A side shorter than twice the reach gives an empty side zone that holds no point.
    case ResizeZone::kLeft:
      return Zone(l - hx, t + hy, l + hx, b - hy);
    case ResizeZone::kRight:
      return Zone(rt - hx, t + hy, rt + hx, b - hy);
    case ResizeZone::kTop:
      return Zone(l + hx, t - hy, rt - hx, t + hy);
    case ResizeZone::kBottom:
      return Zone(l + hx, b - hy, rt - hx, b + hy);
    case ResizeZone::kNone:
      break;
  }
  // kNone yields an empty rectangle, which ZoneHolds never matches.
  return RECT{};
}

bool ZoneHolds(const RECT& zone, POINT p) {
  // Half-open, so a point on a boundary shared by two zones belongs to one only.
  return p.x >= zone.left && p.x < zone.right && p.y >= zone.top && p.y < zone.bottom;
}

namespace {

template <size_t N>
ResizeZone FirstZone(const RECT& r, POINT p, int hx, int hy, const ResizeZone (&order)[N]) {
  for (ResizeZone zone : order) {
    if (ZoneHolds(ResizeZoneRect(r, zone, hx, hy), p)) return zone;
  }
  return ResizeZone::kNone;
}

}  // namespace

ResizeZone CursorZoneAt(const RECT& r, POINT p, int hx, int hy) {
  // Corners first, so where a corner overlaps a side the cursor shown is diagonal.
  static constexpr ResizeZone kOrder[] = {ResizeZone::kTopLeft,  ResizeZone::kBottomRight,
                                          ResizeZone::kTopRight, ResizeZone::kBottomLeft,
                                          ResizeZone::kLeft,     ResizeZone::kRight,
                                          ResizeZone::kTop,      ResizeZone::kBottom};
  return FirstZone(r, p, hx, hy, kOrder);
}

ResizeZone DragZoneAt(const RECT& r, POINT p, int hx, int hy) {
  // Sides first, so a drag where a side and a corner overlap moves one edge.
  static constexpr ResizeZone kOrder[] = {ResizeZone::kLeft,       ResizeZone::kRight,
                                          ResizeZone::kTop,        ResizeZone::kBottom,
                                          ResizeZone::kTopLeft,    ResizeZone::kTopRight,
                                          ResizeZone::kBottomLeft, ResizeZone::kBottomRight};
  return FirstZone(r, p, hx, hy, kOrder);
}

EditorCursor ZoneCursor(ResizeZone zone) {
  switch (zone) {
    case ResizeZone::kTopLeft:
    case ResizeZone::kBottomRight:
      return EditorCursor::kSizeNWSE;
    case ResizeZone::kTopRight:
    case ResizeZone::kBottomLeft:
      return EditorCursor::kSizeNESW;
    case ResizeZone::kLeft:
    case ResizeZone::kRight:
      return EditorCursor::kSizeWE;
    case ResizeZone::kTop:
    case ResizeZone::kBottom:
      return EditorCursor::kSizeNS;
    case ResizeZone::kNone:
      break;
  }
  return EditorCursor::kArrow;
}

ZoneEdges ZoneMoves(ResizeZone zone) {
  ZoneEdges e;
  // Corner zones move two edges, side zones one, and kNone none.
  e.left =
      zone == ResizeZone::kTopLeft || zone == ResizeZone::kBottomLeft || zone == ResizeZone::kLeft;
  e.right = zone == ResizeZone::kTopRight || zone == ResizeZone::kBottomRight ||
            zone == ResizeZone::kRight;
  e.top = zone == ResizeZone::kTopLeft || zone == ResizeZone::kTopRight || zone == ResizeZone::kTop;
  e.bottom = zone == ResizeZone::kBottomLeft || zone == ResizeZone::kBottomRight ||
             zone == ResizeZone::kBottom;
  return e;
}
