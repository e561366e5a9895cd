#include "platform/browser/site_picture.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/gdi/wingdi.h"

namespace kybrowser {

void ComposeInto(HWND window, std::uint8_t* rgba, int width, int height) {
  RECT client;
  if (!rgba || width <= 0 || height <= 0 || !::GetClientRect(window, &client)) return;
  const int columns = std::min<int>(width, client.right);
  const int rows = std::min<int>(height, client.bottom);
  if (columns <= 0 || rows <= 0) return;
  // Kept between pictures: a page shows many a second.
  thread_local std::vector<std::uint32_t> argb;
  argb.resize(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
  if (!kyplat::RenderWindowInto(window, argb.data(), columns, rows, columns * 4)) return;
  for (int y = 0; y < rows; ++y) {
    const std::uint32_t* in = argb.data() + static_cast<std::size_t>(y) * columns;
    std::uint8_t* out = rgba + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
    // ARGB words to RGBA bytes in one pass the compiler vectorises; windows
    // are opaque as a rule, so only rows with translucent pixels get a second.
    std::uint32_t opaque = 0xFF000000u;
    for (int x = 0; x < columns; ++x) {
      const std::uint32_t p = in[x];
      opaque &= p | 0x00FFFFFFu;
      const std::uint32_t word = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
      std::memcpy(out + static_cast<std::size_t>(x) * 4, &word, 4);
    }
    if (opaque == 0xFF000000u) continue;
    for (int x = 0; x < columns; ++x) {
      const std::uint32_t p = in[x];
      const std::uint32_t a = p >> 24;
      if (a == 0xFF || a == 0) continue;
      // Premultiplied in, straight out.
      std::uint8_t* pixel = out + static_cast<std::size_t>(x) * 4;
      for (int c = 0; c < 3; ++c) {
        pixel[c] =
            static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (pixel[c] * 255u + a / 2) / a));
      }
    }
  }
}

}  // namespace kybrowser
