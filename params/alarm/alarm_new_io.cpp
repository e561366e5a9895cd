#include "params/alarm/alarm_new_io.h"

#include <array>

#include "base/record_text.h"
#include "params/core/element_places.h"
#include "params/core/list_page.h"
#include "params/core/param_calls.h"
#include "params/core/param_json.h"

namespace {

using namespace fields;

// Block b's own 152 bytes, then its 32-entry enable table and its four
// 256-entry PTZ tables, each table kind kept together for all three blocks.
constexpr uint32_t BlockAt(uint32_t b, uint32_t offset) { return 8 + 152 * b + offset; }
constexpr uint32_t PtzEnableAt(uint32_t b) { return 464 + 32 * b; }
constexpr uint32_t PtzTableAt(uint32_t table, uint32_t b) { return 560 + 768 * table + 256 * b; }

// Every number is read as an unsigned one; absent keys and entries write 0.
constexpr std::array<FieldDesc, 14> BlockFields(uint32_t b) {
  return {{
      U8("IoAlarmSet", BlockAt(b, 0)).Read(FieldRead::kAsUInt),
      U8("AlarmOutTime", BlockAt(b, 1)).Read(FieldRead::kAsUInt),
      U8("BuzzerMooTime", BlockAt(b, 2)).Read(FieldRead::kAsUInt),
      U8("RecordDelayTime", BlockAt(b, 3)).Read(FieldRead::kAsUInt),
      U8("Record", BlockAt(b, 4)).Read(FieldRead::kAsUInt),
      U8("LinkFlag", BlockAt(b, 5)).Read(FieldRead::kAsUInt),
      U8("AlarmOut", BlockAt(b, 136)).Read(FieldRead::kAsUInt),
      U8("AlarmOutManager", BlockAt(b, 40)).Array(32).Rows(3).Read(FieldRead::kAsUInt),
      U8("RecordChannel", BlockAt(b, 8)).Array(32).Read(FieldRead::kAsUInt),
      U8("AlarmLinkPtzEnable", PtzEnableAt(b)).Array(32).Read(FieldRead::kAsUInt),
      U8("LinkagePtzPresetIndex", PtzTableAt(0, b)).Array(256).Read(FieldRead::kAsUInt),
      U8("LinkagePtzPatrolIndex", PtzTableAt(1, b)).Array(256).Read(FieldRead::kAsUInt),
      U8("LinkagePtzPatternIndex", PtzTableAt(2, b)).Array(256).Read(FieldRead::kAsUInt),
      U8("LinkagePtzMode", PtzTableAt(3, b)).Array(256).Read(FieldRead::kAsUInt),
  }};
}
constexpr auto kBlock0Fields = BlockFields(0);
constexpr auto kBlock1Fields = BlockFields(1);
constexpr auto kBlock2Fields = BlockFields(2);
constexpr RecordTable kBlockTables[AlarmNewIO::kBlocks] = {
    RecordOf(kBlock0Fields, AlarmNewIO::kRecordSize),
    RecordOf(kBlock1Fields, AlarmNewIO::kRecordSize),
    RecordOf(kBlock2Fields, AlarmNewIO::kRecordSize),
};

// Element k of the page's array is block k / n of record k mod n.
ElementPlace PlaceBlock(size_t element, size_t recordCount) {
  if (recordCount == 0 || element / recordCount >= AlarmNewIO::kBlocks) return {};
  return {&kBlockTables[element / recordCount], element % recordCount};
}

}  // namespace

AlarmNewIO::AlarmNewIO() : m_records(kRecordSize) {}

std::string AlarmNewIO::GetAll(bool defaults) {
  const ParamValues values = defaults ? ParamValues::kFactoryDefaults : ParamValues::kCurrent;
  if (!QueryParamRecords(LoginHandle(), kPageCode, m_records, {}, values)) return "err";
  // Written straight as text, without a tree of values.
  std::string text = "[";
  const size_t n = m_records.Count();
  for (size_t k = 0; k < kBlocks * n; ++k) {
    const ElementPlace at = PlaceBlock(k, n);
    if (k != 0) text += ',';
    // No "ch": the position tells the block.
    if (!FieldsToJsonText(*at.table, m_records.At(at.record), {}, text)) return "err";
  }
  text += "]\n";
  return text;
}

int AlarmNewIO::SetAll(const ParamText& text) {
  const SetPlan plan =
      CheckSetText(text, kBlocks * m_records.Count(), NullTextRule::kExactNullOnly);
  if (plan.action == SetAction::kReject) return 0;
  if (plan.action == SetAction::kApply) {
    const std::span<uint8_t> records(m_records.Data(), m_records.Count() * kRecordSize);
    if (!ApplyPlacedElements(plan.elements, records, kRecordSize, PlaceBlock)) return 0;
  }
  return SetParamRecords(LoginHandle(), kPageCode, {}, &m_records) ? 1 : 0;
}
