/*
 * Implements two rectangle editors over the video, both working in reference units under
 * m_modelMu. The single-rectangle editor starts a rectangle at a press on an empty model and draws
 * it while the left button is held. After release, a press inside moves it and a press near an
 * edge resizes it, with zones reaching ten page pixels. The crop editor takes its rectangle,
 * reference space and fixed size from the page, and a press inside drags it at that size within
 * the space.
 */
#include "analytics/rect_param_video.h"

#include <climits>
#include <cstdint>

#include "analytics/overlay_paint.h"
#include "analytics/resize_zones.h"
#include "analytics/rubber_band.h"
#include "base/json_text.h"

namespace {

// Zero or negative width or height counts as empty.
bool IsEmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// A positive size the page gave, as an int; false for anything else.
bool ReadSize(const Json::Value& data, const char* key, int* out) {
  uint32_t value = 0;
  // Zero and values beyond INT_MAX are refused, so a size that is read is a positive int.
  if (!JsonTryReadUInt(data, key, &value) || value == 0 || value > INT_MAX) return false;
  *out = static_cast<int>(value);
  return true;
}

}  // namespace

// ---- single rectangle ----------------------------------------------------------------------

void CRectParamVideo::SetParam(const Json::Value& data) {
  RECT rc;
  if (!ReadRectKeys(data, m_keys, &rc)) return;  // a value of another type changes nothing
  std::lock_guard lock(m_modelMu);
  m_rect = rc;
}

std::u16string CRectParamVideo::GetParam() {
  Json::Value out(Json::objectValue);
  {
    std::lock_guard lock(m_modelMu);
    WriteRectKeys(m_rect, m_keys, &out);
  }
  return MakeResultJson(kReplyOk, out);
}

void CRectParamVideo::DrawOverlay(HDC dc, int width, int height, int, int) {
  // Nothing is drawn for an empty page or rectangle; otherwise red at alpha 50.
  if (IsEmptySize(PageSize()) || IsEmptyRect(m_rect)) return;
  const SIZE picture{width, height};
  PaintTranslucent(dc, Reference().ToPixels(m_rect, picture), picture, RGB(255, 0, 0), 50);
}

void CRectParamVideo::OnLButtonDown(UINT /*flags*/, POINT point) {
  ConfineCursor();
  const SIZE page = PageSize();
  std::lock_guard lock(m_modelMu);
  POINT p;
  if (!Reference().FromPixels(point, page, &p)) return;
  m_bGrab = 1;
  m_ptPress = m_ptCur = m_ptPrev = p;
  // An empty model starts a zero-size rectangle at the press, which PtInRect then misses, so the
  // moves below draw rather than grab.
  if (IsEmptyRect(m_rect)) {
    m_rect = RECT{p.x, p.y, p.x, p.y};
    m_bFixed = 0;
  }
  if (!PtInRect(&m_rect, p)) m_bGrab = 0;
}

void CRectParamVideo::OnMouseMove(UINT flags, POINT point) {
  const SIZE page = PageSize();
  const ReferenceSpace space = Reference();
  if (IsEmptySize(page)) return;
  EditorCursor cursor = EditorCursor::kArrow;
  bool own = false;
  {
    std::lock_guard lock(m_modelMu);
    m_ptPrev = m_ptCur;
    space.FromPixels(point, page, &m_ptCur);
    const int64_t dx = int64_t{m_ptCur.x} - m_ptPrev.x;
    const int64_t dy = int64_t{m_ptCur.y} - m_ptPrev.y;
    // Ten page pixels in reference units.
    const int hx = ScaleLength(kZonePixels, space.width, page.cx);
    const int hy = ScaleLength(kZonePixels, space.height, page.cy);
    // The cursor tests corners first and the drag tests sides first, so where zones overlap, the
    // cursor shown and the edge moved can differ.
    const ResizeZone under = CursorZoneAt(m_rect, m_ptCur, hx, hy);
    cursor = ZoneCursor(under);
    own = under != ResizeZone::kNone;
    // Only the left button alone: with a modifier key held, the rectangle does not change.
    if (flags == MK_LBUTTON) {
      // In 64 bits: a rectangle the page gave may lie anywhere.
      int64_t l = m_rect.left;
      int64_t t = m_rect.top;
      int64_t r = m_rect.right;
      int64_t b = m_rect.bottom;
      const ResizeZone zone = DragZoneAt(m_rect, m_ptCur, hx, hy);
      if (zone != ResizeZone::kNone) {
        // Each edge by its own test: the rectangle stays inside the space
        // and keeps at least the zone's size.
        const ZoneEdges moves = ZoneMoves(zone);
        // Example: left 100, right 120, hx 10 and dx 15 give 115, which is not below 110, so the
        // left edge stays.
        if (moves.left && l + dx >= 0 && l + dx < r - hx) l += dx;
        if (moves.right && r + dx >= 0 && r + dx > l + hx && r + dx <= space.width) r += dx;
        if (moves.top && t + dy >= 0 && t + dy < b - hy) t += dy;
        if (moves.bottom && b + dy >= 0 && b + dy > t + hy && b + dy <= space.height) b += dy;
      } else if (m_bGrab) {
        own = true;
        cursor = EditorCursor::kSizeAll;
        // A whole move is taken only when all four edges stay inside; a step that would cross is
        // dropped, not clamped.
        if (l + dx >= 0 && t + dy >= 0 && b + dy <= space.height && r + dx <= space.width) {
          l += dx;
          t += dy;
          r += dx;
          b += dy;
        }
      } else if (!m_bFixed) {
        // Drawing the first rectangle, from the press point to the mouse.
        own = true;
        cursor = EditorCursor::kCross;
        // Both coordinates must differ from the press, so a zero-width or zero-height rectangle is
        // never stored.
        if (m_ptCur.x != m_ptPress.x && m_ptCur.y != m_ptPress.y) {
          const RECT drawn = NormalisedRect(RECT{m_ptPress.x, m_ptPress.y, m_ptCur.x, m_ptCur.y});
          l = drawn.left;
          t = drawn.top;
          r = drawn.right;
          b = drawn.bottom;
        }
      }
      // Only edges that moved changed, and those lie inside the space.
      m_rect = RECT{static_cast<LONG>(l), static_cast<LONG>(t), static_cast<LONG>(r),
                    static_cast<LONG>(b)};
    }
  }
  m_bOwnCursor = own;
  ShowEditorCursor(cursor);
}

void CRectParamVideo::OnLButtonUp(UINT /*flags*/, POINT /*point*/) {
  FreeCursor();
  {
    std::lock_guard lock(m_modelMu);
    m_bGrab = 0;
    // A non-empty rectangle becomes fixed, so later presses outside it no longer start a new one.
    if (!IsEmptyRect(m_rect)) m_bFixed = 1;
  }
  m_bOwnCursor = false;
  ShowEditorCursor(EditorCursor::kArrow);
}

// ---- crop ----------------------------------------------------------------------------------

void CClipParamVideo::SetParam(const Json::Value& data) {
  std::lock_guard lock(m_modelMu);
  if (JsonIsPresent(data, "rect")) {
    RECT rc;
    if (ReadRectKeys(JsonMember(data, "rect"), kXywhKeys, &rc)) m_rect = rc;
  }
  // The space divides every conversion: one of 0 or less is refused.
  int resW = 0;
  int resH = 0;
  // Both sizes must pass, else neither changes.
  if (ReadSize(data, "res_w", &resW) && ReadSize(data, "res_h", &resH)) {
    m_nRefHeight = resH;
    m_nRefWidth = resW;
  }
  uint32_t w = 0;
  uint32_t h = 0;
  if (JsonTryReadUInt(data, "w", &w) && JsonTryReadUInt(data, "h", &h) && w <= INT_MAX &&
      h <= INT_MAX) {
    m_nFixW = static_cast<int>(w);
    m_nFixH = static_cast<int>(h);
    const int64_t right = int64_t{m_rect.left} + m_nFixW;
    const int64_t bottom = int64_t{m_rect.top} + m_nFixH;
    // If the fixed size would run past the space from the current corner, the rectangle goes to
    // the origin. Example: space width 1920, left 1800 and w 200 give right 2000, so the rectangle
    // becomes 0, 0, 200, h.
    if (right > m_nRefWidth || bottom > m_nRefHeight) {
      m_rect = RECT{0, 0, m_nFixW, m_nFixH};
    } else {
      m_rect.right = static_cast<LONG>(right);
      m_rect.bottom = static_cast<LONG>(bottom);
    }
  }
}

std::u16string CClipParamVideo::GetParam() {
  Json::Value out(Json::objectValue);
  {
    std::lock_guard lock(m_modelMu);
    WriteRectKeys(m_rect, kXywhKeys, &out["rect"]);
  }
  return MakeResultJson(kReplyOk, out);
}

void CClipParamVideo::DrawOverlay(HDC dc, int width, int height, int, int) {
  const ReferenceSpace space = Reference();
  if (!space.Valid()) return;
  // Always the fixed size, wherever the rectangle's own corners are.
  const int64_t l = ScaleLength(m_rect.left, width, space.width);
  const int64_t t = ScaleLength(m_rect.top, height, space.height);
  // ScaleLength(x, 1, 1) only saturates the sum to LONG's range. Example: picture 960 wide, space
  // 1920, left 400 and fixed width 200 give 200 to 300.
  const RECT fill{static_cast<LONG>(l), static_cast<LONG>(t),
                  ScaleLength(l + ScaleLength(m_nFixW, width, space.width), 1, 1),
                  ScaleLength(t + ScaleLength(m_nFixH, height, space.height), 1, 1)};
  PaintTranslucent(dc, fill, SIZE{width, height}, RGB(255, 0, 0), 100);
}

void CClipParamVideo::OnLButtonDown(UINT /*flags*/, POINT point) {
  ConfineCursor();
  const SIZE page = PageSize();
  std::lock_guard lock(m_modelMu);
  POINT p;
  if (!Reference().FromPixels(point, page, &p)) return;
  m_ptCur = m_ptPrev = p;
  // The drag starts only on a press inside the rectangle.
  if (PtInRect(&m_rect, p)) m_bGrab = 1;
}

void CClipParamVideo::OnMouseMove(UINT flags, POINT point) {
  if (flags != MK_LBUTTON) return;
  const SIZE page = PageSize();
  std::lock_guard lock(m_modelMu);
  const ReferenceSpace space = Reference();
  if (!m_bGrab || !space.FromPixels(point, page, &m_ptCur)) return;
  const int64_t dx = int64_t{m_ptCur.x} - m_ptPrev.x;
  const int64_t dy = int64_t{m_ptCur.y} - m_ptPrev.y;
  // The previous point moves on even when the step is refused below, so a refused step is lost and
  // the rectangle lags the mouse.
  m_ptPrev = m_ptCur;
  const int64_t l = m_rect.left + dx;
  const int64_t t = m_rect.top + dy;
  // The bounds test uses the fixed size, while the new rectangle keeps its own width and height.
  if (l < 0 || t < 0 || l + m_nFixW > space.width || t + m_nFixH > space.height) return;
  const int64_t w = int64_t{m_rect.right} - m_rect.left;
  const int64_t h = int64_t{m_rect.bottom} - m_rect.top;
  m_rect = RECT{static_cast<LONG>(l), static_cast<LONG>(t), static_cast<LONG>(l + w),
                static_cast<LONG>(t + h)};
}

void CClipParamVideo::OnLButtonUp(UINT /*flags*/, POINT /*point*/) {
  FreeCursor();
  std::lock_guard lock(m_modelMu);
  m_bGrab = 0;
}
