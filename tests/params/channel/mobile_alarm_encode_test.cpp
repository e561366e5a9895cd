// The mobile stream page (two record types chosen by the device) and the
// alarm stream page (two types merged per channel).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/daded/DaDedTestControl.h"
#include "tests/params/channel/encode_page_fixture.h"

namespace channel_test {
namespace {

// Serves as both the mobile stream page and its plain encoding record type. kArea is the record
// type used instead when the device word has bit 4 set.
constexpr uint32_t kMobile = 572;
constexpr int kArea = 704;
constexpr uint32_t kAlarm = 815;
// The main stream record type, which the alarm page (815) reads and writes alongside its own type.
constexpr int kMainType = 570;

// A 704 record around the golden encoding record at 20.
Rec GoldenArea(uint8_t tag = 0) {
  Rec r(160);
  const Bytes inner = GoldenEncode(tag);
  for (size_t i = 0; i < inner.size(); ++i) r.U8(20 + i, inner[i]);
  r.U32(4, 0x01020304)
      .U16(8, 1920)
      .U16(10, 1080)
      .U16(12, 10)
      .U16(14, 20)
      .U16(16, 300)
      .U16(18, 200)
      .U8(152, 1)
      .Fill(153, 7, 0x5A);
  return r;
}

using MobileEncodeTest = ChannelPageTest;

TEST_F(MobileEncodeTest, EncodingRecordsAnswerTvSystemAndBothStreamSwitches) {
  StartDevice({{kMobile, {{GoldenEncode(0)}, {}}}, {kArea, {{GoldenArea()}, {}}}});
  // TvSystem in the answer is the second word, 2 here and 1 in the area test.
  SetDeviceWords(0x0F, 2);  // bit 4 clear: type 572
  const std::string text = Get(kMobile);
  const Json::Value all = Parse(text);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0], Merge(GoldenEncodeCommonJson(0),
                          R"({"ch":0,"TvSystem":2,"AudioEncType":3,"VideoSwitch":1})"));
  ASSERT_EQ(Set(kMobile, text), 1);
  EXPECT_EQ(LastSet(kMobile), std::vector<Bytes>{GoldenEncode(0)});

  // Absent encoding fields write 0. TvSystem comes from the device, so 7 is never written.
  // AudioEncType and VideoSwitch go to 117 and 116.
  ASSERT_EQ(Set(kMobile, R"([{"AudioEncType":9,"VideoSwitch":0,"AMRSwitch":5,"TvSystem":7}])"), 1);
  Rec want = GoldenEncode(0);
  for (size_t at : {8, 9, 12, 13, 14, 16, 17, 18, 118, 119, 120}) want.U8(at, 0);
  want.U16(10, 0).U8(117, 9).U8(116, 0);  // AMRSwitch (121) is not the mobile stream's
  EXPECT_EQ(LastSet(kMobile), std::vector<Bytes>{want});
}

TEST_F(MobileEncodeTest, AreaRecordsBothWays) {
  StartDevice({{kMobile, {{GoldenEncode(0)}, {}}},
               {kArea, {{GoldenArea(), GoldenArea(5)}, {GoldenArea(9)}}}});
  SetDeviceWords(0x10, 1);
  // A defaults request answers the current area records.
  const std::string text = Get(kMobile, 1200);
  const Json::Value all = Parse(text);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0], Merge(GoldenEncodeCommonJson(0),
                          R"({"ch":0,"TvSystem":1,"AudioEncType":3,"VideoSwitch":1,"areaSwitch":1,
                              "rect":{"x":10,"y":20,"w":300,"h":200},"res_w":1920,"res_h":1080})"));
  // The second element comes from GoldenArea(5), whose Fps reads 30.
  EXPECT_EQ(all[1]["Fps"].asInt(), 30);
  ASSERT_EQ(Set(kMobile, text), 1);
  // Sending the area type leaves type 572 unsent, and the default record GoldenArea(9) plays no
  // part.
  EXPECT_EQ(LastSet(kArea), (std::vector<Bytes>{GoldenArea(), GoldenArea(5)}));
  EXPECT_EQ(SetCount(kMobile), 0u);

  ASSERT_EQ(
      Set(kMobile, R"([{"rect":{"x":70000,"y":1},"res_w":1,"res_h":2,"areaSwitch":0,"Fps":12}])"),
      1);
  Rec want = GoldenArea();
  for (size_t at : {8, 9, 12, 13, 14, 16, 17, 18, 116, 117, 118, 119, 120}) want.U8(20 + at, 0);
  // x 70000 keeps its low 16 bits (70000 - 65536 = 4464), and absent w and h write 0. res_w and
  // res_h are not written, so 1920 and 1080 stay. Fps 12 lands at 20 + 17 = 37, and the second
  // record is sent unchanged since only one element was given.
  want.U16(30, 0).U8(37, 12).U16(12, 4464).U16(14, 1).U16(16, 0).U16(18, 0).U8(152, 0);
  EXPECT_EQ(LastSet(kArea), (std::vector<Bytes>{want, GoldenArea(5)}));

  // "rect" members are unsigned: negatives and other types send nothing.
  for (const char* text : {R"([{"rect":{"x":-1}}])", R"([{"rect":5}])", R"([{"rect":{"h":"1"}}])",
                           R"([{"rect":{"w":4294967296}}])", "null\n"}) {
    ExpectRefused(kMobile, text, kArea);
  }
}

TEST_F(MobileEncodeTest, TheTypeFollowsTheLastGet) {
  StartDevice({{kMobile, {{GoldenEncode(0)}, {}}}, {kArea, {{GoldenArea()}, {}}}});
  SetDeviceWords(0x10, 0);
  ExpectRefused(kMobile, "[]", kMobile);  // no get yet: type 572, nothing cached
  ASSERT_NE(Get(kMobile), "err");
  SetDeviceWords(0, 0);
  ASSERT_EQ(Set(kMobile, "[]"), 1);  // still the area type until the next get
  EXPECT_EQ(SetCount(kArea), 1u);
  ASSERT_NE(Get(kMobile), "err");
  ASSERT_EQ(Set(kMobile, "[]"), 1);
  EXPECT_EQ(SetCount(kMobile), 1u);
  // A failed get leaves nothing cached, so the next set is refused as it was before the first get.
  DaDedTestFailParam(kMobile, 1);
  EXPECT_EQ(Get(kMobile), "err");
  ExpectRefused(kMobile, "[]", kMobile);
}

using AlarmEncodeTest = ChannelPageTest;

TEST_F(AlarmEncodeTest, ElementsMergeTheMainAndAlarmRecordsOfOneIndex) {
  StartDevice({{kMainType, {{GoldenEncode(0), GoldenEncode(1)}, {}}},
               {static_cast<int>(kAlarm), {{GoldenEncode(10), GoldenEncode(11)}, {}}}});
  const std::string text = Get(kAlarm);
  const Json::Value all = Parse(text);
  // Each element is main record i, with alarm record i under "AlarmStream". AMRSwitch 7 and 17
  // follow tags 0 and 10.
  ASSERT_EQ(all.size(), 2u);
  Json::Value want =
      Merge(GoldenEncodeCommonJson(0), R"({"ch":0,"AMRSwitch":7,"SoleResolutionMode":9})");
  want["AlarmStream"] =
      Merge(GoldenEncodeCommonJson(10), R"({"ch":0,"AMRSwitch":17,"SoleResolutionMode":9})");
  EXPECT_EQ(all[0], want);
  EXPECT_EQ(all[1]["AlarmStream"]["ch"].asInt(), 1);

  // Back unchanged but for "AudioEncType", written though never reported.
  ASSERT_EQ(Set(kAlarm, text), 1);
  EXPECT_EQ(LastSet(kAlarm),
            (std::vector<Bytes>{GoldenEncode(10).U8(117, 0), GoldenEncode(11).U8(117, 0)}));
  EXPECT_EQ(LastSet(kMainType),
            (std::vector<Bytes>{GoldenEncode(0).U8(117, 0), GoldenEncode(1).U8(117, 0)}));

  // Without "AlarmStream" the alarm record's set fields become 0.
  ASSERT_EQ(Set(kAlarm, R"([{"Fps":5,"AudioEncType":6}])"), 1);
  Rec alarm = GoldenEncode(10);
  // (the first set had zeroed "AudioEncType" at 117 already)
  for (size_t at : {8, 9, 12, 13, 14, 16, 17, 18, 117, 118, 119, 120, 121}) alarm.U8(at, 0);
  alarm.U16(10, 0);
  Rec main = GoldenEncode(0);
  for (size_t at : {8, 9, 12, 13, 14, 16, 18, 118, 119, 120, 121}) main.U8(at, 0);
  main.U16(10, 0).U8(17, 5).U8(117, 6);
  // The second records are sent again from the cache, which still holds the zero at 117 from the
  // first set.
  EXPECT_EQ(LastSet(kAlarm), (std::vector<Bytes>{alarm, GoldenEncode(11).U8(117, 0)}));
  EXPECT_EQ(LastSet(kMainType), (std::vector<Bytes>{main, GoldenEncode(1).U8(117, 0)}));
}

TEST_F(AlarmEncodeTest, FewerAlarmRecordsLimitWhatASetMayEdit) {
  StartDevice({{kMainType, {{GoldenEncode(0), GoldenEncode(1)}, {}}},
               {static_cast<int>(kAlarm), {{GoldenEncode(10)}, {}}}});
  const Json::Value all = GetJson(kAlarm);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_TRUE(all[0].isMember("AlarmStream"));
  EXPECT_FALSE(all[1].isMember("AlarmStream"));
  // With one alarm record but two main records, two elements are refused and neither type is sent.
  // One element is accepted.
  ExpectRefused(kAlarm, "[{},{}]", kMainType);
  EXPECT_EQ(SetCount(kAlarm), 0u);
  ASSERT_EQ(Set(kAlarm, "[{}]"), 1);
}

TEST_F(AlarmEncodeTest, RefusedSetsSendNeitherType) {
  StartDevice(
      {{kMainType, {{GoldenEncode(0)}, {}}}, {static_cast<int>(kAlarm), {{GoldenEncode(10)}, {}}}});
  ExpectRefused(kAlarm, "[]", kMainType);  // nothing cached yet
  ASSERT_NE(Get(kAlarm), "err");
  for (const char* text : {"null\n", "null", R"([{"AlarmStream":5}])",
                           R"([{"AlarmStream":{"Fps":"1"}}])", R"([{"Fps":[1]}])", "[{},{}]"}) {
    ExpectRefused(kAlarm, text, kMainType);
    EXPECT_EQ(SetCount(kAlarm), 0u) << text;
  }
  // The alarm set failing keeps the main stream from being sent.
  DaDedTestFailParam(static_cast<int>(kAlarm), 1);
  EXPECT_EQ(Set(kAlarm, "[]"), 0);
  EXPECT_EQ(SetCount(kMainType), 0u);
}

TEST_F(AlarmEncodeTest, DefaultsOfBothTypes) {
  StartDevice({{kMainType, {{GoldenEncode(0)}, {GoldenEncode(1)}}},
               {static_cast<int>(kAlarm), {{GoldenEncode(10)}, {GoldenEncode(11)}}}});
  // The 1200 request answers the default lists of both types: Fps 26 and 36 come from tags 1 and
  // 11.
  const Json::Value all = GetJson(kAlarm, 1200);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0]["Fps"].asInt(), 26);
  EXPECT_EQ(all[0]["AlarmStream"]["Fps"].asInt(), 36);
  ASSERT_EQ(Set(kAlarm, Compact(all)), 1);
  EXPECT_EQ(LastSet(kAlarm), std::vector<Bytes>{GoldenEncode(11).U8(117, 0)});
  EXPECT_EQ(LastSet(kMainType), std::vector<Bytes>{GoldenEncode(1).U8(117, 0)});
  // A get needs both types, so a failing main query alone makes it answer err.
  DaDedTestFailParam(kMainType, 1);
  EXPECT_EQ(Get(kAlarm), "err");
}

}  // namespace
}  // namespace channel_test
