// WM_PAINT driven by invalidation, window images that follow the window's
// size, and composing a window tree into one picture or a PNG.
#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gdi_fixture.h"

namespace paint {
namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

using Paint = GdiTest;

TEST_F(Paint, InvalidationBringsOnePaintIntoTheWindowImage) {
  Painter p;
  p.paint = FillWith(kRed);
  HWND w = MakePainter(&p, nullptr, RECT{0, 0, 40, 30});
  kyplat::PumpUntilIdle();
  EXPECT_EQ(p.paints, 1);  // shown at creation
  EXPECT_EQ(kyplat::RenderWindowPixels(w).ColorAt(39, 29), kRed);

  p.paint = FillWith(kGreen);
  kyplat::PumpUntilIdle();
  EXPECT_EQ(p.paints, 1) << "a valid window is not painted again";
  EXPECT_EQ(kyplat::RenderWindowPixels(w).ColorAt(0, 0), kRed);

  InvalidateRect(w, nullptr, TRUE);
  kyplat::PumpUntilIdle();
  EXPECT_EQ(p.paints, 2);
  EXPECT_EQ(kyplat::RenderWindowPixels(w).ColorAt(0, 0), kGreen);

  UpdateWindow(w);  // valid: nothing to do
  EXPECT_EQ(p.paints, 2);
  DestroyWindow(w);
}

TEST_F(Paint, BeginPaintValidatesSoAnInvalidationWhilePaintingPaintsAgain) {
  Painter p;
  HWND w = MakePainter(&p, nullptr, RECT{0, 0, 10, 10});
  p.paint = [&](HDC, const RECT& r) {
    EXPECT_EQ(r.right, 10);
    EXPECT_EQ(r.bottom, 10);
    if (p.paints == 1) InvalidateRect(w, nullptr, FALSE);
  };
  kyplat::PumpUntilIdle();
  EXPECT_EQ(p.paints, 2);
  DestroyWindow(w);
}

TEST_F(Paint, BeginPaintAsksForErasingWithThePaintContext) {
  Painter p;
  p.eraseResult = 0;  // not erased by the window
  HWND w = MakePainter(&p, nullptr, RECT{0, 0, 10, 10});
  kyplat::PumpUntilIdle();
  EXPECT_EQ(p.erases, 1);
  EXPECT_TRUE(p.lastErase);
  p.eraseResult = 1;
  InvalidateRect(w, nullptr, TRUE);
  kyplat::PumpUntilIdle();
  EXPECT_FALSE(p.lastErase);
  DestroyWindow(w);
}

TEST_F(Paint, ChildrenAreComposedAtTheirOffsetsInCreationOrder) {
  Painter parent, child, grandchild, late;
  parent.paint = FillWith(kWhite);
  child.paint = FillWith(kRed);
  grandchild.paint = FillWith(kBlue);
  late.paint = FillWith(kGreen);
  HWND root = MakePainter(&parent, nullptr, RECT{0, 0, 100, 80});
  HWND c = MakePainter(&child, root, RECT{30, 20, 70, 50});
  MakePainter(&grandchild, c, RECT{5, 5, 15, 15});
  HWND over = MakePainter(&late, root, RECT{60, 40, 120, 100});  // overlaps c, leaves the parent
  kyplat::PumpUntilIdle();

  kyplat::Pixels px = kyplat::RenderWindowPixels(root);
  ASSERT_EQ(px.width, 100);
  ASSERT_EQ(px.height, 80);
  EXPECT_EQ(px.ColorAt(29, 19), kWhite);
  EXPECT_EQ(px.ColorAt(30, 20), kRed);
  EXPECT_EQ(px.ColorAt(59, 39), kRed);
  EXPECT_EQ(px.ColorAt(35, 25), kBlue);  // grandchild at child + (5, 5)
  EXPECT_EQ(px.ColorAt(44, 34), kBlue);
  EXPECT_EQ(px.ColorAt(45, 35), kRed);
  EXPECT_EQ(px.ColorAt(60, 40), kGreen);  // the later child is on top
  EXPECT_EQ(px.ColorAt(99, 79), kGreen);  // clipped to the parent
  // Into a buffer of the caller's: the same picture from its top left, clipped.
  std::vector<std::uint32_t> buffer(60 * 40, 0);
  ASSERT_TRUE(kyplat::RenderWindowInto(root, buffer.data(), 60, 40, 60 * 4));
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 60; ++x) ASSERT_EQ(buffer[static_cast<size_t>(y * 60 + x)], px.At(x, y));
  }
  // Only a part, partly outside the buffer: the rest of it stays as it was.
  std::vector<std::uint32_t> part(60 * 40, 7);
  const RECT area{25, 15, 80, 35};
  ASSERT_TRUE(kyplat::RenderWindowInto(root, part.data(), 60, 40, 60 * 4, &area));
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 60; ++x) {
      const bool inside = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
      ASSERT_EQ(part[static_cast<size_t>(y * 60 + x)], inside ? px.At(x, y) : 7u) << x << "," << y;
    }
  }
  // Rows 70 pixels apart: the same picture, the pixels beyond the window's
  // width left as they were.
  std::vector<std::uint32_t> wide(70 * 40, 7);
  ASSERT_TRUE(kyplat::RenderWindowInto(root, wide.data(), 60, 40, 70 * 4));
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 70; ++x) {
      ASSERT_EQ(wide[static_cast<size_t>(y * 70 + x)], x >= 60 ? 7u : px.At(x, y)) << x << "," << y;
    }
  }

  // A hidden child and its children are left out: the parent paints again
  // what they covered.
  ShowWindow(c, SW_HIDE);
  kyplat::PumpUntilIdle();
  px = kyplat::RenderWindowPixels(root);
  EXPECT_EQ(px.ColorAt(35, 25), kWhite);
  EXPECT_EQ(px.ColorAt(60, 40), kGreen);

  MoveWindow(over, 0, 0, 10, 10, TRUE);  // moved: composed at its new place
  kyplat::PumpUntilIdle();
  px = kyplat::RenderWindowPixels(root);
  EXPECT_EQ(px.ColorAt(5, 5), kGreen);
  EXPECT_EQ(px.ColorAt(60, 40), kWhite);

  // A child shows its own part of the picture.
  ShowWindow(c, SW_SHOW);
  kyplat::PumpUntilIdle();
  px = kyplat::RenderWindowPixels(c);
  EXPECT_EQ(px.width, 40);
  EXPECT_EQ(px.ColorAt(5, 5), kBlue);
  DestroyWindow(root);
  EXPECT_TRUE(kyplat::RenderWindowPixels(root).argb.empty());
  EXPECT_FALSE(kyplat::RenderWindowInto(root, buffer.data(), 60, 40, 60 * 4));
}

TEST_F(Paint, TheImageFollowsTheWindowSize) {
  Painter p;
  HWND w = MakePainter(&p, nullptr, RECT{0, 0, 20, 10}, 0);
  Clear(w, kRed);
  MoveWindow(w, 0, 0, 30, 15, FALSE);
  kyplat::Pixels px = kyplat::RenderWindowPixels(w);
  ASSERT_EQ(px.width, 30);
  ASSERT_EQ(px.height, 15);
  EXPECT_EQ(px.ColorAt(19, 9), kRed);     // old pixels kept
  EXPECT_EQ(px.ColorAt(25, 12), kBlack);  // new ones black until painted
  HDC hdc = GetDC(w);
  EXPECT_EQ(GetDeviceCaps(hdc, HORZRES), 30);
  MoveWindow(w, 0, 0, 8, 4, FALSE);  // a context taken before a resize draws at the new size
  EXPECT_EQ(GetDeviceCaps(hdc, VERTRES), 4);
  EXPECT_EQ(GetPixel(hdc, 7, 3), kRed);
  EXPECT_EQ(GetPixel(hdc, 8, 3), CLR_INVALID);
  ReleaseDC(w, hdc);
  DestroyWindow(w);
}

TEST_F(Paint, ThePictureIsWrittenAsAReadablePng) {
  Painter parent, child;
  parent.paint = FillWith(kWhite);
  child.paint = FillWith(kBlue);
  HWND root = MakePainter(&parent, nullptr, RECT{0, 0, 64, 48});
  MakePainter(&child, root, RECT{10, 10, 20, 20});
  kyplat::PumpUntilIdle();
  const std::string path = testing::TempDir() + "gdi_render.png";
  std::remove(path.c_str());
  ASSERT_TRUE(kyplat::RenderWindowToPng(root, path.c_str()));

  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(png), 64);
  EXPECT_EQ(cairo_image_surface_get_height(png), 48);
  auto at = [&](int x, int y) {
    const unsigned char* row =
        cairo_image_surface_get_data(png) + y * cairo_image_surface_get_stride(png);
    return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFFu;
  };
  EXPECT_EQ(at(0, 0), 0xFFFFFFu);
  EXPECT_EQ(at(15, 15), 0x0000FFu);
  cairo_surface_destroy(png);

  // A window without area has no picture: no file, not an empty one.
  MoveWindow(root, 0, 0, 0, 0, FALSE);
  std::remove(path.c_str());
  EXPECT_FALSE(kyplat::RenderWindowToPng(root, path.c_str()));
  EXPECT_FALSE(std::filesystem::exists(path));

  DestroyWindow(root);
  EXPECT_FALSE(kyplat::RenderWindowToPng(root, path.c_str()));
  EXPECT_FALSE(kyplat::RenderWindowToPng(nullptr, path.c_str()));
}

// Hosts that show the pictures elsewhere hear of every drawing into a
// window, by paint or by a window context from another thread, once (a
// paint is heard when it ends); of a window valid again without a paint;
// and of the parent of a window that left its part. Memory contexts are not
// windows.
std::vector<HWND>* g_painted = nullptr;
std::mutex g_paintedMutex;

TEST_F(Paint, PaintHookHearsEveryDrawingIntoAWindow) {
  std::vector<HWND> painted;
  {
    std::lock_guard lock(g_paintedMutex);
    g_painted = &painted;
  }
  static const bool added = [] {
    kyplat::AddWindowPaintHook([](HWND hwnd) {
      std::lock_guard lock(g_paintedMutex);
      if (g_painted) g_painted->push_back(hwnd);
    });
    return true;
  }();
  (void)added;
  Painter p;
  p.paint = FillWith(kRed);
  HWND w = MakePainter(&p, nullptr, RECT{0, 0, 40, 30});
  kyplat::PumpUntilIdle();
  std::thread([w] { Clear(w, kGreen); }).join();
  HDC memory = CreateCompatibleDC(nullptr);
  DeleteDC(memory);
  // Also a window made valid without a paint, and the parent of one that
  // left (its part was cleared).
  HWND bare = MakePainter(nullptr, w, RECT{0, 0, 10, 10});
  kyplat::PumpUntilIdle();
  ShowWindow(bare, SW_HIDE);
  {
    std::lock_guard lock(g_paintedMutex);
    EXPECT_EQ(painted, (std::vector<HWND>{w, w, bare, w}));
    g_painted = nullptr;
  }
  DestroyWindow(w);
}

}  // namespace
}  // namespace paint
