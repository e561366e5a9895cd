// Line-crossing (page type 9) and people-counting (14) editors: up to four
// rules of four lines under "RuleLine"; line 0 of each is drawn with the
// crossing direction of the rule's type and edited by dragging.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

#include "analytics/point_rule_draw.h"
#include "analytics/point_rule_model.h"
#include "analytics/point_rule_video.h"
#include "base/protocol.h"

class CPLineParamVideo : public CPointRuleVideo {
 public:
  CPLineParamVideo() : CPLineParamVideo(kEditorLineCrossing) {}

  void SetParam(const Json::Value& data) override;
  std::u16string GetParam() override;

  // The model, for tests; guarded by m_modelMu while the panes draw.
  const auto& Rules() const { return m_rules; }
  const LineEditState& State() const { return m_state; }

 protected:
  explicit CPLineParamVideo(uint32_t pageType) : CPointRuleVideo(pageType) {}

  MouseEffect Press(POINT ref, POINT cursorClient) override;
  MouseEffect Move(POINT ref) override;
  MouseEffect Release(POINT ref, SIZE client) override;
  bool OwnsCursor() const override { return m_state.m_bOwnCursor != 0; }
  void DrawOverlay(HDC dc, int width, int height, int, int) override;

 private:
  LineRule m_rules[kLineRules];
  LineEditState m_state;
};

class ChPeopleCrossCountingDlg : public CPLineParamVideo {
 public:
  ChPeopleCrossCountingDlg() : CPLineParamVideo(kEditorPeopleCounting) {}
};
