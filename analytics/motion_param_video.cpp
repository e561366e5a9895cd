#include "analytics/motion_param_video.h"

#include <algorithm>
#include <string>

#include "base/json_text.h"
#include "base/protocol.h"

namespace {

Json::ArrayIndex ArraySize(const Json::Value& value) { return value.isArray() ? value.size() : 0; }

bool ReadColour(const Json::Value& data, const char* key, COLORREF* out) {
  const Json::Value& rgb = JsonMember(data, key);
  if (!rgb.isArray()) return false;
  BYTE parts[3] = {};
  for (Json::ArrayIndex i = 0; i < 3 && i < rgb.size(); ++i) {
    uint32_t part = 0;
    JsonToUInt(rgb[i], &part);
    parts[i] = static_cast<BYTE>(part & 0xFFu);
  }
  *out = RGB(parts[0], parts[1], parts[2]);
  return true;
}

RECT Normalised(const RECT& r) {
  return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
              std::max(r.top, r.bottom)};
}

}  // namespace

void CMotionParamVideo::SetParam(const Json::Value& data) {
  std::lock_guard lock(m_modelMu);
  uint32_t value = 0;
  if (JsonTryReadUInt(data, "MotionMode", &value)) m_byMode = static_cast<uint8_t>(value & 0xFFu);
  if (m_byMode == 1) {
    if (JsonTryReadUInt(data, "MbRow", &value)) m_grid.SetRows(value);
    if (JsonTryReadUInt(data, "MbCol", &value)) m_grid.SetCols(value);
    if (JsonIsPresent(data, "BlockRegion")) m_grid.FromJson(JsonMember(data, "BlockRegion"));
  } else if (m_byMode == 0) {
    const Json::Value& region = JsonMember(data, "RectRegion");
    // Surplus elements beyond the four slots are ignored.
    const Json::Value& used = JsonMember(region, "MotionNum");
    for (Json::ArrayIndex i = 0; i < ArraySize(used) && i < kRectSlots; ++i) {
      bool on = false;
      JsonToBool(used[i], &on);
      m_bRectUsed[i] = on ? 1 : 0;
    }
    const Json::Value& rects = JsonMember(region, "Rect");
    for (Json::ArrayIndex i = 0; i < ArraySize(rects) && i < kRectSlots; ++i) {
      const Json::Value& r = rects[i];
      const auto x = static_cast<LONG>(JsonReadUInt(r, "x", 0));
      const auto y = static_cast<LONG>(JsonReadUInt(r, "y", 0));
      const auto w = static_cast<LONG>(JsonReadUInt(r, "w", 0));
      const auto h = static_cast<LONG>(JsonReadUInt(r, "h", 0));
      m_rects[i].Select = JsonReadBool(r, "Select", false) ? 1 : 0;
      m_rects[i].rc = RECT{x, y, x + w, y + h};
    }
    if (JsonTryReadUInt(data, "RectNum", &value)) m_byRectNum = static_cast<uint8_t>(value & 0xFFu);
  }
  if (m_bColours) {
    ReadColour(data, "lineColor", &m_clrLine);
    ReadColour(data, "rectColor", &m_clrRect);
  }
}

std::u16string CMotionParamVideo::GetParam() {
  std::lock_guard lock(m_modelMu);
  Json::Value out(Json::objectValue);
  if (m_byMode == 1) {
    out["BlockRegion"] = m_grid.ToJson();
  } else if (m_byMode == 0) {
    Json::Value used(Json::arrayValue);
    Json::Value rects(Json::arrayValue);
    for (int i = 0; i < kRectSlots; ++i) {
      used.append(m_bRectUsed[i] ? 1 : 0);
      const RECT& rc = m_rects[i].rc;
      Json::Value r(Json::objectValue);
      r["x"] = static_cast<int>(rc.left);
      r["y"] = static_cast<int>(rc.top);
      r["w"] = static_cast<int>(rc.right - rc.left);
      r["h"] = static_cast<int>(rc.bottom - rc.top);
      r["Select"] = m_rects[i].Select ? 1 : 0;
      rects.append(r);
    }
    out["RectRegion"]["MotionNum"] = used;
    out["RectRegion"]["Rect"] = rects;
  }
  return MakeResultJson(kReplyOk, out);
}

SIZE CMotionParamVideo::GridArea() const {
  // The grid spans the control's client area, which the page fills.
  RECT rc{};
  HWND parent = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
  ::GetClientRect(parent ? parent : m_hWnd, &rc);
  return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

int CMotionParamVideo::GridCellFromPoint(POINT point) const {
  const SIZE area = GridArea();
  return m_grid.CellFromPoint(point, area.cx, area.cy);
}

void CMotionParamVideo::ToggleRectAt(POINT p) {
  for (int i = 0; i < kRectSlots; ++i) {
    const RECT& r = m_rects[i].rc;
    if (m_bRectUsed[i] && p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
      m_rects[i].Select = m_rects[i].Select ? 0 : 1;
  }
}

int CMotionParamVideo::FirstFreeRect() const {
  for (int i = 0; i < kRectSlots; ++i) {
    if (!m_bRectUsed[i]) return i;
  }
  return -1;
}

void CMotionParamVideo::OnLButtonDown(UINT /*flags*/, POINT point) {
  // Window sizes are read before the model lock, which the render thread
  // takes while it holds a device context.
  const SIZE area = GridArea();
  std::lock_guard lock(m_modelMu);
  if (m_byMode == 1) {
    m_grid.Press(point, area.cx, area.cy);
  } else if (m_byMode == 0) {
    const int slot = FirstFreeRect();
    if (slot >= 0 && slot <= m_byRectNum - 1) {
      m_grid.m_bPressed = 1;
      m_grid.m_rcDrag = RECT{point.x, point.y, point.x, point.y};
    }
    const SIZE page = PageSize();
    if (page.cx > 0 && page.cy > 0)
      ToggleRectAt(POINT{point.x * kRefWidth / page.cx, point.y * kRefHeight / page.cy});
  }
}

void CMotionParamVideo::OnMouseMove(UINT /*flags*/, POINT point) {
  const SIZE area = GridArea();
  std::lock_guard lock(m_modelMu);
  if (!m_grid.m_bPressed) return;
  if (m_byMode == 1) {
    m_grid.Drag(point, area.cx, area.cy);
  } else if (m_byMode == 0) {
    m_grid.m_rcDrag.right = point.x;
    m_grid.m_rcDrag.bottom = point.y;
  }
}

void CMotionParamVideo::OnLButtonUp(UINT /*flags*/, POINT /*point*/) {
  std::lock_guard lock(m_modelMu);
  if (m_byMode == 1) {
    m_grid.Release();
  } else if (m_byMode == 0) {
    if (m_grid.m_bPressed) {
      m_grid.m_bPressed = 0;
      m_grid.m_rcDrag = Normalised(m_grid.m_rcDrag);
      const RECT band = m_grid.m_rcDrag;
      if (band.right - band.left < 3 || band.bottom - band.top < 3) return;
      const SIZE page = PageSize();
      // The slots may have been filled by the page during the press.
      const int slot = FirstFreeRect();
      if (slot >= 0 && page.cx > 0 && page.cy > 0) {
        const double w = page.cx;
        const double h = page.cy;
        m_rects[slot].Select = 0;
        m_rects[slot].rc = RECT{RoundHundredths(kRefWidth * band.left / w),
                                RoundHundredths(kRefHeight * band.top / h),
                                RoundHundredths(kRefWidth * band.right / w),
                                RoundHundredths(kRefHeight * band.bottom / h)};
        m_bRectUsed[slot] = 1;
      }
    }
    m_grid.m_rcDrag = RECT{0, 0, 0, 0};
  }
}

void CMotionParamVideo::DrawOverlay(HDC dc, int width, int height, int, int) {
  if (m_byMode == 1)
    DrawGrid(dc);
  else if (m_byMode == 0)
    DrawRects(dc, width, height);
}

void CMotionParamVideo::DrawGrid(HDC dc) {
  const SIZE page = PageSize();
  const int rows = m_grid.m_nMbRow;
  const int cols = m_grid.m_nMbCol;
  if (rows <= 0 || cols <= 0 || page.cx <= 0 || page.cy <= 0) return;
  HPEN pen = CreatePen(PS_SOLID, 1, m_clrLine);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  for (int i = 0; i < cols; ++i) {
    const int x = BlockGrid::Edge(page.cx, cols, i);
    MoveToEx(dc, x, 0, nullptr);
    LineTo(dc, x, page.cy);
  }
  for (int i = 0; i < rows; ++i) {
    const int y = BlockGrid::Edge(page.cy, rows, i);
    MoveToEx(dc, 0, y, nullptr);
    LineTo(dc, page.cx, y);
  }
  SelectObject(dc, oldPen);
  DeleteObject(pen);

  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, page.cx, page.cy);
  if (mem && bitmap) {
    HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
    HBRUSH brush = CreateSolidBrush(m_clrRect);
    const RECT all{0, 0, page.cx, page.cy};
    FillRect(mem, &all, brush);
    DeleteObject(brush);
    BLENDFUNCTION blend;
    blend.BlendOp = AC_SRC_OVER;
    blend.SourceConstantAlpha = 100;
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < cols; ++c) {
        if (!m_grid.Cell(r, c)) continue;
        const int left = BlockGrid::Edge(page.cx, cols, c);
        const int top = BlockGrid::Edge(page.cy, rows, r);
        const int w = BlockGrid::Edge(page.cx, cols, c + 1) - left;
        const int h = BlockGrid::Edge(page.cy, rows, r + 1) - top;
        if (w > 0 && h > 0) AlphaBlend(dc, left, top, w, h, mem, 0, 0, w, h, blend);
      }
    }
    SelectObject(mem, oldBitmap);
  }
  if (bitmap) DeleteObject(bitmap);
  if (mem) DeleteDC(mem);
}

void CMotionParamVideo::DrawRects(HDC dc, int width, int height) {
  const SIZE page = PageSize();
  const RECT& band = m_grid.m_rcDrag;
  if (band.right != band.left && band.bottom != band.top && page.cx > 0 && page.cy > 0) {
    const RECT scaled =
        Normalised(RECT{band.left * width / page.cx, band.top * height / page.cy,
                        band.right * width / page.cx, band.bottom * height / page.cy});
    const int free = FirstFreeRect();
    DrawRegionRect(dc, false, free >= 0 ? free + 1 : 0, scaled);
  }
  for (int i = 0; i < kRectSlots; ++i) {
    if (!m_bRectUsed[i]) continue;
    const RECT& r = m_rects[i].rc;
    DrawRegionRect(dc, m_rects[i].Select != 0, i + 1,
                   RECT{r.left * width / kRefWidth, r.top * height / kRefHeight,
                        r.right * width / kRefWidth, r.bottom * height / kRefHeight});
  }
}

void CMotionParamVideo::DrawRegionRect(HDC dc, bool selected, int label, const RECT& rc) {
  HPEN pen = CreatePen(PS_SOLID, 1, selected ? m_clrRect : RGB(0, 0, 255));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, rc.left, rc.top, rc.right, rc.bottom);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  if (label <= 0) return;
  const std::string text = std::to_string(label);
  const std::u16string wide(text.begin(), text.end());
  SetTextColor(dc, RGB(255, 0, 0));
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  RECT box = rc;
  DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &box, 0);
  SetBkMode(dc, oldMode);
}
