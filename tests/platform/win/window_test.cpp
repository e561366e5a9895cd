/*
 * Tests window creation, refusal, class registration, destruction order, handle checks,
 * visibility, parenting, moves, the layout version, window longs and painting, all through
 * MakeWindow and LogProc. Each test reads the MessageLog to see what the procedure received, and
 * sets log.handler to decide which messages LogProc answers itself. Every window a test makes must
 * be destroyed before it ends, because the WinTest TearDown compares the window count with the one
 * taken at SetUp.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "tests/platform/win/test_window.h"

namespace {

using Window = WinTest;

// The CREATESTRUCTW values are copied inside the handler because they are checked after creation
// returns. The rect {10,20,110,70} gives x=10, y=20, cx=100 and cy=50, and WM_SIZE packs the
// 100x50 size into its lParam.
TEST_F(Window, CreationSendsNcCreateCreateSizeWithTheCreateStruct) {
  MessageLog log;
  std::vector<CREATESTRUCTW> structs;
  log.handler = [&](HWND, UINT msg, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    if (msg == WM_NCCREATE || msg == WM_CREATE)
      structs.push_back(*reinterpret_cast<CREATESTRUCTW*>(l));
    return std::nullopt;
  };
  HWND hwnd = MakeWindow(&log, nullptr, 0, {10, 20, 110, 70});
  ASSERT_TRUE(IsWindow(hwnd));
  EXPECT_EQ(log.Messages(), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE}));
  ASSERT_EQ(structs.size(), 2u);
  for (const CREATESTRUCTW& cs : structs) {
    EXPECT_EQ(cs.lpCreateParams, &log);
    EXPECT_EQ(std::make_pair(cs.x, cs.y), std::make_pair(10, 20));
    EXPECT_EQ(std::make_pair(cs.cx, cs.cy), std::make_pair(100, 50));
  }
  // WM_SIZE is the last message logged during creation.
  EXPECT_EQ(log.All().back().lParam, MAKELPARAM(100, 50));
  EXPECT_TRUE(DestroyWindow(hwnd));
}

// Returning FALSE from WM_NCCREATE is followed only by WM_NCDESTROY. Returning -1 from WM_CREATE
// is followed by WM_DESTROY and then WM_NCDESTROY. Either way creation returns null and the window
// count is unchanged.
TEST_F(Window, CreationRefusedByAHandlerLeavesNoWindow) {
  struct Case {
    UINT refuseAt;
    LRESULT refusal;
    std::vector<UINT> expected;
  };
  const Case cases[] = {
      {WM_NCCREATE, FALSE, {WM_NCCREATE, WM_NCDESTROY}},
      {WM_CREATE, -1, {WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
  };
  for (const Case& c : cases) {
    MessageLog log;
    log.handler = [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (msg == c.refuseAt) return c.refusal;
      return std::nullopt;
    };
    const std::size_t before = kyplat::WindowCount();
    EXPECT_EQ(MakeWindow(&log), nullptr);
    EXPECT_EQ(log.Messages(), c.expected);
    EXPECT_EQ(kyplat::WindowCount(), before);
  }
}

TEST_F(Window, ClassesRegisterOnceAndStayWhileWindowsUseThem) {
  WNDCLASSW wc;
  wc.lpfnWndProc = &LogProc;
  wc.lpszClassName = u"TestOnce";
  EXPECT_NE(RegisterClassW(&wc), 0);
  // Registering the same class name a second time fails with 0.
  EXPECT_EQ(RegisterClassW(&wc), 0);
  EXPECT_EQ(
      CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
      nullptr);
  HWND hwnd =
      CreateWindowExW(0, u"TestOnce", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  // A class cannot be unregistered while a window of that class exists. The call succeeds once the
  // last such window is gone.
  EXPECT_FALSE(UnregisterClassW(u"TestOnce", nullptr));
  DestroyWindow(hwnd);
  EXPECT_TRUE(UnregisterClassW(u"TestOnce", nullptr));
}

TEST_F(Window, DestroyGoesDeepestFirstAndDiscardsQueuedMessages) {
  MessageLog log;
  HWND parent = MakeWindow(&log);
  HWND child = MakeWindow(&log, parent);
  HWND grandchild = MakeWindow(&log, child);
  HWND sibling = MakeWindow(&log);
  for (HWND h : {parent, child, grandchild, sibling}) ASSERT_TRUE(PostMessageW(h, WM_USER, 0, 0));
  ASSERT_TRUE(SetTimer(child, 1, 10, nullptr));
  // Clearing the log here leaves only the messages caused by the destruction.
  log.Clear();

  EXPECT_TRUE(DestroyWindow(parent));

  std::vector<std::pair<HWND, UINT>> order;
  for (const Seen& s : log.All()) order.emplace_back(s.hwnd, s.message);
  // Windows are destroyed deepest first, each WM_DESTROY directly followed by that window's
  // WM_NCDESTROY. The sibling is not a descendant and is untouched.
  EXPECT_EQ(order, (std::vector<std::pair<HWND, UINT>>{{grandchild, WM_DESTROY},
                                                       {grandchild, WM_NCDESTROY},
                                                       {child, WM_DESTROY},
                                                       {child, WM_NCDESTROY},
                                                       {parent, WM_DESTROY},
                                                       {parent, WM_NCDESTROY}}));
  for (HWND h : {parent, child, grandchild}) {
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(PostMessageW(h, WM_USER, 0, 0));
    EXPECT_EQ(SendMessageW(h, WM_USER, 0, 0), 0);
    EXPECT_FALSE(DestroyWindow(h));
  }
  // Advancing past the dead child's 10 ms timer shows that the timer was removed together with its
  // window.
  kyplat::AdvanceClock(100);
  const std::vector<MSG> left = Drain();
  // The queued posts to parent, child and grandchild were discarded when those windows were
  // destroyed.
  ASSERT_EQ(left.size(), 1u);  // only the sibling's post, no timer of the dead child
  EXPECT_EQ(left[0].hwnd, sibling);
  DestroyWindow(sibling);
}

TEST_F(Window, BogusHandlesAreNeverWindows) {
  MessageLog log;
  HWND gone = MakeWindow(&log);
  DestroyWindow(gone);
  for (HWND h :
       {HWND{}, reinterpret_cast<HWND>(0x1234), reinterpret_cast<HWND>(~std::uintptr_t{0}), gone}) {
    EXPECT_FALSE(IsWindow(h));
    // A post with a null hwnd goes to the thread's queue and would succeed, so the null case posts
    // to the destroyed window instead.
    EXPECT_FALSE(PostMessageW(h ? h : gone, WM_USER, 0, 0));
    RECT r;
    EXPECT_FALSE(GetClientRect(h, &r));
    EXPECT_FALSE(ShowWindow(h, SW_SHOW));
    EXPECT_FALSE(IsWindowVisible(h));
  }
  // None of the failed posts put anything in the queue.
  EXPECT_TRUE(Drain().empty());
}

// WS_VISIBLE on the child is not enough on its own. The grandchild always has WS_VISIBLE, yet it
// must give the same answer as the child.
TEST_F(Window, VisibilityNeedsEveryAncestorVisible) {
  struct Case {
    DWORD parentStyle;
    DWORD childStyle;
    bool childVisible;
  };
  const Case cases[] = {
      {WS_VISIBLE, WS_VISIBLE, true},
      {0, WS_VISIBLE, false},
      {WS_VISIBLE, 0, false},
      {0, 0, false},
  };
  for (const Case& c : cases) {
    MessageLog log;
    HWND parent = MakeWindow(&log, nullptr, c.parentStyle);
    HWND child = MakeWindow(&log, parent, c.childStyle);
    HWND grandchild = MakeWindow(&log, child, WS_VISIBLE);
    EXPECT_EQ(IsWindowVisible(child) != 0, c.childVisible);
    EXPECT_EQ(IsWindowVisible(grandchild) != 0, c.childVisible);
    DestroyWindow(parent);
  }
}

// ShowWindow returns the previous visibility. SW_SHOWNORMAL on a window already shown returns TRUE
// and changes nothing, as does hiding twice, so only two WM_SHOWWINDOW messages arrive: TRUE on
// showing and FALSE on hiding.
TEST_F(Window, ShowWindowReportsThePreviousStateAndNotifiesOnlyOnChange) {
  MessageLog log;
  HWND hwnd = MakeWindow(&log);
  log.Clear();
  EXPECT_FALSE(ShowWindow(hwnd, SW_SHOW));
  EXPECT_TRUE(ShowWindow(hwnd, SW_SHOWNORMAL));
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_TRUE(ShowWindow(hwnd, SW_HIDE));
  EXPECT_FALSE(ShowWindow(hwnd, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(hwnd));
  std::vector<WPARAM> shows;
  for (const Seen& s : log.All())
    if (s.message == WM_SHOWWINDOW) shows.push_back(s.wParam);
  EXPECT_EQ(shows, (std::vector<WPARAM>{TRUE, FALSE}));
  DestroyWindow(hwnd);
}

TEST_F(Window, ParentsChildrenAndReparenting) {
  MessageLog log;
  HWND a = MakeWindow(&log);
  HWND b = MakeWindow(&log);
  HWND c1 = MakeWindow(&log, a);
  HWND c2 = MakeWindow(&log, a);
  HWND g = MakeWindow(&log, c1);
  EXPECT_EQ(GetParent(c1), a);
  EXPECT_EQ(GetParent(a), nullptr);
  EXPECT_TRUE(IsChild(a, g));
  EXPECT_FALSE(IsChild(g, a));
  EXPECT_FALSE(IsChild(b, g));
  HWND kids[4] = {};
  // With room for only 1 handle the call still returns the full count of 2, but writes only c1, so
  // kids[1] keeps its zero.
  EXPECT_EQ(GetChildWindows(a, kids, 1), 2u);
  EXPECT_EQ(kids[0], c1);
  EXPECT_EQ(kids[1], nullptr);

  // SetParent returns the previous parent, here a again, and the child count stays at 2.
  EXPECT_EQ(SetParent(c2, a), a) << "same parent again";
  EXPECT_EQ(GetChildWindows(a, kids, 4), 2u);
  EXPECT_EQ(SetParent(c1, b), a);
  EXPECT_EQ(GetChildWindows(a, kids, 4), 1u);
  EXPECT_EQ(kids[0], c2);
  EXPECT_TRUE(IsChild(b, g));
  // b is now an ancestor of g through c1, so making g the parent of b would form a cycle. The call
  // returns null and b stays top-level.
  EXPECT_EQ(SetParent(b, g), nullptr) << "a cycle must be refused";
  EXPECT_EQ(GetParent(b), nullptr);

  // Destroying b takes c1 and g with it, while c2 stays under a.
  DestroyWindow(b);
  EXPECT_FALSE(IsWindow(g));
  EXPECT_TRUE(IsWindow(c2));
  DestroyWindow(a);
}

TEST_F(Window, MoveWindowSendsMoveAndSizeWhenTheSizeChanges) {
  MessageLog log;
  HWND parent = MakeWindow(&log);
  HWND hwnd = MakeWindow(&log, parent, 0, {0, 0, 100, 50});
  struct Case {
    RECT to;
    std::vector<UINT> messages;
  };
  // The first case changes both position and size, from 100x50 to 200x100. The second keeps the
  // size 200x100 and changes only the position, so it gets no WM_SIZE.
  const Case cases[] = {
      {{5, 6, 205, 106}, {WM_MOVE, WM_SIZE}},
      {{7, 8, 207, 108}, {WM_MOVE}},
  };
  for (const Case& c : cases) {
    log.Clear();
    const LONG w = c.to.right - c.to.left, h = c.to.bottom - c.to.top;
    EXPECT_TRUE(MoveWindow(hwnd, c.to.left, c.to.top, w, h, FALSE));
    EXPECT_EQ(log.Messages(), c.messages);
    for (const Seen& s : log.All()) {
      // WM_SIZE packs the width and height into lParam, while WM_MOVE packs the left and top.
      const LPARAM expected =
          s.message == WM_SIZE
              ? MAKELPARAM(static_cast<WORD>(w), static_cast<WORD>(h))
              : MAKELPARAM(static_cast<WORD>(c.to.left), static_cast<WORD>(c.to.top));
      EXPECT_EQ(s.lParam, expected);
    }
    RECT client, window;
    GetClientRect(hwnd, &client);
    GetWindowRect(hwnd, &window);
    EXPECT_EQ(std::make_pair(client.right, client.bottom), std::make_pair(w, h));
    EXPECT_EQ(std::make_pair(window.left, window.bottom), std::make_pair(c.to.left, c.to.bottom));
  }
  DestroyWindow(parent);
}

// A host mirroring window trees looks again only when the layout version
// moved: every change of a tree's shape must move it, drawing must not.
TEST_F(Window, TheLayoutVersionMovesWithEveryChangeOfShapeAndOnlyThen) {
  MessageLog log;
  HWND parent = MakeWindow(&log, nullptr, WS_VISIBLE);
  HWND other = MakeWindow(&log, nullptr, WS_VISIBLE);
  HWND hwnd = nullptr;
  // The cases run in order on one window, from "made" first to "destroyed" last. Each case says
  // whether WindowLayoutVersion must change.
  const struct {
    const char* name;
    std::function<void()> change;
    bool moves;
  } cases[] = {
      {"made",
       [&] {
         hwnd = MakeWindow(&log, parent, WS_VISIBLE, {0, 0, 100, 50});
       },
       true},
      {"moved", [&] { MoveWindow(hwnd, 5, 6, 100, 50, TRUE); }, true},
      {"sized", [&] { MoveWindow(hwnd, 5, 6, 120, 50, FALSE); }, true},
      {"moved nowhere", [&] { MoveWindow(hwnd, 5, 6, 120, 50, TRUE); }, false},
      {"hidden", [&] { ShowWindow(hwnd, SW_HIDE); }, true},
      {"hidden again", [&] { ShowWindow(hwnd, SW_HIDE); }, false},
      {"shown", [&] { ShowWindow(hwnd, SW_SHOW); }, true},
      {"drawn",
       [&] {
         InvalidateRect(hwnd, nullptr, TRUE);
         UpdateWindow(hwnd);
       },
       false},
      {"reparented", [&] { SetParent(hwnd, other); }, true},
      {"destroyed", [&] { DestroyWindow(hwnd); }, true},
  };
  for (const auto& c : cases) {
    // Only inequality is checked, so the check passes for any change of the version, whatever its
    // size.
    const std::uint64_t before = kyplat::WindowLayoutVersion();
    c.change();
    EXPECT_EQ(kyplat::WindowLayoutVersion() != before, c.moves) << c.name;
  }
  DestroyWindow(parent);
  DestroyWindow(other);
}

// Answers WM_USER itself with 42 and passes every other message to LogProc. LogProc logs it and
// falls through to DefWindowProcW, which gives 0 for WM_USER+1.
LRESULT CountingSubclass(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_USER) return 42;
  return CallWindowProcW(&LogProc, hwnd, msg, w, l);
}

TEST_F(Window, WindowLongsHoldUserDataAndTheProcedure) {
  MessageLog log;
  HWND hwnd = MakeWindow(&log);
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&log));
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&LogProc));
  // SetWindowLongPtrW returns the procedure that was installed before the call.
  const LONG_PTR old =
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingSubclass));
  EXPECT_EQ(old, reinterpret_cast<LONG_PTR>(&LogProc));
  EXPECT_EQ(SendMessageW(hwnd, WM_USER, 0, 0), 42);
  EXPECT_EQ(SendMessageW(hwnd, WM_USER + 1, 0, 0), 0);
  // WM_USER never reaches LogProc, so only WM_USER+1 is in the log.
  EXPECT_EQ(log.Messages({WM_USER, WM_USER + 1}), std::vector<UINT>{WM_USER + 1});
  DestroyWindow(hwnd);
}

TEST_F(Window, InvalidVisibleWindowsGetOnePaintUntilValidated) {
  MessageLog log;
  HWND shown = MakeWindow(&log, nullptr, WS_VISIBLE);
  HWND hidden = MakeWindow(&log);
  // The hidden window gets no paint, so the single paint counted is the one owed to the window
  // created visible.
  EXPECT_TRUE(InvalidateRect(hidden, nullptr, TRUE));
  kyplat::PumpUntilIdle();
  EXPECT_EQ(log.Messages({WM_PAINT}).size(), 1u) << "created visible: one paint, hidden: none";

  log.Clear();
  InvalidateRect(shown, nullptr, TRUE);
  // Two invalidations in a row still produce only one WM_PAINT.
  InvalidateRect(shown, nullptr, TRUE);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_PAINT);
  // Removing a WM_PAINT does not validate the window, so PeekMessageW returns another paint as
  // long as the window stays invalid.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << "paint stays until validated";
  DispatchMessageW(&msg);  // DefWindowProcW validates
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));

  // Making the hidden window visible means it needs a paint. shown is invalidated and then
  // validated again, so it needs none.
  ShowWindow(hidden, SW_SHOW);  // becoming visible needs a paint
  InvalidateRect(shown, nullptr, TRUE);
  ValidateRect(shown, nullptr);
  log.Clear();
  kyplat::PumpUntilIdle();
  ASSERT_EQ(log.Messages({WM_PAINT}).size(), 1u);
  // After the Clear, the first logged message is the paint for hidden.
  EXPECT_EQ(log.All()[0].hwnd, hidden);

  InvalidateRect(shown, nullptr, TRUE);
  log.Clear();
  // UpdateWindow sends WM_PAINT to the procedure directly, so after it the queue is empty.
  UpdateWindow(shown);
  EXPECT_EQ(log.Messages(), std::vector<UINT>{WM_PAINT});
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
  DestroyWindow(shown);
  DestroyWindow(hidden);
}

}  // namespace
