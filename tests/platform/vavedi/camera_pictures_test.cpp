// A camera's pictures in the window: JPEG frames (a camera's MJPEG) of four
// coloured quarters, in the layouts cameras send (4:2:0, 4:2:2, 4:4:4 and
// grey, which takes the other scaler), fill the picture area whole at any
// size, odd ones too, smaller (down to a quarter) and larger than the
// picture, with the keep aspect bars, cut to the view area, and beside a
// window that covers part of the video window.
#include <cstdio>
#include <string>
#include <vector>

// clang-format off: jpeglib.h needs the standard C declarations before it.
#include <jpeglib.h>
// clang-format on

#include "platform/sim/sim_frame.h"
#include "platform/win/cwnd.h"
#include "tests/platform/vavedi/render_test_support.h"

namespace vavedi_render_test {
namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 64;

enum class Layout { k420, k422, k444, kGrey };

// The quarters: top left, top right, bottom left, bottom right.
struct Quarters {
  COLORREF colour[4];
};
const Quarters kColours = {{RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 255)}};
const Quarters kGreys = {
    {RGB(40, 40, 40), RGB(110, 110, 110), RGB(180, 180, 180), RGB(250, 250, 250)}};

COLORREF QuarterAt(const Quarters& q, int x, int y) {
  return q.colour[(y < kHeight / 2 ? 0 : 2) + (x < kWidth / 2 ? 0 : 1)];
}

// The picture as libjpeg writes it, its chroma in the layout's samples.
std::vector<std::uint8_t> Jpeg(Layout layout) {
  const Quarters& q = layout == Layout::kGrey ? kGreys : kColours;
  jpeg_compress_struct c{};
  jpeg_error_mgr error{};
  c.err = jpeg_std_error(&error);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = kWidth;
  c.image_height = kHeight;
  c.input_components = layout == Layout::kGrey ? 1 : 3;
  c.in_color_space = layout == Layout::kGrey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  if (layout != Layout::kGrey) {
    c.comp_info[0].h_samp_factor = layout == Layout::k444 ? 1 : 2;
    c.comp_info[0].v_samp_factor = layout == Layout::k420 ? 2 : 1;
  }
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row(kWidth * 3);
  while (c.next_scanline < c.image_height) {
    const int y = static_cast<int>(c.next_scanline);
    for (int x = 0; x < kWidth; ++x) {
      const COLORREF colour = QuarterAt(q, x, y);
      if (layout == Layout::kGrey) {
        row[x] = GetRValue(colour);
      } else {
        row[x * 3] = GetRValue(colour);
        row[x * 3 + 1] = GetGValue(colour);
        row[x * 3 + 2] = GetBValue(colour);
      }
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<std::uint8_t> jpeg(out, out + size);
  free(out);
  return jpeg;
}

std::vector<std::uint8_t> CameraFrame(const std::vector<std::uint8_t>& jpeg, std::uint32_t number) {
  return MakeCameraFrame(CameraShape{DADED_CODEC_MJPEG, true, kWidth, kHeight, number}, jpeg);
}

bool Near(COLORREF a, COLORREF b) {
  const auto close = [](int x, int y) { return std::abs(x - y) <= 40; };
  return close(GetRValue(a), GetRValue(b)) && close(GetGValue(a), GetGValue(b)) &&
         close(GetBValue(a), GetBValue(b));
}

std::string Text(COLORREF c) {
  char text[32];
  std::snprintf(text, sizeof text, "(%d, %d, %d)", GetRValue(c), GetGValue(c), GetBValue(c));
  return text;
}

// Whether the area of the window's pixels shows the quarters whole: their
// middles and the area's four corner pixels.
void ExpectQuarters(const kyplat::Pixels& p, const RECT& area, const Quarters& q) {
  const int w = area.right - area.left;
  const int h = area.bottom - area.top;
  struct Point {
    int x, y, quarter;
  };
  const Point points[] = {
      {w / 4, h / 4, 0}, {3 * w / 4, h / 4, 1}, {w / 4, 3 * h / 4, 2}, {3 * w / 4, 3 * h / 4, 3},
      {0, 0, 0},         {w - 1, 0, 1},         {0, h - 1, 2},         {w - 1, h - 1, 3}};
  for (const Point& at : points) {
    const COLORREF got = p.ColorAt(area.left + at.x, area.top + at.y);
    EXPECT_TRUE(Near(got, q.colour[at.quarter]))
        << "at " << at.x << "," << at.y << " of the area: " << Text(got) << ", not "
        << Text(q.colour[at.quarter]);
  }
}

class CameraPicturesTest : public PlayerTest {
 protected:
  // Plays frames of the layout in the window until one was drawn.
  void Show(HWND window, Layout layout, bool keepAspect = false, RECT cut = {}) {
    const VaVediHandle instance = Playing(window);
    VaVediRenderActualProportion(instance, keepAspect ? 1 : 0);
    VaVediAdjustViewArea(instance, cut.left, cut.right, cut.top, cut.bottom);
    const std::vector<std::uint8_t> jpeg = Jpeg(layout);
    for (std::uint32_t n = 0; n < 2; ++n)
      ASSERT_EQ(Input(instance, CameraFrame(jpeg, n)), VAVEDI_OK);
    ASSERT_EQ(VaVediTestWaitFramesDone(instance, 2, kWaitMs), 1);
    EXPECT_EQ(Info(instance).framesDrawn, 2u);
    VaVediStopPlay(instance);
    VaVediDestroyPlayInstance(instance);
  }
};

TEST_F(CameraPicturesTest, PicturesFillTheirAreaWholeAtAnySize) {
  struct Case {
    const char* what;
    Layout layout;
    int width, height;
  };
  const Case cases[] = {
      {"4:2:0, odd size", Layout::k420, 201, 113},
      {"4:2:2", Layout::k422, 150, 90},
      {"4:4:4, odd size", Layout::k444, 77, 51},
      {"grey, odd size", Layout::kGrey, 201, 113},
      {"4:2:0, larger than the picture", Layout::k420, 301, 211},
      // Halved first, once and twice, then scaled.
      {"4:2:0, half the picture or less, odd size", Layout::k420, 47, 31},
      {"4:2:0, a quarter of the picture or less", Layout::k420, 23, 15},
      {"4:2:0, half as high, as wide", Layout::k420, 95, 30},
      // Halved to the area's width: converted straight into it.
      {"4:2:0, half the picture", Layout::k420, 48, 32},
      {"4:2:0, half as wide, less than half as high", Layout::k420, 48, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NoticeWindow window(c.width, c.height);
    ASSERT_NO_FATAL_FAILURE(Show(window.GetSafeHwnd(), c.layout));
    ExpectQuarters(kyplat::RenderWindowPixels(window.GetSafeHwnd()), RECT{0, 0, c.width, c.height},
                   c.layout == Layout::kGrey ? kGreys : kColours);
  }
}

TEST_F(CameraPicturesTest, KeepAspectBarsAndTheViewArea) {
  NoticeWindow window(201, 201);
  ASSERT_NO_FATAL_FAILURE(Show(window.GetSafeHwnd(), Layout::k420, true));
  // 96 x 64 in 201 x 201: 201 x 134, 33 rows of bars above.
  kyplat::Pixels p = kyplat::RenderWindowPixels(window.GetSafeHwnd());
  ExpectQuarters(p, RECT{0, 33, 201, 167}, kColours);
  EXPECT_EQ(p.ColorAt(100, 32), RGB(0, 0, 0));
  EXPECT_EQ(p.ColorAt(100, 167), RGB(0, 0, 0));

  // The top right quarter alone, over the whole window.
  ASSERT_NO_FATAL_FAILURE(Show(window.GetSafeHwnd(), Layout::k444, false, RECT{48, 0, 0, 32}));
  p = kyplat::RenderWindowPixels(window.GetSafeHwnd());
  for (const POINT at : {POINT{0, 0}, POINT{200, 0}, POINT{0, 200}, POINT{200, 200}})
    EXPECT_TRUE(Near(p.ColorAt(at.x, at.y), kColours.colour[1])) << at.x << "," << at.y;
}

TEST_F(CameraPicturesTest, AWindowOverThePictureKeepsItsPixels) {
  CWnd video;
  ASSERT_TRUE(video.CreateEx(0, WS_VISIBLE | WS_CLIPCHILDREN, RECT{0, 0, 201, 113}, nullptr));
  CWnd cover;
  ASSERT_TRUE(cover.CreateEx(0, WS_VISIBLE | WS_CHILD, RECT{0, 0, 40, 30}, video.GetSafeHwnd()));
  HDC dc = GetDC(cover.GetSafeHwnd());
  const RECT all{0, 0, 40, 30};
  HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
  FillRect(dc, &all, yellow);
  DeleteObject(yellow);
  ReleaseDC(cover.GetSafeHwnd(), dc);
  ASSERT_NO_FATAL_FAILURE(Show(video.GetSafeHwnd(), Layout::k420));
  const kyplat::Pixels p = kyplat::RenderWindowPixels(video.GetSafeHwnd());
  EXPECT_EQ(p.ColorAt(0, 0), RGB(255, 255, 0));
  EXPECT_EQ(p.ColorAt(39, 29), RGB(255, 255, 0));
  EXPECT_TRUE(Near(p.ColorAt(40, 0), kColours.colour[0]));
  EXPECT_TRUE(Near(p.ColorAt(200, 0), kColours.colour[1]));
  EXPECT_TRUE(Near(p.ColorAt(0, 112), kColours.colour[2]));
  EXPECT_TRUE(Near(p.ColorAt(200, 112), kColours.colour[3]));
  cover.DestroyWindow();
  video.DestroyWindow();
}

}  // namespace
}  // namespace vavedi_render_test
