/*
 * Runs the mouse state machines of the quadrilateral and line editors over rule arrays the caller
 * owns, in reference units. A press toggles a selection through a label box, places a point or
 * prepares a drag. A move lets the next point follow the mouse, refreshes the grab of selected
 * rules, or shifts the grabbed point or rule. A release ends the placement, tests the shape and
 * stores the tip box. The state struct carries everything between messages, so every press, move
 * and release must reach it in order.
 */
#include "analytics/point_rule_mouse.h"

#include <algorithm>

#include "analytics/reference_space.h"

namespace {

// Coordinates start at 1, so a drag never moves a point onto 0, the value Remove writes.
bool InReference(int x, int y) { return x >= 1 && x <= kRefWidth && y >= 1 && y <= kRefHeight; }

void Place(RulePoint& p, POINT at) {
  p.x = static_cast<int16_t>(at.x);
  p.y = static_cast<int16_t>(at.y);
  p.valid = 1;
}

// Moves a point by (dx, dy); false, with the point untouched, when it would
// leave the reference space.
bool Shift(RulePoint& p, int dx, int dy) {
  // The sums are taken in int, so a step that would wrap 16 bits fails the range test instead.
  // Example: x = 3 and dx = -5 give -2, which is below 1, so the point stays at 3.
  const int x = p.x + dx;
  const int y = p.y + dy;
  if (!InReference(x, y)) return false;
  p.x = static_cast<int16_t>(x);
  p.y = static_cast<int16_t>(y);
  return true;
}

// A page count outside 0..kPoints is clamped, so the point loops stay inside the array.
int PointsOf(const QuadRuleSet& set) { return std::clamp(set.points, 0, QuadRule::kPoints); }

bool AnySelected(const QuadRuleSet& set) {
  for (int r = 0; r < set.count; ++r) {
    if (set.rules[r].bSelect) return true;
  }
  return false;
}

// One hover outcome, as the handle and inside tests give it.
enum class Hover : uint8_t { kNone, kHandle, kInside };

// The hover test of one selected rule's handles (shared by both machines):
// the first handle under the cursor wins, else the inside of the rule; a
// handle that misses outside the rule clears the grab.
template <typename State>
Hover HoverPoints(State& st, RulePoint* const* points, int count, POINT ref, bool inside, int rule,
                  MouseEffect& fx) {
  // Each handle box is rebuilt from its point before the test, so the boxes follow drags.
  for (int k = 0; k < count; ++k) {
    RulePoint& p = *points[k];
    p.rcHandle = HandleBox(p.x, p.y);
    if (PtInRect(&p.rcHandle, ref)) {
      st.m_bOwnCursor = 1;
      fx.cursor = EditorCursor::kHandle;
      st.m_bPointDrag = 1;
      st.m_bRuleDrag = 0;
      st.m_nCurPoint = static_cast<uint8_t>(k);
      st.m_nHoverRule = rule;
      return Hover::kHandle;
    }
    if (inside) {
      st.m_bOwnCursor = 1;
      fx.cursor = EditorCursor::kMove;
      st.m_bRuleDrag = 1;
      st.m_bPointDrag = 0;
      st.m_nHoverRule = rule;
      return Hover::kInside;
    }
    st.m_bOwnCursor = 0;
    fx.cursor = EditorCursor::kArrow;
    st.m_bPointDrag = 0;
    st.m_bRuleDrag = 0;
    st.m_nHoverRule = -1;
  }
  return Hover::kNone;
}

}  // namespace

void PointEditState::ResetInteraction() {
  m_bButtonDown = 0;
  m_bAnySelected = 0;
  m_bPlacing = 0;
  m_bRuleDrag = 0;
  m_bPointDrag = 0;
  m_bOwnCursor = 0;
  m_ptPrev = POINT{-1, -1};
  m_ptCur = POINT{-1, -1};
}

void QuadEditState::ResetInteraction() {
  PointEditState::ResetInteraction();
  m_bShowTip = 0;
  m_bErrorPending = 0;
  m_bMoved = 0;
  m_bDragInvalid = 0;
}

bool PlacingPress(PointRun run, bool complete, QuadEditState& st, POINT ref) {
  // Example: on an empty rule PlaceNext returns 0, giving m_nCurPoint 0 and m_nPlaced 1. The
  // fourth press returns 3 and m_nPlaced 4, which ends the placement at its release.
  const int k = complete ? -1 : run.PlaceNext(ref);
  if (k < 0) {
    st.m_nPlaced = 0;
    return false;
  }
  st.m_bPlacing = 1;
  st.m_nCurPoint = static_cast<uint8_t>(k);
  st.m_ptPrev = ref;
  st.m_nPlaced = static_cast<uint8_t>(k + 1);
  return true;
}

bool PlacingRelease(PointRun run, QuadEditState& st, POINT ref) {
  // The last point placed ends the placement.
  st.m_bPlacing = st.m_nPlaced >= 1 && st.m_nPlaced < run.count ? 1 : 0;
  st.m_ptCur = ref;
  // No movement since the press (or the last move): the point that followed
  // the mouse goes.
  if (ref.x == st.m_ptPrev.x && ref.y == st.m_ptPrev.y) run.DropBand(st.m_nCurPoint);
  return run.Whole();
}

bool SelectRuleByLabel(const QuadRuleSet& set, QuadEditState& st, POINT client) {
  // At least point 0 must be placed, even for a page count of 0. A rule whose label was never
  // drawn keeps an empty rcLabel, which no point lies in.
  const int points = std::max(PointsOf(set), 1);
  for (int r = 0; r < set.count; ++r) {
    QuadRule& rule = set.rules[r];
    if (!rule.AllPlaced(points) || !PtInRect(&rule.rcLabel, client)) continue;
    rule.bSelect = !rule.bSelect;
    if (set.regionForm) return true;
    // A rejected fourth point keeps its rule: the next press places it
    // there, not into the rule whose label was clicked.
    if (!st.m_bErrorPending) st.m_nActiveRule = static_cast<uint8_t>(r);
    // Only the first other selection is cleared, which keeps one selection as long as at most one
    // existed before.
    for (int o = 0; o < set.count; ++o) {
      if (o != r && set.rules[o].bSelect) {
        set.rules[o].bSelect = 0;
        break;
      }
    }
    return true;
  }
  return false;
}

MouseEffect QuadPress(const QuadRuleSet& set, QuadEditState& st, POINT ref, POINT cursorClient) {
  MouseEffect fx;
  fx.confine = true;
  st.m_bButtonDown = 1;
  if (set.count <= 0 || SelectRuleByLabel(set, st, cursorClient)) return fx;
  // The one region is never blocked by its selection.
  if (!set.regionForm) st.m_bAnySelected = AnySelected(set) ? 1 : 0;

  // After a rejected shape the press puts the fourth corner back at ref, whatever the rule number
  // now says. m_nPlaced 0 makes the coming release end the placement and run the validity test
  // again.
  if (st.m_bErrorPending) {
    const int r = set.regionForm ? 0 : st.m_nActiveRule;
    if (r >= set.count) return fx;
    RulePoint& p = set.rules[r].points[QuadRule::kPoints - 1];
    Place(p, ref);
    p.rubber = 0;
    st.m_bPlacing = 1;
    if (!set.regionForm) st.m_nPlaced = 0;
    return fx;
  }
  if (st.m_bAnySelected) {
    st.m_nPlaced = 0;  // a press on a selected rule only prepares a drag
    return fx;
  }
  int r = 0;
  if (!set.regionForm) {
    if (st.m_nRuleNum >= set.count) return fx;  // no such rule: nothing placed
    st.m_nActiveRule = st.m_nRuleNum;
    r = st.m_nActiveRule;
  }
  QuadRule& rule = set.rules[r];
  PlacingPress(rule.Run(PointsOf(set)), rule.bComplete != 0, st, ref);
  return fx;
}

MouseEffect QuadMove(const QuadRuleSet& set, QuadEditState& st, POINT ref) {
  MouseEffect fx;
  // Positions advance on every move, so a drag step is the distance between two consecutive moves,
  // not the distance from the press.
  st.m_ptPrev = st.m_ptCur;
  st.m_ptCur = ref;
  if (set.count <= 0) return fx;
  const int points = PointsOf(set);

  if (st.m_bPlacing && !st.m_bAnySelected) {
    const int r = set.regionForm ? 0 : st.m_nActiveRule;
    if (r < set.count) set.rules[r].Run(points).Follow(st.m_nCurPoint, ref);
  } else if (!st.m_bButtonDown) {
    bool inside = false;
    // Each selected rule's HoverPoints call overwrites the grab, so the last selected rule tested
    // decides it.
    for (int j = 0; j < set.count; ++j) {
      QuadRule& rule = set.rules[j];
      if (!rule.bSelect) continue;
      // While a handle is held, the inside test keeps the last rule's answer.
      if (!st.m_bPointDrag) inside = PointInQuad(ref.x, ref.y, rule);
      RulePoint* corners[QuadRule::kPoints];
      for (int k = 0; k < QuadRule::kPoints; ++k) corners[k] = &rule.points[k];
      HoverPoints(st, corners, points, ref, inside, j, fx);
    }
  }

  // The grab is taken only while the button is up, so the rule and handle under the press stay
  // fixed for the whole drag.
  if (!st.m_bButtonDown || st.m_nHoverRule < 0 || st.m_nHoverRule >= set.count) return fx;
  // The step is made on a copy, so one point leaving the space drops the whole step, not part of
  // it.
  QuadRule moved = set.rules[st.m_nHoverRule];
  // Example: moves at (100, 50) then (104, 48) give dx 4 and dy -2.
  const int dx = st.m_ptCur.x - st.m_ptPrev.x;
  const int dy = st.m_ptCur.y - st.m_ptPrev.y;
  bool inside = true;
  if (st.m_bPointDrag) {
    st.m_bRuleDrag = 0;
    // Set even for a rejected step, so the release still judges the rule.
    st.m_bMoved = 1;
    if (st.m_nCurPoint < points) inside = Shift(moved.points[st.m_nCurPoint], dx, dy);
  } else if (st.m_bRuleDrag) {
    st.m_bMoved = 1;
    for (int k = 0; k < points && inside; ++k) inside = Shift(moved.points[k], dx, dy);
  } else {
    return fx;
  }
  // A move that would take any point out of the picture is dropped whole.
  if (inside) set.rules[st.m_nHoverRule] = moved;
  return fx;
}

MouseEffect QuadRelease(const QuadRuleSet& set, QuadEditState& st, POINT ref, SIZE client) {
  MouseEffect fx;
  fx.freeCursor = true;
  st.m_bRuleDrag = 0;
  st.m_bPointDrag = 0;
  st.m_bButtonDown = 0;
  if (set.count <= 0) return fx;
  if (!set.regionForm) st.m_bAnySelected = AnySelected(set) ? 1 : 0;
  const int points = PointsOf(set);
  const POINT release = ReferenceSpace{}.ToPixels(ref, client);
  const RECT tip = TipBoxAt(release.x, release.y);

  const int active = set.regionForm ? 0 : st.m_nActiveRule;
  if (st.m_bPlacing && !st.m_bAnySelected && active < set.count) {
    QuadRule& rule = set.rules[active];
    rule.bComplete = PlacingRelease(rule.Run(points), st, ref) ? 1 : 0;
    // A whole shape that is not simple and convex loses its fourth corner and keeps three.
    // m_bErrorPending makes the next press put that corner back rather than start a new rule.
    if (rule.bComplete && !IsValidQuad(rule)) {
      rule.points[QuadRule::kPoints - 1].Remove();
      rule.rcTip = tip;
      st.m_bShowTip = 1;
      st.m_bErrorPending = 1;
      rule.bError = 1;
    } else {
      st.m_bShowTip = 0;
      st.m_bErrorPending = 0;
      rule.bError = 0;
    }
  }

  // A drag is judged once, at its release, so the rule may pass through invalid shapes during it.
  if (st.m_bMoved) {
    st.m_bMoved = 0;
    if (st.m_nHoverRule >= 0 && st.m_nHoverRule < set.count) {
      QuadRule& dragged = set.rules[st.m_nHoverRule];
      if (IsValidQuad(dragged)) {
        dragged.bError = 0;
        st.m_bDragInvalid = 0;
      } else {
        // The points stay where the drag left them; the tips show.
        dragged.bError = 1;
        dragged.rcTip = tip;
        st.m_bShowTip = 1;
        st.m_bDragInvalid = 1;
      }
    }
  }
  fx.cursor = EditorCursor::kArrow;
  return fx;
}

bool SelectLineByLabel(LineRule* rules, LineEditState& st, POINT client) {
  for (int r = 0; r < kLineRules; ++r) {
    LineRule& rule = rules[r];
    const LineRule::Line& line = rule.lines[0];
    if (!line.a.valid || !line.b.valid || !PtInRect(&rule.rcLabel, client)) continue;
    rule.bSelect = !rule.bSelect;
    for (int o = 0; o < kLineRules; ++o) {
      if (o != r && rules[o].bSelect) {
        rules[o].bSelect = 0;
        break;
      }
    }
    return true;
  }
  return false;
}

MouseEffect LinePress(LineRule* rules, LineEditState& st, POINT ref, POINT cursorClient) {
  MouseEffect fx;
  fx.confine = true;
  st.m_bButtonDown = 1;
  if (SelectLineByLabel(rules, st, cursorClient)) return fx;
  bool any = false;
  for (int r = 0; r < kLineRules; ++r) any = any || rules[r].bSelect;
  st.m_bAnySelected = any ? 1 : 0;
  if (any || st.m_nRuleNum >= kLineRules) return fx;
  st.m_nActiveRule = st.m_nRuleNum;
  LineRule::Line& line = rules[st.m_nActiveRule].lines[0];
  if (line.a.valid || line.b.valid) return fx;  // a line goes only into an empty rule
  // Only end a is set here. End b is placed by the first move, so a click with no move leaves b
  // unset and the release empties the rule.
  Place(line.a, ref);
  st.m_bPlacing = 1;
  st.m_ptPrev = ref;
  return fx;
}

MouseEffect LineMove(LineRule* rules, LineEditState& st, POINT ref) {
  MouseEffect fx;
  st.m_ptPrev = st.m_ptCur;
  st.m_ptCur = ref;
  if (st.m_bPlacing && !st.m_bAnySelected) {
    if (st.m_nActiveRule < kLineRules) Place(rules[st.m_nActiveRule].lines[0].b, ref);
  } else if (!st.m_bButtonDown) {
    bool inside = false;
    for (int i = 0; i < kLineRules; ++i) {
      if (!rules[i].bSelect) continue;
      LineRule::Line& line = rules[i].lines[0];
      const RulePoint& a = line.a;
      const RulePoint& b = line.b;
      // A band 10 units about the line.
      if (!st.m_bPointDrag)
        inside = PointInQuad(ref.x, ref.y, a.x - 10, a.y - 10, a.x + 10, a.y + 10, b.x + 10,
                             b.y + 10, b.x - 10, b.y - 10);
      RulePoint* ends[2] = {&line.a, &line.b};
      HoverPoints(st, ends, 2, ref, inside, i, fx);
    }
  }

  // Unlike quadrilaterals, a line drag also needs a selection.
  if (!st.m_bButtonDown || st.m_nHoverRule < 0 || st.m_nHoverRule >= kLineRules ||
      !st.m_bAnySelected)
    return fx;
  LineRule::Line moved = rules[st.m_nHoverRule].lines[0];
  const int dx = st.m_ptCur.x - st.m_ptPrev.x;
  const int dy = st.m_ptCur.y - st.m_ptPrev.y;
  bool inside = true;
  if (st.m_bPointDrag) {
    inside = Shift(st.m_nCurPoint == 0 ? moved.a : moved.b, dx, dy);
  } else if (st.m_bRuleDrag) {
    // When a fails, b is not shifted; either way the copy is dropped.
    inside = Shift(moved.a, dx, dy) && Shift(moved.b, dx, dy);
  } else {
    return fx;
  }
  if (inside) rules[st.m_nHoverRule].lines[0] = moved;
  return fx;
}

MouseEffect LineRelease(LineRule* rules, LineEditState& st, POINT ref) {
  MouseEffect fx;
  fx.freeCursor = true;
  st.m_bButtonDown = 0;
  bool any = false;
  for (int r = 0; r < kLineRules; ++r) any = any || rules[r].bSelect;
  st.m_bAnySelected = any ? 1 : 0;
  // Releases after a drag or a hover return here and leave the cursor as it is.
  if (!st.m_bPlacing || any) return fx;
  st.m_bPlacing = 0;
  st.m_ptCur = ref;
  if (st.m_nActiveRule < kLineRules) {
    LineRule& rule = rules[st.m_nActiveRule];
    LineRule::Line& line = rule.lines[0];
    // A line needs two distinct ends: a click, or a drag back to where it
    // started, leaves the rule empty.
    if (line.a.valid && line.b.valid && !line.b.IsAt(line.a.x, line.a.y)) {
      rule.bComplete = 1;
    } else {
      line.a.Remove();
      line.b.Remove();
    }
  }
  fx.cursor = EditorCursor::kArrow;
  return fx;
}

void LineSetEndsPress(LineRule* rules, LineEditState& st) {
  if (st.m_bPlacing && st.m_nActiveRule < kLineRules) {
    LineRule::Line& line = rules[st.m_nActiveRule].lines[0];
    line.a.Remove();
    line.b.Remove();
  }
  // The reset comes after the removal, since it clears the m_bPlacing that the removal tests.
  st.ResetInteraction();
}
