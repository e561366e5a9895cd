#include "params/channel/rec_plan_ipc.h"

#include "params/channel/rec_plan_record.h"

namespace {

using namespace fields;

// Rebuilt in this order: bits 3 to 6 of every slot byte end up 0.
constexpr ScheduleKind kByteKinds[] = {
    {"Normal", "NormalLo", "NormalHi", 0},
    {"Motion", "MotionLo", "MotionHi", 1},
    {"Alarm", "AlarmLo", "AlarmHi", 2},
    {"Pir", "PirLo", "PirHi", 7},
};
constexpr ScheduleLayout kByteSchedule =
    MakeScheduleLayout(SlotWidth::kByte, kByteKinds, ScheduleWrite::kRebuild, ScheduleForm::kFlat);
// Sound alone: every word becomes bit 6 or 0.
constexpr ScheduleKind kWordKinds[] = {{"Sound", "SoundLo", "SoundHi", 6}};
constexpr ScheduleLayout kWordSchedule =
    MakeScheduleLayout(SlotWidth::kWord, kWordKinds, ScheduleWrite::kRebuild, ScheduleForm::kFlat);

// The smart fields are neither shown nor touched.
constexpr FieldDesc kFields[] = {
    Schedule(rec_plan::kSlotBytesAt, kByteSchedule),
    Schedule(rec_plan::kSlotWordsAt, kWordSchedule),
};
constexpr RecordTable kRecord = RecordOf(kFields, rec_plan::kRecordSize);
constexpr ListPageLayout kLayout{rec_plan::kParamType, kRecord, NullTextRule::kAnyNull};

}  // namespace

RecPlanIPC::RecPlanIPC() : ListPageBase(kLayout) {}
