/*
 * Builds golden records of the rule pages and the JSON a page should give for them, both from one
 * Layout per page. A Layout holds the record size, the byte fields with their offsets, an optional
 * signed byte, the JSON key of the line list, and the offsets of the lines, the eight extra words,
 * the 3 × 32 matrix and an optional block of enable bytes. GoldenRuleRecord and GoldenRuleJson
 * derive every value from the field's position and a variant number, so the two always describe
 * the same record. LayoutOf picks the Layout for a page, and AllRuleRecords puts four variants on
 * each rule page plus three ShowIntell records.
 */
#include "tests/params/alarm/golden_rule_records.h"

#include "params/core/param_json.h"

namespace rule_test {
namespace {

// These fields sit at the same offsets on every layout. Bytes 12 to 19, between them, hold
// AlarmOutManager and RecordChannel, which GoldenRuleRecord writes separately.
std::vector<std::pair<std::string, size_t>> Common() {
  return {{"ChnSwitch", 8}, {"BuzzerMooTime", 9}, {"AlarmOutTime", 10}, {"RecordDelayTime", 11},
          {"Record", 20},   {"ShowMessage", 21},  {"SendEmail", 22},    {"FullScreen", 23}};
}

// The page's fields follow the common ones. Order matters, because field i gets the value 1 + i +
// 40 × variant.
std::vector<std::pair<std::string, size_t>> With(std::vector<std::pair<std::string, size_t>> more) {
  auto all = Common();
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

const Layout& Detection() {
  // The lines run from 32 and take 32 × 8 = 256 bytes to 288; eight words end at 320, and 96
  // matrix bytes end at 416, where IVALines sits.
  static const Layout layout{424,
                             With({{"RuleSwitch", 24},
                                   {"RuleScene", 25},
                                   {"Sensitive", 26},
                                   {"RuleType", 27},
                                   {"DrawLineEnable", 29},
                                   {"sendToFTP", 30},
                                   {"FtpLink", 31},
                                   {"IVALines", 416},
                                   {"PushSwitch", 417},
                                   {"FtpVideoLink", 418}}),
                             {},
                             "RuleRect",
                             32,
                             Negatives::kZeroEntryIfX1Negative,
                             288,
                             320,
                             0};
  return layout;
}

const Layout& Counting() {
  static const Layout layout{424,
                             With({{"RuleSwitch", 24},
                                   {"RuleScene", 25},
                                   {"Sensitive", 26},
                                   {"RuleType", 27},
                                   {"RuleTypeAdd", 28},
                                   {"DrawLineEnable", 29},
                                   {"sendToFTP", 30},
                                   {"FtpLink", 31},
                                   {"IVALines", 416},
                                   {"PushSwitch", 417},
                                   {"FtpVideoLink", 418}}),
                             {},
                             "RuleLine",
                             32,
                             Negatives::kZeroEntryIfX1Negative,
                             288,
                             320,
                             0};
  return layout;
}

const Layout& Perimeter() {
  // Its flags move to 320 to 325, so the matrix starts at 328 instead of 320.
  static const Layout layout{424,
                             With({{"RuleSwitch", 24},
                                   {"RuleType", 25},
                                   {"LineTwoWay", 26},
                                   {"RuleScene", 27},
                                   {"Sensitive", 28},
                                   {"NewRuleType", 29},
                                   {"DrawLineEnable", 320},
                                   {"FtpLink", 321},
                                   {"sendToFTP", 322},
                                   {"IVALines", 323},
                                   {"PushSwitch", 324},
                                   {"FtpVideoLink", 325}}),
                             {"AIChannel", 30},
                             "RuleLine",
                             32,
                             Negatives::kZeroEntryIfX1Negative,
                             288,
                             328,
                             0};
  return layout;
}

const Layout& GoodsLost() {
  // The enable bytes at 32 to 39 push the lines to 40 to 295, and the matrix from 328 ends at 424,
  // where FtpLink starts.
  static const Layout layout{432,
                             With({{"RuleSwitch", 24},
                                   {"RuleType", 25},
                                   {"RuleScene", 26},
                                   {"Sensitive", 27},
                                   {"NewRuleType", 28},
                                   {"DrawLineEnable", 31},
                                   {"FtpLink", 424},
                                   {"sendToFTP", 425},
                                   {"IVALines", 426},
                                   {"PushSwitch", 427},
                                   {"DetonateTime", 428},
                                   {"FtpVideoLink", 429}}),
                             {"AIChannel", 29},
                             "RuleRect",
                             40,
                             Negatives::kZeroEachNegative,
                             296,
                             328,
                             32};
  return layout;
}

uint32_t ExWord(int k, int variant) {
  // Word k past 0 carries one high bit moved down 4k places, OR'd with k + variant. For k = 1 and
  // variant 0 this gives 0x08000001.
  return k == 0 ? 0xFFFFFFFFu : (0x80000000u >> (4 * k)) | static_cast<uint32_t>(k + variant);
}

uint8_t MatrixByte(int g, int j, int variant) {
  // The values fall from 255 and stay at or above 157 for g < 3, j < 32 and variant < 4.
  return static_cast<uint8_t>(255 - 32 * g - j - variant);
}

Line GoldenLine(int j, int variant) {
  // For j = 0 and variant 0 this gives (0, 0, 703, 575). Every coordinate stays non-negative for
  // variants 0 to 3.
  return {static_cast<int16_t>(22 * j + variant), static_cast<int16_t>(18 * j),
          static_cast<int16_t>(703 - 22 * j), static_cast<int16_t>(575 - 18 * j - variant)};
}

}  // namespace

const Layout& LayoutOf(int page) {
  // Pages share layouts. Any page not named here, kGoodsLost included, gets GoodsLost.
  switch (page) {
    case kHuman:
    case kFace:
      return Detection();
    case kCounting:
      return Counting();
    case kLine:
    case kZone:
      return Perimeter();
    default:
      return GoodsLost();
  }
}

const std::vector<int>& RulePages() {
  static const std::vector<int> pages{kHuman, kFace, kCounting, kLine, kZone, kGoodsLost};
  return pages;
}

Rec& PutLine(Rec& r, const Layout& layout, int j, Line line) {
  const size_t at = layout.linesAt + 8 * static_cast<size_t>(j);
  // Line j takes 8 bytes as x1, y1, x2, y2, and negatives are stored as their 16-bit pattern.
  return r.U16(at, static_cast<uint16_t>(line.x1))
      .U16(at + 2, static_cast<uint16_t>(line.y1))
      .U16(at + 4, static_cast<uint16_t>(line.x2))
      .U16(at + 6, static_cast<uint16_t>(line.y2));
}

Line LineAt(const Bytes& r, const Layout& layout, int j) {
  const size_t at = layout.linesAt + 8 * static_cast<size_t>(j);
  // The cast back to int16_t turns 0xFFFF into -1.
  auto c = [&](size_t k) { return static_cast<int16_t>(alarm_test::Le16(r, at + k)); };
  return {c(0), c(2), c(4), c(6)};
}

Rec GoldenRuleRecord(const Layout& layout, int variant) {
  Rec r(layout.size, kReserved);
  for (size_t i = 0; i < layout.bytes.size(); ++i) {
    // With 20 fields and variant 3 the largest value is 140, so every value fits a byte.
    r.U8(layout.bytes[i].second, static_cast<uint8_t>(1 + i + 40 * variant));
  }
  if (!layout.signedByte.first.empty())
    r.U8(layout.signedByte.second, static_cast<uint8_t>(0xF0 + variant));
  for (int k = 0; k < 4; ++k) r.U8(12 + k, static_cast<uint8_t>(200 + k + variant));
  r.U32(16, variant == 0 ? 0xFFFFFFFFu : 0x80000000u + static_cast<uint32_t>(variant));
  for (int j = 0; j < 32; ++j) PutLine(r, layout, j, GoldenLine(j, variant));
  for (int k = 0; k < 8; ++k) r.U32(layout.exAt + 4 * static_cast<size_t>(k), ExWord(k, variant));
  for (int g = 0; g < 3; ++g) {
    for (int j = 0; j < 32; ++j) r.U8(layout.matrixAt + 32 * g + j, MatrixByte(g, j, variant));
  }
  // An offset of 0 means the layout has no enable bytes; only GoodsLost sets one.
  if (layout.enablesAt != 0) {
    for (int k = 0; k < 8; ++k) r.U8(layout.enablesAt + k, static_cast<uint8_t>((k + variant) % 2));
  }
  return r;
}

// Writes each field of the matching record with the same formula, so a get of GoldenRuleRecord
// should answer this object, and setting it should produce that record.
Json::Value GoldenRuleJson(const Layout& layout, int variant) {
  Json::Value o(Json::objectValue);
  for (size_t i = 0; i < layout.bytes.size(); ++i) {
    o[layout.bytes[i].first] = static_cast<int>(1 + i + 40 * variant);
  }
  if (!layout.signedByte.first.empty()) o[layout.signedByte.first] = -16 + variant;
  for (int k = 0; k < 4; ++k) o["AlarmOutManager"].append(200 + k + variant);
  // The unsigned literal keeps all ones from becoming -1 in the JSON.
  o["RecordChannel"] = variant == 0 ? 4294967295u : 0x80000000u + static_cast<uint32_t>(variant);
  for (int j = 0; j < 32; ++j) {
    const Line l = GoldenLine(j, variant);
    Json::Value e(Json::objectValue);
    e["x1"] = l.x1;
    e["y1"] = l.y1;
    e["x2"] = l.x2;
    e["y2"] = l.y2;
    o[layout.linesKey].append(e);
  }
  for (int k = 0; k < 8; ++k) o["RecordChannel_EX"].append(ExWord(k, variant));
  for (int g = 0; g < 3; ++g) {
    Json::Value row(Json::arrayValue);
    for (int j = 0; j < 32; ++j) row.append(MatrixByte(g, j, variant));
    o["AlarmOutManagerEx"].append(row);
  }
  if (layout.enablesAt != 0) {
    for (int k = 0; k < 8; ++k) o["RuleRectEnable"].append((k + variant) % 2);
  }
  return o;
}

std::vector<Bytes> GoldenRuleRecords(const Layout& layout) {
  std::vector<Bytes> out;
  for (int v = 0; v < 4; ++v) out.push_back(GoldenRuleRecord(layout, v));
  return out;
}

std::string GoldenRuleText(const Layout& layout) {
  Json::Value all(Json::arrayValue);
  for (int v = 0; v < 4; ++v) {
    Json::Value o = GoldenRuleJson(layout, v);
    // Each variant is sent as channel v.
    o["ch"] = v;
    all.append(o);
  }
  return WriteParamJson(all);
}

Rec ShowIntellRecord(int variant) {
  Rec r(288, kReserved);
  // The first word is all ones, and words 1 to 6 hold k + 10 × variant.
  r.U32(8, 0xFFFFFFFFu);
  for (int k = 1; k < 7; ++k)
    r.U32(8 + 4 * static_cast<size_t>(k), static_cast<uint32_t>(k + 10 * variant));
  return r.U8(36, static_cast<uint8_t>(255 - variant));
}

std::map<int, alarm_test::TypeRecords> AllRuleRecords() {
  std::map<int, alarm_test::TypeRecords> all;
  for (int page : RulePages()) all[page].current = GoldenRuleRecords(LayoutOf(page));
  // kShowIntell gets three records, the rule pages four each, and no page has defaults.
  for (int v = 0; v < 3; ++v) all[kShowIntell].current.push_back(ShowIntellRecord(v));
  return all;
}

}  // namespace rule_test
