#include "analytics/line_rule_video.h"

#include <algorithm>

#include "analytics/editor_json.h"
#include "base/json_text.h"

void CPLineParamVideo::SetParam(const Json::Value& data) {
  std::lock_guard lock(m_modelMu);
  // Whatever the request holds, the lines it leaves are not bent by the
  // rest of a drag that began before it.
  LineSetEndsPress(m_rules, m_state);
  uint32_t value = 0;
  if (JsonTryReadUInt(data, "RuleNum", &value)) m_state.m_nRuleNum = static_cast<uint8_t>(value);

  // Entries past the sixteen lines the editor holds are left out; a value
  // that is no list changes no rule, and a rule with an entry that cannot be
  // read stays as it was.
  const Json::Value& entries = JsonMember(data, "RuleLine");
  if (entries.isArray()) {
    const ReferenceSpace space = Reference();
    for (int r = 0; r < kLineRules; ++r) {
      LineRule rule;
      bool readable = true;
      for (int i = 0; i < LineRule::kLines && readable; ++i) {
        const Json::Value& entry =
            JsonElement(entries, static_cast<Json::ArrayIndex>(LineRule::kLines * r + i));
        LineRule::Line& line = rule.lines[i];
        // Equal ends keep their coordinates but set neither.
        readable = ReadRuleEntry(entry, space, &line.a, &line.b);
        // Every entry writes the rule's selection: the last one decides.
        bool selected = false;
        readable = readable && ReadRuleSelect(JsonMember(entry, "Select"), &selected);
        rule.bSelect = selected ? 1 : 0;
      }
      if (!readable) continue;
      rule.bComplete = rule.lines[0].a.valid && rule.lines[0].b.valid ? 1 : 0;
      m_rules[r] = rule;
    }
  }

  ForEachElement(JsonMember(data, "MultiRuleType"), kLineRules,
                 [&](Json::ArrayIndex i, const Json::Value& type) {
                   if (JsonToUInt(type, &value)) m_rules[i].nType = static_cast<uint8_t>(value);
                 });
  if (JsonTryReadUInt(data, "SingleRuleType", &value) && m_state.m_nRuleNum < kLineRules)
    m_rules[m_state.m_nRuleNum].nType = static_cast<uint8_t>(value);
}

std::u16string CPLineParamVideo::GetParam() {
  std::lock_guard lock(m_modelMu);
  Json::Value entries(Json::arrayValue);
  for (const LineRule& rule : m_rules) {
    const LineRule::Line& first = rule.lines[0];
    // A line still being drawn is not the rule's line yet.
    const bool drawing = !rule.bComplete && (first.a.valid || first.b.valid);
    for (int i = 0; i < LineRule::kLines; ++i) {
      const LineRule::Line& line = rule.lines[i];
      const bool zero = drawing && i == 0;
      Json::Value e(Json::objectValue);
      e["x1"] = zero ? 0 : line.a.x;
      e["y1"] = zero ? 0 : line.a.y;
      e["x2"] = zero ? 0 : line.b.x;
      e["y2"] = zero ? 0 : line.b.y;
      e["Select"] = rule.bSelect ? 1 : 0;
      entries.append(e);
    }
  }
  Json::Value data(Json::objectValue);
  data["RuleLine"] = entries;
  return MakeResultJson(kReplyOk, data);
}

MouseEffect CPLineParamVideo::Press(POINT ref, POINT cursorClient) {
  return LinePress(m_rules, m_state, ref, cursorClient);
}

MouseEffect CPLineParamVideo::Move(POINT ref) { return LineMove(m_rules, m_state, ref); }

MouseEffect CPLineParamVideo::Release(POINT ref, SIZE /*client*/) {
  return LineRelease(m_rules, m_state, ref);
}

void CPLineParamVideo::DrawOverlay(HDC dc, int width, int height, int, int) {
  const SIZE page = PageSize();
  if (!dc || IsEmptySize(page)) return;
  const OverlayTextState text(dc);
  const OverlayFrame frame{SIZE{width, height}, page, Reference()};
  for (int i = 0; i < kLineRules; ++i) {
    const LineRule rule = m_rules[i];
    RECT label{};
    if (DrawLineRule(dc, frame, i, rule, &label)) m_rules[i].rcLabel = label;
  }
}
