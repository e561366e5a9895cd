// The PIR area editor (page type 16): the motion editor's grid and
// rectangles, and one area of six points.
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

#include "analytics/pir_param_video.h"
#include "resources/cursor_resources.h"
#include "tests/analytics/editor_page_fixture.h"

namespace {

const POINT kHexagon[6] = {{100, 100}, {200, 100}, {250, 200}, {200, 300}, {100, 300}, {50, 200}};

std::string AreaJson(const POINT (&points)[6]) {
  std::string out = "[";
  for (int i = 0; i < 6; ++i) {
    if (i) out += ",";
    out +=
        R"({"x":)" + std::to_string(points[i].x) + R"(,"y":)" + std::to_string(points[i].y) + "}";
  }
  return out + "]";
}

using PirEditor = EditorPageTest;

TEST_F(PirEditor, SixPointAreaRoundTripsAndGridAndRectanglesAnswerAsTheMotionEditor) {
  Start();
  ShowEditor(16);
  SetRule(16, R"({"MotionMode":2,"DetectArea":)" + AreaJson(kHexagon) + R"(,"Select":[1]})");
  EXPECT_EQ(GetRule(16), Parse(R"({"DetectArea":)" + AreaJson(kHexagon) +
                               R"(,"Select":[1],"VideoWidth":704,"VideoHeight":576})"));
  auto& pir = As<CPIRParamVideo>();
  EXPECT_EQ(pir.Area().bComplete, 1);
  // A third point at (0, 0) leaves no area at all.
  POINT broken[6] = {{100, 100}, {200, 100}, {0, 0}, {200, 300}, {100, 300}, {50, 200}};
  SetRule(16, R"({"DetectArea":)" + AreaJson(broken) + "}");
  const POINT zeros[6] = {};
  EXPECT_EQ(GetRule(16)["DetectArea"], Parse(AreaJson(zeros)));
  EXPECT_EQ(GetRule(16)["Select"], Parse("[0]"));
  EXPECT_EQ(pir.Area().bComplete, 0);

  // Modes 1, 0 and others: what the motion editor answers to the same rule.
  const char* rules[] = {
      R"({"MotionMode":1,"MbRow":2,"MbCol":3,"BlockRegion":[5]})",
      R"({"MotionMode":0,"RectNum":3,"RectRegion":{"MotionNum":[1,0,1],)"
      R"("Rect":[{"x":10,"y":20,"w":30,"h":40,"Select":1},{},{"x":100,"y":100,"w":50,"h":60}]}})",
      R"({"MotionMode":3})"};
  for (const char* rule : rules) {
    ShowEditor(6);
    SetRule(6, rule);
    const Json::Value motion = GetRule(6);
    ShowEditor(16);
    SetRule(16, rule);
    EXPECT_EQ(GetRule(16), motion) << rule;
  }
}

// Every kind of value the six-point mode cannot use leaves the area as it
// was: a coordinate that is a text, negative or beyond the 704 x 576 space
// (65535 and 40000 would come back from 16 bits as -1 and -25536), a point
// or a list of another type, a selection the area cannot read, and a
// selection without its area.
TEST_F(PirEditor, TheAreaKeepsThroughInputItCannotUse) {
  Start();
  ShowEditor(16);
  auto& pir = As<CPIRParamVideo>();
  SetRule(16, R"({"MotionMode":2,"DetectArea":)" + AreaJson(kHexagon) + R"(,"Select":[1]})");
  const Json::Value before = GetRule(16);
  ASSERT_EQ(before["Select"], Parse("[1]"));
  const std::string more = R"({"x":200,"y":100},{"x":250,"y":200},{"x":200,"y":300},)"
                           R"({"x":100,"y":300},{"x":50,"y":200}])";
  const struct {
    const char* what;
    std::string request;
  } cases[] = {
      {"a negative number", R"({"DetectArea":[{"x":-5,"y":100},)" + more + "}"},
      {"a text", R"({"DetectArea":[{"x":100,"y":"abc"},)" + more + "}"},
      {"x beyond the space", R"({"DetectArea":[{"x":705,"y":100},)" + more + "}"},
      {"y beyond the space", R"({"DetectArea":[{"x":100,"y":577},)" + more + "}"},
      {"65535", R"({"DetectArea":[{"x":65535,"y":100},)" + more + "}"},
      {"40000", R"({"DetectArea":[{"x":100,"y":40000},)" + more + "}"},
      {"a point that is no object", R"({"DetectArea":[[100,100],)" + more + "}"},
      {"points that are no list", R"({"DetectArea":"junk"})"},
      {"points in an object", R"({"DetectArea":{"x":100,"y":100}})"},
      {"a selection that is no flag",
       R"({"Select":["yes"],"DetectArea":)" + AreaJson(kHexagon) + "}"},
      {"a selection that is no list",
       R"({"Select":"yes","DetectArea":)" + AreaJson(kHexagon) + "}"},
      {"a selection without its area", R"({"Select":[0]})"},
  };
  for (const auto& c : cases) {
    SetRule(16, c.request);
    EXPECT_EQ(GetRule(16), before) << c.what;
    EXPECT_EQ(pir.Area().bComplete, 1) << c.what;
  }
}

class PirEditorMouse : public EditorPageTest, public ::testing::WithParamInterface<SIZE> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(EditorPageTest::SetUp());
    Start(GetParam().cx, GetParam().cy);
    ShowEditor(16);
    SetRule(16, R"({"MotionMode":2})");
  }
  POINT Px(POINT ref) const {
    return POINT{ref.x * GetParam().cx / 704, ref.y * GetParam().cy / 576};
  }
  CPIRParamVideo& Editor() const { return As<CPIRParamVideo>(); }
  std::string Points() const {
    std::string out;
    for (const RulePoint& p : Editor().Area().points)
      out += std::to_string(p.x) + "," + std::to_string(p.y) + (p.valid ? "" : "-") + " ";
    return out;
  }
};

TEST_P(PirEditorMouse, SixClicksPlaceTheAreaThenItIsSelectedAndDraggedByItsLabel) {
  for (int i = 0; i < 6; ++i) {
    Click(Px(kHexagon[i]));
    EXPECT_EQ(Editor().Area().bComplete, i == 5 ? 1 : 0) << i;
    if (i < 5) {
      // Between clicks the next point follows the mouse.
      MoveTo(Px(POINT{400, 400}));
      EXPECT_EQ(Editor().Area().points[i + 1].valid, 1);
      EXPECT_EQ(Editor().Area().points[i + 1].x, 400);
    }
  }
  EXPECT_EQ(GetRule(16)["DetectArea"], Parse(AreaJson(kHexagon)));
  EXPECT_FALSE(CursorConfined());
  Click(Px(POINT{500, 500}));  // a seventh click places nothing
  EXPECT_EQ(GetRule(16)["DetectArea"], Parse(AreaJson(kHexagon)));

  // The draw puts the label box at the first point; a click on it selects.
  OpenChannel(0);
  RenderFrame();
  const RECT label = Editor().Area().rcLabel;
  const POINT first = Px(kHexagon[0]);
  EXPECT_EQ(label.left, first.x);
  EXPECT_EQ(label.top, first.y);
  EXPECT_EQ(label.right - label.left, 15);
  Click(POINT{label.left + 7, label.top + 7});
  EXPECT_EQ(GetRule(16)["Select"], Parse("[1]"));

  // Over a handle the handle cursor, inside the area the move cursor.
  MoveTo(Px(POINT{252, 202}));
  EXPECT_EQ(GetCursor(), ModuleCursor(kHandleCursorId));
  MoveTo(Px(POINT{150, 200}));
  EXPECT_EQ(GetCursor(), ModuleCursor(kMoveCursorId));
  // The whole area moves by the drag; one point moves by its handle.
  Drag(Px(POINT{150, 200}), Px(POINT{170, 220}), 5);
  POINT moved[6];
  for (int i = 0; i < 6; ++i) moved[i] = POINT{kHexagon[i].x + 20, kHexagon[i].y + 20};
  EXPECT_EQ(GetRule(16)["DetectArea"], Parse(AreaJson(moved))) << Points();
  MoveTo(Px(POINT{270, 220}));
  Drag(Px(POINT{270, 220}), Px(POINT{290, 230}), 5);
  moved[2] = POINT{290, 230};
  EXPECT_EQ(GetRule(16)["DetectArea"], Parse(AreaJson(moved))) << Points();
  // A drag that would take a point to x 0 leaves the area where it was.
  MoveTo(Px(POINT{150, 220}));
  Drag(Px(POINT{150, 220}), Px(POINT{60, 220}), 9);
  EXPECT_GE(Editor().Area().points[5].x, 1);
  EXPECT_LT(Editor().Area().points[5].x, 70);
  const int16_t x5 = Editor().Area().points[5].x;
  Drag(Px(POINT{100, 220}), Px(POINT{20, 220}), 1);
  EXPECT_EQ(Editor().Area().points[5].x, x5);
}

TEST_P(PirEditorMouse, AReleaseWhereTheLastMoveWasDropsTheRubberPointOnly) {
  Click(Px(kHexagon[0]));
  // Pressed at the second place, the mouse goes on and rests: the point
  // that followed it is dropped at the release, the pressed one stays.
  MoveTo(Px(kHexagon[1]));
  Press(Px(kHexagon[1]));
  MoveTo(Px(POINT{300, 300}));
  MoveTo(Px(POINT{300, 300}));
  Release(Px(POINT{300, 300}));
  EXPECT_EQ(Points(), "100,100 200,100 0,0- 0,0- 0,0- 0,0- ");
  // Without the rest it stays where the release left it, as the next point.
  Press(Px(POINT{300, 300}));
  MoveTo(Px(POINT{310, 300}));
  Release(Px(POINT{320, 300}));
  EXPECT_EQ(Editor().Area().points[3].valid, 1);
  EXPECT_EQ(Editor().Area().points[3].x, 320);
  EXPECT_EQ(Editor().Area().bComplete, 0);
}

// A fifth point placed by a press that slides a little is placed where the
// press was; the sixth then follows the mouse but is not the area's until
// it is clicked: the area is incomplete, shows no label and reads (0, 0)
// for it.
TEST_P(PirEditorMouse, APointStillFollowingTheMouseLeavesTheAreaIncomplete) {
  for (int i = 0; i < 4; ++i) Click(Px(kHexagon[i]));
  const POINT fifth = Px(kHexagon[4]);
  Drag(fifth, POINT{fifth.x + 5, fifth.y}, 1);
  EXPECT_EQ(Editor().Area().points[4].x, kHexagon[4].x);
  EXPECT_EQ(Editor().Area().bComplete, 0) << Points();
  POINT placed[6] = {kHexagon[0], kHexagon[1], kHexagon[2], kHexagon[3], kHexagon[4], {0, 0}};
  EXPECT_EQ(GetRule(16)["DetectArea"], Parse(AreaJson(placed)));
  MoveTo(Px(POINT{440, 80}));
  EXPECT_EQ(Editor().Area().points[5].x, 440);  // it follows the mouse
  EXPECT_EQ(Editor().Area().bComplete, 0);
  EXPECT_EQ(GetRule(16)["DetectArea"], Parse(AreaJson(placed)));
  OpenChannel(0);
  RenderFrame();
  EXPECT_EQ(Editor().Area().rcLabel.right, 0);  // no label box was drawn

  Click(Px(kHexagon[5]));
  EXPECT_EQ(Editor().Area().bComplete, 1);
  EXPECT_EQ(GetRule(16)["DetectArea"], Parse(AreaJson(kHexagon)));
  RenderFrame();
  EXPECT_EQ(Editor().Area().rcLabel.left, Px(kHexagon[0]).x);
}

// In the grid and rectangle modes the same hand gives the same rule as on
// the motion page.
TEST_P(PirEditorMouse, GridAndRectangleModesEditAsTheMotionEditor) {
  const struct {
    const char* rule;
    POINT from;
    POINT to;
    const char* member;
    const char* answer;  // the start of the member's answer
  } cases[] = {
      // A 3 x 3 block marked by the drag, then cell 9 cleared by the click.
      {R"({"MotionMode":1,"MbRow":4,"MbCol":4,"BlockRegion":[0]})",
       {100, 100},
       {500, 400},
       "BlockRegion",
       "[119,5,0]"},
      // A rectangle drawn into the free slot 1, then slot 0 selected by the click.
      {R"({"MotionMode":0,"RectRegion":{"MotionNum":[1,0,0,0],"Rect":[{"x":300,"y":300,)"
       R"("w":100,"h":100}]}})",
       {100, 80},
       {220, 200},
       "RectRegion",
       R"({"MotionNum":[1,1,0,0],"Rect":[{"x":300,"y":300,"w":100,"h":100,"Select":1},)"
       R"({"x":100,"y":80,"w":120,"h":120,"Select":0}]})"},
  };
  for (const auto& c : cases) {
    Json::Value answers[2];
    const int types[] = {6, 16};
    for (int i = 0; i < 2; ++i) {
      ShowEditor(types[i]);
      SetRule(types[i], c.rule);
      Drag(Px(c.from), Px(c.to));
      Click(Px(POINT{350, 350}));
      EXPECT_FALSE(CursorConfined());
      answers[i] = GetRule(types[i]);
    }
    EXPECT_EQ(answers[1], answers[0]) << c.rule;
    const Json::Value expected = Parse(c.answer);
    const Json::Value& got = answers[1][c.member];
    if (expected.isArray()) {
      for (Json::ArrayIndex i = 0; i < expected.size(); ++i) EXPECT_EQ(got[i], expected[i]) << i;
    } else {
      EXPECT_EQ(got["MotionNum"], expected["MotionNum"]);
      EXPECT_EQ(got["Rect"][0], expected["Rect"][0]);
      EXPECT_EQ(got["Rect"][1], expected["Rect"][1]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PirEditorMouse, ::testing::Values(SIZE{704, 576}, SIZE{352, 288}));

class PirEditorPicture : public EditorPageTest, public ::testing::WithParamInterface<SIZE> {};

TEST_P(PirEditorPicture, TheAreaIsDrawnWhereItsPointsSay) {
  const SIZE size = GetParam();
  Start(size.cx, size.cy);
  ShowEditor(16);
  OpenChannel(0);
  auto px = [&](LONG x, LONG y) { return POINT{x * size.cx / 704, y * size.cy / 576}; };
  SetRule(16, R"({"MotionMode":2,"DetectArea":)" + AreaJson(kHexagon) + R"(,"Select":[0]})");
  kyplat::Pixels pixels = RenderFrame();
  ASSERT_EQ(pixels.width, size.cx);
  // Unselected: yellow edges, no handles; the red label frame at point 0.
  const POINT top = px(150, 100);
  const POINT side = px(150, 300);  // the bottom edge
  EXPECT_EQ(pixels.ColorAt(top.x, top.y), RGB(255, 255, 0));
  EXPECT_EQ(pixels.ColorAt(side.x, side.y), RGB(255, 255, 0));
  EXPECT_NE(pixels.ColorAt(top.x, top.y + 4), RGB(255, 255, 0));
  const POINT corner = px(250, 200);
  EXPECT_NE(pixels.ColorAt(corner.x - 4, corner.y), RGB(255, 0, 0));
  const POINT first = px(100, 100);
  EXPECT_EQ(pixels.ColorAt(first.x + 7, first.y + 15), RGB(255, 0, 0));  // the frame's bottom

  SetRule(16, R"({"DetectArea":)" + AreaJson(kHexagon) + R"(,"Select":[1]})");
  pixels = RenderFrame();
  // Selected: red edges and red handles around every point.
  EXPECT_EQ(pixels.ColorAt(top.x, top.y), RGB(255, 0, 0));
  EXPECT_EQ(pixels.ColorAt(side.x, side.y), RGB(255, 0, 0));
  EXPECT_EQ(pixels.ColorAt(corner.x - 4, corner.y), RGB(255, 0, 0));
  EXPECT_EQ(pixels.ColorAt(corner.x + 4, corner.y), RGB(255, 0, 0));
}

INSTANTIATE_TEST_SUITE_P(Sizes, PirEditorPicture,
                         ::testing::Values(SIZE{704, 576}, SIZE{1280, 720}));

}  // namespace
