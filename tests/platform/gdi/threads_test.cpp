// A render thread draws into a window through its own context while the
// owner paints, resizes and composes the same window.
#include <atomic>
#include <thread>

#include "gdi_fixture.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);

using Concurrency = GdiTest;

TEST_F(Concurrency, ARenderThreadDrawsWhileTheOwnerPaints) {
  Painter p;
  p.paint = [](HDC hdc, const RECT& r) {
    HBRUSH white = CreateSolidBrush(kWhite);
    RECT left{0, 0, r.right / 2, r.bottom};  // the owner paints the left half only
    FillRect(hdc, &left, white);
    DeleteObject(white);
    TextOutW(hdc, 2, 2, u"owner", -1);
  };
  HWND w = MakePainter(&p, nullptr, RECT{0, 0, 120, 80});
  kyplat::PumpUntilIdle();

  constexpr int kRounds = 200;
  std::atomic<bool> started{false};
  std::thread render([&] {
    HFONT font = CreateFontW(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
    HBRUSH blue = CreateSolidBrush(kBlue);
    for (int i = 0; i < kRounds; ++i) {
      HDC hdc = GetDC(w);  // like a play library's draw callback, once per picture
      HGDIOBJ old = SelectObject(hdc, font);
      RECT right{100, 0, 120, 80};
      FillRect(hdc, &right, blue);
      SetTextColor(hdc, kRed);
      SetBkMode(hdc, TRANSPARENT);
      RECT box{60, 40, 120, 80};
      DrawTextW(hdc, u"12 Kbps", -1, &box, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE);
      HDC mem = CreateCompatibleDC(hdc);
      HBITMAP bmp = CreateCompatibleBitmap(hdc, 10, 10);
      HGDIOBJ oldBmp = SelectObject(mem, bmp);
      BitBlt(mem, 0, 0, 10, 10, hdc, 0, 0, SRCCOPY);  // reads what the owner paints
      BLENDFUNCTION bf{AC_SRC_OVER, 0, 100, 0};
      AlphaBlend(hdc, 100, 60, 10, 10, mem, 0, 0, 10, 10, bf);
      SelectObject(mem, oldBmp);
      DeleteObject(bmp);
      DeleteDC(mem);
      SelectObject(hdc, old);
      ReleaseDC(w, hdc);
      started = true;
    }
    DeleteObject(blue);
    DeleteObject(font);
  });
  for (int i = 0; !started || i < kRounds; ++i) {
    InvalidateRect(w, nullptr, TRUE);
    kyplat::PumpUntilIdle();
    if (i % 50 == 0) MoveWindow(w, 0, 0, 120 + i % 3, 80, TRUE);
    kyplat::RenderWindowPixels(w);
    if (i > 10 * kRounds) break;  // the render thread is stuck: fail below, do not hang
  }
  render.join();
  MoveWindow(w, 0, 0, 120, 80, TRUE);
  kyplat::PumpUntilIdle();

  const kyplat::Pixels px = kyplat::RenderWindowPixels(w);
  EXPECT_EQ(px.ColorAt(10, 40), kWhite);  // the owner's half
  EXPECT_EQ(px.ColorAt(110, 10), kBlue);  // the render thread's strip
  DestroyWindow(w);
}

TEST_F(Concurrency, ObjectsMadeAndDeletedOnManyThreadsKeepDistinctHandles) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 300;
  std::thread threads[kThreads];
  std::atomic<int> failures{0};
  for (auto& t : threads)
    t = std::thread([&] {
      for (int i = 0; i < kPerThread; ++i) {
        HDC mem = CreateCompatibleDC(nullptr);
        HBITMAP bmp = CreateCompatibleBitmap(mem, 2, 1);
        HGDIOBJ oldBmp = SelectObject(mem, bmp);
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(i % 256, 0, 0));
        HGDIOBJ old = SelectObject(mem, pen);
        if (old != GetStockObject(BLACK_PEN)) ++failures;
        MoveToEx(mem, 0, 0, nullptr);
        LineTo(mem, 1, 0);
        if (GetPixel(mem, 0, 0) != RGB(i % 256, 0, 0)) ++failures;
        SelectObject(mem, old);
        SelectObject(mem, oldBmp);
        if (!DeleteObject(pen) || DeleteObject(pen)) ++failures;
        DeleteObject(bmp);
        if (!DeleteDC(mem)) ++failures;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
}

}  // namespace
