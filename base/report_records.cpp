#include "base/report_records.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>

#include "base/record_json.h"

namespace {

using K = RecordFieldKind;
using record_field::Many;
using record_field::Num;

constexpr RecordField kStatusReportFields[] = {
    Num("AlarmTime", 0, K::kTime),
    Num("RecordEnable", 8, K::kU32),
    Num("RecordStatus", 12, K::kU32),
    Num("MotionEnable", 16, K::kU32),
    Num("MotionStatus", 20, K::kU32),
    Many("MotionStatusExt", 384, K::kU32Array, 8),
    Num("IOEnable", 24, K::kU32),
    Num("IOStatus", 28, K::kU32),
    Many("IOStatusExt", 416, K::kU32Array, 8),
    Num("VLossStatus", 32, K::kU32),
    Many("HddStatus", 36, K::kU8Array, 8),
    Many("RecordAllStatus", 300, K::kU8Array, 32),
    Many("RecordAllStatusExt", 448, K::kU8Rows, 8),
    Num("PirEnable", 1408, K::kU32),
    Num("PirStatus", 1412, K::kU32),
    Many("PIRStatusExt", 704, K::kU32Array, 8),
    Many("SmokeStatusExt", 736, K::kU32Array, 8),
    Num("FtpNewVersFlag", 332, K::kU8),
    Num("AudioStatus", 336, K::kU32),
    Num("IntelligentStatus", 372, K::kU32),
    Num("CameraCoverSwitch", 376, K::kU32),
    Num("CameraCoverState", 380, K::kU32),
    // The page expects 256 entries; the device sends 128.
    Many("PageIntelligentChn", 768, K::kU8Array, 128, 256),
    Many("InputNum", 896, K::kU8Array, 256),
    Many("OutputNum", 1152, K::kU8Array, 256),
    Num("IntelligentChnStatus", 344, K::kU32),
    Many("IntelligentChnStatusExt", 348, K::kU32Array, 6),
    Num("zeroChSwitch", 335, K::kU8),
};

constexpr RecordField kChannelReportFields[] = {
    Num("DevTypeH", 12, K::kU32),         Num("DevTypeL", 8, K::kU32),
    Many("CurChnName", 16, K::kText, 20), Num("CurChnState", 36, K::kS8),
    Num("RecState", 37, K::kS8),          Num("CurRecType", 38, K::kS8),
    Num("MDState", 39, K::kS8),           Num("IOState", 40, K::kS8),
    Num("VLossState", 41, K::kS8),        Num("HddState", 42, K::kS8),
    Num("MDSchedule", 43, K::kS8),        Num("AlarmSchedule", 44, K::kS8),
    Num("ChannelNum", 45, K::kU8),        Num("IPCDevTypeFlag", 46, K::kU8),
    Num("ProtocolType", 48, K::kU32),     Num("Abilities", 52, K::kU32),
    Num("chnMode", 184, K::kS8),
};

static_assert(std::size(kStatusReportFields) == 28);
static_assert(std::size(kChannelReportFields) == 17);
static_assert(record_field::FitRecord(kStatusReportFields, sizeof(DaDedStatusReportRecord)));
static_assert(record_field::FitRecord(kChannelReportFields, sizeof(DaDedChannelReportRecord)));

#define KY_AT(type, member, offset) static_assert(offsetof(type, member) == (offset), #member)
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
#undef KY_AT

template <class Record>
std::span<const uint8_t> BytesOf(const Record& record) {
  return {reinterpret_cast<const uint8_t*>(&record), sizeof record};
}

}  // namespace

Json::Value StatusReportToJson(const DaDedStatusReportRecord& record) {
  Json::Value object(Json::objectValue);
  RecordFieldsToJson(kStatusReportFields, BytesOf(record), &object);
  return object;
}

Json::Value ChannelReportToJson(const DaDedChannelReportRecord& record) {
  Json::Value object(Json::objectValue);
  RecordFieldsToJson(kChannelReportFields, BytesOf(record), &object);
  return object;
}
