// Text lands where its alignment flags put it; measuring agrees with drawing.
#include <cstdlib>
#include <string>
#include <vector>

#include "gdi_fixture.h"
#include "platform/gdi/font_face.h"
#include "platform/gdi/gdi_table.h"
#include "platform/sys/utf16.h"

namespace text {
namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

class Text : public GdiTest {
 protected:
  void SetUp() override {
    GdiTest::SetUp();
    window_ = MakePainter(&painter_, nullptr, RECT{0, 0, 200, 60}, 0);
    ASSERT_NE(window_, nullptr);
    Clear(window_, kWhite);
    hdc_ = GetDC(window_);
    // A negative height asks for an em of 20 pixels; the later Terminal font shows a positive
    // height selecting the cell height.
    font_ = CreateFontW(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
    oldFont_ = SelectObject(hdc_, font_);
    // With no background fill, only glyph pixels differ from white, so Ink bounds the glyphs
    // alone.
    SetBkMode(hdc_, TRANSPARENT);
  }
  void TearDown() override {
    SelectObject(hdc_, oldFont_);
    DeleteObject(font_);
    ReleaseDC(window_, hdc_);
    DestroyWindow(window_);
    GdiTest::TearDown();
  }
  // Bounds of every non-white pixel in the rendered window. The tests read right == -1 as no ink
  // at all, and right as one past the last inked column.
  RECT Ink() { return InkBox(kyplat::RenderWindowPixels(window_), kWhite); }

  Painter painter_;
  HWND window_ = nullptr;
  HDC hdc_ = nullptr;
  HFONT font_ = nullptr;
  HGDIOBJ oldFont_ = nullptr;
};

TEST_F(Text, AlignmentFlagsPlaceTheTextInItsBox) {
  // One alignment check. Negative fields are left out of the comparison by the near predicate
  // below.
  struct Case {
    const char* name;
    UINT format;
    int centreX;  // expected ink centre, -1 when not checked
    int centreY;
    int left;  // expected ink edges, -1 when not checked
    int right;
    int top;
    int bottom;
  };
  // Box: x 10..190, y 0..60; "Wg" is about 30 pixels wide and 24 high.
  const std::vector<Case> cases = {
      {"left, top", DT_LEFT | DT_TOP | DT_SINGLELINE, -1, -1, 10, -1, 0, -1},
      {"centre, vertical centre", DT_CENTER | DT_VCENTER | DT_SINGLELINE, 100, 30, -1, -1, -1, -1},
      {"right, bottom", DT_RIGHT | DT_BOTTOM | DT_SINGLELINE, -1, -1, -1, 190, -1, 60},
      {"vertical centre needs a single line", DT_VCENTER, -1, -1, 10, -1, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clear(window_, kWhite);
    // The box spans x 10..190 and y 0..60, so its centre is at 100,30.
    RECT box{10, 0, 190, 60};
    EXPECT_GT(DrawTextW(hdc_, u"Wg", -1, &box, c.format), 0);
    const RECT ink = Ink();
    ASSERT_LT(ink.left, ink.right) << "nothing drawn";
    constexpr int kSlack = 6;  // glyph side bearings, ascent above the capitals
    // A negative expected value always passes, which is how a case skips a check.
    auto near = [](int expected, int actual, int slack) {
      return expected < 0 || std::abs(expected - actual) <= slack;
    };
    // Horizontal edges get 3 pixels of slack. Vertical ones get kSlack, because the ink of "Wg"
    // does not fill the whole cell height.
    EXPECT_PRED3(near, c.centreX, static_cast<int>(ink.left + ink.right) / 2, 3);
    EXPECT_PRED3(near, c.centreY, static_cast<int>(ink.top + ink.bottom) / 2, kSlack);
    EXPECT_PRED3(near, c.left, static_cast<int>(ink.left), 3);
    EXPECT_PRED3(near, c.right, static_cast<int>(ink.right), 3);
    EXPECT_PRED3(near, c.top, static_cast<int>(ink.top), kSlack);
    EXPECT_PRED3(near, c.bottom, static_cast<int>(ink.bottom), kSlack);
    // Whatever the alignment, the ink must stay about 30 wide and inside the box's right edge, so
    // no flag stretches or overflows the text.
    EXPECT_NEAR(ink.right - ink.left, 30, 8);
    EXPECT_LE(ink.right, 190);
  }
}

TEST_F(Text, CalcRectMeasuresWithoutDrawingAndMatchesTheExtent) {
  SIZE extent;
  ASSERT_TRUE(GetTextExtentPoint32W(hdc_, u"Channel 01", -1, &extent));
  TEXTMETRICW tm;
  ASSERT_TRUE(GetTextMetricsW(hdc_, &tm));
  // The extent height is the full cell height of the font, not just the ink.
  EXPECT_EQ(extent.cy, tm.tmHeight);
  EXPECT_NEAR(tm.tmHeight, 24, 2);  // em 20 of a face with a cell of about 1.16 em

  // DT_CALCRECT keeps left and top, then grows right and bottom to the measured size, so the
  // 1-pixel starting box does not constrain it. It returns the height.
  RECT r{5, 7, 6, 8};
  EXPECT_EQ(DrawTextW(hdc_, u"Channel 01", -1, &r, DT_CALCRECT | DT_SINGLELINE), tm.tmHeight);
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.top, 7);
  EXPECT_EQ(r.right, 5 + extent.cx);
  EXPECT_EQ(r.bottom, 7 + tm.tmHeight);
  EXPECT_EQ(Ink().right, -1) << "DT_CALCRECT drew something";

  // Two lines by a line feed, more by word breaks in a narrow box.
  RECT two{0, 0, 500, 0};
  // The line feed makes two lines, so twice the cell height comes back.
  EXPECT_EQ(DrawTextW(hdc_, u"one\ntwo", -1, &two, DT_CALCRECT), 2 * tm.tmHeight);
  // Half the single-line width forces at least one break between the words.
  RECT narrow{0, 0, extent.cx / 2, 0};
  EXPECT_GE(DrawTextW(hdc_, u"Channel 01 Channel 02", -1, &narrow, DT_CALCRECT | DT_WORDBREAK),
            2 * tm.tmHeight);

  // "&&" shows one ampersand, "&x" shows x, unless DT_NOPREFIX.
  SIZE amp;
  // Measured without prefix processing, "A&B" keeps its ampersand. Both DrawTextW calls below must
  // produce exactly this width.
  GetTextExtentPoint32W(hdc_, u"A&B", -1, &amp);
  RECT p1{0, 0, 500, 0}, p2{0, 0, 500, 0};
  DrawTextW(hdc_, u"A&&B", -1, &p1, DT_CALCRECT | DT_SINGLELINE);
  DrawTextW(hdc_, u"A&B", -1, &p2, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(p1.right, amp.cx);
  EXPECT_EQ(p2.right, amp.cx);

  // A longer text is wider; a taller font is taller.
  SIZE shorter;
  GetTextExtentPoint32W(hdc_, u"Channel", 7, &shorter);
  EXPECT_LT(shorter.cx, extent.cx);
  HFONT big = CreateFontW(-40, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
  HGDIOBJ old = SelectObject(hdc_, big);
  SIZE large;
  GetTextExtentPoint32W(hdc_, u"Channel 01", -1, &large);
  // Doubling the em from 20 to 40 must more than grow both dimensions by half.
  EXPECT_GT(large.cy, extent.cy * 3 / 2);
  EXPECT_GT(large.cx, extent.cx * 3 / 2);
  SelectObject(hdc_, old);
  DeleteObject(big);

  // A positive height asks for the cell height.
  HFONT cell = CreateFontW(30, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"Terminal");
  old = SelectObject(hdc_, cell);
  GetTextMetricsW(hdc_, &tm);
  EXPECT_NEAR(tm.tmHeight, 30, 1);
  SelectObject(hdc_, old);
  DeleteObject(cell);
}

TEST_F(Text, DrawingIsClippedToTheBoxAndEllipsisShortens) {
  RECT box{10, 10, 40, 40};
  // Without DT_NOCLIP, the glyphs are cut at the 10..40 box.
  DrawTextW(hdc_, u"A rather long label", -1, &box, DT_LEFT | DT_SINGLELINE);
  RECT ink = Ink();
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.right, 40);

  Clear(window_, kWhite);
  RECT roomy{10, 10, 190, 40};
  // DT_NOCLIP in a wide box lets the full label ink, giving its true right edge.
  DrawTextW(hdc_, u"A rather long label", -1, &roomy, DT_LEFT | DT_SINGLELINE | DT_NOCLIP);
  const int full = Ink().right;
  RECT calc{10, 10, 80, 40};
  // With DT_END_ELLIPSIS, the measured right edge stays within the 80-wide box even though the
  // full label reaches beyond x=80.
  DrawTextW(hdc_, u"A rather long label", -1, &calc, DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS);
  EXPECT_LE(calc.right, 80);
  EXPECT_GT(full, 80);
}

TEST_F(Text, TextOutUsesTheTextColourAndAnOpaqueBackground) {
  SetTextColor(hdc_, kBlack);
  SetBkColor(hdc_, kBlue);
  // OPAQUE fills the whole text cell with the background colour before the glyphs are drawn on it.
  SetBkMode(hdc_, OPAQUE);
  SIZE extent;
  GetTextExtentPoint32W(hdc_, u"Hi", 2, &extent);
  ASSERT_TRUE(TextOutW(hdc_, 10, 10, u"Hi", 2));
  kyplat::Pixels px = kyplat::RenderWindowPixels(window_);
  EXPECT_EQ(px.ColorAt(10, 10), kBlue);  // the cell's corner is background
  // The cell runs from 10,10 to 10+cx-1, 10+cy-1. Both corners are background, and the column at
  // 10+cx is untouched.
  EXPECT_EQ(px.ColorAt(10 + extent.cx - 1, 10 + extent.cy - 1), kBlue);
  EXPECT_EQ(px.ColorAt(10 + extent.cx, 10), kWhite);
  EXPECT_EQ(InkBox(px, kWhite).right, 10 + extent.cx);
  bool sawText = false;
  // At least one pixel inside the cell must carry the text colour, proving glyphs were drawn over
  // the background.
  for (int x = 10; x < 10 + extent.cx; ++x)
    for (int y = 10; y < 10 + extent.cy; ++y) sawText |= px.ColorAt(x, y) == kBlack;
  EXPECT_TRUE(sawText);

  Clear(window_, kWhite);
  SetBkMode(hdc_, TRANSPARENT);
  SetTextColor(hdc_, RGB(255, 0, 0));
  TextOutW(hdc_, 10, 10, u"Hi", 2);
  px = kyplat::RenderWindowPixels(window_);
  // In transparent mode the cell's corner keeps the white behind it.
  EXPECT_EQ(px.ColorAt(10, 10), kWhite);
  const RECT ink = InkBox(px, kWhite);
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.bottom, 10 + extent.cy);
  // One column in from the ink's left edge, halfway down, falls inside the left stem of H.
  EXPECT_EQ(px.ColorAt((ink.left + 1), (ink.top + ink.bottom) / 2), RGB(255, 0, 0));  // stem of "H"
}

// Text comes from glyphs kept once drawn; it must give exactly the pixels
// cairo gives for the same text, colour, font and box, also where glyphs
// touch (cairo then adds them up in a mask first) and where the box cuts them.
TEST(TextPixels, KeptGlyphsDrawWhatCairoDraws) {
  struct Font {
    LONG height;
    LONG weight;
    BYTE italic;
  };
  // Heights include a positive 17, which selects a cell height rather than an em, along with bold
  // and italic faces.
  const Font fonts[] = {{-8, FW_NORMAL, 0}, {-12, FW_BOLD, 0},  {-13, FW_NORMAL, 1},
                        {-20, FW_BOLD, 1},  {17, FW_NORMAL, 0}, {-36, FW_BOLD, 0}};
  // The texts mix ASCII, accented and CJK letters, a character beyond the BMP and a lone
  // surrogate, so the UTF-16 to UTF-8 path is exercised as well.
  const char16_t* texts[] = {
      u"2026-12-14 19:37:51.120",
      u"Frame 123456 K",
      u"Channel 12  Sub stream 704x576",
      u"ffiWAVAToLTj/\\|{}[]@#%&*_",
      u"\u00c5ngstr\u00f6m \u00e9t\u00e9 \u00df \u0152\u20ac \u4e2d\u6587 \U0001F600",
      u"bad \xd800 surrogate",
      u"rr vv ww yy ,;:"};
  struct Box {
    RECT rect;
    UINT format;
  };
  // The second box starts at negative coordinates and is only 16 tall, so its clip cuts glyphs.
  // The third aligns right and bottom without clipping.
  const Box boxes[] = {
      {{3, 2, 300, 60}, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX},
      {{-4, -5, 90, 11}, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX},
      {{20, 30, 280, 58}, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX}};
  const COLORREF colours[] = {RGB(255, 255, 255), RGB(10, 200, 90)};
  constexpr int kW = 300, kH = 60;
  // A coloured background gives antialiased glyph edges a known, non-white colour to blend with.
  constexpr COLORREF kBack = RGB(31, 119, 180);

  HDC memory = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(nullptr, kW, kH);
  HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
  SetBkMode(memory, TRANSPARENT);
  cairo_surface_t* reference = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
  int differing = 0;
  for (const Font& f : fonts)
    for (const char16_t* text : texts)
      for (const Box& b : boxes)
        for (COLORREF colour : colours) {
          // The whole bitmap is refilled each round, so nothing from the previous combination is
          // left behind.
          HBRUSH back = CreateSolidBrush(kBack);
          RECT all{0, 0, kW, kH};
          FillRect(memory, &all, back);
          DeleteObject(back);
          HFONT font =
              CreateFontW(f.height, 0, 0, 0, f.weight, f.italic, 0, 0, 0, 0, 0, 0, 0, u"Arial");
          HGDIOBJ oldFont = SelectObject(memory, font);
          SetTextColor(memory, colour);
          RECT r = b.rect;
          DrawTextW(memory, text, -1, &r, b.format);
          SIZE extent;
          // The GDI width, which must match the width cairo measures for the same text.
          GetTextExtentPoint32W(memory, text, -1, &extent);
          SelectObject(memory, oldFont);
          DeleteObject(font);
          const kyplat::Pixels drawn = kyplat::ReadDcPixels(memory);

          // The same with cairo itself.
          cairo_t* cr = cairo_create(reference);
          kyplat::gdi::SetSourceColor(cr, kBack);
          // The reference surface is reused, so painting kBack resets it to the same starting
          // picture as the bitmap.
          cairo_paint(cr);
          LOGFONTW lf;
          lf.lfHeight = f.height;
          lf.lfWeight = f.weight;
          lf.lfItalic = f.italic;
          // Returns the metrics used below: height for bottom alignment and ascent for the
          // baseline.
          const kyplat::gdi::FontMetrics m = kyplat::gdi::SelectLogFont(cr, lf);
          const std::string utf8 = kyplat::Utf16ToUtf8(text);
          const int width = kyplat::gdi::TextWidth(cr, utf8);
          EXPECT_EQ(width, extent.cx);
          int x = b.rect.left, y = b.rect.top;
          // For example, the third box with a 100-wide text starts at x = 280 - 100 = 180. Bottom
          // alignment puts the cell's top at 58 minus the font height.
          if (b.format & DT_RIGHT) x = b.rect.right - width;
          if (b.format & DT_BOTTOM) y = b.rect.bottom - m.height;
          // Only boxes without DT_NOCLIP clip, matching what DrawTextW does with the same flags.
          if (!(b.format & DT_NOCLIP)) {
            cairo_rectangle(cr, b.rect.left, b.rect.top, b.rect.right - b.rect.left,
                            b.rect.bottom - b.rect.top);
            cairo_clip(cr);
          }
          kyplat::gdi::SetSourceColor(cr, colour);
          // cairo positions text by its baseline, so the top of the cell plus the ascent gives the
          // same line that DrawTextW uses.
          cairo_move_to(cr, x, y + m.ascent);
          cairo_show_text(cr, utf8.c_str());
          cairo_destroy(cr);
          // Pending drawing is flushed before the surface memory is read.
          cairo_surface_flush(reference);
          const auto* want =
              reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(reference));
          // The stride is in bytes, and each ARGB32 pixel is 4 bytes wide.
          const int stride = cairo_image_surface_get_stride(reference) / 4;
          ASSERT_EQ(drawn.width, kW);
          int bad = 0;
          for (int py = 0; py < kH; ++py)
            for (int px = 0; px < kW; ++px) bad += drawn.At(px, py) != want[py * stride + px];
          // The loop keeps going after a mismatch, so one run reports every differing combination.
          if (bad) {
            ++differing;
            ADD_FAILURE() << bad << " pixels differ: height " << f.height << " weight " << f.weight
                          << " italic " << int(f.italic) << " text " << utf8 << " box "
                          << b.rect.left << "," << b.rect.top;
          }
        }
  EXPECT_EQ(differing, 0);
  cairo_surface_destroy(reference);
  SelectObject(memory, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

}  // namespace
}  // namespace text
