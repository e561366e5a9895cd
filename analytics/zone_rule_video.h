// Perimeter zone editor (page type 10): up to four quadrilateral zones under
// "RuleLine", numbered, with the crossing direction of the zone's type on
// every edge.
#pragma once

#include "analytics/quad_rule_video.h"
#include "base/protocol.h"

class CPZoneParamVideo : public CQuadRuleVideo {
 public:
  CPZoneParamVideo()
      : CQuadRuleVideo(kEditorPerimeterZone, {"RuleLine", "MultiRuleType", "SingleRuleType"},
                       QuadLabel::kZone) {}
};
