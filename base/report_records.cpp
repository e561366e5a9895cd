/*
 * Describes the device's report records to the generic field code: each table lists a JSON key,
 * byte offset and kind for one record struct, and StructOf binds it to that struct's size as an
 * exported RecordTable. Two custom hooks cover what the plain kinds cannot, a time written as one
 * text and a channel list padded to 256 entries. Compile-time checks tie the tables to the structs
 * by pinning chosen member offsets, whole sizes and the field counts of the two largest tables.
 * StatusReportToJson and ChannelReportToJson turn one record into a Json::Value through
 * FieldsToJson.
 */
#include "base/report_records.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <span>

#include "base/le_bytes.h"

namespace {

using namespace fields;

// An SdkTime (year, month, day, hour, minute, second) as its text.
void SdkTimeToJson(const FieldDesc& desc, std::span<const uint8_t> bytes, Json::Value& object,
                   const FieldContext&) {
  // Year as a 16-bit little-endian value in bytes 0 and 1, then month, day, hour, minute and
  // second one byte each in bytes 2 to 6, zero-padded and joined by hyphens; 40 bytes hold the
  // longest result, a five-digit year and five three-digit bytes.
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d-%02d-%02d-%02d",
                static_cast<int>(LoadLe16(bytes.data())), bytes[2], bytes[3], bytes[4], bytes[5],
                bytes[6]);
  object[desc.key] = text;
}
// Any table holding a Time or the channel-bytes hook has a custom field, so FieldsToJsonText
// writes it through the tree.
constexpr CustomField kSdkTime{SdkTimeToJson, nullptr};

constexpr FieldDesc Time(const char* key, uint32_t offset) {
  // Spans sizeof(DaDedSdkTime) bytes, of which the hook reads the first seven.
  return Custom(key, offset, sizeof(DaDedSdkTime), kSdkTime);
}

// The page expects an entry for each of 256 channels; the device sends 128.
void AllChannelBytesToJson(const FieldDesc& desc, std::span<const uint8_t> bytes,
                           Json::Value& object, const FieldContext&) {
  Json::Value list(Json::arrayValue);
  // Always 256 entries; indexes at or past bytes.size() are written as 0.
  for (size_t k = 0; k < 256; ++k) list.append(k < bytes.size() ? Json::UInt{bytes[k]} : 0u);
  object[desc.key] = std::move(list);
}
constexpr CustomField kAllChannelBytes{AllChannelBytesToJson, nullptr};

// Entries are not in offset order; the writer sorts keys anyway. The asserted offsets lay the
// extension block end to end: MotionStatusExt 384 plus 8×4 is 416 (IOStatusExt), plus 32 is 448
// (RecordAllStatusExt), plus 8 rows of 32 is 704 (PIRStatusExt), then 736, 768 (128 channel
// bytes), 896 and 1152 (256 bytes each), reaching 1408 (PirEnable).
constexpr FieldDesc kStatusReportFields[] = {
    Time("AlarmTime", 0),
    U32("RecordEnable", 8),
    U32("RecordStatus", 12),
    U32("MotionEnable", 16),
    U32("MotionStatus", 20),
    U32("MotionStatusExt", 384).Array(8),
    U32("IOEnable", 24),
    U32("IOStatus", 28),
    U32("IOStatusExt", 416).Array(8),
    U32("VLossStatus", 32),
    U8("HddStatus", 36).Array(8),
    U8("RecordAllStatus", 300).Array(32),
    U8("RecordAllStatusExt", 448).Array(32).Rows(8),
    U32("PirEnable", 1408),
    U32("PirStatus", 1412),
    U32("PIRStatusExt", 704).Array(8),
    U32("SmokeStatusExt", 736).Array(8),
    U8("FtpNewVersFlag", 332),
    U32("AudioStatus", 336),
    U32("IntelligentStatus", 372),
    U32("CameraCoverSwitch", 376),
    U32("CameraCoverState", 380),
    Custom("PageIntelligentChn", 768, 128, kAllChannelBytes),
    U8("InputNum", 896).Array(256),
    U8("OutputNum", 1152).Array(256),
    U32("IntelligentChnStatus", 344),
    U32("IntelligentChnStatusExt", 348).Array(6),
    U8("zeroChSwitch", 335),
};

// DevTypeH is listed first but reads the higher offset; the I8 fields write signed numbers, and
// CurChnName is text of at most 20 bytes, ending at its first zero.
constexpr FieldDesc kChannelReportFields[] = {
    U32("DevTypeH", 12),   U32("DevTypeL", 8),       Text("CurChnName", 16, 20),
    I8("CurChnState", 36), I8("RecState", 37),       I8("CurRecType", 38),
    I8("MDState", 39),     I8("IOState", 40),        I8("VLossState", 41),
    I8("HddState", 42),    I8("MDSchedule", 43),     I8("AlarmSchedule", 44),
    U8("ChannelNum", 45),  U8("IPCDevTypeFlag", 46), U32("ProtocolType", 48),
    U32("Abilities", 52),  I8("chnMode", 184),
};

// Sized by DaDedAlarmReportRecord (616 bytes); the two Bits fields share byte 99 and each writes 0
// or 1, from mask 0x01 and mask 0x02.
constexpr FieldDesc kAlarmFields[] = {
    U32("Channel", 0),
    I32("Status", 4),
    Time("AlarmTime", 8),
    U32("ProtocolType", 20),
    U32("Abilities", 24),
    U32("AlarmType", 100),
    U32("IPCDevTypeFlag", 92),
    U8("MsgValidFlagIPCWeb", 96),
    Bits("bBoxEnable", 99, 1, 0x01),
    Bits("bBoxDisplay", 99, 1, 0x02),
};
// The 32-byte short form moves ProtocolType, Abilities and AlarmType down to 16, 20 and 24 and
// keeps IPCDevTypeFlag as one byte at 28.
constexpr FieldDesc kShortAlarmFields[] = {
    U32("Channel", 0),        I32("Status", 4),
    Time("AlarmTime", 8),     U32("ProtocolType", 16),
    U32("Abilities", 20),     U32("AlarmType", 24),
    U8("IPCDevTypeFlag", 28), U8("MsgValidFlagIPCWeb", 29),
};
// Recording state (190) in the alarm records.
constexpr FieldDesc kRecordingFields[] = {
    U32("Channel", 0),    I32("Status", 4),          Time("AlarmTime", 8), I8("RecState", 16),
    I8("CurRecType", 17), I8("Schedule", 18),        I8("RecEnable", 19),  U32("ProtocolType", 20),
    U32("Abilities", 24), U32("IPCDevTypeFlag", 92), U8("InputNum", 97),   U8("OutputNum", 98),
    U8("bChnMode", 552),
};
// Reads the same 32-byte short alarm struct as kShortAlarmFields, with fewer keys.
constexpr FieldDesc kShortRecordingFields[] = {
    U32("Channel", 0),       I32("Status", 4),     Time("AlarmTime", 8),
    U32("ProtocolType", 16), U32("Abilities", 20), U8("IPCDevTypeFlag", 28),
};
// times is a signed 32-bit value at offset 4; a 16-bit year and single-byte calendar fields
// follow, inside a 528-byte record.
constexpr FieldDesc kTimeFields[] = {
    I32("times", 4), U16("Year", 8),   U8("Month", 10),  U8("Day", 11),
    U8("Hour", 12),  U8("Minute", 13), U8("Second", 14),
};
constexpr FieldDesc kPositionFields[] = {U8("pos", 0), U8("status", 1)};
constexpr FieldDesc kRecStateFields[] = {
    U32("Channel", 0),
    U32("Status", 4),
    Time("AlarmTime", 8),
    I8("RecState", 16),
};
constexpr FieldDesc kRecordFields[] = {
    U32("Type", 0),         Time("AlarmTime", 4),       U32("ChannelNum", 12),
    U8("RecordStatus", 16), U32("AllChanRecState", 20),
};
// HddSN is up to 32 bytes of text from offset 4, ending early at a zero; AlarmTime follows right
// after at 36.
constexpr FieldDesc kDiskFields[] = {
    U8("HddStatus", 0),
    Text("HddSN", 4, 32),
    Time("AlarmTime", 36),
};
// Only byte 2 of the 16-byte stream record is written.
constexpr FieldDesc kStreamFields[] = {U8("curStreamNum", 2)};
constexpr FieldDesc kZoomFocusFields[] = {
    U32("ChannelMask", 4),    U32("curZoomValue", 8), U32("zoomStep", 12),
    U32("curFocusValue", 16), U32("focusStep", 20),   U8("autoFocusState", 24),
};
constexpr FieldDesc kLiveControlFields[] = {
    U32("chn", 4),
    U8("FloodLightMode", 8),
    U8("FloodLightValue", 9),
    U8("AudioAlarmSwitch", 10),
    U8("FlashLight", 11),
    U8("LineOutVolume", 12),
};

// Pins the field counts of the two largest tables, so adding or dropping an entry means updating
// these checks too.
static_assert(std::size(kStatusReportFields) == 28);
static_assert(std::size(kChannelReportFields) == 17);

// The tables read by offset; each struct must agree where it names the field.
#define KY_AT(type, member, offset) static_assert(offsetof(type, member) == (offset), #member)
// offsetof confirms the named member sits at the offset its table reads; the member name is the
// failure message.
KY_AT(DaDedStatusReportRecord, recordEnable, 8);
KY_AT(DaDedStatusReportRecord, motionStatus, 20);
KY_AT(DaDedStatusReportRecord, vLossStatus, 32);
KY_AT(DaDedStatusReportRecord, hddStatus, 36);
KY_AT(DaDedStatusReportRecord, recordAllStatus, 300);
KY_AT(DaDedStatusReportRecord, ftpNewVersFlag, 332);
KY_AT(DaDedStatusReportRecord, zeroChSwitch, 335);
KY_AT(DaDedStatusReportRecord, audioStatus, 336);
KY_AT(DaDedStatusReportRecord, intelligentChnStatusExt, 348);
KY_AT(DaDedStatusReportRecord, cameraCoverState, 380);
KY_AT(DaDedStatusReportRecord, motionStatusExt, 384);
KY_AT(DaDedStatusReportRecord, ioStatusExt, 416);
KY_AT(DaDedStatusReportRecord, recordAllStatusExt, 448);
KY_AT(DaDedStatusReportRecord, pirStatusExt, 704);
KY_AT(DaDedStatusReportRecord, smokeStatusExt, 736);
KY_AT(DaDedStatusReportRecord, pageIntelligentChn, 768);
KY_AT(DaDedStatusReportRecord, inputNum, 896);
KY_AT(DaDedStatusReportRecord, outputNum, 1152);
KY_AT(DaDedStatusReportRecord, pirEnable, 1408);
KY_AT(DaDedStatusReportRecord, pirStatus, 1412);
KY_AT(DaDedChannelReportRecord, devTypeL, 8);
KY_AT(DaDedChannelReportRecord, devTypeH, 12);
KY_AT(DaDedChannelReportRecord, curChnName, 16);
KY_AT(DaDedChannelReportRecord, curChnState, 36);
KY_AT(DaDedChannelReportRecord, alarmSchedule, 44);
KY_AT(DaDedChannelReportRecord, ipcDevTypeFlag, 46);
KY_AT(DaDedChannelReportRecord, protocolType, 48);
KY_AT(DaDedChannelReportRecord, chnMode, 184);
KY_AT(DaDedAlarmReportRecord, recState, 16);
KY_AT(DaDedAlarmReportRecord, protocolType, 20);
KY_AT(DaDedAlarmReportRecord, channelMaskExt, 28);
KY_AT(DaDedAlarmReportRecord, stateExt, 60);
KY_AT(DaDedAlarmReportRecord, ipcDevTypeFlag, 92);
KY_AT(DaDedAlarmReportRecord, boxFlags, 99);
KY_AT(DaDedAlarmReportRecord, alarmType, 100);
// kRecordingFields reads bChnMode at this offset, since that table is sized by
// DaDedAlarmReportRecord.
KY_AT(DaDedAlarmReportRecord, chnMode, 552);
KY_AT(DaDedAlarmReportShortRecord, protocolType, 16);
KY_AT(DaDedAlarmReportShortRecord, alarmType, 24);
KY_AT(DaDedAlarmReportShortRecord, msgValidFlagIpcWeb, 29);
#undef KY_AT
// These are the sizes StructOf binds the tables to, so a changed struct size fails here first.
static_assert(sizeof(DaDedAlarmReportRecord) == 616 && sizeof(DaDedAlarmReportShortRecord) == 32);
static_assert(sizeof(DaDedTimeReportRecord) == 528 && sizeof(DaDedPosReportRecord) == 4 &&
              sizeof(DaDedRecStateReportRecord) == 20 && sizeof(DaDedRecordReportRecord) == 32 &&
              sizeof(DaDedDiskReportRecord) == 44 && sizeof(DaDedStreamReportRecord) == 16 &&
              sizeof(DaDedZoomFocusReportRecord) == 56 &&
              sizeof(DaDedLiveControlReportRecord) == 72);

template <class Record>
std::span<const uint8_t> BytesOf(const Record& record) {
  // A view over the record's own bytes, sized by the struct, that lives only as long as the
  // record.
  return {reinterpret_cast<const uint8_t*>(&record), sizeof record};
}

Json::Value ToJson(const RecordTable& table, std::span<const uint8_t> record) {
  // Starts as an empty object, so the result is an object even when no field is written.
  Json::Value object(Json::objectValue);
  FieldsToJson(table, record, object);
  return object;
}

}  // namespace

// A field past its record stops the build here.
const RecordTable kStatusReportRecord =
    StructOf(kStatusReportFields, sizeof(DaDedStatusReportRecord));
const RecordTable kChannelReportRecord =
    StructOf(kChannelReportFields, sizeof(DaDedChannelReportRecord));
const RecordTable kAlarmReportRecord = StructOf(kAlarmFields, sizeof(DaDedAlarmReportRecord));
const RecordTable kAlarmReportShortRecord =
    StructOf(kShortAlarmFields, sizeof(DaDedAlarmReportShortRecord));
// Recording reports share the alarm structs, so the recording tables take the alarm record sizes.
const RecordTable kRecordingReportRecord =
    StructOf(kRecordingFields, sizeof(DaDedAlarmReportRecord));
const RecordTable kRecordingReportShortRecord =
    StructOf(kShortRecordingFields, sizeof(DaDedAlarmReportShortRecord));
const RecordTable kTimeReportRecord = StructOf(kTimeFields, sizeof(DaDedTimeReportRecord));
const RecordTable kPositionReportRecord = StructOf(kPositionFields, sizeof(DaDedPosReportRecord));
const RecordTable kRecStateReportRecord =
    StructOf(kRecStateFields, sizeof(DaDedRecStateReportRecord));
const RecordTable kRecordReportRecord = StructOf(kRecordFields, sizeof(DaDedRecordReportRecord));
const RecordTable kDiskReportRecord = StructOf(kDiskFields, sizeof(DaDedDiskReportRecord));
const RecordTable kStreamReportRecord = StructOf(kStreamFields, sizeof(DaDedStreamReportRecord));
const RecordTable kZoomFocusReportRecord =
    StructOf(kZoomFocusFields, sizeof(DaDedZoomFocusReportRecord));
const RecordTable kLiveControlReportRecord =
    StructOf(kLiveControlFields, sizeof(DaDedLiveControlReportRecord));

// Builds the tree directly; FieldsToJsonText would also take the tree path for this table because
// of its custom fields.
Json::Value StatusReportToJson(const DaDedStatusReportRecord& record) {
  return ToJson(kStatusReportRecord, BytesOf(record));
}

// The channel table has no custom fields, so FieldsToJsonText could write it directly; this
// function still builds the tree.
Json::Value ChannelReportToJson(const DaDedChannelReportRecord& record) {
  return ToJson(kChannelReportRecord, BytesOf(record));
}
