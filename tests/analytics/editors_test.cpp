#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <string>

#include "analytics/motion_param_video.h"
#include "analytics/param_video.h"
#include "base/device_connection_table.h"
#include "control/ky_video_ctrl.h"
#include "platform/daded/DaDedTestControl.h"
#include "platform/gdi/wingdi.h"
#include "platform/vavedi/VaVediTestControl.h"
#include "resources/cursor_resources.h"
#include "tests/support/logged_in_control_test.h"
#include "video/basic_video_dlg.h"

namespace {

// A control with one logged-in simulated device; each test gives the client
// size.
class Editors : public LoggedInControlTest {
 protected:
  Editors() : LoggedInControlTest({.player = true, .streamPacing = true, .login = false}) {}

  static Json::Value Parse(const std::string& text) {
    Json::Value root;
    EXPECT_TRUE(Json::Reader().parse(text, root)) << text;
    return root;
  }

  void Start(int width = 704, int height = 576) { StartControl(width, height); }
  std::string Send(const std::string& request) { return control->Send(request); }
  CParamVideo* Page() { return control->control->Editor(); }
  CMotionParamVideo* Motion() { return dynamic_cast<CMotionParamVideo*>(Page()); }
  void OpenChannel(int channel) {
    const std::string c = std::to_string(channel);
    Send(R"({"MainType":85,"SubType":6,"Data":{"Channel":)" + c + R"(,"StreamType":1,"ID":)" +
         std::to_string(deviceId) + "}}");
    Send(R"({"MainType":85,"SubType":86,"Data":{"Channel":)" + c + "}}");
  }
  void Mouse(UINT msg, int x, int y) {
    ::SendMessageW(Page()->GetSafeHwnd(), msg, 0,
                   MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
  }
  void Drag(POINT from, POINT to) {
    Mouse(WM_LBUTTONDOWN, from.x, from.y);
    Mouse(WM_MOUSEMOVE, to.x, to.y);
    Mouse(WM_LBUTTONUP, to.x, to.y);
  }
};

TEST_F(Editors, MainType32CreatesTheEditorWithItsWindowAndPanes) {
  Start(640, 480);
  Send(
      R"({"MainType":62,"SubType":69,"Data":{"Paramvideo":{"videoNums":3,"videoColor":{"r":255,"g":0,"b":0}}}})");
  for (int type : {6, 20}) {
    Send(R"({"MainType":32,"SubType":)" + std::to_string(type) + "}");
    ASSERT_NE(Motion(), nullptr) << type;
    EXPECT_EQ(Page()->PageType(), static_cast<uint32_t>(type));
    EXPECT_EQ(type == 20, dynamic_cast<CFloodLightVideo*>(Page()) != nullptr);
    ASSERT_NE(Page()->GetSafeHwnd(), nullptr);
    EXPECT_EQ(::GetParent(Page()->GetSafeHwnd()), control->control->GetSafeHwnd());
    EXPECT_TRUE(Page()->IsWindowVisible());
    RECT rc{};
    Page()->GetClientRect(&rc);
    EXPECT_EQ(rc.right, 640);
    EXPECT_EQ(rc.bottom, 480);
    ASSERT_EQ(Page()->PaneCount(), 3u);
    EXPECT_EQ(Page()->VideoColour(), 0x00FF0000u);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(Page()->Pane(i)->WindowMode(), kPaneEditor);
      EXPECT_EQ(Page()->Pane(i)->Channel(), i);
      EXPECT_FALSE(Page()->Pane(i)->IsWindowVisible());
    }
    EXPECT_EQ(Page()->CreatePage(control->control.get(), Json::Value()), u"1");
  }
}

TEST_F(Editors, StyleGivesPaneCountAndColour) {
  Start();
  struct Case {
    const char* style;
    size_t panes;
    uint32_t colour;
  };
  const Case cases[] = {
      {"{}", 8, 0xFF000000u},
      {R"({"videoNums":300})", 44, 0xFF000000u},
      {R"({"videoNums":0,"videoColor":{"r":1,"g":2,"b":3,"a":260}})", 0, 0x04010203u},
      {R"({"videoNums":"x","videoColor":7})", 8, 0u}};
  for (const Case& c : cases) {
    CMotionParamVideo page;
    EXPECT_EQ(page.CreatePage(control->control.get(), Parse(c.style)), u"0");
    EXPECT_EQ(page.PaneCount(), c.panes) << c.style;
    EXPECT_EQ(page.VideoColour(), c.colour) << c.style;
    // Every pane operation keeps to the panes that exist.
    page.ShowChannel(2);
    page.OpenVideo(Parse(R"({"Channel":50})"));
    page.CloseVideo(Parse(R"({"Channel":50})"));
    page.SetFullScreen(true);
    EXPECT_EQ(page.IsFullScreen(), c.panes != 0);
  }
}

// A shown pane without video is the style's video colour, border and all.
TEST_F(Editors, APaneWithoutVideoShowsTheVideoColour) {
  Start(320, 240);
  Send(R"({"MainType":62,"SubType":69,"Data":{"Paramvideo":{"videoNums":2,)"
       R"("videoColor":{"r":0,"g":40,"b":200,"a":255}}}})");
  Send(R"({"MainType":32,"SubType":6})");
  Send(R"({"MainType":85,"SubType":86,"Data":{"Channel":1}})");
  kyplat::PumpUntilIdle();
  ASSERT_TRUE(Page()->Pane(1)->IsWindowVisible());
  const kyplat::Pixels pixels = kyplat::RenderWindowPixels(Page()->GetSafeHwnd());
  ASSERT_EQ(pixels.width, 320);
  for (auto [x, y] : {std::pair{160, 120}, {0, 0}, {319, 239}, {5, 200}}) {
    EXPECT_EQ(pixels.ColorAt(x, y), RGB(0, 40, 200)) << x << "," << y;
  }
}

// Opening or closing the video of a pane the page does not have ends the
// request without a reply text ("-1"), as a failed request does.
TEST_F(Editors, VideoOfAPaneOutsideThePageAnswersNoReplyText) {
  Start();
  const std::string id = std::to_string(deviceId);
  auto video = [&](int subType, const std::string& channel) {
    return Send(R"({"MainType":85,"SubType":)" + std::to_string(subType) +
                R"(,"Data":{"StreamType":1,"ID":)" + id + R"(,"Channel":)" + channel + "}}");
  };
  EXPECT_EQ(video(6, "0"), "0");  // no page yet: nothing to do
  Send(R"({"MainType":62,"SubType":69,"Data":{"Paramvideo":{"videoNums":3}}})");
  Send(R"({"MainType":32,"SubType":6})");
  const struct {
    int subType;
    const char* channel;
    const char* reply;
  } cases[] = {{6, "2", "0"},    {7, "2", "0"},           {6, "3", "-1"},    {7, "3", "-1"},
               {6, "255", "-1"}, {7, "4294967295", "-1"}, {6, "\"x\"", "0"}, {86, "3", "0"}};
  for (const auto& c : cases) {
    EXPECT_EQ(video(c.subType, c.channel), c.reply) << c.subType << " " << c.channel;
  }
  EXPECT_EQ(DaDedTestOpenStreamCount(), 1);  // the text channel read as 0
  Send(R"({"MainType":62,"SubType":69,"Data":{"Paramvideo":{"videoNums":0}}})");
  Send(R"({"MainType":32,"SubType":20})");
  ASSERT_EQ(Page()->PaneCount(), 0u);
  EXPECT_EQ(video(6, "3"), "0");  // a page without panes does nothing
}

TEST_F(Editors, LiveVideoDrawsTheOverlayAndCloseAllStopsIt) {
  Start();
  Send(R"({"MainType":32,"SubType":20})");
  OpenChannel(2);
  CBasicVideoDlg* pane = Page()->Pane(2);
  ASSERT_TRUE(pane->HasStream());
  EXPECT_EQ(pane->StreamType(), 1u);
  EXPECT_TRUE(pane->IsWindowVisible());
  EXPECT_EQ(Page()->CurrentChannel(), 2);
  for (size_t i : {0u, 1u, 3u}) EXPECT_FALSE(Page()->Pane(i)->IsWindowVisible());
  VaVediTestInstanceInfo info{};
  ASSERT_EQ(VaVediTestGetInstanceInfo(pane->PlayInstance(), &info), 1);
  EXPECT_EQ(info.drawCallback, &OnDrawOverlay);
  EXPECT_EQ(info.drawUser, Page());

  // Cell (0, 0) of a 2 x 2 grid marked, yellow lines, blue fill.
  Send(R"({"MainType":85,"SubType":35,"Data":{"PageType":20,"MotionMode":1,"MbRow":2,"MbCol":2,)"
       R"("BlockRegion":[1],"lineColor":[255,255,0],"rectColor":[0,0,255]}})");
  auto renderFrames = [&](uint64_t count) {
    kyplat::PumpUntilIdle();  // pending repaints first: they would cover the picture
    DaDedTestStepStreams(pane->PreviewHandle(), 1);
    DaDedTestWaitIdle(pane->PreviewHandle(), 5000);
    ASSERT_EQ(VaVediTestWaitFramesDone(pane->PlayInstance(), count, 5000), 1);
  };
  renderFrames(1);
  kyplat::Pixels pixels = kyplat::RenderWindowPixels(Page()->GetSafeHwnd());
  ASSERT_EQ(pixels.width, 704);
  EXPECT_EQ(pixels.ColorAt(352, 100), RGB(255, 255, 0));  // the middle vertical line
  EXPECT_EQ(pixels.ColorAt(100, 288), RGB(255, 255, 0));  // the middle horizontal line
  // The marked cell is tinted blue against the same spot unmarked.
  const COLORREF marked = pixels.ColorAt(100, 100);
  Send(R"({"MainType":85,"SubType":35,"Data":{"PageType":20,"MotionMode":1,"BlockRegion":[0]}})");
  renderFrames(2);
  pixels = kyplat::RenderWindowPixels(Page()->GetSafeHwnd());
  const COLORREF clear = pixels.ColorAt(100, 100);
  EXPECT_NEAR(GetBValue(marked), (255 * 100 + GetBValue(clear) * 155) / 255, 3);
  EXPECT_LT(GetRValue(marked), GetRValue(clear) + 1);

  Send(R"({"MainType":85,"SubType":7,"Data":{"Channel":2}})");
  EXPECT_FALSE(pane->HasStream());
  OpenChannel(0);
  OpenChannel(1);
  EXPECT_EQ(DaDedTestOpenStreamCount(), 2);
  // Another page type closes every pane of the old page first.
  Send(R"({"MainType":32,"SubType":6})");
  EXPECT_EQ(DaDedTestOpenStreamCount(), 0);
  OpenChannel(0);
  EXPECT_EQ(DaDedTestOpenStreamCount(), 1);
  Page()->CloseAll();
  EXPECT_EQ(DaDedTestOpenStreamCount(), 0);
  OpenChannel(3);
  control.reset();  // release of the control stops the page's video
  EXPECT_EQ(DaDedTestOpenStreamCount(), 0);
  EXPECT_EQ(VaVediTestInstanceCount(), 0);
}

// The editor's live pane, like the grid's, is free again once its
// connection ended, whoever ended it: the page's next open plays from the
// new login, overlay and all.
TEST_F(Editors, ALogoutFreesTheLivePane) {
  Start();
  Send(R"({"MainType":32,"SubType":20})");
  CBasicVideoDlg* pane = Page()->Pane(0);
  auto open = [&](int id) {
    Send(R"({"MainType":85,"SubType":6,"Data":{"Channel":0,"StreamType":1,"ID":)" +
         std::to_string(id) + "}}");
  };
  for (const bool otherControl : {false, true}) {
    SCOPED_TRACE(otherControl ? "another control's logout" : "own logout");
    TestControl other;
    const int first = otherControl ? LoginAndWait(other) : deviceId;
    open(first);
    ASSERT_TRUE(pane->HasStream());
    const std::string logout = "{\"MainType\":46,\"Data\":{\"ID\":" + std::to_string(first) + "}}";
    EXPECT_EQ(otherControl ? other.Send(logout) : Send(logout), "0");
    if (!otherControl) {
      EXPECT_FALSE(pane->HasStream());
    }

    deviceId = Login();
    open(deviceId);
    ASSERT_TRUE(pane->HasStream());
    DaDedTestCall call{};
    ASSERT_TRUE(DaDedTestGetCall("DaDedStartPreview", -1, &call));
    EXPECT_EQ(call.args[0], GetDeviceConnectionTable().FindById(deviceId)->LoginHandle());
    VaVediTestInstanceInfo info{};
    ASSERT_EQ(VaVediTestGetInstanceInfo(pane->PlayInstance(), &info), 1);
    EXPECT_EQ(info.drawCallback, &OnDrawOverlay);
    ASSERT_EQ(DaDedTestStepStreams(pane->PreviewHandle(), 1), 1);
    ASSERT_EQ(DaDedTestWaitIdle(pane->PreviewHandle(), kWaitMs), 1);
    EXPECT_EQ(VaVediTestWaitFramesDone(pane->PlayInstance(), 1, kWaitMs), 1);
    Send(R"({"MainType":85,"SubType":7,"Data":{"Channel":0}})");
  }
}

// A rectangle in the 704 x 576 reference space is drawn where it lies on the
// picture of the pane, not at the stream's pixels: on a 1280 x 720 control
// with the 704 x 576 sub stream, (100, 300, 300 x 30) covers (181, 375) to
// (727, 412).
TEST_F(Editors, RectanglesAreDrawnOnThePictureOfTheControlsSize) {
  Start(1280, 720);
  Send(R"({"MainType":32,"SubType":6})");
  OpenChannel(0);
  CBasicVideoDlg* pane = Page()->Pane(0);
  ASSERT_TRUE(pane->HasStream());
  Send(R"({"MainType":85,"SubType":35,"Data":{"PageType":6,"MotionMode":0,"RectRegion":{)"
       R"("MotionNum":[1],"Rect":[{"x":100,"y":300,"w":300,"h":30}]}}})");
  kyplat::PumpUntilIdle();
  DaDedTestStepStreams(pane->PreviewHandle(), 1);
  DaDedTestWaitIdle(pane->PreviewHandle(), 5000);
  ASSERT_EQ(VaVediTestWaitFramesDone(pane->PlayInstance(), 1, 5000), 1);
  const kyplat::Pixels pixels = kyplat::RenderWindowPixels(Page()->GetSafeHwnd());
  ASSERT_EQ(pixels.width, 1280);
  const COLORREF blue = RGB(0, 0, 255);
  // The outline's four sides, and nothing of it where the stream's pixels
  // would have put it.
  EXPECT_EQ(pixels.ColorAt(181, 395), blue);
  EXPECT_EQ(pixels.ColorAt(726, 395), blue);
  EXPECT_EQ(pixels.ColorAt(450, 375), blue);
  EXPECT_EQ(pixels.ColorAt(450, 411), blue);
  EXPECT_NE(pixels.ColorAt(180, 395), blue);
  EXPECT_NE(pixels.ColorAt(727, 395), blue);
  EXPECT_NE(pixels.ColorAt(250, 300), blue);
}

TEST_F(Editors, RuleJsonRoundTrip) {
  Start();
  Send(R"({"MainType":32,"SubType":6})");
  const auto get = [&](int pageType) {
    return Send(R"({"MainType":85,"SubType":34,"Data":{"PageType":)" + std::to_string(pageType) +
                "}}");
  };
  EXPECT_EQ(Send(R"({"MainType":85,"SubType":35,"Data":{"PageType":6,"MotionMode":1,"MbRow":2,)"
                 R"("MbCol":3,"BlockRegion":[5]}})"),
            "0");
  Json::Value reply = Parse(get(6));
  EXPECT_EQ(reply["Code"].asInt(), 0);
  ASSERT_EQ(reply["Data"]["BlockRegion"].size(), 200u);
  EXPECT_EQ(reply["Data"]["BlockRegion"][0].asInt(), 5);
  for (Json::ArrayIndex i = 1; i < 200; ++i) EXPECT_EQ(reply["Data"]["BlockRegion"][i].asInt(), 0);
  EXPECT_TRUE(Motion()->Grid().Cell(0, 0));
  EXPECT_FALSE(Motion()->Grid().Cell(0, 1));
  EXPECT_TRUE(Motion()->Grid().Cell(0, 2));
  EXPECT_FALSE(reply["Data"].isMember("MotionMode"));
  // Another page type's request changes nothing and answers "0".
  EXPECT_EQ(get(20), "0");
  Send(R"({"MainType":85,"SubType":35,"Data":{"PageType":20,"MotionMode":0}})");
  EXPECT_EQ(Motion()->Mode(), 1);

  // Oversized grids are clamped; the bits of all 36 x 44 cells fit.
  Send(R"({"MainType":85,"SubType":35,"Data":{"PageType":6,"MbRow":99,"MbCol":99,)"
       R"("BlockRegion":[255,255,"x",{"a":1},-1]}})");
  EXPECT_EQ(Motion()->Grid().m_nMbRow, 36);
  EXPECT_EQ(Motion()->Grid().m_nMbCol, 44);
  reply = Parse(get(6));
  EXPECT_EQ(reply["Data"]["BlockRegion"][1].asInt(), 255);
  EXPECT_EQ(reply["Data"]["BlockRegion"][2].asInt(), 0);

  // Rectangles; surplus elements are ignored.
  Send(
      R"({"MainType":85,"SubType":35,"Data":{"PageType":6,"MotionMode":0,"RectNum":3,)"
      R"("RectRegion":{"MotionNum":[1,0,true,0,1],"Rect":[{"x":10,"y":20,"w":30,"h":40,"Select":1},)"
      R"({"x":1,"y":2,"w":3,"h":4},{"x":100,"y":100,"w":50,"h":60,"Select":0},{},{"x":9}]}}})");
  reply = Parse(get(6));
  const Json::Value& region = reply["Data"]["RectRegion"];
  ASSERT_EQ(region["MotionNum"].size(), 4u);
  ASSERT_EQ(region["Rect"].size(), 4u);
  const int used[] = {1, 0, 1, 0};
  for (Json::ArrayIndex i = 0; i < 4; ++i) EXPECT_EQ(region["MotionNum"][i].asInt(), used[i]);
  EXPECT_EQ(region["Rect"][0], Parse(R"({"x":10,"y":20,"w":30,"h":40,"Select":1})"));
  EXPECT_EQ(region["Rect"][2], Parse(R"({"x":100,"y":100,"w":50,"h":60,"Select":0})"));
  EXPECT_EQ(Motion()->RectNum(), 3);
  EXPECT_FALSE(reply["Data"].isMember("BlockRegion"));

  Send(R"({"MainType":85,"SubType":35,"Data":{"PageType":6,"MotionMode":3}})");
  EXPECT_EQ(Parse(get(6))["Data"], Json::Value(Json::objectValue));

  // The motion page ignores the colours; the flood-light page takes them.
  Send(R"({"MainType":85,"SubType":35,"Data":{"PageType":6,"lineColor":[255,255,0]}})");
  EXPECT_EQ(Motion()->LineColour(), RGB(0, 128, 64));
  Send(R"({"MainType":32,"SubType":20})");
  Send(
      R"({"MainType":85,"SubType":35,"Data":{"PageType":20,"MotionMode":9,"lineColor":[255,511,0],)"
      R"("rectColor":[1,2,3]}})");
  EXPECT_EQ(Motion()->LineColour(), RGB(255, 255, 0));
  EXPECT_EQ(Motion()->RectColour(), RGB(1, 2, 3));
}

TEST_F(Editors, FullScreenByDoubleClickOnTheBasePageOnly) {
  Start(640, 480);
  Send(R"({"MainType":32,"SubType":6})");
  Send(R"({"MainType":132,"Data":{"bSupportFull":true}})");
  Mouse(WM_LBUTTONDBLCLK, 10, 10);
  EXPECT_FALSE(Page()->IsFullScreen());  // the motion page answers no double click

  Send(R"({"MainType":32,"SubType":4})");
  ASSERT_EQ(Page()->PageType(), 7u);
  OpenChannel(1);
  Mouse(WM_LBUTTONDBLCLK, 10, 10);
  EXPECT_FALSE(Page()->IsFullScreen());  // not allowed yet
  Send(R"({"MainType":132,"Data":{"bSupportFull":true}})");
  HWND page = Page()->GetSafeHwnd();
  HWND ctrl = control->control->GetSafeHwnd();
  for (bool byEsc : {false, true}) {
    Mouse(WM_LBUTTONDBLCLK, 10, 10);
    kyplat::PumpUntilIdle();
    ASSERT_TRUE(Page()->IsFullScreen()) << byEsc;
    EXPECT_EQ(::GetParent(page), nullptr);
    EXPECT_TRUE(Page()->IsWindowVisible());
    EXPECT_EQ(Page()->Pane(1)->StreamType(), 0u);
    RECT rc{};
    Page()->GetClientRect(&rc);
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(rc.right, GetDeviceCaps(screen, HORZRES));
    ReleaseDC(nullptr, screen);
    RECT pane{};
    ::GetWindowRect(Page()->Pane(1)->GetSafeHwnd(), &pane);
    EXPECT_EQ(pane.right, rc.right);  // the shown video fills the page
    if (byEsc) {
      kyplat::SimulateKey(VK_ESCAPE, true);
      kyplat::SimulateKey(VK_ESCAPE, false);
    } else {
      Mouse(WM_LBUTTONDBLCLK, 10, 10);
    }
    kyplat::PumpUntilIdle();
    EXPECT_FALSE(Page()->IsFullScreen());
    EXPECT_EQ(::GetParent(page), ctrl);
    EXPECT_EQ(Page()->Pane(1)->StreamType(), 1u);
    Page()->GetClientRect(&rc);
    EXPECT_EQ(rc.right, 640);
    EXPECT_EQ(rc.bottom, 480);
  }
}

// The editors' cursors are resources of the module, beside the standard ones.
TEST(EditorCursors, ModuleResourcesLoadByTheirIds) {
  const HCURSOR handle = LoadCursorW(KyVideoResources(), MAKEINTRESOURCEW(kHandleCursorId));
  const HCURSOR move = LoadCursorW(KyVideoResources(), MAKEINTRESOURCEW(kMoveCursorId));
  ASSERT_NE(handle, nullptr);
  ASSERT_NE(move, nullptr);
  EXPECT_NE(handle, move);
  EXPECT_NE(handle, LoadCursorW(nullptr, IDC_ARROW));
  EXPECT_EQ(LoadCursorW(KyVideoResources(), MAKEINTRESOURCEW(kMoveCursorId)), move);
  EXPECT_NE(LoadCursorW(KyVideoResources(), MAKEINTRESOURCEW(kDragCursorId)), nullptr);
  EXPECT_EQ(LoadCursorW(KyVideoResources(), MAKEINTRESOURCEW(209)), nullptr);
}

TEST(EditorRounding, TenthsAndHundredths) {
  EXPECT_EQ(RoundHundredths(10.25), 11);
  EXPECT_EQ(RoundHundredths(10.02), 10);
  EXPECT_EQ(RoundTenths(10.5), 11);
  EXPECT_EQ(RoundTenths(10.25), 10);
}

// Grid cells under the mouse on controls of several sizes: the page fills
// the control, and the grid spreads over it.
class EditorGridMouse : public Editors, public ::testing::WithParamInterface<SIZE> {};

TEST_P(EditorGridMouse, DragsMarkBlocksOnce) {
  const SIZE size = GetParam();
  Start(size.cx, size.cy);
  Send(R"({"MainType":32,"SubType":6})");
  Send(
      R"({"MainType":85,"SubType":35,"Data":{"PageType":6,"MotionMode":1,"MbRow":15,"MbCol":15}})");
  CMotionParamVideo& page = *Motion();
  // Centre of cell (row, col) in page pixels.
  auto at = [&](int row, int col) {
    const int x = (BlockGrid::Edge(size.cx, 15, col) + BlockGrid::Edge(size.cx, 15, col + 1)) / 2;
    const int y = (BlockGrid::Edge(size.cy, 15, row) + BlockGrid::Edge(size.cy, 15, row + 1)) / 2;
    return POINT{x, y};
  };
  auto marked = [&]() {
    int count = 0;
    for (int r = 0; r < 15; ++r)
      for (int c = 0; c < 15; ++c) count += page.Grid().Cell(r, c);
    return count;
  };
  Mouse(WM_LBUTTONDOWN, at(0, 0).x, at(0, 0).y);
  Mouse(WM_MOUSEMOVE, at(2, 3).x, at(2, 3).y);
  Mouse(WM_MOUSEMOVE, at(1, 1).x, at(1, 1).y);  // narrowing leaves the block
  Mouse(WM_LBUTTONUP, at(1, 1).x, at(1, 1).y);
  EXPECT_EQ(marked(), 12);
  EXPECT_TRUE(page.Grid().Cell(2, 3));
  // The reverse drag over the same block clears it; so does the other diagonal.
  Drag(at(2, 3), at(0, 0));
  EXPECT_EQ(marked(), 0);
  Drag(at(0, 3), at(2, 0));
  EXPECT_EQ(marked(), 12);
  EXPECT_TRUE(page.Grid().Cell(0, 0));
  // Outside the grid nothing changes.
  Drag(POINT{size.cx + 5, 5}, at(4, 4));
  EXPECT_EQ(marked(), 12);
  EXPECT_EQ(page.GridCellFromPoint(POINT{-1, 0}), -1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, EditorGridMouse,
                         ::testing::Values(SIZE{704, 576}, SIZE{1280, 720}, SIZE{352, 288}));

TEST_F(Editors, GridEdgesOfAWidePage) {
  Start(704, 576);
  Send(R"({"MainType":32,"SubType":6})");
  // 704 / 15 = 46.93: edges 0, 47, 94, 141; x = 100 is column 2, 94 too.
  EXPECT_EQ(Motion()->GridCellFromPoint(POINT{100, 0}), 2);
  EXPECT_EQ(Motion()->GridCellFromPoint(POINT{94, 0}), 2);
  EXPECT_EQ(Motion()->GridCellFromPoint(POINT{93, 0}), 1);
  EXPECT_EQ(Motion()->GridCellFromPoint(POINT{703, 575}), 224);
}

TEST_F(Editors, RubberBandsStoreRectanglesInReferenceUnits) {
  Start(1408, 1152);  // twice the reference space
  Send(R"({"MainType":32,"SubType":6})");
  CMotionParamVideo& page = *Motion();
  Drag(POINT{20, 20}, POINT{22, 80});  // too narrow
  EXPECT_EQ(page.FirstFreeRect(), 0);
  EXPECT_EQ(page.Grid().m_rcDrag.right, 22);  // the band keeps its place
  Drag(POINT{120, 80}, POINT{20, 20});
  ASSERT_EQ(page.RectUsed()[0], 1);
  EXPECT_EQ(page.Rects()[0].rc.left, 10);
  EXPECT_EQ(page.Rects()[0].rc.top, 10);
  EXPECT_EQ(page.Rects()[0].rc.right, 60);
  EXPECT_EQ(page.Rects()[0].rc.bottom, 40);
  EXPECT_EQ(page.Rects()[0].Select, 0);
  // Odd pixels give half units, rounded up by hundredths.
  Drag(POINT{201, 201}, POINT{301, 301});
  EXPECT_EQ(page.Rects()[1].rc.left, 101);
  EXPECT_EQ(page.Rects()[1].rc.right, 151);

  // A click inside two overlapping rectangles flips both; RectNum 2 lets no
  // band start though slots are free.
  Send(
      R"({"MainType":85,"SubType":35,"Data":{"PageType":6,"RectNum":2,"RectRegion":{)"
      R"("MotionNum":[1,1],"Rect":[{"x":0,"y":0,"w":100,"h":100},{"x":50,"y":50,"w":100,"h":100}]}}})");
  Drag(POINT{140, 140}, POINT{300, 300});  // reference (70, 70)
  EXPECT_EQ(page.Rects()[0].Select, 1);
  EXPECT_EQ(page.Rects()[1].Select, 1);
  EXPECT_EQ(page.RectUsed()[2], 0);
}

}  // namespace
