// The analog channel page (597) and the channel information page (701).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/daded/DaDedTestControl.h"
#include "tests/params/channel/channel_page_fixture.h"

namespace chan_test {
namespace {

constexpr uint32_t kAnalog = 597;
constexpr uint32_t kInfo = 701;

// Status is byte 28, holding i + 1, and bytes 29 and 30 hold 0xAA as a marker; only record 0 gets
// the 64-character extended name at 32.
Rec AnalogRecord(int i) {
  Rec r(96);
  r.U32(4, 1u << (i % 32)).U8(28, static_cast<uint8_t>(i + 1)).U8(29, 0xAA).U8(30, 0xAA);
  r.U8(31, static_cast<uint8_t>(i % 2));
  PutText(r, 8, "CH" + std::to_string(i + 1));
  if (i == 0) PutText(r, 32, Repeat("e", 64));
  return r;
}

class AnalogChPageTest : public ChannelPageTest {
 protected:
  // The device serves `channels` records; as the tests show, the second SetDevice argument bounds
  // how many of them the page lists (8 of 16, none for 0).
  void Start(int channels, uint8_t analog) {
    TypeRecords t;
    for (int i = 0; i < channels; ++i) t.current.push_back(AnalogRecord(i));
    StartDevice({{kAnalog, t}});
    SetDevice(0, analog);
  }
};

TEST_F(AnalogChPageTest, ListsOnlyTheAnalogChannelsAndWritesOnlyTheirStatus) {
  Start(16, 8);
  Json::Value all = GetJson(kAnalog);
  ASSERT_EQ(all.size(), 8u);
  EXPECT_EQ(Compact(all[0]),
            Compact(Parse(R"({"ChnName":"CH1","ExtendChnNameMask":")" + Repeat("e", 64) +
                          R"(","NewNameFlag":0,"Status":1,"ch":0})")));
  EXPECT_EQ(all[7]["ChnName"].asString(), "CH8");

  // Sixteen elements: 0-7 write their status (and nothing else), 8-15 are
  // ignored whatever they hold; all sixteen records go back.
  for (Json::ArrayIndex i = 0; i < 16; ++i) {
    all[i]["Status"] = static_cast<int>(100 + i);
    all[i]["ChnName"] = "renamed";
    all[i]["NewNameFlag"] = 5;
  }
  // Element 9 lies past the analog count, so even a non-object there must not refuse the set.
  all[9] = "not an object";
  ASSERT_EQ(Set(kAnalog, Compact(all)), 1);
  const std::vector<Bytes> sent = LastSet(kAnalog);
  ASSERT_EQ(sent.size(), 16u);
  for (int i = 0; i < 16; ++i) {
    Bytes expected = AnalogRecord(i);
    // Only byte 28 of the first eight records changes; the ChnName and NewNameFlag edits never
    // reach the bytes.
    if (i < 8) expected[28] = static_cast<uint8_t>(100 + i);
    EXPECT_EQ(sent[static_cast<size_t>(i)], expected) << i;
  }
}

TEST_F(AnalogChPageTest, CountsAndTextsDecideWhatIsSent) {
  Start(4, 0);
  EXPECT_EQ(Get(kAnalog), "[]\n");
  EXPECT_EQ(Set(kAnalog, R"([{"Status":9}])"), 1);  // ignored: no analog channel
  // With no analog channel the set still sends every record, unchanged.
  EXPECT_EQ(LastSet(kAnalog)[0], AnalogRecord(0).bytes());

  SetDevice(0, 8);  // more analog channels than records
  ASSERT_EQ(GetJson(kAnalog).size(), 4u);
  // Each text below is refused: not an array, more elements than the four records, a non-number
  // Status, a non-object element or 1e20 past the byte range; the device's set count must not
  // move.
  const uint32_t before = Sets(kAnalog);
  for (const std::string& text :
       {std::string("null\n"), std::string("x"), std::string(R"({"Status":1})"),
        std::string(R"([{},{},{},{},{}])"), std::string(R"([{"Status":"on"}])"),
        std::string(R"([{"Status":[1]}])"), std::string(R"([7])"),
        std::string(R"([{},{"Status":1e20}])")}) {
    EXPECT_EQ(Set(kAnalog, text), 0) << text;
  }
  EXPECT_EQ(Sets(kAnalog), before);

  // An empty array sends every record exactly as received.
  ASSERT_EQ(Set(kAnalog, "[]"), 1);
  EXPECT_EQ(LastSet(kAnalog)[1], AnalogRecord(1).bytes());
  // Worked: 300 - 256 = 44 and -1 wraps to 0xFF, both landing in byte 28.
  ASSERT_EQ(Set(kAnalog, R"([{"Status":300},{},{"Status":-1}])"), 1);
  const std::vector<Bytes> sent = LastSet(kAnalog);
  EXPECT_EQ(sent[0][28], 44);  // low eight bits
  EXPECT_EQ(sent[1][28], 0);   // absent counts 0
  EXPECT_EQ(sent[2][28], 0xFF);
  EXPECT_EQ(sent[3][28], 4);  // no element: unchanged
}

TEST_F(AnalogChPageTest, DefaultsComeFromTheDefaultsQuery) {
  TypeRecords t;
  t.current = {AnalogRecord(0), AnalogRecord(1)};
  // Default records hold Status 7 and 8, so operation 1200 answers 8 from the defaults while 1000
  // answers record 1's current byte 28, which is 2.
  t.defaults = {Rec(96).U8(28, 7), Rec(96).U8(28, 8)};
  StartDevice({{kAnalog, t}});
  SetDevice(0, 2);
  EXPECT_EQ(GetJson(kAnalog, 1200)[1]["Status"].asInt(), 8);
  EXPECT_EQ(GetJson(kAnalog, 1000)[1]["Status"].asInt(), 2);
}

// Main stream 1920x1080 at 25 and 4096, mobile stream 352x288 at 10 and 4294967295 (the largest
// 32-bit value, still printed whole), a 36-character alias and a five-character extended alias.
Rec InfoRecord() {
  Rec r(160);
  r.U32(4, 1).U8(8, 1).U8(9, 0x03).U8(10, 0x05);
  PutText(r, 12, Repeat("a", 36));
  r.U16(48, 1920).U16(50, 640).U16(52, 352).U16(56, 1080).U16(58, 360).U16(60, 288);
  r.U32(64, 4096).U32(68, 512).U32(72, 4294967295u);
  r.U8(80, 25).U8(81, 15).U8(82, 10).U8(95, 1);
  PutText(r, 96, "alias");
  return r;
}

TEST_F(ChannelPageTest, ChannelInformationListsEveryChannelReadOnly) {
  TypeRecords t;
  Rec subOnly(160);
  subOnly.U32(4, 4).U8(9, 2).U8(10, 2).U16(50, 704).U16(58, 576);
  // Record 1 sets only bytes 8 and 9 and is answered as just {"ch":1}; subOnly fills only the sub
  // stream sizes, so its main and mobile streams come out as 0.
  t.current = {InfoRecord(), Rec(160).U8(8, 1).U8(9, 2), subOnly};
  t.defaults = {Rec(160), Rec(160), Rec(160)};
  StartDevice({{kInfo, t}});
  const Json::Value expected = Parse(R"([
    {"ch":0,"ChnNo":0,"ChnStatus":1,"MotionDetection":1,"PrivacyZone":1,"NewChnAliasFlag":1,
     "ChnAlias":")" + Repeat("a", 36) +
                                     R"(","ExtendChnAliasMask":"alias",
     "Mainstream":"1920 x 1080,25Fps,4096Kbps","Substream":0,
     "Mobilestream":"352 x 288,10Fps,4294967295Kbps"},
    {"ch":1},
    {"ch":2,"ChnNo":2,"ChnStatus":0,"MotionDetection":0,"PrivacyZone":1,"NewChnAliasFlag":0,
     "ChnAlias":"","ExtendChnAliasMask":"","Mainstream":0,"Substream":"704 x 576,0Fps,0Kbps",
     "Mobilestream":0}])");
  EXPECT_EQ(Compact(GetJson(kInfo)), Compact(expected));
  EXPECT_EQ(Compact(GetJson(kInfo, 1200)), Compact(expected));  // never the defaults
  EXPECT_EQ(Set(kInfo, R"([{"ChnStatus":0}])"), 1);             // the base answer
  // Read-only: the set answers 1 but no record reaches the device.
  EXPECT_TRUE(LastSet(kInfo).empty());
  DaDedTestFailParam(kInfo, 1);
  EXPECT_EQ(Get(kInfo), "err");
}

}  // namespace
}  // namespace chan_test
