// The presenter shows window trees in windows of the display from a thread
// and a connection of its own, never waiting for a paint: what is still
// being painted waits, alone, until its paint ended. When its display goes,
// it says so once, counts itself stopped and lets those who wait for
// pictures go on at once; it starts again on a display given later.
#include "platform/browser/webext/presenter.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "platform/gdi/wingdi.h"
#include "tests/support/diag_log_file.h"
#include "tests/support/xvfb_server.h"

namespace presenter_test {
namespace {

// A window that paints nothing of its own: a tree's top-level window (no
// parent), or a child window.
HWND MakeWindow(HWND parent = nullptr, RECT box = RECT{0, 0, 64, 48}) {
  static const bool registered = [] {
    WNDCLASSW wc;
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.lpszClassName = u"PresenterTestTree";
    return ::RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  return ::CreateWindowExW(0, u"PresenterTestTree", u"", WS_VISIBLE | (parent ? WS_CHILD : 0),
                           box.left, box.top, box.right - box.left, box.bottom - box.top, parent,
                           nullptr, nullptr, nullptr);
}

void Fill(HWND hwnd, COLORREF colour) {
  HDC dc = ::GetDC(hwnd);
  const RECT all{0, 0, 64, 48};
  HBRUSH brush = ::CreateSolidBrush(colour);
  ::FillRect(dc, &all, brush);
  ::DeleteObject(brush);
  ::ReleaseDC(hwnd, dc);
}

// A window of the display to show a tree in, as the page's box has.
xcb_window_t DisplayWindow(xcb_connection_t* c, std::int16_t x = 0) {
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t window = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, x, 0, 64, 48, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
  xcb_map_window(c, window);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  return window;
}

// Shows the tree in the window, with the paints the showing asks for run as
// a host's loop runs them.
int ShowTree(HWND tree, xcb_window_t window) {
  const int key = kywebext::AddPicture(tree, window, true);
  kyplat::PumpUntilIdle();
  return key;
}

// The colour of a pixel of a window of the display (24-bit, as Xvfb's).
COLORREF ShownAt(xcb_connection_t* c, xcb_window_t window, int x, int y) {
  xcb_get_image_reply_t* image = xcb_get_image_reply(
      c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, x, y, 1, 1, ~0u), nullptr);
  if (!image) return CLR_INVALID;
  const std::uint8_t* bgrx = xcb_get_image_data(image);
  const COLORREF colour = RGB(bgrx[2], bgrx[1], bgrx[0]);
  std::free(image);
  return colour;
}

// A presenter on an Xvfb display of its own, showing a tree filled green in
// a window of that display. Each test's display goes at its end, and the
// presenter with it: the next test starts one again.
class Presenter : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Start());
    display = std::getenv("DISPLAY");
    ASSERT_TRUE(kywebext::StartPresenter(display));
    c = xcb_connect(display.c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(c), 0);
    window = DisplayWindow(c);
    tree = MakeWindow();
    key = ShowTree(tree, window);
    Fill(tree, RGB(20, 180, 60));
  }

  void TearDown() override {
    kywebext::RemovePicture(key);
    ::DestroyWindow(tree);
    if (c) xcb_disconnect(c);
    ::testing::internal::CaptureStderr();  // what the presenter says of it
    server.Stop();
    // The bound only keeps a broken build from hanging.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (kywebext::FlushPictures(1000) && std::chrono::steady_clock::now() < end) {
    }
    ::testing::internal::GetCapturedStderr();
  }

  XvfbServer server;
  std::string display;
  xcb_connection_t* c = nullptr;
  xcb_window_t window = 0;
  HWND tree = nullptr;
  int key = 0;
};

// A tree whose windows wait to paint (moved, sized or uncovered, as all
// through a continuous resize) has parts not drawn yet: the presenter puts
// none of those parts until they painted, and then what was drawn
// meanwhile; the rest of the tree is put at once.
TEST_F(Presenter, ATreeWaitingToPaintIsPutOnlyOnceItPainted) {
  ASSERT_TRUE(kywebext::FlushPictures(60000));
  ASSERT_EQ(ShownAt(c, window, 10, 10), RGB(20, 180, 60));

  ::InvalidateRect(tree, nullptr, TRUE);
  Fill(tree, RGB(200, 20, 20));
  kywebext::RepaintPicture(key);
  ASSERT_TRUE(kywebext::FlushPictures(60000));
  EXPECT_EQ(ShownAt(c, window, 10, 10), RGB(20, 180, 60)) << "put before the tree painted";

  kyplat::PumpUntilIdle();  // the paint
  ASSERT_TRUE(kywebext::FlushPictures(60000));
  EXPECT_EQ(ShownAt(c, window, 10, 10), RGB(200, 20, 20));

  // A window that waits to paint holds back its own part only.
  HWND child = MakeWindow(tree, RECT{32, 0, 64, 48});
  kyplat::PumpUntilIdle();
  ::InvalidateRect(child, nullptr, TRUE);
  Fill(tree, RGB(20, 20, 200));
  ASSERT_TRUE(kywebext::FlushPictures(60000));
  EXPECT_EQ(ShownAt(c, window, 10, 10), RGB(20, 20, 200));
  EXPECT_EQ(ShownAt(c, window, 40, 10), RGB(200, 20, 20)) << "put before the child painted";
  kyplat::PumpUntilIdle();
  ASSERT_TRUE(kywebext::FlushPictures(60000));
  EXPECT_EQ(ShownAt(c, window, 40, 10), RGB(20, 20, 200));
}

// A paint that never ends (a context never released, a render thread
// stuck while it holds one) holds back what its window alone shows, and
// nothing else: another tree, and the other windows of its own tree, are
// put as they change, and nothing waits for it. Its window's part is put
// once the paint ends, counted as shown only then.
TEST_F(Presenter, APaintThatNeverEndsHoldsBackItsWindowAlone) {
  const xcb_window_t otherWindow = DisplayWindow(c, 100);
  HWND other = MakeWindow();  // another control's tree
  const int otherKey = ShowTree(other, otherWindow);
  HWND child = MakeWindow(tree, RECT{32, 0, 64, 48});
  kyplat::PumpUntilIdle();
  Fill(tree, RGB(20, 180, 60));
  Fill(other, RGB(20, 180, 60));
  ASSERT_TRUE(kywebext::FlushPictures(60000));

  std::mutex mu;
  std::condition_variable cv;
  bool drawn = false;
  bool end = false;
  std::thread stuck([&] {
    HDC dc = ::GetDC(tree);
    const RECT all{0, 0, 64, 48};
    HBRUSH red = ::CreateSolidBrush(RGB(200, 20, 20));
    ::FillRect(dc, &all, red);  // half of what it will draw, say
    ::DeleteObject(red);
    std::unique_lock lock(mu);
    drawn = true;
    cv.notify_all();
    cv.wait(lock, [&] { return end; });
    ::ReleaseDC(tree, dc);
  });
  {
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return drawn; });
  }
  const kywebext::PresenterStats before = kywebext::GetPresenterStats();
  for (int round = 0; round < 3; ++round) {
    const COLORREF colour = RGB(20, 20, 60 + 60 * round);
    Fill(tree, RGB(250, 250, 0));  // a change of the stuck window: not put either
    Fill(other, colour);
    Fill(child, colour);
    ASSERT_TRUE(kywebext::FlushPictures(60000));
    EXPECT_EQ(ShownAt(c, otherWindow, 10, 10), colour) << "another tree";
    EXPECT_EQ(ShownAt(c, window, 40, 10), colour) << "another window of the tree";
    EXPECT_EQ(ShownAt(c, window, 10, 10), RGB(20, 180, 60)) << "the paint under way";
  }
  EXPECT_EQ(kywebext::GetPresenterStats().shown - before.shown, 6u)
      << "the stuck window's changes are not shown yet";
  {
    std::lock_guard lock(mu);
    end = true;
  }
  cv.notify_all();
  stuck.join();
  ASSERT_TRUE(kywebext::FlushPictures(60000));
  EXPECT_EQ(ShownAt(c, window, 10, 10), RGB(250, 250, 0));
  EXPECT_EQ(kywebext::GetPresenterStats().shown - before.shown, 7u);
  kywebext::RemovePicture(otherKey);
  ::DestroyWindow(other);
}

TEST_F(Presenter, ADisplayThatGoesIsSaidOnceAndFlushesWaitNoLonger) {
  EXPECT_TRUE(kywebext::FlushPictures(60000));
  EXPECT_GT(kywebext::GetPresenterStats().puts, 0u);

  DiagLogFile log;
  ::testing::internal::CaptureStderr();
  server.Stop();
  // From the moment the presenter heard it, a flush comes back at once (the
  // bound only keeps a broken build from hanging).
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (kywebext::FlushPictures(1000) && std::chrono::steady_clock::now() < end) {
  }
  EXPECT_FALSE(kywebext::FlushPictures(600000));
  // Later changes cost nothing and say nothing more.
  Fill(tree, RGB(200, 20, 20));
  kywebext::RepaintPicture(key);
  kywebext::ShowPicture(key, tree, window, false);
  kywebext::RemovePicture(key);
  EXPECT_FALSE(kywebext::FlushPictures(600000));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(TimesSaid(said, "lost its display connection"), 1u) << said;
  EXPECT_EQ(TimesSaid(log.Text(), "lost its display connection"), 1u) << log.Text();
}

}  // namespace
}  // namespace presenter_test
