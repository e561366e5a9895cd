// How the control creates, hides and deletes the editor pages: the class of
// each page type, the draw callback taken off before a page goes, and the
// cursor freed by a page that is hidden or deleted during a press.
#include <gtest/gtest.h>

#include <string>

#include "analytics/live_param_video.h"
#include "analytics/pir_param_video.h"
#include "analytics/privacy_zone_video.h"
#include "analytics/rect_param_video.h"
#include "platform/daded/DaDedTestControl.h"
#include "platform/vavedi/VaVediTestControl.h"
#include "tests/analytics/editor_page_fixture.h"
#include "video/basic_video_dlg.h"

namespace {

using EditorLifecycle = EditorPageTest;

TEST_F(EditorLifecycle, EachPageTypeGetsItsEditor) {
  Start();
  const struct {
    int pageType;
    bool (*is)(CParamVideo*);
  } cases[] = {
      {3, [](CParamVideo* p) { return dynamic_cast<CLiveParamVideo*>(p) != nullptr; }},
      {5, [](CParamVideo* p) { return dynamic_cast<CPrivacyZoneVideo*>(p) != nullptr; }},
      {8, [](CParamVideo* p) { return dynamic_cast<CRoiParamVideo*>(p) != nullptr; }},
      {15, [](CParamVideo* p) { return dynamic_cast<CClipParamVideo*>(p) != nullptr; }},
      {16, [](CParamVideo* p) { return dynamic_cast<CPIRParamVideo*>(p) != nullptr; }},
      {18, [](CParamVideo* p) { return dynamic_cast<CTypeMeterRecognitionVideo*>(p) != nullptr; }},
      {19, [](CParamVideo* p) { return dynamic_cast<CIntelligentNewUserVideo*>(p) != nullptr; }},
  };
  for (const auto& c : cases) {
    CParamVideo* page = ShowEditor(c.pageType);
    ASSERT_NE(page, nullptr) << c.pageType;
    EXPECT_TRUE(c.is(page)) << c.pageType;
    EXPECT_EQ(page->PageType(), static_cast<uint32_t>(c.pageType));
    EXPECT_TRUE(page->IsWindowVisible());
    EXPECT_EQ(page->PaneCount(), 8u);
  }
}

// The index of the last call of the function on the instance, or -1.
int LastCallOn(const char* function, VaVediHandle instance, int64_t* callback = nullptr) {
  VaVediTestCall call{};
  for (int i = VaVediTestCallCount(function) - 1; i >= 0; --i) {
    if (VaVediTestGetCall(function, i, &call) == 1 && call.args[0] == instance) {
      if (callback) *callback = call.args[1];
      return static_cast<int>(call.sequence);
    }
  }
  return -1;
}

TEST_F(EditorLifecycle, APageGoesOnlyAfterItsDrawCallbackIsOffAndItsPanesStopped) {
  Start();
  for (bool connectionGone : {false, true}) {
    ShowEditor(3);
    OpenChannel(1);
    const VaVediHandle instance = Page()->Pane(1)->PlayInstance();
    ASSERT_NE(instance, 0u);
    RenderFrame();
    // Without its connection the pane's stop answers 3; the page is still
    // taken off its picture before it goes.
    if (connectionGone) {
      Send(R"({"MainType":46,"Data":{"ID":)" + std::to_string(deviceId) + "}}");
      control->TakeEvents();
    }
    ShowEditor(16);
    int64_t callback = -1;
    const int off = LastCallOn("VaVediRegisterDrawFun", instance, &callback);
    const int stop = LastCallOn("VaVediStopPlay", instance);
    EXPECT_EQ(callback, 0) << connectionGone;
    EXPECT_NE(off, -1);
    EXPECT_LT(off, stop) << connectionGone;
    EXPECT_EQ(VaVediTestInstanceCount(), 0) << connectionGone;
    EXPECT_EQ(DaDedTestOpenStreamCount(), 0) << connectionGone;
  }
}

// Pages replaced while their pictures are being drawn: the sanitizers see
// any draw that reaches a page after it went.
TEST_F(EditorLifecycle, PagesReplacedWhilePicturesAreDrawn) {
  Start();
  const int types[] = {3, 5, 6, 8, 15, 16, 20};
  for (int round = 0; round < 3; ++round) {
    for (int type : types) {
      ShowEditor(type);
      SetRule(type,
              R"({"MotionMode":1,"ShelterMode":1,"MbRow":4,"MbCol":4,"Rect_w":9,"Rect_h":9})");
      OpenChannel(0);
      CBasicVideoDlg* pane = Page()->Pane(0);
      ASSERT_TRUE(pane->HasStream());
      DaDedTestStepStreams(pane->PreviewHandle(), 3);  // not waited for
    }
  }
  control.reset();
  EXPECT_EQ(VaVediTestInstanceCount(), 0);
}

TEST_F(EditorLifecycle, AHiddenOrReplacedPageLeavesTheCursorFree) {
  Start();
  const struct {
    int pageType;
    const char* leave;  // the request that takes the page away during the press
  } cases[] = {
      {8, R"({"MainType":32,"SubType":1})"},  {5, R"({"MainType":32,"SubType":7})"},
      {15, R"({"MainType":32,"SubType":2})"}, {16, R"({"MainType":32,"SubType":6})"},
      {3, R"({"MainType":32,"SubType":4})"},
  };
  for (const auto& c : cases) {
    ShowEditor(c.pageType);
    SetRule(c.pageType, R"({"MotionMode":2,"ShelterMode":0})");
    MoveTo(POINT{100, 100});
    Press(POINT{100, 100});
    ASSERT_TRUE(CursorConfined()) << c.pageType;
    Send(c.leave);
    kyplat::PumpUntilIdle();
    EXPECT_FALSE(CursorConfined()) << c.pageType << " " << c.leave;
    ClipCursor(nullptr);
    Release(POINT{100, 100});
  }
}

}  // namespace
