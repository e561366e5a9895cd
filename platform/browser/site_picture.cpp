/*
 * Renders a window tree into a caller's RGBA buffer through the platform layer, rows packed
 * tightly.
 */
#include "platform/browser/site_picture.h"

#include "platform/gdi/wingdi.h"

namespace kybrowser {

void ComposeInto(HWND window, std::uint8_t* rgba, int width, int height) {
  if (!rgba || width <= 0 || height <= 0) return;
  kyplat::RenderWindowIntoRgba(window, rgba, width, height, width * 4);
}

}  // namespace kybrowser
