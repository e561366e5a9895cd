// Pixels of fills, outlines, lines and blits at known places.
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "gdi_fixture.h"

namespace shapes {
namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// One point to read back and the exact COLORREF expected there once the case has drawn.
struct Probe {
  int x;
  int y;
  COLORREF color;
};

// One table row: its name goes to SCOPED_TRACE, draw gets a fresh window context on a white
// window, and probes are checked after that context is released.
struct ShapeCase {
  const char* name;
  // Receives a context that the loop has just taken with GetDC; the lambda must not release it.
  std::function<void(HDC)> draw;
  // The points are picked just inside and just outside each edge, so an off-by-one in the drawing
  // code fails at least one of them.
  std::vector<Probe> probes;
};

// Selects a new pen and brush, draws, restores and deletes them.
void WithPenBrush(HDC hdc, HPEN pen, HBRUSH brush, const std::function<void()>& draw) {
  // Takes ownership of pen and brush, so callers pass newly created handles. The old objects go
  // back in before either handle is deleted, so the context never keeps a deleted object selected.
  HGDIOBJ oldPen = SelectObject(hdc, pen);
  HGDIOBJ oldBrush = SelectObject(hdc, brush);
  draw();
  SelectObject(hdc, oldPen);
  SelectObject(hdc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
}

void Line(HDC hdc, int x0, int y0, int x1, int y1) {
  MoveToEx(hdc, x0, y0, nullptr);
  LineTo(hdc, x1, y1);
}

class Shapes : public GdiTest {
 protected:
  void SetUp() override {
    GdiTest::SetUp();
    // An 80 by 60 client area; every probe coordinate below lies inside it.
    window_ = MakePainter(&painter_, nullptr, RECT{0, 0, 80, 60}, 0);
    ASSERT_NE(window_, nullptr);
    Clear(window_, kWhite);
  }
  void TearDown() override {
    DestroyWindow(window_);
    GdiTest::TearDown();
  }
  COLORREF At(int x, int y) { return kyplat::RenderWindowPixels(window_).ColorAt(x, y); }

  Painter painter_;
  HWND window_ = nullptr;
};

TEST_F(Shapes, PixelsLandWhereGdiPutsThem) {
  // Cases that select no pen draw with the context's default pen. The test at the end of this file
  // expects that pen to be the stock black pen, which is why the hollow-rectangle, line and
  // polyline cases expect black.
  const std::vector<ShapeCase> cases = {
      {"rectangle: outline on the edge pixels, fill inside, right and bottom excluded",
       [](HDC dc) {
         // The outline takes the first and last column and row of [10,20): x and y 10 and 19. The
         // brush fills 11..18, and 20 stays white.
         WithPenBrush(dc, CreatePen(PS_SOLID, 1, kBlack), CreateSolidBrush(kRed),
                      [&] { Rectangle(dc, 10, 10, 20, 20); });
       },
       {{10, 10, kBlack},
        {19, 19, kBlack},
        {19, 15, kBlack},
        {15, 15, kRed},
        {11, 11, kRed},
        {20, 20, kWhite},
        {9, 10, kWhite},
        {20, 15, kWhite}}},
      {"rectangle without outline fills one pixel less",
       [](HDC dc) {
         // With no outline, the fill alone covers [10,19) on both axes, so 18 is red and 19 is
         // white.
         WithPenBrush(dc, CreatePen(PS_NULL, 1, 0), CreateSolidBrush(kRed),
                      [&] { Rectangle(dc, 10, 10, 20, 20); });
       },
       {{10, 10, kRed}, {18, 18, kRed}, {19, 19, kWhite}, {19, 10, kWhite}}},
      {"hollow rectangle keeps the inside",
       [](HDC dc) {
         // The null brush leaves the inside unpainted, while the default pen still draws the
         // border.
         HGDIOBJ old = SelectObject(dc, GetStockObject(NULL_BRUSH));
         Rectangle(dc, 10, 10, 20, 20);
         SelectObject(dc, old);
       },
       {{10, 10, kBlack}, {15, 15, kWhite}, {19, 19, kBlack}}},
      {"FillRect covers [left,right) x [top,bottom)",
       [](HDC dc) {
         HBRUSH b = CreateSolidBrush(kBlue);
         RECT r{10, 10, 20, 20};
         FillRect(dc, &r, b);
         DeleteObject(b);
       },
       {{10, 10, kBlue}, {19, 19, kBlue}, {20, 19, kWhite}, {19, 20, kWhite}, {9, 9, kWhite}}},
      {"FrameRect draws a one-pixel border inside the rectangle",
       [](HDC dc) {
         // The border takes the outermost pixels of [10,20), so it runs along 10 and 19, and 11,11
         // just inside stays white.
         HBRUSH b = CreateSolidBrush(kGreen);
         RECT r{10, 10, 20, 20};
         FrameRect(dc, &r, b);
         DeleteObject(b);
       },
       {{10, 10, kGreen}, {19, 19, kGreen}, {15, 10, kGreen}, {11, 11, kWhite}, {20, 20, kWhite}}},
      {"LineTo leaves out its end point (rightwards)",
       [](HDC dc) { Line(dc, 5, 5, 15, 5); },
       {{5, 5, kBlack}, {14, 5, kBlack}, {15, 5, kWhite}, {10, 4, kWhite}, {10, 6, kWhite}}},
      {"LineTo leaves out its end point (leftwards)",
       [](HDC dc) { Line(dc, 15, 5, 5, 5); },
       {{15, 5, kBlack}, {6, 5, kBlack}, {5, 5, kWhite}}},
      {"LineTo leaves out its end point (downwards)",
       [](HDC dc) { Line(dc, 5, 5, 5, 15); },
       {{5, 5, kBlack}, {5, 14, kBlack}, {5, 15, kWhite}, {4, 10, kWhite}, {6, 10, kWhite}}},
      {"a diagonal goes through the pixels between",
       [](HDC dc) { Line(dc, 0, 0, 10, 10); },
       {{0, 0, kBlack}, {5, 5, kBlack}, {9, 9, kBlack}, {5, 0, kWhite}}},
      {"a three-pixel pen is centred on the line",
       [](HDC dc) {
         // A width-3 pen at y=20 covers rows 19, 20 and 21. Rows 18 and 22 prove it spreads by one
         // pixel to each side.
         WithPenBrush(dc, CreatePen(PS_SOLID, 3, kRed), CreateSolidBrush(kWhite),
                      [&] { Line(dc, 10, 20, 30, 20); });
       },
       {{20, 19, kRed}, {20, 20, kRed}, {20, 21, kRed}, {20, 18, kWhite}, {20, 22, kWhite}}},
      {"a dashed pen leaves gaps",
       [](HDC dc) {
         // The probes expect a dash that still covers x=17, a gap at x=20, and the next dash by
         // x=25.
         WithPenBrush(dc, CreatePen(PS_DASH, 1, kBlack), CreateSolidBrush(kWhite),
                      [&] { Line(dc, 0, 30, 60, 30); });
       },
       {{0, 30, kBlack}, {17, 30, kBlack}, {20, 30, kWhite}, {25, 30, kBlack}}},
      {"a null pen draws no line",
       [](HDC dc) {
         HGDIOBJ old = SelectObject(dc, GetStockObject(NULL_PEN));
         Line(dc, 0, 5, 60, 5);
         SelectObject(dc, old);
       },
       {{10, 5, kWhite}}},
      {"ellipse: brush inside, pen on the rim, corners untouched",
       [](HDC dc) {
         // The box spans 10..30 inclusive, so the centre is 20 and the rim touches x=10 and x=30.
         // At 11,11 the distance from the centre is about 12.7, more than the radius of about 10,
         // so that corner pixel stays white.
         WithPenBrush(dc, CreatePen(PS_SOLID, 1, kBlack), CreateSolidBrush(kRed),
                      [&] { Ellipse(dc, 10, 10, 31, 31); });
       },
       {{20, 20, kRed},
        {10, 20, kBlack},
        {30, 20, kBlack},
        {20, 10, kBlack},
        {11, 11, kWhite},
        {31, 20, kWhite}}},
      {"polygon fills its inside",
       [](HDC dc) {
         // The hypotenuse runs along x+y=50. Point 20,15 has sum 35 and lies inside; 35,35 has sum
         // 70 and lies outside.
         const POINT tri[] = {{10, 10}, {40, 10}, {10, 40}};
         WithPenBrush(dc, CreatePen(PS_NULL, 1, 0), CreateSolidBrush(kGreen),
                      [&] { Polygon(dc, tri, 3); });
       },
       {{12, 12, kGreen}, {20, 15, kGreen}, {35, 35, kWhite}}},
      {"polyline joins the points without closing",
       [](HDC dc) {
         // Closing the shape would run a segment from 30,30 back to 10,10 through 20,20, so a
         // white 20,20 shows that Polyline does not close it.
         const POINT pts[] = {{10, 10}, {30, 10}, {30, 30}};
         Polyline(dc, pts, 3);
       },
       {{10, 10, kBlack}, {20, 10, kBlack}, {30, 20, kBlack}, {20, 20, kWhite}, {15, 25, kWhite}}},
      {"SetPixel sets one pixel",
       [](HDC dc) { EXPECT_EQ(SetPixel(dc, 7, 8, kBlue), kBlue); },
       {{7, 8, kBlue}, {8, 8, kWhite}, {7, 9, kWhite}}},
  };
  // Every case starts from a white window and its own context, so nothing drawn in an earlier case
  // can reach a later probe.
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Clear(window_, kWhite);
    HDC hdc = GetDC(window_);
    c.draw(hdc);
    ReleaseDC(window_, hdc);
    // The window is rendered only after ReleaseDC, so the pixels read are those of the finished
    // paint.
    const kyplat::Pixels px = kyplat::RenderWindowPixels(window_);
    for (const Probe& p : c.probes)
      EXPECT_EQ(px.ColorAt(p.x, p.y), p.color) << "at " << p.x << "," << p.y;
  }
}

TEST_F(Shapes, AlphaBlendMixesAConstantAlphaAndScales) {
  HDC hdc = GetDC(window_);
  HDC mem = CreateCompatibleDC(hdc);
  // A 10 by 10 source that FillRect turns solid red once the bitmap is selected into mem.
  HBITMAP bmp = CreateCompatibleBitmap(hdc, 10, 10);
  HGDIOBJ old = SelectObject(mem, bmp);
  HBRUSH red = CreateSolidBrush(kRed);
  RECT all{0, 0, 10, 10};
  FillRect(mem, &all, red);
  // Fields in order: operation, flags, constant alpha 100 of 255, and no per-pixel alpha, so every
  // source pixel is weighted alike.
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 100, 0};
  // The 10 by 10 source is stretched into 20 by 10 at 20,20. It covers x 20..39 and y 20..29, so
  // x=40 and y=30 are the first untouched pixels.
  EXPECT_TRUE(AlphaBlend(hdc, 20, 20, 20, 10, mem, 0, 0, 10, 10, bf));
  const kyplat::Pixels px = kyplat::RenderWindowPixels(window_);
  const COLORREF mixed = px.ColorAt(30, 25);
  EXPECT_EQ(GetRValue(mixed), 255);
  EXPECT_NEAR(GetGValue(mixed), 155, 1);  // 255 * (255 - 100) / 255
  EXPECT_NEAR(GetBValue(mixed), 155, 1);
  EXPECT_EQ(px.ColorAt(20, 20), mixed);
  EXPECT_EQ(px.ColorAt(39, 29), mixed);  // scaled to the destination width
  EXPECT_EQ(px.ColorAt(40, 25), kWhite);
  EXPECT_EQ(px.ColorAt(30, 30), kWhite);

  bf.BlendOp = 1;  // only AC_SRC_OVER exists
  EXPECT_FALSE(AlphaBlend(hdc, 0, 0, 10, 10, mem, 0, 0, 10, 10, bf));
  // The bitmap comes out of mem before it and the DC are deleted.
  SelectObject(mem, old);
  DeleteObject(red);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(window_, hdc);
}

// A 4 x 2 PNG: left half opaque blue, right half fully transparent.
std::string WriteHalfTransparentPng() {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 2);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0, 0, 1);
  cairo_rectangle(cr, 0, 0, 2, 2);
  cairo_fill(cr);
  cairo_destroy(cr);
  // The file name lies under the test temp directory, and the caller removes the file.
  const std::string path = testing::TempDir() + "gdi_half_blue.png";
  // The fill covered x 0..1 only; x 2..3 keep the surface's initial fully transparent pixels.
  EXPECT_EQ(cairo_surface_write_to_png(s, path.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(s);
  return path;
}

TEST_F(Shapes, PngPicturesKeepTheirAlphaAndScale) {
  const std::string path = WriteHalfTransparentPng();
  HBITMAP picture = kyplat::LoadImagePng(path.c_str());
  std::remove(path.c_str());
  ASSERT_NE(picture, nullptr);
  BITMAP bm;
  // GetObjectW returns the number of bytes it wrote, which is the full BITMAP size when it
  // succeeds.
  ASSERT_EQ(GetObjectW(picture, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 4);
  EXPECT_EQ(bm.bmHeight, 2);

  HDC hdc = GetDC(window_);
  HDC mem = CreateCompatibleDC(hdc);
  HGDIOBJ old = SelectObject(mem, picture);
  // AC_SRC_ALPHA makes the blend use each PNG pixel's own alpha, with constant alpha 255 leaving
  // it unscaled.
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // Each source pixel becomes a 10 by 10 block. The blue columns cover x 10..29, the transparent
  // ones cover x 30..49, and rows run 10..29.
  EXPECT_TRUE(AlphaBlend(hdc, 10, 10, 40, 20, mem, 0, 0, 4, 2, bf));  // ten times larger
  const kyplat::Pixels px = kyplat::RenderWindowPixels(window_);
  EXPECT_EQ(px.ColorAt(12, 15), kBlue);
  EXPECT_EQ(px.ColorAt(15, 29), kBlue);
  EXPECT_EQ(px.ColorAt(45, 15), kWhite);  // the transparent half shows what was there
  EXPECT_EQ(px.ColorAt(49, 29), kWhite);
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(window_, hdc);
  DeleteObject(picture);

  // A missing file and bytes that are not a PNG both give a null bitmap rather than an error.
  EXPECT_EQ(kyplat::LoadImagePng((testing::TempDir() + "missing.png").c_str()), nullptr);
  const char notPng[] = "not a png";
  EXPECT_EQ(kyplat::LoadImagePngFromMemory(notPng, sizeof notPng), nullptr);
}

TEST_F(Shapes, BlitsCopyAndStretchBetweenContexts) {
  HDC hdc = GetDC(window_);
  HDC mem = CreateCompatibleDC(hdc);
  HBITMAP bmp = CreateCompatibleBitmap(hdc, 2, 2);
  HGDIOBJ old = SelectObject(mem, bmp);
  SetPixel(mem, 0, 0, kRed);
  SetPixel(mem, 1, 0, kGreen);
  SetPixel(mem, 0, 1, kBlue);
  SetPixel(mem, 1, 1, kBlack);
  EXPECT_EQ(GetPixel(mem, 1, 0), kGreen);
  // A 2-wide bitmap has columns 0 and 1 only, so column 2 is outside it and reads as CLR_INVALID.
  EXPECT_EQ(GetPixel(mem, 2, 0), CLR_INVALID);

  // A 1:1 copy puts the four pixels at 5..6 by 5..6, so 7,7 stays white.
  EXPECT_TRUE(BitBlt(hdc, 5, 5, 2, 2, mem, 0, 0, SRCCOPY));
  // A 2 by 2 source stretched to 20 by 20 gives 10 by 10 blocks. Red covers 20..29, green starts
  // at x=30, blue at y=30, and black covers 30..39 on both axes.
  EXPECT_TRUE(StretchBlt(hdc, 20, 20, 20, 20, mem, 0, 0, 2, 2, SRCCOPY));
  EXPECT_FALSE(BitBlt(hdc, 0, 0, 2, 2, mem, 0, 0, 0x00EE0086));  // SRCPAINT is not modelled

  // A bottom-up DIB: its first row in memory is the bottom row.
  const std::uint32_t bits[] = {0x0000FF, 0x0000FF, 0xFF0000, 0xFF0000};  // blue row, red row
  BITMAPINFO info;
  info.bmiHeader.biWidth = 2;
  info.bmiHeader.biHeight = 2;
  // Into 10 by 10 at 50,5, each source pixel becomes 5 by 5, with rows 5..9 on top and 10..14
  // below. Bottom-up, the blue first row lands at the bottom. The return value 2 is the number of
  // scan lines drawn.
  EXPECT_EQ(StretchDIBits(hdc, 50, 5, 10, 10, 0, 0, 2, 2, bits, &info, DIB_RGB_COLORS, SRCCOPY), 2);
  // A top-down one, drawn whole from the caller's pixels: its first row is the top row.
  info.bmiHeader.biHeight = -2;
  EXPECT_EQ(StretchDIBits(hdc, 70, 5, 10, 10, 0, 0, 2, 2, bits, &info, DIB_RGB_COLORS, SRCCOPY), 2);

  const kyplat::Pixels px = kyplat::RenderWindowPixels(window_);
  EXPECT_EQ(px.ColorAt(5, 5), kRed);
  EXPECT_EQ(px.ColorAt(6, 5), kGreen);
  EXPECT_EQ(px.ColorAt(5, 6), kBlue);
  EXPECT_EQ(px.ColorAt(6, 6), kBlack);
  EXPECT_EQ(px.ColorAt(7, 7), kWhite);
  EXPECT_EQ(px.ColorAt(29, 29), kRed);
  EXPECT_EQ(px.ColorAt(30, 20), kGreen);
  EXPECT_EQ(px.ColorAt(20, 39), kBlue);
  EXPECT_EQ(px.ColorAt(39, 39), kBlack);
  EXPECT_EQ(px.ColorAt(55, 7), kRed);
  EXPECT_EQ(px.ColorAt(55, 12), kBlue);
  EXPECT_EQ(px.ColorAt(75, 7), kBlue);
  EXPECT_EQ(px.ColorAt(75, 12), kRed);

  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(window_, hdc);
}

// Each misuse below must return a failure value without disturbing the window's context or the
// stock objects.
TEST_F(Shapes, StaleHandlesFailHarmlessly) {
  HDC hdc = GetDC(window_);
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  HGDIOBJ old = SelectObject(hdc, pen);
  // A fresh window context starts with the stock black pen selected.
  EXPECT_EQ(old, GetStockObject(BLACK_PEN));
  EXPECT_TRUE(DeleteObject(pen));
  // Only the first delete succeeds; the handle is invalid after it.
  EXPECT_FALSE(DeleteObject(pen));
  EXPECT_EQ(SelectObject(hdc, pen), nullptr);  // the handle is gone...
  Line(hdc, 0, 2, 10, 2);                      // ...but the selected pen still draws
  EXPECT_EQ(kyplat::RenderWindowPixels(window_).ColorAt(3, 2), kRed);
  // Deleting a stock object reports success but leaves it usable, as the next select shows.
  EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));  // stock objects stay
  EXPECT_NE(SelectObject(hdc, GetStockObject(WHITE_BRUSH)), nullptr);
  EXPECT_EQ(DeleteDC(hdc), FALSE);  // window contexts are released, not deleted
  EXPECT_EQ(ReleaseDC(window_, hdc), 1);

  // Once the context has been released, its handle draws nothing and its queries report
  // CLR_INVALID.
  EXPECT_FALSE(Rectangle(hdc, 0, 0, 5, 5));
  EXPECT_EQ(GetPixel(hdc, 0, 0), CLR_INVALID);
  // A second release of the same context returns 0.
  EXPECT_EQ(ReleaseDC(window_, hdc), 0);
  EXPECT_EQ(SetTextColor(hdc, kRed), CLR_INVALID);
  const HDC bogus = reinterpret_cast<HDC>(0x12345);
  EXPECT_FALSE(LineTo(bogus, 1, 1));
  EXPECT_EQ(SelectObject(bogus, GetStockObject(BLACK_PEN)), nullptr);

  // A bitmap goes into memory contexts only.
  HBITMAP bmp = CreateCompatibleBitmap(nullptr, 4, 4);
  HDC screen = GetDC(nullptr);
  // Selecting a bitmap into a screen context is refused with a null result.
  EXPECT_EQ(SelectObject(screen, bmp), nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
  ReleaseDC(nullptr, screen);
  DeleteObject(bmp);
  // A zero width gives no bitmap.
  EXPECT_EQ(CreateCompatibleBitmap(nullptr, 0, 4), nullptr);

  // A window context outlives its window without harm.
  Painter p;
  // This window is created only to be destroyed while a context taken from it is still held.
  HWND gone = MakePainter(&p, nullptr, RECT{0, 0, 10, 10}, 0);
  HDC late = GetDC(gone);
  DestroyWindow(gone);
  EXPECT_FALSE(Rectangle(late, 0, 0, 5, 5));
  // After destruction the window gives no new context, yet the old one can still be released.
  EXPECT_EQ(GetDC(gone), nullptr);
  EXPECT_EQ(ReleaseDC(gone, late), 1);
}

TEST(MulDiv, RoundsHalfAwayFromZero) {
  // 8·96/72 = 10.67 rounds to 11. 3/2 = 1.5 rounds away from zero to 2, and -1.5 rounds to -2.
  EXPECT_EQ(MulDiv(8, 96, 72), 11);  // 10.67
  EXPECT_EQ(MulDiv(-8, 96, 72), -11);
  EXPECT_EQ(MulDiv(3, 1, 2), 2);
  EXPECT_EQ(MulDiv(-3, 1, 2), -2);
  // A zero divisor returns -1.
  EXPECT_EQ(MulDiv(5, 5, 0), -1);
}

}  // namespace
}  // namespace shapes
