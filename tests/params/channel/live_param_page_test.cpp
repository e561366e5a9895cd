// The live controls page (715): one channel at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/daded/DaDedTestControl.h"
#include "tests/params/channel/channel_page_fixture.h"

namespace chan_test {
namespace live_param {
namespace {

// Serves both as the page code and as the record type the device stores and logs sets of.
constexpr uint32_t kPage = 715;

// Offsets 8 to 17 hold the fields the golden JSON names. They run from IntCrossSwitch at 8
// (0x80000001 reads as 2147483649) to LineOutVolume at 17. Bytes 18 to 63 carry the tag, and the
// channel word at 4 is left zero for the set to fill.
Rec LiveRecord(uint8_t tag) {
  Rec r(64);
  r.U32(8, 0x80000001u).U8(12, 1).U8(13, 2).U8(14, 80).U8(15, 1).U8(16, 1).U8(17, 60);
  r.Fill(18, 46, tag);
  return r;
}

class LiveParamPageTest : public ChannelPageTest {
 protected:
  // Channel i's reserved bytes are 0x10 + i, so a sent record shows which channel's cached record
  // it came from.
  void Start(int channels = 4) {
    TypeRecords t;
    for (int i = 0; i < channels; ++i)
      t.current.push_back(LiveRecord(static_cast<uint8_t>(0x10 + i)));
    StartDevice({{kPage, t}});
  }
  // The third argument is the channel the set addresses. It decides the channel word at 4, which
  // is 1 << channel for channels below 32, as the next tests show.
  int SetChannel(int channel, const std::string& text) { return Set(kPage, text, channel); }
};

TEST_F(LiveParamPageTest, GoldenRecordReadsAndWritesBack) {
  Start();
  const std::string text = Get(kPage, 2);
  EXPECT_EQ(Compact(Parse(text)),
            Compact(Parse(R"({"chn":2,"IntCrossSwitch":2147483649,"PreviewAudioEnable":1,
                              "FloodLightMode":2,"FloodLightValue":80,"AudioAlarmSwitch":1,
                              "FlashLight":1,"LineOutVolume":60})")));
  ASSERT_EQ(SetChannel(2, text), 1);
  std::vector<Bytes> sent = LastSet(kPage);
  ASSERT_EQ(sent.size(), 1u);
  Bytes expected = LiveRecord(0x12);
  expected[4] = 4;  // 1 << 2
  EXPECT_EQ(sent[0], expected);

  ASSERT_EQ(SetChannel(2, R"({"IntCrossSwitch":4294967295,"PreviewAudioEnable":0,"FloodLightMode":3,
                              "FloodLightValue":10,"AudioAlarmSwitch":0,"LineOutVolume":300})"),
            1);
  sent = LastSet(kPage);
  Rec edited = LiveRecord(0x12);
  // IntCrossSwitch 4294967295 fills all four bytes at 8. FloodLightMode, FloodLightValue and
  // AudioAlarmSwitch go to 13, 14 and 15.
  edited.U32(4, 4).U32(8, 0xFFFFFFFFu).U8(13, 3).U8(14, 10).U8(15, 0);
  edited.U8(16, 0);                    // no "FlashLight": 0
  edited.U8(17, 44);                   // 300, low eight bits
  EXPECT_EQ(sent[0], edited.bytes());  // preview audio and reserved bytes kept
  EXPECT_EQ(Stored(kPage)[2], edited.bytes());
}

TEST_F(LiveParamPageTest, ChannelWordFollowsTheChannel) {
  Start(48);
  struct Case {
    int channel;
    uint32_t word;
  };
  // Channels below 32 set one bit: 0 gives 1 and 31 gives 0x80000000. Channel 40 gives a word
  // whose low half is 40 (0x28) and whose high half is 0xFFFF; Start(48) makes that channel exist.
  for (const Case& c : {Case{0, 1}, Case{31, 0x80000000u}, Case{40, 0xFFFF0028u}}) {
    ASSERT_NE(Get(kPage, c.channel), "err");
    ASSERT_EQ(SetChannel(c.channel, "{}"), 1);
    EXPECT_EQ(Le32(LastSet(kPage)[0], 4), c.word) << c.channel;
    // An empty object writes IntCrossSwitch as 0, and the device keeps that in its stored record.
    EXPECT_EQ(Le32(Stored(kPage)[static_cast<size_t>(c.channel)], 8), 0u);
  }
}

TEST_F(LiveParamPageTest, SetSendsWhatTheLastGetLeft) {
  Start();
  EXPECT_EQ(SetChannel(1, R"({"FlashLight":1})"), 0);  // no get yet
  EXPECT_EQ(Sets(kPage), 0u);
  ASSERT_NE(Get(kPage, 3), "err");
  ASSERT_EQ(SetChannel(1, R"({"FlashLight":1})"), 1);
  // The record comes from the get of channel 3, while the channel word at 4 comes from the set's
  // channel 1, giving 2.
  const Bytes sent = LastSet(kPage)[0];
  EXPECT_EQ(sent[12], 1);
  EXPECT_EQ(sent[18], 0x13);  // channel 3's reserved bytes
  EXPECT_EQ(Le32(sent, 4), 2u);

  // A failed get zeroes the record but a set still has the first get behind it.
  DaDedTestFailParam(kPage, 1);
  EXPECT_EQ(Get(kPage, 0), "err");
  ASSERT_EQ(SetChannel(0, "{}"), 1);
  // The failed get left a zeroed record cached, so PreviewAudioEnable at 12 is sent as 0 instead
  // of 1.
  EXPECT_EQ(LastSet(kPage)[0][12], 0);
}

TEST_F(LiveParamPageTest, RefusedSetsSendNothingAndKeepTheRecord) {
  Start();
  ASSERT_NE(Get(kPage, 1), "err");
  const uint32_t before = Sets(kPage);
  for (const std::string& text :
       {std::string("null\n"), std::string("null"), std::string("{"), std::string("[]"),
        std::string("[{}]"), std::string("5"), std::string("\"x\""),
        std::string(R"({"FlashLight":"on"})"), std::string(R"({"LineOutVolume":[1]})"),
        std::string(R"({"FloodLightMode":3,"IntCrossSwitch":{}})"),
        std::string(R"({"IntCrossSwitch":1e30})")}) {
    // Null, unparsable and non-object texts are all refused, and so are fields of the wrong type
    // or out of range such as 1e30.
    EXPECT_EQ(SetChannel(1, text), 0) << text;
  }
  EXPECT_EQ(Sets(kPage), before);
  ASSERT_EQ(SetChannel(1, R"({"FloodLightMode":2,"FloodLightValue":80,"AudioAlarmSwitch":1,
                              "FlashLight":1,"LineOutVolume":60,"IntCrossSwitch":-1})"),
            1);
  Bytes expected = LiveRecord(0x11);
  expected[4] = 2;
  expected[8] = expected[9] = expected[10] = expected[11] = 0xFF;  // signed, cut to 32 bits
  EXPECT_EQ(LastSet(kPage)[0], expected);
  EXPECT_EQ(Get(kPage, 1000), "err");  // no all-channel operations
  // A set addressed to channel 2000 is still accepted and counted as one more send.
  EXPECT_EQ(Set(kPage, "{}", 2000), 1);
  EXPECT_EQ(Sets(kPage), before + 1);
}

}  // namespace
}  // namespace live_param
}  // namespace chan_test
