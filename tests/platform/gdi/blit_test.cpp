// Plain copies go straight from one image into another: the pixels must be
// those of a copy through a snapshot (the source rectangle, transparent where
// it leaves the source, nothing outside the destination rectangle), and a
// copy within one image still works.
#include <vector>

#include "gdi_fixture.h"

namespace {

using Blit = GdiTest;

// A memory context with a bitmap whose pixel (x, y) is a colour of its own.
struct Picture {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap;
  HGDIOBJ old;
  Picture(int width, int height, int seed)
      : bitmap(CreateCompatibleBitmap(nullptr, width, height)) {
    old = SelectObject(dc, bitmap);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        HBRUSH brush = CreateSolidBrush(RGB(x * 7 + seed, y * 11 + seed, (x + y) * 3));
        const RECT pixel{x, y, x + 1, y + 1};
        FillRect(dc, &pixel, brush);
        DeleteObject(brush);
      }
  }
  ~Picture() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

TEST_F(Blit, PlainCopiesMatchACopyThroughASnapshot) {
  struct Case {
    int x, y, width, height, xSrc, ySrc;
  };
  const Case cases[] = {
      {0, 0, 24, 16, 0, 0},     // the whole picture
      {3, 2, 10, 8, 5, 4},      // a part, elsewhere
      {10, 6, 12, 9, 18, 12},   // running off the source's right and bottom
      {-4, -3, 12, 9, -2, -1},  // starting left of and above both pictures
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    Picture from(24, 16, 1);
    Picture to(24, 16, 100);
    const kyplat::Pixels source = kyplat::ReadDcPixels(from.dc);
    const kyplat::Pixels before = kyplat::ReadDcPixels(to.dc);
    ASSERT_TRUE(BitBlt(to.dc, c.x, c.y, c.width, c.height, from.dc, c.xSrc, c.ySrc, SRCCOPY));
    const kyplat::Pixels after = kyplat::ReadDcPixels(to.dc);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 24; ++x) {
        const bool inside = x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height;
        const int sx = x - c.x + c.xSrc;
        const int sy = y - c.y + c.ySrc;
        const bool fromSource = sx >= 0 && sx < 24 && sy >= 0 && sy < 16;
        const std::uint32_t want = !inside ? before.At(x, y) : fromSource ? source.At(sx, sy) : 0u;
        ASSERT_EQ(after.At(x, y), want) << x << "," << y;
      }
  }
}

TEST_F(Blit, CopyWithinOnePictureAndStaleContexts) {
  Picture p(24, 16, 1);
  const kyplat::Pixels before = kyplat::ReadDcPixels(p.dc);
  // Overlapping: the picture moves one pixel right.
  ASSERT_TRUE(BitBlt(p.dc, 1, 0, 23, 16, p.dc, 0, 0, SRCCOPY));
  const kyplat::Pixels after = kyplat::ReadDcPixels(p.dc);
  for (int y = 0; y < 16; ++y)
    for (int x = 1; x < 24; ++x) ASSERT_EQ(after.At(x, y), before.At(x - 1, y)) << x << "," << y;

  Picture other(8, 8, 2);
  HDC stale = CreateCompatibleDC(nullptr);
  DeleteDC(stale);
  EXPECT_FALSE(BitBlt(other.dc, 0, 0, 8, 8, stale, 0, 0, SRCCOPY));
  EXPECT_FALSE(BitBlt(stale, 0, 0, 8, 8, other.dc, 0, 0, SRCCOPY));
}

}  // namespace
