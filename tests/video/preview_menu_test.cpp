// The stream menu request (MainType 5 SubType 50005) opens the pane's menu
// only in answer to a person's right click on that pane: the click is the
// pane's latest input and less than a second old, and one click opens one
// menu, at the pointer. Whatever it does, the request answers the default.
#include <vector>

#include "platform/win/popup_menu.h"
#include "tests/video/preview_grid_fixture.h"

namespace preview_menu {
namespace {

struct Shown {
  POINT at;
  HWND owner;
};
std::vector<Shown> g_shown;

bool KeepShown(const std::vector<kyplat::MenuItemInfo>&, POINT at, HWND owner) {
  g_shown.push_back(Shown{at, owner});
  return true;
}

class PreviewMenu : public PreviewGridTest {
 protected:
  void SetUp() override {
    PreviewGridTest::SetUp();
    ::MoveWindow(control->frame, 200, 100, width, height, FALSE);
    CreateGrid(R"({"showMode":1})");
    g_shown.clear();
    kyplat::SetMenuPresenter(&KeepShown);
  }
  void TearDown() override {
    kyplat::SetMenuPresenter(nullptr);
    PreviewGridTest::TearDown();
  }
  void RightClick(int pane) {
    InjectMouse(kyplat::InputAction::kRightDown, CentreOf(pane));
    InjectMouse(kyplat::InputAction::kRightUp, CentreOf(pane));
  }

 public:  // for the cases' steps
  POINT CentreOf(int pane) {
    const HWND hwnd = Grid().PaneAt(static_cast<size_t>(pane))->GetSafeHwnd();
    RECT r;
    GetClientRect(hwnd, &r);
    POINT p{r.right / 2, r.bottom / 2};
    ClientToScreen(hwnd, &p);
    return p;
  }

 protected:
  // The request as the page sends it; answers whether a menu opened.
  bool AskForMenu(int pane) {
    const size_t before = g_shown.size();
    EXPECT_EQ(Preview(50005, "{\"Channel\":" + std::to_string(pane) + ",\"Mainstream\":1}"),
              "{\"Code\":3,\"Data\":\"null\"}\n");
    return g_shown.size() > before;
  }
};

TEST_F(PreviewMenu, OpensOnlyForARecentRightClickOnThatPane) {
  struct Case {
    const char* name;
    void (*between)(PreviewMenu&);  // after the right click on pane 1
    int asked;                      // the pane the request names
    bool opens;
    bool thenPane1;  // whether a request for pane 1 opens its menu next
  };
  const Case cases[] = {
      {"at once", [](PreviewMenu&) {}, 1, true, false},
      {"another pane named", [](PreviewMenu&) {}, 2, false, true},
      {"a second later", [](PreviewMenu&) { kyplat::AdvanceClock(kMenuClickMs); }, 1, false, false},
      {"just under a second", [](PreviewMenu&) { kyplat::AdvanceClock(kMenuClickMs - 1); }, 1, true,
       false},
      {"after a left click on it",
       [](PreviewMenu& t) {
         InjectMouse(kyplat::InputAction::kLeftDown, t.CentreOf(1));
         InjectMouse(kyplat::InputAction::kLeftUp, t.CentreOf(1));
       },
       1, false, false},
      {"after moves over it",
       [](PreviewMenu& t) {
         const POINT c = t.CentreOf(1);
         InjectMouse(kyplat::InputAction::kMouseMove, POINT{c.x + 7, c.y + 3});
       },
       1, true, false},
  };
  ASSERT_FALSE(AskForMenu(1)) << "no click at all";
  for (const Case& c : cases) {
    RightClick(1);
    c.between(*this);
    EXPECT_EQ(AskForMenu(c.asked), c.opens) << c.name;
    EXPECT_EQ(AskForMenu(1), c.thenPane1) << c.name << ": one click, one menu at most";
    kyplat::AdvanceClock(1000);  // the next click is no double click
  }
  // Each menu opened at the pointer, owned by the pane clicked.
  const POINT centre = CentreOf(1);
  const POINT expected[] = {centre, centre, centre, POINT{centre.x + 7, centre.y + 3}};
  ASSERT_EQ(g_shown.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(g_shown[i].owner, Grid().PaneAt(1)->GetSafeHwnd()) << i;
    EXPECT_EQ(g_shown[i].at.x, expected[i].x) << i;
    EXPECT_EQ(g_shown[i].at.y, expected[i].y) << i;
  }
}

// A right click that does something else (zoom mode: back to the whole
// picture) asks for no menu, and the page gets none.
TEST_F(PreviewMenu, ARightClickInZoomModeOpensNone) {
  ASSERT_EQ(Preview(29), "{\"Code\":0,\"Data\":\"null\"}\n");
  RightClick(0);
  EXPECT_FALSE(AskForMenu(0));
  ASSERT_EQ(Preview(29), "{\"Code\":0,\"Data\":\"null\"}\n");
  RightClick(0);
  EXPECT_TRUE(AskForMenu(0));
}

}  // namespace
}  // namespace preview_menu
