#include "params/alarm/alarm_records.h"

#include <array>

#include "base/device_connection.h"
#include "params/alarm/alarm_outputs.h"
#include "params/core/param_base.h"

namespace {

using namespace fields;

// Numbers are read as signed integers into the field's width unless a read
// rule says otherwise; absent keys write 0 unless kept. Reserved bytes go
// back as they came.

// ---- the detection area of the motion, PIR and flood light records ----

// 200 bytes that hold either a grid of cells or up to four rectangles. Both
// forms are answered from the same bytes; a set writes only the form that
// the record's "MbRow" selects (200 to 202: rectangles), which the set never
// changes.
constexpr uint32_t kAreaBytes = 200;
constexpr uint8_t kFirstRectMbRow = 200;
constexpr uint8_t kLastRectMbRow = 202;

constexpr FieldDesc kAlarmRecordsRectFields[] = {I16("x", 0), I16("y", 2), I16("w", 4),
                                                 I16("h", 6)};
constexpr RecordTable kAlarmRecordsRect = StructOf(kAlarmRecordsRectFields, 8);

// Missing entries and values write 0.
constexpr FieldDesc kRectRegionFields[] = {
    U8("MotionNum", 0).Array(4),
    Object("Rect", 4, kAlarmRecordsRect).Array(4),
    U8("Sensitivities", 36).Array(4),
};
constexpr RecordTable kRectRegion = StructOf(kRectRegionFields, 40);

// "BlockRegion": 200 cells, of which a set writes as many as its array
// holds; "RectRegion" over the first 40 of the same bytes.
template <uint32_t kMbRowAt>
constexpr std::array<FieldDesc, 2> DetectionArea(uint32_t offset) {
  return {{
      U8("BlockRegion", offset)
          .Array(kAreaBytes)
          .KeepAbsent()
          .SetIf(ByteOutsideRange<kMbRowAt, kFirstRectMbRow, kLastRectMbRow>),
      Object("RectRegion", offset, kRectRegion)
          .SetIf(ByteInRange<kMbRowAt, kFirstRectMbRow, kLastRectMbRow>),
  }};
}

// ---- motion (516) and PIR (723) ----

constexpr uint32_t kMotionMbRowAt = 52;

// What the two records share: all up to 279, and the 256-channel linkage
// from 312.
constexpr std::array kMotionHead{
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
    U8("MbRow", kMotionMbRowAt).GetOnly(),
    U8("MbCol", 53).GetOnly(),
    U8("AlarmOut", 54),
    U8("AlarmOutTime", 55),
    U8("AlarmOutManager", 56).Array(16).CountFrom(kAlarmOutSlot).OmitEmpty(),
};
constexpr std::array kMotionLinkageTail{
    U8("FtpLink", 272),
    U8("PushSwitch", 273),
    U8("WirelessAlarmSensor", 274),
    U8("LlluminationRing", 275),
    U8("AudioAlert", 276),
    U8("AudioSelect", 277),
    U8("AlarmDurationTime", 278),
    U8("CloudNotify", 279),
    U32("RecordChannel_EX", 312).Array(8).Read(FieldRead::kLow32OfReal),
    U8("AlarmOutManagerEx", 344).Array(32).Rows(3).Read(FieldRead::kAsUInt),
};
constexpr auto kMotionLinkage =
    JoinFields(JoinFields(kMotionHead, DetectionArea<kMotionMbRowAt>(72)), kMotionLinkageTail);

constexpr std::array kMotionOwn{
    U8("Pirflag", 280).GetOnly(), U8("SensitivityExNight", 281), U8("onlySDexit", 282).GetOnly(),
    U8("sendToFTP", 283),         U8("LightLinkage", 284),       U8("LoudSpeaker", 285),
    U8("Distance", 286),          U8("PageBit", 287).GetOnly(),  U8("FtpVideoLink", 288),
};
constexpr auto kMotionFields = JoinFields(kMotionLinkage, kMotionOwn);

constexpr FieldDesc kAlarmRecordsPointFields[] = {U16("x", 0).Read(FieldRead::kAsUInt),
                                                  U16("y", 2).Read(FieldRead::kAsUInt)};
constexpr RecordTable kAlarmRecordsPoint = StructOf(kAlarmRecordsPointFields, 4);

// 281, 282 and 286 to 311 are reserved here.
constexpr std::array kPirOwn{
    U8("PIRFlag", 280).GetOnly(),
    U8("LightLinkage", 283),
    U8("LoudSpeaker", 284),
    U8("FtpVideoLink", 285),
    // As many points as the array holds.
    Object("DetectArea", 440, kAlarmRecordsPoint).Array(8).KeepAbsent(),
};
constexpr auto kPirFields = JoinFields(kMotionLinkage, kPirOwn);

// ---- sensor inputs (518) ----

// Words are read as a real cut to its low 32 bits; 4 to 7 and 75 to 135
// are reserved.
constexpr FieldDesc kSensorAlarmFields[] = {
    U32("StructSize", 0).GetOnly(),
    U8("AlarmOut", 9),
    U8("AlarmOutTime", 10),
    U8("BuzzerMooTime", 11),
    U8("Record", 36),
    U8("FullScreen", 19),
    U8("IoAlarmSet", 8),
    U32("RecordChannel", 12).Read(FieldRead::kLow32OfReal),
    U8("RecordDelayTime", 16),
    U8("SendEmail", 18),
    U8("ShowMessage", 17),
    U8("AlarmIO", 37),
    U8("FtpLink", 38),
    U8("PushSwitch", 72),
    U8("c2CloudNotify", 39).KeepAbsent(),  // older pages do not know the key
    U8("sendToFTP", 73),
    // Shown only for more than one output, yet a set writes the outputs the
    // last get counted (a single output's entry from an absent key: 0).
    U8("AlarmOutManager", 20).Array(16).CountFrom(kAlarmOutSlot).GetIf(MoreThanOneAlarmOutput),
    U32("RecordChannel_EX", 40).Array(8).Read(FieldRead::kLow32OfReal),
    U8("FtpVideoLink", 74),
};

constexpr int32_t kSensorClass4 = 4;
constexpr int32_t kSensorClass4Type = 531;
constexpr int32_t kSensorType = 518;

// ---- flood light (838) ----

constexpr uint32_t kFloodMbRowAt = 13;

// One kind in bit 0; a set writes every cell as 0 or 1.
constexpr ScheduleKind kFloodKinds[] = {{"Flood", "FloodLo", "FloodHi", 0}};
constexpr ScheduleLayout kFloodSchedule =
    MakeScheduleLayout(SlotWidth::kByte, kFloodKinds, ScheduleWrite::kAssign);

// 352 to 399 and 607 to 623 are reserved.
constexpr std::array kFloodLightHead{
    U8("BrightTime", 8),        U8("FloodLightMode", 9),   U8("FloodLightValue", 10),
    U8("FloodLightSwitch", 11), U8("StrobeFrequency", 12), U8("MbRow", kFloodMbRowAt).GetOnly(),
    U8("MbCol", 14).GetOnly(),  U8("Sensitivity", 15),     Schedule(16, kFloodSchedule),
};
constexpr std::array kFloodLightTail{
    U8("AlarmOutTime", 600),  U8("RecordDelayTime", 601), U8("EmailLink", 602),
    U8("RecordSwitch", 603),  U8("AlarmOut", 604),        U8("SensitivityExNight", 605),
    U8("loudAlarmLink", 606),
};
constexpr auto kFloodLightFields =
    JoinFields(JoinFields(kFloodLightHead, DetectionArea<kFloodMbRowAt>(400)), kFloodLightTail);

// ---- sound alarm (861) ----

// One kind in bit 0; a set writes every cell as 0 or 1.
constexpr ScheduleKind kSoundKinds[] = {{"Sound", "SoundLo", "SoundHi", 0}};
constexpr ScheduleLayout kSoundSchedule =
    MakeScheduleLayout(SlotWidth::kByte, kSoundKinds, ScheduleWrite::kAssign);

// 21 to 23, 360 to 407 and 442 to 663 are reserved.
constexpr FieldDesc kSoundAlarmFields[] = {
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

// ---- lens cover (592) ----

// 18 to 23 and 56 to 71 are reserved.
constexpr FieldDesc kLensShadeFields[] = {
    U8("ODSwitch", 8),
    U8("Sensitivity", 9),
    U8("EmailLink", 10),
    U8("FtpLink", 11),
    U8("Alarmout", 12),
    U8("LatchTime", 13),
    U8("sendToFTP", 14),
    U8("RecordDelayTime", 15),
    U8("ShowMessage", 16),
    U8("FullScreen", 17),
    // 256 channel bits; missing words write 0.
    U32("RecordChannel", 24).Array(8).Read(FieldRead::kLow32OfReal),
};

// ---- analytics display options (708) ----

// 4 to 7 and 37 on are reserved. The page never sets, so every field is read
// only.
constexpr FieldDesc kShowIntellFields[] = {
    U32("FunSwitchDisplay", 8).GetOnly(), U32("RecordDisplay", 12).GetOnly(),
    U32("EmailDisplay", 16).GetOnly(),    U32("AlarmOutDisplay", 20).GetOnly(),
    U32("AlramDisplay", 24).GetOnly(),    U32("InCountDisplay", 28).GetOnly(),
    U32("OutCountDisplay", 32).GetOnly(), U8("SceneDisplay", 36).GetOnly(),
};

}  // namespace

const RecordTable kMotionRecord = RecordOf(kMotionFields, 440);
const RecordTable kPirRecord = RecordOf(kPirFields, 472);
const RecordTable kSensorAlarmRecord = RecordOf(kSensorAlarmFields, 136);
const RecordTable kFloodLightRecord = RecordOf(kFloodLightFields, 624);
const RecordTable kSoundAlarmRecord = RecordOf(kSoundAlarmFields, 664);
const RecordTable kLensShadeRecord = RecordOf(kLensShadeFields, 72);
const RecordTable kShowIntellRecord = RecordOf(kShowIntellFields, 288);

int32_t SensorAlarmType(const CParamBase& page) {
  const CDeviceConnection* connection = page.Connection();
  return connection != nullptr && connection->DeviceClass() == kSensorClass4 ? kSensorClass4Type
                                                                             : kSensorType;
}
