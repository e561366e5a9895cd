// The grid as a window: drag-to-swap, full screen and Esc, and its creation
// and showing through the control's MainTypes 62 and 32.
#include "platform/win/input.h"
#include "tests/video/preview_grid_fixture.h"

namespace {

using PreviewWindow = PreviewGridTest;

LPARAM PointAt(const RECT& r) {
  return MAKELPARAM(static_cast<WORD>((r.left + r.right) / 2),
                    static_cast<WORD>((r.top + r.bottom) / 2));
}

// A press on the pane at `from` (as the pane reports it), a move later, and
// a release with the cursor at `release` in the grid's client coordinates.
void Drag(HWND grid, int from, LPARAM release) {
  PostMessageW(grid, WM_PANE_CLICK, static_cast<WPARAM>(from), 0);
  kyplat::PumpUntilIdle();
  kyplat::AdvanceClock(300);
  POINT cursor{static_cast<int16_t>(LOWORD(static_cast<std::uintptr_t>(release))),
               static_cast<int16_t>(HIWORD(static_cast<std::uintptr_t>(release)))};
  ClientToScreen(grid, &cursor);
  SetCursorPos(cursor.x, cursor.y);
  PostMessageW(grid, WM_MOUSEMOVE, 0, release);
  PostMessageW(grid, WM_LBUTTONUP, 0, release);
  kyplat::PumpUntilIdle();
}

POINT CentreOnScreen(const CWnd& wnd) {
  RECT r;
  GetClientRect(wnd.GetSafeHwnd(), &r);
  POINT p{r.right / 2, r.bottom / 2};
  ClientToScreen(wnd.GetSafeHwnd(), &p);
  return p;
}

void Inject(kyplat::InputAction action, POINT at) {
  kyplat::InputEvent event;
  event.action = action;
  event.point = at;
  kyplat::InjectInput(event);
  kyplat::PumpUntilIdle();
}

// Through the window layer, as a hand drags: the press on pane 0 starts the
// drag and the grid captures the mouse, so the release over pane 3 reaches
// the grid, which drops where the cursor is.
TEST_F(PreviewWindow, AMouseDragThroughTheWindowLayerSwapsThePanes) {
  CreateGrid(R"({"bDragable":true,"showMode":1})");
  CPreViewDlg& grid = Grid();
  CBasicVideoDlg* zero = grid.PaneAt(0);
  CBasicVideoDlg* three = grid.PaneAt(3);
  const RECT at0 = WindowRect(*zero);
  const RECT at3 = WindowRect(*three);
  const POINT from = CentreOnScreen(*zero);
  const POINT to = CentreOnScreen(*three);
  ASSERT_EQ(WindowFromPoint(from), zero->GetSafeHwnd());
  Inject(kyplat::InputAction::kLeftDown, from);
  EXPECT_TRUE(grid.IsDragging());
  EXPECT_EQ(GetCapture(), GridWindow());
  kyplat::AdvanceClock(300);
  Inject(kyplat::InputAction::kMouseMove, POINT{(from.x + to.x) / 2, (from.y + to.y) / 2});
  Inject(kyplat::InputAction::kMouseMove, to);
  Inject(kyplat::InputAction::kLeftUp, to);
  EXPECT_FALSE(grid.IsDragging());
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(WindowRect(*zero), at3);
  EXPECT_EQ(WindowRect(*three), at0);
  EXPECT_EQ(Preview(74), "{\"Code\":0,\"Data\":[3,1,2,0,4,5,6,7]}\n");

  // A release outside the grid ends the drag without a swap and frees the mouse.
  kyplat::AdvanceClock(1000);
  Inject(kyplat::InputAction::kLeftDown, CentreOnScreen(*grid.PaneAtPosition(1)));
  Inject(kyplat::InputAction::kLeftUp, POINT{width + 40, 10});
  EXPECT_FALSE(grid.IsDragging());
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(Preview(74), "{\"Code\":0,\"Data\":[3,1,2,0,4,5,6,7]}\n");
}

TEST_F(PreviewWindow, DraggingOnePaneOntoAnotherSwapsThem) {
  CreateGrid(R"({"bDragable":true,"showMode":11})");
  Preview(58, R"({"ShowMode":11})");  // rounds the pool up to 16 with fillers
  CPreViewDlg& grid = Grid();
  CBasicVideoDlg* three = grid.PaneAt(3);
  CBasicVideoDlg* five = grid.PaneAt(5);
  const RECT at3 = WindowRect(*three);
  const RECT at5 = WindowRect(*five);
  Drag(GridWindow(), 3, PointAt(at5));
  EXPECT_FALSE(grid.IsDragging());
  EXPECT_EQ(WindowRect(*three), at5);
  EXPECT_EQ(WindowRect(*five), at3);
  EXPECT_EQ(three->DisplayChannel(), 5);
  EXPECT_EQ(five->DisplayChannel(), 3);
  EXPECT_EQ(grid.PaneAtPosition(3), five);
  EXPECT_EQ(Preview(74), "{\"Code\":0,\"Data\":[0,1,2,5,4,3,6,7,8,9,10,11,12,13,14,15]}\n");

  // Dragging the moved pane back by its new position undoes it.
  Drag(GridWindow(), 5, PointAt(at3));
  EXPECT_EQ(WindowRect(*three), at3);
  Drag(GridWindow(), 3, PointAt(at5));
  Preview(73);
  EXPECT_EQ(Preview(74), "{\"Code\":0,\"Data\":[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]}\n");
  EXPECT_EQ(three->DisplayChannel(), 3);
  EXPECT_EQ(WindowRect(*three), at5);  // nothing moves before the next layout
  Preview(58, R"({"ShowMode":11})");
  EXPECT_EQ(WindowRect(*three), at3);
  EXPECT_EQ(WindowRect(*five), at5);
}

TEST_F(PreviewWindow, DragsThatChangeNothing) {
  struct Case {
    const char* name;
    const char* style;
    const char* before;  // a MainType 5 request sent first, or null
    int from;
    int to;  // target position; -1 a gap between panes; -2 outside the grid
  };
  constexpr const char* kFill = R"({"MainType":5,"SubType":58,"Data":{"ShowMode":11}})";
  const Case cases[] = {
      {"not draggable", R"({"showMode":1})", nullptr, 0, 1},
      {"one pane per page", R"({"bDragable":true,"showMode":0})", nullptr, 0, 0},
      {"zoom mode", R"({"bDragable":true,"showMode":1})", R"({"MainType":5,"SubType":29})", 0, 1},
      {"rectangle mode", R"({"bDragable":true,"showMode":1})", R"({"MainType":5,"SubType":117})", 0,
       1},
      {"onto a filler", R"({"bDragable":true,"showMode":11})", kFill, 2, 9},
      {"from a filler", R"({"bDragable":true,"showMode":11})", kFill, 12, 2},
      {"onto itself", R"({"bDragable":true,"showMode":1})", nullptr, 1, 1},
      {"into a gap", R"({"bDragable":true,"showMode":1})", nullptr, 0, -1},
      {"outside", R"({"bDragable":true,"showMode":1})", nullptr, 0, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    control = std::make_unique<TestControl>(width, height);
    CreateGrid(c.style);
    if (c.before) Send(c.before);
    CPreViewDlg& grid = Grid();
    std::vector<RECT> before;
    for (size_t i = 0; i < grid.PoolSize(); ++i) before.push_back(WindowRect(*grid.PaneAt(i)));
    LPARAM release = 0;
    if (c.to >= 0) {
      release = PointAt(WindowRect(*grid.PaneAtPosition(c.to)));
    } else if (c.to == -1) {
      // The gap right of pane 0.
      const RECT r = WindowRect(*grid.PaneAt(0));
      release = MAKELPARAM(static_cast<WORD>(r.right + 1), static_cast<WORD>(r.top + 5));
    } else {
      release = MAKELPARAM(static_cast<WORD>(width + 50), 10);
    }
    Drag(GridWindow(), c.from, release);
    EXPECT_FALSE(grid.IsDragging());
    for (size_t i = 0; i < grid.PoolSize(); ++i) {
      EXPECT_EQ(WindowRect(*grid.PaneAt(i)), before[i]) << i;
      EXPECT_EQ(grid.PaneAt(i)->DisplayChannel(), i);
    }
  }
}

TEST_F(PreviewWindow, FullScreenAndEscBack) {
  CreateGrid(R"({"showMode":1})");
  const HWND owner = (*control)->GetSafeHwnd();
  const RECT windowed = WindowRect(Grid());
  Preview(71, R"({"FullScreen":true})");
  Preview(71, R"({"FullScreen":true})");  // twice changes nothing
  kyplat::PumpUntilIdle();
  EXPECT_TRUE(Grid().IsFullScreen());
  EXPECT_EQ(GetParent(GridWindow()), nullptr);
  EXPECT_TRUE(Grid().IsWindowVisible());
  RECT screen;
  GetClientRect(GridWindow(), &screen);
  EXPECT_EQ(screen, (RECT{0, 0, 1920, 1080}));
  EXPECT_EQ(WindowRect(*Grid().PaneAt(3)), ExpectedSlots(10, 3)[3]);  // laid out over the screen
  EXPECT_EQ(WindowRect(*Grid().PaneAt(3)).right, 1910);

  kyplat::SimulateKey(VK_ESCAPE, true);
  kyplat::SimulateKey(VK_ESCAPE, false);
  const std::vector<std::string> events = control->TakeEvents();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0], "{\"MainType\":15,\"SubType\":50003}\n");
  EXPECT_FALSE(Grid().IsFullScreen());
  EXPECT_EQ(GetParent(GridWindow()), owner);
  EXPECT_EQ(WindowRect(Grid()), windowed);
  EXPECT_EQ(WindowRect(*Grid().PaneAt(3)), ExpectedSlots(10, 3)[3]);
  EXPECT_EQ(WindowRect(*Grid().PaneAt(3)).right, width - 10);

  // A double click toggles full screen once the page allowed it.
  PostMessageW(GridWindow(), WM_LBUTTONDBLCLK, 0, 0);
  kyplat::PumpUntilIdle();
  EXPECT_FALSE(Grid().IsFullScreen());
  Preview(102, R"({"bFullscreen":true})");
  PostMessageW(GridWindow(), WM_LBUTTONDBLCLK, 0, 0);
  kyplat::PumpUntilIdle();
  EXPECT_TRUE(Grid().IsFullScreen());
  PostMessageW(GridWindow(), WM_LBUTTONDBLCLK, 0, 0);
  kyplat::PumpUntilIdle();
  EXPECT_FALSE(Grid().IsFullScreen());
  EXPECT_EQ(WindowRect(Grid()), windowed);
}

TEST_F(PreviewWindow, CreatedByMainType62AndShownByMainType32) {
  EXPECT_EQ(Grid().GetSafeHwnd(), nullptr);  // the control's constructor makes no window
  ASSERT_EQ(Send(R"({"MainType":62,"SubType":68,"Data":{"Preview":{}}})"), "0");
  EXPECT_EQ(Grid().GetSafeHwnd(), nullptr);
  ASSERT_EQ(Send(R"({"MainType":62,"SubType":69,"Data":{"Preview":{"videoNums":4,"showMode":1}}})"),
            "0");
  ASSERT_NE(GridWindow(), nullptr);
  EXPECT_EQ(GetParent(GridWindow()), (*control)->GetSafeHwnd());
  EXPECT_FALSE(Grid().IsWindowVisible());
  EXPECT_EQ(WindowRect(Grid()), (RECT{0, 0, width, height}));
  EXPECT_EQ(Grid().PoolSize(), 4u);
  for (size_t i = 0; i < 4; ++i)
    EXPECT_EQ(GetParent(Grid().PaneAt(i)->GetSafeHwnd()), GridWindow());

  ASSERT_EQ(Send(R"({"MainType":32,"SubType":1})"), "0");
  EXPECT_TRUE(Grid().IsWindowVisible());
  for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(Grid().PaneAt(i)->IsWindowVisible()) << i;
  ASSERT_EQ(Send(R"({"MainType":32,"SubType":2})"), "0");
  EXPECT_FALSE(Grid().IsWindowVisible());
  EXPECT_FALSE(Grid().PaneAt(0)->IsWindowVisible());

  std::vector<HWND> windows{GridWindow()};
  for (size_t i = 0; i < 4; ++i) {
    windows.push_back(Grid().PaneAt(i)->GetSafeHwnd());
    windows.push_back(Grid().PaneAt(i)->RenderWindow());
  }
  EXPECT_EQ(Send(R"({"MainType":4})"), "0");
  for (HWND w : windows) EXPECT_FALSE(IsWindow(w));
}

}  // namespace
