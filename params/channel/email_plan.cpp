#include "params/channel/email_plan.h"

#include "base/le_bytes.h"
#include "params/core/page_patterns.h"
#include "params/core/param_json.h"

namespace {

using namespace fields;

constexpr int32_t kEmailPlanParamType = 578;

// Several kinds share the "Alarm" keys; bit 5 is reported twice but written
// from "Pir" alone. Rebuilt in this order, so bit 7 is cleared by every set.
constexpr ScheduleKind kKinds[] = {
    {"Motion", "MotionLo", "MotionHi", 0},  {"Alarm", "AlarmLo", "AlarmHi", 1},
    {"QOREvent", "EventLo", "EventHi", 2},  {"Intelli", "IntelliLo", "IntelliHi", 3},
    {"QORAlarm1", "AlarmLo", "AlarmHi", 4}, {"QORAlarm2", "AlarmLo", "AlarmHi", 5, true},
    {"QORAlarm3", "AlarmLo", "AlarmHi", 6}, {"Pir", "PirLo", "PirHi", 5},
};
constexpr ScheduleLayout kSchedule =
    MakeScheduleLayout(SlotWidth::kByte, kKinds, ScheduleWrite::kRebuild);
constexpr FieldDesc kEmailPlanItemFields[] = {Schedule(8, kSchedule)};
constexpr RecordTable kEmailPlanItem = RecordOf(kEmailPlanItemFields, EmailPlan::kRecordSize);

// Each slot byte is written as 0 or 1; 340 on is the device's and goes back
// as received.
constexpr ScheduleKind kEventKinds[] = {{"Event", "EventLo", "EventHi", 0}};
constexpr ScheduleLayout kEventSchedule =
    MakeScheduleLayout(SlotWidth::kByte, kEventKinds, ScheduleWrite::kAssign);
constexpr FieldDesc kEmailPlanBlockFields[] = {Schedule(4, kEventSchedule)};
constexpr RecordTable kEmailPlanBlock = RecordOf(kEmailPlanBlockFields, EmailPlan::kBlockSize);

}  // namespace

EmailPlan::EmailPlan() : m_records(kRecordSize) {}

std::string EmailPlan::GetAll(bool defaults) {
  m_block.fill(0);
  const ParamValues values = defaults ? ParamValues::kFactoryDefaults : ParamValues::kCurrent;
  if (!QueryParamRecords(LoginHandle(), kEmailPlanParamType, m_records, m_block, values)) {
    m_block.fill(0);
    m_records.Clear();
    return "err";
  }
  Json::Value all;
  if (!RecordsToJsonArray(kEmailPlanItem, m_records, {}, all)) return "err";
  for (Json::Value& element : all) {
    if (!FieldsToJson(kEmailPlanBlock, m_block, element)) return "err";
  }
  return WriteParamJson(all);
}

int EmailPlan::SetAll(const ParamText& text) {
  SetPlan plan = CheckSetText(text, m_records.Count(), NullTextRule::kAnyNull);
  if (plan.action == SetAction::kReject) return 0;
  std::array<uint8_t, kBlockSize> block = m_block;
  if (plan.action == SetAction::kApply) {
    // Without elements the table stays as the last get received it.
    if (plan.elements.size() > 0 && !JsonToFields(kEmailPlanBlock, plan.elements[0], block))
      return 0;
    if (!ApplyJsonArray(kEmailPlanItem, plan.elements, m_records)) return 0;
  }
  StoreLe32(block.data(), kBlockSize);
  m_block = block;
  return SetParamRecords(LoginHandle(), kEmailPlanParamType, m_block, &m_records) ? 1 : 0;
}
