// The page's mouse on a control's box as the window layer's input: where a
// point of the box lies on the layer's screen, which window gets each event,
// the capture, and the cursor the page shows for the layer's.
#include "platform/browser/webext/page_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kywebext::PageMouse;

struct Seen {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Seen> g_seen;

LRESULT Record(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if ((msg >= WM_MOUSEMOVE && msg <= WM_MOUSEWHEEL) || msg == WM_KEYDOWN || msg == WM_KEYUP) {
    g_seen.push_back({hwnd, msg, wParam, lParam});
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND MakeWindow(HWND parent, RECT r) {
  static const bool registered = [] {
    WNDCLASSW wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &Record;
    wc.lpszClassName = u"PageInputTestWindow";
    return RegisterClassW(&wc) != 0;
  }();
  EXPECT_TRUE(registered);
  return CreateWindowExW(0, u"PageInputTestWindow", u"", WS_VISIBLE | (parent ? WS_CHILD : 0),
                         r.left, r.top, r.right - r.left, r.bottom - r.top, parent, nullptr,
                         nullptr, nullptr);
}

POINT PointOf(LPARAM lParam) {
  return POINT{static_cast<int16_t>(LOWORD(static_cast<std::uintptr_t>(lParam))),
               static_cast<int16_t>(HIWORD(static_cast<std::uintptr_t>(lParam)))};
}

// Two controls' boxes: as in the web process, both site windows lie at the
// screen's origin, the older one with a picture child; a third window shows
// a full screen view elsewhere on the screen.
class PageInput : public ::testing::Test {
 protected:
  void SetUp() override {
    kyplat::UseManualClock(true);
    ClipCursor(nullptr);
    older = MakeWindow(nullptr, {0, 0, 400, 300});
    picture = MakeWindow(older, {100, 50, 300, 250});
    newer = MakeWindow(nullptr, {0, 0, 400, 300});
    away = MakeWindow(nullptr, {500, 400, 900, 700});
    kyplat::PumpUntilIdle();
    g_seen.clear();
  }
  void TearDown() override {
    ReleaseCapture();
    // The mouse is the process's: leave no button down.
    for (int button : {0, 2}) Deliver(newer, "mouseup", 1, 1, button);
    SetFocus(nullptr);
    for (HWND w : {older, newer, away}) DestroyWindow(w);
    kyplat::PumpUntilIdle();
    kyplat::UseManualClock(false);
  }
  bool Deliver(HWND shown, const char* type, int x, int y, int button = 0, int wheel = 0) {
    PageMouse mouse;
    mouse.type = type;
    mouse.x = x;
    mouse.y = y;
    mouse.button = button;
    mouse.wheelDelta = wheel;
    const bool delivered = kywebext::DeliverMouse(shown, mouse);
    kyplat::PumpUntilIdle();
    return delivered;
  }
  // The latest message of that kind.
  Seen Last(UINT message) {
    for (auto it = g_seen.rbegin(); it != g_seen.rend(); ++it) {
      if (it->message == message) return *it;
    }
    return Seen{};
  }

  HWND older = nullptr, picture = nullptr, newer = nullptr, away = nullptr;
};

TEST_F(PageInput, EachEventReachesTheWindowUnderItsPointInTheBox) {
  struct Case {
    HWND* shown;
    const char* type;
    int x, y, button;
    HWND* target;
    UINT message;
    POINT at;  // in the target's client coordinates
  };
  const Case cases[] = {
      {&older, "mousemove", 150, 100, 0, &picture, WM_MOUSEMOVE, {50, 50}},
      {&older, "mousedown", 150, 100, 0, &picture, WM_LBUTTONDOWN, {50, 50}},
      {&older, "mouseup", 150, 100, 0, &picture, WM_LBUTTONUP, {50, 50}},
      {&newer, "mousedown", 150, 100, 2, &newer, WM_RBUTTONDOWN, {150, 100}},
      {&newer, "mouseup", 150, 100, 2, &newer, WM_RBUTTONUP, {150, 100}},
      // The older box again: its window goes back on top.
      {&older, "mousedown", 10, 20, 0, &older, WM_LBUTTONDOWN, {10, 20}},
      {&older, "mouseup", 10, 20, 0, &older, WM_LBUTTONUP, {10, 20}},
      {&away, "mousedown", 30, 40, 2, &away, WM_RBUTTONDOWN, {30, 40}},
  };
  for (const Case& c : cases) {
    g_seen.clear();
    EXPECT_TRUE(Deliver(*c.shown, c.type, c.x, c.y, c.button)) << c.type;
    const Seen seen = Last(c.message);
    EXPECT_EQ(seen.hwnd, *c.target) << c.type << " " << c.x;
    EXPECT_EQ(PointOf(seen.lParam).x, c.at.x) << c.type;
    EXPECT_EQ(PointOf(seen.lParam).y, c.at.y) << c.type;
  }
  Deliver(away, "mouseup", 30, 40, 2);
  // What is no input of the layer goes nowhere: the middle button, the
  // page's own double click and menu events.
  g_seen.clear();
  EXPECT_FALSE(Deliver(older, "mousedown", 150, 100, 1));
  EXPECT_FALSE(Deliver(older, "dblclick", 150, 100, 0));
  EXPECT_FALSE(Deliver(older, "contextmenu", 150, 100, 2));
  EXPECT_TRUE(g_seen.empty());
}

// Two quick presses are a double click by the layer's own rule; the wheel
// carries its delta and the screen point.
TEST_F(PageInput, DoubleClicksAndTheWheel) {
  for (int i = 0; i < 2; ++i) {
    Deliver(older, "mousedown", 150, 100);
    Deliver(older, "mouseup", 150, 100);
  }
  EXPECT_EQ(Last(WM_LBUTTONDBLCLK).hwnd, picture);
  struct Case {
    int delta;
    int16_t sent;
  };
  for (const Case& c : {Case{240, 240}, Case{-120, -120}, Case{100000, 32767}}) {
    g_seen.clear();
    ASSERT_TRUE(Deliver(away, "wheel", 30, 40, 0, c.delta));
    const Seen wheel = Last(WM_MOUSEWHEEL);
    EXPECT_EQ(wheel.hwnd, away);
    EXPECT_EQ(static_cast<int16_t>(HIWORD(wheel.wParam)), c.sent);
    EXPECT_EQ(PointOf(wheel.lParam).x, 530);  // on the screen
    EXPECT_EQ(PointOf(wheel.lParam).y, 440);
  }
}

// While a window of a box holds the mouse, events of that box go to it
// wherever they are, in its client coordinates, and the page is told to
// hand it the mouse outside the box too.
TEST_F(PageInput, TheCaptureHoldsTheMouseOutsideTheBox) {
  EXPECT_FALSE(kywebext::HoldsCapture(older));
  Deliver(older, "mousedown", 150, 100);
  SetCapture(picture);
  EXPECT_TRUE(kywebext::HoldsCapture(older));
  EXPECT_TRUE(kywebext::HoldsCapture(picture));
  EXPECT_FALSE(kywebext::HoldsCapture(newer));
  g_seen.clear();
  Deliver(older, "mousemove", 700, -20);
  Deliver(older, "mouseup", 700, -20);
  EXPECT_EQ(Last(WM_MOUSEMOVE).hwnd, picture);
  EXPECT_EQ(Last(WM_LBUTTONUP).hwnd, picture);
  // The cursor stops at the screen's top edge.
  EXPECT_EQ(PointOf(Last(WM_LBUTTONUP).lParam).x, 600);
  EXPECT_EQ(PointOf(Last(WM_LBUTTONUP).lParam).y, -50);
  ReleaseCapture();
  EXPECT_FALSE(kywebext::HoldsCapture(older));
}

TEST_F(PageInput, KeysReachTheHooksAndThenTheFocus) {
  SetFocus(newer);
  g_seen.clear();
  kywebext::DeliverKey('A', true);
  kywebext::DeliverKey('A', false);
  kyplat::PumpUntilIdle();
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(g_seen[0].wParam, static_cast<WPARAM>('A'));
  EXPECT_EQ(g_seen[1].message, static_cast<UINT>(WM_KEYUP));
}

TEST(PageCursor, CssNameOfEachCursor) {
  static char module = 0;
  const auto m = reinterpret_cast<HINSTANCE>(&module);
  struct Case {
    HCURSOR cursor;
    std::string css;
  };
  const Case cases[] = {
      {LoadCursorW(nullptr, IDC_ARROW), "default"},
      {LoadCursorW(nullptr, IDC_CROSS), "crosshair"},
      {LoadCursorW(nullptr, IDC_SIZEALL), "move"},
      {LoadCursorW(nullptr, IDC_HAND), "pointer"},
      {LoadCursorW(nullptr, IDC_SIZEWE), "ew-resize"},
      {LoadCursorW(nullptr, IDC_SIZENS), "ns-resize"},
      {LoadCursorW(nullptr, IDC_SIZENWSE), "nwse-resize"},
      {LoadCursorW(nullptr, IDC_SIZENESW), "nesw-resize"},
      {LoadCursorW(nullptr, IDC_IBEAM), "text"},
      {LoadCursorW(nullptr, IDC_WAIT), "wait"},
      {LoadCursorW(nullptr, IDC_NO), "not-allowed"},
      {kyplat::AddCursorResource(m, 204, IDC_SIZEALL), "move"},
      {kyplat::AddCursorResource(m, 208, IDC_HAND), "pointer"},
      {kyplat::AddCursorResource(m, 207), "default"},
      {nullptr, "none"},
  };
  for (const Case& c : cases) EXPECT_EQ(kywebext::CssCursor(c.cursor), c.css);
}

}  // namespace
