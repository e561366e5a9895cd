// The geometry of point rules: which quadrilaterals the editors accept,
// which points lie inside, where labels, tips and direction arrows go.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "analytics/point_rule_model.h"

namespace {

// Sets the corners in the order given and marks each one valid; every call here passes four.
QuadRule Quad(std::initializer_list<std::pair<int, int>> corners) {
  QuadRule rule;
  int i = 0;
  for (auto [x, y] : corners) {
    rule.points[i].x = static_cast<int16_t>(x);
    rule.points[i].y = static_cast<int16_t>(y);
    rule.points[i].valid = 1;
    ++i;
  }
  return rule;
}

TEST(PointRuleGeometry, ValidQuadrilaterals) {
  struct Case {
    const char* what;
    QuadRule rule;
    int valid;
  };
  // Taken in order, the corners must bound a convex shape turning either way; crossing sides, a
  // corner inside the other three, three corners on a line, a repeated corner or all corners at
  // (0, 0) are refused.
  const Case cases[] = {
      {"square", Quad({{10, 10}, {100, 10}, {100, 100}, {10, 100}}), 1},
      {"square the other way round", Quad({{10, 10}, {10, 100}, {100, 100}, {100, 10}}), 1},
      {"convex, no sides parallel", Quad({{50, 5}, {300, 60}, {250, 400}, {20, 200}}), 1},
      {"bow tie: P0P1 crosses P2P3", Quad({{10, 10}, {100, 100}, {100, 10}, {10, 100}}), 0},
      {"bow tie: P0P3 crosses P1P2", Quad({{10, 10}, {100, 10}, {10, 100}, {100, 100}}), 0},
      {"arrow head: P3 inside P0 P1 P2", Quad({{10, 10}, {100, 50}, {10, 100}, {40, 50}}), 0},
      {"dart: P0 inside the others", Quad({{40, 50}, {10, 10}, {100, 50}, {10, 100}}), 0},
      {"dart: P1 inside the others", Quad({{10, 10}, {40, 50}, {10, 100}, {100, 50}}), 0},
      {"P1 on the segment P0 P2", Quad({{10, 10}, {50, 10}, {100, 10}, {50, 100}}), 0},
      {"all four on one line", Quad({{10, 10}, {20, 20}, {30, 30}, {40, 40}}), 0},
      {"two corners at one place", Quad({{10, 10}, {100, 10}, {100, 10}, {10, 100}}), 0},
      {"four points at (0, 0)", QuadRule{}, 0},
      // Coordinates from the page may use all 16 bits: areas and cross
      // products of such corners pass 32 bits.
      {"square of 16-bit corners",
       Quad({{-32000, -32000}, {32000, -32000}, {32000, 32000}, {-32000, 32000}}), 1},
      {"bow tie of 16-bit corners",
       Quad({{-32000, -32000}, {32000, 32000}, {32000, -32000}, {-32000, 32000}}), 0},
      {"arrow head of 16-bit corners",
       Quad({{-32000, -32000}, {32000, 0}, {-32000, 32000}, {-20000, 0}}), 0},
      {"convex, areas past 32 bits",
       Quad({{-6000, -20000}, {30000, -29000}, {17000, 23000}, {-32000, 25000}}), 1},
      {"dart, areas past 32 bits",
       Quad({{-15000, -24000}, {0, -17000}, {31000, 25000}, {28000, 16000}}), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidQuad(c.rule), c.valid) << c.what;
}

TEST(PointRuleGeometry, SegmentsTouchOrCross) {
  const auto p = [](int x, int y) {
    RulePoint point;
    point.x = static_cast<int16_t>(x);
    point.y = static_cast<int16_t>(y);
    return point;
  };
  struct Case {
    const char* what;
    RulePoint a, b, c, d;
    bool meet;
  };
  // Touching at an end or at a point on the other segment counts as meeting; in the boxes-overlap
  // case the boxes (x 0..10 and 6..10, y 0..10 and 0..4) overlap but the segments stay apart, so a
  // box test alone would not pass.
  const Case cases[] = {
      {"crossing", p(0, 0), p(10, 10), p(0, 10), p(10, 0), true},
      {"touching at an end", p(0, 0), p(10, 0), p(10, 0), p(10, 10), true},
      {"an end on the other", p(0, 0), p(10, 0), p(5, 0), p(5, 10), true},
      {"parallel", p(0, 0), p(10, 0), p(0, 5), p(10, 5), false},
      {"boxes overlap, segments apart", p(0, 0), p(10, 10), p(6, 0), p(10, 4), false},
      {"boxes apart", p(0, 0), p(10, 0), p(20, 0), p(30, 0), false},
      {"16-bit segments crossing", p(-32000, -32000), p(32000, 32000), p(-32000, 32000),
       p(32000, -32000), true},
  };
  for (const Case& c : cases) EXPECT_EQ(SegmentsIntersect(c.a, c.b, c.c, c.d), c.meet) << c.what;
}

TEST(PointRuleGeometry, PointInQuadrilateral) {
  const QuadRule square = Quad({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  const QuadRule diamond = Quad({{50, 0}, {100, 50}, {50, 100}, {0, 50}});
  struct Case {
    const QuadRule* rule;
    int x, y;
    bool inside;
  };
  // On the diamond's edge from (50, 0) to (100, 50) the boundary at y = 48 is x = 98, so (95, 48)
  // is inside; at y = 40 it is x = 90, so (99, 40) is outside.
  const Case cases[] = {
      {&square, 5, 5, true},
      {&square, 0, 5, true},    // the left edge: the edge x = 10 is to its right
      {&square, 10, 5, false},  // the right edge
      {&square, -1, 5, false},
      {&square, 5, 11, false},
      {&square, 5, 0, true},  // a horizontal edge is skipped; the ray meets x = 10
      {&diamond, 50, 40, true},
      {&diamond, 95, 48, true},
      {&diamond, 99, 40, false},
      {&diamond, 10, 10, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PointInQuad(c.x, c.y, *c.rule), c.inside) << c.x << "," << c.y;
}

TEST(PointRuleGeometry, LabelBoxesLieTowardTheCentre) {
  struct Case {
    int x, y;
    RECT label, text, number;
  };
  // A 704 x 576 page: the centre at (352, 288).
  const Case cases[] = {
      {100, 100, {100, 100, 115, 115}, {115, 100, 615, 120}, {115, 100, 130, 115}},
      {100, 400, {100, 385, 115, 400}, {115, 385, 615, 405}, {115, 385, 130, 400}},
      {600, 100, {585, 100, 600, 115}, {555, 115, 1055, 135}, {570, 100, 585, 115}},
      {600, 400, {585, 385, 600, 400}, {555, 370, 1055, 390}, {570, 385, 585, 400}},
      {352, 288, {337, 273, 352, 288}, {307, 258, 807, 278}, {322, 273, 337, 288}},
  };
  auto same = [](const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  for (const Case& c : cases) {
    // Boxes run right from a point left of x 352 and left from one right of it, down from a point
    // above y 288 and up from one below, and (352, 288) itself goes left and up; right of the
    // centre the rule text starts 45 pixels left of the point, 15 below the label above the centre
    // and 15 above it below, and the zone number is a 15-pixel box on the label's side away from
    // the point.
    const LabelBoxes rule = PlaceRuleLabelBox(c.x, c.y, 704, 576);
    const LabelBoxes zone = PlaceLabelBox(c.x, c.y, 704, 576);
    EXPECT_TRUE(same(rule.label, c.label)) << c.x << "," << c.y;
    EXPECT_TRUE(same(rule.text, c.text)) << c.x << "," << c.y;
    EXPECT_TRUE(same(zone.label, c.label)) << c.x << "," << c.y;
    EXPECT_TRUE(same(zone.text, c.number)) << c.x << "," << c.y;
  }
}

TEST(PointRuleGeometry, TipBoxesStayOnThePage) {
  struct Case {
    int x, y;
    RECT shown;
  };
  const Case cases[] = {
      {100, 100, {100, 100, 220, 115}}, {700, 100, {580, 100, 700, 115}},
      {100, 570, {100, 555, 220, 570}}, {700, 570, {580, 555, 700, 570}},
      {584, 561, {584, 561, 704, 576}},  // exactly at the edges: stays
  };
  for (const Case& c : cases) {
    // The tip box is 120 by 15 from the point and moves back by its width or height only when it
    // would pass the 704 x 576 page, so (584, 561), reaching exactly 704 and 576, stays, while
    // (700, 100) goes to 580..700.
    const RECT box = TipBoxShown(TipBoxAt(c.x, c.y), 704, 576);
    EXPECT_EQ(box.left, c.shown.left) << c.x << "," << c.y;
    EXPECT_EQ(box.top, c.shown.top) << c.x << "," << c.y;
    EXPECT_EQ(box.right, c.shown.right) << c.x << "," << c.y;
    EXPECT_EQ(box.bottom, c.shown.bottom) << c.x << "," << c.y;
  }
}

TEST(PointRuleGeometry, RotatePointTruncatesWithTheShortPi) {
  struct Case {
    int px, py, cx, cy;
    double degrees;
    POINT out;
  };
  // Angles turn anticlockwise on the screen, with y growing downward, and results truncate toward
  // zero: at 180 degrees about (10, 50), x is 10 + 100 cos(3.1415) = -89.99, giving -89, and y is
  // 50 - 100 sin(3.1415) = 49.99, giving 49.
  const Case cases[] = {
      {100, 0, 0, 0, 45, {70, -70}},     {100, 0, 0, 0, 315, {70, 70}},
      {100, 0, 0, 0, 90, {0, -99}},  // sin of 3.1415 / 2 stays below 1
      {110, 50, 10, 50, 180, {-89, 49}}, {30, 40, 30, 40, 45, {30, 40}},
  };
  for (const Case& c : cases) {
    const POINT r = RotatePoint(c.px, c.py, c.cx, c.cy, c.degrees);
    EXPECT_EQ(r.x, c.out.x) << c.degrees;
    EXPECT_EQ(r.y, c.out.y) << c.degrees;
  }
}

// Line arrows: p above the line (right of a vertical one) whatever the
// order of its ends, at 50 pixels from the middle.
TEST(PointRuleGeometry, LineArrowsAtEachAngle) {
  struct Case {
    const char* what;
    POINT a, b;
    POINT p, k;
  };
  const Case cases[] = {
      {"horizontal", {100, 200}, {300, 200}, {200, 150}, {200, 250}},
      {"horizontal, ends swapped", {300, 200}, {100, 200}, {200, 150}, {200, 250}},
      {"vertical", {100, 100}, {100, 300}, {150, 200}, {50, 200}},
      {"vertical, ends swapped", {100, 300}, {100, 100}, {150, 200}, {50, 200}},
      {"falling 45 degrees", {0, 0}, {100, 100}, {85, 14}, {14, 85}},
      {"falling, ends swapped", {100, 100}, {0, 0}, {85, 14}, {14, 85}},
      {"rising 45 degrees", {0, 100}, {100, 0}, {14, 14}, {85, 85}},
      {"steep", {100, 0}, {110, 200}, {154, 97}, {55, 102}},
  };
  // Ends lie 50 pixels from the middle along the normal and truncate: the steep line (100,
  // 0)-(110, 200) has its middle at (105, 100), so p is (105 + 49.94, 100 - 2.50), giving (154,
  // 97), and k mirrors it to (55, 102).
  for (const Case& c : cases) {
    const ArrowEnds ends = LineArrowPoints(c.a, c.b);
    EXPECT_EQ(ends.p.x, c.p.x) << c.what;
    EXPECT_EQ(ends.p.y, c.p.y) << c.what;
    EXPECT_EQ(ends.k.x, c.k.x) << c.what;
    EXPECT_EQ(ends.k.y, c.k.y) << c.what;
  }
}

// Zone edges: atan2 keeps the edge's direction, and PickOuterPoint puts p
// inside a zone whose corners turn clockwise on the screen, outside one
// that turns the other way, on every edge.
TEST(PointRuleGeometry, ZoneArrowsOnEveryEdge) {
  const POINT clockwise[4] = {{100, 100}, {300, 100}, {300, 300}, {100, 300}};
  const POINT anticlockwise[4] = {{100, 100}, {100, 300}, {300, 300}, {300, 100}};
  auto inside = [](POINT q) { return q.x > 100 && q.x < 300 && q.y > 100 && q.y < 300; };
  // Clockwise here is on the screen, with y downward, so (100, 100), (300, 100), (300, 300) turns
  // to the right.
  for (const POINT* corners : {clockwise, anticlockwise}) {
    const bool pInside = corners == clockwise;
    for (int i = 0; i < 4; ++i) {
      // The index wraps with % 4, so edge 3 runs from the last corner back to the first.
      ArrowEnds ends = ZoneArrowPoints(corners[i], corners[(i + 1) % 4]);
      const POINT m = ArrowOrigin(corners[i], corners[(i + 1) % 4]);
      // On an axis-aligned edge the ends lie 30 pixels off the middle along one axis only, so
      // their distances in x and y add up to 30.
      EXPECT_EQ(std::abs(ends.p.x - m.x) + std::abs(ends.p.y - m.y), 30) << i;
      // After PickOuterPoint, which end lies inside depends only on the corners' turning
      // direction, on all four edges.
      PickOuterPoint(ends.p, ends.k, corners);
      EXPECT_EQ(inside(ends.p), pInside) << i;
      EXPECT_EQ(inside(ends.k), !pInside) << i;
    }
  }
  // A slanted edge: ends at 30 pixels across it, truncated.
  const ArrowEnds slanted = ZoneArrowPoints(POINT{0, 0}, POINT{100, 100});
  EXPECT_EQ(slanted.p.x, 28);  // 50 + 30 sin(-135) = 28.8
  EXPECT_EQ(slanted.p.y, 71);  // 50 - 30 cos(-135) = 71.2
  // k mirrors p through the middle (50, 50): 50 + 21.2 = 71.2 and 50 - 21.2 = 28.8, truncated to
  // 71 and 28.
  EXPECT_EQ(slanted.k.x, 71);
  EXPECT_EQ(slanted.k.y, 28);
}

}  // namespace
