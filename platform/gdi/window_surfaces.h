// One image per window, made when the window is drawn into and kept at the
// window's client size while its tree is shown somewhere. The window layer's
// destroy hook frees a window's image as soon as the window is gone; a
// context that still holds it keeps it alive until released.
#pragma once

#include <cstddef>

#include "platform/gdi/surface.h"
#include "platform/win/win32.h"

namespace kyplat::gdi {

// The window's image resized to its client area, made when missing; null
// when hwnd is not a window, or (with *shownNowhere set) when its tree is
// shown nowhere and keeps no pictures.
SurfacePtr WindowSurface(HWND hwnd, bool* shownNowhere = nullptr);
// The image as the window drew it (resized to its client area), for a look
// at it: null when it has none, and none is made.
SurfacePtr WindowImage(HWND hwnd);
// Number of windows that have an image (leak checks in tests).
std::size_t WindowSurfaceCount();

}  // namespace kyplat::gdi
