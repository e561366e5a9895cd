// The sensor input alarm pages: AlarmIO (518, parameter type by device
// class) and AlarmNewIO (808, three linkage blocks per record shown as
// separate objects).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "params/alarm/alarm_pages.h"
#include "params/core/param_json.h"
#include "platform/daded/DaDedTestControl.h"
#include "tests/params/alarm/sensor_page_fixture.h"
#include "tests/params/alarm/sensor_records.h"

namespace alarm_test {
namespace {

class AlarmIOTest : public SensorPageTest {
 protected:
  void StartIo(uint8_t alarmOutputs, int count = 3) {
    Device device;
    device.records[kAlarmIO] = {IoRecords(count), {}};
    device.records[kAlarmIOClass4] = {{IoRecord(7)}, {}};
    device.alarmOutputs = alarmOutputs;
    StartDevice(device);
  }
  void SetHighType(uint32_t highType) {
    DeviceInfoRecord info = connection->DeviceInfo();
    info.highType = highType;
    connection->SetDeviceInfo(info);
  }
  // Sends element 0 of the last get with `edit` applied; answers record 0 as sent.
  Bytes SetFirst(const std::string& edit) {
    EXPECT_EQ(EditAndSet(AlarmIO::kPageCode, 0, edit), 1);
    const std::vector<Bytes> sent = LastSet(kAlarmIO);
    return sent.empty() ? Bytes() : sent[0];
  }
};

TEST_F(AlarmIOTest, GoldenRecordsBothWays) {
  StartIo(4);
  const std::string got = Get(AlarmIO::kPageCode);
  const Json::Value all = Parse(got);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0], Parse(R"({"ch":0,"StructSize":136,"IoAlarmSet":1,"AlarmOut":2,"AlarmOutTime":3,
      "BuzzerMooTime":4,"RecordChannel":2147483653,"RecordDelayTime":6,"ShowMessage":7,"SendEmail":8,
      "FullScreen":9,"AlarmOutManager":[100,101,102,103],"Record":130,"AlarmIO":140,"FtpLink":150,
      "c2CloudNotify":160,"RecordChannel_EX":[2147483648,2147483649,2147483650,2147483651,2147483652,
      2147483653,2147483654,2147483655],"PushSwitch":170,"sendToFTP":180,"FtpVideoLink":250})"));
  EXPECT_EQ(all[2]["ch"].asInt(), 2);
  EXPECT_EQ(all[2]["RecordChannel_EX"][7].asUInt(), 0x80000017u);

  // Sent back unchanged it reproduces every byte, the outputs past the
  // fourth and the reserved bytes included.
  ASSERT_EQ(Set(AlarmIO::kPageCode, got), 1);
  EXPECT_EQ(LastSet(kAlarmIO), IoRecords(3));
}

TEST_F(AlarmIOTest, ParameterTypeFollowsTheDeviceClass) {
  StartIo(2, 2);
  const struct {
    uint32_t highType;
    int type;
    size_t records;
  } cases[] = {{0x0400, kAlarmIOClass4, 1},
               {0x0600, kAlarmIO, 2},
               {0x0300, kAlarmIO, 2},
               {0x0000, kAlarmIO, 2},
               {0x0401, kAlarmIOClass4, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.highType);
    SetHighType(c.highType);
    const Json::Value all = GetJson(AlarmIO::kPageCode);
    ASSERT_EQ(all.size(), c.records);
    EXPECT_EQ(all[0]["IoAlarmSet"].asInt(), c.type == kAlarmIO ? 1 : 8);
    const uint32_t before = SetCount(c.type);
    const uint32_t otherBefore = SetCount(c.type == kAlarmIO ? kAlarmIOClass4 : kAlarmIO);
    ASSERT_EQ(Set(AlarmIO::kPageCode, Compact(all)), 1);
    EXPECT_EQ(SetCount(c.type), before + 1);
    EXPECT_EQ(SetCount(c.type == kAlarmIO ? kAlarmIOClass4 : kAlarmIO), otherBefore);
  }
}

TEST_F(AlarmIOTest, AlarmOutputsShownAboveOneAndWrittenAsCountedByTheGet) {
  StartIo(2);
  const Bytes original = IoRecord(0);
  const std::string many = Numbers({}, 40, 9);
  const struct {
    uint8_t outputs;
    bool shown;
    size_t written;  // entries the set writes
  } cases[] = {{0, false, 0}, {1, false, 1},  {2, true, 2},
               {4, true, 4},  {16, true, 16}, {255, true, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.outputs));
    SetAlarmOutputs(c.outputs);
    const Json::Value all = GetJson(AlarmIO::kPageCode);
    EXPECT_EQ(all[0].isMember("AlarmOutManager"), c.shown);
    if (c.shown) {
      EXPECT_EQ(all[0]["AlarmOutManager"].size(), c.written);
    }
    // More entries than the field holds: only the counted ones are written.
    const Bytes r = SetFirst("{\"AlarmOutManager\":" + many + "}");
    ASSERT_EQ(r.size(), kIoSize);
    for (size_t j = 0; j < 16; ++j) {
      EXPECT_EQ(r[20 + j], j < c.written ? 9 : original[20 + j]) << j;
    }
    EXPECT_EQ(r[36], original[36]);                       // "Record" right after the field
    ASSERT_EQ(Set(AlarmIO::kPageCode, Compact(all)), 1);  // restore
  }
}

TEST_F(AlarmIOTest, OneOutputShowsNoArrayYetItsEntryIsWritten) {
  StartIo(1);
  const Bytes original = IoRecord(0);
  const Bytes r = SetFirst("{}");  // the object as the get answered it
  ASSERT_EQ(r.size(), kIoSize);
  EXPECT_EQ(r[20], 0);
  EXPECT_EQ(Bytes(r.begin() + 21, r.begin() + 36),
            Bytes(original.begin() + 21, original.begin() + 36));
}

TEST_F(AlarmIOTest, ConversionsOfASet) {
  StartIo(2);
  ASSERT_NE(Get(AlarmIO::kPageCode), "err");
  const struct {
    const char* edit;
    size_t at;
    uint32_t stored;
    size_t width;
  } cases[] = {
      {R"({"c2CloudNotify":null})", 39, 160, 1},  // kept as the device gave it
      {R"({"c2CloudNotify":0})", 39, 0, 1},
      {R"({"c2CloudNotify":7})", 39, 7, 1},
      {R"({"IoAlarmSet":-1})", 8, 255, 1},  // signed reads keep the low byte
      {R"({"SendEmail":300})", 18, 44, 1},
      {R"({"FtpVideoLink":2.9})", 74, 2, 1},
      {R"({"RecordChannel":-1})", 12, 0xFFFFFFFFu, 4},
      {R"({"RecordChannel":4294967297})", 12, 1, 4},
      {R"({"RecordChannel_EX":[-1]})", 40, 0xFFFFFFFFu, 4},
      {R"({"RecordChannel_EX":[-1]})", 44, 0, 4},  // missing words write 0
      {R"({"StructSize":5,"ch":9})", 0, 136, 4},   // neither is read
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit);
    const Bytes r = SetFirst(c.edit);
    ASSERT_EQ(r.size(), kIoSize);
    EXPECT_EQ(c.width == 4 ? Le32(r, c.at) : r[c.at], c.stored);
  }
  // An element without the key keeps the cloud switch; every other absent key writes 0.
  ASSERT_EQ(Set(AlarmIO::kPageCode, "[{}]"), 1);
  const Bytes r = LastSet(kAlarmIO)[0];
  EXPECT_EQ(r[39], 7);
  EXPECT_EQ(r[8], 0);
  EXPECT_EQ(Le32(r, 12), 0u);
  EXPECT_EQ(r[74], 0);
  EXPECT_EQ(Bytes(r.begin() + 75, r.end()), Bytes(61, 0xEE));
  EXPECT_EQ(LastSet(kAlarmIO)[1], Bytes(IoRecord(1)));
}

// What a device answers for each linkage block of a record, from the layout.
Json::Value ExpectedBlock(const Bytes& r, size_t b) {
  auto at = [&r](size_t o) { return Json::Value(static_cast<Json::Int>(r.at(o))); };
  auto run = [&at](size_t from, size_t n) {
    Json::Value a(Json::arrayValue);
    for (size_t j = 0; j < n; ++j) a.append(at(from + j));
    return a;
  };
  const size_t base = 8 + 152 * b;
  Json::Value o(Json::objectValue);
  o["IoAlarmSet"] = at(base);
  o["AlarmOutTime"] = at(base + 1);
  o["BuzzerMooTime"] = at(base + 2);
  o["RecordDelayTime"] = at(base + 3);
  o["Record"] = at(base + 4);
  o["LinkFlag"] = at(base + 5);
  o["RecordChannel"] = run(base + 8, 32);
  for (size_t g = 0; g < 3; ++g) o["AlarmOutManager"].append(run(base + 40 + 32 * g, 32));
  o["AlarmOut"] = at(base + 136);
  o["AlarmLinkPtzEnable"] = run(464 + 32 * b, 32);
  o["LinkagePtzPresetIndex"] = run(560 + 256 * b, 256);
  o["LinkagePtzPatrolIndex"] = run(1328 + 256 * b, 256);
  o["LinkagePtzPatternIndex"] = run(2096 + 256 * b, 256);
  o["LinkagePtzMode"] = run(2864 + 256 * b, 256);
  return o;
}

class AlarmNewIOTest : public SensorPageTest {
 protected:
  void SetUp() override {
    SensorPageTest::SetUp();
    Device device;
    device.records[kAlarmNewIO] = {NewIoRecords(2), {NewIoRecord(5)}};
    StartDevice(device);
  }
};

TEST_F(AlarmNewIOTest, GoldenRecordsBothWaysBlockByBlock) {
  const std::string got = Get(AlarmNewIO::kPageCode);
  const Json::Value all = Parse(got);
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(got, WriteParamJson(all));  // written as text, byte for byte the writer's
  const std::vector<Bytes> records = NewIoRecords(2);
  for (Json::ArrayIndex k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(all[k], ExpectedBlock(records[k % 2], k / 2));  // block k / 2 of record k mod 2
    EXPECT_FALSE(all[k].isMember("ch"));
  }
  ASSERT_EQ(Set(AlarmNewIO::kPageCode, got), 1);
  EXPECT_EQ(LastSet(kAlarmNewIO), records);  // every block back where it came from

  const Json::Value defaults = GetJson(AlarmNewIO::kPageCode, 1200);
  ASSERT_EQ(defaults.size(), 3u);
  EXPECT_EQ(defaults[2], ExpectedBlock(NewIoRecord(5), 2));
}

TEST_F(AlarmNewIOTest, ElementsEditTheirOwnBlockAndEveryRecordIsSent) {
  Json::Value all = GetJson(AlarmNewIO::kPageCode);
  ASSERT_EQ(all.size(), 6u);
  const std::vector<Bytes> records = NewIoRecords(2);
  // The first two elements only: block 0 of both records.
  Json::Value firstTwo(Json::arrayValue);
  firstTwo.append(all[0]);
  firstTwo.append(all[1]);
  firstTwo[0]["LinkFlag"] = 77;
  firstTwo[1]["LinkagePtzMode"][255] = 1;
  ASSERT_EQ(Set(AlarmNewIO::kPageCode, Compact(firstTwo)), 1);
  std::vector<Bytes> expected = records;
  expected[0][13] = 77;
  expected[1][2864 + 255] = 1;
  EXPECT_EQ(LastSet(kAlarmNewIO), expected);

  // Element 3 is block 1 of record 1; an element writes every key of its block.
  const Json::Value again = GetJson(AlarmNewIO::kPageCode);
  Json::Value four(Json::arrayValue);
  for (Json::ArrayIndex k = 0; k < 3; ++k) four.append(again[k]);
  four.append(Parse(R"({"LinkagePtzPatrolIndex":[5]})"));
  ASSERT_EQ(Set(AlarmNewIO::kPageCode, Compact(four)), 1);
  const std::vector<Bytes> sent = LastSet(kAlarmNewIO);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], expected[0]);
  EXPECT_EQ(sent[1][1328 + 256], 5);
  EXPECT_EQ(sent[1][1328 + 257], 0);
  EXPECT_EQ(sent[1][8 + 152], 0);         // its "IoAlarmSet"
  EXPECT_EQ(sent[1][8], expected[1][8]);  // block 0 as it was
  EXPECT_EQ(sent[1][2864 + 255], 1);
  EXPECT_EQ(sent[1][8 + 152 + 6], expected[1][8 + 152 + 6]);  // reserved bytes of the block stay
  EXPECT_EQ(sent[1][8 + 152 + 137], expected[1][8 + 152 + 137]);
  EXPECT_EQ(Le32(sent[1], 4), Le32(expected[1], 4));
}

class EmptyDeviceTest : public SensorPageTest, public ::testing::WithParamInterface<int> {};

TEST_P(EmptyDeviceTest, AnswersAnEmptyArrayAndSetsNothing) {
  const int type = GetParam();
  Device device;
  device.records[type] = {{}, {}};
  StartDevice(device);
  EXPECT_EQ(Get(static_cast<uint32_t>(type)), "[]\n");
  EXPECT_EQ(Set(static_cast<uint32_t>(type), "[]"), 0);  // nothing to send back
  EXPECT_EQ(SetCount(type), 0u);
}

INSTANTIATE_TEST_SUITE_P(SensorPages, EmptyDeviceTest, ::testing::Values(kAlarmIO, kAlarmNewIO));

}  // namespace
}  // namespace alarm_test
