// Motion-area editor (page type 6) and flood-light area editor (page type
// 20): a block grid or up to four rectangles over the live video.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

#include "analytics/block_grid.h"
#include "analytics/param_video.h"
#include "analytics/region_rect.h"
#include "base/protocol.h"

class CMotionParamVideo : public CParamVideo {
 public:
  static constexpr int kRectSlots = 4;

  CMotionParamVideo() : CMotionParamVideo(kEditorMotion) {}

  void SetParam(const Json::Value& data) override;
  std::u16string GetParam() override;

  // The model, for tests; guarded by m_modelMu while the panes draw.
  uint8_t Mode() const { return m_byMode; }
  const BlockGrid& Grid() const { return m_grid; }
  const auto& RectUsed() const { return m_bRectUsed; }
  const auto& Rects() const { return m_rects; }
  uint8_t RectNum() const { return m_byRectNum; }
  COLORREF LineColour() const { return m_clrLine; }
  COLORREF RectColour() const { return m_clrRect; }

  int GridCellFromPoint(POINT point) const;
  void ToggleRectAt(POINT reference);
  int FirstFreeRect() const;

  // The rectangle slots as the page exchanges them (mode 0).
  void ReadRectRegion(const Json::Value& data);
  Json::Value RectRegionJson() const;

 protected:
  explicit CMotionParamVideo(uint32_t pageType) : CParamVideo(pageType) {}

  void DrawOverlay(HDC dc, int width, int height, int, int) override;
  void OnMouseMove(UINT flags, POINT point) override;
  void OnLButtonDown(UINT flags, POINT point) override;
  void OnLButtonUp(UINT flags, POINT point) override;

  uint8_t m_byMode = 0;  // 1 block grid, 0 rectangles, else nothing
  BlockGrid m_grid;
  int m_bRectUsed[kRectSlots] = {};
  RegionRect m_rects[kRectSlots];
  uint8_t m_byRectNum = kRectSlots;
  COLORREF m_clrLine = RGB(0, 128, 64);
  COLORREF m_clrRect = RGB(255, 0, 0);
  // Whether the request's colours are read (flood light only).
  bool m_bColours = false;

 private:
  SIZE GridArea() const;
  void DrawRects(HDC dc, int width, int height);
  void DrawRegionRect(HDC dc, bool selected, int label, const RECT& rc);
};

class CFloodLightVideo : public CMotionParamVideo {
 public:
  CFloodLightVideo() : CMotionParamVideo(kEditorFloodLight) { m_bColours = true; }
};
