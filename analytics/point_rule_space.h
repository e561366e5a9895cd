// Between an editor page's client pixels and the 704 x 576 reference space
// of its rules, in integer arithmetic with truncation.
#pragma once

#include <cstdint>

#include "analytics/param_video.h"
#include "platform/win/win32.h"

// The caller makes sure the page has a size (no division by zero).
inline POINT ClientToReference(POINT p, SIZE client) {
  return POINT{static_cast<LONG>(int64_t{p.x} * kRefWidth / client.cx),
               static_cast<LONG>(int64_t{p.y} * kRefHeight / client.cy)};
}

// A reference point on a page of the given size, kept in 16 bits as the
// rules' coordinates are.
inline POINT ReferenceToClient(int x, int y, SIZE client) {
  return POINT{static_cast<int16_t>(int64_t{x} * client.cx / kRefWidth),
               static_cast<int16_t>(int64_t{y} * client.cy / kRefHeight)};
}
