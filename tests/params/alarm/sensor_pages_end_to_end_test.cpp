// The sensor input, exception and PTZ linkage pages through a control, as the
// web page drives them: MainType 33 requests against the built-in simulated
// device (device class 6), answered as MainType 5 events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/device_connection.h"
#include "base/device_connection_table.h"
#include "params/core/param_json.h"
#include "params/core/param_manager.h"
#include "platform/daded/DaDedTestControl.h"
#include "tests/support/control_test_support.h"
#include "tests/support/page_end_to_end_test.h"

namespace {

using param_test::Parse;

using SensorPagesEndToEndTest = PageEndToEndTest;

// Codes 518, 808, 517 and 814 are the values sensor_records.h gives kAlarmIO, kAlarmNewIO,
// kAbnormity and kAlarmPtz; every number checked here comes from the built-in simulated device.
TEST_F(SensorPagesEndToEndTest, GetsAnswerTheDevicesRecords) {
  const Json::Value io = GetAll(518);
  ASSERT_EQ(io.size(), 8u);
  EXPECT_EQ(io[0]["IoAlarmSet"].asInt(), 1);
  EXPECT_EQ(io[0]["BuzzerMooTime"].asInt(), 5);
  EXPECT_EQ(io[0]["c2CloudNotify"].asInt(), 1);
  EXPECT_EQ(io[0]["AlarmOutManager"], Parse("[1,0]"));  // "AlarmOutNum" 2
  EXPECT_EQ(io[0]["RecordChannel_EX"][7].asUInt(), 0x80000000u);
  EXPECT_EQ(io[7]["ch"].asInt(), 7);
  EXPECT_EQ(io[7]["RecordDelayTime"].asInt(), 30);

  const Json::Value newIo = GetAll(808);
  ASSERT_EQ(newIo.size(), 12u);  // three blocks of four records
  EXPECT_EQ(newIo[0]["IoAlarmSet"].asInt(), 1);
  EXPECT_EQ(newIo[0]["AlarmOutManager"][0][0].asInt(), 1);
  EXPECT_EQ(newIo[0]["LinkagePtzPresetIndex"][0].asInt(), 3);
  EXPECT_EQ(newIo[0]["AlarmLinkPtzEnable"][0].asInt(), 1);
  EXPECT_EQ(newIo[4]["LinkFlag"].asInt(), 2);  // block 1 of record 0
  EXPECT_EQ(newIo[4]["LinkagePtzPatrolIndex"][1].asInt(), 2);
  EXPECT_EQ(newIo[8]["LinkagePtzMode"][255].asInt(), 1);  // block 2 of record 0
  EXPECT_EQ(newIo[1]["AlarmOutTime"].asInt(), 10);

  const Json::Value exception = GetAll(517);
  ASSERT_EQ(exception.size(), 5u);
  // Element 0 of the exception page is not item 0: its BuzzerMooTime 12 is the third item's value.
  EXPECT_EQ(exception[0]["BuzzerMooTime"].asInt(), 12);  // the third item
  EXPECT_EQ(exception[0]["AlarmOutManager"], Parse(R"([{"item":0},{"item":1}])"));
  EXPECT_EQ(exception[2]["BuzzerMooTime"].asInt(), 10);
  EXPECT_EQ(exception[2]["AlarmOutManagerEx"][0][0].asInt(), 1);
  EXPECT_EQ(exception[4]["ch"].asInt(), 4);

  const Json::Value ptz = GetAll(814);
  // Page 814 answers an object rather than an array: AllChData holds one element per channel, and
  // NoChData is a table of 256 rows.
  ASSERT_EQ(ptz["AllChData"].size(), 8u);
  EXPECT_EQ(ptz["AllChData"][0]["ChnSwitch"].asInt(), 1);
  EXPECT_EQ(ptz["AllChData"][0]["LinkagePtzPointIndex"][0].asInt(), 2);
  EXPECT_EQ(ptz["AllChData"][7]["MotionLinkage"].asInt(), 1);
  ASSERT_EQ(ptz["NoChData"].size(), 256u);
  EXPECT_EQ(ptz["NoChData"][0][1].asInt(), 2);
  EXPECT_EQ(ptz["NoChData"][1][0].asInt(), 5);
  EXPECT_EQ(ptz["NoChData"][255][255].asInt(), 9);
}

// Each edit changes one key of one element and sets every element back, so the next get must equal
// the edited answer in full; any other field that moved on the round trip would break the
// equality.
TEST_F(SensorPagesEndToEndTest, AnEditedObjectIsReadBackChanged) {
  const struct {
    int page;
    Json::ArrayIndex element;
    const char* key;
    int value;
  } edits[] = {{518, 3, "SendEmail", 1},
               {808, 5, "LinkFlag", 9},
               {517, 0, "Enable", 1},
               {814, 2, "PIRLinkage", 1}};
  for (const auto& e : edits) {
    SCOPED_TRACE(e.page);
    Json::Value all = GetAll(e.page);
    // For page 814 the elements sit under AllChData, so the edit goes through a reference into
    // `all` and the whole object stays comparable with the next get.
    Json::Value& elements = e.page == 814 ? all["AllChData"] : all;
    ASSERT_GT(elements.size(), e.element);
    elements[e.element][e.key] = e.value;
    EXPECT_EQ(SetAll(e.page, elements), 1);
    const Json::Value again = GetAll(e.page);
    EXPECT_EQ(again, all);  // the edit, and nothing else
  }
}

// The copy carries LinkFlag 3 and a -1 in LinkagePtzMode; the set must be refused whole, answering
// 0, sending nothing to the device and leaving the next get identical to the first.
TEST_F(SensorPagesEndToEndTest, ABadSetChangesNothingOnTheDevice) {
  const Json::Value before = GetAll(808);
  Json::Value bad = before;
  bad[0]["LinkFlag"] = 3;
  bad[11]["LinkagePtzMode"][7] = -1;
  EXPECT_EQ(SetAll(808, bad), 0);
  EXPECT_EQ(DeviceSetCount(808), 0u);
  EXPECT_EQ(GetAll(808), before);
}

}  // namespace
