// The window layer's destroy hook and the drawing layer's use of it: a
// window's image goes with the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/gdi/window_surfaces.h"
#include "platform/gdi/wingdi.h"
#include "platform/win/cwnd.h"
#include "platform/win/destroy_hook.h"

namespace {

// Records one hook call: the handle passed in, and whether IsWindow still reported it as a window
// at that moment; the tests expect false, so the hook runs after the window is gone.
struct Removal {
  HWND hwnd;
  bool stillWindow;
};

// In the thread test the hook can be called while the owner thread ends, so every read and write
// of g_removed takes g_mu.
std::mutex g_mu;
std::vector<Removal> g_removed;

void Record(HWND hwnd) {
  const bool still = IsWindow(hwnd) != FALSE;  // the hook may call into the layer
  std::lock_guard lock(g_mu);
  g_removed.push_back({hwnd, still});
}

class DestroyHook : public ::testing::Test {
 protected:
  void SetUp() override {
    // The static initializer runs only in the first SetUp, so later tests reuse the same
    // registration; the log is then cleared so each test sees only its own removals.
    static const bool added = [] {
      kyplat::AddWindowDestroyHook(Record);
      return true;
    }();
    (void)added;
    std::lock_guard lock(g_mu);
    g_removed.clear();
  }
  // Keeps only removals of the given handles, in the order they were recorded, so removals of
  // other windows do not affect the counts.
  static std::vector<Removal> RemovalsOf(const std::vector<HWND>& windows) {
    std::lock_guard lock(g_mu);
    std::vector<Removal> out;
    for (const Removal& r : g_removed)
      if (std::find(windows.begin(), windows.end(), r.hwnd) != windows.end()) out.push_back(r);
    return out;
  }
};

TEST_F(DestroyHook, CalledOnceForEachWindowOfADestroyedTreeAfterItIsGone) {
  CWnd parent, child, grandchild, sibling;
  ASSERT_TRUE(parent.CreateEx(0, WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr));
  ASSERT_TRUE(child.CreateEx(0, WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50}, parent.m_hWnd));
  ASSERT_TRUE(grandchild.CreateEx(0, WS_CHILD, RECT{0, 0, 10, 10}, child.m_hWnd));
  ASSERT_TRUE(sibling.CreateEx(0, WS_CHILD, RECT{50, 0, 100, 50}, parent.m_hWnd));
  const std::vector<HWND> all = {parent.m_hWnd, child.m_hWnd, grandchild.m_hWnd, sibling.m_hWnd};
  parent.DestroyWindow();
  const std::vector<Removal> removed = RemovalsOf(all);
  // One removal each for parent, child, grandchild and sibling; the grandchild and the sibling
  // have no WS_VISIBLE and are still removed with the tree.
  ASSERT_EQ(removed.size(), 4u);
  for (HWND hwnd : all)
    EXPECT_EQ(std::count_if(removed.begin(), removed.end(),
                            [&](const Removal& r) { return r.hwnd == hwnd; }),
              1);
  for (const Removal& r : removed) EXPECT_FALSE(r.stillWindow);
  // The parent is recorded last, after the whole subtree below it.
  EXPECT_EQ(removed.back().hwnd, all[0]);  // children first
}

TEST_F(DestroyHook, CalledForTheWindowsOfAThreadThatEnds) {
  HWND left = nullptr;
  static const bool registered = [] {
    WNDCLASSW wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"DestroyHookTest";
    return RegisterClassW(&wc) != 0;
  }();
  ASSERT_TRUE(registered);
  // The thread creates a window and returns without destroying it; after join the window must
  // already be gone and reported once.
  std::thread owner([&] {
    // Not destroyed: the window ends with its thread.
    left = CreateWindowExW(0, u"DestroyHookTest", u"", WS_VISIBLE, 0, 0, 20, 20, nullptr, nullptr,
                           nullptr, nullptr);
  });
  owner.join();
  ASSERT_NE(left, nullptr);
  EXPECT_FALSE(IsWindow(left));
  EXPECT_EQ(RemovalsOf({left}).size(), 1u);
}

TEST_F(DestroyHook, AWindowsImageIsFreedWithTheWindow) {
  const std::size_t before = kyplat::gdi::WindowSurfaceCount();
  CWnd window;
  ASSERT_TRUE(window.CreateEx(0, WS_VISIBLE, RECT{0, 0, 64, 48}, nullptr));
  HDC dc = GetDC(window.m_hWnd);
  ASSERT_NE(dc, nullptr);
  // GetDC on the new 64x48 window adds exactly one surface, and destroying the window removes it
  // again.
  EXPECT_EQ(kyplat::gdi::WindowSurfaceCount(), before + 1);
  window.DestroyWindow();
  EXPECT_EQ(kyplat::gdi::WindowSurfaceCount(), before);
  // A context still held draws nothing and makes no new image.
  const RECT r{0, 0, 10, 10};
  // FillRect returns 0 through the stale context, and the unchanged count shows that no surface
  // was made again.
  EXPECT_EQ(FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))), 0);
  EXPECT_EQ(kyplat::gdi::WindowSurfaceCount(), before);
  ReleaseDC(nullptr, dc);
}

}  // namespace
