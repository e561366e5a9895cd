// The pane's cursor through the window layer's input: the cross over the
// picture in zoom and rectangle modes, the cursor kept inside the pane while
// a press lasts, and let go again whatever ends the press.
#include "platform/vavedi/VaVediViewTestControl.h"
#include "platform/win/input.h"
#include "tests/video/pane_mouse_fixture.h"

namespace {

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

RECT Clip() {
  RECT r{};
  GetClipCursor(&r);
  return r;
}

const RECT kScreen{0, 0, 1920, 1080};

// The pane lies away from the screen's origin, so that screen and client
// coordinates differ; a title bar puts the picture below the pane's top.
class PaneCursor : public PaneMouse {
 protected:
  void SetUp() override {
    PaneMouse::SetUp();
    ClipCursor(nullptr);
    ::MoveWindow(parent->GetSafeHwnd(), 100, 60, 800, 600, FALSE);
    ::ShowWindow(parent->GetSafeHwnd(), SW_SHOW);
  }
  void TearDown() override {
    Inject(kyplat::InputAction::kLeftUp, POINT{0, 0});
    ClipCursor(nullptr);
    SetFocus(nullptr);
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    PaneMouse::TearDown();
  }
  CBasicVideoDlg& ShownPane(uint8_t channel) {
    CBasicVideoDlg& pane = MakePane(channel);
    PaneLook look = pane.Look();
    look.borderWidth = 1;
    look.titleShown = true;
    look.titleHeight = 20;
    pane.SetLook(look);
    pane.MoveWindow(RECT{40, 30, 323, 213}, FALSE);
    pane.ShowWindow(SW_SHOW);
    Take();
    return pane;
  }
  static POINT OnScreen(const CBasicVideoDlg& pane, POINT client) {
    ClientToScreen(pane.GetSafeHwnd(), &client);
    return client;
  }
  static void Inject(kyplat::InputAction action, POINT screen, int wheel = 0) {
    kyplat::InputEvent event;
    event.action = action;
    event.point = screen;
    event.wheelDelta = wheel;
    kyplat::InjectInput(event);
    kyplat::PumpUntilIdle();
  }
  // The render child's size at the pane's client origin, on the screen.
  static RECT PictureClip(const CBasicVideoDlg& pane) {
    RECT render;
    GetClientRect(pane.RenderWindow(), &render);
    const POINT origin = OnScreen(pane, POINT{0, 0});
    return RECT{origin.x, origin.y, origin.x + render.right, origin.y + render.bottom};
  }
  static RECT PaneOnScreen(const CBasicVideoDlg& pane) {
    RECT client;
    pane.GetClientRect(&client);
    const POINT origin = OnScreen(pane, POINT{0, 0});
    return RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
  }
};

// In either mode: the cross over the pane, the cursor held inside the
// picture's extent from the press, free again at the release.
TEST_F(PaneCursor, ModesShowTheCrossAndHoldTheCursorWhileDragging) {
  const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  const HCURSOR cross = LoadCursorW(nullptr, IDC_CROSS);
  for (const bool zoom : {true, false}) {
    SCOPED_TRACE(zoom ? "zoom mode" : "rectangle mode");
    CBasicVideoDlg& pane = ShownPane(static_cast<uint8_t>(zoom ? 1 : 2));
    Inject(kyplat::InputAction::kMouseMove, OnScreen(pane, POINT{50, 60}));
    EXPECT_EQ(GetCursor(), arrow) << "no mode: the default shape";
    if (zoom) {
      pane.ToggleZoomMode();
    } else {
      pane.SetRectMode(true);
    }
    Inject(kyplat::InputAction::kMouseMove, OnScreen(pane, POINT{60, 70}));
    EXPECT_EQ(GetCursor(), cross);
    EXPECT_TRUE(Same(Clip(), kScreen)) << "free before the press";

    Inject(kyplat::InputAction::kLeftDown, OnScreen(pane, POINT{60, 70}));
    const RECT held = PictureClip(pane);
    EXPECT_TRUE(Same(Clip(), held)) << Text(Clip()) << " instead of " << Text(held);
    // The hand goes far beyond the pane: the cursor stops at its edge.
    Inject(kyplat::InputAction::kMouseMove, POINT{1500, 1000});
    POINT at{};
    GetCursorPos(&at);
    EXPECT_EQ(at.x, held.right - 1);
    EXPECT_EQ(at.y, held.bottom - 1);
    Inject(kyplat::InputAction::kLeftUp, at);
    EXPECT_TRUE(Same(Clip(), kScreen)) << "free after the release";
    if (!zoom) {
      // The drag reached the edge of the held area and was reported.
      const std::vector<Json::Value> events = TakeEvents();
      ASSERT_FALSE(events.empty());
      EXPECT_EQ(events.back()["SubType"].asInt(), 117);
    }
    Take();
  }
}

// A press that never sees its release does not keep the cursor: the mode
// ending, the pane hiding or going let it go. A confinement that another
// window made is not the pane's to end.
TEST_F(PaneCursor, TheCursorIsLetGoWhenThePressCannotEnd) {
  using Panes = std::vector<std::unique_ptr<CBasicVideoDlg>>;
  struct Case {
    const char* name;
    bool zoom;
    void (*end)(Panes&, CBasicVideoDlg&);
  };
  const Case cases[] = {
      {"zoom mode ends", true, [](Panes&, CBasicVideoDlg& p) { p.ToggleZoomMode(); }},
      {"rectangle mode ends", false, [](Panes&, CBasicVideoDlg& p) { p.SetRectMode(false); }},
      {"the pane hides", true, [](Panes&, CBasicVideoDlg& p) { p.ShowWindow(SW_HIDE); }},
      {"the pane goes", false, [](Panes& all, CBasicVideoDlg&) { all.pop_back(); }},
  };
  for (const Case& c : cases) {
    CBasicVideoDlg& pane = ShownPane(3);
    if (c.zoom) {
      pane.ToggleZoomMode();
    } else {
      pane.SetRectMode(true);
    }
    Inject(kyplat::InputAction::kLeftDown, OnScreen(pane, POINT{60, 70}));
    ASSERT_TRUE(Same(Clip(), PictureClip(pane))) << c.name;
    c.end(panes, pane);
    EXPECT_TRUE(Same(Clip(), kScreen)) << c.name;
    Inject(kyplat::InputAction::kLeftUp, POINT{10, 10});
    panes.clear();
    Take();
  }
  // Another window's confinement outlives a pane that hides or goes.
  CBasicVideoDlg& pane = ShownPane(4);
  const RECT other{0, 0, 50, 50};
  ClipCursor(&other);
  pane.ShowWindow(SW_HIDE);
  panes.clear();
  EXPECT_TRUE(Same(Clip(), other));
}

// A fisheye pane holds the cursor inside its window while the view is
// steered, takes the keyboard focus, and reads the wheel's screen point in
// its own coordinates; a grabbed position mark holds the cursor too.
TEST_F(PaneCursor, FisheyePressAndMarksHoldTheCursorInsideThePane) {
  CBasicVideoDlg& pane = ShownPane(0);
  StartWithPicture(pane, 1);
  Inject(kyplat::InputAction::kLeftDown, OnScreen(pane, POINT{30, 40}));
  EXPECT_TRUE(Same(Clip(), PaneOnScreen(pane))) << Text(Clip());
  EXPECT_EQ(GetFocus(), pane.GetSafeHwnd());
  Inject(kyplat::InputAction::kLeftUp, OnScreen(pane, POINT{30, 40}));
  EXPECT_TRUE(Same(Clip(), kScreen));

  RECT client;
  pane.GetClientRect(&client);
  Inject(kyplat::InputAction::kWheel, OnScreen(pane, POINT{100, 50}), -120);
  VaVediTestViewInfo view{};
  VaVediTestGetViewInfo(pane.PlayInstance(), &view);
  const VaVediFishControlInfo wheel = view.lastFish;
  EXPECT_EQ(wheel.action, 1u);
  EXPECT_FLOAT_EQ(wheel.x, 100.0F / static_cast<float>(client.right));
  EXPECT_FLOAT_EQ(wheel.y, 50.0F / static_cast<float>(client.bottom));
  pane.StopPreview();

  // Mark 1 at the picture's centre.
  Json::Value request;
  request["Channel"] = 0;
  for (int i = 0; i < 4; ++i) {
    Json::Value entry;
    entry["x"] = 0;
    entry["y"] = 0;
    entry["w"] = 1000;
    entry["h"] = 1000;
    request["posArr"].append(entry);
  }
  pane.SetFishEyePositions(request);
  const POINT centre{client.right / 2, client.bottom / 2};
  Inject(kyplat::InputAction::kLeftDown, OnScreen(pane, POINT{centre.x, centre.y + 20}));
  EXPECT_EQ(pane.GrabbedMark(), 1);
  EXPECT_TRUE(Same(Clip(), PaneOnScreen(pane))) << Text(Clip());
  Inject(kyplat::InputAction::kLeftUp, OnScreen(pane, POINT{centre.x, centre.y + 20}));
  EXPECT_EQ(pane.GrabbedMark(), -1);
  EXPECT_TRUE(Same(Clip(), kScreen));
}

}  // namespace
