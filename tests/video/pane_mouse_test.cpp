#include <gtest/gtest.h>

#include "base/event_path.h"
#include "platform/daded/DaDedTestControl.h"
#include "platform/gdi/menu_picture.h"
#include "platform/gdi/wingdi.h"
#include "platform/vavedi/VaVediTestControl.h"
#include "platform/vavedi/VaVediViewTestControl.h"
#include "platform/win/input.h"
#include "platform/win/popup_menu.h"
#include "tests/video/pane_mouse_fixture.h"

namespace pane_mouse {
namespace {

constexpr UINT kPaneClick = WM_USER + 4;

std::vector<UINT> Messages(const std::vector<Posted>& posted) {
  std::vector<UINT> out;
  for (const Posted& p : posted) out.push_back(p.msg);
  return out;
}

int EventCode(const Posted& p) {
  Json::Value root;
  Json::Reader().parse(p.event, root);
  return root["SubType"].asInt();
}

Json::Value EventData(const Posted& p) {
  Json::Value root;
  Json::Reader().parse(p.event, root);
  return root["Data"];
}

VaVediTestViewInfo View(const CBasicVideoDlg& pane) {
  VaVediTestViewInfo info{};
  VaVediTestGetViewInfo(pane.PlayInstance(), &info);
  return info;
}

TEST_F(PaneMouse, ClicksPostTheirEventsAndAreForwarded) {
  CBasicVideoDlg& pane = MakePane(3);
  pane.SetDisplayChannel(5);
  Mouse(pane, WM_LBUTTONDOWN, 30, 40, 1);
  auto posted = Take();
  ASSERT_EQ(Messages(posted), (std::vector<UINT>{kPaneClick, WM_WEB_EVENT, WM_LBUTTONDOWN}));
  EXPECT_EQ(posted[0].wParam, 5u);
  EXPECT_EQ(posted[1].event, "{\"Data\":{\"Channel\":3},\"MainType\":1,\"SubType\":50000}\n");
  EXPECT_EQ(posted[2].lParam, MAKELPARAM(30, 40));

  // A right click asks the page for the menu and is not forwarded.
  Mouse(pane, WM_RBUTTONUP, 30, 40);
  posted = Take();
  ASSERT_EQ(Messages(posted), std::vector<UINT>{WM_WEB_EVENT});
  EXPECT_EQ(EventCode(posted[0]), 50005);

  // A double click reports its point in the render area and the area.
  PaneLook look = pane.Look();
  look.titleShown = true;
  look.titleHeight = 20;
  pane.SetLook(look);
  Mouse(pane, WM_LBUTTONDBLCLK, 50, 70);
  posted = Take();
  ASSERT_EQ(Messages(posted), (std::vector<UINT>{WM_WEB_EVENT, WM_LBUTTONDBLCLK}));
  const Json::Value data = EventData(posted[0]);
  EXPECT_EQ(EventCode(posted[0]), 50001);
  EXPECT_EQ(data["point"]["x"].asInt(), 50);
  EXPECT_EQ(data["point"]["y"].asInt(), 50);
  EXPECT_EQ(data["rect"]["right"].asInt(), pane.RenderChild().GetSafeHwnd() ? 283 : 0);
}

// Through the window layer a click over the picture reaches the pane: its
// render child is disabled, so the pane gets the mouse in its own client
// coordinates, and two quick clicks make a double click.
TEST_F(PaneMouse, InjectedClicksOverThePictureReachThePane) {
  CBasicVideoDlg& pane = MakePane(3);
  PaneLook look = pane.Look();
  look.titleShown = true;
  look.titleHeight = 20;
  pane.SetLook(look);
  ::ShowWindow(parent->GetSafeHwnd(), SW_SHOW);
  pane.ShowWindow(SW_SHOW);
  Take();
  POINT at{50, 70};
  ASSERT_TRUE(ClientToScreen(pane.GetSafeHwnd(), &at));
  ASSERT_EQ(WindowFromPoint(at), pane.GetSafeHwnd());
  for (kyplat::InputAction action :
       {kyplat::InputAction::kLeftDown, kyplat::InputAction::kLeftUp,
        kyplat::InputAction::kLeftDown, kyplat::InputAction::kLeftUp}) {
    kyplat::InputEvent event;
    event.action = action;
    event.point = at;
    kyplat::InjectInput(event);
    kyplat::PumpUntilIdle();
  }
  const std::vector<Json::Value> events = TakeEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["SubType"].asInt(), 50000);
  EXPECT_EQ(events[1]["SubType"].asInt(), 50001);
  EXPECT_EQ(events[1]["Data"]["point"]["x"].asInt(), 50);
  EXPECT_EQ(events[1]["Data"]["point"]["y"].asInt(), 50);  // below the title bar
}

TEST_F(PaneMouse, RectangleModeReportsTheDragInReferenceSpace) {
  CBasicVideoDlg& pane = MakePane(2);
  pane.SetRectMode(true);
  RECT render;
  pane.RenderChildWnd().GetClientRect(&render);
  ASSERT_GT(render.right, 0);
  ASSERT_GT(render.bottom, 0);

  struct Case {
    int x0, y0, x1, y1;
  };
  // Dragged down-right, up-left (normalised), and across the whole area.
  const Case cases[] = {{10, 20, 110, 90}, {110, 90, 10, 20}, {0, 0, render.right, render.bottom}};
  for (const Case& c : cases) {
    Mouse(pane, WM_LBUTTONDOWN, c.x0, c.y0, 1);
    Mouse(pane, WM_MOUSEMOVE, c.x1, c.y1, 1);
    const RECT drag = pane.DragRect();
    EXPECT_EQ(drag.right, c.x1);
    EXPECT_EQ(drag.bottom, c.y1);
    Mouse(pane, WM_LBUTTONUP, c.x1, c.y1);
    auto events = TakeEvents();
    ASSERT_FALSE(events.empty());
    const Json::Value& last = events.back();
    ASSERT_EQ(last["SubType"].asInt(), 117);
    const double fx = 704.0 / render.right;
    const double fy = 576.0 / render.bottom;
    const int left = std::min(c.x0, c.x1);
    const int top = std::min(c.y0, c.y1);
    EXPECT_EQ(last["Data"]["x"].asInt(), static_cast<int>(left * fx));
    EXPECT_EQ(last["Data"]["y"].asInt(), static_cast<int>(top * fy));
    EXPECT_EQ(last["Data"]["w"].asInt(), static_cast<int>(std::abs(c.x1 - c.x0) * fx));
    EXPECT_EQ(last["Data"]["h"].asInt(), static_cast<int>(std::abs(c.y1 - c.y0) * fy));
    EXPECT_LE(last["Data"]["w"].asInt(), 704);
    EXPECT_LE(last["Data"]["h"].asInt(), 576);
    const RECT after = pane.DragRect();
    EXPECT_EQ(after.right - after.left, 0);
  }

  // A double click posts 50001; the release after it reports nothing.
  Mouse(pane, WM_LBUTTONDOWN, 10, 10, 1);
  // A press that starts a drag does not move the selection.
  EXPECT_EQ(Messages(Take()), (std::vector<UINT>{WM_WEB_EVENT, WM_LBUTTONDOWN}));
  Mouse(pane, WM_LBUTTONDBLCLK, 10, 10);
  Take();
  Mouse(pane, WM_LBUTTONUP, 60, 60);
  auto posted = Take();
  EXPECT_EQ(Messages(posted), std::vector<UINT>{WM_LBUTTONUP});
  // In rectangle mode a right click does nothing and is not forwarded.
  Mouse(pane, WM_RBUTTONUP, 60, 60);
  EXPECT_TRUE(Take().empty());
}

TEST_F(PaneMouse, ZoomCutsTheSourcePictureAndNests) {
  CBasicVideoDlg& pane = MakePane(1);
  pane.SetKeepAspect(1);
  StartWithPicture(pane);
  int pw = 0;
  int ph = 0;
  ASSERT_EQ(VaVediGetPlayPicSize(pane.PlayInstance(), &pw, &ph), 0);
  ASSERT_GT(pw, 0);
  RECT render;
  pane.RenderChildWnd().GetClientRect(&render);
  const double W = render.right;
  const double H = render.bottom;

  pane.ToggleZoomMode();
  VaVediTestCall call{};
  ASSERT_TRUE(VaVediTestGetCall("VaVediRenderActualProportion", -1, &call));
  EXPECT_EQ(call.args[1], 0);  // stretched while zooming

  // 9 pixels wide: dropped, and the release is not forwarded.
  VaVediTestClearCalls();
  Mouse(pane, WM_LBUTTONDOWN, 10, 10, 1);
  Mouse(pane, WM_MOUSEMOVE, 19, 60, 1);
  Take();
  Mouse(pane, WM_LBUTTONUP, 19, 60);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(VaVediTestCallCount("VaVediAdjustViewArea"), 0);

  // First zoom: the area of the drag.
  Mouse(pane, WM_LBUTTONDOWN, 20, 30, 1);
  Mouse(pane, WM_MOUSEMOVE, 120, 130, 1);
  Mouse(pane, WM_LBUTTONUP, 120, 130);
  VaVediTestViewInfo view = View(pane);
  EXPECT_EQ(view.cutLeft, static_cast<int>(20 / W * pw));
  EXPECT_EQ(view.cutRight, static_cast<int>((1 - 120 / W) * pw));
  EXPECT_EQ(view.cutTop, static_cast<int>(30 / H * ph));
  EXPECT_EQ(view.cutBottom, static_cast<int>((1 - 130 / H) * ph));
  EXPECT_EQ(Messages(Take()).back(), static_cast<UINT>(WM_LBUTTONUP));

  // A zoom inside it cuts further.
  const VaVediTestViewInfo first = view;
  Mouse(pane, WM_LBUTTONDOWN, 50, 50, 1);
  Mouse(pane, WM_MOUSEMOVE, 150, 150, 1);
  Mouse(pane, WM_LBUTTONUP, 150, 150);
  view = View(pane);
  EXPECT_GT(view.cutLeft, first.cutLeft);
  EXPECT_GT(view.cutTop, first.cutTop);
  EXPECT_GT(view.cutRight, first.cutRight);
  EXPECT_GT(view.cutBottom, first.cutBottom);
  const RECT zoom = pane.ZoomRect();
  const float fx = 100.0F / static_cast<float>(W);
  EXPECT_EQ(zoom.left, 20 + static_cast<int>(50 * fx));

  // A right click goes back to the whole picture, still zooming.
  Take();
  Mouse(pane, WM_RBUTTONUP, 5, 5);
  view = View(pane);
  EXPECT_EQ(view.cutLeft + view.cutRight + view.cutTop + view.cutBottom, 0);
  EXPECT_TRUE(pane.ZoomMode());
  EXPECT_TRUE(Take().empty());

  // Off: the aspect comes back.
  pane.ToggleZoomMode();
  ASSERT_TRUE(VaVediTestGetCall("VaVediRenderActualProportion", -1, &call));
  EXPECT_EQ(call.args[1], 1);
  EXPECT_FALSE(pane.ZoomMode());
}

// Closing the stream forgets the zoom area (the modes stay): after a stream
// switch the next drag zooms into the whole picture, not into the old area.
TEST_F(PaneMouse, ClosingTheStreamEmptiesTheZoomRectangle) {
  CBasicVideoDlg& pane = MakePane(1);
  StartWithPicture(pane);
  pane.ToggleZoomMode();
  RECT render;
  pane.RenderChildWnd().GetClientRect(&render);
  const double W = render.right;
  const double H = render.bottom;
  auto zoom = [&] {
    Mouse(pane, WM_LBUTTONDOWN, 20, 30, 1);
    Mouse(pane, WM_MOUSEMOVE, 120, 130, 1);
    Mouse(pane, WM_LBUTTONUP, 120, 130);
    int pw = 0;
    int ph = 0;
    VaVediGetPlayPicSize(pane.PlayInstance(), &pw, &ph);
    const VaVediTestViewInfo view = View(pane);
    EXPECT_GT(pw, 0);
    EXPECT_EQ(view.cutLeft, static_cast<int>(20 / W * pw));
    EXPECT_EQ(view.cutRight, static_cast<int>((1 - 120 / W) * pw));
    EXPECT_EQ(view.cutTop, static_cast<int>(30 / H * ph));
    EXPECT_EQ(view.cutBottom, static_cast<int>((1 - 130 / H) * ph));
  };
  zoom();
  // The stream menu's choice as the page answers it: stop, then start anew.
  ASSERT_EQ(pane.SetStreamType(1), 0);
  DaDedTestStepStreams(pane.PreviewHandle(), 1);
  DaDedTestWaitIdle(pane.PreviewHandle(), 5000);
  ASSERT_EQ(VaVediTestWaitFramesDone(pane.PlayInstance(), 1, 5000), 1);
  EXPECT_TRUE(pane.ZoomMode());
  const RECT zoomRect = pane.ZoomRect();
  EXPECT_EQ(zoomRect.right - zoomRect.left, 0);
  zoom();
  pane.ToggleZoomMode();

  // Rectangle mode keeps the last reported rectangle until the stream closes.
  pane.SetRectMode(true);
  Mouse(pane, WM_LBUTTONDOWN, 10, 20, 1);
  Mouse(pane, WM_MOUSEMOVE, 110, 90, 1);
  Mouse(pane, WM_LBUTTONUP, 110, 90);
  ASSERT_GT(pane.ZoomRect().right, 0);
  pane.StopPreview();
  EXPECT_TRUE(pane.RectMode());
  EXPECT_EQ(pane.ZoomRect().right, 0);
}

TEST_F(PaneMouse, ZoomWithoutAPictureSizeChangesNothing) {
  CBasicVideoDlg& pane = MakePane(1);
  ASSERT_EQ(pane.StartPreview(deviceId, 0), 0);  // no picture decoded yet
  VaVediTestClearCalls();
  EXPECT_EQ(pane.ApplyZoomRect(RECT{10, 10, 100, 100}, 283, 183), 1);
  EXPECT_EQ(VaVediTestCallCount("VaVediAdjustViewArea"), 0);
  EXPECT_EQ(pane.ApplyZoomRect(RECT{10, 10, 100, 100}, 0, 183), 0);
  VaVediTestCall call{};
  ASSERT_TRUE(VaVediTestGetCall("VaVediAdjustViewArea", -1, &call));
  EXPECT_EQ(call.args[1] + call.args[2] + call.args[3] + call.args[4], 0);
}

std::vector<std::pair<UINT_PTR, bool>> MenuItems() {
  std::vector<std::pair<UINT_PTR, bool>> out;
  for (const auto& item : kyplat::LastTrackedMenu()) {
    out.emplace_back(item.id, (item.flags & MF_CHECKED) != 0);
  }
  return out;
}

TEST_F(PaneMouse, StreamMenuItemsAndChoices) {
  CBasicVideoDlg& pane = MakePane(4);
  using Items = std::vector<std::pair<UINT_PTR, bool>>;
  pane.ShowContextMenu(Json::Value(Json::objectValue));
  EXPECT_EQ(MenuItems(), (Items{{30000, false}, {30001, false}, {30002, false}}));
  pane.SetFullScreen(true);
  pane.ShowContextMenu(Json::Value(Json::objectValue));
  EXPECT_EQ(MenuItems(),
            (Items{{30000, false}, {30001, false}, {30002, false}, {0, false}, {30006, false}}));
  pane.SetFullScreen(false);

  pane.SetStreamType(1);
  StartWithPicture(pane);
  Json::Value options;
  options["Mainstream"] = 1;
  options["Substream"] = 1;
  options["Mobilestream"] = 0;
  kyplat::QueueMenuChoice(30004);
  pane.ShowContextMenu(options);
  EXPECT_EQ(MenuItems(), (Items{{30000, false},
                                {30001, false},
                                {30002, false},
                                {0, false},
                                {30003, false},
                                {30004, true},
                                {0, false},
                                {30007, false}}));
  // The choice arrives as a command and becomes event 8.
  Take();
  struct Case {
    UINT command;
    int code;
    const char* data;
  };
  const Case cases[] = {
      {30000, 8, R"({"All":1,"Channel":4,"stream":0})"},
      {30002, 8, R"({"All":1,"Channel":4,"stream":2})"},
      {30004, 8, R"({"All":0,"Channel":4,"stream":1})"},
      {30006, 71, R"({"Channel":4,"fullscreen":0})"},
      {30007, 107, R"({"Channel":4,"Flag":1})"},
      {30007, 107, R"({"Channel":4,"Flag":0})"},
  };
  for (const Case& c : cases) {
    kyplat::QueueMenuChoice(c.command);
    pane.SetFullScreen(true);
    pane.ShowContextMenu(options);
    auto posted = Take();
    ASSERT_EQ(posted.size(), 1u) << c.command;
    EXPECT_EQ(EventCode(posted[0]), c.code);
    Json::Value expected;
    Json::Reader().parse(c.data, expected);
    EXPECT_EQ(EventData(posted[0]), expected) << c.command;
  }
  // Dismissed, or a choice that is not in the menu: nothing.
  kyplat::QueueMenuChoice(30005);
  pane.ShowContextMenu(options);
  pane.ShowContextMenu(options);
  EXPECT_TRUE(Take().empty());
  // An answer by place counts the entries a person sees: the fourth is
  // "MainStream", after the three "All" items and a separator; none beyond
  // the last, and 0, choose nothing.
  for (size_t place : {size_t{0}, size_t{7}, size_t{4}}) {
    kyplat::QueueMenuChoiceAt(place);
    pane.SetFullScreen(false);
    pane.ShowContextMenu(options);
  }
  auto posted = Take();
  ASSERT_EQ(posted.size(), 1u);
  Json::Value mainStream;
  Json::Reader().parse(R"({"All":0,"Channel":4,"stream":0})", mainStream);
  EXPECT_EQ(EventData(posted[0]), mainStream);
  // The page's answer to event 8 switches the stream.
  EXPECT_EQ(pane.SetStreamType(0), 0);
  EXPECT_EQ(pane.StreamType(), 0u);
  EXPECT_TRUE(pane.HasStream());
}

// A presenter that keeps what it was given and the menu's picture.
struct Presented {
  int calls = 0;
  POINT at;
  HWND owner = nullptr;
  kyplat::MenuPicture picture;
};
Presented g_presented;

bool KeepPresented(const std::vector<kyplat::MenuItemInfo>& items, POINT at, HWND owner) {
  ++g_presented.calls;
  g_presented.at = at;
  g_presented.owner = owner;
  g_presented.picture = kyplat::DrawMenuPicture(items, owner);
  return true;
}

// Shown to a person, the stream menu opens at the cursor and looks as its
// items draw themselves; the entry picked later arrives as the command.
TEST_F(PaneMouse, AShownStreamMenuDrawsItsItems) {
  CBasicVideoDlg& pane = MakePane(4);
  pane.SetStreamType(1);
  StartWithPicture(pane);
  Json::Value options;
  options["Mainstream"] = 1;
  options["Substream"] = 1;
  g_presented = Presented{};
  kyplat::SetMenuPresenter(&KeepPresented);
  ::SetCursorPos(300, 200);
  pane.ShowContextMenu(options);
  // A queued choice still answers the menu itself.
  kyplat::QueueMenuChoice(30000);
  pane.ShowContextMenu(options);
  kyplat::SetMenuPresenter(nullptr);
  EXPECT_EQ(TakeEvents().size(), 1u);
  ASSERT_EQ(g_presented.calls, 1);
  EXPECT_EQ(g_presented.at.x, 300);
  EXPECT_EQ(g_presented.at.y, 200);
  EXPECT_EQ(g_presented.owner, pane.GetSafeHwnd());

  // All MainStream, All SubStream, All MobileStream, a separator, MainStream,
  // SubStream (marked), a separator, Show Bit Rate.
  const kyplat::MenuPicture& picture = g_presented.picture;
  ASSERT_EQ(picture.entries.size(), 8u);
  EXPECT_GE(picture.width, 100);
  const int heights[] = {20, 20, 20, 4, 20, 20, 4, 20};
  int top = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(picture.entries[i].top, top) << i;
    top += heights[i];
    EXPECT_EQ(picture.entries[i].bottom, top) << i;
    EXPECT_EQ(picture.entries[i].pickable, heights[i] == 20) << i;
  }
  EXPECT_EQ(picture.height, 128);
  const auto& entry = [&](int i) { return picture.entries[static_cast<std::size_t>(i)]; };
  // Light pixels in a rectangle: a check mark or text.
  const auto white = [](const kyplat::Pixels& p, int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) {
        const COLORREF c = p.ColorAt(x, y);
        count += GetRValue(c) + GetGValue(c) + GetBValue(c) > 600;
      }
    }
    return count;
  };
  const kyplat::Pixels& plain = picture.plain;
  const kyplat::Pixels& lit = picture.highlighted;
  EXPECT_EQ(plain.ColorAt(60, entry(0).top), RGB(105, 105, 105));   // the ground
  EXPECT_EQ(plain.ColorAt(8, entry(0).top + 10), RGB(78, 78, 78));  // the strip
  EXPECT_GT(white(plain, 18, entry(0).top, picture.width, entry(0).bottom), 20) << "the text";
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(white(plain, picture.width - 3, entry(i).top, picture.width, entry(i).bottom), 0)
        << "the text of item " << i << " is whole";
  }
  EXPECT_EQ(plain.ColorAt(50, entry(3).top + 2), RGB(197, 194, 184));  // the separator's line
  EXPECT_GT(white(plain, 2, entry(5).top + 2, 16, entry(5).top + 16), 5) << "SubStream's mark";
  EXPECT_EQ(white(plain, 2, entry(4).top + 2, 16, entry(4).top + 16), 0) << "MainStream's";
  EXPECT_EQ(lit.ColorAt(60, entry(0).top), RGB(0, 45, 98));  // highlighted
  EXPECT_EQ(lit.ColorAt(8, entry(5).top + 18), RGB(0, 45, 98));
  EXPECT_GT(white(lit, 2, entry(5).top + 2, 16, entry(5).top + 16), 5);
  EXPECT_EQ(lit.ColorAt(50, entry(3).top + 2), RGB(197, 194, 184)) << "a separator stays";

  // The person picks SubStream.
  ::PostMessageW(pane.GetSafeHwnd(), WM_COMMAND, entry(5).id, 0);
  const std::vector<Json::Value> events = TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  Json::Value subStream;
  Json::Reader().parse(R"({"All":0,"Channel":4,"stream":1})", subStream);
  EXPECT_EQ(events[0]["SubType"].asInt(), 8);
  EXPECT_EQ(events[0]["Data"], subStream);
}

TEST_F(PaneMouse, SelectionMovesTheSound) {
  CBasicVideoDlg& pane = MakePane(1);
  pane.SetSoundWanted(true);
  StartWithPicture(pane);
  pane.SetSelected(true);
  VaVediTestInstanceInfo info{};
  ASSERT_TRUE(VaVediTestGetInstanceInfo(pane.PlayInstance(), &info));
  EXPECT_EQ(info.soundOpen, 1);
  pane.SetSelected(false);
  ASSERT_TRUE(VaVediTestGetInstanceInfo(pane.PlayInstance(), &info));
  EXPECT_EQ(info.soundOpen, 0);
}

}  // namespace
}  // namespace pane_mouse

namespace pane_mouse {
namespace {

// Plays one more frame and waits until it is shown.
void PlayOneFrame(const CBasicVideoDlg& pane) {
  VaVediTestInstanceInfo info{};
  VaVediTestGetInstanceInfo(pane.PlayInstance(), &info);
  DaDedTestStepStreams(pane.PreviewHandle(), 1);
  DaDedTestWaitIdle(pane.PreviewHandle(), 5000);
  ASSERT_EQ(VaVediTestWaitFramesDone(pane.PlayInstance(),
                                     info.framesRendered + info.framesDropped + 1, 5000),
            1);
}

// White pixels of the upper half of the window, above the on-screen text.
int WhitePixels(HWND window) {
  RECT client;
  ::GetClientRect(window, &client);
  HDC dc = GetDC(window);
  int white = 0;
  for (int y = 0; y < client.bottom / 2; y += 2) {
    for (int x = 0; x < client.right; x += 2) {
      if (GetPixel(dc, x, y) == RGB(255, 255, 255)) ++white;
    }
  }
  ReleaseDC(window, dc);
  return white;
}

TEST_F(PaneMouse, ZoomedPlayShowsOnlyTheChosenArea) {
  CBasicVideoDlg& pane = MakePane(1);
  // Shown: a hidden window draws nowhere, as on Windows.
  pane.ShowWindow(SW_SHOW);
  StartWithPicture(pane);
  // The whole card carries white text at its top left.
  EXPECT_GT(WhitePixels(pane.RenderWindow()), 0);
  RECT render;
  pane.RenderChildWnd().GetClientRect(&render);
  // The top right fifth of the picture: the card's plain corner.
  pane.ToggleZoomMode();
  ASSERT_EQ(pane.ApplyZoomRect(RECT{render.right * 4 / 5, 0, render.right, render.bottom / 5},
                               render.right, render.bottom),
            0);
  PlayOneFrame(pane);
  EXPECT_EQ(WhitePixels(pane.RenderWindow()), 0);
  // Back to the whole picture.
  Mouse(pane, WM_RBUTTONUP, 5, 5);
  PlayOneFrame(pane);
  EXPECT_GT(WhitePixels(pane.RenderWindow()), 0);
}

}  // namespace
}  // namespace pane_mouse
