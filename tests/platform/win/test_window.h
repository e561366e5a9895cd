// Test windows whose procedure records every message and can be given a
// handler per test; a fixture that runs on the manual clock and checks leaks.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/win/win32.h"

struct Seen {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD thread;
};

// Shared by the windows created with it; usable from any thread.
class MessageLog {
 public:
  // Returns a result to stop default handling.
  std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> handler;

  void Add(const Seen& seen) {
    std::lock_guard lock(mutex_);
    seen_.push_back(seen);
  }
  std::vector<Seen> All() {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  // Messages in arrival order, optionally only the given ones.
  std::vector<UINT> Messages(std::vector<UINT> only = {}) {
    std::vector<UINT> out;
    for (const Seen& s : All())
      if (only.empty() || std::find(only.begin(), only.end(), s.message) != only.end())
        out.push_back(s.message);
    return out;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    seen_.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<Seen> seen_;
};

inline LRESULT LogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE)
    SetWindowLongPtrW(
        hwnd, GWLP_USERDATA,
        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
  auto* log = reinterpret_cast<MessageLog*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (log) {
    log->Add({hwnd, msg, wParam, lParam, GetCurrentThreadId()});
    if (log->handler)
      if (auto result = log->handler(hwnd, msg, wParam, lParam)) return *result;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

inline HWND MakeWindow(MessageLog* log, HWND parent = nullptr, DWORD style = 0,
                       RECT r = {0, 0, 100, 50}) {
  static const WORD atom = [] {
    WNDCLASSW wc;
    wc.lpfnWndProc = &LogProc;
    wc.lpszClassName = u"TestLogWindow";
    return RegisterClassW(&wc);
  }();
  EXPECT_NE(atom, 0);
  return CreateWindowExW(0, u"TestLogWindow", u"", style | (parent ? WS_CHILD : 0), r.left, r.top,
                         r.right - r.left, r.bottom - r.top, parent, nullptr, nullptr, log);
}

// Drains the calling thread's queue without dispatching.
inline std::vector<MSG> Drain(HWND hwnd = nullptr) {
  std::vector<MSG> out;
  MSG msg;
  while (PeekMessageW(&msg, hwnd, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_PAINT) ValidateRect(msg.hwnd, nullptr);
    out.push_back(msg);
  }
  return out;
}

class WinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kyplat::UseManualClock(true);
    windows_ = kyplat::WindowCount();
  }
  void TearDown() override {
    Drain();
    EXPECT_EQ(kyplat::WindowCount(), windows_) << "windows leaked";
    EXPECT_EQ(kyplat::HookCount(), 0u) << "hooks leaked";
    kyplat::UseManualClock(false);
  }

 private:
  std::size_t windows_ = 0;
};
