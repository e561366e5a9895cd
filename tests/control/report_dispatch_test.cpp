// Device reports delivered straight to the message callback of a connection
// that a test control is attached to: which reports become which events.
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/device_connection.h"
#include "base/device_reports.h"
#include "platform/daded/DaDedTestControl.h"
#include "tests/control/records_test_support.h"
#include "tests/support/control_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the record's in-memory bytes exactly as laid out, at their full sizeof length. The
// 616-byte long alarm record later in the file comes from this.
template <class Record>
Bytes BytesOf(const Record& record) {
  const auto* p = reinterpret_cast<const uint8_t*>(&record);
  return Bytes(p, p + sizeof record);
}

// The event as the page receives it, from a readable text in any key order.
std::string Event(int subType, const std::string& data) {
  // The expected data is parsed and written back with the same writer the control uses, so events
  // can be compared as whole strings. If the expectation does not parse, the returned text can
  // never match an event, and the failure shows the bad text. The text "null" gives a null Data
  // value.
  Json::Value value;
  if (!Json::Reader().parse(data, value)) return "bad expectation: " + data;
  Json::Value event(Json::objectValue);
  event["MainType"] = 3;
  event["SubType"] = subType;
  event["Data"] = value;
  return report_test::Write(event);
}

// The six leading fields appear, zero-padded and joined by hyphens, in kTimeText. The seventh
// field does not appear in the text form.
constexpr DaDedSdkTime kTime{2023, 1, 2, 3, 4, 5, 0};
constexpr char kTimeText[] = "\"2023-01-02-03-04-05\"";

// A long alarm record with every field set, so each expected text shows which fields a report form
// keeps and which it drops.
DaDedAlarmReportRecord LongAlarm() {
  DaDedAlarmReportRecord r{};
  r.channel = 5;
  r.status = -2;
  r.alarmTime = kTime;
  r.recState = -1;
  r.curRecType = 2;
  r.schedule = 3;
  r.recEnable = 1;
  r.protocolType = 0x80000001u;
  r.abilities = 7;
  r.ipcDevTypeFlag = 9;
  r.msgValidFlagIpcWeb = 1;
  r.inputNum = 4;
  r.outputNum = 2;
  r.boxFlags = 0x02;
  r.alarmType = 11;
  r.chnMode = 6;
  return r;
}

// The short record form has no recording, input/output, box or mode fields, so its events carry
// fewer keys than the long form.
DaDedAlarmReportShortRecord ShortAlarm() {
  DaDedAlarmReportShortRecord r{};
  r.channel = 3;
  r.status = 1;
  r.alarmTime = kTime;
  r.protocolType = 5;
  r.abilities = 6;
  r.alarmType = 7;
  r.ipcDevTypeFlag = 200;
  r.msgValidFlagIpcWeb = 1;
  return r;
}

// The alarm form of LongAlarm. boxFlags 0x02 splits into bBoxDisplay 1 and bBoxEnable 0.
// ProtocolType 0x80000001 is printed unsigned as 2147483649, while Status keeps its sign as -2.
const std::string kLongAlarm =
    std::string(R"({"Abilities":7,"AlarmTime":)") + kTimeText +
    R"(,"AlarmType":11,"Channel":5,"IPCDevTypeFlag":9,"MsgValidFlagIPCWeb":1,)"
    R"("ProtocolType":2147483649,"Status":-2,"bBoxDisplay":1,"bBoxEnable":0})";
const std::string kShortAlarm =
    std::string(R"({"Abilities":6,"AlarmTime":)") + kTimeText +
    R"(,"AlarmType":7,"Channel":3,"IPCDevTypeFlag":200,"MsgValidFlagIPCWeb":1,)"
    R"("ProtocolType":5,"Status":1})";
// The recording form of LongAlarm. It adds the record fields, InputNum/OutputNum and bChnMode, and
// drops AlarmType, MsgValidFlagIPCWeb and the box keys.
const std::string kLongRecording =
    std::string(R"({"Abilities":7,"AlarmTime":)") + kTimeText +
    R"(,"Channel":5,"CurRecType":2,"IPCDevTypeFlag":9,"InputNum":4,"OutputNum":2,)"
    R"("ProtocolType":2147483649,"RecEnable":1,"RecState":-1,"Schedule":3,"Status":-2,)"
    R"("bChnMode":6})";
// The short recording form nests its fields one level deeper, under its own "Data" key.
const std::string kShortRecording =
    std::string(R"({"Data":{"Abilities":6,"AlarmTime":)") + kTimeText +
    R"(,"Channel":3,"IPCDevTypeFlag":200,"ProtocolType":5,"Status":1}})";

class ReportDispatch : public ::testing::Test {
 protected:
  // Each test starts from a reset fake SDK and a fresh control, so call counts and queued events
  // begin empty.
  void SetUp() override {
    DaDedTestReset();
    ASSERT_NE(DaDedInit(), 0);
    control.emplace();
  }
  // The connection, which was given the control as a subscriber, is dropped before that control,
  // and the SDK is released last.
  void TearDown() override {
    connection.reset();
    control.reset();
    DaDedRelease();
  }

  // Each call replaces the previous connection, so one case's class, channel count and flag never
  // reach the next. The class goes into the second byte of highType, so class 6 becomes 0x600. The
  // channel count is narrowed to uint8_t.
  void Device(int deviceClass, int channels, bool getAlarmChns) {
    DeviceInfoRecord info{};
    info.highType = static_cast<uint32_t>(deviceClass) << 8;
    info.channelNum = static_cast<uint8_t>(channels);
    info.flags247 = getAlarmChns ? DADED_INFO_247_GET_ALARM_CHNS : 0;
    connection = std::make_shared<CDeviceConnection>("10.0.0.1", 80, "u", "p", 0, 0, -1);
    connection->SetDeviceInfo(info);
    connection->AddSubscriber(control->control.get());
  }

  // Calls the message callback synchronously with the connection as the user value, then takes
  // whatever events the control queued from that one delivery.
  std::vector<std::string> Deliver(int type, const void* data, size_t length) {
    OnDeviceMessage(type, data, static_cast<unsigned>(length), connection.get());
    return control->TakeEvents();
  }
  std::vector<std::string> Deliver(int type, const Bytes& bytes) {
    // An empty vector is delivered as a null pointer with length 0.
    return Deliver(type, bytes.empty() ? nullptr : bytes.data(), bytes.size());
  }

  std::optional<TestControl> control;
  std::shared_ptr<CDeviceConnection> connection;
};

TEST_F(ReportDispatch, AlarmReportsByDeviceClassAndRecordForm) {
  struct Case {
    int type;
    int deviceClass;
    bool getAlarmChns;
    Bytes record;
    std::string data;  // empty: dropped without an event
  };
  // The same record gives different results by type and class. Type 187 is dropped on class 6 but
  // reported on class 4. Type 272 is reported on class 6 only. Class 3 drops both. Type 190 yields
  // the recording form, except on class 4, where Data is null.
  const Case cases[] = {
      {187, 6, true, BytesOf(LongAlarm()), ""},
      {272, 6, true, BytesOf(LongAlarm()), kLongAlarm},
      {187, 4, true, BytesOf(LongAlarm()), kLongAlarm},
      {216, 4, false, BytesOf(ShortAlarm()), kShortAlarm},
      {187, 3, true, BytesOf(LongAlarm()), ""},
      {272, 3, true, BytesOf(LongAlarm()), ""},
      {251, 0, false, BytesOf(ShortAlarm()), ""},
      {190, 3, false, BytesOf(ShortAlarm()), kShortRecording},
      {190, 3, true, BytesOf(LongAlarm()), kLongRecording},
      {190, 6, true, BytesOf(LongAlarm()), kLongRecording},
      {190, 4, false, BytesOf(ShortAlarm()), "null"},
  };
  for (const Case& c : cases) {
    Device(c.deviceClass, 8, c.getAlarmChns);
    auto events = Deliver(c.type, c.record);
    SCOPED_TRACE(std::to_string(c.type) + " class " + std::to_string(c.deviceClass));
    if (c.data.empty()) {
      EXPECT_TRUE(events.empty());
    } else {
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0], Event(c.type, c.data));
    }
  }
}

TEST_F(ReportDispatch, SmallRecordsAndReportsWithoutConversion) {
  DaDedTimeReportRecord time{};
  time.times = -3;
  time.year = 2024;
  time.month = 2;
  time.day = 29;
  time.hour = 23;
  time.minute = 58;
  time.second = 57;
  DaDedRecStateReportRecord recState{};
  recState.channel = 2;
  // All bits set is printed unsigned as 4294967295, while RecState -1 keeps its sign.
  recState.status = 0xFFFFFFFFu;
  recState.alarmTime = kTime;
  recState.recState = -1;
  DaDedRecordReportRecord record{};
  record.type = 1;
  record.alarmTime = kTime;
  record.channelNum = 16;
  record.recordStatus = 1;
  record.allChanRecState = 0xF0000000u;
  DaDedDiskReportRecord disk{};
  disk.hddStatus = 2;
  // The 32 bytes leave no terminator, yet the event carries exactly these 32 characters, so the
  // serial is read only within its field.
  std::memcpy(disk.hddSn, "SN-FILLS-ALL-THIRTY-TWO-BYTES-OK", 32);
  disk.alarmTime = kTime;
  DaDedStreamReportRecord stream{};
  stream.curStreamNum = 2;
  DaDedZoomFocusReportRecord zoom{};
  zoom.channelMask = 0x80000000u;
  zoom.curZoomValue = 100;
  zoom.zoomStep = 5;
  zoom.curFocusValue = 200;
  zoom.focusStep = 6;
  zoom.autoFocusState = 1;
  DaDedLiveControlReportRecord live{};
  live.chn = 3;
  live.floodLightMode = 1;
  live.floodLightValue = 80;
  live.audioAlarmSwitch = 1;
  live.flashLight = 0;
  live.lineOutVolume = 9;

  struct Case {
    int type;
    int subType;
    Bytes record;
    std::string data;
  };
  // Type 65536+113 gives SubType 113, so bits above the low 16 are not part of the event type.
  // Types 205, 206, 300 and 612 give null Data whatever the bytes. The four raw bytes of 203
  // become pos 7 and status 1.
  const Case cases[] = {
      {113, 113, BytesOf(time),
       R"({"Day":29,"Hour":23,"Minute":58,"Month":2,"Second":57,"Year":2024,"times":-3})"},
      {65536 + 113, 113, BytesOf(time),
       R"({"Day":29,"Hour":23,"Minute":58,"Month":2,"Second":57,"Year":2024,"times":-3})"},
      {203, 203, Bytes{7, 1, 0, 0}, R"({"pos":7,"status":1})"},
      {207, 207, BytesOf(recState),
       std::string(R"({"AlarmTime":)") + kTimeText +
           R"(,"Channel":2,"RecState":-1,"Status":4294967295})"},
      {212, 212, BytesOf(record),
       std::string(R"({"AlarmTime":)") + kTimeText +
           R"(,"AllChanRecState":4026531840,"ChannelNum":16,"RecordStatus":1,"Type":1})"},
      {213, 213, BytesOf(disk),
       std::string(R"({"AlarmTime":)") + kTimeText +
           R"(,"HddSN":"SN-FILLS-ALL-THIRTY-TWO-BYTES-OK","HddStatus":2})"},
      {252, 252, BytesOf(stream), R"({"curStreamNum":2})"},
      {253, 253, BytesOf(zoom),
       R"({"ChannelMask":2147483648,"autoFocusState":1,"curFocusValue":200,"curZoomValue":100,)"
       R"("focusStep":6,"zoomStep":5})"},
      {258, 258, BytesOf(live),
       R"({"AudioAlarmSwitch":1,"FlashLight":0,"FloodLightMode":1,"FloodLightValue":80,)"
       R"("LineOutVolume":9,"chn":3})"},
      {205, 205, Bytes(8448, 0xAB), "null"},
      {206, 206, Bytes(272, 0xAB), "null"},
      {300, 300, Bytes(16, 1), "null"},
      {612, 612, Bytes(16, 1), "null"},
  };
  // One connection, class 4 with the flag set, serves every case here.
  Device(4, 8, true);
  for (const Case& c : cases) {
    auto events = Deliver(c.type, c.record);
    ASSERT_EQ(events.size(), 1u) << c.type;
    EXPECT_EQ(events[0], Event(c.subType, c.data)) << c.type;
  }
}

TEST_F(ReportDispatch, ShortDeliveriesReadZerosAndLongOnesAreCut) {
  Device(4, 8, true);
  // Only the first 20 bytes of the 616-byte alarm record arrive.
  const Bytes alarm = BytesOf(LongAlarm());
  // Channel, status and time come through, so they lie within the first 20 bytes. Every field past
  // the cut reads as zero.
  auto events = Deliver(187, alarm.data(), 20);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], Event(187, std::string(R"({"Abilities":0,"AlarmTime":)") + kTimeText +
                                      R"(,"AlarmType":0,"Channel":5,"IPCDevTypeFlag":0,)"
                                      R"("MsgValidFlagIPCWeb":0,"ProtocolType":0,"Status":-2,)"
                                      R"("bBoxDisplay":0,"bBoxEnable":0})"));
  // A disk report cut inside its serial number, and one far longer than its record.
  DaDedDiskReportRecord disk{};
  disk.hddStatus = 1;
  std::memcpy(disk.hddSn, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", 32);
  Bytes bytes = BytesOf(disk);
  // Ten bytes keep the status and the serial's first six characters. The unset time renders as all
  // zeros.
  events = Deliver(213, bytes.data(), 10);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0],
            Event(213, R"({"AlarmTime":"0000-00-00-00-00-00","HddSN":"ABCDEF","HddStatus":1})"));
  // The bytes past the record, filled with 0x7F, are ignored: only the record's own length is
  // read.
  bytes.resize(4096, 0x7F);
  events = Deliver(213, bytes);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], Event(213, R"({"AlarmTime":"0000-00-00-00-00-00",)"
                                  R"("HddSN":"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345","HddStatus":1})"));
  // No data at all, or a null pointer with a length.
  events = Deliver(203, nullptr, 0);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], Event(203, R"({"pos":0,"status":0})"));
  events = Deliver(203, nullptr, 64);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], Event(203, R"({"pos":0,"status":0})"));
}

TEST_F(ReportDispatch, ChannelStatesAskForTheStatusReportOnEveryClass) {
  // Counts status requests (890/610) over every DaDedSimpleCmd call so far. The count is never
  // reset between devices, so it grows 1, 2, 3. Each call's record is copied only up to the
  // smaller of its size and the request's size.
  auto statusRequests = [] {
    int count = 0;
    for (int i = 0; i < DaDedTestCallCount("DaDedSimpleCmd"); ++i) {
      DaDedTestCall call{};
      DaDedTestGetCall("DaDedSimpleCmd", i, &call);
      DaDedSimpleCmdRequest cmd{};
      std::memcpy(&cmd, call.record, std::min<size_t>(call.recordSize, sizeof cmd));
      count += cmd.mainCmd == 890 && cmd.subCmd == 610 ? 1 : 0;
    }
    return count;
  };
  Device(4, 8, true);
  // Class 4 gives null Data but still asks for the status report.
  auto events = Deliver(189, BytesOf(LongAlarm()));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], Event(189, "null"));
  EXPECT_EQ(statusRequests(), 1);

  Device(6, 8, true);
  // An all-zero record on class 6 gives an empty list and one more request.
  events = Deliver(189, BytesOf(DaDedAlarmReportRecord{}));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], Event(189, "[]"));
  EXPECT_EQ(statusRequests(), 2);

  // 40 channels: masked channels 0, 5, 35 and 39 (channel 40 lies past the count).
  DaDedAlarmReportRecord states{};
  // The low mask bits 0 and 5 give channels 0 and 5. Status bit 5 sets channel 5's state.
  // Extension word 0, bits 3, 7 and 8, gives channels 35, 39 and 40, and 40 is dropped at 40
  // channels. State bits 3 and 8 give channel 35 state 1.
  states.channel = (1u << 0) | (1u << 5);
  states.status = static_cast<int32_t>(1u << 5);
  states.channelMaskExt[0] = (1u << 3) | (1u << 7) | (1u << 8);
  states.stateExt[0] = (1u << 3) | (1u << 8);
  Device(6, 40, false);
  events = Deliver(189, BytesOf(states));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], Event(189, R"([{"ch":0,"state":0},{"ch":5,"state":1},)"
                                  R"({"ch":35,"state":1},{"ch":39,"state":0}])"));
  EXPECT_EQ(statusRequests(), 3);
}

TEST_F(ReportDispatch, ChannelModesOfMaskedChannels) {
  DaDedAlarmReportRecord modes{};
  // Bit 3 of the low mask and bit 3 of the extension word name channels 3 and 35. Both take the
  // one chnMode, and classes 3, 4 and 6 all give the same list.
  modes.channel = 1u << 3;
  modes.channelMaskExt[0] = 1u << 3;
  modes.chnMode = 2;
  for (int deviceClass : {3, 4, 6}) {
    Device(deviceClass, 40, false);
    auto events = Deliver(259, BytesOf(modes));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], Event(259, R"({"arrChMode":[{"Channel":3,"bChnMode":2},)"
                                    R"({"Channel":35,"bChnMode":2}]})"));
  }
  Device(6, 8, false);  // channel 35 is past the device's channels
  auto events = Deliver(259, BytesOf(modes));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], Event(259, R"({"arrChMode":[{"Channel":3,"bChnMode":2}]})"));
}

TEST_F(ReportDispatch, StatusReportGetsTheVersionKeysOnClassSix) {
  DaDedStatusReportRecord status{};
  status.recordEnable = 3;
  status.ftpNewVersFlag = 9;
  // Class 4 yields 28 keys and none of the version keys.
  Device(4, 8, false);
  auto events = Deliver(610, BytesOf(status));
  ASSERT_EQ(events.size(), 1u);
  Json::Value event;
  ASSERT_TRUE(Json::Reader().parse(events[0], event));
  EXPECT_EQ(event["Data"].size(), 28u);
  EXPECT_EQ(event["Data"]["RecordEnable"].asUInt(), 3u);
  EXPECT_FALSE(event["Data"].isMember("VersFlag"));

  // Class 6 adds four keys, 32 in all. OldVer, NewVer and DevType are true, and VersFlag copies
  // ftpNewVersFlag.
  Device(6, 8, false);
  events = Deliver(610, BytesOf(status));
  ASSERT_EQ(events.size(), 1u);
  ASSERT_TRUE(Json::Reader().parse(events[0], event));
  EXPECT_EQ(event["Data"].size(), 32u);
  EXPECT_EQ(event["Data"]["OldVer"], Json::Value(true));
  EXPECT_EQ(event["Data"]["NewVer"], Json::Value(true));
  EXPECT_EQ(event["Data"]["DevType"], Json::Value(true));
  EXPECT_EQ(event["Data"]["VersFlag"].asUInt(), 9u);
  EXPECT_EQ(event["Data"]["FtpNewVersFlag"].asUInt(), 9u);
}

// The channel report is read at the stride its first record gives, and only
// inside the delivered bytes: a record cut by the end reads zeros in its
// tail, the list stops at the first record that would start at or past the
// end, and a stride of 0 (no record size) gives no list.
TEST_F(ReportDispatch, ChannelReportNeverReadsPastTheDelivery) {
  auto report = [](uint32_t stride, int records, size_t length) {
    // The buffer holds all the records even when the delivery is shorter, so writing them never
    // overflows. The resize then cuts the delivery to its length. A stride below sizeof copies
    // only that many bytes of each record.
    Bytes bytes(std::max<size_t>(length, stride * static_cast<size_t>(records)), 0);
    for (int i = 0; i < records; ++i) {
      DaDedChannelReportRecord r{};
      r.size = stride;
      std::snprintf(r.curChnName, sizeof r.curChnName, "C%d", i);
      r.chnMode = static_cast<int8_t>(10 + i);
      std::memcpy(bytes.data() + i * stride, &r, std::min<size_t>(stride, sizeof r));
    }
    bytes.resize(length);
    return bytes;
  };
  struct Case {
    const char* what;
    int channels;
    Bytes bytes;
    std::vector<std::string> names;  // element i's "CurChnName"
    std::vector<int> modes;          // element i's "chnMode"
    bool null = false;
  };
  // At 724 bytes, the third record starts at 624 with 100 bytes left: its name fits, but its
  // chnMode reads 0. A stride of 100 cuts every record before chnMode. A huge stride puts the
  // second record past the end, so only one entry remains. With zero channels, Data is null.
  const Case cases[] = {
      {"one record per channel", 3, report(312, 3, 936), {"C0", "C1", "C2"}, {10, 11, 12}},
      {"more records than channels", 2, report(312, 5, 1560), {"C0", "C1"}, {10, 11}},
      {"last record cut before chnMode",
       4,
       report(312, 3, 624 + 100),
       {"C0", "C1", "C2"},
       {10, 11, 0}},
      {"fewer records than channels", 8, report(312, 2, 624), {"C0", "C1"}, {10, 11}},
      {"longer records of a newer device", 2, report(400, 2, 800), {"C0", "C1"}, {10, 11}},
      {"shorter records", 3, report(100, 3, 300), {"C0", "C1", "C2"}, {0, 0, 0}},
      {"stride far beyond the data",
       4,
       [&] {
         // Overwrites the leading four bytes, the field the stride is read from.
         Bytes b = report(312, 1, 312);
         const uint32_t huge = 0xFFFFFFF0u;
         std::memcpy(b.data(), &huge, 4);
         return b;
       }(),
       {"C0"},
       {10}},
      {"shorter than one record", 4, report(312, 1, 30), {"C0"}, {0}},
      {"stride zero", 4, report(0, 0, 624), {}, {}, true},
      {"empty", 4, Bytes{}, {}, {}, true},
      {"no channels", 0, report(312, 3, 936), {}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Device(6, c.channels, false);
    auto events = Deliver(611, c.bytes);
    ASSERT_EQ(events.size(), 1u);
    Json::Value event;
    ASSERT_TRUE(Json::Reader().parse(events[0], event));
    EXPECT_EQ(event["SubType"].asInt(), 611);
    if (c.null) {
      EXPECT_TRUE(event.isMember("Data"));
      EXPECT_TRUE(event["Data"].isNull());
      continue;
    }
    const Json::Value& list = event["Data"];
    ASSERT_TRUE(list.isArray());
    ASSERT_EQ(list.size(), c.names.size());
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
      EXPECT_EQ(list[i]["CurChnName"].asString(), c.names[i]) << i;
      EXPECT_EQ(list[i]["chnMode"].asInt(), c.modes[i]) << i;
      // Every element has 17 keys, whatever the stride.
      EXPECT_EQ(list[i].size(), 17u);
    }
  }
}

TEST_F(ReportDispatch, NullUserValueIsIgnored) {
  Device(4, 8, true);
  const Bytes alarm = BytesOf(LongAlarm());
  // With no connection as the user value, the alarm reaches no control and yields no event.
  EXPECT_NO_FATAL_FAILURE(OnDeviceMessage(187, alarm.data(), 616, nullptr));
  EXPECT_TRUE(control->TakeEvents().empty());
}

}  // namespace
