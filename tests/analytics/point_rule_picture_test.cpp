// Point rules on the live picture: edges, labels, handles, size boxes and
// direction arrows where the reference coordinates put them, on pages of
// two sizes.
#include <gtest/gtest.h>

#include "analytics/point_rule_draw.h"
#include "tests/analytics/point_rule_fixture.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kCyan = RGB(0, 255, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

const char* kSquareRect =
    R"([{"x1":100,"y1":100,"x2":300,"y2":100},{"x1":300,"y1":300,"x2":100,"y2":300}])";

class PointRulePictures : public PointRuleEditorTest, public ::testing::WithParamInterface<SIZE> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PointRuleEditorTest::SetUp());
    size = GetParam();
    Start(size.cx, size.cy);
  }
  // A reference point on this page.
  POINT At(int x, int y) const { return POINT{x * size.cx / kRefWidth, y * size.cy / kRefHeight}; }
  static bool Near(const kyplat::Pixels& pixels, POINT p, COLORREF colour, int radius = 1) {
    return ColourNear(pixels, p.x, p.y, colour, radius);
  }
  static RECT Around(POINT p, int half) {
    return RECT{p.x - half, p.y - half, p.x + half, p.y + half};
  }

  SIZE size{};
};

TEST_P(PointRulePictures, ADetectionRuleShowsItsEdgesLabelAndSizeBox) {
  Show(13);
  SetRule(13, std::string(R"({"RuleRect":)") + kSquareRect +
                  R"(,"Select":[1],"MultiString":["Door"],"Level":0})");
  kyplat::Pixels pixels = RenderFrame();
  ASSERT_EQ(pixels.width, size.cx);
  ASSERT_EQ(pixels.height, size.cy);
  // Selected: red edges, a red handle about every corner, a yellow tick in
  // the red label box at point 0.
  for (POINT mid : {At(200, 100), At(300, 200), At(200, 300), At(100, 200)})
    EXPECT_TRUE(Near(pixels, mid, kRed)) << mid.x << "," << mid.y;
  for (POINT corner : {At(100, 100), At(300, 100), At(300, 300), At(100, 300)}) {
    // Inside the disc, off both edges through the corner.
    const POINT off{corner.x + (corner.x > size.cx / 2 ? -4 : 4), corner.y - 4};
    EXPECT_TRUE(Near(pixels, off, kRed, 0)) << corner.x << "," << corner.y;
  }
  const POINT label = At(100, 100);
  EXPECT_TRUE(Near(pixels, POINT{label.x + 7, label.y + 15}, kRed));
  EXPECT_TRUE(
      ColourIn(pixels, RECT{label.x + 3, label.y + 3, label.x + 13, label.y + 14}, kYellow));
  // Level 0: a 33 x 33 box at the top left of the picture, whatever its size.
  EXPECT_TRUE(ColourNear(pixels, 33, 17, kRed));
  EXPECT_TRUE(ColourNear(pixels, 17, 33, kRed));
  EXPECT_FALSE(ColourIn(pixels, RECT{36, 5, 60, 30}, kRed));
  // Nothing where the rule is not.
  EXPECT_FALSE(ColourIn(pixels, Around(At(500, 400), 40), kRed));
  EXPECT_FALSE(ColourIn(pixels, Around(At(500, 400), 40), kYellow));

  // Unselected: yellow edges, the label box still framed, no handles, no tick.
  SetRule(13, std::string(R"({"RuleRect":)") + kSquareRect + R"(,"Select":[0]})");
  pixels = RenderFrame();
  EXPECT_TRUE(Near(pixels, At(200, 100), kYellow));
  EXPECT_FALSE(Near(pixels, At(200, 100), kRed));
  EXPECT_TRUE(Near(pixels, POINT{label.x + 7, label.y + 15}, kRed));
  EXPECT_FALSE(
      ColourIn(pixels, RECT{label.x + 3, label.y + 3, label.x + 13, label.y + 14}, kYellow));
  const POINT corner = At(300, 300);
  EXPECT_FALSE(Near(pixels, POINT{corner.x - 4, corner.y - 4}, kRed, 0));
}

// Zone arrows on every edge: into a zone whose corners turn clockwise on
// the screen, out of one that turns the other way; type 2 both ways.
TEST_P(PointRulePictures, ZoneEdgesShowTheirDirection) {
  Show(10);
  const char* clockwise = kSquareRect;
  const char* anticlockwise =
      R"([{"x1":100,"y1":100,"x2":100,"y2":300},{"x1":300,"y1":300,"x2":300,"y2":100}])";
  struct Case {
    const char* rule;
    int type;
    bool in, out;
  };
  const Case cases[] = {
      {clockwise, 0, true, false},
      {anticlockwise, 0, false, true},
      {clockwise, 1, false, true},
      {clockwise, 2, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rule == clockwise ? "clockwise" : "anticlockwise") + " type " +
                 std::to_string(c.type));
    SetRule(10, std::string(R"({"RuleLine":)") + c.rule + R"(,"MultiRuleType":[)" +
                    std::to_string(c.type) + "]}");
    const kyplat::Pixels pixels = RenderFrame();
    // Each edge's middle, and its inward direction.
    const struct {
      POINT mid;
      int dx, dy;
    } edges[] = {
        {At(200, 100), 0, 1}, {At(300, 200), -1, 0}, {At(200, 300), 0, -1}, {At(100, 200), 1, 0}};
    for (const auto& e : edges) {
      // The shaft past its letter, 28 of its 30 pixels out.
      const POINT in{e.mid.x + 28 * e.dx, e.mid.y + 28 * e.dy};
      const POINT out{e.mid.x - 28 * e.dx, e.mid.y - 28 * e.dy};
      EXPECT_EQ(Near(pixels, in, kCyan), c.in) << e.mid.x << "," << e.mid.y;
      EXPECT_EQ(Near(pixels, out, kCyan), c.out) << e.mid.x << "," << e.mid.y;
      // "B" inside and "A" outside (for clockwise corners), whatever the type.
      const POINT b{e.mid.x + 15 * e.dx, e.mid.y + 15 * e.dy};
      const POINT a{e.mid.x - 15 * e.dx, e.mid.y - 15 * e.dy};
      EXPECT_TRUE(ColourIn(pixels, Around(b, 8), kYellow)) << e.mid.x << "," << e.mid.y;
      EXPECT_TRUE(ColourIn(pixels, Around(a, 8), kYellow)) << e.mid.x << "," << e.mid.y;
    }
    // The zone's number beside its label box: a red circle.
    const POINT label = At(100, 100);
    EXPECT_TRUE(ColourIn(pixels, RECT{label.x + 15, label.y, label.x + 30, label.y + 15}, kRed));
  }
}

// A line with its arrow 50 picture pixels from its middle, "B" above and
// "A" below a horizontal line.
TEST_P(PointRulePictures, LinesShowTheirDirection) {
  Show(9);
  const std::string line = R"({"RuleLine":[{"x1":100,"y1":200,"x2":300,"y2":200,"Select":0}],)";
  SetRule(9, line + R"("MultiRuleType":[0]})");
  kyplat::Pixels pixels = RenderFrame();
  const POINT a = At(100, 200);
  const POINT b = At(300, 200);
  const POINT m{(a.x + b.x) / 2, (a.y + b.y) / 2};
  EXPECT_TRUE(Near(pixels, POINT{(a.x + m.x) / 2, a.y}, kYellow));
  EXPECT_TRUE(Near(pixels, POINT{m.x, m.y - 40}, kCyan));  // the shaft, up
  EXPECT_TRUE(Near(pixels, POINT{m.x, m.y - 50}, kCyan));  // its tip
  EXPECT_FALSE(Near(pixels, POINT{m.x, m.y + 40}, kCyan));
  EXPECT_FALSE(ColourIn(pixels, Around(POINT{m.x, m.y - 60}, 3), kCyan));
  EXPECT_TRUE(ColourIn(pixels, Around(POINT{m.x, m.y - 25}, 8), kYellow));  // "B"
  EXPECT_TRUE(ColourIn(pixels, Around(POINT{m.x, m.y + 25}, 8), kYellow));  // "A"
  // The label box at end a with the rule's number beside it.
  EXPECT_TRUE(Near(pixels, POINT{a.x + 7, a.y + 15}, kRed));
  EXPECT_TRUE(ColourIn(pixels, RECT{a.x + 15, a.y, a.x + 30, a.y + 15}, kRed));

  SetRule(9, line + R"("MultiRuleType":[2]})");
  pixels = RenderFrame();
  EXPECT_TRUE(Near(pixels, POINT{m.x, m.y - 40}, kCyan));
  EXPECT_TRUE(Near(pixels, POINT{m.x, m.y + 40}, kCyan));
}

INSTANTIATE_TEST_SUITE_P(Sizes, PointRulePictures,
                         ::testing::Values(SIZE{704, 576}, SIZE{1056, 432}));

// The label's text and the tips of a refused placement, in the page's
// pixels: black on a white background, moved left at the right edge.
TEST_F(PointRuleEditorTest, LabelsAndTipsAreTextOnWhite) {
  Start();
  Show(13);
  SetRule(13, std::string(R"({"RuleNum":1,"RuleRect":)") + kSquareRect +
                  R"(,"MultiString":["Door"],"TIP1":"moved"})");
  for (auto [x, y] : {std::pair{400, 100}, {600, 300}, {600, 100}, {690, 300}}) {
    MoveTo({x, y});
    Click({x, y});
  }
  const kyplat::Pixels pixels = DrawOnce();
  // "1:Door" right of the label box.
  EXPECT_TRUE(ColourIn(pixels, RECT{115, 100, 160, 115}, kWhite));
  EXPECT_TRUE(ColourIn(pixels, RECT{115, 100, 160, 115}, kBlack));
  EXPECT_FALSE(ColourIn(pixels, RECT{60, 100, 99, 115}, kWhite));
  // The tips, stored at the release (690, 300), shown from x = 570.
  EXPECT_TRUE(ColourIn(pixels, RECT{570, 300, 600, 315}, kWhite));
  EXPECT_TRUE(ColourIn(pixels, RECT{570, 300, 690, 315}, kBlack));
  EXPECT_TRUE(ColourIn(pixels, RECT{570, 315, 690, 330}, kBlack));  // the second line
  EXPECT_FALSE(ColourIn(pixels, RECT{691, 300, 704, 315}, kWhite));
  EXPECT_EQ(pixels.ColorAt(560, 305), kDrawOnceGrey);
}

}  // namespace
