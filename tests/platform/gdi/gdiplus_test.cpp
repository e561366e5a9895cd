// The GDI+ subset: outlines, translucent fills, strings and pictures.
#include "platform/gdi/gdiplus.h"

#include <cairo.h>

#include <cstdio>
#include <string>

#include "gdi_fixture.h"

namespace {

using namespace Gdiplus;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);

// Base SetUp runs first so the leak counts are taken before GDI+ starts, and TearDown reverses the
// order: release the context, destroy the window and shut GDI+ down before the base class compares
// those counts.
class GdiPlus : public GdiTest {
 protected:
  void SetUp() override {
    GdiTest::SetUp();
    GdiplusStartupInput input;
    ASSERT_EQ(GdiplusStartup(&token_, &input, nullptr), Ok);
    // Style 0 leaves out WS_VISIBLE; Clear then fills the image white through a window context.
    window_ = MakePainter(&painter_, nullptr, RECT{0, 0, 100, 60}, 0);
    Clear(window_, kWhite);
    hdc_ = GetDC(window_);
  }
  void TearDown() override {
    ReleaseDC(window_, hdc_);
    DestroyWindow(window_);
    GdiplusShutdown(token_);
    GdiTest::TearDown();
  }
  kyplat::Pixels Px() { return kyplat::RenderWindowPixels(window_); }

  ULONG_PTR token_ = 0;
  Painter painter_;
  HWND window_ = nullptr;
  HDC hdc_ = nullptr;
};

TEST_F(GdiPlus, OutlinesCoverTheirEdgesAndAnEvenPenCentresOnThem) {
  Graphics g(hdc_);
  Pen thin(Color(255, 255, 0, 0), 1);
  // A one-pixel pen at x 10 with width 20 inks both edges, so 21 columns (10 through 30) and rows
  // 10 through 20.
  EXPECT_EQ(g.DrawRectangle(&thin, 10, 10, 20, 10), Ok);  // columns 10..30, rows 10..20
  kyplat::Pixels px = Px();
  EXPECT_EQ(px.ColorAt(10, 10), kRed);
  EXPECT_EQ(px.ColorAt(30, 20), kRed);
  EXPECT_EQ(px.ColorAt(31, 20), kWhite);
  EXPECT_EQ(px.ColorAt(20, 15), kWhite);

  // A one-pixel pane border: a 2-pixel pen at inset 0 shows one pixel inside.
  Clear(window_, kWhite);
  Pen border(Color(255, 0, 0, 255), 2);
  // The 2-pixel pen straddles each edge: half falls outside the window, so only column 0, column
  // 99 and row 59 turn blue.
  g.DrawRectangle(&border, 0, 0, 100, 60);
  px = Px();
  EXPECT_EQ(px.ColorAt(0, 30), RGB(0, 0, 255));
  EXPECT_EQ(px.ColorAt(99, 30), RGB(0, 0, 255));
  EXPECT_EQ(px.ColorAt(50, 59), RGB(0, 0, 255));
  EXPECT_EQ(px.ColorAt(1, 30), kWhite);
  EXPECT_EQ(px.ColorAt(98, 30), kWhite);
}

TEST_F(GdiPlus, FillsHonourTheColoursAlpha) {
  Graphics g(hdc_);
  // Alpha 128 black over white leaves about 255 * 127 / 255 = 127 per channel, hence the tolerance
  // of 1.
  SolidBrush half(Color(128, 0, 0, 0));
  SolidBrush none(Color(0, 255, 0, 0));
  // Covers columns and rows 10 through 19, so (20, 20) stays white.
  g.FillRectangle(&half, 10, 10, 10, 10);
  g.FillRectangle(&none, 30, 10, 10, 10);  // a transparent title colour paints nothing
  const kyplat::Pixels px = Px();
  EXPECT_NEAR(GetRValue(px.ColorAt(10, 10)), 127, 1);
  EXPECT_NEAR(GetGValue(px.ColorAt(19, 19)), 127, 1);
  EXPECT_EQ(px.ColorAt(20, 20), kWhite);
  EXPECT_EQ(px.ColorAt(35, 15), kWhite);
}

TEST_F(GdiPlus, StringsStartAtTheirOrigin) {
  Graphics g(hdc_);
  // At 96 pixels per inch, 8 points is 8 * 96 / 72 = 10.67 pixels.
  Font font(u"Arial", 8);  // points: about 10.7 pixels
  EXPECT_NEAR(font.GetSizeInPixels(), 10.67, 0.01);
  SolidBrush black(Color(255, 0, 0, 0));
  EXPECT_EQ(g.DrawString(u"CH01", -1, &font, PointF(20, 5), &black), Ok);
  const RECT ink = InkBox(Px(), kWhite);
  EXPECT_NEAR(ink.left, 20, 2);
  EXPECT_GE(ink.top, 5);
  EXPECT_LE(ink.bottom, 5 + 14);
  EXPECT_NEAR(ink.right - ink.left, 28, 8);
}

TEST_F(GdiPlus, PicturesDrawAtTheirSizeOrScaled) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 5, 2);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  const std::string path = testing::TempDir() + "gdiplus_badge.png";
  ASSERT_EQ(cairo_surface_write_to_png(s, path.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(s);
  // Each byte of the path becomes one UTF-16 unit.
  std::u16string wide(path.begin(), path.end());

  Image* image = Image::FromFile(wide.c_str());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetWidth(), 5u);
  EXPECT_EQ(image->GetHeight(), 2u);
  Graphics g(hdc_);
  g.DrawImage(image, 1, 1);
  // The 5 by 2 picture stretched to 50 by 20 at (20, 20) covers columns 20 through 69 and rows 20
  // through 39.
  g.DrawImage(image, 20, 20, 50, 20);
  const kyplat::Pixels px = Px();
  EXPECT_EQ(px.ColorAt(1, 1), kRed);
  EXPECT_EQ(px.ColorAt(5, 2), kRed);
  EXPECT_EQ(px.ColorAt(6, 2), kWhite);
  EXPECT_EQ(px.ColorAt(69, 39), kRed);
  EXPECT_EQ(px.ColorAt(70, 39), kWhite);
  delete image;
  std::remove(path.c_str());

  // A missing file gives null from FromFile, while the constructor keeps an object whose status is
  // FileNotFound and which DrawImage refuses.
  EXPECT_EQ(Image::FromFile(u"/nonexistent/badge.png"), nullptr);
  Image missing(u"/nonexistent/badge.png");
  EXPECT_EQ(missing.GetLastStatus(), FileNotFound);
  EXPECT_EQ(g.DrawImage(&missing, 0, 0), InvalidParameter);
}

}  // namespace
