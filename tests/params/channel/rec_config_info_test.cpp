/*
 * Checks the record-config and record-info pages against a simulated device that holds, for each
 * parameter type, a block record plus one item record per channel, all laid out byte by byte. A
 * test starts the device, reads a page as JSON, may edit and set it, then compares the bytes the
 * device took with the records the test built. Config sets merge into the records cached by a
 * prior get, take the shared block from one chosen element, and are refused whole on bad input.
 * Info is read only, and its set answers success without sending anything.
 */
#include <gtest/gtest.h>

#include "params/channel/rec_config.h"
#include "params/core/page_table.h"
#include "platform/daded/DaDedTestControl.h"
#include "tests/params/channel/record_page_fixture.h"

namespace rec_test {
namespace {

// Parameter type numbers the simulated device files the config and info records under; the tests
// also use them to look up and count the sets the device took.
constexpr int kConfigType = 519;
constexpr int kInfoType = 702;

// The 8-byte block shared by every channel: byte 4 comes out as RecordMode, 5 as PackTime, 6 as
// PreRecordTime and 7 as RedundanceRec, so Block(1, 60, 5, 1) reads back as 1, 60, 5 and 1.
Bytes Block(uint8_t mode, uint8_t pack, uint8_t pre, uint8_t redundant) {
  return Rec(8).U8(4, mode).U8(5, pack).U8(6, pre).U8(7, redundant);
}

// A 116-byte channel record whose fields all differ, so a wrong offset shows in the JSON. Entry k
// of the eight 12-byte entries from byte 12 gives FrameRateMin k, FrameRateMax 20+k, width 100k,
// height 50k and bitrate 0x80000000+k; for example, entry 3 at byte 48 gives 3, 23, 300, 150 and
// 2147483651.
Bytes ConfigRecord(uint8_t seed) {
  Rec r(116);
  // Byte 8 carries the seed and reads back as ChnCloseOrOpen; the 32-bit value at byte 4 differs
  // per seed, which lets a test tell records apart after a set.
  r.U32(4, 0xCAFE0000u + seed).U8(8, seed).U8(9, 2).U8(10, 1).U8(11, 1);
  for (int k = 0; k < 8; ++k) {
    const size_t at = 12 + 12 * static_cast<size_t>(k);
    // The 0xEE byte never appears in the JSON, so a set must carry it through unchanged.
    r.U8(at, static_cast<uint8_t>(k)).U8(at + 1, static_cast<uint8_t>(20 + k)).U8(at + 2, 0xEE);
    r.U16(at + 4, static_cast<uint16_t>(100 * k)).U16(at + 6, static_cast<uint16_t>(50 * k));
    r.U32(at + 8, 0x80000000u + static_cast<uint32_t>(k));
  }
  // Byte 108 reads as Num and byte 109 as ResolutionIndex; bytes 110 and 112 are not shown and
  // must survive a round trip.
  return r.U8(108, 8).U8(109, 3).U8(110, 0x77).U8(111, 1).U8(112, 0x66);
}

class RecConfigTest : public RecordPageTest {};

TEST_F(RecConfigTest, GoldenRecordsBothWays) {
  // Items are given seed 1 and then seed 0, so "ch" follows the item's position, not its seed.
  StartDevice({{kConfigType, {Block(1, 60, 5, 1), {ConfigRecord(1), ConfigRecord(0)}}}});
  const Json::Value all = GetJson(RecConfig::kPageCode);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(Compact(all[0]),
            R"({"BitrateRange":[{"item":2147483648},{"item":2147483649},{"item":2147483650},)"
            R"({"item":2147483651},{"item":2147483652},{"item":2147483653},{"item":2147483654},)"
            R"({"item":2147483655}],"ChnCloseOrOpen":1,)"
            R"("FrameRateMax":[{"item":20},{"item":21},{"item":22},{"item":23},{"item":24},)"
            R"({"item":25},{"item":26},{"item":27}],)"
            R"("FrameRateMin":[{"item":0},{"item":1},{"item":2},{"item":3},{"item":4},)"
            R"({"item":5},{"item":6},{"item":7}],"Num":8,"OffLineRecSwitch":1,"PackTime":60,)"
            R"("PreRecSwitch":1,"PreRecordTime":5,"RecordAudioEnable":1,"RecordMode":1,)"
            R"("RecordStreamMode":2,"RedundanceRec":1,)"
            R"("ResolutionHight":[{"item":0},{"item":50},{"item":100},{"item":150},{"item":200},)"
            R"({"item":250},{"item":300},{"item":350}],"ResolutionIndex":3,)"
            R"("ResolutionWidth":[{"item":0},{"item":100},{"item":200},{"item":300},{"item":400},)"
            R"({"item":500},{"item":600},{"item":700}],"ch":0})");
  // Every element repeats the block.
  EXPECT_EQ(all[1]["ch"].asInt(), 1);
  EXPECT_EQ(all[1]["PackTime"].asInt(), 60);
  EXPECT_EQ(all[1]["RedundanceRec"].asInt(), 1);

  // Setting the unchanged answer must reproduce the block and both items byte for byte, including
  // the bytes the JSON never shows.
  ASSERT_EQ(Set(RecConfig::kPageCode, all), 1);
  const Sent sent = LastSet(kConfigType);
  EXPECT_EQ(sent.block, Block(1, 60, 5, 1));
  ASSERT_EQ(sent.items.size(), 2u);
  EXPECT_EQ(sent.items[0], ConfigRecord(1));
  EXPECT_EQ(sent.items[1], ConfigRecord(0));
}

// Block fields come from the element whose index element 0's "curCh" gives, while per-channel
// fields still come from each element.
TEST_F(RecConfigTest, BlockComesFromTheElementThatCurChNames) {
  StartDevice(
      {{kConfigType, {Block(1, 60, 5, 1), {ConfigRecord(1), ConfigRecord(2), ConfigRecord(3)}}}});
  Json::Value all = GetJson(RecConfig::kPageCode);
  // curCh 2 picks element 2, so element 0's PackTime 10 is ignored and the block gets 30.
  all[0]["curCh"] = 2;
  all[0]["PackTime"] = 10;
  all[2]["PackTime"] = 30;
  all[2]["RecordMode"] = 2;
  // 300 is 0x12C, so byte 6 gets 0x2C, which is the 44 in the expected block.
  all[2]["PreRecordTime"] = 300;  // low 8 bits
  // A block field missing from the chosen element is written as 0, not kept from the cache, so
  // byte 7 becomes 0.
  all[2].removeMember("RedundanceRec");
  // ChnCloseOrOpen lands in element 1's own item at byte 8, and the missing ResolutionIndex zeroes
  // byte 109.
  all[1]["ChnCloseOrOpen"] = 0;
  all[1].removeMember("ResolutionIndex");
  all[1]["Num"] = 99;  // read only
  ASSERT_EQ(Set(RecConfig::kPageCode, all), 1);
  Sent sent = LastSet(kConfigType);
  EXPECT_EQ(sent.block, Block(2, 30, 44, 0));
  EXPECT_EQ(sent.items[1][8], 0);
  EXPECT_EQ(sent.items[1][109], 0);
  EXPECT_EQ(sent.items[1][108], 8);

  // Without "curCh" the first element's values count.
  all = GetJson(RecConfig::kPageCode);
  // With no "curCh" given, element 1's 16 loses to element 0's 15.
  all[0]["PackTime"] = 15;
  all[1]["PackTime"] = 16;
  ASSERT_EQ(Set(RecConfig::kPageCode, all), 1);
  EXPECT_EQ(LastSet(kConfigType).block[5], 15);
}

TEST_F(RecConfigTest, RefusedSetsSendNothing) {
  StartDevice({{kConfigType, {Block(1, 60, 5, 1), {ConfigRecord(1), ConfigRecord(2)}}}});
  // With no cached records to merge into, any set is refused.
  EXPECT_EQ(Set(RecConfig::kPageCode, std::string("[{}]")), 0);  // no get yet
  ASSERT_NE(Get(RecConfig::kPageCode), "err");
  // Each text must be refused: unparsable or non-array JSON, an empty array, a "curCh" that is not
  // an integer naming an existing element, more elements than the two items, a field of the wrong
  // JSON type, a non-object element, or RecordMode 2147483648, one past the largest signed 32-bit
  // int, even though 300 for a byte field was taken and truncated.
  for (const char* text :
       {"null\n", "null", "[", "[]", "{}", "7", R"([{"curCh":2},{}])", R"([{"curCh":-1}])",
        R"([{"curCh":"0"}])", R"([{"curCh":4294967296}])", R"([{},{},{}])", R"([{"PackTime":"5"}])",
        R"([{},{"ChnCloseOrOpen":[1]}])", R"([{"RecordMode":2147483648}])", R"({"PackTime":5})",
        R"([{},3])"}) {
    EXPECT_EQ(Set(RecConfig::kPageCode, std::string(text)), 0) << text;
  }
  EXPECT_EQ(SetCount(kConfigType), 0u);
  // The failed sets changed nothing in the cache.
  ASSERT_EQ(Set(RecConfig::kPageCode, std::string(R"([{"curCh":1},{"PackTime":9}])")), 1);
  const Sent sent = LastSet(kConfigType);
  // curCh 1 picks element 1, whose only block field is PackTime 9, so mode, pre-record time and
  // redundancy become 0.
  EXPECT_EQ(sent.block, Block(0, 9, 0, 0));
  // Item 1 still carries seed 2's value at byte 4, so it was merged from the records the get
  // cached.
  EXPECT_EQ(Le32(sent.items[1], 4), 0xCAFE0002u);
}

// The device also holds a second block and items as factory records, and the call with operation
// 1200 reads those instead of the current ones.
TEST_F(RecConfigTest, DefaultsOperationReadsTheFactoryRecords) {
  StartDevice({{kConfigType,
                {Block(1, 60, 5, 1), {ConfigRecord(1)}, Block(0, 30, 2, 0), {ConfigRecord(7)}}}});
  const Json::Value defaults = GetJson(RecConfig::kPageCode, 1200);
  EXPECT_EQ(defaults[0]["PackTime"].asInt(), 30);
  // 7 is the factory record's seed at byte 8.
  EXPECT_EQ(defaults[0]["ChnCloseOrOpen"].asInt(), 7);
  EXPECT_EQ(GetJson(RecConfig::kPageCode)[0]["PackTime"].asInt(), 60);
}

TEST_F(RecConfigTest, QueryFailureForgetsTheCache) {
  StartDevice({{kConfigType, {Block(1, 60, 5, 1), {ConfigRecord(1)}}}});
  ASSERT_NE(Get(RecConfig::kPageCode), "err");
  // Once queries of this type fail, the get answers "err" and the cached records are dropped, so a
  // later set is refused and sends nothing.
  DaDedTestFailParam(kConfigType, 1);
  EXPECT_EQ(Get(RecConfig::kPageCode), "err");
  EXPECT_EQ(Set(RecConfig::kPageCode, std::string("[{}]")), 0);
  EXPECT_EQ(SetCount(kConfigType), 0u);
}

class RecInfoTest : public RecordPageTest {};

TEST_F(RecInfoTest, StatusRecordsAndTheEmptyOne) {
  // A 32-byte status record per channel. The bitrate 0xFFFFFFF0 at byte 12 comes out as
  // 4294967280, so it is read unsigned, and the width and height at bytes 16 and 18 are joined as
  // "1920 x 1080".
  const Bytes status = Rec(32)
                           .U32(4, 1)
                           .U8(8, 1)
                           .U8(9, 2)
                           .U8(10, 25)
                           .U8(11, 9)
                           .U32(12, 0xFFFFFFF0u)
                           .U16(16, 1920)
                           .U16(18, 1080)
                           .U8(20, 1)
                           .U8(21, 1);
  // Bytes 8 and 16 are nonzero, yet this record's element holds only "ch", so those bytes alone do
  // not make a record show its fields.
  const Bytes empty = Rec(32).U8(8, 5).U16(16, 640);
  // The info type has no block record, only the two channel records.
  StartDevice({{kInfoType, {{}, {status, empty}}}});
  const std::string expected =
      R"([{"Bitrate":4294967280,"ChnNo":0,"Fps":25,"RecStatus":1,"RecStreamMode":1,)"
      R"("RecType":2,"RecordSwitch":1,"Resolution":"1920 x 1080","ch":0},{"ch":1}])";
  EXPECT_EQ(Compact(GetJson(RecInfo::kPageCode)), expected);
  // The defaults operation reads the current values too.
  EXPECT_EQ(Compact(GetJson(RecInfo::kPageCode, 1200)), expected);
  // A set keeps the base answer and sends nothing.
  EXPECT_EQ(Set(RecInfo::kPageCode, std::string("[{}]")), 1);
  EXPECT_EQ(SetCount(kInfoType), 0u);
  DaDedTestFailParam(kInfoType, 1);
  EXPECT_EQ(Get(RecInfo::kPageCode), "err");
}

}  // namespace
}  // namespace rec_test
