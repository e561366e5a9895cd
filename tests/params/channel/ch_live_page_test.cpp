// The live channel on-screen text page (573).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/daded/DaDedTestControl.h"
#include "tests/params/channel/channel_page_fixture.h"

namespace chan_test {
namespace {

constexpr uint32_t kPage = 573;
// Bytes in one channel's record of page 573 (kPage); Golden's last field, 128 reserved bytes from
// 1568, ends exactly here (1568 + 128 = 1696).
constexpr size_t kSize = 1696;

// Channel 0's record, with every field unlike its neighbours and reserved gaps filled with 0xAA,
// 0xBB or 0xCC, so a write-back that shifts, drops or clears any byte shows up. Texts have fixed
// slots: 40 bytes at 16 and at 216, 128 bytes at 72, 11 rows of 64 from 264, 9 rows of 64 from
// 976, then 16 colour bytes at 1552.
Rec Golden() {
  Rec r(kSize);
  r.U16(8, 16).U16(10, 32).U16(12, 400).U16(14, 32);
  PutText(r, 16, "Door");
  // Byte 58 packs two formats: 0x12 reads back as TimeMode 2 from the low nibble and DateMode 1
  // from the high one.
  r.U8(56, 1).U8(57, 1).U8(58, 0x12).U8(59, 1).U8(60, 2).U8(61, 3).U8(62, 4).U8(63, 5).U8(64, 6);
  r.U8(65, 7).U8(66, 8).U8(67, 9).U8(68, 10).Fill(69, 3, 0xAA);
  PutText(r, 72, "Long door name");
  r.U16(200, 100).U16(202, 200).Fill(204, 4, 0xBB).U8(208, 1).Fill(209, 7, 0xBB);
  PutText(r, 216, "Second");
  // 0x80000000 reads back as MulitRowOsdPosX 2147483648, so the full unsigned 32 bits must survive
  // the JSON round trip.
  r.U32(256, 0x80000000u).U32(260, 7);
  PutText(r, 264, "Row0");
  PutText(r, 264 + 64 * 10, "Row10");
  r.U8(968, 1).U8(969, 2).U8(970, 3).Fill(971, 5, 0xBB);
  PutText(r, 976, "B0");
  PutText(r, 976 + 64 * 8, "B8");
  // Colour bytes 1 to 16 read back as ColorArr, four rows of four in byte order.
  for (uint8_t i = 0; i < 16; ++i) r.U8(1552 + i, static_cast<uint8_t>(i + 1));
  r.Fill(1568, 128, 0xCC);
  return r;
}

// An array of `count` empty strings with the listed slots replaced, the shape a get answers for a
// fixed block of text rows.
Json::Value Texts(size_t count, std::vector<std::pair<size_t, std::string>> given) {
  Json::Value out(Json::arrayValue);
  for (size_t i = 0; i < count; ++i) out.append("");
  for (const auto& [i, text] : given) out[static_cast<Json::ArrayIndex>(i)] = text;
  return out;
}

Json::Value GoldenJson() {
  Json::Value v =
      Parse(R"({"AHD_QESwitch":6,"ChnName":"Door","ChnName2":"Second","ChnName2Enable":8,
      "ChnNameFlag":1,"ChnNamePosX2":100,"ChnNamePosY2":200,"ChnNamePos_X":16,"ChnNamePos_Y":32,
      "ColorArr":[[1,2,3,4],[5,6,7,8],[9,10,11,12],[13,14,15,16]],"Covert":3,"DateMode":1,
      "DateTimePos_X":400,"DateTimePos_Y":32,"DisplayRule":2,"FlickerCtrl":1,
      "MulitRowOsdPosX":2147483648,"MulitRowOsdPosY":7,"NewChName":"Long door name",
      "NewChNameStrlen":10,"NewNameFlag":7,"NewOsdLenEnable":9,"PreviewTimeFlag":1,"RecTimeFlag":5,
      "ShowChnNameFlag2":1,"ShowMulitRowOsdEnable":1,"ShowMulitRowOsdFlag":2,"TimeMode":2,
      "Transparent":4,"TypeAlignment":3,"ch":0})");
  // Only rows 0 and 10 hold text; the other slots read back empty because their bytes are zero.
  v["MulitRowOsdContent"] = Texts(11, {{0, "Row0"}, {10, "Row10"}});
  v["MulitRowOsdContent2"] = Texts(9, {{0, "B0"}, {8, "B8"}});
  return v;
}

class ChLivePageTest : public ChannelPageTest {
 protected:
  // Each later channel i holds a zeroed record with byte 57 set to i + 1, so per-channel values of
  // that byte can be told from channel 0's.
  void Start(size_t channels = 3) {
    TypeRecords t;
    t.current.push_back(Golden());
    for (size_t i = 1; i < channels; ++i)
      t.current.push_back(Rec(kSize).U8(57, static_cast<uint8_t>(i + 1)));
    StartDevice({{kPage, t}});
  }
  // Gets, lets `edit` change element 0, sets; answers the set's result.
  template <typename Edit>
  int EditFirst(Edit edit) {
    // The whole-page get fills the cache that the set below writes from; a set with nothing cached
    // is refused.
    Json::Value all = GetJson(kPage);
    edit(all[0]);
    return Set(kPage, Compact(all));
  }
};

TEST_F(ChLivePageTest, GoldenRecordReadsAndWritesBackByteForByte) {
  Start();
  const Json::Value all = GetJson(kPage);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(Compact(all[0]), Compact(GoldenJson()));
  EXPECT_EQ(all[2]["ch"].asInt(), 2);

  // Setting back exactly what was got must send channel 0's bytes unchanged, reserved gaps
  // included.
  ASSERT_EQ(Set(kPage, Compact(all)), 1);
  const std::vector<Bytes> sent = LastSet(kPage);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0], Golden().bytes());

  // JSON to bytes: every settable key changes, get-only keys are ignored.
  Json::Value edit = GoldenJson();
  // 70000 keeps its low 16 bits: 70000 - 65536 = 4464 lands at offset 8.
  edit["ChnNamePos_X"] = 70000;  // cut to 16 bits
  edit["ChnName"] = "Gate";
  edit["TimeMode"] = 3;
  edit["DateMode"] = 2;
  // NewNameFlag and ShowMulitRowOsdEnable are get-only: the expected record below keeps their
  // bytes as Golden() had them.
  edit["NewNameFlag"] = 99;
  edit["ShowMulitRowOsdEnable"] = 0;
  edit["MulitRowOsdPosX"] = 4294967295u;  // every value a get answers goes back
  edit["MulitRowOsdContent2"][8] = "b8";
  edit["ColorArr"][3][3] = 0;
  Json::Value one(Json::arrayValue);
  one.append(edit);
  ASSERT_EQ(Set(kPage, Compact(one)), 1);
  Rec expected = Golden();
  // TimeMode 3 and DateMode 2 pack to 0x23 at 58, and ColorArr[3][3] is the last colour byte, 1552
  // + 15 = 1567.
  expected.U16(8, 70000 & 0xFFFF).U8(58, 0x23).U32(256, 0xFFFFFFFFu).U8(1567, 0);
  PutText(expected, 16, "Gate");
  PutText(expected, 976 + 64 * 8, "b8");
  EXPECT_EQ(LastSet(kPage)[0], expected.bytes());
}

TEST_F(ChLivePageTest, DateAndTimeFormatsShareOneByte) {
  Start();
  struct Case {
    Json::Value time, date;
    uint8_t byte;
  };
  // Each mode is cut to a nibble: time 18 keeps 2 (18 & 0xF), date 33 keeps 1 and lands as 0x10,
  // and -1 becomes 0xF. With TimeMode absent the low nibble comes out 0.
  const Case cases[] = {
      {2, 1, 0x12}, {18, 1, 0x12}, {15, 15, 0xFF}, {0, 33, 0x10}, {Json::Value(), 4, 0x40},
      {-1, 0, 0x0F}};
  for (const Case& c : cases) {
    ASSERT_EQ(EditFirst([&](Json::Value& e) {
                if (c.time.isNull())
                  e.removeMember("TimeMode");
                else
                  e["TimeMode"] = c.time;
                e["DateMode"] = c.date;
              }),
              1);
    EXPECT_EQ(LastSet(kPage)[0][58], c.byte) << Compact(c.time) << "/" << Compact(c.date);
  }
}

TEST_F(ChLivePageTest, TextsClearWhenAbsentAndAreCutAtTheirField) {
  Start();
  // ChnName is removed, NewChName is longer than its 128-byte field, and ChnName2 fills its
  // 40-byte field with no room for a terminating zero.
  ASSERT_EQ(EditFirst([](Json::Value& e) {
              e.removeMember("ChnName");
              e["NewChName"] = Repeat("abcdefghij", 130);
              e["ChnName2"] = Repeat("x", 40);
            }),
            1);
  const Bytes sent = LastSet(kPage)[0];
  // An absent text clears its whole field to zeros instead of keeping the cached name.
  EXPECT_EQ(std::string(sent.begin() + 16, sent.begin() + 56), std::string(40, '\0'));
  EXPECT_EQ(std::string(sent.begin() + 72, sent.begin() + 200), Repeat("abcdefghij", 128));
  EXPECT_EQ(Le16(sent, 200), 100);  // the next field is untouched
  EXPECT_EQ(std::string(sent.begin() + 216, sent.begin() + 256), Repeat("x", 40));
  EXPECT_EQ(Le32(sent, 256), 0x80000000u);

  // A fresh get reads each text only up to its field's end, so the unterminated 40-byte ChnName2
  // comes back whole without running into offset 256.
  const Json::Value again = GetJson(kPage);
  EXPECT_EQ(again[0]["NewChName"].asString(), Repeat("abcdefghij", 128));
  EXPECT_EQ(again[0]["ChnName2"].asString(), Repeat("x", 40));
  EXPECT_EQ(again[0]["ChnName"].asString(), "");
}

TEST_F(ChLivePageTest, ArraysNeverReachPastTheirField) {
  Start();
  ASSERT_EQ(EditFirst([](Json::Value& e) {
              Json::Value rows(Json::arrayValue);
              // Fifteen rows for a block of 11 slots, each longer than its slot; ColorArr gets six
              // rows, the first with six entries.
              for (int i = 0; i < 15; ++i) rows.append(Repeat(std::to_string(i), 70));
              e["MulitRowOsdContent"] = rows;
              e["MulitRowOsdContent2"] = Json::Value(Json::arrayValue);
              e["MulitRowOsdContent2"].append("only");
              e["ColorArr"] = Parse("[[1,2,3,4,5,6],[5,6,7,8],[0,0,0,0],[9,9,9,9],[7,7,7,7],[8]]");
            }),
            1);
  const Bytes sent = LastSet(kPage)[0];
  // Each of the 11 slots holds its row cut to 64 bytes; rows 11 to 14 have no slot and are
  // dropped.
  for (size_t i = 0; i < 11; ++i) {
    EXPECT_EQ(std::string(sent.begin() + 264 + 64 * i, sent.begin() + 328 + 64 * i),
              Repeat(std::to_string(i), 64));
  }
  EXPECT_EQ(sent[968], 1);  // get-only byte after the first block
  EXPECT_EQ(sent[969], 2);
  EXPECT_EQ(std::string(sent.begin() + 976, sent.begin() + 980), "only");
  EXPECT_EQ(sent[976 + 64 * 8], 0);  // missing entries clear their slot
  // Only the first four entries of the first four rows land: row 0's 5 and 6 and rows 4 and 5 are
  // dropped.
  EXPECT_EQ(Bytes(sent.begin() + 1552, sent.begin() + 1568),
            (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 9, 9, 9, 9}));
  EXPECT_EQ(sent[1568], 0xCC);  // reserved bytes after the colours
}

TEST_F(ChLivePageTest, ClassSixSharesChannelZerosPreviewTimeSwitch) {
  Start();
  // Under device class 6, channels 1 and 2 report channel 0's switch although their byte 57 holds
  // 2 and 3.
  SetDevice(6);
  Json::Value all = GetJson(kPage);
  for (const Json::Value& ch : all) EXPECT_EQ(ch["PreviewTimeFlag"].asInt(), 1);
  const std::string one = Get(kPage, 2);
  EXPECT_EQ(Parse(one)["PreviewTimeFlag"].asInt(), 1);

  all[0]["PreviewTimeFlag"] = 0;
  all[1]["PreviewTimeFlag"] = 9;
  // On the set, element 0's 0 is written into byte 57 of all three records; element 1's 9 and the
  // null element 2 are overridden.
  all[2] = Json::Value();  // a null element also takes element 0's switch
  ASSERT_EQ(Set(kPage, Compact(all)), 1);
  for (const Bytes& r : LastSet(kPage)) EXPECT_EQ(r[57], 0);

  // With class 0 each element's own value goes into its own record.
  SetDevice(0);
  all = GetJson(kPage);
  all[0]["PreviewTimeFlag"] = 4;
  all[1]["PreviewTimeFlag"] = 9;
  ASSERT_EQ(Set(kPage, Compact(all)), 1);
  EXPECT_EQ(LastSet(kPage)[0][57], 4);
  EXPECT_EQ(LastSet(kPage)[1][57], 9);
}

TEST_F(ChLivePageTest, OneChannelGetRefreshesOnlyItsCachedRecord) {
  Start(64);
  EXPECT_EQ(Get(kPage, 3), "err");  // nothing cached yet
  ASSERT_EQ(GetJson(kPage).size(), 64u);
  for (int channel : {3, 40}) {
    Rec changed(kSize);
    PutText(changed, 16, "Fresh" + std::to_string(channel));
    // StoreOnDevice writes straight to the simulated device, so the page's cache still holds the
    // old records of channels 3 and 40.
    StoreOnDevice(kPage, changed, channel);
  }
  for (int channel : {3, 40}) {
    // A one-channel get reads the device and replaces just that channel's cached record.
    const Json::Value one = Parse(Get(kPage, channel));
    EXPECT_EQ(one["ch"].asInt(), channel);
    EXPECT_EQ(one["ChnName"].asString(), "Fresh" + std::to_string(channel));
  }
  const uint32_t before = Sets(kPage);
  // An empty array edits nothing, so the set sends the whole cache in one device call: 64 records,
  // only channels 3 and 40 with the fresh names.
  ASSERT_EQ(Set(kPage, "[]"), 1);
  const std::vector<Bytes> sent = LastSet(kPage);
  ASSERT_EQ(sent.size(), 64u);
  EXPECT_EQ(Sets(kPage), before + 1);
  for (size_t i = 0; i < sent.size(); ++i) {
    const bool fresh = i == 3 || i == 40;
    EXPECT_EQ(sent[i][16] == 'F', fresh) << i;
  }
  EXPECT_EQ(sent[0], Golden().bytes());
}

TEST_F(ChLivePageTest, RefusedSetsSendNothingAndKeepTheCache) {
  Start();
  Json::Value all = GetJson(kPage);
  // Refused for different reasons: null or a truncated array, an object with members where an
  // array is expected, an element that is not an object, more elements than the 3 channels, a
  // value of the wrong JSON type, or 1e30, beyond its 32-bit field. The last text fails on element
  // 1 after a valid element 0.
  const std::vector<std::string> refused = {"null\n",
                                            "null",
                                            "[1,2",
                                            "{\"ChnName\":\"x\"}",
                                            "[1]",
                                            "[{},{},{},{}]",
                                            R"([{"ChnName":["x"]}])",
                                            R"([{"ChnNamePos_X":"12"}])",
                                            R"([{"ColorArr":5}])",
                                            R"([{"ColorArr":[[1,2,3,"a"]]}])",
                                            R"([{"MulitRowOsdContent":{"a":1}}])",
                                            R"([{"TimeMode":[2]}])",
                                            R"([{"MulitRowOsdPosY":1e30}])",
                                            R"([{},{"Covert":{}}])"};
  const uint32_t before = Sets(kPage);
  for (const std::string& text : refused) EXPECT_EQ(Set(kPage, text), 0) << text;
  EXPECT_EQ(Sets(kPage), before);

  // Nothing of the refused sets reached the cache; texts without elements
  // send the cached records unchanged.
  for (const char* text : {"[]", "{}", "5"}) {
    // Texts with no elements to apply still send the cache, so channel 0 goes out as Golden(),
    // showing no refused text changed it.
    ASSERT_EQ(Set(kPage, text), 1) << text;
    EXPECT_EQ(LastSet(kPage)[0], Golden().bytes());
  }
  // Signed numbers are cut to the field like any other.
  all[0]["ChnNamePos_Y"] = -1;
  // -1 in the 16-bit ChnNamePos_Y keeps its low 16 bits, 0xFFFF, at offset 10.
  ASSERT_EQ(Set(kPage, Compact(all)), 1);
  EXPECT_EQ(Le16(LastSet(kPage)[0], 10), 0xFFFF);
}

TEST_F(ChLivePageTest, FailuresAnswerErrAndZero) {
  Start();
  EXPECT_EQ(Set(kPage, "[]"), 0);  // no get yet
  // Each DaDedTestFailParam call arms a failure for page 573 in the simulated device before the
  // request that follows it.
  DaDedTestFailParam(kPage, 1);
  EXPECT_EQ(Get(kPage), "err");
  // This unarmed get fills the cache, so the one-channel get and the set below reach the device
  // and fail there.
  GetJson(kPage);
  DaDedTestFailParam(kPage, 1);
  EXPECT_EQ(Get(kPage, 1), "err");
  DaDedTestFailParam(kPage, 1);
  EXPECT_EQ(Set(kPage, "[]"), 0);
}

}  // namespace
}  // namespace chan_test
