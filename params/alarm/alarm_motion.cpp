/*
 * Describes the video motion detection record as a table of named fields at byte offsets within a
 * 440-byte record. The table and the page code go to ListPageBase through one layout, so the base
 * class does the reading and writing. Gets convert records with a context holding the device's
 * alarm output count, which bounds the "AlarmOutManager" entries. The block and rectangle region
 * descriptors both start at byte 72 and cover the same bytes.
 */
#include "params/alarm/alarm_motion.h"

#include "params/alarm/alarm_outputs.h"
#include "params/alarm/motion_area.h"

namespace {

using namespace fields;

// Kept as one constant so that the "MbRow" field and both region descriptors refer to the same
// byte.
constexpr uint32_t kMbRowAt = 52;

// Numbers are read as signed integers into the field's width unless a read
// rule says otherwise; absent keys write 0 unless kept.
constexpr FieldDesc kFields[] = {
    U8("Sensitivity", 8),
    U8("ChnSwitch", 9),
    U8("SendEmail", 10),
    U8("BuzzerMooTime", 11),
    U32("RecordChannel", 12).Read(FieldRead::kLow32OfReal),
    U8("RecordDelayTime", 16),
    U8("Record", 17),
    U8("ShowMessage", 18),
    U8("FullScreen", 19),
    U8("RegionSetting", 20).Array(32).Read(FieldRead::kAsUInt).KeepAbsent(),
    U8("MbRow", kMbRowAt).GetOnly(),
    U8("MbCol", 53).GetOnly(),
    U8("AlarmOut", 54),
    U8("AlarmOutTime", 55),
    U8("AlarmOutManager", 56).Array(16).CountFrom(kAlarmOutSlot).OmitEmpty(),
    motion_area::BlockRegion<kMbRowAt>(72),
    motion_area::RectRegion<kMbRowAt>(72),
    U8("FtpLink", 272),
    U8("PushSwitch", 273),
    U8("WirelessAlarmSensor", 274),
    U8("LlluminationRing", 275),
    U8("AudioAlert", 276),
    U8("AudioSelect", 277),
    U8("AlarmDurationTime", 278),
    U8("CloudNotify", 279),
    U8("Pirflag", 280).GetOnly(),
    U8("SensitivityExNight", 281),
    U8("onlySDexit", 282).GetOnly(),
    U8("sendToFTP", 283),
    U8("LightLinkage", 284),
    U8("LoudSpeaker", 285),
    U8("Distance", 286),
    U8("PageBit", 287).GetOnly(),
    U8("FtpVideoLink", 288),
    U32("RecordChannel_EX", 312).Array(8).Read(FieldRead::kLow32OfReal),
    U8("AlarmOutManagerEx", 344).Array(32).Rows(3).Read(FieldRead::kAsUInt),
};
// Binds the field list to the 440-byte record size that the device sends for each channel.
constexpr RecordTable kRecord = RecordOf(kFields, AlarmMotion::kRecordSize);
constexpr ListPageLayout kLayout{AlarmMotion::kPageCode, kRecord, NullTextRule::kExactNullOnly};

}  // namespace

AlarmMotion::AlarmMotion() : ListPageBase(kLayout) {}

std::string AlarmMotion::GetChannel(int channel) { return GetCachedChannel(channel); }

// Without this context the alarm output count slot keeps its default, and the "AlarmOutManager"
// array is not sized by the device's outputs.
FieldContext AlarmMotion::MakeGetContext() const { return AlarmOutputContext(*this); }
