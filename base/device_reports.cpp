#include "base/device_reports.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <span>
#include <vector>

#include "base/device_connection.h"
#include "base/le_bytes.h"
#include "base/protocol.h"
#include "base/report_records.h"
#include "platform/daded/DaDed.h"
#include "platform/sys/diag_log.h"

namespace {

constexpr size_t kAlarmRecordSize = sizeof(DaDedAlarmReportRecord);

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

// The record at its table's size, as the page's object.
Json::Value Convert(const Delivery& in, const RecordTable& table) {
  Json::Value object(Json::objectValue);
  FieldsToJson(table, CopyRecord(in, table.size), object);
  return object;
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
  const size_t at = c < 32 ? base : extBase + 4 * static_cast<size_t>((c - 32) / 32);
  const uint32_t word = LoadLe32(record.data() + at);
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
  const Json::UInt mode = record[offsetof(DaDedAlarmReportRecord, chnMode)];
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
    report.data = Convert(in, context.getAlarmChns ? kAlarmReportRecord : kAlarmReportShortRecord);
    return report;
  }
  switch (message) {
    case 113:
      report.data = Convert(in, kTimeReportRecord);
      break;
    case 189:
      report.requestStatus = true;
      if (context.deviceClass == 6) report.data = ChannelStates(in, channelCount);
      break;
    case 190:
      if (context.getAlarmChns) {
        report.data = Convert(in, kRecordingReportRecord);
      } else if (context.deviceClass == 3) {
        // One level deeper than every other report: the page reads it so.
        report.data["Data"] = Convert(in, kRecordingReportShortRecord);
      }
      break;
    case 203:
      report.data = Convert(in, kPositionReportRecord);
      break;
    case 207:
      report.data = Convert(in, kRecStateReportRecord);
      break;
    case 212:
      report.data = Convert(in, kRecordReportRecord);
      break;
    case 213:
      report.data = Convert(in, kDiskReportRecord);
      break;
    case 252:
      report.data = Convert(in, kStreamReportRecord);
      break;
    case 253:
      report.data = Convert(in, kZoomFocusReportRecord);
      break;
    case 258:
      report.data = Convert(in, kLiveControlReportRecord);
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
    kyplat::LogCaught("device-report-callback");
    // A callback thread of the device library must never unwind into it.
  }
  return 1;
}
