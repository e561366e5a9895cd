/*
 * Edits the privacy masks of a video page in one of two modes set by "ShelterMode". Mode 1 passes
 * presses, drags and releases to a block grid. Mode 0 keeps eight mask slots in reference units,
 * each with an on switch and a selected flag. A press there starts a resize on a hovered zone,
 * toggles and moves a mask under the cursor, or starts a rubber band that the release stores in a
 * free slot. All handlers and SetParam and GetParam work under m_modelMu, and the hover state that
 * MaskMove leaves decides what the next press does.
 */
#include "analytics/privacy_zone_video.h"

#include <algorithm>

#include "analytics/editor_json.h"
#include "analytics/overlay_paint.h"
#include "analytics/resize_zones.h"
#include "base/json_text.h"

// The mode is read first, so this request's other keys are read for the new mode and keys of the
// other mode are ignored; each number keeps only its low byte.
void CPrivacyZoneVideo::SetParam(const Json::Value& data) {
  std::lock_guard lock(m_modelMu);
  uint32_t value = 0;
  if (JsonTryReadUInt(data, "ShelterMode", &value)) m_byMode = static_cast<uint8_t>(value & 0xFFu);
  if (m_byMode == 1) {
    if (JsonTryReadUInt(data, "MbRow", &value)) m_grid.SetRows(value);
    if (JsonTryReadUInt(data, "MbCol", &value)) m_grid.SetCols(value);
    if (JsonIsPresent(data, "regionSonix")) m_grid.FromJson(JsonMember(data, "regionSonix"));
  } else if (m_byMode == 0) {
    // Elements beyond the eight masks are not read.
    ForEachElement(JsonMember(data, "VideoCoverArea"), kMaskSlots,
                   [&](Json::ArrayIndex b, const Json::Value& mask) {
                     RECT rc;
                     if (!ReadRectKeys(mask, kXywhKeys, &rc)) return;  // the mask stays
                     m_bCoverSwitch[b] = JsonReadBool(mask, "CoverSwitch", false) ? 1 : 0;
                     m_masks[b].rc = rc;
                     m_masks[b].Select = JsonReadBool(mask, "Select", false) ? 1 : 0;
                   });
    // Read after the masks, so the count never limits which slots a request fills. Example: 12
    // gives 8, and 300 keeps its low byte 44, which also gives 8.
    if (JsonTryReadUInt(data, "VideoCoverNum", &value))
      m_byCoverNum = static_cast<uint8_t>(std::min<uint32_t>(value & 0xFFu, kMaskSlots));
  }
}

std::u16string CPrivacyZoneVideo::GetParam() {
  Json::Value out(Json::objectValue);
  {
    std::lock_guard lock(m_modelMu);
    if (m_byMode == 1) {
      out["regionSonix"] = m_grid.ToJson();
    } else if (m_byMode == 0) {
      Json::Value masks(Json::arrayValue);
      // All eight slots are written, switched on or not, whatever VideoCoverNum is.
      for (int i = 0; i < kMaskSlots; ++i) {
        Json::Value m(Json::objectValue);
        m["CoverSwitch"] = m_bCoverSwitch[i] ? 1 : 0;
        WriteRectKeys(m_masks[i].rc, kXywhKeys, &m);
        m["Select"] = m_masks[i].Select ? 1 : 0;
        masks.append(m);
      }
      out["VideoCoverArea"] = masks;
    }
  }
  return MakeResultJson(kReplyOk, out);
}

// The lowest slot whose switch is off, or -1 when all eight are on.
int CPrivacyZoneVideo::FirstFreeCover() const {
  for (int i = 0; i < kMaskSlots; ++i) {
    if (!m_bCoverSwitch[i]) return i;
  }
  return -1;
}

void CPrivacyZoneVideo::OnLButtonDown(UINT /*flags*/, POINT point) {
  // Confined first, in both modes, whatever the press hits.
  ConfineCursor();
  const SIZE page = PageSize();
  std::lock_guard lock(m_modelMu);
  if (m_byMode == 1) {
    m_grid.Press(point, page.cx, page.cy);
    return;
  }
  if (m_byMode != 0) return;
  POINT ref;
  if (!Reference().FromPixels(point, page, &ref)) return;
  // MaskMove set this on the last move, so a press on a zone of a selected mask resizes it instead
  // of moving it.
  if (m_bHandleHover) {
    m_bResizing = 1;
    m_ptResizeAnchor = ref;
    return;
  }
  // Only the first m_byCoverNum slots are hit; the lowest-numbered switched-on mask under the
  // press toggles its selection and becomes the one moved.
  for (int i = 0; i < m_byCoverNum; ++i) {
    if (m_bCoverSwitch[i] && PtInRect(&m_masks[i].rc, ref)) {
      m_nMoveRect = i;
      m_masks[i].Select = m_masks[i].Select ? 0 : 1;
      m_ptMoveAnchor = ref;
      return;
    }
  }
  // A band starts only when the first free slot lies below the count. Example: count 3 with slots
  // 0 to 2 on gives slot 3, and 3 <= 2 fails; the band takes page pixels.
  const int slot = FirstFreeCover();
  if (slot >= 0 && slot <= m_byCoverNum - 1) m_grid.Start(point);
}

bool CPrivacyZoneVideo::MaskMove(POINT point, POINT ref, EditorCursor* cursor) {
  const ReferenceSpace space = Reference();
  bool chose = false;
  if (!m_bResizing) {
    // Hover: of overlapping selected masks the higher-numbered one wins.
    m_bOwnCursor = false;
    m_bHandleHover = 0;
    m_nResizeRect = -1;
    for (int i = m_byCoverNum - 1; i >= 0; --i) {
      if (!m_masks[i].Select) continue;
      // Any selected mask makes the move choose a cursor; if none has a zone under the mouse, the
      // cursor ends as the arrow.
      chose = true;
      const ResizeZone zone = CursorZoneAt(m_masks[i].rc, ref, kZoneReach, kZoneReach);
      *cursor = ZoneCursor(zone);
      if (zone == ResizeZone::kNone) continue;
      m_bOwnCursor = true;
      m_nResizeRect = i;
      m_bHandleHover = 1;
      break;
    }
  }
  if (m_nResizeRect != -1 && m_bResizing) {
    // The zones follow the mask: a mouse that outruns them stops the resize
    // until it is back in one.
    RECT& r = m_masks[m_nResizeRect].rc;
    const ResizeZone zone = CursorZoneAt(r, ref, kZoneReach, kZoneReach);
    chose = true;
    *cursor = ZoneCursor(zone);
    m_bOwnCursor = zone != ResizeZone::kNone;
    if (zone != ResizeZone::kNone) {
      // Each edge moves by the step since the last move only if it stays in the space and on its
      // side of the opposite edge. Example: right 200, anchor 200, mouse 210 gives right 210.
      const int64_t dx = int64_t{ref.x} - m_ptResizeAnchor.x;
      const int64_t dy = int64_t{ref.y} - m_ptResizeAnchor.y;
      const ZoneEdges moves = ZoneMoves(zone);
      int64_t l = r.left;
      int64_t t = r.top;
      int64_t rt = r.right;
      int64_t b = r.bottom;
      if (moves.left && l + dx >= 0 && l + dx < rt) l += dx;
      if (moves.right && rt + dx >= 0 && l < rt + dx && rt + dx <= space.width) rt += dx;
      if (moves.top && t + dy >= 0 && t + dy < b) t += dy;
      if (moves.bottom && b + dy >= 0 && t < b + dy && b + dy <= space.height) b += dy;
      r = RECT{static_cast<LONG>(l), static_cast<LONG>(t), static_cast<LONG>(rt),
               static_cast<LONG>(b)};
      m_ptResizeAnchor = ref;
    }
  }
  if (m_nMoveRect != -1) {
    // Kept inside the space, with its size.
    RECT& r = m_masks[m_nMoveRect].rc;
    const int64_t w = int64_t{r.right} - r.left;
    const int64_t h = int64_t{r.bottom} - r.top;
    // Example: width 100 in a 704-wide space, left 650 dragged 20 right, clamps to 604; the anchor
    // still moves to the mouse, so the mask then trails it.
    const int64_t l = std::max<int64_t>(
        std::min<int64_t>(int64_t{r.left} + ref.x - m_ptMoveAnchor.x, space.width - w), 0);
    const int64_t t = std::max<int64_t>(
        std::min<int64_t>(int64_t{r.top} + ref.y - m_ptMoveAnchor.y, space.height - h), 0);
    r = RECT{static_cast<LONG>(l), static_cast<LONG>(t), static_cast<LONG>(l + w),
             static_cast<LONG>(t + h)};
    m_ptMoveAnchor = ref;
  } else if (m_grid.m_bPressed && !m_bResizing) {
    m_grid.Follow(point);
  }
  return chose;
}

void CPrivacyZoneVideo::OnMouseMove(UINT /*flags*/, POINT point) {
  const SIZE page = PageSize();
  EditorCursor cursor = EditorCursor::kArrow;
  bool chose = false;
  {
    std::lock_guard lock(m_modelMu);
    if (m_byMode == 1) {
      if (m_grid.m_bPressed) m_grid.Drag(point, page.cx, page.cy);
    } else if (m_byMode == 0) {
      POINT ref;
      if (Reference().FromPixels(point, page, &ref)) chose = MaskMove(point, ref, &cursor);
    }
  }
  // Shown after the lock is released, and only when MaskMove chose a cursor.
  if (chose) ShowEditorCursor(cursor);
}

void CPrivacyZoneVideo::OnLButtonUp(UINT /*flags*/, POINT /*point*/) {
  FreeCursor();
  const SIZE page = PageSize();
  std::lock_guard lock(m_modelMu);
  if (m_byMode == 1) {
    m_grid.Release();
    return;
  }
  if (m_byMode != 0) return;
  m_bResizing = 0;
  m_bHandleHover = 0;
  m_nResizeRect = -1;
  m_ptResizeAnchor = POINT{-1, -1};
  if (m_nMoveRect != -1) {
    m_nMoveRect = -1;
    m_ptMoveAnchor = POINT{-1, -1};
  }
  if (m_grid.m_bPressed) {
    RECT band;
    if (!m_grid.Finish(&band)) return;  // too small: the band stays until the next press
    const int slot = FirstFreeCover();
    // A finished band takes the first free slot, unselected and switched on, with edges rounded
    // from page pixels; with no free slot the Clear below drops it.
    if (slot >= 0 && !IsEmptySize(page)) {
      m_masks[slot].Select = 0;
      m_masks[slot].rc = Reference().FromPixelsRounded(band, page);
      m_bCoverSwitch[slot] = 1;
    }
  }
  m_grid.Clear();
}

void CPrivacyZoneVideo::DrawOverlay(HDC dc, int width, int height, int, int) {
  const SIZE picture{width, height};
  if (m_byMode == 1) {
    // Over the picture of the draw call.
    PaintBlockGrid(dc, m_grid, picture, RGB(0, 128, 64), RGB(255, 0, 0));
    return;
  }
  if (m_byMode != 0) return;
  const SIZE page = PageSize();
  if (m_grid.Shown() && !IsEmptySize(page))
    PaintTranslucent(dc, m_grid.OnPicture(picture, page), picture, RGB(255, 0, 0), 100);
  // All eight slots are painted when switched on, whatever VideoCoverNum is: red at alpha 100,
  // with a 2-pixel yellow outline on selected ones.
  for (int i = 0; i < kMaskSlots; ++i) {
    if (!m_bCoverSwitch[i]) continue;
    const RECT r = Reference().ToPixels(m_masks[i].rc, picture);
    PaintTranslucent(dc, r, picture, RGB(255, 0, 0), 100);
    if (m_masks[i].Select) PaintOutline(dc, r, RGB(255, 255, 0), 2);
  }
}
