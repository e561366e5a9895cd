/*
 * Geometry and point bookkeeping for point rules, in reference units for the models and client
 * pixels for labels and arrows. A run fills from the front: PlaceNext fixes the first unplaced
 * point, Follow moves a rubber-band point just after the last placed one, DropBand removes it, and
 * FirstUnplaced tells how far the run is fixed. IsValidQuad judges a four-point rule with the
 * segment and triangle-area tests; the label, tip and arrow helpers place boxes and arrow ends
 * beside a rule, leaning toward the page's middle.
 */
#include "analytics/point_rule_model.h"

#include <algorithm>
#include <cmath>
#include <utility>

// Counts leading placed points: placed, placed, rubber band gives 2; a fully placed run gives
// count.
int FirstUnplaced(const RulePoint* points, int count) {
  int k = 0;
  while (k < count && points[k].IsPlaced()) ++k;
  return k;
}

int PointRun::PlaceNext(POINT ref) {
  // -1 when every point is placed; otherwise the first unplaced point, the rubber band included,
  // is overwritten.
  const int k = FirstUnplaced(points, count);
  if (k >= count) return -1;
  RulePoint& p = points[k];
  p.x = static_cast<int16_t>(ref.x);
  p.y = static_cast<int16_t>(ref.y);
  p.valid = 1;
  p.rubber = 0;  // the press places it for good, rubber band or not
  return k;
}

void PointRun::Follow(int last, POINT ref) {
  // The band is the point after last; a negative last or a last at the final index leaves nothing
  // to follow, e.g. last 5 of 6.
  if (last < 0 || last + 1 >= count) return;
  RulePoint& band = points[last + 1];
  band.x = static_cast<int16_t>(ref.x);
  band.y = static_cast<int16_t>(ref.y);
  band.valid = 1;
  band.rubber = 1;
  // Point last stops being a band, so only the one after it follows the mouse.
  points[last].rubber = 0;
}

void PointRun::DropBand(int last) {
  if (last < 0 || last + 1 >= count) return;
  points[last + 1].Remove();
  points[last + 1].rubber = 0;
}

bool QuadRule::AllPlaced(int count) const {
  // count is capped at kPoints; AllPlaced(3) is true once the first three points are placed.
  const int n = std::min(count, kPoints);
  return FirstUnplaced(points, n) >= n;
}

void QuadRule::Empty() {
  for (RulePoint& p : points) {
    p.Remove();
    p.rubber = 0;
  }
  bSelect = 0;
  bComplete = 0;
  bError = 0;
}

// Even-odd count of edges crossed to the right of the point; horizontal edges are skipped. Square
// (0,0),(10,0),(10,10),(0,10) with (5,5): only the edge at x 10 lies to the right, one crossing,
// inside.
bool PointInQuad(int px, int py, int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3) {
  const int xs[4] = {x0, x1, x2, x3};
  const int ys[4] = {y0, y1, y2, y3};
  int crossings = 0;
  for (int i = 0; i < 4; ++i) {
    const int xa = xs[i];
    const int ya = ys[i];
    const int xb = xs[(i + 1) % 4];
    const int yb = ys[(i + 1) % 4];
    if (ya == yb) continue;
    if (py < std::min(ya, yb) || py > std::max(ya, yb)) continue;
    const double edgeX = xa + static_cast<double>(xb - xa) * (py - ya) / (yb - ya);
    if (px < edgeX) ++crossings;
  }
  return (crossings & 1) != 0;
}

bool PointInQuad(int px, int py, const QuadRule& rule) {
  const RulePoint* p = rule.points;
  return PointInQuad(px, py, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y);
}

int64_t CrossProduct3(const RulePoint& a, const RulePoint& b, const RulePoint& c, bool absolute) {
  // Twice the signed area of a, b, c about c, in 64 bits so products of 16-bit differences cannot
  // overflow; absolute drops the sign.
  const int64_t v =
      (int64_t{b.y} - c.y) * (int64_t{a.x} - c.x) - (int64_t{a.y} - c.y) * (int64_t{b.x} - c.x);
  return absolute && v < 0 ? -v : v;
}

namespace {

int Sign(int64_t v) { return (v > 0) - (v < 0); }

// Twice the area of the triangle U V W.
int64_t Area2(const RulePoint& u, const RulePoint& v, const RulePoint& w) {
  const int64_t a =
      (int64_t{v.y} - u.y) * (int64_t{w.x} - u.x) - (int64_t{w.y} - u.y) * (int64_t{v.x} - u.x);
  return a < 0 ? -a : a;
}

}  // namespace

bool SegmentsIntersect(const RulePoint& p1, const RulePoint& p2, const RulePoint& p3,
                       const RulePoint& p4) {
  // Segments whose bounding boxes do not overlap on x or y cannot meet.
  if (std::max(p1.x, p2.x) < std::min(p3.x, p4.x) || std::max(p3.x, p4.x) < std::min(p1.x, p2.x))
    return false;
  if (std::max(p1.y, p2.y) < std::min(p3.y, p4.y) || std::max(p3.y, p4.y) < std::min(p1.y, p2.y))
    return false;
  // Signs only: the products of two cross products could pass 64 bits.
  return Sign(CrossProduct3(p3, p2, p1)) * Sign(CrossProduct3(p2, p4, p1)) >= 0 &&
         Sign(CrossProduct3(p4, p2, p3)) * Sign(CrossProduct3(p1, p4, p3)) >= 0;
}

// 1 only when corners 0 and 1 each lie outside the other three's triangle, 2 and 3 also lie
// outside, and sides 0-1 with 2-3 and 0-3 with 1-2 do not touch. Square
// (0,0),(10,0),(10,10),(0,10): Area2(p1,p2,p3) is 100 against a sum of 300, so the first test
// passes.
int IsValidQuad(const QuadRule& rule) {
  const RulePoint& p0 = rule.points[0];
  const RulePoint& p1 = rule.points[1];
  const RulePoint& p2 = rule.points[2];
  const RulePoint& p3 = rule.points[3];
  const bool contact = SegmentsIntersect(p0, p1, p2, p3) || SegmentsIntersect(p0, p3, p1, p2);
  // A corner inside (or on) the triangle of the other three.
  if (Area2(p1, p2, p3) >= Area2(p0, p1, p3) + Area2(p0, p2, p3) + Area2(p0, p1, p2)) return 0;
  if (Area2(p0, p2, p3) >= Area2(p1, p0, p3) + Area2(p1, p0, p2) + Area2(p1, p2, p3)) return 0;
  const bool p2Outside =
      Area2(p0, p1, p3) < Area2(p2, p0, p1) + Area2(p2, p1, p3) + Area2(p2, p0, p3);
  const bool p3Outside =
      Area2(p0, p1, p2) < Area2(p3, p0, p1) + Area2(p3, p1, p2) + Area2(p3, p0, p2);
  return p2Outside && p3Outside && !contact ? 1 : 0;
}

LabelBoxes PlaceRuleLabelBox(int x, int y, int cw, int ch) {
  // The quadrant of the point picks where the label goes. cw 400, ch 300, point (300, 50) is right
  // and top: label {285, 50, 300, 65}, text from (255, 65) to (755, 85).
  const bool left = x < cw / 2;
  const bool top = y < ch / 2;
  LabelBoxes boxes{};
  POINT anchor{};
  if (left && top) {
    boxes.label = RECT{x, y, x + 15, y + 15};
    anchor = POINT{x + 15, y};
  } else if (left) {
    boxes.label = RECT{x, y - 15, x + 15, y};
    anchor = POINT{x + 15, y - 15};
  } else if (top) {
    boxes.label = RECT{x - 15, y, x, y + 15};
    anchor = POINT{x - 45, y + 15};
  } else {
    boxes.label = RECT{x - 15, y - 15, x, y};
    anchor = POINT{x - 45, y - 30};
  }
  boxes.text = RECT{anchor.x, anchor.y, anchor.x + 500, anchor.y + 20};
  return boxes;
}

// Same quadrant choice, but the text box is another 15-pixel square beside the label on the side
// toward the page's middle.
LabelBoxes PlaceLabelBox(int x, int y, int cw, int ch) {
  const bool left = x < cw / 2;
  const bool top = y < ch / 2;
  if (left && top) return {RECT{x, y, x + 15, y + 15}, RECT{x + 15, y, x + 30, y + 15}};
  if (left) return {RECT{x, y - 15, x + 15, y}, RECT{x + 15, y - 15, x + 30, y}};
  if (top) return {RECT{x - 15, y, x, y + 15}, RECT{x - 30, y, x - 15, y + 15}};
  return {RECT{x - 15, y - 15, x, y}, RECT{x - 30, y - 15, x - 15, y}};
}

// 120 by 15 pixels with its top-left at the point.
RECT TipBoxAt(int px, int py) { return RECT{px, py, px + 120, py + 15}; }

RECT TipBoxShown(const RECT& stored, int cw, int ch) {
  RECT box = stored;
  // Flips across the stored corner when the box passes the client's edge: stored {350, 100, 470,
  // 115} with cw 400 becomes {230, 100, 350, 115}.
  if (stored.right > cw) {
    box.left = stored.left - 120;
    box.right = stored.left;
  }
  if (stored.bottom > ch) {
    box.top = stored.top - 15;
    box.bottom = stored.top;
  }
  return box;
}

POINT RotatePoint(int px, int py, int cx, int cy, double degrees) {
  // The angle with the pi of the device's own drawing, so arrow heads land
  // on the same pixels.
  const double a = degrees * 3.1415 / 180;
  const double dx = px - cx;
  const double dy = py - cy;
  const auto x = static_cast<int16_t>(static_cast<int>(cx + dx * std::cos(a) + dy * std::sin(a)));
  const auto y = static_cast<int16_t>(static_cast<int>(cy - dx * std::sin(a) + dy * std::cos(a)));
  return POINT{x, y};
}

namespace {

// Two ends arm pixels either side of the edge's midpoint, across the edge: a vertical edge gets
// horizontal ends, a horizontal edge vertical ones, any other edge an offset of (sin, -cos) times
// arm for p and its negative for k.
ArrowEnds ArrowEndsAt(POINT p1, POINT p2, int arm, float angle) {
  const int e = (p1.x + p2.x) / 2;
  const int f = (p1.y + p2.y) / 2;
  if (p1.x == p2.x) return {POINT{e + arm, f}, POINT{e - arm, f}};
  if (p1.y == p2.y) return {POINT{e, f - arm}, POINT{e, f + arm}};
  const float s = arm * std::sin(angle);
  const float c = arm * std::cos(angle);
  return {POINT{static_cast<LONG>(e + s), static_cast<LONG>(f - c)},
          POINT{static_cast<LONG>(e - s), static_cast<LONG>(f + c)}};
}

}  // namespace

ArrowEnds LineArrowPoints(POINT p1, POINT p2) {
  // atan gives the same angle whichever end comes first, so a line's p and k do not depend on its
  // direction; the arm is 50 pixels.
  const float g =
      (p1.x == p2.x) ? 0.0f
                     : std::atan(static_cast<float>(p1.y - p2.y) / static_cast<float>(p1.x - p2.x));
  return ArrowEndsAt(p1, p2, 50, g);
}

ArrowEnds ZoneArrowPoints(POINT p1, POINT p2) {
  // atan2 turns by 180 degrees when the edge is reversed, swapping p and k; the arm is 30 pixels.
  const auto g = static_cast<float>(
      std::atan2(static_cast<double>(p1.y - p2.y), static_cast<double>(p1.x - p2.x)));
  return ArrowEndsAt(p1, p2, 30, g);
}

void PickOuterPoint(POINT& p, POINT& k, const POINT corners[QuadRule::kPoints]) {
  auto spread = [&](POINT q) {
    float sum = 0;
    for (int i = 0; i < QuadRule::kPoints; ++i)
      sum += std::hypot(static_cast<float>(q.x - corners[i].x),
                        static_cast<float>(q.y - corners[i].y));
    return sum;
  };
  // After this swap p is the end nearer the four corners by summed distance.
  if (spread(k) < spread(p)) std::swap(p, k);
  const POINT& c0 = corners[0];
  const POINT& c1 = corners[1];
  const POINT& c2 = corners[2];
  const int64_t turn = (int64_t{c1.x} - c0.x) * (int64_t{c2.y} - c1.y) -
                       (int64_t{c2.x} - c1.x) * (int64_t{c1.y} - c0.y);
  // A turn from corner 0 through 1 to 2 that is zero or negative swaps again, making p the farther
  // end.
  if (turn <= 0) std::swap(p, k);
}

POINT ArrowOrigin(POINT p1, POINT p2) {
  // Midpoint computed in double, then truncated toward zero.
  return POINT{static_cast<LONG>((p1.x + p2.x) * 0.5), static_cast<LONG>((p1.y + p2.y) * 0.5)};
}
