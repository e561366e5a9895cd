#include "params/alarm/rule_records.h"

#include <algorithm>

#include "base/json_read.h"
#include "params/core/le_bytes.h"

namespace {

using namespace rule_fields;

constexpr FieldDesc kLineFields[] = {fields::I16("x1", 0), fields::I16("y1", 2),
                                     fields::I16("x2", 4), fields::I16("y2", 6)};
constexpr RecordTable kLine = StructOf(kLineFields, sizeof(RuleLineEntry));

void LinesToJson(const FieldDesc& desc, std::span<const uint8_t> bytes, Json::Value& object,
                 LineOutput rule) {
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

}  // namespace

void RuleLinesToJsonZeroEntry(const FieldDesc& desc, std::span<const uint8_t> bytes,
                              Json::Value& object, const FieldContext&) {
  if (desc.key == nullptr) return;
  LinesToJson(desc, bytes, object, LineOutput::kZeroEntryIfX1Negative);
}

void RuleLinesToJsonZeroEach(const FieldDesc& desc, std::span<const uint8_t> bytes,
                             Json::Value& object, const FieldContext&) {
  if (desc.key == nullptr) return;
  LinesToJson(desc, bytes, object, LineOutput::kZeroEachNegative);
}

bool RuleLinesFromJson(const FieldDesc& desc, const Json::Value& object, std::span<uint8_t> bytes,
                       const FieldContext& ctx) {
  const Json::Value& lines = JsonMember(object, desc.key);
  if (lines.isNull()) return true;  // all entries stay
  if (!lines.isArray()) return false;
  // Entries past the record's 32 are ignored.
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

namespace {

// 4 to 7 and 28 are reserved and sent back as they came; so is 419 on.
constexpr FieldDesc kDetectionFields[] = {
    Byte("ChnSwitch", 8),
    Byte("BuzzerMooTime", 9),
    Byte("AlarmOutTime", 10),
    Byte("RecordDelayTime", 11),
    Bytes("AlarmOutManager", 12, 4),
    Word("RecordChannel", 16),
    Byte("Record", 20),
    Byte("ShowMessage", 21),
    Byte("SendEmail", 22),
    Byte("FullScreen", 23),
    Byte("RuleSwitch", 24),
    Byte("RuleScene", 25),
    Byte("Sensitive", 26),
    Byte("RuleType", 27),
    Byte("DrawLineEnable", 29),
    Byte("sendToFTP", 30),
    Byte("FtpLink", 31),
    Lines("RuleRect", 32, LineOutput::kZeroEntryIfX1Negative),
    Words("RecordChannel_EX", 288, 8),
    MatrixBytes("AlarmOutManagerEx", 320),
    Byte("IVALines", 416),
    Byte("PushSwitch", 417),
    Byte("FtpVideoLink", 418),
};

// 4 to 7, 31 and 326 to 327 are reserved.
constexpr FieldDesc kPerimeterFields[] = {
    Byte("ChnSwitch", 8),
    Byte("BuzzerMooTime", 9),
    Byte("AlarmOutTime", 10),
    Byte("RecordDelayTime", 11),
    Bytes("AlarmOutManager", 12, 4),
    Word("RecordChannel", 16),
    Byte("Record", 20),
    Byte("ShowMessage", 21),
    Byte("SendEmail", 22),
    Byte("FullScreen", 23),
    Byte("RuleSwitch", 24),
    Byte("RuleType", 25),
    Byte("LineTwoWay", 26),
    Byte("RuleScene", 27),
    Byte("Sensitive", 28),
    Byte("NewRuleType", 29),
    SignedByte("AIChannel", 30),
    Lines("RuleLine", 32, LineOutput::kZeroEntryIfX1Negative),
    Words("RecordChannel_EX", 288, 8),
    Byte("DrawLineEnable", 320),
    Byte("FtpLink", 321),
    Byte("sendToFTP", 322),
    Byte("IVALines", 323),
    Byte("PushSwitch", 324),
    Byte("FtpVideoLink", 325),
    MatrixBytes("AlarmOutManagerEx", 328),
};

}  // namespace

const RecordTable kDetectionRuleRecord = RecordOf(kDetectionFields, kRuleRecordSize);
const RecordTable kPerimeterRuleRecord = RecordOf(kPerimeterFields, kRuleRecordSize);
