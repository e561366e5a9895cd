/*
 * Gets and sets each channel's intelligent recording schedule inside the record-plan records,
 * using ListGetAll and ListSetAll with m_records as the cache. The schedule sits either in a table
 * of slot bytes, at bit 3, or in a table of slot words, at bit 0. InSlotBytes picks the layout on
 * every call from the live connection, so a get and a later set use the same table only while the
 * device stays the same.
 */
#include "params/channel/intelligent_plan.h"

#include "base/device_connection.h"
#include "params/channel/rec_plan_record.h"
#include "params/core/page_patterns.h"

namespace {

using namespace fields;

constexpr uint8_t kUiTypeWordTable = '2';
constexpr int32_t kByteTableClass = 6;

// "IntelligentLow", unlike the record schedule page's "IntelligentLo".
constexpr ScheduleKind kIntelligentPlanByteKinds[] = {
    {"Intelligent", "IntelligentLow", "IntelligentHi", 3}};
constexpr ScheduleLayout kIntelligentPlanByteSchedule =
    MakeScheduleLayout(SlotWidth::kByte, kIntelligentPlanByteKinds, ScheduleWrite::kMerge);
constexpr ScheduleKind kIntelligentPlanWordKinds[] = {
    {"Intelligent", "IntelligentLow", "IntelligentHi", 0}};
constexpr ScheduleLayout kIntelligentPlanWordSchedule =
    MakeScheduleLayout(SlotWidth::kWord, kIntelligentPlanWordKinds, ScheduleWrite::kMerge);

constexpr FieldDesc kByteFields[] = {
    Schedule(rec_plan::kSlotBytesAt, kIntelligentPlanByteSchedule)};
constexpr RecordTable kByteRecord = RecordOf(kByteFields, rec_plan::kRecordSize);
constexpr ListPageLayout kByteLayout{rec_plan::kParamType, kByteRecord, NullTextRule::kAnyNull};

constexpr FieldDesc kWordFields[] = {
    Schedule(rec_plan::kSlotWordsAt, kIntelligentPlanWordSchedule)};
constexpr RecordTable kWordRecord = RecordOf(kWordFields, rec_plan::kRecordSize);
constexpr ListPageLayout kWordLayout{rec_plan::kParamType, kWordRecord, NullTextRule::kAnyNull};

}  // namespace

IntelligentPlan::IntelligentPlan() : m_records(rec_plan::kRecordSize) {}

bool IntelligentPlan::InSlotBytes() const {
  const CDeviceConnection* connection = Connection();
  // Without a connection the word layout is used.
  if (connection == nullptr) return false;
  // The byte table is chosen only for device class 6 whose uiType is not '2'; every other device
  // gets the word table.
  return connection->DeviceInfo().uiType != kUiTypeWordTable &&
         connection->DeviceClass() == kByteTableClass;
}

std::string IntelligentPlan::GetAll(bool defaults) {
  std::string answer =
      ListGetAll(LoginHandle(), InSlotBytes() ? kByteLayout : kWordLayout, m_records, defaults);
  // Dropping the cache on failure means a later set cannot start from records of an earlier
  // successful get.
  if (answer == "err") m_records.Clear();
  return answer;
}

int IntelligentPlan::SetAll(const ParamText& text) {
  return ListSetAll(LoginHandle(), InSlotBytes() ? kByteLayout : kWordLayout, m_records, text);
}
