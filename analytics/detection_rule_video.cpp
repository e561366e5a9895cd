/*
 * Reads the rule names of the detection editors, builds their "n:name" labels and, for the face
 * and human editors, turns a "Level" into the smallest and largest target boxes drawn at the top
 * left. Each editor's SetLevel clamps the level to that class's own kMaxLevel before using it.
 */
#include "analytics/detection_rule_video.h"

#include <algorithm>
#include <cmath>

#include "analytics/editor_json.h"
#include "base/json_read.h"

void CGLostParamVideo::ReadOwnKeys(const Json::Value& data) {
  ForEachElement(
      JsonMember(data, "MultiString"), static_cast<Json::ArrayIndex>(RuleCount()),
      [&](Json::ArrayIndex i, const Json::Value& name) { ReadEditorText(name, &m_strNames[i]); });
  // The single name goes to the rule selected now, and only when that number is within the rule
  // count.
  if (JsonIsPresent(data, "SingleString") && m_state.m_nRuleNum < RuleCount())
    ReadEditorText(JsonMember(data, "SingleString"), &m_strNames[m_state.m_nRuleNum]);
}

std::u16string CGLostParamVideo::LabelText(int index) const {
  // The index is shown 1-based: index 0 gives "1:" before the name.
  const std::string number = std::to_string(index + 1) + ":";
  return std::u16string(number.begin(), number.end()) + m_strNames[index];
}

void ChFaceDetectionDlg::ReadOwnKeys(const Json::Value& data) {
  CGLostParamVideo::ReadOwnKeys(data);
  uint32_t level = 0;
  if (JsonTryReadUInt(data, "Level", &level)) SetLevel(level);
}

void ChFaceDetectionDlg::SetLevel(uint32_t level) {
  m_nLevel = static_cast<int>(std::min(level, kMaxLevel));
  // The side grows by 1 / 0.85 a level: level 0 gives 32 + 1 = 33, so the box is (1, 1, 33, 33),
  // and level 1 gives 38. The largest box uses level + 2, which at level 0 gives 45.
  const double side = 32 / std::pow(0.85, m_nLevel) + 1;
  const double largest = 32 / std::pow(0.85, m_nLevel + 2) + 1;
  const auto s = static_cast<LONG>(side);
  const auto t = static_cast<LONG>(largest);
  m_rcMinBox = RECT{1, 1, s, s};
  m_rcMaxBox = RECT{1, 1, t, t};
}

void ChHumanDetectionDlg::SetLevel(uint32_t level) {
  m_nLevel = static_cast<int>(std::min(level, kMaxLevel));
  const int l = m_nLevel;
  // The page's size now; the boxes stay when it is resized later.
  const SIZE page = PageSize();
  // With l at most 4, the divisors stay at or above 8 and 18. Example: a page 480 pixels wide at
  // level 0 gives a smallest width of 480 / 24 + 1 = 21.
  m_rcMinBox = RECT{1, 1, page.cx / ((6 - l) * 4) + 1, page.cy * 8 / (54 - 9 * l) + 1};
  m_rcMaxBox = RECT{1, 1, page.cx / ((5 - l) * 4) + 1, page.cy * 8 / (45 - 9 * l) + 1};
}

bool ChFaceDetectionDlg::DrawRule(HDC dc, const OverlayFrame& frame, int index,
                                  const QuadRule& rule, RECT* labelBox) {
  // The boxes first, with a pen that stays for the rule's own strokes.
  HPEN pen = CreatePen(PS_SOLID, 1, kRuleRed);
  HGDIOBJ old = SelectObject(dc, pen);
  auto outline = [dc](const RECT& r) {
    MoveToEx(dc, r.left, r.top, nullptr);
    LineTo(dc, r.right, r.top);
    LineTo(dc, r.right, r.bottom);
    LineTo(dc, r.left, r.bottom);
    LineTo(dc, r.left, r.top);
  };
  outline(m_rcMinBox);
  if (m_bDrawMaxBox) outline(m_rcMaxBox);
  // The base class draws with the red pen still selected; the old pen is put back only afterwards,
  // and the base result is passed on.
  const bool complete = CGLostParamVideo::DrawRule(dc, frame, index, rule, labelBox);
  SelectObject(dc, old);
  DeleteObject(pen);
  return complete;
}
