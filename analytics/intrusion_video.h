// Intrusion region editor (page type 17): one quadrilateral whose points go
// to and from the page as "points", their number as "totalPoints".
#pragma once

#include <json/value.h>

#include <string>

#include "analytics/quad_rule_video.h"
#include "base/protocol.h"

class CIntrusionDetectionVideo : public CQuadRuleVideo {
 public:
  CIntrusionDetectionVideo();

  void SetParam(const Json::Value& data) override;
  std::u16string GetParam() override;

  std::u16string LabelText(int /*index*/) const override { return m_strName; }

  std::u16string m_strName;  // the label's text; nothing sets it
  // "totalPoints" as the page gave it (-1 before the first); the region uses
  // at most four of them.
  int m_nTotalPoints = -1;

 protected:
  int PointsInUse() const override;
};
