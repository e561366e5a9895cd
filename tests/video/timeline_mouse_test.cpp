#include <gtest/gtest.h>

#include "platform/win/input.h"
#include "tests/video/timeline_fixture.h"

namespace {

struct MappingCase {
  int zoomIndex;
  int seconds;
  double x;  // at scroll 0
};

TEST_F(TimelineTest, TimeAndXMapBothWaysAtEveryZoom) {
  Create();
  const MappingCase cases[] = {
      {0, 0, 30.0},     {0, 7200, 90.0},  {0, 43200, 390.0}, {1, 3600, 90.0},
      {2, 1800, 90.0},  {3, 900, 90.0},   {4, 600, 90.0},    {5, 300, 90.0},
      {5, 3600, 750.0}, {3, 5400, 390.0}, {4, 7200, 750.0},  {2, 43200, 1470.0},
  };
  for (const MappingCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.zoomIndex) + " " + std::to_string(c.seconds));
    Bar().ZoomTo(0, 30);
    Bar().ZoomTo(c.zoomIndex, 30);  // anchored at the strip's start: no scroll
    ASSERT_EQ(Bar().ZoomIndex(), c.zoomIndex);
    ASSERT_EQ(Bar().Scroll(), 0.0);
    EXPECT_DOUBLE_EQ(Bar().TimeToX(c.seconds), c.x);
    if (c.x < 750.0) {
      EXPECT_EQ(Bar().XToSeconds(static_cast<int>(c.x)), c.seconds);
    }
  }
}

TEST_F(TimelineTest, ClickPostsTheTimeUnderTheMouseForItsRow) {
  Create();
  struct Case {
    int x, y;
    int chn;
    const char* time;
  } const cases[] = {
      {30, 21, 0, "0:0:0"},     // the strip's first pixel
      {749, 21, 0, "23:58:0"},  // its last pixel
      {90, 55, 1, "2:0:0"},    {91, 85, 2, "2:2:0"}, {390, 139, 3, "12:0:0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    Click(c.x, c.y);
    const auto events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["MainType"], 12);
    EXPECT_EQ(events[0]["SubType"], 50000);
    EXPECT_EQ(events[0]["Data"]["chn"], c.chn);
    EXPECT_EQ(events[0]["Data"]["time"], c.time);
  }
  Click(30, 21);
  EXPECT_EQ(tc_.TakeEvents(),
            std::vector<std::string>{
                "{\"Data\":{\"chn\":0,\"time\":\"0:0:0\"},\"MainType\":12,\"SubType\":50000}\n"});
}

// A press keeps the cursor on the bar, wherever it lands; the release frees
// it.
TEST_F(TimelineTest, APressConfinesTheCursorToTheBarUntilTheRelease) {
  Create();
  RECT free{};
  ASSERT_TRUE(GetClipCursor(&free));
  for (int y : {5, 60}) {  // above the rows, and in them
    Mouse(WM_LBUTTONDOWN, 100, y, kLeftButton);
    RECT clip{};
    GetClipCursor(&clip);
    EXPECT_EQ(clip.left, 0);
    EXPECT_EQ(clip.top, 0);
    EXPECT_EQ(clip.right, kWidth);
    EXPECT_EQ(clip.bottom, kHeight);
    Mouse(WM_LBUTTONUP, 100, y);
    GetClipCursor(&clip);
    EXPECT_EQ(clip.right, free.right);
    EXPECT_EQ(clip.bottom, free.bottom);
  }
}

TEST_F(TimelineTest, ClicksOutsideTheRowsPostNothing) {
  Create(R"({"rowNum":2})");  // rows of 60 pixels: 20..140
  for (auto [x, y] : {std::pair{29, 50}, {750, 50}, {400, 19}, {400, 140}, {400, 5}}) {
    Click(x, y);
  }
  EXPECT_TRUE(Events().empty());
  Click(400, 139);
  const auto events = Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["Data"]["chn"], 1);
}

TEST_F(TimelineTest, DragScrollsWithinTheDayAndPostsNothing) {
  Create();
  // Zoom 1: the day fits the strip, so no drag moves it.
  Drag(400, 100, 35);
  EXPECT_EQ(Bar().Scroll(), 0.0);
  Bar().ZoomTo(1, 30);  // zoom 2: the day is 1440 pixels wide
  Drag(300, 500, 35);   // to the right at scroll 0: nothing moves
  EXPECT_EQ(Bar().Scroll(), 0.0);
  Drag(400, 300, 35);
  EXPECT_EQ(Bar().Scroll(), -100.0);
  EXPECT_FALSE(Bar().IsDragging());
  EXPECT_EQ(Bar().DragOffset(), 0.0);
  EXPECT_TRUE(Events().empty());

  Click(30, 35);  // 100 pixels into the day at 1 hour per 60 pixels
  auto events = Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["Data"]["time"], "1:40:0");

  Drag(700, 0, 35);  // far to the left: stops where the day ends at the strip's end
  EXPECT_EQ(Bar().Scroll(), -720.0);
  Click(749, 35);
  events = Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["Data"]["time"], "23:59:0");
}

TEST_F(TimelineTest, DragMovesTheContentWhileUnderWay) {
  Create(R"({"dataTypeArr":[1],"dataTypeColorArr":[{"g":255}]})");
  Bar().ZoomTo(1, 30);
  Send(
      93,
      R"({"1":[{"chn":0,"Begin":{"Hour":6,"Minute":0,"Second":0},"End":{"Hour":8,"Minute":0,"Second":0}}]})");
  // 6:00 to 8:00 lies at x 390..510 at scroll 0.
  EXPECT_EQ(Render().ColorAt(400, 35), RGB(0, 255, 0));
  Mouse(WM_LBUTTONDOWN, 400, 35, kLeftButton);
  Mouse(WM_MOUSEMOVE, 200, 35, kLeftButton);
  EXPECT_TRUE(Bar().IsDragging());
  const kyplat::Pixels moved = Render();
  EXPECT_EQ(moved.ColorAt(400, 35), RGB(255, 255, 255));
  EXPECT_EQ(moved.ColorAt(200, 35), RGB(0, 255, 0));
  Mouse(WM_LBUTTONUP, 200, 35);
  EXPECT_EQ(Render().ColorAt(200, 35), RGB(0, 255, 0));
  EXPECT_TRUE(Events().empty());
}

TEST_F(TimelineTest, WheelZoomsAroundTheMouseAndStopsAtTheEnds) {
  Create();
  const int x = 600;
  const int before = Bar().XToSeconds(x);
  for (int step = 1; step <= 7; ++step) {
    Wheel(x, 50, 120);
    EXPECT_EQ(Bar().ZoomIndex(), std::min(step, 5));
    EXPECT_NEAR(Bar().XToSeconds(x), before, 300 / 60 + 1);  // within one pixel's time
  }
  EXPECT_GE(Bar().Scroll(), -720.0 * 23);
  EXPECT_LE(Bar().Scroll(), 0.0);
  for (int step = 0; step < 7; ++step) Wheel(x, 50, -120);
  EXPECT_EQ(Bar().ZoomIndex(), 0);
  EXPECT_EQ(Bar().Scroll(), 0.0);

  // Right of the strip the anchor cannot hold: scroll stops at the day's end.
  Wheel(770, 50, 120);
  EXPECT_EQ(Bar().ZoomIndex(), 1);
  EXPECT_EQ(Bar().Scroll(), -720.0);
}

TEST_F(TimelineTest, CurrentTimeMarkersFollowTheRequestAndHideWhenOutOfView) {
  Create();
  Send(94, R"({"chn":1,"date":{"hours":6,"minutes":0,"seconds":0}})");
  ASSERT_TRUE(Bar().Markers()[1].visible);
  EXPECT_EQ(Bar().Markers()[1].x, 210);
  kyplat::Pixels px = Render();
  EXPECT_EQ(px.ColorAt(210, 65), RGB(255, 0, 0));
  EXPECT_EQ(px.ColorAt(210, 35), RGB(255, 255, 255));  // only over its own row

  // Zooming in at the marker keeps its time in place and hides every marker.
  Send(72, R"({"isSel":true,"Channel":1})");
  Send(100, R"({"Zoom":false})");
  EXPECT_EQ(Bar().ZoomIndex(), 1);
  EXPECT_FALSE(Bar().Markers()[1].visible);
  EXPECT_EQ(Bar().XToSeconds(210), 6 * 3600);

  // Outside the strip (scroll is 180 pixels: 3:00 to 15:00 is in view).
  Send(94, R"({"chn":2,"date":{"hours":16,"minutes":0,"seconds":0}})");
  EXPECT_FALSE(Bar().Markers()[2].visible);
  Send(94, R"({"chn":2,"date":{"hours":4,"minutes":0,"seconds":0}})");
  EXPECT_TRUE(Bar().Markers()[2].visible);
  EXPECT_EQ(Bar().Markers()[2].x, 90);
  Send(95, R"({"chn":2})");
  EXPECT_FALSE(Bar().Markers()[2].visible);
  EXPECT_EQ(Render().ColorAt(90, 95), RGB(255, 255, 255));

  // A marker the bar does not have is ignored.
  Send(94, R"({"chn":4,"date":{"hours":4}})");
  Send(95, R"({"chn":99})");
  EXPECT_EQ(Bar().Markers().size(), 4u);
}

TEST_F(TimelineTest, PressLineShowsUntilReleaseAndSpansAllRowsWhenSynced) {
  Create();
  Mouse(WM_LBUTTONDOWN, 300, 65, kLeftButton);
  kyplat::Pixels px = Render();
  EXPECT_EQ(px.ColorAt(300, 65), RGB(255, 0, 0));
  EXPECT_EQ(px.ColorAt(300, 35), RGB(255, 255, 255));
  Mouse(WM_LBUTTONUP, 300, 65);
  EXPECT_FALSE(Bar().IsPressed());
  EXPECT_EQ(Render().ColorAt(300, 65), RGB(255, 255, 255));
  Events();

  Send(99, R"({"bSync":true})");
  Mouse(WM_LBUTTONDOWN, 300, 65, kLeftButton);
  px = Render();
  for (int y : {35, 65, 95, 125}) EXPECT_EQ(px.ColorAt(300, y), RGB(255, 0, 0)) << y;
  Mouse(WM_LBUTTONUP, 300, 65);
}

TEST_F(TimelineTest, HoverTimeAppearsAfterTheFirstMove) {
  Create(R"({"curtimecolor":{"r":0,"g":0,"b":255}})");
  auto bluePixels = [](const kyplat::Pixels& px) {
    int n = 0;
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < px.width; ++x) n += px.ColorAt(x, y) == RGB(0, 0, 255);
    }
    return n;
  };
  EXPECT_EQ(bluePixels(Render()), 0);
  Mouse(WM_MOUSEMOVE, 400, 60);
  EXPECT_GT(bluePixels(Render()), 0);
}

TEST_F(TimelineTest, SingleRowModeReportsTheSelectedRow) {
  Create(R"({"DevType":6,"rowNum":1})");
  Send(72, R"({"isSel":true,"Channel":5})");
  Click(390, 40);
  auto events = Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["Data"]["chn"], 5);
  EXPECT_EQ(events[0]["Data"]["time"], "12:0:0");
}

}  // namespace
