// One image per window, made on first use and kept at the window's client
// size. The window layer does not tell us about destruction, so images of
// windows that are gone are dropped whenever a new one is made.
#pragma once

#include "platform/gdi/surface.h"
#include "platform/win/win32.h"

namespace kyplat::gdi {

// The window's image resized to its client area; null when hwnd is not a window.
SurfacePtr WindowSurface(HWND hwnd);

}  // namespace kyplat::gdi
