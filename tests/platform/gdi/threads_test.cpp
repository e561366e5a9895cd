// A render thread draws into a window through its own context while the
// owner paints, resizes and composes the same window.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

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

// A window context's drawing, from GetDC to ReleaseDC, is one paint: a look
// of another thread at the tree's picture (as the presenter's and :shot's)
// waits for it to end and sees it whole; the painting thread's own look
// sees its paint as it stands and does not wait for itself.
TEST_F(Concurrency, ALookSeesAPaintOfAnotherThreadWholeOrNotAtAll) {
  HWND root = MakePainter(nullptr, nullptr, RECT{0, 0, 80, 40});
  HWND child = MakePainter(nullptr, root, RECT{10, 10, 70, 30});
  kyplat::PumpUntilIdle();
  using Look = std::function<std::vector<COLORREF>()>;
  // What each look sees at the child's left half (20, 20) and right half (60, 20).
  const std::pair<const char*, Look> looks[] = {
      {"RenderWindowPixels",
       [&] {
         const kyplat::Pixels px = kyplat::RenderWindowPixels(root);
         return std::vector<COLORREF>{px.ColorAt(20, 20), px.ColorAt(60, 20)};
       }},
      {"RenderWindowPart",
       [&] {
         std::vector<std::uint32_t> part(60 * 1);
         kyplat::RenderWindowPart(root, RECT{10, 20, 70, 21}, part.data(), 60 * 4);
         kyplat::Pixels px;
         px.width = 60;
         px.height = 1;
         px.argb = part;
         return std::vector<COLORREF>{px.ColorAt(10, 0), px.ColorAt(50, 0)};
       }},
  };
  for (const auto& [name, look] : looks) {
    SCOPED_TRACE(name);
    Clear(root, kWhite);
    std::mutex mu;
    std::condition_variable cv;
    bool halfDone = false;
    bool go = false;
    std::vector<COLORREF> ownLook;
    std::thread painter([&] {
      HDC dc = GetDC(child);
      HBRUSH red = CreateSolidBrush(kRed);
      const RECT left{0, 0, 30, 20};
      const RECT right{30, 0, 60, 20};
      FillRect(dc, &left, red);
      ownLook = look();
      {
        std::unique_lock lock(mu);
        halfDone = true;
        cv.notify_all();
        cv.wait(lock, [&] { return go; });
      }
      FillRect(dc, &right, red);
      DeleteObject(red);
      ReleaseDC(child, dc);
    });
    {
      std::unique_lock lock(mu);
      cv.wait(lock, [&] { return halfDone; });
    }
    EXPECT_EQ(ownLook, (std::vector<COLORREF>{kRed, kWhite}));
    const std::size_t waiting = kyplat::PictureLooksWaiting();
    std::atomic<bool> looked{false};
    std::vector<COLORREF> seen;
    std::thread looker([&] {
      seen = look();
      looked = true;
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (kyplat::PictureLooksWaiting() == waiting && std::chrono::steady_clock::now() < until)
      std::this_thread::yield();
    EXPECT_GT(kyplat::PictureLooksWaiting(), waiting) << "the look does not wait";
    EXPECT_FALSE(looked.load());
    {
      std::lock_guard lock(mu);
      go = true;
    }
    cv.notify_all();
    painter.join();
    looker.join();
    EXPECT_EQ(seen, (std::vector<COLORREF>{kRed, kRed}));
  }
  DestroyWindow(root);
}

}  // namespace
