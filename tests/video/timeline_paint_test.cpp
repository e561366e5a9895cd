#include <gtest/gtest.h>

#include "base/globals.h"
#include "tests/video/timeline_fixture.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);

std::string Segment(int chn, int beginHour, int endHour, const char* extra = "") {
  return R"({"chn":)" + std::to_string(chn) + R"(,"Begin":{"Hour":)" + std::to_string(beginHour) +
         R"(,"Minute":0,"Second":0},"End":{"Hour":)" + std::to_string(endHour) +
         R"(,"Minute":0,"Second":0})" + extra + "}";
}

class TimelinePaintTest : public TimelineTest {
 protected:
  void CreateWithTypes(const std::string& more = "") {
    // Types 1 blue, 2 green, 5 red (5 has no segments in the data).
    Create(R"({"dataTypeArr":[1,2,5],"dataTypeColorArr":[{"b":255},{"g":255},{"r":255}])" + more +
           "}");
  }
};

TEST_F(TimelinePaintTest, SegmentsFillTheirRowsInTheirTypesColours) {
  CreateWithTypes();
  // Type 1: row 0 0:00-6:00 and row 1 12:00-14:00; type 2: row 0 4:00-8:00,
  // over type 1 where they meet; type 9 is not a listed type.
  Send(93, "{\"1\":[" + Segment(0, 0, 6) + "," + Segment(1, 12, 14) + "],\"2\":[" +
               Segment(0, 4, 8) + "],\"9\":[" + Segment(2, 0, 24) + "]}");
  const kyplat::Pixels px = Render();
  EXPECT_EQ(px.ColorAt(100, 35), kBlue);   // 1:40
  EXPECT_EQ(px.ColorAt(149, 35), kBlue);   // just before 4:00
  EXPECT_EQ(px.ColorAt(150, 35), kGreen);  // 4:00, type 2 on top
  EXPECT_EQ(px.ColorAt(269, 35), kGreen);
  EXPECT_EQ(px.ColorAt(270, 35), kWhite);  // 8:00
  EXPECT_EQ(px.ColorAt(420, 65), kBlue);   // row 1, 13:00
  EXPECT_EQ(px.ColorAt(420, 35), kWhite);
  EXPECT_EQ(px.ColorAt(400, 95), kWhite);  // the unlisted type draws nothing
  EXPECT_EQ(px.ColorAt(20, 35), kWhite);   // nothing in the left margin
  // Row boundaries: segment rows span top + r x 30 .. top + (r + 1) x 30.
  EXPECT_EQ(px.ColorAt(100, 21), kBlue);
  EXPECT_EQ(px.ColorAt(100, 47), kBlue);  // row 0 is selected: its outline covers 48..49
}

TEST_F(TimelinePaintTest, SegmentsAreCutAtTheStripAndFollowTheZoom) {
  CreateWithTypes();
  Send(93, "{\"1\":[" + Segment(0, 0, 24) + "]}");
  kyplat::Pixels px = Render();
  EXPECT_EQ(px.ColorAt(30, 35), kBlue);
  EXPECT_EQ(px.ColorAt(749, 35), kBlue);
  EXPECT_NE(px.ColorAt(751, 35), kBlue);
  EXPECT_NE(px.ColorAt(29, 35), kBlue);

  Send(93, "{\"1\":[" + Segment(0, 1, 2) + "]}");
  Bar().ZoomTo(2, 30);  // zoom 4: one hour is 120 pixels
  px = Render();
  EXPECT_EQ(px.ColorAt(150, 35), kBlue);
  EXPECT_EQ(px.ColorAt(269, 35), kBlue);
  EXPECT_EQ(px.ColorAt(270, 35), kWhite);
}

TEST_F(TimelinePaintTest, TypeColourChangesShowAtTheNextPaint) {
  CreateWithTypes();
  Send(93, "{\"2\":[" + Segment(0, 0, 6) + "]}");
  EXPECT_EQ(Render().ColorAt(100, 35), kGreen);
  Send(108, R"({"type":2,"color":{"r":0,"g":0,"b":255}})");
  Send(108, R"({"type":3,"color":{"r":255}})");  // no such type: nothing changes
  Send(93, "{\"2\":[" + Segment(0, 0, 6) + "]}");
  EXPECT_EQ(Render().ColorAt(100, 35), kBlue);
}

TEST_F(TimelinePaintTest, SingleRowModeShowsOnlyTheSelectedChannelInRowZero) {
  CreateWithTypes(R"(,"DevType":6,"rowNum":1)");
  Send(72, R"({"isSel":true,"Channel":2})");
  Send(93, "{\"1\":[" + Segment(7, 0, 6, R"(,"Chn":2)") + "," + Segment(0, 12, 18, R"(,"Chn":3)") +
               "]}");
  const kyplat::Pixels px = Render();
  EXPECT_EQ(px.ColorAt(100, 100), kBlue);  // row 0 is 20..140
  EXPECT_EQ(px.ColorAt(500, 100), kWhite);
}

TEST_F(TimelinePaintTest, BackgroundBorderTicksAndRowLines) {
  Create(R"({"wndBgColor":{"r":10,"g":20,"b":30},"borderColor":{"r":200},"scaleColor":{"g":100}})");
  Send(72, R"({"isSel":false})");  // no selection outline over the row lines
  const kyplat::Pixels px = Render();
  EXPECT_EQ(px.ColorAt(400, 140), RGB(10, 20, 30));
  EXPECT_EQ(px.ColorAt(0, 75), RGB(200, 0, 0));
  EXPECT_EQ(px.ColorAt(kWidth - 1, 75), RGB(200, 0, 0));
  // 13 ticks from 30 to 750, one unit (60 pixels) apart, in y 15..18.
  for (int k = 0; k <= 12; ++k) {
    const int x = 30 + 60 * k;
    EXPECT_EQ(px.ColorAt(x, 17), RGB(0, 100, 0)) << x;
  }
  // Row lines at trunc(20 + r x 30 - 0.5) across the width.
  for (int y : {19, 49, 79, 109, 139}) EXPECT_EQ(px.ColorAt(400, y), RGB(0, 100, 0)) << y;
}

TEST_F(TimelinePaintTest, SelectedRowIsOutlinedInTheSelectionColour) {
  Create(R"({"selColor":{"r":0,"g":0,"b":255}})");
  Send(72, R"({"isSel":true,"Channel":2})");
  kyplat::Pixels px = Render();
  // Two-pixel lines at y 79 and 109 (the pen straddles the line).
  EXPECT_EQ(px.ColorAt(400, 79), kBlue);
  EXPECT_EQ(px.ColorAt(400, 109), kBlue);
  EXPECT_NE(px.ColorAt(400, 49), kBlue);
  Send(72, R"({"isSel":false})");
  px = Render();
  EXPECT_NE(px.ColorAt(400, 79), kBlue);
}

}  // namespace

namespace {

TEST_F(TimelinePaintTest, QorClientDrawsItsFrameAndWindowLabels) {
  const std::u16string saved = g_clientName;
  g_clientName = u"QOR";
  CreateWithTypes();
  Send(72, R"({"isSel":true,"Channel":1})");
  const kyplat::Pixels px = Render();
  g_clientName = saved;
  const COLORREF frame = RGB(0, 44, 98);
  EXPECT_EQ(px.ColorAt(10, 60), frame);
  EXPECT_EQ(px.ColorAt(kWidth - 10, 60), frame);
  EXPECT_EQ(px.ColorAt(20, 60), frame);  // left margin - 10
  EXPECT_NE(px.ColorAt(5, 19), frame);   // row lines start at x = 10
  // "Window02" in red for the selected row, the others grey.
  int red = 0;
  for (int y = 50; y < 80; ++y) {
    for (int x = 20; x < 30; ++x) red += px.ColorAt(x, y) == RGB(255, 0, 0);
  }
  EXPECT_GT(red, 0);
}

TEST_F(TimelinePaintTest, HostileValuesAreDrawnSafely) {
  CreateWithTypes(R"(,"rowNum":4000000000,"blankLeftWidth":4000000000,"DevType":-1)");
  Send(72, R"({"isSel":true,"Channel":4000000000})");
  Send(93, R"({"1":[{"chn":4000000000,"Begin":{"Hour":4000000000},"End":{"Hour":-3}},
                    {"chn":0,"Begin":{"Hour":20},"End":{"Hour":4000000000,"Minute":4000000000}},
                    7, null, {"chn":"x","Begin":[],"End":"y"}],
              "2":{"not":"an array"}})");
  Send(94, R"({"chn":0,"date":{"hours":4000000000,"minutes":4000000000,"seconds":4000000000}})");
  Send(100, R"({"Zoom":false})");
  Mouse(WM_MOUSEMOVE, -30000, 30000);
  Click(32767, 32767);
  Render();
  MoveWindow(tc_->GetSafeHwnd(), 0, 0, 1, 1, TRUE);
  Mouse(WM_MOUSEMOVE, 5, 5);
  Render();
  SUCCEED();
}

}  // namespace

namespace {

// The label band above the rows around the tick at x.
std::vector<COLORREF> LabelBox(const kyplat::Pixels& px, int x) {
  std::vector<COLORREF> box;
  for (int y = 2; y < 19; ++y) {
    for (int dx = -14; dx < 14; ++dx) box.push_back(px.ColorAt(x + dx, y));
  }
  return box;
}

TEST_F(TimelinePaintTest, DaysEndLabelReadsMidnightUnless24HourLabels) {
  Create();
  kyplat::Pixels px = Render();
  const std::vector<COLORREF> first = LabelBox(px, 30);
  EXPECT_NE(first, LabelBox(px, 90));  // "00:00" and "02:00" differ
  EXPECT_EQ(LabelBox(px, 750), first);

  TestControl other(kWidth, kHeight);
  other.Send(R"({"MainType":90,"SubType":92,"Data":{"b24Hour":true}})");
  kyplat::PumpUntilIdle();
  px = kyplat::RenderWindowPixels(other->Timeline()->GetSafeHwnd());
  EXPECT_EQ(LabelBox(px, 30), first);
  EXPECT_NE(LabelBox(px, 750), first);
}

}  // namespace
