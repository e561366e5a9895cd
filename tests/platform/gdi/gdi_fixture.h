// Windows that paint through a function, pixel helpers and a fixture that
// checks for leaked windows, device contexts and objects.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "platform/gdi/wingdi.h"
#include "platform/win/win32.h"

// Paints with BeginPaint/EndPaint and counts paints; answers WM_ERASEBKGND
// with eraseResult.
struct Painter {
  std::function<void(HDC, const RECT&)> paint;
  int paints = 0;
  int erases = 0;
  LRESULT eraseResult = 1;
  BOOL lastErase = FALSE;
};

inline LRESULT PainterProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* p = reinterpret_cast<Painter*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (p && msg == WM_ERASEBKGND) {
    ++p->erases;
    return p->eraseResult;
  }
  if (p && msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    ++p->paints;
    p->lastErase = ps.fErase;
    if (p->paint) p->paint(hdc, ps.rcPaint);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A paint function that fills the whole client area.
inline std::function<void(HDC, const RECT&)> FillWith(COLORREF color) {
  return [color](HDC hdc, const RECT& r) {
    HBRUSH b = CreateSolidBrush(color);
    FillRect(hdc, &r, b);
    DeleteObject(b);
  };
}

// Without a painter, a window that never draws (its paints only validate).
inline HWND MakePainter(Painter* painter, HWND parent, RECT r, DWORD style = WS_VISIBLE) {
  static const WORD atom = [] {
    WNDCLASSW wc;
    wc.lpfnWndProc = &PainterProc;
    wc.lpszClassName = u"GdiTestPainter";
    return RegisterClassW(&wc);
  }();
  EXPECT_NE(atom, 0);
  return CreateWindowExW(0, u"GdiTestPainter", u"", style | (parent ? WS_CHILD : 0), r.left, r.top,
                         r.right - r.left, r.bottom - r.top, parent, nullptr, nullptr, painter);
}

// The box around every pixel that differs from the background colour.
inline RECT InkBox(const kyplat::Pixels& px, COLORREF background) {
  RECT box{px.width, px.height, -1, -1};
  for (int y = 0; y < px.height; ++y)
    for (int x = 0; x < px.width; ++x)
      if (px.ColorAt(x, y) != background) {
        box.left = std::min<LONG>(box.left, x);
        box.top = std::min<LONG>(box.top, y);
        box.right = std::max<LONG>(box.right, x + 1);
        box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
  return box;
}

// Fills a window's image with one colour through a window context.
inline void Clear(HWND hwnd, COLORREF color) {
  HDC hdc = GetDC(hwnd);
  RECT client;
  GetClientRect(hwnd, &client);
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(hdc, &client, brush);
  DeleteObject(brush);
  ReleaseDC(hwnd, hdc);
}

class GdiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kyplat::UseManualClock(true);
    windows_ = kyplat::WindowCount();
    dcs_ = kyplat::GdiDcCount();
    objects_ = kyplat::GdiObjectCount();
  }
  void TearDown() override {
    kyplat::PumpUntilIdle();
    EXPECT_EQ(kyplat::WindowCount(), windows_) << "windows leaked";
    EXPECT_EQ(kyplat::GdiDcCount(), dcs_) << "device contexts leaked";
    EXPECT_EQ(kyplat::GdiObjectCount(), objects_) << "objects leaked";
    kyplat::UseManualClock(false);
  }

 private:
  std::size_t windows_ = 0;
  std::size_t dcs_ = 0;
  std::size_t objects_ = 0;
};
