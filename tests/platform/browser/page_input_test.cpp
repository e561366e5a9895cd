// The mouse on a control's box as the window layer's input: where a point of
// the box lies on the layer's screen, which window gets each event, the
// capture, and the cursor the display shows for the layer's.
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
// wherever they are (the display hands the box the mouse outside it while
// the press lasts), in its client coordinates.
TEST_F(PageInput, TheCaptureHoldsTheMouseOutsideTheBox) {
  Deliver(older, "mousedown", 150, 100);
  SetCapture(picture);
  g_seen.clear();
  Deliver(older, "mousemove", 700, -20);
  Deliver(older, "mouseup", 700, -20);
  EXPECT_EQ(Last(WM_MOUSEMOVE).hwnd, picture);
  EXPECT_EQ(Last(WM_LBUTTONUP).hwnd, picture);
  // The cursor stops at the screen's top edge.
  EXPECT_EQ(PointOf(Last(WM_LBUTTONUP).lParam).x, 600);
  EXPECT_EQ(PointOf(Last(WM_LBUTTONUP).lParam).y, -50);
  ReleaseCapture();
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

// Events stamped by the display's clock keep their spacing on the layer's,
// however late each is handled: two presses 100 ms apart stay 100 ms apart
// when the second is read a second late, and no event lies ahead of now,
// across either clock's wrap.
TEST(PageClock, DisplayTimesKeepTheirSpacingOnTheLayersClock) {
  struct Case {
    std::uint32_t stamp;
    DWORD now;
    DWORD tick;
  };
  const struct {
    const char* name;
    std::vector<Case> events;
  } runs[] = {
      {"a late event", {{5000, 90000, 90000}, {5100, 91100, 90100}, {5200, 90200, 90200}}},
      {"a less delayed event moves the clocks together",
       {{5000, 90020, 90020}, {6000, 91000, 91000}, {6100, 91120, 91100}}},
      {"the display's clock wraps",
       {{0xFFFFFFF0u, 1000, 1000}, {0x00000010u, 1032, 1032}, {0x00000020u, 1500, 1048}}},
      {"the layer's clock wraps", {{100, 0xFFFFFFF8u, 0xFFFFFFF8u}, {120, 12, 12}}},
  };
  for (const auto& run : runs) {
    kywebext::DisplayClock clock;
    for (const Case& c : run.events) {
      const DWORD tick = clock.TickOf(c.stamp, c.now);
      EXPECT_EQ(tick, c.tick) << run.name << " at " << c.stamp;
      EXPECT_GE(static_cast<std::int32_t>(c.now - tick), 0) << run.name;
    }
  }
}

TEST(PageCursor, DisplayShapeOfEachCursor) {
  static char module = 0;
  const auto m = reinterpret_cast<HINSTANCE>(&module);
  struct Case {
    HCURSOR cursor;
    std::string name;
  };
  const Case cases[] = {
      {LoadCursorW(nullptr, IDC_ARROW), "left_ptr"},
      {LoadCursorW(nullptr, IDC_CROSS), "crosshair"},
      {LoadCursorW(nullptr, IDC_SIZEALL), "fleur"},
      {LoadCursorW(nullptr, IDC_HAND), "hand2"},
      {LoadCursorW(nullptr, IDC_SIZEWE), "sb_h_double_arrow"},
      {LoadCursorW(nullptr, IDC_SIZENS), "sb_v_double_arrow"},
      {LoadCursorW(nullptr, IDC_SIZENWSE), "bottom_right_corner"},
      {LoadCursorW(nullptr, IDC_SIZENESW), "bottom_left_corner"},
      {LoadCursorW(nullptr, IDC_IBEAM), "xterm"},
      {LoadCursorW(nullptr, IDC_WAIT), "watch"},
      {LoadCursorW(nullptr, IDC_NO), "circle"},
      {LoadCursorW(nullptr, IDC_UPARROW), "center_ptr"},
      {kyplat::AddCursorResource(m, 204, IDC_SIZEALL), "fleur"},
      {kyplat::AddCursorResource(m, 208, IDC_HAND), "hand2"},
      {kyplat::AddCursorResource(m, 207), "left_ptr"},
      {nullptr, "none"},
  };
  for (const Case& c : cases) EXPECT_EQ(kywebext::CursorShapeOf(c.cursor).name, c.name);
  EXPECT_EQ(kywebext::CursorShapeOf(nullptr).glyph, kywebext::kHiddenCursor);
}

}  // namespace
