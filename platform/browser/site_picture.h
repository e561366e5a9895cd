// A window tree's picture as a page draws it: RGBA bytes, row after row.
#pragma once

#include <cstdint>

#include "platform/win/win32.h"

namespace kybrowser {

// Composes the window with its visible children and writes it into rgba
// (width x height pixels, 4 bytes each, alpha straight). Where the window is
// smaller than the buffer the rest is left as it was.
void ComposeInto(HWND window, std::uint8_t* rgba, int width, int height);

}  // namespace kybrowser
