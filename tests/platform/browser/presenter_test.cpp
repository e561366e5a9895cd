// The presenter shows a window tree in a window of the display from a thread
// and a connection of its own. When its display goes, it says so once,
// counts itself stopped and lets those who wait for pictures go on at once.
#include "platform/browser/webext/presenter.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/gdi/wingdi.h"
#include "tests/support/diag_log_file.h"
#include "tests/support/xvfb_server.h"

namespace presenter_test {
namespace {

HWND MakeTree() {
  static const bool registered = [] {
    WNDCLASSW wc;
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.lpszClassName = u"PresenterTestTree";
    return ::RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  return ::CreateWindowExW(0, u"PresenterTestTree", u"", WS_VISIBLE, 0, 0, 64, 48, nullptr, nullptr,
                           nullptr, nullptr);
}

void Fill(HWND hwnd, COLORREF colour) {
  HDC dc = ::GetDC(hwnd);
  const RECT all{0, 0, 64, 48};
  HBRUSH brush = ::CreateSolidBrush(colour);
  ::FillRect(dc, &all, brush);
  ::DeleteObject(brush);
  ::ReleaseDC(hwnd, dc);
}

// A window of the display to show the tree in, as the page's box has.
xcb_window_t DisplayWindow(xcb_connection_t* c) {
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t window = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 64, 48, 0,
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
// a window of that display.
class Presenter : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Start());
    display = std::getenv("DISPLAY");
    ASSERT_TRUE(kywebext::StartPresenter(display));
    c = xcb_connect(display.c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(c), 0);
    window = DisplayWindow(c);
    tree = MakeTree();
    key = ShowTree(tree, window);
    Fill(tree, RGB(20, 180, 60));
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
  HWND child = ::CreateWindowExW(0, u"PresenterTestTree", u"", WS_CHILD | WS_VISIBLE, 32, 0, 32, 48,
                                 tree, nullptr, nullptr, nullptr);
  kyplat::PumpUntilIdle();
  ::InvalidateRect(child, nullptr, TRUE);
  Fill(tree, RGB(20, 20, 200));
  ASSERT_TRUE(kywebext::FlushPictures(60000));
  EXPECT_EQ(ShownAt(c, window, 10, 10), RGB(20, 20, 200));
  EXPECT_EQ(ShownAt(c, window, 40, 10), RGB(200, 20, 20)) << "put before the child painted";
  kyplat::PumpUntilIdle();
  ASSERT_TRUE(kywebext::FlushPictures(60000));
  EXPECT_EQ(ShownAt(c, window, 40, 10), RGB(20, 20, 200));
  kywebext::RemovePicture(key);
  ::DestroyWindow(tree);
  xcb_disconnect(c);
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
  EXPECT_FALSE(kywebext::StartPresenter(display));
  // Later changes cost nothing and say nothing more.
  Fill(tree, RGB(200, 20, 20));
  kywebext::RepaintPicture(key);
  kywebext::ShowPicture(key, tree, window, false);
  kywebext::RemovePicture(key);
  EXPECT_FALSE(kywebext::FlushPictures(600000));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(TimesSaid(said, "lost its display connection"), 1u) << said;
  EXPECT_EQ(TimesSaid(log.Text(), "lost its display connection"), 1u) << log.Text();
  ::DestroyWindow(tree);
  xcb_disconnect(c);
}

}  // namespace
}  // namespace presenter_test
