// Mouse editing of point rules: one state machine for quadrilaterals
// (placing four corners, selecting by the label box, dragging a corner or
// the whole rule, rejecting shapes that are not simple and convex) and one
// for lines (a line is drawn by a drag). The handlers take positions that the
// page has already converted and answer what the page does with the cursor,
// so they touch no window and run under the page's model lock.
#pragma once

#include <cstdint>
#include <optional>

#include "analytics/editor_cursor.h"
#include "analytics/point_rule_model.h"
#include "platform/win/win32.h"

// What a handler asks of the page after it ran.
struct MouseEffect {
  bool confine = false;                // confine the cursor to the page
  bool freeCursor = false;             // free the confinement
  std::optional<EditorCursor> cursor;  // none: leave the cursor as it is
};

// What a point-rule editor keeps between the mouse messages of a press
// (reference units throughout).
struct PointEditState {
  int m_bButtonDown = 0;
  int m_bAnySelected = 0;
  uint8_t m_nRuleNum = 0;     // the rule the next placement goes to
  uint8_t m_nActiveRule = 0;  // rule of the running placement, or whose label was clicked
  int m_bPlacing = 0;
  uint8_t m_nCurPoint = 0;  // point placed last, or the handle under the cursor
  POINT m_ptPrev{-1, -1};
  POINT m_ptCur{-1, -1};
  int m_bRuleDrag = 0;
  int m_bPointDrag = 0;
  int m_nHoverRule = -1;
  int m_bOwnCursor = 0;  // the page set the cursor: WM_SETCURSOR keeps it

  // A set from the page ends the press in progress: no placement, drawing or
  // drag goes on with the rules it gave. The rule numbers, the current point
  // and the hovered rule stay.
  void ResetInteraction();
};

// The quadrilateral editors' state (and the PIR area's, which is placed and
// dragged as they are, with no validity test).
struct QuadEditState : PointEditState {
  int m_bShowTip = 0;       // a placement was rejected: tips for the rule with three points
  int m_bErrorPending = 0;  // the next press places point 3 of the active rule again
  uint8_t m_nPlaced = 0;    // points placed by the running placement
  int m_bMoved = 0;         // a drag ran since the press
  int m_bDragInvalid = 0;

  // As for every point rule, and the tips and the pending point go.
  void ResetInteraction();
};

// The placement of one rule's run of points by clicks, as the quadrilateral
// editors and the PIR area share it. A press places the next point (false
// when the rule is complete or every point is placed: nothing to place); a
// move makes the point after it follow the mouse (PointRun::Follow with
// m_nCurPoint); a release keeps the placement running until the last point
// is placed, drops the following point when the mouse rested, and answers
// whether every point is now placed.
bool PlacingPress(PointRun run, bool complete, QuadEditState& st, POINT ref);
bool PlacingRelease(PointRun run, QuadEditState& st, POINT ref);

// The rules a quadrilateral machine works on.
struct QuadRuleSet {
  QuadRule* rules = nullptr;
  int count = 0;  // 4, or 1 for the one-region form
  // Points in use per rule (at most QuadRule::kPoints); the one-region form
  // takes its count from the page.
  int points = QuadRule::kPoints;
  // One region: a selection never blocks a placement, the rule number is not
  // used and the press that places point 3 again keeps the count placed.
  bool regionForm = false;
};

// Left button down at ref (reference units); cursorClient is the cursor
// position in page client pixels, for the label boxes.
MouseEffect QuadPress(const QuadRuleSet& set, QuadEditState& st, POINT ref, POINT cursorClient);
MouseEffect QuadMove(const QuadRuleSet& set, QuadEditState& st, POINT ref);
// client: the page's client size, for the tip box.
MouseEffect QuadRelease(const QuadRuleSet& set, QuadEditState& st, POINT ref, SIZE client);
// Toggles the selection of the complete rule whose label box holds the
// point (client pixels); true when one was hit.
bool SelectRuleByLabel(const QuadRuleSet& set, QuadEditState& st, POINT client);

using LineEditState = PointEditState;

constexpr int kLineRules = 4;

MouseEffect LinePress(LineRule* rules, LineEditState& st, POINT ref, POINT cursorClient);
MouseEffect LineMove(LineRule* rules, LineEditState& st, POINT ref);
MouseEffect LineRelease(LineRule* rules, LineEditState& st, POINT ref);
bool SelectLineByLabel(LineRule* rules, LineEditState& st, POINT client);
// A set from the page ends the press in progress; a line still being drawn
// was never the rule's and goes.
void LineSetEndsPress(LineRule* rules, LineEditState& st);
