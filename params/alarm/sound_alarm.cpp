#include "params/alarm/sound_alarm.h"

namespace {

using namespace fields;

// One kind in bit 0; a set writes every cell as 0 or 1.
constexpr ScheduleKind kSoundKinds[] = {{"Sound", "SoundLo", "SoundHi", 0}};
constexpr ScheduleLayout kSoundSchedule =
    MakeScheduleLayout(SlotWidth::kByte, kSoundKinds, ScheduleWrite::kAssign);

// 21 to 23, 360 to 407 and 442 to 663 are reserved and sent back as they came.
constexpr FieldDesc kFields[] = {
    U8("AudioAlarmSwitch", 8),
    U8("RiseSwitch", 9),
    U8("SoundIntensity", 10),
    U8("RiseSensitivity", 11),
    U8("DeclineSensitivity", 12),
    U8("DeclineSwitch", 13),
    U8("AlarmOut", 14),
    U8("AlarmOutTime", 15),
    U8("RecordSwitch", 16),
    U8("RecordDelayTime", 17),
    U8("EmailLink", 18),
    U8("FtpUploadSwitch", 19),
    U8("AudioInputEnable", 20),
    Schedule(24, kSoundSchedule),
    // 256 channel bits; missing words write 0.
    U32("RecordChannel", 408).Array(8).Read(FieldRead::kLow32OfReal),
    U8("ShowMessage", 440),
    U8("FullScreen", 441),
};
constexpr RecordTable kRecord = RecordOf(kFields, SoundAlarm::kRecordSize);
constexpr ListPageLayout kLayout{SoundAlarm::kPageCode, kRecord, NullTextRule::kExactNullOnly};

}  // namespace

SoundAlarm::SoundAlarm() : ListPageBase(kLayout) {}
