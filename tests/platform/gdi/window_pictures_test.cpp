// What window pictures hold: one picture per tree, of its top-level
// window's client size, made by a drawing and never by a look; a tree shown
// nowhere holds none (what is drawn into it goes nowhere) and paints anew
// when it shows again, and a part of a tree is cut from its top left.
#include <cstdint>
#include <functional>
#include <vector>

#include "gdi_fixture.h"

namespace window_pictures {
namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kYellow = RGB(255, 255, 0);

std::uint64_t Bytes(int width, int height) {
  return static_cast<std::uint64_t>(width) * height * 4;
}

using WindowPictures = GdiTest;

TEST_F(WindowPictures, ALookAtAWindowMakesNoImage) {
  const std::uint64_t before = kyplat::WindowPictureBytes();
  HWND site = MakePainter(nullptr, nullptr, RECT{0, 0, 80, 60});  // as a site, never drawn
  Painter p;
  p.paint = FillWith(kRed);
  HWND child = MakePainter(&p, site, RECT{10, 10, 50, 40});
  kyplat::PumpUntilIdle();
  const kyplat::Pixels picture = kyplat::RenderWindowPixels(site);
  ASSERT_EQ(picture.width, 80);
  EXPECT_EQ(picture.ColorAt(0, 0), kBlack);  // as a new image would be
  EXPECT_EQ(picture.At(0, 0) >> 24, 0xFFu);
  EXPECT_EQ(picture.ColorAt(20, 20), kRed);
  std::vector<std::uint32_t> part(80 * 60);
  ASSERT_TRUE(kyplat::RenderWindowInto(site, part.data(), 80, 60, 80 * 4));
  EXPECT_EQ(part, picture.argb);
  // One picture of the tree, the size of its top-level window.
  EXPECT_EQ(kyplat::WindowPictureBytes() - before, Bytes(80, 60));
  // A tree none of whose windows drew holds none, looked at or not.
  HWND bare = MakePainter(nullptr, nullptr, RECT{0, 0, 70, 50});
  kyplat::PumpUntilIdle();
  EXPECT_EQ(kyplat::RenderWindowPixels(bare).ColorAt(10, 10), kBlack);
  EXPECT_EQ(kyplat::WindowPictureBytes() - before, Bytes(80, 60));
  DestroyWindow(bare);
  DestroyWindow(child);
  DestroyWindow(site);
  EXPECT_EQ(kyplat::WindowPictureBytes(), before);
}

TEST_F(WindowPictures, ATreeShownNowhereHoldsNoneAndPaintsAnewWhenShown) {
  const std::uint64_t before = kyplat::WindowPictureBytes();
  Painter rootPainter;
  rootPainter.paint = FillWith(kBlue);
  Painter childPainter;
  childPainter.paint = FillWith(kRed);
  HWND root = MakePainter(&rootPainter, nullptr, RECT{0, 0, 80, 60});
  HWND child = MakePainter(&childPainter, root, RECT{10, 10, 50, 40});
  kyplat::PumpUntilIdle();
  const std::uint64_t shown = Bytes(80, 60);
  ASSERT_EQ(kyplat::WindowPictureBytes() - before, shown);

  kyplat::ShowWindowPictures(root, false);
  EXPECT_EQ(kyplat::WindowPictureBytes(), before);
  EXPECT_FALSE(kyplat::WindowPicturesShown(child));
  EXPECT_EQ(kyplat::RenderWindowPixels(root).ColorAt(20, 20), kBlack);
  // Drawing still succeeds, and goes nowhere: also a paint, also a window
  // made meanwhile.
  HDC dc = GetDC(child);
  ASSERT_NE(dc, nullptr);
  const RECT all{0, 0, 40, 30};
  HBRUSH green = CreateSolidBrush(kGreen);
  EXPECT_NE(FillRect(dc, &all, green), 0);
  DeleteObject(green);
  ReleaseDC(child, dc);
  InvalidateRect(child, nullptr, TRUE);
  Painter latePainter;
  latePainter.paint = FillWith(kGreen);
  MakePainter(&latePainter, root, RECT{60, 0, 70, 10});
  kyplat::PumpUntilIdle();
  EXPECT_EQ(childPainter.paints, 2);
  EXPECT_EQ(latePainter.paints, 1);
  EXPECT_EQ(kyplat::WindowPictureBytes(), before);

  // Shown again: every window paints its picture anew.
  const int rootPaints = rootPainter.paints;
  kyplat::ShowWindowPictures(root, true);
  kyplat::PumpUntilIdle();
  EXPECT_EQ(rootPainter.paints, rootPaints + 1);
  EXPECT_EQ(childPainter.paints, 3);
  EXPECT_EQ(latePainter.paints, 2);
  EXPECT_EQ(kyplat::WindowPictureBytes() - before, shown);
  const kyplat::Pixels picture = kyplat::RenderWindowPixels(root);
  EXPECT_EQ(picture.ColorAt(0, 59), kBlue);
  EXPECT_EQ(picture.ColorAt(49, 39), kRed);
  EXPECT_EQ(picture.ColorAt(65, 5), kGreen);
  DestroyWindow(root);
  EXPECT_EQ(kyplat::WindowPictureBytes(), before);
}

// A part comes out as the same pixels of the whole picture, whatever part
// of the tree it cuts.
TEST_F(WindowPictures, APartIsTheWholePicturesPixelsFromItsTopLeft) {
  Painter rootPainter;
  rootPainter.paint = FillWith(kBlue);
  Painter childPainter;
  childPainter.paint = FillWith(kRed);
  HWND root = MakePainter(&rootPainter, nullptr, RECT{0, 0, 64, 48});
  MakePainter(&childPainter, root, RECT{20, 10, 40, 30});
  kyplat::PumpUntilIdle();
  const kyplat::Pixels whole = kyplat::RenderWindowPixels(root);
  const RECT parts[] = {{0, 0, 64, 48}, {15, 5, 35, 25}, {30, 20, 64, 48}, {0, 0, 1, 1}};
  for (const RECT& r : parts) {
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    std::vector<std::uint32_t> part(static_cast<std::size_t>(width) * height, 0x12345678u);
    ASSERT_TRUE(kyplat::RenderWindowPart(root, r, part.data(), width * 4));
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        ASSERT_EQ(part[static_cast<std::size_t>(y) * width + x], whole.At(r.left + x, r.top + y))
            << r.left << "," << r.top << " at " << x << "," << y;
      }
    }
  }
  std::uint32_t pixel = 0;
  EXPECT_FALSE(kyplat::RenderWindowPart(root, RECT{5, 5, 5, 9}, &pixel, 4));
  DestroyWindow(root);
}

// Each window draws its own part of the tree's picture, clipped as Windows
// clips: to its ancestors, not over its visible children with
// WS_CLIPCHILDREN, not over the visible siblings above it with
// WS_CLIPSIBLINGS, nowhere while hidden. The root (100 x 80) holds A (10,
// 10)-(60, 50), below B (40, 30)-(90, 70) made after it; A holds G (35, 5)-
// (70, 15), which reaches out of A. Each window fills itself (root white, A
// green, G blue, B yellow), then one of them fills itself red.
TEST_F(WindowPictures, WindowsDrawTheirPartsClippedAsWindowsClips) {
  enum Drawer { kRoot, kA, kB };
  struct Case {
    const char* name;
    DWORD rootStyle, aStyle, bStyle;
    Drawer drawer;
    int region;  // GetClipBox of the drawer's context
    // At the root's (5, 5), A's (15, 15), A and B's (50, 40), B's (80, 60),
    // G's (50, 20), and where G reaches out of A (70, 20).
    COLORREF at[6];
  };
  constexpr DWORD kShown = WS_VISIBLE;
  const Case cases[] = {
      {"a parent paints over its children",
       kShown,
       kShown,
       kShown,
       kRoot,
       SIMPLEREGION,
       {kRed, kRed, kRed, kRed, kRed, kRed}},
      {"WS_CLIPCHILDREN keeps it off them",
       kShown | WS_CLIPCHILDREN,
       kShown,
       kShown,
       kRoot,
       COMPLEXREGION,
       {kRed, kGreen, kYellow, kYellow, kBlue, kRed}},
      {"a child paints over the sibling above it, within its parent",
       kShown,
       kShown,
       kShown,
       kA,
       SIMPLEREGION,
       {kWhite, kRed, kRed, kYellow, kRed, kWhite}},
      {"WS_CLIPSIBLINGS keeps it off that sibling",
       kShown,
       kShown | WS_CLIPSIBLINGS,
       kShown,
       kA,
       COMPLEXREGION,
       {kWhite, kRed, kYellow, kYellow, kRed, kWhite}},
      {"and with WS_CLIPCHILDREN off its child too",
       kShown,
       kShown | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
       kShown,
       kA,
       COMPLEXREGION,
       {kWhite, kRed, kYellow, kYellow, kBlue, kWhite}},
      {"siblings below are no clip",
       kShown,
       kShown,
       kShown | WS_CLIPSIBLINGS,
       kB,
       SIMPLEREGION,
       {kWhite, kGreen, kRed, kRed, kBlue, kWhite}},
      {"a hidden window and its children draw nowhere",
       kShown,
       0,
       kShown,
       kA,
       NULLREGION,
       {kWhite, kWhite, kYellow, kYellow, kWhite, kWhite}},
  };
  const POINT probes[6] = {{5, 5}, {15, 15}, {50, 40}, {80, 60}, {50, 20}, {70, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND root = MakePainter(nullptr, nullptr, RECT{0, 0, 100, 80}, c.rootStyle);
    HWND a = MakePainter(nullptr, root, RECT{10, 10, 60, 50}, c.aStyle);
    HWND g = MakePainter(nullptr, a, RECT{35, 5, 70, 15});
    HWND b = MakePainter(nullptr, root, RECT{40, 30, 90, 70}, c.bStyle);
    kyplat::PumpUntilIdle();
    Clear(root, kWhite);
    Clear(a, kGreen);
    Clear(g, kBlue);
    Clear(b, kYellow);
    const HWND drawer = c.drawer == kRoot ? root : c.drawer == kA ? a : b;
    Clear(drawer, kRed);
    HDC dc = GetDC(drawer);
    RECT box;
    EXPECT_EQ(GetClipBox(dc, &box), c.region);
    ReleaseDC(drawer, dc);
    const kyplat::Pixels picture = kyplat::RenderWindowPixels(root);
    ASSERT_EQ(picture.width, 100);
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(picture.ColorAt(probes[i].x, probes[i].y), c.at[i])
          << probes[i].x << "," << probes[i].y;
    DestroyWindow(root);
  }
}

// A window that leaves its place takes its pixels with it: what no shown
// window paints shows black, as in a new picture. The root (100 x 80, with
// WS_CLIPCHILDREN) paints nothing; B (10, 10)-(50, 50) lies below A (30,
// 20)-(70, 60), C (60, 50)-(90, 70) above it; A holds D (5, 5)-(15, 15).
// Each fills itself: B blue, A red, C green, D yellow.
TEST_F(WindowPictures, WhatAWindowLeavesShowsNothingOfIt) {
  struct Case {
    const char* name;
    std::function<void(HWND a, HWND other)> change;
    // At A's own (55, 30), A over B (32, 45), B's own (15, 15), A under C
    // (65, 55), D over B (40, 30), and (72, 7), where A moves to.
    COLORREF at[6];
  };
  const Case cases[] = {
      {"hidden",
       [](HWND a, HWND) { ShowWindow(a, SW_HIDE); },
       {kBlack, kBlue, kBlue, kGreen, kBlue, kBlack}},
      {"destroyed",
       [](HWND a, HWND) { DestroyWindow(a); },
       {kBlack, kBlue, kBlue, kGreen, kBlue, kBlack}},
      {"given to another tree",
       [](HWND a, HWND other) { SetParent(a, other); },
       {kBlack, kBlue, kBlue, kGreen, kBlue, kBlack}},
      {"moved",
       [](HWND a, HWND) { MoveWindow(a, 70, 5, 30, 20, TRUE); },
       {kBlack, kBlue, kBlue, kGreen, kBlue, kRed}},
      {"moved, repainting nothing",
       [](HWND a, HWND) { MoveWindow(a, 70, 5, 30, 20, FALSE); },
       {kBlack, kBlack, kBlue, kGreen, kBlack, kBlack}},
      {"made smaller",
       [](HWND a, HWND) { MoveWindow(a, 30, 20, 10, 10, TRUE); },
       {kBlack, kBlue, kBlue, kGreen, kBlue, kBlack}},
  };
  const POINT probes[6] = {{55, 30}, {32, 45}, {15, 15}, {65, 55}, {40, 30}, {72, 7}};
  Painter red, blue, green, yellow;
  red.paint = FillWith(kRed);
  blue.paint = FillWith(kBlue);
  green.paint = FillWith(kGreen);
  yellow.paint = FillWith(kYellow);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND root = MakePainter(nullptr, nullptr, RECT{0, 0, 100, 80}, WS_VISIBLE | WS_CLIPCHILDREN);
    HWND other = MakePainter(nullptr, nullptr, RECT{0, 0, 100, 80});
    MakePainter(&blue, root, RECT{10, 10, 50, 50});
    HWND a = MakePainter(&red, root, RECT{30, 20, 70, 60});
    MakePainter(&yellow, a, RECT{5, 5, 15, 15});
    MakePainter(&green, root, RECT{60, 50, 90, 70});
    kyplat::PumpUntilIdle();
    const kyplat::Pixels before = kyplat::RenderWindowPixels(root);
    ASSERT_EQ(before.ColorAt(55, 30), kRed);
    ASSERT_EQ(before.ColorAt(40, 30), kYellow);
    const int greenPaints = green.paints;
    c.change(a, other);
    kyplat::PumpUntilIdle();
    const kyplat::Pixels picture = kyplat::RenderWindowPixels(root);
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(picture.ColorAt(probes[i].x, probes[i].y), c.at[i])
          << probes[i].x << "," << probes[i].y;
    EXPECT_EQ(green.paints, greenPaints) << "the window above keeps its pixels unpainted";
    DestroyWindow(other);
    DestroyWindow(root);
  }
}

}  // namespace
}  // namespace window_pictures
