#include "params/channel/channel_records.h"

#include <array>
#include <cstdio>
#include <span>

#include "base/le_bytes.h"
#include "params/channel/encode_fields.h"
#include "params/channel/rec_plan_record.h"

namespace {

using namespace fields;

// ---- privacy masks (509) ----

constexpr uint32_t kCoverModeAt = 8;  // bits 2-3: 0 rectangles, 1 block bitmap, 2 and 3 neither
constexpr uint32_t kCoverMasksAt = 12;
constexpr uint32_t kCoverAreaCount = 8;
constexpr uint32_t kCoverAreaSize = 24;
constexpr uint32_t kCoverBitmapSize = 48;

uint8_t MaskMode(std::span<const uint8_t> record) {
  return record.size() > kCoverModeAt ? static_cast<uint8_t>((record[kCoverModeAt] >> 2) & 3u)
                                      : 0xFF;
}
bool RectangleMode(std::span<const uint8_t> record, const FieldContext&) {
  return MaskMode(record) == 0;
}
bool BlockMode(std::span<const uint8_t> record, const FieldContext&) {
  return MaskMode(record) == 1;
}

// The key of the mode a channel does not use is still answered, all zeros.
void ZeroAreasToJson(const FieldDesc& desc, std::span<const uint8_t>, Json::Value& object,
                     const FieldContext&) {
  Json::Value areas(Json::arrayValue);
  for (uint32_t k = 0; k < kCoverAreaCount; ++k) {
    Json::Value area(Json::objectValue);
    for (const char* key : {"CoverSwitch", "x", "y", "w", "h"}) area[key] = 0;
    areas.append(std::move(area));
  }
  object[desc.key] = std::move(areas);
}
void ZeroBitmapToJson(const FieldDesc& desc, std::span<const uint8_t>, Json::Value& object,
                      const FieldContext&) {
  Json::Value bytes(Json::arrayValue);
  for (uint32_t i = 0; i < kCoverBitmapSize; ++i) bytes.append(0);
  object[desc.key] = std::move(bytes);
}
constexpr CustomField kZeroAreas{ZeroAreasToJson, nullptr};
constexpr CustomField kZeroBitmap{ZeroBitmapToJson, nullptr};

// The first u32 of an area is reserved.
constexpr FieldDesc kCoverAreaFields[] = {
    I32("CoverSwitch", 4), I32("x", 8), I32("y", 12), I32("w", 16), I32("h", 20),
};
constexpr RecordTable kCoverArea = StructOf(kCoverAreaFields, kCoverAreaSize);

// A set never changes the mode: it writes the mask data of the mode the
// channel has. Sizes and channel words go back as delivered.
constexpr FieldDesc kVideoCoverFields[] = {
    Bits("VideoCoverSwitch", kCoverModeAt, 1, 0x03).Read(FieldRead::kAsUInt),
    Bits("ShelterMode", kCoverModeAt, 1, 0x0C).GetOnly(),
    U8("VideoCoverNum", 9).GetOnly(),
    // Areas beyond the given array keep their values.
    Object("VideoCoverArea", kCoverMasksAt, kCoverArea)
        .Array(kCoverAreaCount)
        .KeepAbsent()
        .GetIf(RectangleMode)
        .SetIf(RectangleMode),
    Custom("VideoCoverArea", kCoverMasksAt, kCoverAreaCount* kCoverAreaSize, kZeroAreas)
        .GetIf(BlockMode),
    // Missing entries (and a missing array) clear the bitmap.
    U8("regionSonix", kCoverMasksAt)
        .Array(kCoverBitmapSize)
        .Read(FieldRead::kAsUInt)
        .GetIf(BlockMode)
        .SetIf(BlockMode),
    Custom("regionSonix", kCoverMasksAt, kCoverBitmapSize, kZeroBitmap).GetIf(RectangleMode),
};

// ---- main stream encoding (570) ----

// 4 to 7 and 124 to 131 are reserved and go back as they came.
constexpr auto kMainEncodeFields = encode_fields::MainStreamFields();

// ---- sub stream encoding (571) ----

constexpr auto kSubEncodeFields = JoinFields(encode_fields::CommonEncodeFields(0),
                                             std::array<FieldDesc, 1>{U8("VideoSwitch", 116)});

// ---- snapshot settings (598) ----

// Three 12-byte resolution entries each, read only; 4 to 7, 13, 16 to 19 and
// 92 on are reserved and go back as received.
constexpr uint32_t kResolutionStride = 12;
constexpr FieldDesc kCaptureSetFields[] = {
    U8("ChnEnable", 8),
    U8("ManualEnable", 9),
    U8("StreamType", 10),
    U8("NormalCapInterv", 11),
    U8("AlarmCapInterv", 12),
    U8("AlarmCapEncIndex", 14).KeepAbsent(),
    U8("AlarmCapQuality", 15).KeepAbsent(),
    U16("MainResolutionWidth", 20).Array(3, kResolutionStride).GetOnly(),
    U16("MainResolutionHeight", 22).Array(3, kResolutionStride).GetOnly(),
    U16("SubResolutionWidth", 56).Array(3, kResolutionStride).GetOnly(),
    U16("SubResolutionHeight", 58).Array(3, kResolutionStride).GetOnly(),
};

// ---- snapshot schedule (599) ----

// Rebuilt in this order, so bits 4 to 6 are cleared by every set.
constexpr ScheduleKind kCaptureKinds[] = {
    {"Normal", "NormalLo", "NormalHi", 0},
    {"Motion", "MotionLo", "MotionHi", 1},
    {"Intelligent", "IntelligentLo", "IntelligentHi", 3},
    {"Alarm", "AlarmLo", "AlarmHi", 2},
    {"Pir", "PirLo", "PirHi", 7},
};
constexpr ScheduleLayout kCaptureSchedule =
    MakeScheduleLayout(SlotWidth::kByte, kCaptureKinds, ScheduleWrite::kRebuild);

// 4 to 7 and 344 on are reserved and go back as received.
constexpr FieldDesc kCaptureJhFields[] = {Schedule(8, kCaptureSchedule)};

// ---- channel overview (701) ----

constexpr uint32_t kStreamsAt = 10;    // the stream flags; the columns follow
constexpr uint32_t kStreamsSize = 73;  // up to the last frame rate (82)

// Offsets inside the stream bytes (record offset - kStreamsAt).
constexpr size_t kWidthsAt = 48 - kStreamsAt;
constexpr size_t kHeightsAt = 56 - kStreamsAt;
constexpr size_t kBitRatesAt = 64 - kStreamsAt;
constexpr size_t kFrameRatesAt = 80 - kStreamsAt;

// "1920 x 1080,25Fps,4096Kbps" for a stream whose flag is set, else 0.
void StreamsToJson(const FieldDesc&, std::span<const uint8_t> bytes, Json::Value& object,
                   const FieldContext&) {
  static const char* const kKeys[] = {"Mainstream", "Substream", "Mobilestream"};
  for (size_t s = 0; s < 3; ++s) {
    if (((bytes[0] >> s) & 1u) == 0) {
      object[kKeys[s]] = 0;
      continue;
    }
    char text[64];
    std::snprintf(
        text, sizeof text, "%u x %u,%uFps,%uKbps", unsigned{LoadLe16(&bytes[kWidthsAt + 2 * s])},
        unsigned{LoadLe16(&bytes[kHeightsAt + 2 * s])}, unsigned{bytes[kFrameRatesAt + s]},
        unsigned{LoadLe32(&bytes[kBitRatesAt + 4 * s])});
    object[kKeys[s]] = text;
  }
}
constexpr CustomField kStreams{StreamsToJson, nullptr};

constexpr FieldDesc kChnInfoFields[] = {
    U8("ChnStatus", 8),
    Bits("MotionDetection", 9, 1, 0x01),
    Bits("PrivacyZone", 9, 1, 0x02),
    Custom("Streams", kStreamsAt, kStreamsSize, kStreams),
    Text("ChnAlias", 12, 36),
    U8("NewChnAliasFlag", 95),
    Text("ExtendChnAliasMask", 96, 64),
};

// ---- recording status (702) ----

// Width and height as one text, "1920 x 1080".
void GetResolution(const FieldDesc& desc, std::span<const uint8_t> bytes, Json::Value& object,
                   const FieldContext&) {
  char text[32];
  std::snprintf(text, sizeof text, "%d x %d", static_cast<int>(LoadLe16(bytes.data())),
                static_cast<int>(LoadLe16(bytes.data() + 2)));
  object[desc.key] = text;
}
constexpr CustomField kResolution{GetResolution, nullptr};

constexpr FieldDesc kRecInfoFields[] = {
    U8("RecStatus", 8),
    U8("RecType", 9),
    U8("Fps", 10),
    U32("Bitrate", 12),
    Custom("Resolution", 16, 4, kResolution),
    U8("RecStreamMode", 20),
    U8("RecordSwitch", 21),
};

// ---- IP channel record schedule ----

// Rebuilt in this order: bits 3 to 6 of every slot byte end up 0.
constexpr ScheduleKind kIpcByteKinds[] = {
    {"Normal", "NormalLo", "NormalHi", 0},
    {"Motion", "MotionLo", "MotionHi", 1},
    {"Alarm", "AlarmLo", "AlarmHi", 2},
    {"Pir", "PirLo", "PirHi", 7},
};
constexpr ScheduleLayout kIpcByteSchedule = MakeScheduleLayout(
    SlotWidth::kByte, kIpcByteKinds, ScheduleWrite::kRebuild, ScheduleForm::kFlat);
// Sound alone: every word becomes bit 6 or 0.
constexpr ScheduleKind kIpcWordKinds[] = {{"Sound", "SoundLo", "SoundHi", 6}};
constexpr ScheduleLayout kIpcWordSchedule = MakeScheduleLayout(
    SlotWidth::kWord, kIpcWordKinds, ScheduleWrite::kRebuild, ScheduleForm::kFlat);

// The smart fields are neither shown nor touched.
constexpr FieldDesc kRecPlanIpcFields[] = {
    Schedule(rec_plan::kSlotBytesAt, kIpcByteSchedule),
    Schedule(rec_plan::kSlotWordsAt, kIpcWordSchedule),
};

// ---- monitor outputs (807) ----

// Numbers are read as unsigned; missing array entries write 0. 86 and 87 are
// reserved and go back as received.
constexpr FieldDesc kVideoOutputFields[] = {
    U32("UseMask", 4).Array(4).GetOnly(),
    U32("ResolutionMask", 20).Array(4).GetOnly(),
    U32("SplitModeMask", 36).Array(4).GetOnly(),
    U32("OutputDevFlag", 52).GetOnly(),
    U32("AutoSEQTime", 56).Array(4).Read(FieldRead::kAsUInt),
    U8("SeqSplitMode", 72).Array(4).Read(FieldRead::kAsUInt),
    U8("resolution", 76).Array(4).Read(FieldRead::kAsUInt),
    U8("transparency", 80).Array(4).Read(FieldRead::kAsUInt),
    U8("HDMIOverscan", 84).Read(FieldRead::kAsUInt),
    U8("HideNCD", 85).Read(FieldRead::kAsUInt).KeepAbsent(),
};

// ---- audio (581) ----

// 8, 9 and 12 on are reserved and go back as received.
constexpr FieldDesc kVoiceCtrlFields[] = {
    U8("VoiceCtrl", 4),    U8("MicInVolume", 5),      U8("LineOutVolume", 6),
    U8("AdecEncoding", 7), U8("AudioSampleRate", 10), U8("AudioSampleEnable", 11).GetOnly(),
};

// ---- zero channel (601) ----

// Numbers are read as unsigned; 75 to 79 and 336 on are reserved and go back
// as received.
constexpr FieldDesc kZeroChannelFields[] = {
    Text("ChnName", 4, 64),
    U8("Position", 68).Read(FieldRead::kAsUInt),
    U8("fps", 69).Read(FieldRead::kAsUInt),
    U8("resolution", 70).Read(FieldRead::kAsUInt),
    U8("zeroChnSwitch", 71).Read(FieldRead::kAsUInt),
    U8("bitrate", 72).Read(FieldRead::kAsUInt),
    U8("SplitMode", 73).Read(FieldRead::kAsUInt),
    U8("DwellTime", 74).Read(FieldRead::kAsUInt),
    U8("ChnList", 80).Array(256).Read(FieldRead::kAsUInt),
};

}  // namespace

const RecordTable kVideoCoverRecord = StructOf(kVideoCoverFields, 204);
const RecordTable kMainEncodeRecord = RecordOf(kMainEncodeFields, encode_fields::kEncodeRecordSize);
const RecordTable kSubEncodeRecord = RecordOf(kSubEncodeFields, encode_fields::kEncodeRecordSize);
const RecordTable kCaptureSetRecord = RecordOf(kCaptureSetFields, 344);
const RecordTable kCaptureJhRecord = RecordOf(kCaptureJhFields, 392);
const RecordTable kChnInfoRecord = StructOf(kChnInfoFields, 160);
const RecordTable kRecInfoRecord = RecordOf(kRecInfoFields, 32);
const RecordTable kRecPlanIpcRecord = RecordOf(kRecPlanIpcFields, rec_plan::kRecordSize);
const RecordTable kVideoOutputBlock = StructOf(kVideoOutputFields, 88);
const RecordTable kVoiceCtrlBlock = StructOf(kVoiceCtrlFields, 24);
const RecordTable kZeroChannelBlock = StructOf(kZeroChannelFields, 352);
