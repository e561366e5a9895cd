// One picture per window tree: the client area of its top-level window,
// made when a window of the tree is first drawn into, into which every
// window of the tree draws its own part, clipped as Windows clips (to its
// ancestors' client areas; a window with WS_CLIPCHILDREN not over its
// visible children, one with WS_CLIPSIBLINGS not over the visible siblings
// above it, and so for each ancestor). A window keeps no picture of its
// own: what another window covers of it is painted again when uncovered.
// What no shown window paints is black: a window that leaves a part of the
// tree (hidden, moved, sized, destroyed, given another parent) takes its
// pixels with it, and the windows it uncovered paint there anew.
// A tree shown nowhere holds no picture; the window layer's destroy hook
// drops a tree's picture with its top-level window.
#pragma once

#include <cstdint>

#include "platform/gdi/surface.h"
#include "platform/win/region.h"
#include "platform/win/win32.h"

namespace kyplat::gdi {

// Where a window lies in its tree's picture.
struct WindowPlace {
  bool window = false;  // false: the handle is not a window
  HWND root = nullptr;
  // The tree shows nowhere: it holds no picture, what is drawn goes nowhere.
  bool shownNowhere = false;
  SurfacePtr picture;  // the tree's picture; null while it holds none
  POINT origin{0, 0};  // the window's client (0, 0) in the picture
  int width = 0;       // the client area's size
  int height = 0;
  kyplat::Region region;       // what the window may draw on, in the picture's pixels
  kyplat::Region owned;        // what it alone shows there (clipping as if with
                               // WS_CLIPCHILDREN and WS_CLIPSIBLINGS)
  std::uint64_t layout = 0;    // the window layer's layout version it was made at
  std::uint64_t pictures = 0;  // and the generation of the trees' pictures
};

// The window's place now. With make, a tree that shows and holds no
// picture gets one when the window has somewhere to draw; a look never makes
// one.
WindowPlace PlaceOf(HWND hwnd, bool make);
// Whether a place still holds: no window moved, came, went, showed or hid,
// and no picture came or went since.
bool PlaceHolds(const WindowPlace& place);
bool PlaceHolds(std::uint64_t layout, std::uint64_t pictures);
// Number of trees that hold a picture (leak checks in tests).
std::size_t WindowSurfaceCount();

}  // namespace kyplat::gdi
