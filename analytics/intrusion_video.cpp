#include "analytics/intrusion_video.h"

#include <algorithm>
#include <climits>

#include "base/json_text.h"

CIntrusionDetectionVideo::CIntrusionDetectionVideo()
    : CQuadRuleVideo(kEditorIntrusion, {"", "", ""}, QuadLabel::kText, 1, true) {}

int CIntrusionDetectionVideo::PointsInUse() const {
  return std::clamp(m_nTotalPoints, 0, QuadRule::kPoints);
}

void CIntrusionDetectionVideo::SetParam(const Json::Value& data) {
  std::lock_guard lock(m_modelMu);
  const Json::Value& points = JsonMember(data, "points");
  uint32_t total = 0;
  bool selected = false;
  if (points.isArray() && JsonTryReadUInt(data, "totalPoints", &total) &&
      ReadRuleSelect(JsonMember(data, "Select"), &selected)) {
    const int totalPoints = static_cast<int>(std::min<uint32_t>(total, INT_MAX));
    // Points past the four the region holds are left out.
    const int count = std::clamp(totalPoints, 0, QuadRule::kPoints);
    QuadRule region;
    // A region needs all its points: a missing one, or one at (0, 0) (the
    // page's "not set"), loads it empty. A point that cannot be read leaves
    // the region as it was.
    bool whole = count > 0;
    bool readable = true;
    for (int i = 0; i < count && readable; ++i) {
      const Json::Value& p = JsonElement(points, static_cast<Json::ArrayIndex>(i));
      RulePoint& point = region.points[i];
      readable = ReadRulePoint(p, "x", "y", Reference(), &point);
      point.valid = 1;
      if (p.isNull() || point.IsAt(0, 0)) whole = false;
    }
    if (readable) {
      if (whole) {
        region.bComplete = 1;
      } else {
        for (RulePoint& p : region.points) p.Remove();
      }
      region.bSelect = selected ? 1 : 0;
      m_rules[0] = region;
      m_nTotalPoints = totalPoints;
      ReadTips(data);
    }
  }
  m_state.ResetInteraction();
}

std::u16string CIntrusionDetectionVideo::GetParam() {
  std::lock_guard lock(m_modelMu);
  QuadRule& region = m_rules[0];
  const int count = PointsInUse();
  Json::Value points(Json::arrayValue);
  Json::Value data(Json::objectValue);
  const bool sound = region.IsSound(count);
  for (int i = 0; i < count; ++i) {
    Json::Value p(Json::objectValue);
    p["x"] = sound ? region.points[i].x : 0;
    p["y"] = sound ? region.points[i].y : 0;
    points.append(p);
  }
  if (sound) {
    data["Select"] = region.bSelect ? 1 : 0;
  } else {
    // Unfinished or refused: zeros to the page, and the region starts again.
    region.Empty();
    data["Select"] = 0;
    m_state.m_bErrorPending = 0;
    m_state.m_bShowTip = 0;
  }
  if (m_nTotalPoints > 0) data["points"] = points;
  return MakeResultJson(kReplyOk, data);
}
