// Editors of quadrilateral rules over the live video: up to four rules
// placed corner by corner, selected by their label box and dragged; shapes
// that are not simple and convex are refused with two tip lines. The
// detection, object-left and zone editors differ only in their keys, their
// labels and what they draw besides; the intrusion editor is the one-region
// form.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

#include "analytics/point_rule_draw.h"
#include "analytics/point_rule_model.h"
#include "analytics/point_rule_video.h"

class CQuadRuleVideo : public CPointRuleVideo {
 public:
  static constexpr int kMaxRules = 4;

  void SetParam(const Json::Value& data) override;
  std::u16string GetParam() override;

  int RuleCount() const { return m_ruleCount; }
  // The text beside a complete rule's label box.
  virtual std::u16string LabelText(int /*index*/) const { return {}; }

  // The model, for tests; guarded by m_modelMu while the panes draw.
  const auto& Rules() const { return m_rules; }
  const QuadEditState& State() const { return m_state; }
  const std::u16string& Tip1() const { return m_strTip1; }
  const std::u16string& Tip2() const { return m_strTip2; }

 protected:
  QuadRule m_rules[kMaxRules];
  QuadEditState m_state;
  std::u16string m_strTip1 = u" error position !";
  std::u16string m_strTip2 = u" Couldn't save !";

  // The JSON names of the rules and their types.
  struct RuleKeys {
    const char* rules;       // 8 entries {"x1","y1","x2","y2"}: points 0 and 1, then 2 and 3
    const char* multiType;   // the types of all rules
    const char* singleType;  // the type of rule "RuleNum"
  };

  CQuadRuleVideo(uint32_t pageType, RuleKeys keys, QuadLabel label, int ruleCount = kMaxRules,
                 bool regionForm = false);

  MouseEffect Press(POINT ref, POINT cursorClient) override;
  MouseEffect Move(POINT ref) override;
  MouseEffect Release(POINT ref, SIZE client) override;
  bool OwnsCursor() const override { return m_state.m_bOwnCursor != 0; }

  void DrawOverlay(HDC dc, int width, int height, int, int) override;
  // One rule, by value; true with the label box when it is complete.
  virtual bool DrawRule(HDC dc, const OverlayFrame& frame, int index, const QuadRule& rule,
                        RECT* labelBox);
  // Keys of the editor's own, read after the rules and types (under m_modelMu).
  virtual void ReadOwnKeys(const Json::Value& /*data*/) {}
  // Points in use per rule.
  virtual int PointsInUse() const { return QuadRule::kPoints; }

  QuadRuleSet RuleSet() { return QuadRuleSet{m_rules, m_ruleCount, PointsInUse(), m_regionForm}; }
  void ReadTips(const Json::Value& data);

 private:
  RuleKeys m_keys;
  QuadLabel m_label;
  int m_ruleCount;
  bool m_regionForm;
};
