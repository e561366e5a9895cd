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

  // "totalPoints" as the page gave it (-1 before the first); the region uses
  // at most four of them.
  int TotalPoints() const { return m_nTotalPoints; }

 protected:
  int PointsInUse() const override;

 private:
  std::u16string m_strName;  // the label's text; nothing sets it
  int m_nTotalPoints = -1;
};
