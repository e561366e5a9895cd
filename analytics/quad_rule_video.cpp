/*
 * Keeps up to four quadrilateral rules and an edit state, and turns them to and from the page's
 * JSON with keys, label and rule count fixed at construction. SetParam replaces rules, types and
 * tips under m_modelMu. The press, move and release handlers pass the rules as a QuadRuleSet to
 * shared quad functions. GetParam drops unsound rules as it reports them, and DrawOverlay draws
 * each rule and keeps its label box.
 */
#include "analytics/quad_rule_video.h"

#include <algorithm>

#include "analytics/editor_json.h"
#include "base/json_text.h"
#include "base/protocol.h"

// The count is held to 1..4, so 0 gives one rule and 6 gives four.
CQuadRuleVideo::CQuadRuleVideo(uint32_t pageType, RuleKeys keys, QuadLabel label, int ruleCount,
                               bool regionForm)
    : CPointRuleVideo(pageType),
      m_keys(keys),
      m_label(label),
      m_ruleCount(std::clamp(ruleCount, 1, kMaxRules)),
      m_regionForm(regionForm) {}

void CQuadRuleVideo::ReadTips(const Json::Value& data) {
  if (JsonIsPresent(data, "TIP1")) ReadEditorText(JsonMember(data, "TIP1"), &m_strTip1);
  if (JsonIsPresent(data, "TIP2")) ReadEditorText(JsonMember(data, "TIP2"), &m_strTip2);
}

void CQuadRuleVideo::SetParam(const Json::Value& data) {
  std::lock_guard lock(m_modelMu);
  uint32_t value = 0;
  // Only the low byte is kept: 300 becomes 44, which then fails the singleType bound below.
  if (JsonTryReadUInt(data, "RuleNum", &value)) m_state.m_nRuleNum = static_cast<uint8_t>(value);

  // Entries past the rules the editor holds are left out; a value that is
  // no list, rules or selections, changes no rule, and a rule whose entries
  // or selection cannot be read stays as it was.
  const Json::Value& entries = JsonMember(data, m_keys.rules);
  const Json::Value& select = JsonMember(data, "Select");
  if (entries.isArray() && IsRuleSelectList(select)) {
    const ReferenceSpace space = Reference();
    for (int r = 0; r < m_ruleCount; ++r) {
      QuadRule rule;
      bool selected = false;
      // Rule r takes selection r and entries 2r and 2r+1: for r = 1, entry 2 gives points 0 and 1,
      // and entry 3 gives points 2 and 3.
      bool readable =
          ReadRuleSelect(JsonElement(select, static_cast<Json::ArrayIndex>(r)), &selected);
      for (int half = 0; half < 2 && readable; ++half) {
        readable = ReadRuleEntry(JsonElement(entries, static_cast<Json::ArrayIndex>(2 * r + half)),
                                 space, &rule.points[2 * half], &rule.points[2 * half + 1]);
      }
      if (!readable) continue;
      rule.bSelect = selected ? 1 : 0;
      // A rule with a point missing is emptied rather than kept half drawn.
      if (rule.AllPlaced())
        rule.bComplete = 1;
      else
        rule.Empty();
      // The whole rule is replaced, type included, so the type lists must be read after this loop.
      m_rules[r] = rule;
    }
  }

  ForEachElement(JsonMember(data, m_keys.multiType), static_cast<Json::ArrayIndex>(m_ruleCount),
                 [&](Json::ArrayIndex i, const Json::Value& type) {
                   if (JsonToUInt(type, &value)) m_rules[i].nType = static_cast<uint8_t>(value);
                 });
  // The single type goes to the rule numbered RuleNum, and only when that rule exists.
  if (JsonTryReadUInt(data, m_keys.singleType, &value) && m_state.m_nRuleNum < m_ruleCount)
    m_rules[m_state.m_nRuleNum].nType = static_cast<uint8_t>(value);

  ReadOwnKeys(data);
  ReadTips(data);
  m_state.ResetInteraction();
}

std::u16string CQuadRuleVideo::GetParam() {
  std::lock_guard lock(m_modelMu);
  Json::Value entries(Json::arrayValue);
  Json::Value select(Json::arrayValue);
  auto entry = [](const RulePoint& first, const RulePoint& second) {
    Json::Value e(Json::objectValue);
    e["x1"] = first.x;
    e["y1"] = first.y;
    e["x2"] = second.x;
    e["y2"] = second.y;
    return e;
  };
  // Every rule writes two entries and one selection, so the page always gets twice the count of
  // entries, in rule order.
  for (int r = 0; r < m_ruleCount; ++r) {
    QuadRule& rule = m_rules[r];
    if (!rule.IsSound()) {
      // Unfinished or refused: the page gets zeros and the rule is gone, so
      // the user draws it again.
      const RulePoint none;
      entries.append(entry(none, none));
      entries.append(entry(none, none));
      select.append(0);
      rule.Empty();
      m_state.m_bErrorPending = 0;
      m_state.m_bShowTip = 0;
      continue;
    }
    entries.append(entry(rule.points[0], rule.points[1]));
    entries.append(entry(rule.points[2], rule.points[3]));
    select.append(rule.bSelect ? 1 : 0);
  }
  Json::Value data(Json::objectValue);
  data[m_keys.rules] = entries;
  data["Select"] = select;
  return MakeResultJson(kReplyOk, data);
}

// The set is built afresh on each call, so a derived editor's PointsInUse applies.
MouseEffect CQuadRuleVideo::Press(POINT ref, POINT cursorClient) {
  return QuadPress(RuleSet(), m_state, ref, cursorClient);
}

MouseEffect CQuadRuleVideo::Move(POINT ref) { return QuadMove(RuleSet(), m_state, ref); }

MouseEffect CQuadRuleVideo::Release(POINT ref, SIZE client) {
  return QuadRelease(RuleSet(), m_state, ref, client);
}

bool CQuadRuleVideo::DrawRule(HDC dc, const OverlayFrame& frame, int index, const QuadRule& rule,
                              RECT* labelBox) {
  QuadDrawStyle style;
  style.label = m_label;
  style.text = LabelText(index);
  style.showTip = m_state.m_bShowTip != 0;
  // The tips are passed by address and read during the draw call.
  style.tip1 = &m_strTip1;
  style.tip2 = &m_strTip2;
  return DrawQuadRule(dc, frame, index, rule, style, labelBox);
}

void CQuadRuleVideo::DrawOverlay(HDC dc, int width, int height, int, int) {
  const SIZE page = PageSize();
  if (!dc || IsEmptySize(page)) return;
  const OverlayTextState text(dc);
  const OverlayFrame frame{SIZE{width, height}, page, Reference()};
  for (int i = 0; i < m_ruleCount; ++i) {
    const QuadRule rule = m_rules[i];
    RECT label{};
    // The label box is stored only for a complete rule; otherwise the previous box stays.
    if (DrawRule(dc, frame, i, rule, &label)) m_rules[i].rcLabel = label;
  }
}
