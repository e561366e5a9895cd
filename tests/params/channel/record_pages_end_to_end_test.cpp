// The record, snapshot, schedule, output and region pages through a control,
// as the web page drives them: MainType 33 requests against the built-in
// simulated device, answered as MainType 5 events.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/page_end_to_end_test.h"

namespace {

using param_test::Parse;
using RecordPagesEndToEndTest = PageEndToEndTest;

// Reads each page from the built-in device's preset records and checks a few values; some pages
// answer an array of channel elements, others a single object.
TEST_F(RecordPagesEndToEndTest, GetsAnswerTheDevicesRecords) {
  const Json::Value config = GetAll(519);
  ASSERT_EQ(config.size(), 8u);
  EXPECT_EQ(config[7]["PackTime"].asInt(), 60);
  EXPECT_EQ(config[0]["ResolutionWidth"][1]["item"].asInt(), 1280);
  EXPECT_EQ(config[0]["BitrateRange"][0]["item"].asUInt(), 8192u);

  const Json::Value plan = GetAll(520);
  ASSERT_EQ(plan.size(), 8u);
  EXPECT_FALSE(plan[0].isMember("SmartNormalHour"));
  EXPECT_EQ(plan[0]["SubNormalHour"][0]["item"].asInt(), 2);
  EXPECT_EQ(plan[0]["Normal"][0]["NormalLo"].asUInt(), 7u);
  EXPECT_EQ(plan[0]["Motion"][0]["MotionLo"].asUInt(), 7u);
  EXPECT_EQ(plan[0]["Pir"][0]["PirLo"].asUInt(), 4u);
  EXPECT_EQ(plan[0]["Intelligent"][0]["IntelligentLo"].asUInt(), 1u);
  // Page 160825 shows the Sound schedule of the same records that page 520 shows.
  EXPECT_EQ(GetAll(160825)[3]["Sound"][0]["SoundLo"].asUInt(), 1u);
  // Device class 6 keeps the intelligent schedule in the slot bytes' bit 3.
  EXPECT_EQ(GetAll(522)[0]["Intelligent"][0]["IntelligentLow"].asUInt(), 0u);

  const Json::Value info = GetAll(702);
  ASSERT_EQ(info.size(), 8u);
  EXPECT_EQ(info[0]["Resolution"].asString(), "1920 x 1080");
  // Channel 1's status element shows only "ch".
  EXPECT_EQ(info[1].getMemberNames().size(), 1u);

  EXPECT_EQ(GetAll(598)[2]["MainResolutionWidth"][0].asInt(), 1920);
  const Json::Value jh = GetAll(599);
  EXPECT_EQ(jh[0]["Normal"][0]["NormalLo"].asUInt(), 3u);
  EXPECT_EQ(jh[0]["Motion"][0]["MotionLo"].asUInt(), 2u);
  const Json::Value email = GetAll(578);
  EXPECT_EQ(email[5]["Motion"][0]["MotionLo"].asUInt(), 3u);
  EXPECT_EQ(email[5]["QORAlarm2"][0]["AlarmLo"].asUInt(), 1u);
  EXPECT_EQ(email[5]["Event"][0]["EventLo"].asUInt(), 3u);

  EXPECT_EQ(GetAll(807)["AutoSEQTime"][0].asUInt(), 5u);
  EXPECT_EQ(GetAll(601)["ChnName"].asString(), "Zero");
  EXPECT_EQ(GetAll(581)["MicInVolume"].asInt(), 80);
  const Json::Value roi = GetAll(591);
  ASSERT_EQ(roi["data"].size(), 3u);
  EXPECT_EQ(roi["data"][0]["roi"][0]["Rect_w"].asUInt(), 100u);
}

TEST_F(RecordPagesEndToEndTest, SetsReachTheDevice) {
  Json::Value config = GetAll(519);
  config[0]["PackTime"] = 30;
  config[4]["ChnCloseOrOpen"] = 0;
  EXPECT_EQ(SetAll(519, config), 1);
  // Element 0's PackTime, with no "curCh", sets the shared block, so element 6 reads 30 too.
  EXPECT_EQ(GetAll(519)[6]["PackTime"].asInt(), 30);
  // ChnCloseOrOpen stays per channel, in element 4's own record.
  EXPECT_EQ(GetAll(519)[4]["ChnCloseOrOpen"].asInt(), 0);

  Json::Value plan = GetAll(520);
  plan[1]["Alarm"][6]["AlarmHi"] = 65535;
  EXPECT_EQ(SetAll(520, plan), 1);
  // Alarm written through page 520 leaves the Sound bits that page 160825 owns.
  EXPECT_EQ(GetAll(520)[1]["Alarm"][6]["AlarmHi"].asUInt(), 65535u);
  EXPECT_EQ(GetAll(160825)[1]["Sound"][0]["SoundLo"].asUInt(), 1u);  // merged around

  Json::Value ipc(Json::arrayValue);
  ipc.append(Parse(R"({"SoundLo":[8]})"));
  // A flat element naming only SoundLo clears the other kinds, so page 520's Normal reads 0.
  EXPECT_EQ(SetAll(160825, ipc), 1);
  EXPECT_EQ(GetAll(520)[0]["Normal"][0]["NormalLo"].asUInt(), 0u);
  EXPECT_EQ(GetAll(160825)[0]["Sound"][0]["SoundLo"].asUInt(), 8u);

  Json::Value capture = GetAll(598);
  capture[3]["NormalCapInterv"] = 9;
  EXPECT_EQ(SetAll(598, capture), 1);
  EXPECT_EQ(GetAll(598)[3]["NormalCapInterv"].asInt(), 9);

  Json::Value email = GetAll(578);
  email[0]["Event"][2]["EventLo"] = 16;
  EXPECT_EQ(SetAll(578, email), 1);
  // The Event mask set on element 0 reads back on element 7 as well.
  EXPECT_EQ(GetAll(578)[7]["Event"][2]["EventLo"].asUInt(), 16u);

  Json::Value zero = GetAll(601);
  zero["ChnName"] = "Z2";
  EXPECT_EQ(SetAll(601, zero), 1);
  EXPECT_EQ(GetAll(601)["ChnName"].asString(), "Z2");

  Json::Value roi = GetAll(591);
  roi["data"][2]["Maxfps"] = 12;
  EXPECT_EQ(SetAll(591, roi), 1);
  EXPECT_EQ(GetAll(591)["data"][2]["Maxfps"].asInt(), 12);

  // Every page's set reached the device at least once.
  for (int type : {519, 520, 598, 578, 601, 591}) {
    EXPECT_GE(DeviceSetCount(type), 1u) << type;
  }
  // An absent "Param" is refused and sends nothing.
  Post(581, 0, 1000);
  // Reads off the first request's answer, so the next Event() returns the answer to the request
  // without "Param".
  Event();
  Post(581, 1, 2000);
  EXPECT_EQ(Event()["Data"]["ParamData"]["result"].asInt(), 0);
  EXPECT_EQ(DeviceSetCount(581), 0u);
}

}  // namespace
