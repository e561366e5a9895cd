#include "analytics/pir_param_video.h"

#include <algorithm>

#include "analytics/editor_cursor.h"
#include "analytics/editor_json.h"
#include "analytics/point_rule_draw.h"
#include "analytics/point_rule_video.h"
#include "base/json_text.h"
#include "platform/win/input.h"

namespace {

// The area as the page gives it: six points, each unset at (0, 0), and the
// selection of element 0 of "Select"; an area short of a point is empty.
// False, with *out untouched, when the points are no list or the page gave
// a point or the selection in a form the area cannot take.
bool ReadDetectArea(const Json::Value& data, const ReferenceSpace& space, DetectAreaRule* out) {
  const Json::Value& points = JsonMember(data, "DetectArea");
  const Json::Value& select = JsonMember(data, "Select");
  bool selected = false;
  if (!points.isArray() || !IsRuleSelectList(select) ||
      !ReadRuleSelect(JsonElement(select, 0), &selected))
    return false;
  DetectAreaRule area;
  for (int j = 0; j < DetectAreaRule::kPoints; ++j) {
    RulePoint& p = area.points[j];
    if (!ReadRulePoint(JsonElement(points, static_cast<Json::ArrayIndex>(j)), "x", "y", space, &p))
      return false;
    p.valid = p.IsAt(0, 0) ? 0 : 1;
  }
  area.bSelect = selected ? 1 : 0;
  if (area.AllPlaced()) {
    area.bComplete = 1;
  } else {
    for (RulePoint& p : area.points) p = RulePoint{};
  }
  *out = area;
  return true;
}

}  // namespace

void CPIRParamVideo::SetParam(const Json::Value& data) {
  CMotionParamVideo::SetParam(data);  // the mode, and the keys of modes 0 and 1
  std::lock_guard lock(m_modelMu);
  if (m_byMode != kAreaMode) return;
  uint32_t value = 0;
  if (JsonTryReadUInt(data, "RuleNum", &value))
    m_state.m_nRuleNum = static_cast<uint8_t>(value & 0xFFu);
  if (JsonIsPresent(data, "DetectArea")) ReadDetectArea(data, Reference(), &m_area);
  // A request ends any placement or drag in progress, the other modes' too.
  m_state.ResetInteraction();
  m_grid.m_bPressed = 0;
}

std::u16string CPIRParamVideo::GetParam() {
  {
    std::lock_guard lock(m_modelMu);
    if (m_byMode == kAreaMode) {
      Json::Value out(Json::objectValue);
      Json::Value points(Json::arrayValue);
      for (const RulePoint& p : m_area.points) {
        // A point still following the mouse is not the area's yet.
        const bool placed = p.IsPlaced();
        Json::Value point(Json::objectValue);
        point["x"] = placed ? p.x : 0;
        point["y"] = placed ? p.y : 0;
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
  if (!m_area.AllPlaced() || !PtInRect(&m_area.rcLabel, client)) return false;
  m_area.bSelect = m_area.bSelect ? 0 : 1;
  m_state.m_nActiveRule = 0;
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
  const RECT inner{minX + 8, minY + 8, maxX - 8, maxY - 8};
  return PtInRect(&inner, ref);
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
  m_state.m_bButtonDown = 1;
  POINT ref;
  if (!Reference().FromPixels(point, page, &ref)) return;
  if (SelectAreaByLabel(cursor)) return;
  m_state.m_bAnySelected = m_area.bSelect;
  if (m_area.bSelect) {
    m_state.m_nPlaced = 0;
    return;
  }
  m_state.m_nActiveRule = m_state.m_nRuleNum;
  if (m_state.m_nRuleNum != 0) return;  // there is no other area to place
  PlacingPress(m_area.Run(), m_area.bComplete != 0, m_state, ref);
}

void CPIRParamVideo::DragArea() {
  if (m_state.m_nHoverRule != 0 || (!m_state.m_bPointDrag && !m_state.m_bRuleDrag)) return;
  const int dx = m_state.m_ptCur.x - m_state.m_ptPrev.x;
  const int dy = m_state.m_ptCur.y - m_state.m_ptPrev.y;
  DetectAreaRule moved = m_area;
  m_state.m_bMoved = 1;
  for (int k = 0; k < DetectAreaRule::kPoints; ++k) {
    if (m_state.m_bPointDrag && k != m_state.m_nCurPoint) continue;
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
    QuadEditState& st = m_state;
    st.m_ptPrev = st.m_ptCur;
    st.m_ptCur = ref;
    if (st.m_bPlacing && !st.m_bAnySelected) {
      m_area.Run().Follow(st.m_nCurPoint, ref);
      if (st.m_bButtonDown) DragArea();
    } else if (!st.m_bButtonDown) {
      if (!m_area.bSelect) return;
      // A handle wins over the inside wherever it lies.
      chose = true;
      bool onHandle = false;
      for (int k = 0; k < DetectAreaRule::kPoints; ++k) {
        RulePoint& p = m_area.points[k];
        p.rcHandle = HandleBox(p.x, p.y);
        if (PtInRect(&p.rcHandle, ref)) {
          cursor = EditorCursor::kHandle;
          st.m_bPointDrag = 1;
          st.m_bRuleDrag = 0;
          st.m_nCurPoint = static_cast<uint8_t>(k);
          st.m_nHoverRule = 0;
          onHandle = true;
          break;
        }
      }
      if (!onHandle) {
        const bool inside = PointInAreaBounds(m_area, ref);
        cursor = inside ? EditorCursor::kMove : EditorCursor::kArrow;
        st.m_bRuleDrag = inside ? 1 : 0;
        st.m_bPointDrag = 0;
        st.m_nHoverRule = inside ? 0 : -1;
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
    QuadEditState& st = m_state;
    st.m_bRuleDrag = st.m_bPointDrag = st.m_bButtonDown = 0;
    st.m_bAnySelected = m_area.bSelect;
    POINT ref;
    if (st.m_bPlacing && !m_area.bSelect && Reference().FromPixels(point, page, &ref)) {
      // The sixth placed point ends the placement; a point still following
      // the mouse leaves the area incomplete.
      m_area.bComplete = PlacingRelease(m_area.Run(), st, ref) ? 1 : 0;
    }
    st.m_bMoved = 0;  // the area stays where the drag left it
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
