/*
 * Edits a motion or flood-light rule over the live picture in one of two modes set by the page:
 * mode 1 is a block grid whose cells the mouse presses and drags, and mode 0 is four rectangle
 * slots that a dragged band fills and a click toggles. SetParam and GetParam exchange only the
 * active mode's region as JSON. The UI thread's mouse handlers change the same model under
 * m_modelMu, and DrawOverlay runs on the render thread, which already holds that lock. In mode 0,
 * m_grid also tracks the press band, which is kept in page pixels, while rectangles are stored in
 * reference units.
 */
#include "analytics/motion_param_video.h"

#include <string>

#include "analytics/editor_json.h"
#include "analytics/overlay_paint.h"
#include "base/json_text.h"
#include "base/protocol.h"

void CMotionParamVideo::SetParam(const Json::Value& data) {
  std::lock_guard lock(m_modelMu);
  uint32_t value = 0;
  // Only the low byte is kept, so a MotionMode of 257 selects mode 1. A request without MotionMode
  // keeps the current mode, and the region keys below are read for that mode.
  if (JsonTryReadUInt(data, "MotionMode", &value)) m_byMode = static_cast<uint8_t>(value & 0xFFu);
  if (m_byMode == 1) {
    // Rows and columns are applied before BlockRegion, so the region is read after the grid has
    // taken its new size.
    if (JsonTryReadUInt(data, "MbRow", &value)) m_grid.SetRows(value);
    if (JsonTryReadUInt(data, "MbCol", &value)) m_grid.SetCols(value);
    if (JsonIsPresent(data, "BlockRegion")) m_grid.FromJson(JsonMember(data, "BlockRegion"));
  } else if (m_byMode == 0) {
    ReadRectRegion(data);
  }
  // Only CFloodLightVideo sets m_bColours, so the motion page ignores any colours in the request.
  if (m_bColours) {
    ReadRgbArray(JsonMember(data, "lineColor"), &m_clrLine);
    ReadRgbArray(JsonMember(data, "rectColor"), &m_clrRect);
  }
}

// MotionNum marks which slots are in use, and Rect gives their coordinates. RectNum later limits
// which free slot a press may fill.
void CMotionParamVideo::ReadRectRegion(const Json::Value& data) {
  const Json::Value& region = JsonMember(data, "RectRegion");
  // Surplus elements beyond the four slots are ignored.
  ForEachElement(JsonMember(region, "MotionNum"), kRectSlots,
                 [&](Json::ArrayIndex i, const Json::Value& used) {
                   bool on = false;
                   JsonToBool(used, &on);
                   m_bRectUsed[i] = on ? 1 : 0;
                 });
  ForEachElement(JsonMember(region, "Rect"), kRectSlots,
                 [&](Json::ArrayIndex i, const Json::Value& r) {
                   RECT rc;
                   if (!ReadRectKeys(r, kXywhKeys, &rc)) return;  // the slot stays as it was
                   m_rects[i].Select = JsonReadBool(r, "Select", false) ? 1 : 0;
                   m_rects[i].rc = rc;
                 });
  uint32_t value = 0;
  if (JsonTryReadUInt(data, "RectNum", &value)) m_byRectNum = static_cast<uint8_t>(value & 0xFFu);
}

// All four slots are written, used or not, so the page always gets arrays of four under the same
// keys that ReadRectRegion reads.
Json::Value CMotionParamVideo::RectRegionJson() const {
  Json::Value used(Json::arrayValue);
  Json::Value rects(Json::arrayValue);
  for (int i = 0; i < kRectSlots; ++i) {
    used.append(m_bRectUsed[i] ? 1 : 0);
    Json::Value r(Json::objectValue);
    WriteRectKeys(m_rects[i].rc, kXywhKeys, &r);
    r["Select"] = m_rects[i].Select ? 1 : 0;
    rects.append(r);
  }
  Json::Value region(Json::objectValue);
  region["MotionNum"] = used;
  region["Rect"] = rects;
  return region;
}

// For a mode other than 0 or 1, the reply carries an empty object.
std::u16string CMotionParamVideo::GetParam() {
  std::lock_guard lock(m_modelMu);
  Json::Value out(Json::objectValue);
  if (m_byMode == 1) {
    out["BlockRegion"] = m_grid.ToJson();
  } else if (m_byMode == 0) {
    out["RectRegion"] = RectRegionJson();
  }
  return MakeResultJson(kReplyOk, out);
}

SIZE CMotionParamVideo::GridArea() const {
  // The grid spans the control's client area, which the page fills.
  RECT rc{};
  // With no window or no parent, the page's own client rect is measured.
  HWND parent = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
  ::GetClientRect(parent ? parent : m_hWnd, &rc);
  return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

int CMotionParamVideo::GridCellFromPoint(POINT point) const {
  const SIZE area = GridArea();
  return m_grid.CellFromPoint(point, area.cx, area.cy);
}

// Every used slot that contains the point flips, so a click on overlapping rectangles flips all of
// them. The right and bottom edges lie outside.
void CMotionParamVideo::ToggleRectAt(POINT p) {
  for (int i = 0; i < kRectSlots; ++i) {
    const RECT& r = m_rects[i].rc;
    if (m_bRectUsed[i] && p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
      m_rects[i].Select = m_rects[i].Select ? 0 : 1;
  }
}

// Returns the lowest unused slot, or -1 when all four are in use.
int CMotionParamVideo::FirstFreeRect() const {
  for (int i = 0; i < kRectSlots; ++i) {
    if (!m_bRectUsed[i]) return i;
  }
  return -1;
}

void CMotionParamVideo::OnLButtonDown(UINT /*flags*/, POINT point) {
  // Window sizes are read, and the cursor confined, outside the model lock,
  // which the render thread takes while it holds a device context.
  const SIZE area = GridArea();
  bool confine = false;
  {
    std::lock_guard lock(m_modelMu);
    if (m_byMode == 1) {
      confine = m_grid.Press(point, area.cx, area.cy);
    } else if (m_byMode == 0) {
      confine = true;
      const int slot = FirstFreeRect();
      // A band starts only when the first free slot lies below RectNum. For example, with RectNum
      // 2 and slots 0 and 1 used, the slot is 2 and no band starts; a RectNum of 0 starts none.
      // The cursor is confined in mode 0 either way.
      if (slot >= 0 && slot <= m_byRectNum - 1) m_grid.Start(point);
      POINT ref;
      // The same click toggles any rectangle under it. If the conversion to reference units fails,
      // nothing toggles.
      if (Reference().FromPixels(point, PageSize(), &ref)) ToggleRectAt(ref);
    }
  }
  if (confine) ConfineCursor();
}

void CMotionParamVideo::OnMouseMove(UINT /*flags*/, POINT point) {
  const SIZE area = GridArea();
  std::lock_guard lock(m_modelMu);
  // Moves do nothing unless a press (or a mode-0 band) is active.
  if (!m_grid.m_bPressed) return;
  if (m_byMode == 1) {
    m_grid.Drag(point, area.cx, area.cy);
  } else if (m_byMode == 0) {
    m_grid.Follow(point);
  }
}

void CMotionParamVideo::OnLButtonUp(UINT /*flags*/, POINT /*point*/) {
  // The cursor is freed before the lock is taken, like the window calls in OnLButtonDown.
  FreeCursor();
  std::lock_guard lock(m_modelMu);
  if (m_byMode == 1) {
    m_grid.Release();
  } else if (m_byMode == 0) {
    if (m_grid.m_bPressed) {
      RECT band;
      if (!m_grid.Finish(&band)) return;  // too small: the band stays until the next press
      const SIZE page = PageSize();
      // The slots may have been filled by the page during the press.
      const int slot = FirstFreeRect();
      // With no free slot or no page size, the finished band is dropped by the Clear below.
      if (slot >= 0 && !IsEmptySize(page)) {
        m_rects[slot].Select = 0;
        // The band is converted from page pixels to rounded reference units and stored unselected.
        m_rects[slot].rc = Reference().FromPixelsRounded(band, page);
        m_bRectUsed[slot] = 1;
      }
    }
    m_grid.Clear();
  }
}

// The caller, OnDrawOverlay, already holds m_modelMu. Modes other than 0 and 1 draw nothing.
void CMotionParamVideo::DrawOverlay(HDC dc, int width, int height, int, int) {
  if (m_byMode == 1)
    PaintBlockGrid(dc, m_grid, PageSize(), m_clrLine, m_clrRect);
  else if (m_byMode == 0)
    DrawRects(dc, width, height);
}

void CMotionParamVideo::DrawRects(HDC dc, int width, int height) {
  const SIZE page = PageSize();
  const SIZE picture{width, height};
  // The band carries the number of the slot it would fill, counted from 1, or no number when all
  // slots are used. For example, with slots 0 and 1 used the band shows "3".
  if (m_grid.Shown() && !IsEmptySize(page)) {
    const int free = FirstFreeRect();
    DrawRegionRect(dc, false, free >= 0 ? free + 1 : 0, m_grid.OnPicture(picture, page));
  }
  for (int i = 0; i < kRectSlots; ++i) {
    if (!m_bRectUsed[i]) continue;
    // Selected rectangles are outlined in m_clrRect and the others in blue; each is labelled with
    // its slot number plus one.
    DrawRegionRect(dc, m_rects[i].Select != 0, i + 1, Reference().ToPixels(m_rects[i].rc, picture));
  }
}

void CMotionParamVideo::DrawRegionRect(HDC dc, bool selected, int label, const RECT& rc) {
  PaintOutline(dc, rc, selected ? m_clrRect : RGB(0, 0, 255), 1);
  if (label <= 0) return;
  const std::string text = std::to_string(label);
  const std::u16string wide(text.begin(), text.end());
  SetTextColor(dc, RGB(255, 0, 0));
  // The label is drawn in red at the rectangle's top-left corner with a transparent background.
  // The previous background mode is restored afterwards.
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  RECT box = rc;
  DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &box, 0);
  SetBkMode(dc, oldMode);
}
