// The cloud drive pages: upload settings (563) and per-channel cloud
// recording (805).
#include <gtest/gtest.h>

#include <string>

#include "platform/daded/DaDedTestControl.h"
#include "tests/params/system/net_page_fixture.h"

namespace net_test {
namespace {

// Upload-settings page.
constexpr uint32_t kNormal = 563;
// Per-channel cloud recording page, one block plus one item per channel.
constexpr uint32_t kBirko = 805;

// The 496-byte upload record. The texts at 132 and 324 are never shown by a get, and their values
// must survive every set. Channel_EX is eight 4-byte words from 464 to 495.
Rec NormalRecord() {
  return Rec(496)
      .Text(4, Repeat('k', 64))
      .Text(68, "key1")
      .Text(132, "slot3")
      .Text(196, "sec0")
      .Text(260, "sec1")
      .Text(324, "slot3s")
      .U8(388, 1)
      .U8(389, 2)
      .U8(390, 0)
      .U8(391, 1)
      .Text(392, "drive")
      .U32(424, 0x8000000Fu)
      .Text(428, "/up")
      .U32(464, 1)
      .U32(492, 0xFFFFFFFFu);
}

class NormalCloudPageTest : public NetPageTest {
 protected:
  void SetUp() override {
    NetPageTest::SetUp();
    TypeRecords t;
    t.block = NormalRecord();
    // The factory record differs only in DriveName, so a default read that used it would fail the
    // golden check.
    t.defaultBlock = Rec(496).Text(392, "factory");
    StartDevice({{static_cast<int>(kNormal), t}});
  }
};

TEST_F(NormalCloudPageTest, GoldenRecordBothWays) {
  const Json::Value expected = Parse(R"({"key_0":")" + Repeat('k', 64) + R"(","key_1":"key1",
      "secret_0":"sec0","secret_1":"sec1","Enable":1,"CloudType":2,"TimeTrigger":0,
      "MotionEnable":1,"DriveName":"drive","Channel":2147483663,"FTPPATH":"/up",
      "Channel_EX":[1,0,0,0,0,0,0,4294967295]})");
  EXPECT_EQ(GetJson(kNormal), expected);
  EXPECT_EQ(GetJson(kNormal, 1200), expected);  // no factory values: the current ones
  // key_0 is cut to 64 bytes and CloudType 257 keeps its low byte 1. Channel_EX fills only its
  // first two words, with -1 as 0xFFFFFFFF. Keys left out are sent as empty or 0.
  ASSERT_EQ(Set(kNormal, R"({"key_0":")" + Repeat('x', 70) + R"(","secret_1":"s",
      "Enable":0,"CloudType":257,"TimeTrigger":1,"DriveName":"d2","Channel":4294967295,
      "FTPPATH":"/p","Channel_EX":[7,-1]})"),
            1);
  const Bytes sent = LastSet(static_cast<int>(kNormal)).block;
  const Bytes want = Rec(496)
                         .Text(4, Repeat('x', 64))
                         .Text(132, "slot3")
                         .Text(260, "s")
                         .Text(324, "slot3s")
                         .U8(389, 1)
                         .U8(390, 1)
                         .Text(392, "d2")
                         .U32(424, 0xFFFFFFFFu)
                         .Text(428, "/p")
                         .U32(464, 7)
                         .U32(468, 0xFFFFFFFFu);
  EXPECT_EQ(sent, want);  // absent keys empty or 0; reserved slots kept
  EXPECT_EQ(GetJson(kNormal)["key_0"].asString(), Repeat('x', 64));
  // What the get showed goes back unchanged.
  ASSERT_EQ(Set(kNormal, Get(kNormal)), 1);
  // A second set from the get's text sends the same bytes as the first.
  EXPECT_EQ(LastSet(static_cast<int>(kNormal)).block, want);
}

TEST_F(NormalCloudPageTest, RefusedSetsSendNothing) {
  EXPECT_EQ(Set(kNormal, "{}"), 0);
  DaDedTestFailParam(static_cast<int>(kNormal), 1);
  EXPECT_EQ(Get(kNormal), "err");
  EXPECT_EQ(Set(kNormal, "{}"), 0);
  GetJson(kNormal);
  // Beyond malformed input, -1 is refused for the 1-byte Enable, and Channel_EX must be a flat
  // array.
  for (const char* text :
       {"null\n", "null", "{", "[]", "3", R"({"Enable":-1})", R"({"key_0":{}})",
        R"({"Channel":"1"})", R"({"Channel_EX":[[1]]})", R"({"Channel_EX":5})"}) {
    EXPECT_EQ(Set(kNormal, text), 0) << text;
  }
  EXPECT_EQ(SetCount(static_cast<int>(kNormal)), 0u);
}

// The 196-byte shared block: CloudType at 4, a 128-byte token from 5, three flags and MaxChnRecNum
// at 133 to 136, 27 reserved 0xEE bytes, and ChnRecordEnable as eight words from 164.
Rec BirkoBlock() {
  return Rec(196)
      .U8(4, 2)
      .Text(5, "token-abc")
      .U8(133, 1)
      .U8(134, 1)
      .U8(135, 1)
      .U8(136, 4)
      .Fill(137, 27, 0xEE)
      .U32(164, 0xF)
      .U32(192, 0x80000000u);
}

// One 164-byte channel item: ChannelMask as eight words from 4, a 64-byte DriveName at 36, the
// eight bytes 100 to 107, and 56 reserved 0xDD bytes.
Rec BirkoItem(uint8_t c) {
  return Rec(164)
      .U32(4, 1u << c)
      .Text(36, "cam" + std::to_string(c))
      .U8(100, 1)
      .U8(101, 2)
      .U8(102, c)
      .U8(103, 30)
      .U8(104, 1)
      .U8(105, 0)
      .U8(106, 1)
      .U8(107, 0)
      .Fill(108, 56, 0xDD);
}

class BirkoCloudPageTest : public NetPageTest {
 protected:
  void SetUp() override {
    NetPageTest::SetUp();
    TypeRecords t;
    t.block = BirkoBlock();
    for (uint8_t c = 0; c < 4; ++c) t.items.push_back(BirkoItem(c));
    StartDevice({{static_cast<int>(kBirko), t}});
  }
};

TEST_F(BirkoCloudPageTest, GoldenRecordsBothWays) {
  // The get returns one element per item, and each repeats the shared block's keys with its own
  // "ch".
  const Json::Value all = GetJson(kBirko);
  ASSERT_EQ(all.size(), 4u);
  for (Json::ArrayIndex i = 0; i < 4; ++i)
    EXPECT_EQ(all[i]["Dropboxtoken"].asString(), "token-abc");
  EXPECT_EQ(all[2], Parse(R"({"ch":2,"CloudType":2,"Dropboxtoken":"token-abc","cloudEnable":1,
      "HttpsEnable":1,"SupportVideo":1,"MaxChnRecNum":4,
      "ChnRecordEnable":[15,0,0,0,0,0,0,2147483648],"ChannelMask":[4,0,0,0,0,0,0,0],
      "DriveName":"cam2","MotionEnable":1,"VideoBKFormat":2,"StreamType":2,"RecordTime":30,
      "MotionRecordEnable":1,"IoAlamRecordEnable":0,"PirRecordEnable":1,"IntelRecordEnable":0})"));

  // Element 0 names element 1 as the source of the block's keys; two
  // elements edit items 0 and 1 and all four are sent.
  ASSERT_EQ(Set(kBirko, R"([{"curCh":1,"CloudType":9,"cloudEnable":9,"Dropboxtoken":"zero",
        "ChannelMask":[3],"DriveName":"n0","StreamType":300},
      {"CloudType":5,"cloudEnable":0,"Dropboxtoken":"one","ChnRecordEnable":[1.9,-1],
        "HttpsEnable":0,"SupportVideo":0,"MaxChnRecNum":0,"DriveName":")" +
                            Repeat('d', 70) + R"("}])"),
            1);
  // The block takes CloudType, token, cloudEnable and ChnRecordEnable from element 1. HttpsEnable,
  // SupportVideo and MaxChnRecNum keep their read values despite the zeros given. ChnRecordEnable
  // [1.9,-1] becomes 1 and 0xFFFFFFFF, with the last word cleared.
  const SetRecords sent = LastSet(static_cast<int>(kBirko));
  EXPECT_EQ(sent.block, Rec(196)
                            .U8(4, 5)
                            .Text(5, "one")
                            .U8(134, 1)
                            .U8(135, 1)
                            .U8(136, 4)
                            .Fill(137, 27, 0xEE)
                            .U32(164, 1)
                            .U32(168, 0xFFFFFFFFu)
                            .
                            operator Bytes());
  ASSERT_EQ(sent.items.size(), 4u);
  // Item 0 keeps only what element 0 gives: mask 3, name "n0", and StreamType 300 as 44. The other
  // bytes become 0, and the reserved bytes stay.
  EXPECT_EQ(sent.items[0],
            Rec(164).U32(4, 3).Text(36, "n0").U8(102, 44).Fill(108, 56, 0xDD).operator Bytes());
  EXPECT_EQ(Slice(sent.items[1], 36, 64), Repeat('d', 64));
  // Items with no element are sent exactly as read.
  EXPECT_EQ(sent.items[2], BirkoItem(2).operator Bytes());
  EXPECT_EQ(sent.items[3], BirkoItem(3).operator Bytes());
}

TEST_F(BirkoCloudPageTest, RefusedSetsSendNothing) {
  EXPECT_EQ(Set(kBirko, "[{}]"), 0);  // before the first get
  DaDedTestFailParam(static_cast<int>(kBirko), 1);
  EXPECT_EQ(Get(kBirko), "err");
  EXPECT_EQ(Set(kBirko, "[{}]"), 0);
  const std::string got = Get(kBirko);
  // Refused: non-arrays, an empty array, more elements than the four items, a curCh outside the
  // given elements or not a number, and a bad value in any element.
  for (const char* text : {"null\n", "null", "[", "{}", "[]", "[{},{},{},{},{}]",
                           R"([{"curCh":2},{}])", R"([{"curCh":-1}])", R"([{"curCh":"0"}])",
                           R"([{},{"MotionEnable":-1}])",  // a later element fails: nothing changes
                           R"([{"curCh":1},{"Dropboxtoken":[]}])", R"([7])"}) {
    EXPECT_EQ(Set(kBirko, text), 0) << text;
  }
  EXPECT_EQ(SetCount(static_cast<int>(kBirko)), 0u);
  // After all the refusals the stored records are untouched, so setting the get's text sends the
  // original bytes.
  ASSERT_EQ(Set(kBirko, got), 1);  // the records are still those of the get
  const SetRecords sent = LastSet(static_cast<int>(kBirko));
  EXPECT_EQ(sent.block, BirkoBlock().operator Bytes());
  EXPECT_EQ(sent.items.at(0), BirkoItem(0).operator Bytes());
}

}  // namespace
}  // namespace net_test
