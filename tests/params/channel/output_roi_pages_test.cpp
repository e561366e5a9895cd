/*
 * Tests three single-block pages against a simulated device: video output (807), zero channel
 * (601) and voice control (581). It also tests the per-channel video ROI page (591). Each test
 * lays down the block or records byte by byte, reads the page as JSON, sets that JSON back and
 * compares the bytes the device received with the original. Edits then show which fields are
 * written, zeroed, cut or kept. Table-driven cases show texts that are refused with no send, and a
 * set is refused until a successful get has cached something to write over.
 */
#include <gtest/gtest.h>

#include "params/channel/video_roi.h"
#include "params/core/page_table.h"
#include "platform/daded/DaDedTestControl.h"
#include "tests/params/channel/record_page_fixture.h"

namespace rec_test {
namespace {

// Record types; the page codes come from each page class's kPageCode.
constexpr int kOutputType = 807;
constexpr int kZeroType = 601;
constexpr int kVoiceType = 581;
constexpr int kRoiType = 591;

// Four-entry arrays: UseMask words at 4, ResolutionMask at 20, SplitModeMask at 36 and AutoSEQTime
// at 56. Then come single bytes: SeqSplitMode at 72, resolution at 76 and transparency at 80.
// Values such as 3000000000 lie above the signed 32-bit range and must read as unsigned.
Bytes OutputBlock() {
  Rec r(88);
  for (int k = 0; k < 4; ++k) {
    r.U32(4 + 4 * k, 0x80000000u + k).U32(20 + 4 * k, 10 + k).U32(36 + 4 * k, 20 + k);
    r.U32(56 + 4 * k, 3000000000u + k);
    r.U8(72 + k, static_cast<uint8_t>(1 + k)).U8(76 + k, static_cast<uint8_t>(5 + k));
    r.U8(80 + k, static_cast<uint8_t>(9 + k));
  }
  // OutputDevFlag goes at 52, HDMIOverscan at 84 and HideNCD at 85. Bytes 86 and 87 are never
  // reported and must come back unchanged.
  return r.U32(52, 0xFFFFFFFE).U8(84, 1).U8(85, 2).U8(86, 0xAB).U8(87, 0xCD);
}

class BlockPagesTest : public RecordPageTest {};

TEST_F(BlockPagesTest, VideoOutputBothWays) {
  // The extra block with HDMIOverscan 7 lets the 1200 checks below show that it is never answered.
  StartDevice({{kOutputType, {OutputBlock(), {}, Rec(88).U8(84, 7), {}}}});
  EXPECT_EQ(Set(VideoOutput::kPageCode, std::string("{}")), 0);  // no block yet
  const Json::Value got = GetJson(VideoOutput::kPageCode);
  EXPECT_EQ(
      Compact(got),
      R"({"AutoSEQTime":[3000000000,3000000001,3000000002,3000000003],"HDMIOverscan":1,)"
      R"("HideNCD":2,"OutputDevFlag":4294967294,)"
      R"("ResolutionMask":[10,11,12,13],"SeqSplitMode":[1,2,3,4],)"
      R"("SplitModeMask":[20,21,22,23],"UseMask":[2147483648,2147483649,2147483650,2147483651],)"
      R"("resolution":[5,6,7,8],"transparency":[9,10,11,12]})");
  EXPECT_EQ(Get(VideoOutput::kPageCode, 1200), Get(VideoOutput::kPageCode));  // defaults ignored
  EXPECT_EQ(GetJson(VideoOutput::kPageCode, 1200)["HDMIOverscan"].asInt(), 1);
  ASSERT_EQ(Set(VideoOutput::kPageCode, got), 1);
  EXPECT_EQ(LastSet(kOutputType).block, OutputBlock());

  // Short arrays zero the rest; absent "HideNCD" stays, absent
  // "HDMIOverscan" writes 0; read-only masks are never written.
  ASSERT_EQ(
      Set(VideoOutput::kPageCode,
          std::string(
              R"({"AutoSEQTime":[7,8],"resolution":[300],"UseMask":[0,0,0,0],"OutputDevFlag":0})")),
      1);
  // resolution [300] keeps its low eight bits (300 - 256 = 44). Absent SeqSplitMode and
  // transparency zero all four entries. UseMask and OutputDevFlag, sent as 0, stay as the block
  // had them.
  Bytes expected = OutputBlock();
  for (int k = 0; k < 4; ++k) {
    expected[56 + 4 * k] = static_cast<uint8_t>(k == 0 ? 7 : k == 1 ? 8 : 0);
    for (int b = 1; b < 4; ++b) expected[56 + 4 * k + b] = 0;
    expected[72 + k] = 0;
    expected[76 + k] = k == 0 ? 44 : 0;
    expected[80 + k] = 0;
  }
  expected[84] = 0;
  EXPECT_EQ(LastSet(kOutputType).block, expected);
}

TEST_F(BlockPagesTest, ZeroChannelNameListAndBounds) {
  // The name field runs from 4 to 67, the switch, split and dwell bytes start at 68, and a
  // 256-entry list runs from 80 to 335. 0xE1 at 75 and 0xE2 at 351 are unreported bytes that sets
  // must keep.
  Rec block(352);
  for (size_t i = 0; i < 4; ++i) block.U8(4 + i, static_cast<uint8_t>("Zero"[i]));
  block.U8(68, 1).U8(69, 25).U8(70, 3).U8(71, 1).U8(72, 4).U8(73, 9).U8(74, 10).U8(75, 0xE1);
  for (size_t k = 0; k < 256; ++k) block.U8(80 + k, static_cast<uint8_t>(k));
  block.U8(351, 0xE2);
  const Bytes original = block;
  StartDevice({{kZeroType, {original, {}}}});
  const Json::Value got = GetJson(ZeroChannel::kPageCode);
  EXPECT_EQ(got["ChnName"].asString(), "Zero");
  EXPECT_EQ(got["DwellTime"].asInt(), 10);
  EXPECT_EQ(got["SplitMode"].asInt(), 9);
  EXPECT_EQ(got["zeroChnSwitch"].asInt(), 1);
  ASSERT_EQ(got["ChnList"].size(), 256u);
  EXPECT_EQ(got["ChnList"][255].asInt(), 255);
  ASSERT_EQ(Set(ZeroChannel::kPageCode, got), 1);
  EXPECT_EQ(LastSet(kZeroType).block, original);

  // 70 bytes: the first 64 fill the field without a terminating zero, and
  // the next get answers them. 10 list entries: the rest become 0.
  const std::string name = Repeat("abcdefg", 70);
  Json::Value edit = got;
  edit["ChnName"] = name;
  edit["ChnList"] = Json::Value(Json::arrayValue);
  for (int k = 0; k < 10; ++k) edit["ChnList"].append(k + 1);
  ASSERT_EQ(Set(ZeroChannel::kPageCode, edit), 1);
  Bytes sent = LastSet(kZeroType).block;
  EXPECT_EQ(std::string(sent.begin() + 4, sent.begin() + 68), name.substr(0, 64));
  // Entries 0 to 9 hold 1 to 10, so byte 89 is 10 and byte 90 is 0.
  EXPECT_EQ(sent[80 + 9], 10);
  EXPECT_EQ(sent[80 + 10], 0);
  EXPECT_EQ(sent[351], 0xE2);
  EXPECT_EQ(sent[75], 0xE1);
  EXPECT_EQ(GetJson(ZeroChannel::kPageCode)["ChnName"].asString(), name.substr(0, 64));

  // A two-byte character across byte 64 is cut there.
  edit["ChnName"] = std::string(63, 'n') + "\xC3\xA9";
  ASSERT_EQ(Set(ZeroChannel::kPageCode, edit), 1);
  sent = LastSet(kZeroType).block;
  // The 65-byte name keeps 64 bytes: 63 letters and the lead byte 0xC3.
  EXPECT_EQ(std::string(sent.begin() + 4, sent.begin() + 68), std::string(63, 'n') + "\xC3");

  edit["ChnList"] = Json::Value(Json::arrayValue);
  for (int k = 0; k < 300; ++k) edit["ChnList"].append(7);
  edit.removeMember("ChnName");
  ASSERT_EQ(Set(ZeroChannel::kPageCode, edit), 1);
  sent = LastSet(kZeroType).block;
  EXPECT_EQ(sent[4], 0);  // absent name: empty
  // Only 256 of the 300 entries fit. Entry 255 at 335 is 7, and byte 336, just past the list, is
  // 0.
  EXPECT_EQ(sent[335], 7);
  EXPECT_EQ(sent[336], 0);
}

TEST_F(BlockPagesTest, VoiceCtrlNeverWritesTheSampleSwitch) {
  // VoiceCtrl goes at 4, MicInVolume 5, LineOutVolume 6, AdecEncoding 7, AudioSampleRate 10 and
  // AudioSampleEnable 11. Bytes 8, 9 and 23 are unreported.
  const Bytes block =
      Rec(24).U8(4, 1).U8(5, 80).U8(6, 70).U8(7, 2).U8(8, 0xA1).U8(9, 0xA2).U8(10, 3).U8(11, 1).U8(
          23, 0xA3);
  StartDevice({{kVoiceType, {block, {}}}});
  const Json::Value got = GetJson(VoiceCtrl::kPageCode);
  EXPECT_EQ(Compact(got),
            R"({"AdecEncoding":2,"AudioSampleEnable":1,"AudioSampleRate":3,"LineOutVolume":70,)"
            R"("MicInVolume":80,"VoiceCtrl":1})");
  ASSERT_EQ(Set(VoiceCtrl::kPageCode, got), 1);
  EXPECT_EQ(LastSet(kVoiceType).block, block);
  ASSERT_EQ(Set(VoiceCtrl::kPageCode, std::string(R"({"AudioSampleEnable":0,"MicInVolume":-1})")),
            1);
  // Absent fields write 0, MicInVolume -1 lands as 255, and AudioSampleEnable stays 1 although 0
  // was sent.
  const Bytes expected = Rec(24).U8(5, 255).U8(8, 0xA1).U8(9, 0xA2).U8(11, 1).U8(23, 0xA3);
  EXPECT_EQ(LastSet(kVoiceType).block, expected);
}

// One refused case: the record type to watch for sends, the page to send to, and the text.
struct Refusal {
  int type;
  uint32_t page;
  const char* text;
};

class BlockRefusalTest : public RecordPageTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(BlockRefusalTest, SendsNothing) {
  const Refusal c = GetParam();
  // Block sizes as the other tests build them: 88 for output, 352 for zero channel and 24 for
  // voice control.
  const uint32_t size = c.type == kOutputType ? 88 : c.type == kZeroType ? 352 : 24;
  StartDevice({{c.type, {Rec(size), {}}}});
  ASSERT_NE(Get(c.page), "err");
  EXPECT_EQ(Set(c.page, std::string(c.text)), 0);
  EXPECT_EQ(SetCount(c.type), 0u);
}

// 4294967296 is one past 32 bits, and 2147483648 is one past the signed 32-bit range. A negative
// HDMIOverscan is refused, and so are nulls, unparsable text, non-objects and fields of the wrong
// type.
INSTANTIATE_TEST_SUITE_P(
    Texts, BlockRefusalTest,
    ::testing::Values(Refusal{kOutputType, VideoOutput::kPageCode, "null\n"},
                      Refusal{kOutputType, VideoOutput::kPageCode, "null"},
                      Refusal{kOutputType, VideoOutput::kPageCode, "{"},
                      Refusal{kOutputType, VideoOutput::kPageCode, "[]"},
                      Refusal{kOutputType, VideoOutput::kPageCode, R"({"HDMIOverscan":-1})"},
                      Refusal{kOutputType, VideoOutput::kPageCode,
                              R"({"AutoSEQTime":[4294967296]})"},
                      Refusal{kOutputType, VideoOutput::kPageCode, R"({"HideNCD":"1"})"},
                      Refusal{kOutputType, VideoOutput::kPageCode, R"({"resolution":5})"},
                      Refusal{kZeroType, ZeroChannel::kPageCode, R"({"ChnName":["a"]})"},
                      Refusal{kZeroType, ZeroChannel::kPageCode, R"({"ChnName":{"a":1}})"},
                      Refusal{kZeroType, ZeroChannel::kPageCode, R"({"ChnList":[-1]})"},
                      Refusal{kZeroType, ZeroChannel::kPageCode, "null\n"},
                      Refusal{kVoiceType, VoiceCtrl::kPageCode, R"({"VoiceCtrl":2147483648})"},
                      Refusal{kVoiceType, VoiceCtrl::kPageCode, R"({"LineOutVolume":[1]})"},
                      Refusal{kVoiceType, VoiceCtrl::kPageCode, "5"}));

// The failed query drops the cached block, so the set after it has nothing to write over.
TEST_F(BlockPagesTest, FailedQueryLeavesNoBlock) {
  StartDevice({{kVoiceType, {Rec(24).U8(4, 1), {}}}});
  ASSERT_NE(Get(VoiceCtrl::kPageCode), "err");
  DaDedTestFailParam(kVoiceType, 1);
  EXPECT_EQ(Get(VoiceCtrl::kPageCode), "err");
  EXPECT_EQ(Set(VoiceCtrl::kPageCode, std::string("{}")), 0);
  EXPECT_EQ(SetCount(kVoiceType), 0u);
}

// Eight 24-byte regions run from 8 to 199. Each holds RoiIndex k, RoiSwitch 1, IsAbsQp seed,
// ROILevel k + 2 and ROIBgFrameRate 15, then Rect_x, Rect_y, Rect_w and Rect_h words at offsets 8
// to 20 within the region. StreamType at 4 is 1000 + seed and Maxfps at 200 is 30. The 0xEE, 0xEF,
// 0xDD and 0xDE bytes are unreported.
Bytes RoiRecord(uint8_t seed) {
  Rec r(208);
  r.U32(4, 1000u + seed);
  for (uint32_t k = 0; k < 8; ++k) {
    const size_t at = 8 + 24 * k;
    r.U8(at, static_cast<uint8_t>(k))
        .U8(at + 1, 1)
        .U8(at + 2, seed)
        .U8(at + 3, static_cast<uint8_t>(k + 2));
    r.U8(at + 4, 15).U8(at + 5, 0xEE).U8(at + 7, 0xEF);
    r.U32(at + 8, 10 * k).U32(at + 12, 20 * k).U32(at + 16, 3000u + k).U32(at + 20, 40 * k);
  }
  return r.U8(200, 30).U8(201, 0xDD).U8(207, 0xDE);
}

class VideoRoiTest : public RecordPageTest {};

TEST_F(VideoRoiTest, GoldenRecordsOfTheFirstThreeChannels) {
  std::vector<Bytes> records;
  for (uint8_t i = 0; i < 5; ++i) records.push_back(RoiRecord(i));
  StartDevice({{kRoiType, {{}, records}}});
  const Json::Value got = GetJson(VideoRoi::kPageCode);
  ASSERT_EQ(got.getMemberNames().size(), 1u);
  ASSERT_EQ(got["data"].size(), 3u);  // channels 0 to 2 only
  const Json::Value& e = got["data"][1];
  EXPECT_EQ(e.getMemberNames().size(), 3u);
  EXPECT_EQ(e["StreamType"].asUInt(), 1001u);
  EXPECT_EQ(e["Maxfps"].asInt(), 30);
  ASSERT_EQ(e["roi"].size(), 8u);
  // Region 3 of seed 1 gives Rect_x 10 * 3 = 30, Rect_y 60, Rect_w 3003, Rect_h 120 and ROILevel 3
  // + 2 = 5.
  EXPECT_EQ(Compact(e["roi"][3]),
            R"({"IsAbsQp":1,"ROIBgFrameRate":15,"ROILevel":5,"Rect_h":120,"Rect_w":3003,)"
            R"("Rect_x":30,"Rect_y":60,"RoiIndex":3,"RoiSwitch":1})");
  ASSERT_EQ(Set(VideoRoi::kPageCode, got), 1);
  const Sent sent = LastSet(kRoiType);
  ASSERT_EQ(sent.items.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(sent.items[i], RoiRecord(static_cast<uint8_t>(i)));
}

TEST_F(VideoRoiTest, SetRunsOverTheCachedRecords) {
  StartDevice({{kRoiType, {{}, {RoiRecord(0), RoiRecord(1), RoiRecord(2)}}}});
  Json::Value got = GetJson(VideoRoi::kPageCode);
  Json::Value one(Json::objectValue);
  one["data"].append(got["data"][0]);
  one["data"][0]["roi"][0]["RoiIndex"] = 5;  // never read
  one["data"][0]["roi"][1]["Rect_x"] = -1;   // all 32 bits
  ASSERT_EQ(Set(VideoRoi::kPageCode, one), 1);
  Sent sent = LastSet(kRoiType);
  ASSERT_EQ(sent.items.size(), 3u);
  Bytes first = RoiRecord(0);
  // Rect_x of region 1 starts at 8 + 24 + 8, and -1 fills its four bytes with 0xFF.
  first[8 + 24 + 8] = first[8 + 24 + 9] = first[8 + 24 + 10] = first[8 + 24 + 11] = 0xFF;
  EXPECT_EQ(sent.items[0], first);
  // Records without an element: region fields, stream type and rate zeroed,
  // indexes and reserved bytes kept.
  for (size_t i = 1; i < 3; ++i) {
    const Bytes& r = sent.items[i];
    EXPECT_EQ(Le32(r, 4), 0u);
    EXPECT_EQ(r[200], 0);
    EXPECT_EQ(r[201], 0xDD);
    for (uint32_t k = 0; k < 8; ++k) {
      const size_t at = 8 + 24 * k;
      EXPECT_EQ(r[at], k);
      EXPECT_EQ(r[at + 1], 0);
      EXPECT_EQ(r[at + 5], 0xEE);
      EXPECT_EQ(Le32(r, at + 16), 0u);
    }
  }

  // Five elements for three records: the first three count.
  got = GetJson(VideoRoi::kPageCode);
  for (int extra = 0; extra < 2; ++extra) got["data"].append(Json::Value(Json::objectValue));
  got["data"][2]["Maxfps"] = 12;
  // The get answers the word as unsigned; the set takes it back as it came.
  EXPECT_EQ(got["data"][0]["roi"][1]["Rect_x"].asUInt(), 4294967295u);
  ASSERT_EQ(Set(VideoRoi::kPageCode, got), 1);
  sent = LastSet(kRoiType);
  ASSERT_EQ(sent.items.size(), 3u);
  // Maxfps 12 of data[2] lands at byte 200 of the third record.
  EXPECT_EQ(sent.items[2][200], 12);
}

TEST_F(VideoRoiTest, NoRecordIsAnErrorAndRefusedSetsSendNothing) {
  StartDevice({{kRoiType, {{}, {RoiRecord(0)}}}});
  EXPECT_EQ(Set(VideoRoi::kPageCode, std::string(R"({"data":[]})")), 0);  // no get yet
  ASSERT_NE(Get(VideoRoi::kPageCode), "err");
  // 1e300 is far past any 32-bit word, so Rect_w refuses it. The other texts fail on type or shape
  // at each level of nesting.
  for (const char* text :
       {"null\n", "null", "[{}]", "3", R"({"data":{}})", R"({"data":[5]})",
        R"({"data":[{"roi":[{"Rect_x":"1"}]}]})", R"({"data":[{"roi":{"Rect_x":1}}]})",
        R"({"data":[{"roi":[[1]]}]})", R"({"data":[{"roi":[{"Rect_w":1e300}]}]})"}) {
    EXPECT_EQ(Set(VideoRoi::kPageCode, std::string(text)), 0) << text;
  }
  EXPECT_EQ(SetCount(kRoiType), 0u);
  // After a failed get the cached records are gone, and even an empty data array is refused.
  DaDedTestFailParam(kRoiType, 1);
  EXPECT_EQ(Get(VideoRoi::kPageCode), "err");
  EXPECT_EQ(Set(VideoRoi::kPageCode, std::string(R"({"data":[]})")), 0);
}

class VideoRoiEmptyTest : public RecordPageTest {};

TEST_F(VideoRoiEmptyTest, ADeviceWithoutRecordsAnswersErr) {
  // The device keeps a block of the type but no item record.
  StartDevice({{kRoiType, {Rec(8), {}}}});
  EXPECT_EQ(Get(VideoRoi::kPageCode), "err");
  EXPECT_EQ(Set(VideoRoi::kPageCode, std::string(R"({"data":[]})")), 0);
  EXPECT_EQ(SetCount(kRoiType), 0u);
}

}  // namespace
}  // namespace rec_test
