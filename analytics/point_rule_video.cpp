/*
 * Gives the point-rule pages their JSON readers for rule points and selections, and routes the
 * three mouse messages into the derived editor's state machine. Each handler converts the message
 * position to reference units and calls Press, Move or Release while holding m_modelMu. It then
 * applies the returned MouseEffect after the lock is released. WM_SETCURSOR copies the machine's
 * cursor ownership into the page before the base handling runs.
 */
#include "analytics/point_rule_video.h"

#include <algorithm>
#include <cstdint>

#include "analytics/editor_json.h"
#include "base/json_read.h"
#include "platform/win/input.h"

bool ReadRulePoint(const Json::Value& entry, const char* xKey, const char* yKey,
                   const ReferenceSpace& space, RulePoint* out) {
  // A null entry zeroes the coordinates and counts as read, leaving the valid flag to the caller.
  if (entry.isNull()) {
    out->x = 0;
    out->y = 0;
    return true;
  }
  if (!entry.isObject()) return false;
  uint32_t x = 0;
  uint32_t y = 0;
  if (!ReadUIntOr(entry, xKey, 0, &x) || !ReadUIntOr(entry, yKey, 0, &y)) return false;
  // Beyond the space, or past what the rule's 16 bits hold, a coordinate
  // would come back as another (65535 as -1).
  const auto limit = [](int side) {
    return static_cast<uint32_t>(std::clamp(side, 0, int{INT16_MAX}));
  };
  // Example: with a width of 704 the limit is 704, so x = 705 fails. A side above 32767 is capped
  // at 32767, and a negative one at 0.
  if (x > limit(space.width) || y > limit(space.height)) return false;
  out->x = static_cast<int16_t>(x);
  out->y = static_cast<int16_t>(y);
  return true;
}

bool ReadRuleEntry(const Json::Value& entry, const ReferenceSpace& space, RulePoint* first,
                   RulePoint* second) {
  // Both points are read into copies and written back together, so a failure in the second leaves
  // the first unchanged too.
  RulePoint a = *first;
  RulePoint b = *second;
  if (!ReadRulePoint(entry, "x1", "y1", space, &a) || !ReadRulePoint(entry, "x2", "y2", space, &b))
    return false;
  // Example: (10, 20) and (10, 20) keep those coordinates, with both valid flags 0.
  const uint8_t distinct = a.IsAt(b.x, b.y) ? 0 : 1;
  a.valid = distinct;
  b.valid = distinct;
  *first = a;
  *second = b;
  return true;
}

bool IsRuleSelectList(const Json::Value& value) { return value.isNull() || value.isArray(); }

bool ReadRuleSelect(const Json::Value& value, bool* out) {
  if (value.isNull()) {
    *out = false;
    return true;
  }
  return JsonToBool(value, out);
}

void CPointRuleVideo::Apply(const MouseEffect& fx) {
  if (fx.confine) ConfineCursor();
  if (fx.freeCursor) FreeCursor();
  if (fx.cursor) ShowEditorCursor(*fx.cursor);
}

void CPointRuleVideo::OnLButtonDown(UINT /*flags*/, POINT point) {
  // Windows are asked before the model lock, which the render thread holds
  // while it draws.
  POINT cursor{};
  // The label test takes the cursor's current position in client pixels, while ref comes from the
  // message point.
  GetCursorPos(&cursor);
  ScreenToClient(m_hWnd, &cursor);
  MouseEffect fx;
  {
    std::lock_guard lock(m_modelMu);
    POINT ref{};
    // A point that does not convert ends the message with nothing changed and no effect applied.
    if (!Reference().FromPixels(point, PageSize(), &ref)) return;
    fx = Press(ref, cursor);
  }
  Apply(fx);
}

void CPointRuleVideo::OnMouseMove(UINT /*flags*/, POINT point) {
  MouseEffect fx;
  {
    std::lock_guard lock(m_modelMu);
    POINT ref{};
    if (!Reference().FromPixels(point, PageSize(), &ref)) return;
    fx = Move(ref);
  }
  Apply(fx);
}

void CPointRuleVideo::OnLButtonUp(UINT /*flags*/, POINT point) {
  MouseEffect fx;
  {
    std::lock_guard lock(m_modelMu);
    const SIZE page = PageSize();
    POINT ref{};
    if (!Reference().FromPixels(point, page, &ref)) return;
    fx = Release(ref, page);
  }
  Apply(fx);
}

LRESULT CPointRuleVideo::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SETCURSOR) {
    // The machine's flag decides; the page's own handling keeps the cursor.
    std::lock_guard lock(m_modelMu);
    m_bOwnCursor = OwnsCursor();
  }
  return CParamVideo::WindowProc(msg, wParam, lParam);
}
