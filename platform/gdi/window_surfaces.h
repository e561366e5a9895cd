// One image per window, made on first use and kept at the window's client
// size. The window layer's destroy hook frees a window's image as soon as the
// window is gone; a context that still holds it keeps it alive until released.
#pragma once

#include <cstddef>

#include "platform/gdi/surface.h"
#include "platform/win/win32.h"

namespace kyplat::gdi {

// The window's image resized to its client area; null when hwnd is not a window.
SurfacePtr WindowSurface(HWND hwnd);
// Number of windows that have an image (leak checks in tests).
std::size_t WindowSurfaceCount();

}  // namespace kyplat::gdi
