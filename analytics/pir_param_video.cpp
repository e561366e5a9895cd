#include "analytics/pir_param_video.h"

#include <algorithm>

#include "analytics/editor_cursor.h"
#include "analytics/editor_json.h"
#include "analytics/point_rule_draw.h"
#include "base/json_text.h"
#include "platform/win/input.h"

namespace {

bool Holds(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

RECT HandleBox(LONG x, LONG y) { return RECT{x - 7, y - 7, x + 8, y + 8}; }

}  // namespace

bool DetectAreaRule::AllValid() const {
  return std::all_of(std::begin(points), std::end(points),
                     [](const RulePoint& p) { return p.valid != 0; });
}

void CPIRParamVideo::SetParam(const Json::Value& data) {
  CMotionParamVideo::SetParam(data);  // the mode, and the keys of modes 0 and 1
  std::lock_guard lock(m_modelMu);
  if (m_byMode != kAreaMode) return;
  uint32_t value = 0;
  if (JsonTryReadUInt(data, "RuleNum", &value)) m_nRuleNum = static_cast<uint8_t>(value & 0xFFu);
  if (JsonIsPresent(data, "DetectArea")) {
    m_area = DetectAreaRule{};
    ForEachElement(JsonMember(data, "DetectArea"), DetectAreaRule::kPoints,
                   [&](Json::ArrayIndex j, const Json::Value& point) {
                     // An unreadable coordinate leaves the point unset.
                     uint32_t x = 0;
                     uint32_t y = 0;
                     if (!ReadUIntOr(point, "x", 0, &x) || !ReadUIntOr(point, "y", 0, &y)) return;
                     RulePoint& p = m_area.points[j];
                     p.x = static_cast<int16_t>(x & 0xFFFFu);
                     p.y = static_cast<int16_t>(y & 0xFFFFu);
                     p.valid = (p.x != 0 || p.y != 0) ? 1 : 0;
                   });
    bool selected = false;
    JsonToBool(JsonElement(JsonMember(data, "Select"), 0), &selected);
    m_area.bSelect = selected ? 1 : 0;
    if (m_area.AllValid()) {
      m_area.bComplete = 1;
    } else {
      for (RulePoint& p : m_area.points) p = RulePoint{};
      m_area.bComplete = 0;
    }
  }
  // A request ends any placement or drag in progress.
  m_bButtonDown = m_bAnySelected = 0;
  m_grid.m_bPressed = 0;
  m_bRuleDrag = m_bPointDrag = m_bMoved = 0;
  m_ptPrev = m_ptCur = POINT{-1, -1};
}

std::u16string CPIRParamVideo::GetParam() {
  {
    std::lock_guard lock(m_modelMu);
    if (m_byMode == kAreaMode) {
      Json::Value out(Json::objectValue);
      Json::Value points(Json::arrayValue);
      for (const RulePoint& p : m_area.points) {
        Json::Value point(Json::objectValue);
        point["x"] = p.x;
        point["y"] = p.y;
        points.append(point);
      }
      out["DetectArea"] = points;
      out["Select"].append(m_area.bSelect);
      out["VideoWidth"] = m_nRefWidth;
      out["VideoHeight"] = m_nRefHeight;
      return MakeResultJson(kReplyOk, out);
    }
  }
  return CMotionParamVideo::GetParam();
}

bool CPIRParamVideo::SelectAreaByLabel(POINT client) {
  if (!m_area.AllValid() || !Holds(m_area.rcLabel, client)) return false;
  m_area.bSelect = m_area.bSelect ? 0 : 1;
  m_nActiveRule = 0;
  return true;
}

bool CPIRParamVideo::PointInAreaBounds(const DetectAreaRule& area, POINT ref) {
  LONG minX = area.points[0].x;
  LONG maxX = minX;
  LONG minY = area.points[0].y;
  LONG maxY = minY;
  for (const RulePoint& p : area.points) {
    minX = std::min<LONG>(minX, p.x);
    maxX = std::max<LONG>(maxX, p.x);
    minY = std::min<LONG>(minY, p.y);
    maxY = std::max<LONG>(maxY, p.y);
  }
  return Holds(RECT{minX + 8, minY + 8, maxX - 8, maxY - 8}, ref);
}

void CPIRParamVideo::OnLButtonDown(UINT flags, POINT point) {
  if (m_byMode != kAreaMode) return CMotionParamVideo::OnLButtonDown(flags, point);
  ConfineCursor();
  // The label is hit-tested where the cursor is, in client pixels.
  POINT cursor{};
  ::GetCursorPos(&cursor);
  ::ScreenToClient(m_hWnd, &cursor);
  const SIZE page = PageSize();
  std::lock_guard lock(m_modelMu);
  m_bButtonDown = 1;
  POINT ref;
  if (!Reference().FromPixels(point, page, &ref)) return;
  if (SelectAreaByLabel(cursor)) return;
  m_bAnySelected = m_area.bSelect;
  if (m_area.bSelect) {
    m_nPlaced = 0;
    return;
  }
  m_nActiveRule = m_nRuleNum;
  if (m_nRuleNum != 0) return;  // there is no other area to place
  const auto placed = [](const RulePoint& p) { return p.valid && !p.rubber; };
  if (m_area.bComplete || std::all_of(std::begin(m_area.points), std::end(m_area.points), placed)) {
    m_nPlaced = 0;
    return;
  }
  m_grid.m_bPressed = 1;
  const int k = static_cast<int>(
      std::find_if_not(std::begin(m_area.points), std::end(m_area.points), placed) -
      std::begin(m_area.points));
  m_nCurPoint = static_cast<uint8_t>(k);
  RulePoint& p = m_area.points[k];
  p.x = static_cast<int16_t>(ref.x);
  p.y = static_cast<int16_t>(ref.y);
  p.valid = 1;
  m_ptPrev = ref;
  m_nPlaced = static_cast<uint8_t>(k + 1);
}

void CPIRParamVideo::DragArea() {
  if (m_nHoverRule != 0 || (!m_bPointDrag && !m_bRuleDrag)) return;
  const int dx = m_ptCur.x - m_ptPrev.x;
  const int dy = m_ptCur.y - m_ptPrev.y;
  DetectAreaRule moved = m_area;
  m_bMoved = 1;
  for (int k = 0; k < DetectAreaRule::kPoints; ++k) {
    if (m_bPointDrag && k != m_nCurPoint) continue;
    RulePoint& p = moved.points[k];
    p.x = static_cast<int16_t>(p.x + dx);
    p.y = static_cast<int16_t>(p.y + dy);
    // A move that takes any point out of the space is dropped whole.
    if (p.x < 1 || p.x > m_nRefWidth || p.y < 1 || p.y > m_nRefHeight) return;
  }
  m_area = moved;
}

void CPIRParamVideo::OnMouseMove(UINT flags, POINT point) {
  if (m_byMode != kAreaMode) return CMotionParamVideo::OnMouseMove(flags, point);
  const SIZE page = PageSize();
  bool chose = false;
  EditorCursor cursor = EditorCursor::kArrow;
  {
    std::lock_guard lock(m_modelMu);
    POINT ref;
    if (!Reference().FromPixels(point, page, &ref)) return;
    m_ptPrev = m_ptCur;
    m_ptCur = ref;
    if (m_grid.m_bPressed && !m_bAnySelected) {
      // The point after the last one placed follows the mouse.
      if (m_nCurPoint <= 4) {
        RulePoint& next = m_area.points[m_nCurPoint + 1];
        next.x = static_cast<int16_t>(ref.x);
        next.y = static_cast<int16_t>(ref.y);
        next.valid = 1;
        next.rubber = 1;
        m_area.points[m_nCurPoint].rubber = 0;
      }
      if (m_bButtonDown) DragArea();
    } else if (!m_bButtonDown) {
      if (!m_area.bSelect) return;
      // A handle wins over the inside wherever it lies.
      chose = true;
      bool onHandle = false;
      for (int k = 0; k < DetectAreaRule::kPoints; ++k) {
        RulePoint& p = m_area.points[k];
        p.rcHandle = HandleBox(p.x, p.y);
        if (Holds(p.rcHandle, ref)) {
          cursor = EditorCursor::kHandle;
          m_bPointDrag = 1;
          m_bRuleDrag = 0;
          m_nCurPoint = static_cast<uint8_t>(k);
          m_nHoverRule = 0;
          onHandle = true;
          break;
        }
      }
      if (!onHandle) {
        const bool inside = PointInAreaBounds(m_area, ref);
        cursor = inside ? EditorCursor::kMove : EditorCursor::kArrow;
        m_bRuleDrag = inside ? 1 : 0;
        m_bPointDrag = 0;
        m_nHoverRule = inside ? 0 : -1;
      }
    } else {
      DragArea();
    }
  }
  if (chose) ShowEditorCursor(cursor);
}

void CPIRParamVideo::OnLButtonUp(UINT flags, POINT point) {
  if (m_byMode != kAreaMode) return CMotionParamVideo::OnLButtonUp(flags, point);
  FreeCursor();
  const SIZE page = PageSize();
  {
    std::lock_guard lock(m_modelMu);
    m_bRuleDrag = m_bPointDrag = m_bButtonDown = 0;
    m_bAnySelected = m_area.bSelect;
    POINT ref;
    if (m_grid.m_bPressed && !m_area.bSelect && Reference().FromPixels(point, page, &ref)) {
      // The sixth placed point ends the placement.
      m_grid.m_bPressed = (m_nPlaced >= 1 && m_nPlaced <= 5) ? 1 : 0;
      m_ptCur = ref;
      if (ref.x == m_ptPrev.x && ref.y == m_ptPrev.y && m_nCurPoint < 5)
        m_area.points[m_nCurPoint + 1] = RulePoint{};
      m_area.bComplete = m_area.AllValid() ? 1 : 0;
    }
    m_bMoved = 0;  // the area stays where the drag left it
  }
  ShowEditorCursor(EditorCursor::kArrow);
}

void CPIRParamVideo::DrawOverlay(HDC dc, int width, int height, int a, int b) {
  if (m_byMode != kAreaMode) return CMotionParamVideo::DrawOverlay(dc, width, height, a, b);
  if (dc && !IsEmptySize(PageSize())) DrawDetectArea(dc, width, height, 0, m_area);
}

void CPIRParamVideo::DrawDetectArea(HDC dc, int width, int height, int index, DetectAreaRule area) {
  const SIZE page = PageSize();
  const SIZE picture{width, height};
  const ReferenceSpace space = Reference();
  // Client pixels of the page (hit boxes), then the picture's for drawing.
  POINT client[DetectAreaRule::kPoints];
  for (int i = 0; i < DetectAreaRule::kPoints; ++i)
    client[i] = space.ToPixels(POINT{area.points[i].x, area.points[i].y}, page);
  auto onPicture = [&](POINT p) {
    return POINT{ScaleLength(p.x, picture.cx, page.cx), ScaleLength(p.y, picture.cy, page.cy)};
  };
  const COLORREF edge = area.bSelect ? kRuleRed : kRuleYellow;
  for (int i = 0; i < DetectAreaRule::kPoints; ++i) {
    if (!area.points[i].valid) break;
    const int j = (i + 1) % DetectAreaRule::kPoints;
    if (!area.points[j].valid) continue;
    const POINT a = onPicture(client[i]);
    const POINT b = onPicture(client[j]);
    DrawOverlayLine(dc, edge, a.x, a.y, b.x, b.y);
  }
  if (!area.bComplete) return;
  const LabelBoxes boxes = PlaceLabelBox(client[0].x, client[0].y, page.cx, page.cy);
  const RECT& label = boxes.label;
  DrawRedFrame(dc, ScaleRect(label, picture, page));
  if (area.bSelect) {
    for (const POINT& p : client)
      DrawOverlayPoint(ScaleRect(HandleBox(p.x, p.y), picture, page), dc);
    DrawOverlayTick(dc, ScaleRect(label, picture, page));
  }
  m_area.rcLabel = label;
  DrawOverlayNumber(index, ScaleRect(boxes.text, picture, page), dc);
}
