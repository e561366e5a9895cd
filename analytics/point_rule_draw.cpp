/*
 * Draws point rules and their marks with plain GDI calls into a context it is handed. Each
 * primitive makes its own pen, brush or font, selects it, draws, puts the old object back and then
 * deletes its own. DrawQuadRule and DrawLineRule convert points from reference units to client
 * pixels through OverlayFrame, scale edges to picture pixels, and add label box, handles, tick,
 * number and arrows from the helpers. OverlayTextState brackets a whole overlay so the context's
 * text settings come back unchanged.
 */
#include "analytics/point_rule_draw.h"

namespace {

void DrawText16(HDC dc, const std::u16string& text, RECT box, UINT format) {
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, format);
}

std::u16string Number(int n) {
  const std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

// An arrow from m to t: the shaft and a head of two strokes, the three
// quarter point of the shaft turned about t by 45 and 315 degrees.
void DrawArrow(HDC dc, POINT m, POINT t) {
  DrawOverlayLine(dc, kRuleCyan, m.x, m.y, t.x, t.y);
  // Worked example: m (0, 0), t (40, 0) gives the head base (30, 0); turned about t by 45 and 315
  // degrees it lands near (32, 7) and (32, -7), the two strokes of the head.
  const int hx = static_cast<int>(m.x + (t.x - m.x) * 3 * 0.25);
  const int hy = static_cast<int>(m.y + (t.y - m.y) * 3 * 0.25);
  for (double degrees : {45.0, 315.0}) {
    const POINT side = RotatePoint(hx, hy, t.x, t.y, degrees);
    DrawOverlayLine(dc, kRuleCyan, t.x, t.y, side.x, side.y);
  }
}

RECT LetterBox(POINT a, POINT b) {
  // A 20-pixel box centred halfway between a and b; with a as the arrow origin, the letter sits
  // midway along the arrow.
  const int cx = (a.x + b.x) / 2;
  const int cy = (a.y + b.y) / 2;
  return RECT{cx - 10, cy - 10, cx + 10, cy + 10};
}

// Client pixels to the picture's.
POINT ToPicture(POINT p, const OverlayFrame& frame) {
  // Each axis is scaled on its own by the picture-to-client ratio, since the picture and the page
  // may differ in shape.
  return POINT{ScaleLength(p.x, frame.picture.cx, frame.client.cx),
               ScaleLength(p.y, frame.picture.cy, frame.client.cy)};
}

POINT ToClient(const RulePoint& p, const OverlayFrame& frame) {
  return frame.space.ToPixels(POINT{p.x, p.y}, frame.client);
}

}  // namespace

void DrawOverlayLine(HDC dc, COLORREF colour, int x1, int y1, int x2, int y2) {
  // The old object is selected back before DeleteObject, so the context is never left holding the
  // deleted pen.
  HPEN pen = CreatePen(PS_SOLID, 2, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
  SelectObject(dc, old);
  DeleteObject(pen);
}

void DrawOverlayPoint(const RECT& box, HDC dc) {
  HBRUSH brush = CreateSolidBrush(kRuleRed);
  HGDIOBJ old = SelectObject(dc, brush);
  Ellipse(dc, box.left, box.top, box.right, box.bottom);
  SelectObject(dc, old);
  DeleteObject(brush);
}

void DrawOverlayTick(HDC dc, const RECT& box) {
  // Two strokes inset 2 pixels: left middle down to bottom centre, then up to top right; box {0,
  // 0, 15, 15} gives (2, 7) to (7, 13) to (13, 2).
  const int midX = box.left + (box.right - box.left) / 2;
  DrawOverlayLine(dc, kRuleYellow, box.left + 2, box.top + (box.bottom - box.top) / 2, midX,
                  box.bottom - 2);
  DrawOverlayLine(dc, kRuleYellow, midX, box.bottom - 2, box.right - 2, box.top + 2);
}

void DrawOverlayNumber(int index, const RECT& box, HDC dc) {
  // Only the 1-pixel outline is red; the circle's inside is filled with whatever brush the context
  // already holds.
  HPEN pen = CreatePen(PS_SOLID, 1, kRuleRed);
  HGDIOBJ old = SelectObject(dc, pen);
  Ellipse(dc, box.left, box.top, box.right, box.bottom);
  SelectObject(dc, old);
  DeleteObject(pen);
  SetTextColor(dc, kRuleRed);
  // Index 0 shows "1". DT_CENTER without DT_VCENTER centres across the box but keeps the text at
  // its top.
  DrawText16(dc, Number(index + 1), box, DT_CENTER);
}

void DrawRedFrame(HDC dc, const RECT& box) {
  DrawOverlayLine(dc, kRuleRed, box.left, box.top, box.right, box.top);
  DrawOverlayLine(dc, kRuleRed, box.right, box.top, box.right, box.bottom);
  DrawOverlayLine(dc, kRuleRed, box.right, box.bottom, box.left, box.bottom);
  DrawOverlayLine(dc, kRuleRed, box.left, box.bottom, box.left, box.top);
}

void DrawRuleTips(HDC dc, const RECT& box, const std::u16string& tip1, const std::u16string& tip2) {
  SetBkMode(dc, OPAQUE);
  SetTextColor(dc, RGB(0, 0, 0));
  DrawText16(dc, tip1, box, 0);
  // The second tip takes a 25-pixel band directly under the first tip's box.
  DrawText16(dc, tip2, RECT{box.left, box.bottom, box.right, box.bottom + 25}, 0);
}

void DrawDirectionArrows(HDC dc, POINT m, ArrowEnds ends, uint8_t type) {
  // Type 2 draws both arrows, type 1 only toward k, and any other value, 0 or above 2, only toward
  // p.
  if (type == 2) {
    DrawArrow(dc, m, ends.p);
    DrawArrow(dc, m, ends.k);
  } else if (type == 1) {
    DrawArrow(dc, m, ends.k);
  } else {
    DrawArrow(dc, m, ends.p);
  }
  HFONT font = CreateFontW(-14, -10, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 32, u"Arial");
  HGDIOBJ old = SelectObject(dc, font);
  SetTextColor(dc, kRuleYellow);
  SetBkMode(dc, TRANSPARENT);
  // Both letters are always drawn, even when only one arrow is.
  DrawText16(dc, u"A", LetterBox(m, ends.k), DT_CENTER);
  DrawText16(dc, u"B", LetterBox(m, ends.p), DT_CENTER);
  SelectObject(dc, old);
  DeleteObject(font);
}

bool DrawQuadRule(HDC dc, const OverlayFrame& frame, int index, const QuadRule& rule,
                  const QuadDrawStyle& style, RECT* labelBox) {
  const int cw = frame.client.cx;
  const int ch = frame.client.cy;
  const RulePoint* points = rule.points;
  POINT client[QuadRule::kPoints];
  // All four points are converted, set or not, because the label, handles and arrow choice below
  // read every corner.
  for (int i = 0; i < QuadRule::kPoints; ++i) client[i] = ToClient(points[i], frame);

  // Edges from point 0 on, up to the first point that is not set; the last
  // closes the rule.
  for (int i = 0; i < QuadRule::kPoints && points[i].valid; ++i) {
    // j wraps to 0 so edge 3 to 0 closes the shape; with points 0 to 2 set and 3 unset, edges 0-1
    // and 1-2 are drawn, 2-3 is skipped and the loop stops at 3.
    const int j = (i + 1) % QuadRule::kPoints;
    if (!points[j].valid) continue;
    const POINT a = ToPicture(client[i], frame);
    const POINT b = ToPicture(client[j], frame);
    DrawOverlayLine(dc, rule.bSelect ? kRuleRed : kRuleYellow, a.x, a.y, b.x, b.y);
  }

  // Exactly the first three points set means the fourth is still to be placed; bError shows the
  // tips whatever the count, but only when both strings are given.
  const bool threeOfFour =
      points[0].valid && points[1].valid && points[2].valid && !points[3].valid;
  if (((threeOfFour && style.showTip) || rule.bError) && style.tip1 && style.tip2)
    DrawRuleTips(dc, TipBoxShown(rule.rcTip, cw, ch), *style.tip1, *style.tip2);

  // An incomplete rule gets no label, handles or number, and *labelBox is left as it was.
  if (!rule.bComplete) return false;
  const LabelBoxes boxes = style.label == QuadLabel::kZone
                               ? PlaceLabelBox(client[0].x, client[0].y, cw, ch)
                               : PlaceRuleLabelBox(client[0].x, client[0].y, cw, ch);
  DrawRedFrame(dc, boxes.label);
  if (rule.bSelect) {
    for (const POINT& p : client) DrawOverlayPoint(HandleBox(p.x, p.y), dc);
    DrawOverlayTick(dc, boxes.label);
  }
  if (labelBox) *labelBox = boxes.label;

  if (style.label == QuadLabel::kText) {
    // Text rules end here: no number and no direction arrows.
    HFONT font = CreateFontW(-12, -12, 0, 0, FW_BOLD, 0, 0, 0, 77, 0, 0, 0, 32, u"Terminal");
    HGDIOBJ old = SelectObject(dc, font);
    DrawText16(dc, style.text, boxes.text, DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteObject(font);
    return true;
  }
  DrawOverlayNumber(index, boxes.text, dc);
  // Zone edges get their arrows in client pixels, "B" on the same side of
  // every edge.
  for (int i = 0; i < QuadRule::kPoints && points[i].valid; ++i) {
    const int j = (i + 1) % QuadRule::kPoints;
    if (!points[j].valid) continue;
    ArrowEnds ends = ZoneArrowPoints(client[i], client[j]);
    // PickOuterPoint may swap p and k, so the letters keep a fixed side of the shape rather than
    // of each edge's own direction.
    PickOuterPoint(ends.p, ends.k, client);
    DrawDirectionArrows(dc, ArrowOrigin(client[i], client[j]), ends, rule.nType);
  }
  return true;
}

bool DrawLineRule(HDC dc, const OverlayFrame& frame, int index, const LineRule& rule,
                  RECT* labelBox) {
  const LineRule::Line& line = rule.lines[0];
  const POINT a = ToClient(line.a, frame);
  const POINT b = ToClient(line.b, frame);
  if (line.a.valid && line.b.valid) {
    const POINT pa = ToPicture(a, frame);
    const POINT pb = ToPicture(b, frame);
    DrawOverlayLine(dc, rule.bSelect ? kRuleRed : kRuleYellow, pa.x, pa.y, pb.x, pb.y);
    // Unlike zone edges, line arrows are worked out in picture pixels.
    DrawDirectionArrows(dc, ArrowOrigin(pa, pb), LineArrowPoints(pa, pb), rule.nType);
  }
  if (!rule.bComplete) return false;
  const LabelBoxes boxes = PlaceLabelBox(a.x, a.y, frame.client.cx, frame.client.cy);
  DrawRedFrame(dc, boxes.label);
  if (rule.bSelect) {
    DrawOverlayPoint(HandleBox(a.x, a.y), dc);
    DrawOverlayPoint(HandleBox(b.x, b.y), dc);
    DrawOverlayTick(dc, boxes.label);
  }
  if (labelBox) *labelBox = boxes.label;
  DrawOverlayNumber(index, boxes.text, dc);
  return true;
}

// Keeps the colours and mode the Set calls return, so the destructor can put them back.
OverlayTextState::OverlayTextState(HDC dc) : dc_(dc) {
  text_ = SetTextColor(dc, RGB(0, 0, 0));
  background_ = SetBkColor(dc, RGB(255, 255, 255));
  mode_ = SetBkMode(dc, OPAQUE);
}

OverlayTextState::~OverlayTextState() {
  SetTextColor(dc_, text_);
  SetBkColor(dc_, background_);
  SetBkMode(dc_, mode_);
}
