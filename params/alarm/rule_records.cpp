#include "params/alarm/rule_records.h"

#include <algorithm>
#include <array>
#include <span>

#include "base/json_read.h"
#include "base/le_bytes.h"

namespace {

using namespace fields;

constexpr uint32_t kRuleLineCount = 32;
constexpr uint32_t kRuleLinesBytes = kRuleLineCount * sizeof(RuleLineEntry);
constexpr uint32_t kRuleRecordSize = 424;
constexpr uint32_t kGoodsLostRecordSize = 432;

constexpr FieldDesc kLineFields[] = {I16("x1", 0), I16("y1", 2), I16("x2", 4), I16("y2", 6)};
constexpr RecordTable kLine = StructOf(kLineFields, sizeof(RuleLineEntry));

// How a get answers an entry that the device left unset (negative
// coordinates).
enum class LineOutput : uint8_t {
  kZeroEntryIfX1Negative,  // x1 < 0 marks an unset entry: answered as four zeros
  kZeroEachNegative,       // each negative value answered as 0 by itself
};

void LinesToJson(const FieldDesc& desc, std::span<const uint8_t> bytes, Json::Value& object,
                 LineOutput rule) {
  if (desc.key == nullptr) return;
  static constexpr const char* kKeys[] = {"x1", "y1", "x2", "y2"};
  Json::Value lines(Json::arrayValue);
  const size_t count = std::min<size_t>(kRuleLineCount, bytes.size() / sizeof(RuleLineEntry));
  for (size_t j = 0; j < count; ++j) {
    const uint8_t* p = bytes.data() + j * sizeof(RuleLineEntry);
    int16_t v[4];
    for (int k = 0; k < 4; ++k) v[k] = static_cast<int16_t>(LoadLe16(p + 2 * k));
    const bool unset = rule == LineOutput::kZeroEntryIfX1Negative && v[0] < 0;
    Json::Value entry(Json::objectValue);
    for (int k = 0; k < 4; ++k) {
      const bool zero = unset || (rule == LineOutput::kZeroEachNegative && v[k] < 0);
      entry[kKeys[k]] = zero ? 0 : static_cast<int>(v[k]);
    }
    lines.append(std::move(entry));
  }
  object[desc.key] = std::move(lines);
}

void LinesToJsonZeroEntry(const FieldDesc& desc, std::span<const uint8_t> bytes,
                          Json::Value& object, const FieldContext&) {
  LinesToJson(desc, bytes, object, LineOutput::kZeroEntryIfX1Negative);
}

void LinesToJsonZeroEach(const FieldDesc& desc, std::span<const uint8_t> bytes, Json::Value& object,
                         const FieldContext&) {
  LinesToJson(desc, bytes, object, LineOutput::kZeroEachNegative);
}

// A set writes the entries it is given, at most 32 (those past the record's
// 32 are ignored); the others keep their values, and a missing coordinate of
// a given entry writes 0.
bool LinesFromJson(const FieldDesc& desc, const Json::Value& object, std::span<uint8_t> bytes,
                   const FieldContext& ctx) {
  const Json::Value& lines = JsonMember(object, desc.key);
  if (lines.isNull()) return true;  // all entries stay
  if (!lines.isArray()) return false;
  const size_t count =
      std::min<size_t>({lines.size(), kRuleLineCount, bytes.size() / sizeof(RuleLineEntry)});
  for (size_t j = 0; j < count; ++j) {
    const auto entry = bytes.subspan(j * sizeof(RuleLineEntry), sizeof(RuleLineEntry));
    if (!JsonToFieldsInPlace(kLine, lines[static_cast<Json::ArrayIndex>(j)], entry, ctx)) {
      return false;
    }
  }
  return true;
}

constexpr CustomField kLinesZeroEntry{&LinesToJsonZeroEntry, &LinesFromJson};
constexpr CustomField kLinesZeroEach{&LinesToJsonZeroEach, &LinesFromJson};

// The 32 line entries as objects {"x1","y1","x2","y2"} (coordinates read as
// signed integers).
constexpr FieldDesc Lines(const char* key, uint32_t offset, LineOutput output) {
  return Custom(key, offset, kRuleLinesBytes,
                output == LineOutput::kZeroEntryIfX1Negative ? kLinesZeroEntry : kLinesZeroEach);
}

// Bytes are read as signed integers and stored in their low 8 bits, words
// as a real cut toward zero whose low 32 bits are stored (-1 sets every bit);
// absent keys write 0. Of the linkage arrays a set writes the entries it is
// given and the others stay. Reserved bytes go back as they came.

// The linkage every rule record begins with (8 to 24).
constexpr std::array<FieldDesc, 11> RuleLinkage() {
  return {{
      U8("ChnSwitch", 8),
      U8("BuzzerMooTime", 9),
      U8("AlarmOutTime", 10),
      U8("RecordDelayTime", 11),
      U8("AlarmOutManager", 12).Array(4).KeepAbsent(),
      U32("RecordChannel", 16).Read(FieldRead::kLow32OfReal),
      U8("Record", 20),
      U8("ShowMessage", 21),
      U8("SendEmail", 22),
      U8("FullScreen", 23),
      U8("RuleSwitch", 24),
  }};
}

// The linkage of channels and alarm outputs from 32 on, after the lines: 256
// channel bits, and 3 groups of 32 output bytes read as unsigned numbers (a
// negative one refuses the set; a missing group or entry writes 0).
constexpr std::array<FieldDesc, 2> RuleLinkageEx(uint32_t channelsAt, uint32_t outputsAt) {
  return {{
      U32("RecordChannel_EX", channelsAt).Array(8).Read(FieldRead::kLow32OfReal).KeepAbsent(),
      U8("AlarmOutManagerEx", outputsAt).Array(32).Rows(3).Read(FieldRead::kAsUInt),
  }};
}

// 4 to 7 and 28 are reserved; so is 419 on.
constexpr std::array<FieldDesc, 10> DetectionRule(const char* linesKey) {
  return {{
      U8("RuleScene", 25),
      U8("Sensitive", 26),
      U8("RuleType", 27),
      U8("DrawLineEnable", 29),
      U8("sendToFTP", 30),
      U8("FtpLink", 31),
      Lines(linesKey, 32, LineOutput::kZeroEntryIfX1Negative),
      U8("IVALines", 416),
      U8("PushSwitch", 417),
      U8("FtpVideoLink", 418),
  }};
}

constexpr auto kDetectionFields =
    JoinFields(JoinFields(RuleLinkage(), DetectionRule("RuleRect")), RuleLinkageEx(288, 320));

// The detection record's reserved byte 28 holds the second rule type.
constexpr auto kPeopleCountingFields =
    JoinFields(JoinFields(RuleLinkage(), DetectionRule("RuleLine")),
               JoinFields(RuleLinkageEx(288, 320), std::array{U8("RuleTypeAdd", 28)}));

// 4 to 7, 31 and 326 to 327 are reserved.
constexpr std::array kPerimeterOwn{
    U8("RuleType", 25),
    U8("LineTwoWay", 26),
    U8("RuleScene", 27),
    U8("Sensitive", 28),
    U8("NewRuleType", 29),
    I8("AIChannel", 30),
    Lines("RuleLine", 32, LineOutput::kZeroEntryIfX1Negative),
    U8("DrawLineEnable", 320),
    U8("FtpLink", 321),
    U8("sendToFTP", 322),
    U8("IVALines", 323),
    U8("PushSwitch", 324),
    U8("FtpVideoLink", 325),
};
constexpr auto kPerimeterFields =
    JoinFields(JoinFields(RuleLinkage(), kPerimeterOwn), RuleLinkageEx(288, 328));

// 4 to 7, 30 and 430 to 431 are reserved.
constexpr std::array kGoodsLostOwn{
    U8("RuleType", 25),
    U8("RuleScene", 26),
    U8("Sensitive", 27),
    U8("NewRuleType", 28),
    I8("AIChannel", 29),
    U8("DrawLineEnable", 31),
    U8("RuleRectEnable", 32).Array(8).KeepAbsent(),
    // A set stores negative coordinates; only the answer shows them as 0.
    Lines("RuleRect", 40, LineOutput::kZeroEachNegative),
    U8("FtpLink", 424),
    U8("sendToFTP", 425),
    U8("IVALines", 426),
    U8("PushSwitch", 427),
    U8("DetonateTime", 428),
    U8("FtpVideoLink", 429),
};
constexpr auto kGoodsLostFields =
    JoinFields(JoinFields(RuleLinkage(), kGoodsLostOwn), RuleLinkageEx(296, 328));

}  // namespace

const RecordTable kDetectionRuleRecord = RecordOf(kDetectionFields, kRuleRecordSize);
const RecordTable kPeopleCountingRuleRecord = RecordOf(kPeopleCountingFields, kRuleRecordSize);
const RecordTable kPerimeterRuleRecord = RecordOf(kPerimeterFields, kRuleRecordSize);
const RecordTable kGoodsLostRuleRecord = RecordOf(kGoodsLostFields, kGoodsLostRecordSize);
