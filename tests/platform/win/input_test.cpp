// Input of the window layer: screen coordinates and hit testing, injected
// mouse and key input, capture, double clicks on the layer's clock, cursors
// and their confinement, focus and enabled windows.
#include <gtest/gtest.h>

#include "platform/win/input.h"
#include "tests/platform/win/test_window.h"

namespace {

HWND MakeDoubleClickWindow(MessageLog* log, HWND parent, RECT r) {
  static const WORD atom = [] {
    WNDCLASSW wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &LogProc;
    wc.lpszClassName = u"TestDoubleClickWindow";
    return RegisterClassW(&wc);
  }();
  EXPECT_NE(atom, 0);
  return CreateWindowExW(0, u"TestDoubleClickWindow", u"", WS_VISIBLE | (parent ? WS_CHILD : 0),
                         r.left, r.top, r.right - r.left, r.bottom - r.top, parent, nullptr,
                         nullptr, log);
}

// Destroys its window when the test ends, also after a failed assertion
// (before the window's log goes).
struct Owned {
  HWND hwnd;
  ~Owned() {
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
  }
  operator HWND() const { return hwnd; }
};

POINT ClientPoint(LPARAM lParam) {
  return POINT{static_cast<int16_t>(LOWORD(static_cast<std::uintptr_t>(lParam))),
               static_cast<int16_t>(HIWORD(static_cast<std::uintptr_t>(lParam)))};
}

class Input : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    ClipCursor(nullptr);
    SetCursorPos(0, 0);
  }
  void TearDown() override {
    // The mouse is the process's: leave no button down and nothing captured.
    Inject(kyplat::InputAction::kLeftUp, 0, 0);
    Inject(kyplat::InputAction::kRightUp, 0, 0);
    ReleaseCapture();
    ClipCursor(nullptr);
    SetFocus(nullptr);
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    WinTest::TearDown();
  }
  static bool Inject(kyplat::InputAction action, int x, int y, UINT key = 0, DWORD time = 0) {
    kyplat::InputEvent event;
    event.action = action;
    event.point = POINT{x, y};
    event.virtualKey = key;
    event.time = time;
    return kyplat::InjectInput(event);
  }
  static bool Key(UINT key, bool down) {
    return Inject(down ? kyplat::InputAction::kKeyDown : kyplat::InputAction::kKeyUp, 0, 0, key);
  }
};

// A frame at (100, 50) with a child, a grandchild, a hidden and a disabled
// child; points on the screen find the deepest visible enabled window.
TEST_F(Input, ScreenCoordinatesAndHitTest) {
  MessageLog log;
  Owned frame{MakeWindow(&log, nullptr, WS_VISIBLE, {100, 50, 500, 350})};
  HWND child = MakeWindow(&log, frame, WS_VISIBLE, {10, 20, 210, 120});
  HWND grandchild = MakeWindow(&log, child, WS_VISIBLE, {5, 5, 55, 55});
  HWND hidden = MakeWindow(&log, frame, 0, {300, 0, 400, 100});
  HWND disabled = MakeWindow(&log, frame, WS_VISIBLE | WS_DISABLED, {300, 150, 400, 250});
  HWND overlap = MakeWindow(&log, frame, WS_VISIBLE, {150, 60, 250, 110});  // over child's right

  POINT p{1, 2};
  ASSERT_TRUE(ClientToScreen(grandchild, &p));
  EXPECT_EQ(p.x, 100 + 10 + 5 + 1);
  EXPECT_EQ(p.y, 50 + 20 + 5 + 2);
  ASSERT_TRUE(ScreenToClient(child, &p));
  EXPECT_EQ(p.x, 6);
  EXPECT_EQ(p.y, 7);

  const struct {
    POINT point;
    HWND expected;
  } cases[] = {
      {{116, 76}, grandchild},  // the grandchild's corner
      {{165, 125}, child},      // just right and below the grandchild
      {{259, 125}, overlap},    // the later sibling lies on top
      {{450, 100}, frame},      // the hidden child is not there
      {{450, 250}, frame},      // a disabled child is part of its parent
      {{500, 100}, nullptr},    // the frame's right edge is outside it
      {{99, 49}, nullptr},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WindowFromPoint(c.point), c.expected) << c.point.x << "," << c.point.y;
  EXPECT_FALSE(IsWindowEnabled(disabled));
  EXPECT_FALSE(EnableWindow(frame, FALSE));  // it was enabled
  EXPECT_EQ(WindowFromPoint(POINT{116, 76}), nullptr);
  EXPECT_TRUE(EnableWindow(frame, TRUE));
  EXPECT_EQ(log.Messages({WM_ENABLE}).size(), 2u);
  (void)hidden;
}

// A click through the layer: WM_SETCURSOR first, then the button messages in
// client coordinates with the key state after each event; a press elsewhere
// moves the cursor there first.
TEST_F(Input, MouseMessagesGoToTheWindowUnderTheCursor) {
  MessageLog log;
  Owned frame{MakeWindow(&log, nullptr, WS_VISIBLE, {0, 0, 400, 300})};
  HWND child = MakeWindow(&log, frame, WS_VISIBLE, {100, 100, 200, 200});
  Drain();
  log.Clear();
  ASSERT_TRUE(Inject(kyplat::InputAction::kLeftDown, 130, 140));
  ASSERT_TRUE(Inject(kyplat::InputAction::kMouseMove, 150, 145));
  Key(VK_SHIFT, true);  // no focus window: only the key state changes
  ASSERT_TRUE(Inject(kyplat::InputAction::kLeftUp, 150, 145));
  ASSERT_TRUE(Inject(kyplat::InputAction::kRightDown, 10, 20));
  Key(VK_SHIFT, false);
  kyplat::PumpUntilIdle();
  POINT cursor;
  ASSERT_TRUE(GetCursorPos(&cursor));
  EXPECT_EQ(cursor.x, 10);
  EXPECT_EQ(cursor.y, 20);

  const struct {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    POINT point;
  } expected[] = {
      {child, WM_SETCURSOR, 0, {}}, {child, WM_MOUSEMOVE, 0, {30, 40}},
      {child, WM_SETCURSOR, 0, {}}, {child, WM_LBUTTONDOWN, MK_LBUTTON, {30, 40}},
      {child, WM_SETCURSOR, 0, {}}, {child, WM_MOUSEMOVE, MK_LBUTTON, {50, 45}},
      {child, WM_SETCURSOR, 0, {}}, {child, WM_LBUTTONUP, MK_SHIFT, {50, 45}},
      {frame, WM_SETCURSOR, 0, {}}, {frame, WM_MOUSEMOVE, MK_SHIFT, {10, 20}},
      {frame, WM_SETCURSOR, 0, {}}, {frame, WM_RBUTTONDOWN, MK_RBUTTON | MK_SHIFT, {10, 20}},
  };
  std::vector<Seen> seen;
  for (const Seen& s : log.All())
    if (s.message == WM_SETCURSOR || (s.message >= WM_MOUSEMOVE && s.message <= WM_MOUSEWHEEL))
      seen.push_back(s);
  // The child's WM_SETCURSOR goes on to the frame by default.
  std::erase_if(seen, [&](const Seen& s) {
    return s.message == WM_SETCURSOR && s.hwnd == frame &&
           reinterpret_cast<HWND>(s.wParam) == child;
  });
  ASSERT_EQ(seen.size(), std::size(expected));
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].hwnd, expected[i].hwnd);
    EXPECT_EQ(seen[i].message, expected[i].message);
    if (seen[i].message == WM_SETCURSOR) {
      EXPECT_EQ(reinterpret_cast<HWND>(seen[i].wParam), seen[i].hwnd);
      EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(seen[i].lParam)), HTCLIENT);
      EXPECT_EQ(HIWORD(static_cast<std::uintptr_t>(seen[i].lParam)), seen[i + 1].message);
    } else {
      EXPECT_EQ(seen[i].wParam, expected[i].wParam);
      EXPECT_EQ(ClientPoint(seen[i].lParam).x, expected[i].point.x);
      EXPECT_EQ(ClientPoint(seen[i].lParam).y, expected[i].point.y);
    }
  }
  // Outside every window the cursor moves and nothing is delivered.
  log.Clear();
  EXPECT_FALSE(Inject(kyplat::InputAction::kMouseMove, 900, 900));
  kyplat::PumpUntilIdle();
  EXPECT_TRUE(log.All().empty());
}

// Capture takes every mouse message, in the capture window's coordinates,
// without WM_SETCURSOR; losing it is told with WM_CAPTURECHANGED.
TEST_F(Input, CaptureTakesTheMouseUntilReleased) {
  MessageLog log;
  Owned frame{MakeWindow(&log, nullptr, WS_VISIBLE, {0, 0, 400, 300})};
  HWND a = MakeWindow(&log, frame, WS_VISIBLE, {100, 100, 200, 200});
  HWND b = MakeWindow(&log, frame, WS_VISIBLE, {200, 100, 300, 200});
  EXPECT_EQ(SetCapture(a), nullptr);
  EXPECT_EQ(GetCapture(), a);
  Drain();
  log.Clear();
  Inject(kyplat::InputAction::kMouseMove, 250, 150);  // over b
  Inject(kyplat::InputAction::kLeftUp, 20, 30);       // over the frame
  kyplat::PumpUntilIdle();
  const std::vector<Seen> seen = log.All();
  ASSERT_EQ(seen.size(), 3u);
  for (const Seen& s : seen) {
    EXPECT_EQ(s.hwnd, a);
    EXPECT_NE(s.message, WM_SETCURSOR);
  }
  EXPECT_EQ(ClientPoint(seen[0].lParam).x, 150);
  EXPECT_EQ(ClientPoint(seen[2].lParam).x, -80);
  EXPECT_EQ(ClientPoint(seen[2].lParam).y, -70);

  log.Clear();
  EXPECT_EQ(SetCapture(b), a);
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(log.All()[0].hwnd, a);
  EXPECT_EQ(log.All()[0].message, WM_CAPTURECHANGED);
  EXPECT_EQ(reinterpret_cast<HWND>(log.All()[0].lParam), b);
  log.Clear();
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(GetCapture(), nullptr);
  ASSERT_EQ(log.Messages(), std::vector<UINT>{WM_CAPTURECHANGED});
  EXPECT_EQ(log.All()[0].hwnd, b);
  EXPECT_EQ(log.All()[0].lParam, 0);
  // A destroyed capture window holds nothing.
  SetCapture(b);
  DestroyWindow(b);
  EXPECT_EQ(GetCapture(), nullptr);
}

// A second press within the double-click time and rectangle, on a window
// whose class asks for it, is a double click.
TEST_F(Input, DoubleClicksOnTheLayersClock) {
  MessageLog log;
  Owned plain{MakeWindow(&log, nullptr, WS_VISIBLE, {0, 0, 100, 100})};
  Owned dbl{MakeDoubleClickWindow(&log, nullptr, {200, 0, 300, 100})};
  const struct {
    const char* name;
    int x;
    int dx;
    DWORD wait;
    bool right;
    std::vector<UINT> presses;
  } cases[] = {
      {"quick", 250, 0, 0, false, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}},
      {"at the limit", 250, 2, 500, false, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}},
      {"too late", 250, 0, 501, false, {WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
      {"too far", 250, 3, 0, false, {WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
      {"right button", 250, 0, 100, true, {WM_RBUTTONDOWN, WM_RBUTTONDBLCLK}},
      {"class without CS_DBLCLKS", 50, 0, 0, false, {WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kyplat::AdvanceClock(1000);  // nothing left of the case before
    log.Clear();
    const auto down = c.right ? kyplat::InputAction::kRightDown : kyplat::InputAction::kLeftDown;
    const auto up = c.right ? kyplat::InputAction::kRightUp : kyplat::InputAction::kLeftUp;
    Inject(down, c.x, 50);
    Inject(up, c.x, 50);
    kyplat::AdvanceClock(c.wait);
    Inject(down, c.x + c.dx, 50);
    Inject(up, c.x + c.dx, 50);
    kyplat::PumpUntilIdle();
    EXPECT_EQ(log.Messages({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONDBLCLK}),
              c.presses);
  }
  // The press after a double click is a press again.
  kyplat::AdvanceClock(1000);
  log.Clear();
  for (int i = 0; i < 3; ++i) {
    Inject(kyplat::InputAction::kLeftDown, 250, 50);
    Inject(kyplat::InputAction::kLeftUp, 250, 50);
  }
  kyplat::PumpUntilIdle();
  EXPECT_EQ(log.Messages({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
            (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}));
}

// Input that says when it happened is a double click by that time, however
// late it is injected; times a little out of order (worked out from the
// input's age) still make one.
TEST_F(Input, DoubleClicksGoByTheInputsOwnTime) {
  MessageLog log;
  Owned dbl{MakeDoubleClickWindow(&log, nullptr, {200, 0, 300, 100})};
  const struct {
    const char* name;
    DWORD injectedAfter;  // on the layer's clock
    DWORD happenedAfter;  // by the events' own times
    UINT second;
  } cases[] = {
      {"quick but injected late", 2000, 100, WM_LBUTTONDBLCLK},
      {"slow but injected at once", 0, 501, WM_LBUTTONDOWN},
      {"at the limit", 0, 500, WM_LBUTTONDBLCLK},
      {"a moment before the last press", 0, static_cast<DWORD>(-1), WM_LBUTTONDBLCLK},
      {"long before the last press", 0, static_cast<DWORD>(-501), WM_LBUTTONDOWN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kyplat::AdvanceClock(2000);  // nothing left of the case before
    log.Clear();
    const DWORD first = GetTickCount() - 500;  // it waited a while
    Inject(kyplat::InputAction::kLeftDown, 250, 50, 0, first);
    Inject(kyplat::InputAction::kLeftUp, 250, 50, 0, first);
    kyplat::AdvanceClock(c.injectedAfter);
    Inject(kyplat::InputAction::kLeftDown, 250, 50, 0, first + c.happenedAfter);
    Inject(kyplat::InputAction::kLeftUp, 250, 50, 0, first + c.happenedAfter);
    kyplat::PumpUntilIdle();
    EXPECT_EQ(log.Messages({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
              (std::vector<UINT>{WM_LBUTTONDOWN, c.second}));
  }
}

// Standard and resource cursors are shared handles; by default WM_SETCURSOR
// asks the parent, then shows the arrow; a window that answers it itself
// keeps the shape it set.
TEST_F(Input, CursorShapesAndWmSetCursor) {
  EXPECT_EQ(LoadCursorW(nullptr, IDC_CROSS), LoadCursorW(nullptr, IDC_CROSS));
  EXPECT_NE(LoadCursorW(nullptr, IDC_CROSS), LoadCursorW(nullptr, IDC_ARROW));
  for (LPCWSTR id :
       {IDC_ARROW, IDC_SIZEALL, IDC_SIZEWE, IDC_SIZENS, IDC_SIZENWSE, IDC_SIZENESW, IDC_HAND})
    EXPECT_NE(LoadCursorW(nullptr, id), nullptr);
  EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(207)), nullptr);
  EXPECT_EQ(LoadCursorW(nullptr, u"arrow"), nullptr);
  static char moduleA = 0;
  static char moduleB = 0;
  const auto a = reinterpret_cast<HINSTANCE>(&moduleA);
  const auto b = reinterpret_cast<HINSTANCE>(&moduleB);
  const HCURSOR hand = kyplat::AddCursorResource(a, 208);
  EXPECT_EQ(kyplat::AddCursorResource(a, 208), hand);
  EXPECT_EQ(LoadCursorW(a, MAKEINTRESOURCEW(208)), hand);
  EXPECT_EQ(LoadCursorW(b, MAKEINTRESOURCEW(208)), nullptr);
  EXPECT_EQ(LoadCursorW(a, MAKEINTRESOURCEW(207)), nullptr);

  MessageLog parentLog;
  MessageLog childLog;
  Owned parent{MakeWindow(&parentLog, nullptr, WS_VISIBLE, {0, 0, 200, 200})};
  MakeWindow(&childLog, parent, WS_VISIBLE, {0, 0, 100, 100});
  const struct {
    const char* name;
    std::optional<LRESULT> parentAnswer;  // nullopt: default handling
    bool childSetsHand;                   // the child answers 0 itself after setting the hand
    HCURSOR shown;
  } cases[] = {
      {"default", std::nullopt, false, LoadCursorW(nullptr, IDC_ARROW)},
      {"the parent decides", TRUE, false, LoadCursorW(nullptr, IDC_CROSS)},
      {"the child answers itself", std::nullopt, true, hand},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetCursor(LoadCursorW(nullptr, IDC_CROSS));
    parentLog.handler = [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (msg == WM_SETCURSOR && c.parentAnswer) return c.parentAnswer;
      return std::nullopt;
    };
    childLog.handler = [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (msg != WM_SETCURSOR || !c.childSetsHand) return std::nullopt;
      SetCursor(hand);
      return 0;
    };
    Inject(kyplat::InputAction::kMouseMove, 10 + static_cast<int>(&c - cases), 10);
    kyplat::PumpUntilIdle();
    EXPECT_EQ(GetCursor(), c.shown);
  }
  parentLog.handler = nullptr;
  childLog.handler = nullptr;
}

// Confinement keeps the cursor, and the windows' view of it, inside.
TEST_F(Input, ClipCursorConfinesTheCursor) {
  MessageLog log;
  Owned frame{MakeWindow(&log, nullptr, WS_VISIBLE, {0, 0, 400, 300})};
  RECT clip{};
  ASSERT_TRUE(GetClipCursor(&clip));
  EXPECT_EQ(clip.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(clip.bottom, GetSystemMetrics(SM_CYSCREEN));
  SetCursorPos(5, 5);
  const RECT box{50, 60, 150, 160};
  ClipCursor(&box);
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 50);  // moved inside at once
  EXPECT_EQ(p.y, 60);
  SetCursorPos(1000, -5);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 149);
  EXPECT_EQ(p.y, 60);
  Drain();
  log.Clear();
  Inject(kyplat::InputAction::kMouseMove, 300, 250);
  kyplat::PumpUntilIdle();
  const std::vector<Seen> seen = log.All();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(ClientPoint(seen.back().lParam).x, 149);
  EXPECT_EQ(ClientPoint(seen.back().lParam).y, 159);
  ClipCursor(nullptr);
  SetCursorPos(-3, 5000);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, GetSystemMetrics(SM_CYSCREEN) - 1);
}

LRESULT SwallowEnter(int code, WPARAM key, LPARAM data) {
  if (key == VK_RETURN) return 1;
  return CallNextHookEx(nullptr, code, key, data);
}

// Keys go through the thread's hooks, then to its focus window.
TEST_F(Input, KeysGoThroughTheHooksToTheFocusWindow) {
  MessageLog log;
  Owned first{MakeWindow(&log, nullptr, WS_VISIBLE, {0, 0, 100, 100})};
  Owned second{MakeWindow(&log, nullptr, WS_VISIBLE, {0, 0, 100, 100})};
  EXPECT_FALSE(Key('A', true));  // no focus: nowhere
  Key('A', false);
  EXPECT_EQ(SetFocus(first), nullptr);
  EXPECT_EQ(SetFocus(second), first);
  EXPECT_EQ(GetFocus(), second);
  ASSERT_EQ(log.Messages({WM_SETFOCUS, WM_KILLFOCUS}),
            (std::vector<UINT>{WM_SETFOCUS, WM_KILLFOCUS, WM_SETFOCUS}));
  log.Clear();
  HHOOK hook = SetWindowsHookExW(WH_KEYBOARD, &SwallowEnter, nullptr, 0);
  EXPECT_TRUE(Key(VK_RETURN, true));  // swallowed
  EXPECT_TRUE(Key('B', true));
  EXPECT_TRUE(Key('B', true));  // held: the repeat carries bit 30
  EXPECT_TRUE(Key('B', false));
  UnhookWindowsHookEx(hook);
  Key(VK_RETURN, false);
  kyplat::PumpUntilIdle();
  std::vector<Seen> keys = log.All();
  std::erase_if(keys,
                [](const Seen& s) { return s.message != WM_KEYDOWN && s.message != WM_KEYUP; });
  ASSERT_EQ(keys.size(), 4u);
  const struct {
    UINT message;
    WPARAM key;
    LPARAM data;
  } expected[] = {{WM_KEYDOWN, 'B', 1},
                  {WM_KEYDOWN, 'B', 1 | (1 << 30)},
                  {WM_KEYUP, 'B', static_cast<LPARAM>(1u | (1u << 30) | (1u << 31))},
                  {WM_KEYUP, VK_RETURN, static_cast<LPARAM>(1u | (1u << 30) | (1u << 31))}};
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].hwnd, second) << i;
    EXPECT_EQ(keys[i].message, expected[i].message) << i;
    EXPECT_EQ(keys[i].wParam, expected[i].key) << i;
    EXPECT_EQ(keys[i].lParam, expected[i].data) << i;
  }
  DestroyWindow(second);
  EXPECT_EQ(GetFocus(), nullptr);
}

}  // namespace
