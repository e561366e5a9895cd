// Point-rule editing with the mouse, as a person's input reaches the page
// through the window layer: the rules, the interaction state, the cursor and
// its confinement after each step.
#include <gtest/gtest.h>

#include <string>

#include "analytics/detection_rule_video.h"
#include "analytics/intrusion_video.h"
#include "analytics/line_rule_video.h"
#include "resources/cursor_resources.h"
#include "tests/analytics/point_rule_fixture.h"

namespace {

::testing::AssertionResult PointIs(const RulePoint& p, int x, int y, bool valid = true,
                                   bool rubber = false) {
  if (p.x == x && p.y == y && (p.valid != 0) == valid && (p.rubber != 0) == rubber)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "point (" << p.x << ", " << p.y << ") valid " << int{p.valid} << " rubber "
         << int{p.rubber} << ", expected (" << x << ", " << y << ") valid " << valid << " rubber "
         << rubber;
}

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

const char* kSquare =
    R"({"RuleRect":[{"x1":100,"y1":100,"x2":300,"y2":100},{"x1":300,"y1":300,"x2":100,"y2":300}],)"
    R"("Select":[0]})";

// Four clicks place a rule corner by corner, each point following the mouse
// until its click; the page's size only changes the pixels.
class QuadPlacement : public PointRuleEditorTest, public ::testing::WithParamInterface<int> {};

TEST_P(QuadPlacement, FourClicksMakeARuleInClickOrder) {
  const int scale = GetParam();  // client pixels per reference unit
  Start(704 * scale, 576 * scale);
  Show(kFace);
  auto& page = As<ChFaceDetectionDlg>();
  const QuadRule& rule = page.Rules()[0];
  const POINT corners[4] = {{100, 100}, {300, 120}, {320, 300}, {90, 280}};

  MoveTo({corners[0].x * scale, corners[0].y * scale});
  Press({corners[0].x * scale, corners[0].y * scale});
  EXPECT_TRUE(PointIs(rule.points[0], 100, 100));
  EXPECT_EQ(page.State().m_bPlacing, 1);
  EXPECT_EQ(page.State().m_nPlaced, 1);
  RECT clip{};
  GetClipCursor(&clip);
  EXPECT_TRUE(Same(clip, PageOnScreen()));  // confined while the button is down
  Release({corners[0].x * scale, corners[0].y * scale});
  EXPECT_TRUE(CursorFree());
  EXPECT_TRUE(CursorIsArrow());

  for (int i = 1; i < 4; ++i) {
    // The next corner follows the mouse until it is clicked.
    MoveTo({200 * scale, 200 * scale});
    EXPECT_TRUE(PointIs(rule.points[i], 200, 200, true, true)) << i;
    EXPECT_EQ(rule.points[i - 1].rubber, 0) << i;
    MoveTo({corners[i].x * scale, corners[i].y * scale});
    EXPECT_TRUE(PointIs(rule.points[i], corners[i].x, corners[i].y, true, true)) << i;
    Click({corners[i].x * scale, corners[i].y * scale});
    EXPECT_TRUE(PointIs(rule.points[i], corners[i].x, corners[i].y)) << i;
    EXPECT_EQ(page.State().m_nPlaced, i + 1);
    EXPECT_EQ(rule.bComplete, i == 3 ? 1 : 0) << i;
  }
  EXPECT_EQ(page.State().m_bPlacing, 0);
  EXPECT_EQ(rule.bError, 0);
  EXPECT_EQ(page.State().m_bShowTip, 0);
  // No fifth point: moving on changes nothing.
  MoveTo({500 * scale, 500 * scale});
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(PointIs(rule.points[i], corners[i].x, corners[i].y));

  const Json::Value data = GetRule(kFace);
  const Json::Value& rects = data["RuleRect"];
  ASSERT_EQ(rects.size(), 8u);
  EXPECT_EQ(rects[0], Parse(R"({"x1":100,"y1":100,"x2":300,"y2":120})"));
  EXPECT_EQ(rects[1], Parse(R"({"x1":320,"y1":300,"x2":90,"y2":280})"));
  EXPECT_EQ(data["Select"], Parse("[0,0,0,0]"));
}

INSTANTIATE_TEST_SUITE_P(Scales, QuadPlacement, ::testing::Values(1, 2));

// The fourth click of a bow tie is refused with the tips at the click; the
// next click anywhere places the fourth point again.
TEST_F(PointRuleEditorTest, ABowTieIsRefusedAndItsLastPointPlacedAgain) {
  Start();
  Show(kFace);
  auto& page = As<ChFaceDetectionDlg>();
  const QuadRule& rule = page.Rules()[0];
  for (auto [x, y] : {std::pair{100, 100}, {300, 300}, {300, 100}, {100, 300}}) {
    MoveTo({x, y});
    Click({x, y});
  }
  EXPECT_TRUE(PointIs(rule.points[3], 0, 0, false));  // point 3 removed
  EXPECT_TRUE(PointIs(rule.points[2], 300, 100));
  EXPECT_EQ(rule.bError, 1);
  EXPECT_EQ(rule.bComplete, 1);
  EXPECT_EQ(page.State().m_bShowTip, 1);
  EXPECT_EQ(page.State().m_bErrorPending, 1);
  EXPECT_TRUE(Same(rule.rcTip, RECT{100, 300, 220, 315}));

  MoveTo({200, 10});
  Click({200, 10});
  EXPECT_TRUE(PointIs(rule.points[3], 200, 10));
  EXPECT_EQ(rule.bError, 0);
  EXPECT_EQ(page.State().m_bShowTip, 0);
  EXPECT_EQ(page.State().m_bErrorPending, 0);
  EXPECT_EQ(page.State().m_bPlacing, 0);
  EXPECT_EQ(GetRule(kFace)["RuleRect"][1], Parse(R"({"x1":300,"y1":100,"x2":200,"y2":10})"));
}

// A release while the next corner still follows the mouse does not make
// the rule complete: the page reads zeros until the corner is clicked.
TEST_F(PointRuleEditorTest, ARuleWithItsRubberBandIsNotComplete) {
  Start();
  Show(kFace);
  auto& page = As<ChFaceDetectionDlg>();
  const QuadRule& rule = page.Rules()[0];
  for (auto [x, y] : {std::pair{100, 100}, {300, 100}}) {
    MoveTo({x, y});
    Click({x, y});
  }
  MoveTo({300, 300});
  Press({300, 300});
  MoveTo({200, 350});
  MoveTo({100, 300});  // the fourth corner follows, the button still down
  Release({100, 300});
  EXPECT_TRUE(PointIs(rule.points[3], 100, 300, true, true));
  EXPECT_EQ(rule.bComplete, 0);
  EXPECT_EQ(page.State().m_bPlacing, 1);
  // A read now gets zeros and the rule starts again.
  const Json::Value rects = GetRule(kFace)["RuleRect"];
  EXPECT_EQ(rects[0], Parse(R"({"x1":0,"y1":0,"x2":0,"y2":0})"));
  EXPECT_EQ(rects[1], Parse(R"({"x1":0,"y1":0,"x2":0,"y2":0})"));
  EXPECT_TRUE(PointIs(rule.points[0], 0, 0, false));

  // Drawn again without a pause, it completes where the clicks were.
  for (auto [x, y] : {std::pair{100, 100}, {300, 100}, {300, 300}, {100, 300}}) {
    MoveTo({x, y});
    Click({x, y});
  }
  EXPECT_EQ(rule.bComplete, 1);
  EXPECT_EQ(GetRule(kFace)["RuleRect"][1], Parse(R"({"x1":300,"y1":300,"x2":100,"y2":300})"));
}

// Selection by the label box, the two grabs (a corner's handle, the inside
// of the rule) with their cursors, drags and the limits of the picture.
TEST_F(PointRuleEditorTest, SelectedRulesAreGrabbedAndDragged) {
  Start();
  Show(kFace);
  auto& page = As<ChFaceDetectionDlg>();
  const QuadRule& rule = page.Rules()[0];
  SetRule(kFace, kSquare);
  DrawOnce();  // a picture puts the label box at point 0
  ASSERT_TRUE(Same(rule.rcLabel, RECT{100, 100, 115, 115}));

  MoveTo({108, 108});
  Click({108, 108});
  EXPECT_EQ(rule.bSelect, 1);
  // With a rule selected, presses place nothing.
  MoveTo({500, 500});
  Click({500, 500});
  EXPECT_EQ(page.State().m_bAnySelected, 1);
  EXPECT_TRUE(PointIs(page.Rules()[1].points[0], 0, 0, false));

  // Inside the rule, near point 2: the whole rule (hand); the same handle
  // from outside: the point (arrow).
  MoveTo({298, 298});
  EXPECT_TRUE(CursorIs(kMoveCursorId));
  EXPECT_EQ(page.State().m_bRuleDrag, 1);
  HWND hwnd = Page()->GetSafeHwnd();
  // The page keeps its own cursor over WM_SETCURSOR.
  ::SendMessageW(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_TRUE(CursorIs(kMoveCursorId));
  MoveTo({320, 320});
  EXPECT_TRUE(CursorIsArrow());
  EXPECT_EQ(page.State().m_nHoverRule, -1);
  MoveTo({305, 305});
  EXPECT_TRUE(CursorIs(kHandleCursorId));
  EXPECT_EQ(page.State().m_bPointDrag, 1);
  EXPECT_EQ(page.State().m_nCurPoint, 2);

  // Point 0, grabbed from outside, moves by (+5, +5) alone.
  MoveTo({90, 90});
  MoveTo({95, 95});
  ASSERT_EQ(page.State().m_nCurPoint, 0);
  Drag(POINT{95, 95}, POINT{100, 100}, 1);
  EXPECT_TRUE(PointIs(rule.points[0], 105, 105));
  EXPECT_TRUE(PointIs(rule.points[1], 300, 100));
  EXPECT_EQ(rule.bError, 0);
  EXPECT_TRUE(CursorIsArrow());
  EXPECT_TRUE(CursorFree());

  // The whole rule, by its inside.
  MoveTo({200, 200});
  ASSERT_TRUE(CursorIs(kMoveCursorId));
  Drag(POINT{200, 200}, POINT{250, 190}, 2);
  EXPECT_TRUE(PointIs(rule.points[0], 155, 95));
  EXPECT_TRUE(PointIs(rule.points[2], 350, 290));
  // A move that would take a corner past 704 (or to 0) is dropped whole.
  MoveTo({250, 200});
  Drag(POINT{250, 200}, POINT{610, 200}, 1);
  EXPECT_TRUE(PointIs(rule.points[2], 350, 290));
  MoveTo({250, 200});
  Drag(POINT{250, 200}, POINT{95, 200}, 1);
  EXPECT_TRUE(PointIs(rule.points[0], 155, 95));

  // The label again: unselected, and presses place again.
  DrawOnce();
  MoveTo({160, 100});
  Click({160, 100});
  EXPECT_EQ(rule.bSelect, 0);
}

// A drag that turns the rule into a bow tie leaves it there with its tips;
// the page then reads zeros and the rule is gone.
TEST_F(PointRuleEditorTest, ADragIntoABowTieShowsTheTipsAndReadsAsZeros) {
  Start();
  Show(kFace);
  auto& page = As<ChFaceDetectionDlg>();
  const QuadRule& rule = page.Rules()[0];
  SetRule(kFace, R"({"RuleRect":[{"x1":100,"y1":100,"x2":300,"y2":100},)"
                 R"({"x1":300,"y1":300,"x2":100,"y2":300}],"Select":[1]})");
  MoveTo({310, 90});
  MoveTo({305, 95});
  ASSERT_EQ(page.State().m_nCurPoint, 1);
  Drag(POINT{305, 95}, POINT{305, 395}, 3);
  EXPECT_TRUE(PointIs(rule.points[1], 300, 400));
  EXPECT_EQ(rule.bError, 1);
  EXPECT_EQ(page.State().m_bShowTip, 1);
  EXPECT_EQ(page.State().m_bDragInvalid, 1);
  EXPECT_TRUE(Same(rule.rcTip, RECT{305, 395, 425, 410}));
  const Json::Value data = GetRule(kFace);
  EXPECT_EQ(data["RuleRect"][0], Parse(R"({"x1":0,"y1":0,"x2":0,"y2":0})"));
  EXPECT_EQ(data["Select"][0], 0);
  EXPECT_EQ(rule.bSelect, 0);
  EXPECT_TRUE(PointIs(rule.points[1], 0, 0, false));
}

// A click on another rule's label while a refused fourth point waits does
// not move that point into the clicked rule.
TEST_F(PointRuleEditorTest, APendingFourthPointStaysWithItsRule) {
  Start();
  Show(kFace);
  auto& page = As<ChFaceDetectionDlg>();
  SetRule(kFace, R"({"RuleNum":1,"RuleRect":[{"x1":400,"y1":300,"x2":600,"y2":300},)"
                 R"({"x1":600,"y1":500,"x2":400,"y2":500}]})");
  DrawOnce();
  for (auto [x, y] : {std::pair{100, 100}, {300, 250}, {300, 100}, {100, 250}}) {
    MoveTo({x, y});
    Click({x, y});
  }
  ASSERT_EQ(page.State().m_bErrorPending, 1);
  ASSERT_EQ(page.State().m_nActiveRule, 1);
  ASSERT_TRUE(Same(page.Rules()[0].rcLabel, RECT{385, 285, 400, 300}));
  MoveTo({392, 292});  // rule 0's label
  Click({392, 292});
  EXPECT_EQ(page.Rules()[0].bSelect, 1);
  EXPECT_EQ(page.State().m_nActiveRule, 1);
  MoveTo({200, 20});
  Click({200, 20});
  EXPECT_TRUE(PointIs(page.Rules()[0].points[3], 400, 500));
  EXPECT_TRUE(PointIs(page.Rules()[1].points[3], 200, 20));
}

// Lines: a press and a drag draw one, a click leaves nothing, a selected
// line's ends and the whole line can be dragged inside the picture.
TEST_F(PointRuleEditorTest, LinesAreDrawnByADragAndDraggedWhenSelected) {
  Start();
  Show(kLineCrossing);
  auto& page = As<CPLineParamVideo>();
  const LineRule::Line& line = page.Rules()[0].lines[0];

  MoveTo({100, 100});
  Click({100, 100});
  EXPECT_TRUE(PointIs(line.a, 0, 0, false));
  EXPECT_EQ(page.Rules()[0].bComplete, 0);

  MoveTo({100, 200});
  Press({100, 200});
  EXPECT_TRUE(PointIs(line.a, 100, 200));
  RECT clip{};
  GetClipCursor(&clip);
  EXPECT_TRUE(Same(clip, PageOnScreen()));
  MoveTo({200, 200});
  EXPECT_TRUE(PointIs(line.b, 200, 200));
  // A read while the line is drawn does not give it to the page yet.
  EXPECT_EQ(GetRule(kLineCrossing)["RuleLine"][0],
            Parse(R"({"x1":0,"y1":0,"x2":0,"y2":0,"Select":0})"));
  MoveTo({300, 200});
  Release({300, 200});
  EXPECT_TRUE(PointIs(line.b, 300, 200));
  EXPECT_EQ(page.Rules()[0].bComplete, 1);
  EXPECT_TRUE(CursorFree());
  EXPECT_EQ(GetRule(kLineCrossing)["RuleLine"][0],
            Parse(R"({"x1":100,"y1":200,"x2":300,"y2":200,"Select":0})"));

  // A rule with a line takes no other.
  Drag(POINT{100, 400}, POINT{300, 400});
  EXPECT_TRUE(PointIs(line.a, 100, 200));
  for (int r = 1; r < 4; ++r) EXPECT_EQ(page.Rules()[r].bComplete, 0);

  // A drag back to its start leaves the rule empty.
  SetRule(kLineCrossing, R"({"RuleNum":2})");
  Press({400, 400});
  MoveTo({450, 450});
  MoveTo({400, 400});
  Release({400, 400});
  EXPECT_TRUE(PointIs(page.Rules()[2].lines[0].a, 0, 0, false));
  EXPECT_EQ(page.Rules()[2].bComplete, 0);

  // Selected by its label, end b grabbed from outside moves by (+10, +10).
  DrawOnce();
  ASSERT_TRUE(Same(page.Rules()[0].rcLabel, RECT{100, 200, 115, 215}));
  MoveTo({107, 207});
  Click({107, 207});
  ASSERT_EQ(page.Rules()[0].bSelect, 1);
  MoveTo({320, 230});
  EXPECT_TRUE(CursorIsArrow());
  MoveTo({305, 205});
  EXPECT_TRUE(CursorIs(kHandleCursorId));
  EXPECT_EQ(page.State().m_nCurPoint, 1);
  Drag(POINT{305, 205}, POINT{315, 215}, 1);
  EXPECT_TRUE(PointIs(line.b, 310, 210));
  EXPECT_TRUE(PointIs(line.a, 100, 200));
  // Inside the band about the line: the whole line. (The first move after a
  // handle was held tests the handles only.)
  MoveTo({200, 203});
  MoveTo({200, 204});
  EXPECT_TRUE(CursorIs(kMoveCursorId));
  Drag(POINT{200, 204}, POINT{220, 214}, 2);
  EXPECT_TRUE(PointIs(line.a, 120, 210));
  EXPECT_TRUE(PointIs(line.b, 330, 220));
  // An end may not leave the picture: the move is dropped.
  MoveTo({220, 215});
  Drag(POINT{220, 215}, POINT{95, 215}, 1);
  EXPECT_TRUE(PointIs(line.a, 120, 210));
  EXPECT_TRUE(PointIs(line.b, 330, 220));
}

// On a page twice the reference size two pixels share a reference point: a
// drag whose last moves stay on one of them still draws its line.
TEST_F(PointRuleEditorTest, ASlowDragStillDrawsItsLine) {
  Start(1408, 1152);
  Show(kLineCrossing);
  auto& page = As<CPLineParamVideo>();
  Press({200, 200});
  MoveTo({600, 400});
  MoveTo({601, 401});  // the same reference point (300, 200)
  Release({601, 401});
  EXPECT_EQ(page.Rules()[0].bComplete, 1);
  EXPECT_TRUE(PointIs(page.Rules()[0].lines[0].a, 100, 100));
  EXPECT_TRUE(PointIs(page.Rules()[0].lines[0].b, 300, 200));
}

// The one intrusion region: placed by four clicks once the page gave its
// point count, and selected by its label without blocking anything.
TEST_F(PointRuleEditorTest, TheIntrusionRegionIsPlacedAndSelected) {
  Start();
  Show(kIntrusion);
  auto& page = As<CIntrusionDetectionVideo>();
  MoveTo({100, 100});
  Click({100, 100});  // no point count yet: nothing to place
  EXPECT_TRUE(PointIs(page.Rules()[0].points[0], 0, 0, false));
  SetRule(kIntrusion, R"({"points":[],"totalPoints":4})");
  for (auto [x, y] : {std::pair{100, 100}, {300, 100}, {300, 300}, {100, 300}}) {
    MoveTo({x, y});
    Click({x, y});
  }
  EXPECT_EQ(page.Rules()[0].bComplete, 1);
  DrawOnce();
  MoveTo({105, 105});
  Click({105, 105});
  EXPECT_EQ(page.Rules()[0].bSelect, 1);
  EXPECT_EQ(page.State().m_bAnySelected, 0);
  const Json::Value data = GetRule(kIntrusion);
  EXPECT_EQ(data, Parse(R"({"points":[{"x":100,"y":100},{"x":300,"y":100},)"
                        R"({"x":300,"y":300},{"x":100,"y":300}],"Select":1})"));
}

// Rules the page sets while a line is drawn, a placement runs or a selected
// rule is dragged stay as the page sent them: the rest of the gesture bends
// nothing.
TEST_F(PointRuleEditorTest, RulesSetDuringADragStayAsSent) {
  Start();
  constexpr int kCounting = 14;
  // Selected: the last of a rule's four entries gives its selection.
  const std::string line = R"({"x1":100,"y1":200,"x2":300,"y2":200},{},{},{"Select":1})";
  const std::string lineSent = R"({"x1":400,"y1":100,"x2":600,"y2":100,"Select":0})";
  const std::string square =
      R"({"x1":100,"y1":100,"x2":300,"y2":100},{"x1":300,"y1":300,"x2":100,"y2":300})";
  const std::string squareSent =
      R"({"x1":400,"y1":150,"x2":600,"y2":150},{"x1":600,"y1":350,"x2":400,"y2":350})";
  const std::string region =
      R"([{"x":100,"y":100},{"x":300,"y":100},{"x":300,"y":300},{"x":100,"y":300}])";
  const std::string regionSent =
      R"([{"x":400,"y":150},{"x":600,"y":150},{"x":600,"y":350},{"x":400,"y":350}])";
  const struct {
    const char* what;
    int type;
    std::string before;  // the rules at the start
    POINT way[2];        // the mouse comes this way and presses at the second
    POINT mid;           // then moves here before the page sets the rules
    std::string sent;
    POINT end;  // where the mouse goes on to and lets go
    const char* key;
    std::string expected;  // the first entries of the key read back
  } cases[] = {
      {"a line being drawn",
       kLineCrossing,
       "{}",
       {{90, 400}, {100, 400}},
       {200, 400},
       R"({"RuleLine":[)" + lineSent + "]}",
       {385, 480},
       "RuleLine",
       "[" + lineSent + "]"},
      {"a selected line's end dragged",
       kCounting,
       R"({"RuleLine":[)" + line + "]}",
       {{320, 230}, {305, 205}},
       {315, 215},
       R"({"RuleLine":[)" + lineSent + "]}",
       {345, 245},
       "RuleLine",
       "[" + lineSent + "]"},
      {"a selected line dragged whole",
       kLineCrossing,
       R"({"RuleLine":[)" + line + "]}",
       {{200, 203}, {200, 204}},
       {220, 214},
       R"({"RuleLine":[)" + lineSent + "]}",
       {250, 250},
       "RuleLine",
       "[" + lineSent + "]"},
      {"a rule being placed",
       kFace,
       "{}",
       {{90, 100}, {100, 100}},
       {150, 150},
       R"({"RuleRect":[)" + squareSent + "]}",
       {200, 300},
       "RuleRect",
       "[" + squareSent + "]"},
      {"a selected corner dragged",
       kZone,
       R"({"RuleLine":[)" + square + R"(],"Select":[1]})",
       {{310, 90}, {305, 95}},
       {305, 150},
       R"({"RuleLine":[)" + squareSent + R"(],"Select":[1]})",
       {305, 300},
       "RuleLine",
       "[" + squareSent + "]"},
      {"the region dragged whole",
       kIntrusion,
       R"({"totalPoints":4,"Select":true,"points":)" + region + "}",
       {{200, 200}, {201, 201}},
       {220, 220},
       R"({"totalPoints":4,"Select":true,"points":)" + regionSent + "}",
       {250, 250},
       "points",
       regionSent},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ShowEditor(4);  // a new page of the type each time
    Show(c.type);
    SetRule(c.type, c.before);
    MoveTo(c.way[0]);
    MoveTo(c.way[1]);
    Press(c.way[1]);
    MoveTo(c.mid);
    auto* quad = dynamic_cast<CQuadRuleVideo*>(Page());
    const PointEditState& st =
        quad ? static_cast<const PointEditState&>(quad->State()) : As<CPLineParamVideo>().State();
    ASSERT_TRUE(st.m_bPlacing || st.m_bPointDrag || st.m_bRuleDrag);  // the gesture runs
    SetRule(c.type, c.sent);
    MoveTo(c.end);
    Release(c.end);
    const Json::Value got = GetRule(c.type)[c.key];
    const Json::Value want = Parse(c.expected);
    for (Json::ArrayIndex i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << i;
  }

  // A request without lines ends a line being drawn too: it was never the
  // rule's, and the rule takes the next one drawn.
  ShowEditor(4);
  Show(kLineCrossing);
  MoveTo({100, 400});
  Press({100, 400});
  MoveTo({200, 400});
  SetRule(kLineCrossing, R"({"MultiRuleType":[1]})");
  MoveTo({300, 400});
  Release({300, 400});
  EXPECT_EQ(GetRule(kLineCrossing)["RuleLine"][0],
            Parse(R"({"x1":0,"y1":0,"x2":0,"y2":0,"Select":0})"));
  Drag(POINT{100, 300}, POINT{300, 300});
  EXPECT_EQ(GetRule(kLineCrossing)["RuleLine"][0],
            Parse(R"({"x1":100,"y1":300,"x2":300,"y2":300,"Select":0})"));
}

// A page hidden or replaced while the button is down frees the cursor.
TEST_F(PointRuleEditorTest, AHiddenOrReplacedPageFreesTheCursor) {
  Start();
  for (const char* leave : {R"({"MainType":32,"SubType":7})", R"({"MainType":32,"SubType":6})"}) {
    Show(kFace);
    MoveTo({100, 100});
    Press({100, 100});
    ASSERT_FALSE(CursorFree());
    Send(leave);
    kyplat::PumpUntilIdle();
    EXPECT_TRUE(CursorFree()) << leave;
    kyplat::InputEvent up;
    up.action = kyplat::InputAction::kLeftUp;
    up.point = POINT{100, 100};
    kyplat::InjectInput(up);
    kyplat::PumpUntilIdle();
  }
}

}  // namespace
