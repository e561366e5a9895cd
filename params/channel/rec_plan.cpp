/*
 * Converts the per-channel record schedule records to and from JSON through the shared list
 * helpers. Both calls pass the page itself in the field context so the smart-schedule fields can
 * consult it. GetAll reads the records and, when any has its smart switch byte set, latches
 * m_smart. On get, the smart arrays appear only for records whose own switch byte is nonzero. On
 * set, they are written only when the page's flag is latched and the record's "ScheduleMode" reads
 * 1, and the switch byte is written from the flag instead of the text.
 */
#include "params/channel/rec_plan.h"

#include "params/channel/rec_plan_record.h"
#include "params/core/page_patterns.h"

namespace {

using namespace fields;

constexpr uint32_t kSmartSwitchAt = 136;
constexpr uint32_t kScheduleModeAt = 137;

bool SmartShown(std::span<const uint8_t> record, const FieldContext&) {
  // The size check keeps a short record from being read past its end; such a record hides the
  // smart arrays.
  return record.size() > kSmartSwitchAt && record[kSmartSwitchAt] != 0;
}

// Sees the record as edited so far: "ScheduleMode" comes first in the table.
bool SmartWritten(std::span<const uint8_t> record, const FieldContext& ctx) {
  const auto* page = static_cast<const RecPlan*>(ctx.page);
  // With the flag latched but a text setting "ScheduleMode" to 0, none of the four smart arrays is
  // written.
  return page != nullptr && page->SmartFlag() && record.size() > kScheduleModeAt &&
         record[kScheduleModeAt] == 1;
}

// The switch is reported as the device has it but written from the page's flag.
void GetSmartSwitch(const FieldDesc& desc, std::span<const uint8_t> bytes, Json::Value& object,
                    const FieldContext&) {
  object[desc.key] = bytes[0];
}
bool SetSmartSwitch(const FieldDesc&, const Json::Value&, std::span<uint8_t> bytes,
                    const FieldContext& ctx) {
  const auto* page = static_cast<const RecPlan*>(ctx.page);
  // Once the flag is latched, a text with "SmartScheduleEnable": 0 still writes 1; before any get
  // that met the switch on, 0 is written.
  bytes[0] = page != nullptr && page->SmartFlag() ? 1 : 0;
  return true;
}
constexpr CustomField kSmartSwitch{GetSmartSwitch, SetSmartSwitch};

// The bit numbers 0, 1, 2 and 7 follow the slot byte table described in rec_plan_record.h for
// normal, motion, alarm and PIR.
constexpr ScheduleKind kRecPlanByteKinds[] = {
    {"Normal", "NormalLo", "NormalHi", 0},
    {"Motion", "MotionLo", "MotionHi", 1},
    {"Alarm", "AlarmLo", "AlarmHi", 2},
    {"Pir", "PirLo", "PirHi", 7},
};
constexpr ScheduleLayout kRecPlanByteSchedule =
    MakeScheduleLayout(SlotWidth::kByte, kRecPlanByteKinds, ScheduleWrite::kMerge);
constexpr ScheduleKind kRecPlanWordKinds[] = {{"Intelligent", "IntelligentLo", "IntelligentHi", 0}};
constexpr ScheduleLayout kRecPlanWordSchedule =
    MakeScheduleLayout(SlotWidth::kWord, kRecPlanWordKinds, ScheduleWrite::kMerge);

// Reserved bytes (4 to 135, 147, 155, 184, 216, 248, 280 to 347, 684 to 731,
// 2076 on) go back as the last get received them.
constexpr FieldDesc kRecPlanFields[] = {
    Custom("SmartScheduleEnable", kSmartSwitchAt, 1, kSmartSwitch),
    U8("ScheduleMode", kScheduleModeAt),
    U8("onlySDexit", 138).GetOnly(),
    U8("PageBit", 139).GetOnly(),
    U8("SmartNormalResolution", 140).Array(7).Items().GetIf(SmartShown).SetIf(SmartWritten),
    U8("SmartAlarmResolution", 148).Array(7).Items().GetIf(SmartShown).SetIf(SmartWritten),
    I32("SmartNormalHour", 156).Array(7).Items().GetIf(SmartShown).SetIf(SmartWritten),
    I32("SmartAlarmHour", 188).Array(7).Items().GetIf(SmartShown).SetIf(SmartWritten),
    I32("SubNormalHour", 220).Array(7).Items(),
    I32("SubMotionHour", 252).Array(7).Items(),
    Schedule(rec_plan::kSlotBytesAt, kRecPlanByteSchedule),
    Schedule(rec_plan::kSlotWordsAt, kRecPlanWordSchedule),
};
constexpr RecordTable kRecPlanRecord = RecordOf(kRecPlanFields, rec_plan::kRecordSize);
// Positional initialisation: type, table, then the null-text rule.
constexpr ListPageLayout kRecPlanLayout{rec_plan::kParamType, kRecPlanRecord,
                                        NullTextRule::kAnyNull};

}  // namespace

RecPlan::RecPlan() : m_records(rec_plan::kRecordSize) {}

std::string RecPlan::GetAll(bool defaults) {
  FieldContext ctx;
  ctx.page = this;
  // ctx.page is what lets SmartWritten and SetSmartSwitch reach SmartFlag.
  std::string answer = ListGetAll(LoginHandle(), kRecPlanLayout, m_records, defaults, ctx);
  if (answer == "err") {
    // Nothing from a failed get stays cached as the base of a later set.
    m_records.Clear();
    return answer;
  }
  for (size_t i = 0; i < m_records.Count(); ++i) {
    // The get's own answer does not depend on the flag, so latching it after ListGetAll changes
    // nothing in this answer.
    if (m_records.At(i)[kSmartSwitchAt] != 0) m_smart = 1;
  }
  return answer;
}

int RecPlan::SetAll(const ParamText& text) {
  FieldContext ctx;
  ctx.page = this;
  return ListSetAll(LoginHandle(), kRecPlanLayout, m_records, text, ctx);
}
