#include "params/channel/capture_jh.h"

namespace {

using namespace fields;

// Rebuilt in this order, so bits 4 to 6 are cleared by every set.
constexpr ScheduleKind kKinds[] = {
    {"Normal", "NormalLo", "NormalHi", 0},
    {"Motion", "MotionLo", "MotionHi", 1},
    {"Intelligent", "IntelligentLo", "IntelligentHi", 3},
    {"Alarm", "AlarmLo", "AlarmHi", 2},
    {"Pir", "PirLo", "PirHi", 7},
};
constexpr ScheduleLayout kSchedule =
    MakeScheduleLayout(SlotWidth::kByte, kKinds, ScheduleWrite::kRebuild);

// 4 to 7 and 344 on are reserved and go back as received.
constexpr FieldDesc kFields[] = {Schedule(8, kSchedule)};
constexpr RecordTable kRecord = RecordOf(kFields, CaptureJh::kRecordSize);
constexpr ListPageLayout kLayout{CaptureJh::kPageCode, kRecord, NullTextRule::kAnyNull};

}  // namespace

CaptureJh::CaptureJh() : ListPageBase(kLayout) {}
