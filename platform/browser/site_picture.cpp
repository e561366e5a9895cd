#include "platform/browser/site_picture.h"

#include <algorithm>
#include <cstddef>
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
    for (int x = 0; x < columns; ++x, out += 4) {
      const std::uint32_t p = in[x];
      const std::uint32_t a = p >> 24;
      std::uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      if (a != 0xFF && a != 0) {  // premultiplied in, straight out
        r = std::min<std::uint32_t>(255, (r * 255 + a / 2) / a);
        g = std::min<std::uint32_t>(255, (g * 255 + a / 2) / a);
        b = std::min<std::uint32_t>(255, (b * 255 + a / 2) / a);
      }
      out[0] = static_cast<std::uint8_t>(r);
      out[1] = static_cast<std::uint8_t>(g);
      out[2] = static_cast<std::uint8_t>(b);
      out[3] = static_cast<std::uint8_t>(a);
    }
  }
}

}  // namespace kybrowser
