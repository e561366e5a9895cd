#include "base/device_reports.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <span>
#include <vector>

#include "base/device_connection.h"
#include "base/protocol.h"
#include "base/record_json.h"
#include "base/report_records.h"
#include "platform/daded/DaDed.h"

namespace {

using K = RecordFieldKind;
using record_field::Bits;
using record_field::Many;
using record_field::Num;

constexpr size_t kAlarmRecordSize = 616;
constexpr size_t kShortAlarmRecordSize = 32;

// Alarm reports, long record (GetAlarmChns set).
constexpr RecordField kAlarmFields[] = {
    Num("Channel", 0, K::kU32),         Num("Status", 4, K::kS32),
    Num("AlarmTime", 8, K::kTime),      Num("ProtocolType", 20, K::kU32),
    Num("Abilities", 24, K::kU32),      Num("AlarmType", 100, K::kU32),
    Num("IPCDevTypeFlag", 92, K::kU32), Num("MsgValidFlagIPCWeb", 96, K::kU8),
    Bits("bBoxEnable", 99, 0, 1),       Bits("bBoxDisplay", 99, 1, 1),
};
constexpr RecordField kShortAlarmFields[] = {
    Num("Channel", 0, K::kU32),        Num("Status", 4, K::kS32),
    Num("AlarmTime", 8, K::kTime),     Num("ProtocolType", 16, K::kU32),
    Num("Abilities", 20, K::kU32),     Num("AlarmType", 24, K::kU32),
    Num("IPCDevTypeFlag", 28, K::kU8), Num("MsgValidFlagIPCWeb", 29, K::kU8),
};
// Recording state (190), long record.
constexpr RecordField kRecordingFields[] = {
    Num("Channel", 0, K::kU32),    Num("Status", 4, K::kS32),
    Num("AlarmTime", 8, K::kTime), Num("RecState", 16, K::kS8),
    Num("CurRecType", 17, K::kS8), Num("Schedule", 18, K::kS8),
    Num("RecEnable", 19, K::kS8),  Num("ProtocolType", 20, K::kU32),
    Num("Abilities", 24, K::kU32), Num("IPCDevTypeFlag", 92, K::kU32),
    Num("InputNum", 97, K::kU8),   Num("OutputNum", 98, K::kU8),
    Num("bChnMode", 552, K::kU8),
};
// Recording state (190), short record of a class-3 device.
constexpr RecordField kShortRecordingFields[] = {
    Num("Channel", 0, K::kU32),    Num("Status", 4, K::kS32),
    Num("AlarmTime", 8, K::kTime), Num("ProtocolType", 16, K::kU32),
    Num("Abilities", 20, K::kU32), Num("IPCDevTypeFlag", 28, K::kU8),
};
// Report 113.
constexpr RecordField kTimeFields[] = {
    Num("times", 4, K::kS32),  Num("Year", 8, K::kU16), Num("Month", 10, K::kU8),
    Num("Day", 11, K::kU8),    Num("Hour", 12, K::kU8), Num("Minute", 13, K::kU8),
    Num("Second", 14, K::kU8),
};
// Report 203.
constexpr RecordField kPositionFields[] = {
    Num("pos", 0, K::kU8),
    Num("status", 1, K::kU8),
};
// Report 207.
constexpr RecordField kRecStateFields[] = {
    Num("Channel", 0, K::kU32),
    Num("Status", 4, K::kU32),
    Num("AlarmTime", 8, K::kTime),
    Num("RecState", 16, K::kS8),
};
// Report 212.
constexpr RecordField kRecordFields[] = {
    Num("Type", 0, K::kU32),
    Num("AlarmTime", 4, K::kTime),
    Num("ChannelNum", 12, K::kU32),
    Num("RecordStatus", 16, K::kU8),
    Num("AllChanRecState", 20, K::kU32),
};
// Report 213.
constexpr RecordField kDiskFields[] = {
    Num("HddStatus", 0, K::kU8),
    Many("HddSN", 4, K::kText, 32),
    Num("AlarmTime", 36, K::kTime),
};
// Report 252.
constexpr RecordField kStreamFields[] = {
    Num("curStreamNum", 2, K::kU8),
};
// Report 253.
constexpr RecordField kZoomFocusFields[] = {
    Num("ChannelMask", 4, K::kU32), Num("curZoomValue", 8, K::kU32),
    Num("zoomStep", 12, K::kU32),   Num("curFocusValue", 16, K::kU32),
    Num("focusStep", 20, K::kU32),  Num("autoFocusState", 24, K::kU8),
};
// Report 258.
constexpr RecordField kLiveControlFields[] = {
    Num("chn", 4, K::kU32),
    Num("FloodLightMode", 8, K::kU8),
    Num("FloodLightValue", 9, K::kU8),
    Num("AudioAlarmSwitch", 10, K::kU8),
    Num("FlashLight", 11, K::kU8),
    Num("LineOutVolume", 12, K::kU8),
};

static_assert(record_field::FitRecord(kAlarmFields, kAlarmRecordSize));
static_assert(record_field::FitRecord(kRecordingFields, kAlarmRecordSize));
static_assert(record_field::FitRecord(kShortAlarmFields, kShortAlarmRecordSize));
static_assert(record_field::FitRecord(kShortRecordingFields, kShortAlarmRecordSize));
static_assert(sizeof(DaDedAlarmReportRecord) == kAlarmRecordSize);
static_assert(sizeof(DaDedAlarmReportShortRecord) == kShortAlarmRecordSize);
static_assert(offsetof(DaDedAlarmReportRecord, recState) == 16);
static_assert(offsetof(DaDedAlarmReportRecord, protocolType) == 20);
static_assert(offsetof(DaDedAlarmReportRecord, channelMaskExt) == 28);
static_assert(offsetof(DaDedAlarmReportRecord, stateExt) == 60);
static_assert(offsetof(DaDedAlarmReportRecord, ipcDevTypeFlag) == 92);
static_assert(offsetof(DaDedAlarmReportRecord, boxFlags) == 99);
static_assert(offsetof(DaDedAlarmReportRecord, alarmType) == 100);
static_assert(offsetof(DaDedAlarmReportRecord, chnMode) == 552);
static_assert(offsetof(DaDedAlarmReportShortRecord, protocolType) == 16);
static_assert(offsetof(DaDedAlarmReportShortRecord, alarmType) == 24);
static_assert(offsetof(DaDedAlarmReportShortRecord, msgValidFlagIpcWeb) == 29);

struct RecordLayout {
  size_t size;
  std::span<const RecordField> fields;
};

template <size_t N>
constexpr RecordLayout Layout(size_t size, const RecordField (&fields)[N]) {
  return {size, std::span<const RecordField>(fields, N)};
}

constexpr RecordLayout kTimeReport = Layout(sizeof(DaDedTimeReportRecord), kTimeFields);
constexpr RecordLayout kPositionReport = Layout(sizeof(DaDedPosReportRecord), kPositionFields);
constexpr RecordLayout kRecStateReport = Layout(sizeof(DaDedRecStateReportRecord), kRecStateFields);
constexpr RecordLayout kRecordReport = Layout(sizeof(DaDedRecordReportRecord), kRecordFields);
constexpr RecordLayout kDiskReport = Layout(sizeof(DaDedDiskReportRecord), kDiskFields);
constexpr RecordLayout kStreamReport = Layout(sizeof(DaDedStreamReportRecord), kStreamFields);
constexpr RecordLayout kZoomFocusReport =
    Layout(sizeof(DaDedZoomFocusReportRecord), kZoomFocusFields);
constexpr RecordLayout kLiveControlReport =
    Layout(sizeof(DaDedLiveControlReportRecord), kLiveControlFields);
static_assert(record_field::FitRecord(kTimeFields, sizeof(DaDedTimeReportRecord)) &&
              record_field::FitRecord(kPositionFields, sizeof(DaDedPosReportRecord)) &&
              record_field::FitRecord(kRecStateFields, sizeof(DaDedRecStateReportRecord)) &&
              record_field::FitRecord(kRecordFields, sizeof(DaDedRecordReportRecord)) &&
              record_field::FitRecord(kDiskFields, sizeof(DaDedDiskReportRecord)) &&
              record_field::FitRecord(kStreamFields, sizeof(DaDedStreamReportRecord)) &&
              record_field::FitRecord(kZoomFocusFields, sizeof(DaDedZoomFocusReportRecord)) &&
              record_field::FitRecord(kLiveControlFields, sizeof(DaDedLiveControlReportRecord)));
static_assert(sizeof(DaDedTimeReportRecord) == 528 && sizeof(DaDedPosReportRecord) == 4 &&
              sizeof(DaDedRecStateReportRecord) == 20 && sizeof(DaDedRecordReportRecord) == 32 &&
              sizeof(DaDedDiskReportRecord) == 44 && sizeof(DaDedStreamReportRecord) == 16 &&
              sizeof(DaDedZoomFocusReportRecord) == 56 &&
              sizeof(DaDedLiveControlReportRecord) == 72);

// The delivered bytes; a null pointer counts as an empty delivery.
struct Delivery {
  const uint8_t* bytes;
  size_t length;
};

// The record at its fixed size: zeros past a short delivery, a long one cut.
std::vector<uint8_t> CopyRecord(const Delivery& in, size_t size) {
  std::vector<uint8_t> record(size, 0);
  if (in.length) std::memcpy(record.data(), in.bytes, std::min(in.length, size));
  return record;
}

template <class Record>
Record CopyStruct(const Delivery& in, size_t offset = 0, size_t limit = sizeof(Record)) {
  Record record{};
  if (offset < in.length) {
    const size_t n = std::min({in.length - offset, limit, sizeof(Record)});
    std::memcpy(&record, in.bytes + offset, n);
  }
  return record;
}

Json::Value Convert(const Delivery& in, size_t size, std::span<const RecordField> fields) {
  Json::Value object(Json::objectValue);
  RecordFieldsToJson(fields, CopyRecord(in, size), &object);
  return object;
}

Json::Value Convert(const Delivery& in, const RecordLayout& layout) {
  return Convert(in, layout.size, layout.fields);
}

bool IsAlarmReport(uint32_t type) {
  switch (type) {
    case 187:
    case 191:
    case 192:
    case 215:
    case 216:
    case 218:
    case 251:
    case 272:
      return true;
    default:
      return false;
  }
}

// Channel c of the 616-byte record's masks: channels 0-31 in the word at
// base, the others in the eight words at extBase.
bool ChannelBit(std::span<const uint8_t> record, size_t base, size_t extBase, int c) {
  const uint32_t word =
      c < 32 ? ReadRecordU32(record, base) : ReadRecordU32(record, extBase + 4 * ((c - 32) / 32));
  return ((word >> ((c < 32 ? c : c - 32) % 32)) & 1u) != 0;
}

// Channel states (189) of a class-6 device: {"ch","state"} per masked channel.
Json::Value ChannelStates(const Delivery& in, int channelCount) {
  const std::vector<uint8_t> record = CopyRecord(in, kAlarmRecordSize);
  Json::Value list(Json::arrayValue);
  for (int c = 0; c < channelCount; ++c) {
    if (!ChannelBit(record, 0, 28, c)) continue;
    Json::Value element(Json::objectValue);
    element["ch"] = c;
    element["state"] = ChannelBit(record, 4, 60, c) ? 1 : 0;
    list.append(std::move(element));
  }
  return list;
}

// Channel modes (259): every masked channel with the record's one mode byte.
Json::Value ChannelModes(const Delivery& in, int channelCount) {
  const std::vector<uint8_t> record = CopyRecord(in, kAlarmRecordSize);
  const Json::UInt mode = ReadRecordU8(record, 552);
  Json::Value list(Json::arrayValue);
  for (int c = 0; c < channelCount; ++c) {
    if (!ChannelBit(record, 0, 28, c)) continue;
    Json::Value element(Json::objectValue);
    element["Channel"] = c;
    element["bChnMode"] = mode;
    list.append(std::move(element));
  }
  Json::Value data(Json::objectValue);
  data["arrChMode"] = std::move(list);
  return data;
}

Json::Value StatusReport(const Delivery& in, int deviceClass) {
  const auto record = CopyStruct<DaDedStatusReportRecord>(in);
  Json::Value data = StatusReportToJson(record);
  if (deviceClass == 6) {
    data["OldVer"] = true;
    data["NewVer"] = true;
    data["DevType"] = true;
    data["VersFlag"] = static_cast<Json::UInt>(record.ftpNewVersFlag);
  }
  return data;
}

// One record per channel, each at the stride that the first record's size
// word gives. Only bytes inside the delivery are read: a record cut by the
// end reads zeros in its tail, and the list stops at the first record that
// would start at or past the end. Without a size (0) there is no record.
Json::Value ChannelReport(const Delivery& in, int channelCount) {
  const auto first = CopyStruct<DaDedChannelReportRecord>(in);
  const uint64_t stride = first.size;
  Json::Value list;
  if (stride == 0) return list;
  for (int i = 0; i < channelCount; ++i) {
    const uint64_t start = stride * static_cast<uint64_t>(i);
    if (start >= in.length) break;
    const auto record = CopyStruct<DaDedChannelReportRecord>(in, static_cast<size_t>(start),
                                                             static_cast<size_t>(stride));
    list.append(ChannelReportToJson(record));
  }
  return list;  // null when no record was there
}

}  // namespace

DeviceReport ConvertDeviceReport(int type, const void* data, size_t length,
                                 const DeviceReportContext& context) {
  const uint32_t message = static_cast<uint32_t>(type) & 0xFFFFu;
  const Delivery in{static_cast<const uint8_t*>(data), data ? length : 0};
  const int channelCount = std::clamp(context.channelCount, 0, 255);
  DeviceReport report;
  if (IsAlarmReport(message)) {
    if (context.deviceClass != 4 && !(context.deviceClass == 6 && message == 272)) {
      report.send = false;
      return report;
    }
    report.data = context.getAlarmChns ? Convert(in, kAlarmRecordSize, kAlarmFields)
                                       : Convert(in, kShortAlarmRecordSize, kShortAlarmFields);
    return report;
  }
  switch (message) {
    case 113:
      report.data = Convert(in, kTimeReport);
      break;
    case 189:
      report.requestStatus = true;
      if (context.deviceClass == 6) report.data = ChannelStates(in, channelCount);
      break;
    case 190:
      if (context.getAlarmChns) {
        report.data = Convert(in, kAlarmRecordSize, kRecordingFields);
      } else if (context.deviceClass == 3) {
        // One level deeper than every other report: the page reads it so.
        report.data["Data"] = Convert(in, kShortAlarmRecordSize, kShortRecordingFields);
      }
      break;
    case 203:
      report.data = Convert(in, kPositionReport);
      break;
    case 207:
      report.data = Convert(in, kRecStateReport);
      break;
    case 212:
      report.data = Convert(in, kRecordReport);
      break;
    case 213:
      report.data = Convert(in, kDiskReport);
      break;
    case 252:
      report.data = Convert(in, kStreamReport);
      break;
    case 253:
      report.data = Convert(in, kZoomFocusReport);
      break;
    case 258:
      report.data = Convert(in, kLiveControlReport);
      break;
    case 259:
      report.data = ChannelModes(in, channelCount);
      break;
    case DADED_REPORT_STATUS:
      report.data = StatusReport(in, context.deviceClass);
      break;
    case DADED_REPORT_CHANNELS:
      report.data = ChannelReport(in, channelCount);
      break;
    default:
      break;  // 205, 206 and every report without a conversion: "Data":null
  }
  return report;
}

int OnDeviceMessage(int type, const void* data, unsigned int length, void* user) {
  auto* connection = static_cast<CDeviceConnection*>(user);
  if (!connection) return 1;
  try {
    DeviceReportContext context;
    context.deviceClass = connection->DeviceClass();
    context.channelCount = connection->ChannelCount();
    context.getAlarmChns = (connection->DeviceInfo().flags247 & DADED_INFO_247_GET_ALARM_CHNS) != 0;
    DeviceReport report = ConvertDeviceReport(type, data, length, context);
    if (report.requestStatus) {
      DaDedSimpleCmdRequest cmd{};
      cmd.mainCmd = DADED_CMD_REPORT_SUBSCRIBE;
      cmd.subCmd = DADED_REPORT_STATUS;
      DaDedSimpleCmd(connection->LoginHandle(), &cmd);
    }
    if (report.send) {
      connection->Notify(static_cast<int32_t>(static_cast<uint32_t>(type) & 0xFFFFu),
                         kEventDeviceReport, std::move(report.data));
    }
  } catch (...) {
    // A callback thread of the device library must never unwind into it.
  }
  return 1;
}
