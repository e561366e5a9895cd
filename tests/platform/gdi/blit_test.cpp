// Plain copies go straight from one image into another: the pixels must be
// those of a copy through a snapshot (the source rectangle, transparent where
// it leaves the source, nothing outside the destination rectangle), and a
// copy within one image still works. Pixels written in place land as
// DrawPixels draws them, and only where nothing cuts them.
#include <cstring>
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

// A pattern of pixels written in place, and how many times it was asked for.
struct Pattern {
  int width = 0;
  int height = 0;
  int writes = 0;
  bool answer = true;

  std::uint32_t At(int x, int y) const {
    return 0xFF000000u | static_cast<std::uint32_t>(x * 5) << 16 |
           static_cast<std::uint32_t>(y * 7) << 8 | 0x40u;
  }
  std::vector<std::uint32_t> Rows() const {
    std::vector<std::uint32_t> rows;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) rows.push_back(At(x, y));
    return rows;
  }
  static bool Write(void* user, std::uint8_t* bgrx, int stride) {
    auto* p = static_cast<Pattern*>(user);
    ++p->writes;
    for (int y = 0; y < p->height; ++y)
      for (int x = 0; x < p->width; ++x) {
        const std::uint32_t pixel = p->At(x, y);
        std::memcpy(bgrx + static_cast<std::ptrdiff_t>(y) * stride + x * 4, &pixel, 4);
      }
    return p->answer;
  }
  bool WriteInto(HDC dc, int x, int y) {
    return kyplat::WritePixels(dc, x, y, width, height, &Pattern::Write, this);
  }
};

TEST_F(Blit, PixelsWrittenInPlaceLandAsDrawnAndOnlyWhereNothingCutsThem) {
  // The same pattern drawn with DrawPixels and written in place, into a
  // window's context moved by its viewport: the same pixels.
  Painter drawnInto;
  Painter writtenInto;
  HWND drawn = MakePainter(&drawnInto, nullptr, RECT{0, 0, 40, 30});
  HWND written = MakePainter(&writtenInto, nullptr, RECT{0, 0, 40, 30});
  Clear(drawn, RGB(0, 0, 90));
  Clear(written, RGB(0, 0, 90));
  Pattern pattern{21, 11};
  HDC dc = GetDC(drawn);
  SetViewportOrgEx(dc, 3, 2, nullptr);
  ASSERT_TRUE(kyplat::DrawPixels(dc, 5, 4, pattern.width, pattern.height, pattern.Rows().data()));
  ReleaseDC(drawn, dc);
  dc = GetDC(written);
  SetViewportOrgEx(dc, 3, 2, nullptr);
  ASSERT_TRUE(pattern.WriteInto(dc, 5, 4));
  ReleaseDC(written, dc);
  EXPECT_EQ(pattern.writes, 1);
  const kyplat::Pixels want = kyplat::RenderWindowPixels(drawn);
  const kyplat::Pixels got = kyplat::RenderWindowPixels(written);
  ASSERT_EQ(got.width, 40);
  EXPECT_EQ(got.argb, want.argb);
  EXPECT_EQ(got.ColorAt(8, 6), RGB(0, 0, 0x40));
  EXPECT_EQ(got.ColorAt(7, 6), RGB(0, 0, 90));

  // Cut by a clip, a child of a window that clips its children, a part
  // outside the window: nothing written, for DrawPixels to draw.
  Painter parentPainter;
  HWND parent =
      MakePainter(&parentPainter, nullptr, RECT{0, 0, 40, 30}, WS_VISIBLE | WS_CLIPCHILDREN);
  HWND child = MakePainter(nullptr, parent, RECT{30, 20, 40, 30});
  Clear(parent, RGB(0, 0, 90));
  const kyplat::Pixels before = kyplat::RenderWindowPixels(parent);
  struct Cut {
    const char* what;
    RECT clip;  // empty: none
    int x, y;
  };
  const Cut cuts[] = {
      {"clip", {0, 0, 10, 30}, 0, 0}, {"child", {}, 15, 15}, {"outside", {}, 25, 0}};
  for (const Cut& c : cuts) {
    SCOPED_TRACE(c.what);
    pattern.writes = 0;
    dc = GetDC(parent);
    if (!IsRectEmpty(&c.clip))
      IntersectClipRect(dc, c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
    EXPECT_FALSE(pattern.WriteInto(dc, c.x, c.y));
    ReleaseDC(parent, dc);
    EXPECT_EQ(pattern.writes, 0);
    EXPECT_EQ(kyplat::RenderWindowPixels(parent).argb, before.argb);
  }
  // Whole inside the clip and beside the child: written.
  dc = GetDC(parent);
  IntersectClipRect(dc, 0, 0, 30, 30);
  EXPECT_TRUE(pattern.WriteInto(dc, 0, 0));
  ReleaseDC(parent, dc);
  EXPECT_EQ(kyplat::RenderWindowPixels(parent).ColorAt(20, 10), RGB(100, 70, 0x40));

  // A tree shown nowhere takes nothing, and that is no failure; a writer
  // that fails and a stale context are.
  kyplat::ShowWindowPictures(written, false);
  pattern.writes = 0;
  dc = GetDC(written);
  EXPECT_TRUE(pattern.WriteInto(dc, 0, 0));
  ReleaseDC(written, dc);
  EXPECT_EQ(pattern.writes, 0);
  kyplat::ShowWindowPictures(written, true);
  Picture memory(24, 16, 1);
  pattern.answer = false;
  EXPECT_FALSE(pattern.WriteInto(memory.dc, 0, 0));
  EXPECT_EQ(pattern.writes, 1);
  HDC stale = CreateCompatibleDC(nullptr);
  DeleteDC(stale);
  EXPECT_FALSE(pattern.WriteInto(stale, 0, 0));
  DestroyWindow(child);
  DestroyWindow(parent);
  DestroyWindow(written);
  DestroyWindow(drawn);
}

}  // namespace
