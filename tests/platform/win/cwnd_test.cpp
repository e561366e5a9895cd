/*
 * Checks how CWnd ties a C++ object to its window: the object is attached before WM_NCCREATE
 * reaches the virtual WindowProc, and detached, with m_hWnd cleared, before PostNcDestroy runs.
 * Subclasses override WindowProc and PostNcDestroy to record what they see, delete themselves, or
 * throw. The tests destroy windows through DestroyWindow, the object's destructor, the parent
 * going away and a posted WM_CLOSE. They also check that an exception from a handler is logged
 * once and gets the default handling.
 */
#include "platform/win/cwnd.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "tests/platform/win/test_window.h"
#include "tests/support/diag_log_file.h"

namespace {

using CWndTest = WinTest;

class Recording : public CWnd {
 public:
  std::vector<UINT> seen;
  bool attachedAtNcCreate = false;
  int postNcDestroys = 0;
  // Starts as a non-null value so the test can tell that PostNcDestroy stored nullptr, not that it
  // never ran.
  HWND hwndAtPostNcDestroy = reinterpret_cast<HWND>(1);

 protected:
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    seen.push_back(msg);
    // True only if FromHandle already maps the handle back to this object when the first message
    // arrives.
    if (msg == WM_NCCREATE) attachedAtNcCreate = m_hWnd != nullptr && FromHandle(m_hWnd) == this;
    // WM_USER answers 7 without the default handling, so SendMessage must return the override's
    // result.
    if (msg == WM_USER) return 7;
    return CWnd::WindowProc(msg, w, l);
  }
  void PostNcDestroy() override {
    ++postNcDestroys;
    hwndAtPostNcDestroy = m_hWnd;
  }
};

TEST_F(CWndTest, AttachesBeforeNcCreateAndDetachesAfterNcDestroy) {
  Recording wnd;
  // The rectangle is 40 wide (41 - 1), so a client rectangle based at 0 has right = 40.
  ASSERT_TRUE(wnd.CreateEx(0, WS_VISIBLE, RECT{1, 2, 41, 32}, nullptr));
  EXPECT_TRUE(wnd.attachedAtNcCreate);
  const HWND hwnd = wnd.GetSafeHwnd();
  EXPECT_EQ(CWnd::FromHandle(hwnd), &wnd);
  EXPECT_EQ(wnd.SendMessage(WM_USER), 7);
  RECT client;
  wnd.GetClientRect(&client);
  EXPECT_EQ(client.right, 40);
  // A second CreateEx fails while the object still holds a window.
  EXPECT_FALSE(wnd.CreateEx(0, 0, RECT{}, nullptr)) << "one window per object";

  EXPECT_TRUE(wnd.DestroyWindow());
  EXPECT_EQ(wnd.GetSafeHwnd(), nullptr);
  EXPECT_EQ(wnd.postNcDestroys, 1);
  EXPECT_EQ(wnd.hwndAtPostNcDestroy, nullptr);
  EXPECT_EQ(CWnd::FromHandle(hwnd), nullptr);
  EXPECT_EQ(wnd.seen.front(), WM_NCCREATE);
  EXPECT_EQ(wnd.seen.back(), WM_NCDESTROY);
}

TEST_F(CWndTest, DestructorDestroysTheWindowAndChildrenGoWithTheParent) {
  HWND parentHwnd = nullptr, childHwnd = nullptr;
  // The child object outlives the parent's scope, so its window is destroyed with the parent while
  // the object still exists; it must be detached, with PostNcDestroy called once.
  Recording child;
  {
    Recording parent;
    ASSERT_TRUE(parent.CreateEx(0, 0, RECT{0, 0, 100, 100}, nullptr));
    ASSERT_TRUE(child.CreateEx(0, WS_CHILD, RECT{0, 0, 10, 10}, parent.GetSafeHwnd()));
    parentHwnd = parent.GetSafeHwnd();
    childHwnd = child.GetSafeHwnd();
  }
  EXPECT_FALSE(IsWindow(parentHwnd));
  EXPECT_FALSE(IsWindow(childHwnd));
  EXPECT_EQ(child.GetSafeHwnd(), nullptr);
  EXPECT_EQ(child.postNcDestroys, 1);
}

class SelfDeleting : public CWnd {
 public:
  explicit SelfDeleting(bool* deleted) : deleted_(deleted) {}
  ~SelfDeleting() override { *deleted_ = true; }

 protected:
  // The test expects the object may delete itself here, so the layer must not use it after
  // PostNcDestroy returns.
  void PostNcDestroy() override { delete this; }

 private:
  bool* deleted_;
};

TEST_F(CWndTest, PostNcDestroyMayDeleteTheObject) {
  bool deleted = false;
  // Allocated with new and never deleted by the test; PostNcDestroy does it.
  auto* wnd = new SelfDeleting(&deleted);
  ASSERT_TRUE(wnd->CreateEx(0, 0, RECT{0, 0, 10, 10}, nullptr));
  const HWND hwnd = wnd->GetSafeHwnd();
  PostMessageW(hwnd, WM_CLOSE, 0, 0);  // DefWindowProcW destroys on close
  kyplat::PumpUntilIdle();
  EXPECT_TRUE(deleted);
  EXPECT_FALSE(IsWindow(hwnd));
}

// Window classes catch nothing themselves: a handler that throws, for a sent
// or a posted message, gets the default handling and the loop goes on.
class Throwing : public CWnd {
 public:
  std::vector<UINT> handled;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    // WM_CLOSE also throws, so the window is only destroyed if the default handling runs after the
    // exception.
    if (msg == WM_USER || msg == WM_CLOSE) throw std::runtime_error("handler failed");
    // Only messages that got past the throw are recorded, so handled shows which user messages
    // reached normal handling.
    if (msg >= WM_USER) handled.push_back(msg);
    return CWnd::WindowProc(msg, w, l);
  }
};

TEST_F(CWndTest, AHandlerThatThrowsGetsTheDefaultHandling) {
  Throwing wnd;
  ASSERT_TRUE(wnd.CreateEx(0, 0, RECT{0, 0, 10, 10}, nullptr));
  const HWND hwnd = wnd.GetSafeHwnd();
  LRESULT sent = -1;
  EXPECT_NO_THROW(sent = wnd.SendMessage(WM_USER));
  // The throwing WM_USER is answered by the default handling, which returns 0.
  EXPECT_EQ(sent, 0);
  wnd.PostMessage(WM_USER);
  wnd.PostMessage(WM_USER + 1);
  EXPECT_NO_THROW(kyplat::PumpUntilIdle());
  // The first posted WM_USER threw and was not recorded; the loop still delivered WM_USER + 1.
  EXPECT_EQ(wnd.handled, std::vector<UINT>{WM_USER + 1});
  wnd.PostMessage(WM_CLOSE);  // the default handling destroys the window
  EXPECT_NO_THROW(kyplat::PumpUntilIdle());
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(wnd.GetSafeHwnd(), nullptr);
}

TEST_F(CWndTest, AHandlerThatThrowsWritesOneErrorLine) {
  DiagLogFile log;
  Throwing wnd;
  ASSERT_TRUE(wnd.CreateEx(0, 0, RECT{0, 0, 10, 10}, nullptr));
  wnd.SendMessage(WM_USER);
  const auto lines = log.Lines();
  // Exactly one line: level E, place "window", then the exception type and its message.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(" E window: caught std::runtime_error: handler failed"),
            std::string::npos)
      << lines[0];
  wnd.DestroyWindow();
}

}  // namespace
