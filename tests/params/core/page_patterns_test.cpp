// The common page get and set against the simulated device.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "params/core/page_patterns.h"
#include "platform/daded/DaDedTestControl.h"
#include "tests/support/param_test_support.h"

namespace page_patterns {
namespace {

using namespace fields;
using param_test::Parse;
using param_test::SimLogin;
using Bytes = std::vector<uint8_t>;

// Profile for the simulated device: page 600 holds four 16-byte items whose word at offset 8 reads
// 10 to 13, and a 12-byte block whose bytes 4 and 6 the block test reads back as Code 4660 and On
// 1. Its defaults repeat one item value, 1, over four items. Page 602 has an item size but no
// items, so it answers an empty list.
constexpr char kDevice[] = R"({"name":"pagedev","address":"127.0.0.4","port":9100,
  "userName":"u","password":"p","deviceInfo":{"ChannelNum":4},
  "params":{
    "600":{"itemSize":16,"items":[{"u32":{"8":10}},{"u32":{"8":11}},{"u32":{"8":12}},{"u32":{"8":13}}],
           "block":{"size":12,"u16":{"4":"0x1234"},"u8":{"6":1}},
           "defaults":{"item":{"u32":{"8":1}},"itemCount":4,"block":{"size":12}}},
    "602":{"itemSize":16}}})";

// Value and Mode sit at offsets 8 and 12 of a 16-byte record, the offsets the profile fills, so
// the answers read 10 to 13 with Mode 0.
constexpr FieldDesc kItemFields[] = {U32("Value", 8), U8("Mode", 12)};
constexpr RecordTable kItem = RecordOf(kItemFields, 16);
constexpr ListPageLayout kList{600, kItem};
// Code and On match the profile's block offsets 4 and 6, and the block record is 12 bytes, the
// size the Ex query must carry.
constexpr FieldDesc kBlockFields[] = {U16("Code", 4), U8("On", 6)};
constexpr RecordTable kBlock = RecordOf(kBlockFields, 12);
constexpr BlockPageLayout kBlockPage{600, kBlock, BlockSizeWord::kWrite};

// Reads four bytes at any alignment through memcpy, in host byte order, to check words in sent and
// stored buffers.
uint32_t Le32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

class PagePatternTest : public ::testing::Test {
 protected:
  // Each test starts from a reset simulator with the profile loaded, then logs in to that
  // profile's address, so the handle reaches page 600 of "pagedev".
  void SetUp() override {
    DaDedTestReset();
    ASSERT_NE(DaDedInit(), 0);
    char error[256] = {};
    ASSERT_EQ(DaDedTestAddProfile(kDevice, error, sizeof error), 1) << error;
    ASSERT_TRUE(device.Start("127.0.0.4", 9100, "u", "p"));
    login = device.Handle();
  }
  void TearDown() override { DaDedRelease(); }

  // Reads back what the device stores for page 600: the 64 bytes are its four 16-byte items, and
  // info receives counts such as itemCount and setCount.
  Bytes Stored(DaDedTestParamRecords& info) {
    Bytes items(64);
    EXPECT_EQ(DaDedTestGetParamRecords("pagedev", 600, 0, &info, nullptr, 0, items.data(), 64), 1);
    return items;
  }
  // Copies exactly Count times RecordSize bytes, so two caches compare equal only if every record
  // byte matches.
  static Bytes Cache(const RecordList& records) {
    return Bytes(records.Data(), records.Data() + records.Count() * records.RecordSize());
  }

  SimLogin device;
  DaDedHandle login = 0;
  // Record size 16 matches kItem; the cache stays empty until a get fills it.
  RecordList records{16};
  Json::Value scratch;
};

// Four items give four objects, ch being the record index, and Mode reads 0 because the profile
// leaves byte 12 unset. With defaults the fourth Value is the default 1, not 13.
TEST_F(PagePatternTest, GetAllAnswersOneObjectPerRecord) {
  EXPECT_EQ(ListGetAll(login, kList, records, false),
            "[{\"Mode\":0,\"Value\":10,\"ch\":0},{\"Mode\":0,\"Value\":11,\"ch\":1},"
            "{\"Mode\":0,\"Value\":12,\"ch\":2},{\"Mode\":0,\"Value\":13,\"ch\":3}]\n");
  EXPECT_EQ(Parse(ListGetAll(login, kList, records, true))[3]["Value"].asInt(), 1);
  DaDedTestCall call{};
  ASSERT_EQ(DaDedTestGetCall("DaDedQueryDefaultParam", -1, &call), 1);
  EXPECT_EQ(call.args[1], 217);
  constexpr ListPageLayout kEmpty{602, kItem};
  EXPECT_EQ(ListGetAll(login, kEmpty, records, false), "[]\n");
  // With page 600 set to fail once, the whole answer is "err" rather than a partial list.
  DaDedTestFailParam(600, 1);
  EXPECT_EQ(ListGetAll(login, kList, records, false), "err");
}

// GetChannel needs a cached record, so it answers "err" before any get; channel 7 is past the four
// cached records and also answers "err".
TEST_F(PagePatternTest, GetChannelRefreshesOnlyThatCachedRecord) {
  EXPECT_EQ(ListGetChannel(login, kList, records, 1, scratch), "err");  // nothing cached yet
  ASSERT_NE(ListGetAll(login, kList, records, false), "err");
  // The device's channels 1 and 2 change; only channel 2 is asked for.
  RecordList changed(16);
  // A second cache writes through the same device: {} keeps channel 0, and channels 1 and 2 become
  // 91 and 92.
  ASSERT_NE(ListGetAll(login, kList, changed, false), "err");
  ASSERT_EQ(ListSetAll(login, kList, changed, R"([{},{"Value":91},{"Value":92}])"), 1);
  EXPECT_EQ(ListGetChannel(login, kList, records, 2, scratch),
            "{\"Mode\":0,\"Value\":92,\"ch\":2}\n");
  EXPECT_EQ(scratch["ch"].asInt(), 2);
  // Channel 1 of the first cache still reads 11 although the device now holds 91, because only the
  // requested record was refreshed.
  EXPECT_EQ(Le32(records.At(1).data() + 8), 11u);
  EXPECT_EQ(ListGetChannel(login, kList, records, 7, scratch), "err");
}

TEST_F(PagePatternTest, RefusedSetsLeaveCacheAndDeviceUntouched) {
  EXPECT_EQ(ListSetAll(login, kList, records, "[{\"Value\":1}]"), 0);  // no get before
  ASSERT_NE(ListGetAll(login, kList, records, false), "err");
  const Bytes cached = Cache(records);
  const int setsBefore = DaDedTestCallCount("DaDedSetParam");
  // Each text is rejected before any cache byte changes: five objects exceed the four records, a
  // string or an array cannot fill a u32, and a bare number or a lone object is not a list of
  // objects.
  const char* refused[] = {
      "null",   "not json",       R"([{},{},{},{},{}])",           R"([{"Value":"x"}])",
      R"([5])", R"({"Value":1})", R"([{"Value":1},{"Value":[1]}])"};
  for (const char* text : refused) {
    EXPECT_EQ(ListSetAll(login, kList, records, text), 0) << text;
    EXPECT_EQ(Cache(records), cached) << text;
  }
  // A bad value type, and channel 9 past the four records, are refused the same way.
  EXPECT_EQ(ListSetChannel(login, kList, records, 1, R"({"Value":"x"})"), 0);
  EXPECT_EQ(ListSetChannel(login, kList, records, 9, R"({"Value":1})"), 0);
  EXPECT_EQ(Cache(records), cached);
  EXPECT_EQ(DaDedTestCallCount("DaDedSetParam"), setsBefore);
  DaDedTestParamRecords info{};
  Stored(info);
  EXPECT_EQ(info.setCount, 0u);
}

TEST_F(PagePatternTest, SetAllSendsEveryCachedRecord) {
  ASSERT_NE(ListGetAll(login, kList, records, false), "err");
  // A one-object list changes only record 0, yet all four records are sent.
  ASSERT_EQ(ListSetAll(login, kList, records, R"([{"Value":9,"Mode":2}])"), 1);
  DaDedTestParamRecords info{};
  Bytes stored = Stored(info);
  EXPECT_EQ(info.itemCount, 4u);
  EXPECT_EQ(Le32(&stored[8]), 9u);
  EXPECT_EQ(stored[12], 2);
  EXPECT_EQ(Le32(&stored[16 + 8]), 11u);  // untouched records go back as they came
  // These three texts change nothing but still succeed and send; together with the first set that
  // makes setCount 4.
  for (const char* unchanged : {"null\n", "[]", "{}"}) {
    EXPECT_EQ(ListSetAll(login, kList, records, unchanged), 1) << unchanged;
  }
  EXPECT_EQ(Stored(info), stored);
  EXPECT_EQ(info.setCount, 4u);
  // A device that refuses: 0, and the cache keeps what the text wrote.
  DaDedTestFailParam(600, 1);
  // The text is written into the cache before the device refuses, so record 0 keeps 5 while the
  // call answers 0.
  EXPECT_EQ(ListSetAll(login, kList, records, R"([{"Value":5}])"), 0);
  EXPECT_EQ(Le32(records.At(0).data() + 8), 5u);
}

TEST_F(PagePatternTest, SetChannelSendsOneRecordWithItsChannelWord) {
  ASSERT_NE(ListGetAll(login, kList, records, false), "err");
  // Only record 1 goes out. Its first word is the record size 16, and for channel 1 the word at
  // offset 4 reads 2.
  ASSERT_EQ(ListSetChannel(login, kList, records, 1, R"({"Value":42})"), 1);
  DaDedTestParamRecords last{};
  Bytes sent(16);
  ASSERT_EQ(DaDedTestLastParamSet(600, &last, nullptr, 0, sent.data(), 16), 1);
  EXPECT_EQ(last.itemCount, 1u);
  EXPECT_EQ(Le32(&sent[0]), 16u);
  EXPECT_EQ(Le32(&sent[4]), 2u);
  DaDedTestParamRecords info{};
  Bytes stored = Stored(info);
  // On the device only item 1 changes to 42 while item 0 keeps 10, and the cache's record 1
  // matches the device.
  EXPECT_EQ(Le32(&stored[16 + 8]), 42u);
  EXPECT_EQ(Le32(&stored[8]), 10u);
  EXPECT_EQ(Le32(records.At(1).data() + 8), 42u);
}

TEST_F(PagePatternTest, BlockPagesUseTheExForm) {
  uint8_t block[12];
  // A block page queries through the Ex form with block size 12 and no item buffer. Defaults give
  // zeros because the profile's default block sets no field.
  EXPECT_EQ(BlockGet(login, kBlockPage, block, false), "{\"Code\":4660,\"On\":1}\n");
  DaDedTestCall call{};
  ASSERT_EQ(DaDedTestGetCall("DaDedQueryParamEx", -1, &call), 1);
  DaDedQueryParamExRequest request;
  std::memcpy(&request, call.record, sizeof request);
  EXPECT_EQ(request.blockSize, 12);
  EXPECT_EQ(request.itemBuffer, nullptr);
  EXPECT_EQ(BlockGet(login, kBlockPage, block, true), "{\"Code\":0,\"On\":0}\n");
  ASSERT_NE(BlockGet(login, kBlockPage, block, false), "err");
  // Unlike a list set, "null" is refused for a block, and a refused set leaves byte 4 as the
  // device wrote it.
  EXPECT_EQ(BlockSet(login, kBlockPage, block, "null\n"), 0);
  EXPECT_EQ(BlockSet(login, kBlockPage, block, R"({"Code":"x"})"), 0);
  EXPECT_EQ(block[4], 0x34);
  ASSERT_EQ(BlockSet(login, kBlockPage, block, R"({"Code":5})"), 1);
  DaDedTestParamRecords last{};
  uint8_t sent[12] = {};
  ASSERT_EQ(DaDedTestLastParamSet(600, &last, sent, 12, nullptr, 0), 1);
  EXPECT_EQ(last.blockSize, 12u);
  EXPECT_EQ(last.itemCount, 0u);
  EXPECT_EQ(sent[4], 5);
  EXPECT_EQ(sent[6], 0);  // "On" absent writes 0
}

}  // namespace
}  // namespace page_patterns
