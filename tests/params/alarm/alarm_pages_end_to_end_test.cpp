// The five alarm pages through a control, as the web page drives them:
// MainType 33 requests against the built-in simulated device, answered as
// MainType 5 events.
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

using AlarmPagesEndToEndTest = PageEndToEndTest;

// GetAll answers a page's channels as one JSON array, so every page must report eight objects
// before any field is checked by index.
TEST_F(AlarmPagesEndToEndTest, GetsAnswerTheDevicesRecords) {
  const Json::Value motion = GetAll(516);
  ASSERT_EQ(motion.size(), 8u);
  EXPECT_EQ(motion[7]["ch"].asInt(), 7);
  EXPECT_EQ(motion[0]["Sensitivity"].asInt(), 4);
  EXPECT_EQ(motion[0]["BuzzerMooTime"].asInt(), 10);
  EXPECT_EQ(motion[0]["AlarmOutManager"].size(), 2u);  // "AlarmOutNum" 2
  EXPECT_EQ(motion[0]["RegionSetting"][0].asInt(), 255);
  EXPECT_EQ(motion[0]["BlockRegion"][2].asInt(), 15);
  EXPECT_EQ(motion[1]["MbRow"].asInt(), 200);
  EXPECT_EQ(motion[1]["RectRegion"]["Rect"][1]["x"].asInt(), 400);
  EXPECT_EQ(motion[1]["RectRegion"]["Sensitivities"][1].asInt(), 5);

  const Json::Value pir = GetAll(723);
  ASSERT_EQ(pir.size(), 8u);
  EXPECT_EQ(pir[0]["PIRFlag"].asInt(), 1);
  EXPECT_EQ(pir[0]["DetectArea"][2]["y"].asInt(), 576);
  EXPECT_EQ(pir[1]["RectRegion"]["Rect"][0]["w"].asInt(), 100);

  const Json::Value flood = GetAll(838);
  ASSERT_EQ(flood.size(), 8u);
  EXPECT_EQ(flood[0]["FloodLightValue"].asInt(), 80);
  // Schedule bits map to half-hour cells, and FloodHi bit k is cell 32 + k: 65520 is 0xFFF0, bits
  // 4 to 15, so channel 0's day 6 is active in cells 36 to 47.
  EXPECT_EQ(flood[0]["Flood"][6]["FloodHi"].asUInt(), 65520u);
  // FloodLo bit k is cell k: 4294901760 is 0xFFFF0000, cells 16 to 31. It needs asUInt, because it
  // does not fit a signed 32-bit int.
  EXPECT_EQ(flood[1]["Flood"][1]["FloodLo"].asUInt(), 4294901760u);
  EXPECT_EQ(flood[1]["RectRegion"]["Rect"][0]["h"].asInt(), 150);

  const Json::Value sound = GetAll(861);
  ASSERT_EQ(sound.size(), 8u);
  EXPECT_EQ(sound[0]["SoundIntensity"].asInt(), 50);
  EXPECT_EQ(sound[0]["Sound"][3]["SoundHi"].asUInt(), 255u);
  // The last word keeps only its top bit, so it is read unsigned as 0x80000000 and not as a
  // negative number.
  EXPECT_EQ(sound[0]["RecordChannel"][7].asUInt(), 0x80000000u);
  EXPECT_EQ(sound[5]["SoundIntensity"].asInt(), 30);

  const Json::Value lens = GetAll(592);
  ASSERT_EQ(lens.size(), 8u);
  EXPECT_EQ(lens[0]["Alarmout"].asInt(), 1);
  EXPECT_EQ(lens[0]["LatchTime"].asInt(), 10);
  // The lens page's objects carry no "ch" key, unlike the other four pages.
  EXPECT_FALSE(lens[0].isMember("ch"));

  // Defaults: the sound page reads them, the lens page never does.
  Post(861, 0, 1200);
  // The same third argument 1200 goes to the lens page, but its answer equals the current records
  // already read by GetAll.
  Post(592, 0, 1200);
  // The answers come back in posting order: the sound page first, then the lens page.
  const std::vector<Json::Value> defaults = Events();
  ASSERT_EQ(defaults.size(), 2u);
  // A plain get gave 50 for channel 0; the defaults give 20.
  EXPECT_EQ(defaults[0]["Data"]["ParamData"][0]["SoundIntensity"].asInt(), 20);
  EXPECT_EQ(defaults[1]["Data"]["ParamData"], lens);

  // One channel of the motion page.
  Post(516, 0, 1);
  // A third argument of 1 asks for channel 1 alone, and ParamData is that channel's object rather
  // than an array.
  const std::vector<Json::Value> one = Events();
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0]["Data"]["ParamData"], motion[1]);
}

// For each page, one key of channel 1 is edited and all eight objects are sent back. The page is
// read again and compared whole.
TEST_F(AlarmPagesEndToEndTest, AnEditedObjectIsReadBackChanged) {
  const struct {
    int page;
    const char* key;
    int value;
  } edits[] = {{516, "Sensitivity", 6},
               {723, "LoudSpeaker", 1},
               {838, "StrobeFrequency", 5},
               {861, "RiseSensitivity", 77},
               {592, "LatchTime", 42}};
  for (const auto& e : edits) {
    SCOPED_TRACE(e.page);
    Json::Value all = GetAll(e.page);
    ASSERT_EQ(all.size(), 8u);
    all[1][e.key] = e.value;
    EXPECT_EQ(SetAll(e.page, all), 1);
    const Json::Value again = GetAll(e.page);
    EXPECT_EQ(again[1][e.key].asInt(), e.value);
    // Copying the read-back value into the sent array makes the whole-array comparison fail on any
    // other field that moved, including normalised ones.
    all[1][e.key] = again[1][e.key];
    EXPECT_EQ(again, all);  // nothing else changed
  }
}

// Two values in different channels are edited, and SetAll reports 0.
TEST_F(AlarmPagesEndToEndTest, ABadSetChangesNothingOnTheDevice) {
  const Json::Value before = GetAll(516);
  Json::Value bad = before;
  bad[0]["Sensitivity"] = 1;
  bad[1]["RegionSetting"][3] = -4;
  EXPECT_EQ(SetAll(516, bad), 0);
  DaDedTestParamRecords info{};
  // The device's own set counter stays 0, so a rejected set sends no channel at all, not even the
  // valid one. Only the record info is fetched, so the buffers are null with size 0.
  ASSERT_EQ(DaDedTestGetParamRecords("default", 516, 0, &info, nullptr, 0, nullptr, 0), 1);
  EXPECT_EQ(info.setCount, 0u);
  EXPECT_EQ(GetAll(516), before);
}

}  // namespace
