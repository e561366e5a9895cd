// The eight resize zones around a rectangle's corners and edges, with the
// cursor each shows and the edges a drag in it moves. Units are the caller's
// (reference units in the editors); a zone reaches hx and hy each side of its
// edge, and holds a point with its left and top inclusive.
#pragma once

#include <cstdint>

#include "analytics/editor_cursor.h"
#include "platform/win/win32.h"

enum class ResizeZone : uint8_t {
  kNone,
  kTopLeft,
  kBottomRight,
  kTopRight,
  kBottomLeft,
  kLeft,
  kRight,
  kTop,
  kBottom,
};

RECT ResizeZoneRect(const RECT& r, ResizeZone zone, int hx, int hy);
bool ZoneHolds(const RECT& zone, POINT p);

// The zone whose cursor shows at p, testing the two NWSE corners, the two
// NESW corners, the left and right edges, then the top and the bottom edge.
ResizeZone CursorZoneAt(const RECT& r, POINT p, int hx, int hy);
// The zone a drag acts in, testing the four edges (left, right, top,
// bottom) before the corners (top-left, top-right, bottom-left,
// bottom-right).
ResizeZone DragZoneAt(const RECT& r, POINT p, int hx, int hy);

// The arrow for kNone.
EditorCursor ZoneCursor(ResizeZone zone);

struct ZoneEdges {
  bool left = false;
  bool top = false;
  bool right = false;
  bool bottom = false;
};
ZoneEdges ZoneMoves(ResizeZone zone);
