// Main and sub stream pages: the shared encoding record both ways and the
// rules of their sets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/daded/DaDedTestControl.h"
#include "tests/params/channel/encode_page_fixture.h"

namespace channel_test {
namespace {

constexpr uint32_t kMain = 570;
constexpr uint32_t kSub = 571;

std::string MainExtras(int ch, uint8_t tag = 0) {
  return "{\"ch\":" + std::to_string(ch) + ",\"AMRSwitch\":" + std::to_string(7 + tag) +
         ",\"SoleResolutionMode\":9}";
}

class EncodePagesTest : public ChannelPageTest {
 protected:
  void StartTwo(int type) { StartDevice({{type, {{GoldenEncode(0), GoldenEncode(10)}, {}}}}); }
};

TEST_F(EncodePagesTest, MainGetAnswersTheGoldenRecordsAndSendsThemBackUnchanged) {
  StartTwo(kMain);
  const std::string text = Get(kMain);
  const Json::Value all = Parse(text);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0], Merge(GoldenEncodeCommonJson(0), MainExtras(0))) << text;
  EXPECT_EQ(all[1], Merge(GoldenEncodeCommonJson(10), MainExtras(1, 10))) << text;
  EXPECT_NE(text.find("\"BitrateRange\":[{\"item\":2415919104}"), std::string::npos);

  // What a get answered goes back byte for byte, reserved bytes included,
  // but for "AudioEncType": the set writes it though the get never reports it.
  ASSERT_EQ(Set(kMain, text), 1);
  EXPECT_EQ(LastSet(kMain),
            (std::vector<Bytes>{GoldenEncode(0).U8(117, 0), GoldenEncode(10).U8(117, 0)}));
}

TEST_F(EncodePagesTest, SubGetHasVideoSwitchInPlaceOfTheMainStreamKeys) {
  StartTwo(kSub);
  const Json::Value all = GetJson(kSub);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0], Merge(GoldenEncodeCommonJson(0), R"({"ch":0,"VideoSwitch":1})"));
}

TEST_F(EncodePagesTest, MainSetWritesItsFourteenKeysCutToTheirWidths) {
  StartTwo(kMain);
  ASSERT_NE(Get(kMain), "err");
  // Read-only keys and keys of other streams in the text change nothing.
  ASSERT_EQ(Set(kMain, R"([{"BitRateMode":11,"Bitrate":12,"CustomBitrate":70000,"BitrateType":14,
      "VideoQuality":15,"AudioSwitch":true,"IFrameInterval":17.9,"Fps":300,"ResolutionsetIndex":-1,
      "AudioEncType":20,"VideoEncType":21,"ProfileLevel":22,"UsedEncType":23,"AMRSwitch":24,
      "VideoSwitch":99,"Num":99,"HaveAudio":99,"UseJPEG":0,"HideEncType":1,"SoleResolutionMode":0,
      "FrameRateMin":[{"item":99}],
      "ResolutionWidth":[{"item":1},{"item":2},{"item":3},{"item":4},{"item":5},{"item":6},
                         {"item":7},{"item":8},{"item":9},{"item":10},{"item":11}],"BitrateRange":[{"item":1}],"ch":1}])"),
            1);
  Rec want = GoldenEncode(0);
  want.U8(8, 11)
      .U8(9, 12)
      .U16(10, 4464)
      .U8(12, 14)
      .U8(13, 15)
      .U8(14, 1)
      .U8(16, 17)
      .U8(17, 44)
      .U8(18, 255)
      .U8(117, 20)
      .U8(118, 21)
      .U8(119, 22)
      .U8(120, 23)
      .U8(121, 24);
  // Fewer elements than records: the rest are sent as they came.
  EXPECT_EQ(LastSet(kMain), (std::vector<Bytes>{want, GoldenEncode(10)}));
}

TEST_F(EncodePagesTest, AnEmptyElementZeroesOnlyTheSetFields) {
  StartDevice({{kMain, {{GoldenEncode(0)}, {}}}, {kSub, {{GoldenEncode(0)}, {}}}});
  ASSERT_NE(Get(kMain), "err");
  ASSERT_NE(Get(kSub), "err");
  ASSERT_EQ(Set(kMain, "[{}]"), 1);
  ASSERT_EQ(Set(kSub, "[null]"), 1);
  Rec common = GoldenEncode(0);
  for (size_t at : {8, 9, 12, 13, 14, 16, 17, 18, 118, 119, 120}) common.U8(at, 0);
  common.U16(10, 0);
  Rec main = common;
  main.U8(117, 0).U8(121, 0);  // AudioEncType, AMRSwitch; VideoSwitch kept
  Rec sub = common;
  sub.U8(116, 0);  // VideoSwitch; AudioEncType and AMRSwitch kept
  EXPECT_EQ(LastSet(kMain), std::vector<Bytes>{main});
  EXPECT_EQ(LastSet(kSub), std::vector<Bytes>{sub});
}

TEST_F(EncodePagesTest, SetsThatMustSendNothing) {
  StartTwo(kMain);
  ExpectRefused(kMain, "[]", kMain);  // before any get: no cached record
  ASSERT_NE(Get(kMain), "err");
  const std::vector<std::string> refused = {
      "null",
      "null\n",
      "[{",
      R"({"Fps":1})",             // an object with members
      R"([{},{},{}])",            // more elements than records
      R"([{"Fps":"25"}])",        // a text
      R"([{"Fps":[25]}])",        // an array
      R"([{"Fps":{"v":25}}])",    // an object
      R"([{"Fps":2147483648}])",  // beyond the signed 32-bit range
      R"([{"Fps":-2147483649}])",
      R"([{"Fps":1},{"CustomBitrate":"x"}])",  // a bad second element spoils the first
      R"([5])",                                // an element that is no object
  };
  for (const std::string& text : refused) ExpectRefused(kMain, text, kMain);
  // Nothing of the refused texts reached the cache.
  ASSERT_EQ(Set(kMain, "[]"), 1);
  EXPECT_EQ(LastSet(kMain), (std::vector<Bytes>{GoldenEncode(0), GoldenEncode(10)}));
}

TEST_F(EncodePagesTest, TextsWithoutElementsSendTheCachedRecordsUnchanged) {
  StartTwo(kSub);
  ASSERT_NE(Get(kSub), "err");
  for (const char* text : {"[]", "{}", "7", "\"x\"", "true"}) {
    ASSERT_EQ(Set(kSub, text), 1) << text;
    EXPECT_EQ(LastSet(kSub), (std::vector<Bytes>{GoldenEncode(0), GoldenEncode(10)})) << text;
  }
}

TEST_F(EncodePagesTest, FlagByteBits) {
  StartDevice(
      {{kMain, {{Rec(132).U8(123, 0x03), Rec(132).U8(123, 0x02), Rec(132).U8(123, 0xFC)}, {}}}});
  const Json::Value all = GetJson(kMain);
  ASSERT_EQ(all.size(), 3u);
  const int want[3][2] = {{1, 1}, {0, 1}, {0, 0}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(all[i]["UseJPEG"].asInt(), want[i][0]) << i;
    EXPECT_EQ(all[i]["HideEncType"].asInt(), want[i][1]) << i;
  }
}

TEST_F(EncodePagesTest, DefaultsAreReadIntoTheCacheAndSentBackEdited) {
  StartDevice({{kMain, {{GoldenEncode(0)}, {GoldenEncode(20)}}}});
  const Json::Value defaults = GetJson(kMain, 1200);
  ASSERT_EQ(defaults.size(), 1u);
  EXPECT_EQ(defaults[0]["Fps"].asInt(), 45);
  ASSERT_EQ(Set(kMain, "[]"), 1);
  EXPECT_EQ(LastSet(kMain), std::vector<Bytes>{GoldenEncode(20)});
}

TEST_F(EncodePagesTest, AFailedQueryAnswersErrAndLeavesNothingToSet) {
  StartTwo(kMain);
  ASSERT_NE(Get(kMain), "err");
  DaDedTestFailParam(kMain, 1);
  EXPECT_EQ(Get(kMain), "err");
  ExpectRefused(kMain, "[]", kMain);
}

TEST_F(EncodePagesTest, TheDeviceRefusingASetAnswersZero) {
  StartTwo(kSub);
  ASSERT_NE(Get(kSub), "err");
  DaDedTestFailParam(kSub, 1);
  EXPECT_EQ(Set(kSub, "[]"), 0);
}

TEST_F(EncodePagesTest, ChIsThePositionInTheDeliveredList) {
  // A device that delivers fewer records than it has channels.
  StartDevice({{kSub, {{GoldenEncode(0), GoldenEncode(1), GoldenEncode(2)}, {}}}});
  const Json::Value all = GetJson(kSub);
  ASSERT_EQ(all.size(), 3u);
  for (Json::ArrayIndex i = 0; i < 3; ++i) EXPECT_EQ(all[i]["ch"].asInt(), static_cast<int>(i));
}

}  // namespace
}  // namespace channel_test
