// Drawing of point rules over an editor's picture: the primitives, the
// direction arrows and one quadrilateral or line rule. Everything is drawn
// into the context it is handed (the play library's render thread); pens,
// brushes and fonts are made and released within each call.
#pragma once

#include <cstdint>
#include <string>

#include "analytics/point_rule_model.h"
#include "analytics/reference_space.h"
#include "platform/gdi/wingdi.h"

inline constexpr COLORREF kRuleRed = RGB(255, 0, 0);
inline constexpr COLORREF kRuleYellow = RGB(255, 255, 0);
inline constexpr COLORREF kRuleCyan = RGB(0, 255, 255);

// A 2-pixel line.
void DrawOverlayLine(HDC dc, COLORREF colour, int x1, int y1, int x2, int y2);
// A red disc in the box, outlined with the current pen.
void DrawOverlayPoint(const RECT& box, HDC dc);
// A yellow check mark in the box.
void DrawOverlayTick(HDC dc, const RECT& box);
// The number index + 1 in a red circle.
void DrawOverlayNumber(int index, const RECT& box, HDC dc);
void DrawRedFrame(HDC dc, const RECT& box);
// The two tip lines of a rejected edit, black on the background colour.
void DrawRuleTips(HDC dc, const RECT& box, const std::u16string& tip1, const std::u16string& tip2);
// Cyan arrows from m toward p (type 0), k (type 1) or both (type 2), and
// the yellow letters "A" on the k side and "B" on the p side.
void DrawDirectionArrows(HDC dc, POINT m, ArrowEnds ends, uint8_t type);

// Sizes of one draw call: the picture the play library hands over, the
// page's client area, where the rules' hit boxes live, and the space of the
// rules' coordinates.
struct OverlayFrame {
  SIZE picture;
  SIZE client;
  ReferenceSpace space;
};

// How a quadrilateral rule shows what it is.
enum class QuadLabel : uint8_t {
  kText,  // its text beside the label box (detection regions)
  kZone,  // its number beside the label box and direction arrows on every edge
};

struct QuadDrawStyle {
  QuadLabel label = QuadLabel::kText;
  std::u16string text;   // kText
  bool showTip = false;  // the editor's pending tip (a rule with three points)
  const std::u16string* tip1 = nullptr;
  const std::u16string* tip2 = nullptr;
};

// Draws one quadrilateral rule (index from 0). Edges go to the picture's
// pixels, the label, handles and tips to the client's, as the hit tests see
// them. True, with the label box, when the rule is complete: the caller
// keeps the box for the label clicks.
bool DrawQuadRule(HDC dc, const OverlayFrame& frame, int index, const QuadRule& rule,
                  const QuadDrawStyle& style, RECT* labelBox);

// Draws line 0 of a line rule with its arrows and, when complete, its label
// box and number; true, with the label box, when complete.
bool DrawLineRule(HDC dc, const OverlayFrame& frame, int index, const LineRule& rule,
                  RECT* labelBox);

// Text state of a device context, set to a fresh context's at the start of
// an overlay and put back at its end, so each picture draws alike.
class OverlayTextState {
 public:
  explicit OverlayTextState(HDC dc);
  ~OverlayTextState();
  OverlayTextState(const OverlayTextState&) = delete;
  OverlayTextState& operator=(const OverlayTextState&) = delete;

 private:
  HDC dc_;
  COLORREF text_;
  COLORREF background_;
  int mode_;
};
