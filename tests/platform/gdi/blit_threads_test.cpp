// A plain copy holds both pictures' locks at once: two threads copying
// between the same two pictures in opposite directions must not deadlock,
// and each copy lands whole.
#include <thread>

#include "gdi_fixture.h"

namespace {

using BlitThreads = GdiTest;

TEST_F(BlitThreads, CopiesInOppositeDirectionsAtTheSameTime) {
  constexpr int kRounds = 2000;
  HDC dc[2];
  HBITMAP bitmap[2];
  HGDIOBJ old[2];
  const COLORREF colour[2] = {RGB(200, 10, 10), RGB(10, 10, 200)};
  for (int i = 0; i < 2; ++i) {
    dc[i] = CreateCompatibleDC(nullptr);
    bitmap[i] = CreateCompatibleBitmap(nullptr, 64, 32);
    old[i] = SelectObject(dc[i], bitmap[i]);
    HBRUSH brush = CreateSolidBrush(colour[i]);
    const RECT all{0, 0, 64, 32};
    FillRect(dc[i], &all, brush);
    DeleteObject(brush);
  }
  // Each thread copies the left half of one picture onto the right half of
  // the other, so both keep their own colour on the left.
  auto copier = [&](int from) {
    for (int r = 0; r < kRounds; ++r)
      EXPECT_TRUE(BitBlt(dc[1 - from], 32, 0, 32, 32, dc[from], 0, 0, SRCCOPY));
  };
  std::thread a(copier, 0);
  std::thread b(copier, 1);
  a.join();
  b.join();
  for (int i = 0; i < 2; ++i) {
    const kyplat::Pixels px = kyplat::ReadDcPixels(dc[i]);
    EXPECT_EQ(px.ColorAt(5, 5), colour[i]);
    EXPECT_EQ(px.ColorAt(40, 5), colour[1 - i]);
    SelectObject(dc[i], old[i]);
    DeleteObject(bitmap[i]);
    DeleteDC(dc[i]);
  }
}

}  // namespace
