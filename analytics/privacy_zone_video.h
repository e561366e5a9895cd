// Privacy mask editor (page type 5): the parts of the picture the device
// blacks out, as a block grid ("regionSonix") or as up to eight masks that
// the user draws with a rubber band, selects and moves by clicking inside,
// and resizes by the eight zones of a selected mask.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

#include "analytics/block_grid.h"
#include "analytics/param_video.h"
#include "analytics/region_rect.h"

class CPrivacyZoneVideo : public CParamVideo {
 public:
  static constexpr int kMaskSlots = 8;
  // Resize zones reach this many reference units each side of an edge.
  static constexpr int kZoneReach = 10;

  CPrivacyZoneVideo() : CParamVideo(kEditorPrivacyMask) {}

  void SetParam(const Json::Value& data) override;
  std::u16string GetParam() override;

  // The model, for tests; guarded by m_modelMu while the panes draw.
  uint8_t Mode() const { return m_byMode; }
  const BlockGrid& Grid() const { return m_grid; }
  const auto& CoverSwitch() const { return m_bCoverSwitch; }
  const auto& Masks() const { return m_masks; }
  uint8_t CoverNum() const { return m_byCoverNum; }

  int FirstFreeCover() const;

 protected:
  void DrawOverlay(HDC dc, int width, int height, int, int) override;
  void OnMouseMove(UINT flags, POINT point) override;
  void OnLButtonDown(UINT flags, POINT point) override;
  void OnLButtonUp(UINT flags, POINT point) override;

 private:
  // Mouse move in mask mode; the cursor to show, if the move chose one.
  bool MaskMove(POINT point, POINT ref, EditorCursor* cursor);

  uint8_t m_byMode = 0;  // "ShelterMode": 1 block grid, 0 masks, else nothing
  BlockGrid m_grid;      // with the rubber band of a new mask
  int m_bCoverSwitch[kMaskSlots] = {};
  RegionRect m_masks[kMaskSlots];
  uint8_t m_byCoverNum = kMaskSlots;  // slots a new mask may take, at most 8
  int m_nMoveRect = -1;
  POINT m_ptMoveAnchor{-1, -1};
  int m_bHandleHover = 0;
  int m_bResizing = 0;
  int m_nResizeRect = -1;
  POINT m_ptResizeAnchor{-1, -1};
};
