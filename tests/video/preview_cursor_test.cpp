// The grid's cursor through the window layer's input: the drag cursor once a
// press on a pane has lasted, the arrow again when the drag ends, and the
// drop found by the cursor's place on the screen.
#include "platform/win/input.h"
#include "resources/cursor_resources.h"
#include "tests/video/preview_grid_fixture.h"

namespace {

// The control lies away from the screen's origin: screen and client
// coordinates differ.
class PreviewCursor : public PreviewGridTest {
 protected:
  void SetUp() override {
    PreviewGridTest::SetUp();
    ::MoveWindow(control->frame, 200, 100, width, height, FALSE);
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    CreateGrid(R"({"bDragable":true,"showMode":1})");
  }
  void TearDown() override {
    InjectMouse(kyplat::InputAction::kLeftUp, POINT{0, 0});
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    PreviewGridTest::TearDown();
  }
  POINT CentreOf(int position) {
    RECT r;
    GetClientRect(Grid().PaneAtPosition(position)->GetSafeHwnd(), &r);
    POINT p{r.right / 2, r.bottom / 2};
    ClientToScreen(Grid().PaneAtPosition(position)->GetSafeHwnd(), &p);
    return p;
  }
};

TEST_F(PreviewCursor, TheDragCursorShowsWhileAPaneIsDragged) {
  const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  const HCURSOR drag = LoadCursorW(KyVideoResources(), MAKEINTRESOURCEW(kDragCursorId));
  ASSERT_NE(drag, nullptr);
  struct Case {
    const char* name;
    int from;
    bool outside;  // released beyond the grid
    const char* order;
  };
  const Case cases[] = {
      {"dropped on pane 3", 0, false, "[3,1,2,0,4,5,6,7]"},
      {"let go outside the grid", 1, true, "[3,1,2,0,4,5,6,7]"},
  };
  for (const Case& c : cases) {
    const POINT from = CentreOf(c.from);
    const POINT to = c.outside ? POINT{200 + width + 40, 150} : CentreOf(3);
    InjectMouse(kyplat::InputAction::kLeftDown, from);
    ASSERT_TRUE(Grid().IsDragging()) << c.name;
    kyplat::AdvanceClock(150);
    InjectMouse(kyplat::InputAction::kMouseMove, POINT{from.x + 5, from.y});
    EXPECT_EQ(GetCursor(), arrow) << c.name << ": a short press is no drag yet";
    kyplat::AdvanceClock(100);
    InjectMouse(kyplat::InputAction::kMouseMove, POINT{(from.x + to.x) / 2, (from.y + to.y) / 2});
    EXPECT_EQ(GetCursor(), drag) << c.name;
    InjectMouse(kyplat::InputAction::kLeftUp, to);
    EXPECT_FALSE(Grid().IsDragging()) << c.name;
    EXPECT_EQ(GetCursor(), arrow) << c.name;
    EXPECT_EQ(Preview(74), std::string("{\"Code\":0,\"Data\":") + c.order + "}\n") << c.name;
    kyplat::AdvanceClock(1000);  // the next press is no double click
  }
}

}  // namespace
