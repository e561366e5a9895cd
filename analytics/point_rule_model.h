// Rules made of points over an editor's video: quadrilaterals (detection
// regions, zones) and lines, in the 704 x 576 reference space, with the
// geometry their editing and drawing share. Plain data and pure functions:
// no window, no lock, any thread.
#pragma once

#include <cstdint>

#include "platform/win/win32.h"

// One corner or line end.
// The box of a point's handle: what the mouse takes and what is drawn.
inline RECT HandleBox(LONG x, LONG y) { return RECT{x - 7, y - 7, x + 8, y + 8}; }

struct RulePoint {
  int16_t x = 0;
  int16_t y = 0;
  uint8_t valid = 0;   // the point is set
  uint8_t rubber = 0;  // the point follows the mouse during a placement
  RECT rcHandle{};     // hit box in reference units, rewritten by every hover test

  // Placed for good: set and no longer following the mouse.
  bool IsPlaced() const { return valid && !rubber; }
  bool IsAt(int px, int py) const { return x == px && y == py; }
  // x = y = 0, not valid; the rubber flag is left as it is.
  void Remove() {
    x = 0;
    y = 0;
    valid = 0;
  }
};

// The first of count points that is not placed for good; count when all are.
int FirstUnplaced(const RulePoint* points, int count);

// A rule's points placed one click at a time (a quadrilateral's corners, the
// PIR area's six points). A press places the first point not yet placed, for
// good; until the next press the point after it follows the mouse (the
// rubber band). A point still following the mouse is not placed, so a rule
// with its rubber band is never whole.
struct PointRun {
  RulePoint* points;
  int count;  // points in use

  // Every point placed for good; a run of no points never is.
  bool Whole() const { return count > 0 && FirstUnplaced(points, count) == count; }
  // A press: the first point not yet placed goes to ref. Its index, or -1
  // when every point is placed.
  int PlaceNext(POINT ref);
  // A mouse move: the point after `last` follows the mouse to ref and `last`
  // no longer does. Nothing follows the last point.
  void Follow(int last, POINT ref);
  // A release where the mouse rested: the point that followed it after
  // `last` goes.
  void DropBand(int last);
};

struct QuadRule {
  static constexpr int kPoints = 4;

  int32_t bSelect = 0;
  int32_t bComplete = 0;  // all four points were set
  int32_t bError = 0;     // the last edit failed the validity test
  uint8_t nType = 0;
  RulePoint points[kPoints];
  RECT rcLabel{};  // page client pixels, written by the draw
  RECT rcTip{};    // page client pixels, at the release of the last rejected edit

  // The first count points all placed (count is at most kPoints).
  bool AllPlaced(int count = kPoints) const;
  // The first count points (at most kPoints) as a run placed click by click.
  PointRun Run(int count = kPoints) { return PointRun{points, count < kPoints ? count : kPoints}; }
  // Points, selection and the complete and error flags cleared.
  void Empty();
  // A rule that may go to the page as it stands: complete, accepted and
  // with its first count points placed.
  bool IsSound(int count = kPoints) const { return bComplete && !bError && AllPlaced(count); }
};

struct LineRule {
  static constexpr int kLines = 4;
  struct Line {
    RulePoint a;
    RulePoint b;
  };

  int32_t bSelect = 0;
  int32_t bComplete = 0;  // line 0 has both ends set
  uint8_t nType = 0;
  Line lines[kLines];  // only line 0 is drawn and edited; all four go to and from the page
  RECT rcLabel{};      // page client pixels
};

// Crossing-number test of (px, py) against the quadrilateral P0 P1 P2 P3;
// a horizontal ray toward +x, both ends of an edge's y range counted.
bool PointInQuad(int px, int py, int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3);
bool PointInQuad(int px, int py, const QuadRule& rule);

// (b.y - c.y)(a.x - c.x) - (a.y - c.y)(b.x - c.x), in 64 bits: points come
// from the page as any 16-bit values, whose products pass 32 bits.
int64_t CrossProduct3(const RulePoint& a, const RulePoint& b, const RulePoint& c,
                      bool absolute = false);
// Segments P1P2 and P3P4 touch or cross.
bool SegmentsIntersect(const RulePoint& p1, const RulePoint& p2, const RulePoint& p3,
                       const RulePoint& p4);
// 1 when the four corners form a simple convex quadrilateral, else 0; the
// valid flags are not looked at.
int IsValidQuad(const QuadRule& rule);

// The 15 x 15 label box at a rule's first point (page client pixels), on
// the side of the point toward the centre of a cw x ch page, and beside it
// the rectangle of the rule's text (quadrilaterals) or the 15 x 15 box of its
// number (zones and lines).
struct LabelBoxes {
  RECT label;
  RECT text;
};
LabelBoxes PlaceRuleLabelBox(int x, int y, int cw, int ch);
LabelBoxes PlaceLabelBox(int x, int y, int cw, int ch);
// The 120 x 15 tip box stored at a release point, moved left or up where it
// would pass the right or bottom edge of the page.
RECT TipBoxAt(int px, int py);
RECT TipBoxShown(const RECT& stored, int cw, int ch);

// (px, py) turned about (cx, cy) by degrees (clockwise on the screen for
// positive angles), truncated to 16 bits.
POINT RotatePoint(int px, int py, int cx, int cy, double degrees);

// The two ends of a direction arrow from the middle of segment P1 P2: p on
// one side of it, k on the other, at arm length 50 (lines) or 30 (zone
// edges). For lines p lies above the segment (right of a vertical one)
// whatever the order of its ends.
struct ArrowEnds {
  POINT p;
  POINT k;
};
ArrowEnds LineArrowPoints(POINT p1, POINT p2);
ArrowEnds ZoneArrowPoints(POINT p1, POINT p2);
// Orders a zone edge's arrow ends: p toward the zone, then swapped again
// unless the corners turn clockwise on the screen, so p lies on the same
// side of every edge taken in corner order.
void PickOuterPoint(POINT& p, POINT& k, const POINT corners[QuadRule::kPoints]);
// The middle of P1 P2 where the arrows start.
POINT ArrowOrigin(POINT p1, POINT p2);
