// The simulated DaDed's parameter calls: per-device records and defaults,
// callbacks inside the call, channel masks, the Ex form, sets checked by
// their size words, and the test control.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/daded/DaDed.h"
#include "platform/daded/DaDedTestControl.h"
#include "tests/support/param_test_support.h"

namespace param_store {
namespace {

using param_test::SimLogin;
using Bytes = std::vector<uint8_t>;

// Profile for "paramdev" with four channels. Type 600 has four 16-byte items holding 7 at offset
// 8, and a 12-byte block holding 0x1234 at offset 4. Its defaults hold 1 at offset 8 and a block
// with no fields. Type 601 lists two 8-byte items, one as a hex string and one with the text "hi"
// at offset 4. Type 602 gives only an item size.
constexpr char kDevice[] = R"({"name":"paramdev","address":"127.0.0.2","port":9100,
  "userName":"u","password":"p","deviceInfo":{"ChannelNum":4},
  "params":{
    "600":{"itemSize":16,"item":{"u32":{"8":7}},"itemCount":4,
           "block":{"size":12,"u16":{"4":"0x1234"}},
           "defaults":{"item":{"u32":{"8":1}},"itemCount":4,"block":{"size":12}}},
    "601":{"items":["00000000 AABBCCDD",{"size":8,"text":{"4":"hi"}}]},
    "602":{"itemSize":16}}})";

// memcpy reads the word at any byte offset of a vector with no alignment needed, in host byte
// order.
uint32_t Le32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void PutLe32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Collects what the callbacks deliver. itemSize and blockSize must be set before a query, because
// the callbacks copy exactly that many bytes. caller is captured at construction, so otherThread
// reports a callback made from any other thread.
struct Received {
  std::vector<Bytes> items;
  Bytes block;
  size_t itemSize = 0;
  size_t blockSize = 0;
  bool otherThread = false;
  std::thread::id caller = std::this_thread::get_id();
};

// Appends one copy of itemSize bytes per record. The |= keeps otherThread set once a single
// callback came from another thread.
void OnItem(const void* record, void* user) {
  auto* r = static_cast<Received*>(user);
  const auto* p = static_cast<const uint8_t*>(record);
  r->items.emplace_back(p, p + r->itemSize);
  r->otherThread |= std::this_thread::get_id() != r->caller;
}
// Replaces the block with each call, so only the last block delivered is kept.
void OnBlock(const void* block, void* user) {
  auto* r = static_cast<Received*>(user);
  const auto* p = static_cast<const uint8_t*>(block);
  r->block.assign(p, p + r->blockSize);
}

// Channel 2 gives bits[0] = 0x04 and channel 9 gives bits[1] = 0x02. A negative channel sets every
// bit, so it asks for all channels.
DaDedChannelMask Mask(int channel) {
  DaDedChannelMask m{};
  m.size = 36;
  if (channel < 0) {
    std::memset(m.bits, 0xFF, sizeof m.bits);
  } else {
    m.bits[channel / 8] = static_cast<uint8_t>(1u << (channel % 8));
  }
  return m;
}

class ParamStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset comes before DaDedInit so that profiles and planned failures from an earlier test do
    // not carry over. The profile is added before Start so that the login finds its address, port
    // and credentials.
    DaDedTestReset();
    ASSERT_NE(DaDedInit(), 0);
    char error[256] = {};
    ASSERT_EQ(DaDedTestAddProfile(kDevice, error, sizeof error), 1) << error;
    ASSERT_TRUE(device.Start("127.0.0.2", 9100, "u", "p"));
  }
  void TearDown() override { DaDedRelease(); }

  // channel -1: all channels.
  int Query(int type, int channel, size_t itemSize, size_t blockSize, Received& out,
            int magic = 0) {
    return QueryOn(device.Handle(), type, channel, itemSize, blockSize, out, magic);
  }
  // mask lives on this stack frame, so it is valid only for the duration of the call. A size of 0
  // leaves its callback null, which leaves that part unrequested. A nonzero magic sends the
  // request to the default-parameter query instead.
  static int QueryOn(DaDedHandle handle, int type, int channel, size_t itemSize, size_t blockSize,
                     Received& out, int magic = 0) {
    const DaDedChannelMask mask = Mask(channel);
    out.itemSize = itemSize;
    out.blockSize = blockSize;
    DaDedQueryParamRequest request{};
    request.type = type;
    request.channelMask = &mask;
    request.itemSize = static_cast<int32_t>(itemSize);
    request.itemCallback = itemSize ? OnItem : nullptr;
    request.blockSize = static_cast<int32_t>(blockSize);
    request.blockCallback = blockSize ? OnBlock : nullptr;
    request.user = &out;
    return magic ? DaDedQueryDefaultParam(handle, &request, magic)
                 : DaDedQueryParam(handle, &request);
  }
  // An empty vector passes null items. count is passed as given and does not depend on the
  // vector's length.
  int SetItems(int type, Bytes& items, int count, const void* block = nullptr) {
    DaDedSetParamRequest request{};
    request.type = type;
    request.block = block;
    request.items = items.empty() ? nullptr : items.data();
    request.itemCount = count;
    return DaDedSetParam(device.Handle(), &request);
  }
  // Reads the stored records through test control into a 4096-byte buffer, then trims it to
  // itemSize * itemCount from info. A nonzero defaults reads the default records.
  Bytes Stored(int type, DaDedTestParamRecords* info, int defaults = 0) {
    Bytes items(4096);
    EXPECT_EQ(DaDedTestGetParamRecords("paramdev", type, defaults, info, nullptr, 0, items.data(),
                                       static_cast<unsigned>(items.size())),
              1);
    items.resize(info->itemSize * info->itemCount);
    return items;
  }
  // Each record holds its size at offset 0 and value + i at offset 8, and its channel word at
  // offset 4 stays 0. For example, Records(4, 16, 50) holds 50, 51, 52 and 53.
  static Bytes Records(size_t count, uint32_t size, uint32_t value) {
    Bytes b(count * size, 0);
    for (size_t i = 0; i < count; ++i) {
      PutLe32(&b[i * size], size);
      PutLe32(&b[i * size + 8], value + static_cast<uint32_t>(i));
    }
    return b;
  }

  SimLogin device;
};

// The callbacks run on the calling thread before the query returns. The block's size word 12 comes
// from the store, and 0x1234 reads back as the bytes 0x34, 0x12.
TEST_F(ParamStoreTest, QueryDeliversTheProfilesRecordsInsideTheCall) {
  Received r;
  ASSERT_EQ(Query(600, -1, 16, 12, r), 1);
  ASSERT_EQ(r.items.size(), 4u);
  EXPECT_FALSE(r.otherThread);
  for (const Bytes& item : r.items) {
    EXPECT_EQ(Le32(&item[0]), 16u);
    EXPECT_EQ(Le32(&item[8]), 7u);
  }
  ASSERT_EQ(r.block.size(), 12u);
  EXPECT_EQ(Le32(&r.block[0]), 12u);
  EXPECT_EQ(r.block[4], 0x34);
  EXPECT_EQ(r.block[5], 0x12);

  Received list;
  ASSERT_EQ(Query(601, -1, 8, 0, list), 1);
  ASSERT_EQ(list.items.size(), 2u);
  EXPECT_EQ(Le32(&list.items[0][0]), 8u);  // the store writes every size word
  EXPECT_EQ(Le32(&list.items[0][4]), 0xDDCCBBAAu);
  EXPECT_EQ(std::memcmp(&list.items[1][4], "hi\0\0", 4), 0);
}

// Empty "text" and "bytes" entries write nothing, also at the record's end.
TEST_F(ParamStoreTest, EmptyTextAndBytesEntriesLeaveTheRecordAsItIs) {
  // An 8-byte record with empty texts at 4 and 8 (8 is its end) and empty bytes at 6. Only the
  // size word and the u16 written as 2, 1 at offset 6 appear.
  char error[256] = {};
  ASSERT_EQ(DaDedTestAddProfile(
                R"({"name":"empty","address":"127.0.0.4","port":9100,"userName":"u","password":"p",
                   "params":{"603":{"items":[{"size":8,"u16":{"6":"0x0102"},
                                              "text":{"4":"","8":""},"bytes":{"6":""}}]}}})",
                error, sizeof error),
            1)
      << error;
  SimLogin other;
  ASSERT_TRUE(other.Start("127.0.0.4", 9100, "u", "p"));
  Received r;
  ASSERT_EQ(QueryOn(other.Handle(), 603, -1, 8, 0, r), 1);
  ASSERT_EQ(r.items.size(), 1u);
  EXPECT_EQ(r.items[0], (Bytes{8, 0, 0, 0, 0, 0, 2, 1}));
}

// Only magic 217 reaches the defaults. 216, 218 and -217 return 0 and make no callback. The set of
// 50..53 afterwards leaves default item 3 at 1.
TEST_F(ParamStoreTest, DefaultsAreSeparateAndAskFor217) {
  Received r;
  ASSERT_EQ(Query(600, -1, 16, 12, r, 217), 1);
  ASSERT_EQ(r.items.size(), 4u);
  EXPECT_EQ(Le32(&r.items[0][8]), 1u);
  EXPECT_EQ(r.block[4], 0);
  for (int magic : {216, 218, -217}) {
    Received none;
    EXPECT_EQ(Query(600, -1, 16, 12, none, magic), 0) << magic;
    EXPECT_TRUE(none.items.empty());
  }
  Bytes items = Records(4, 16, 50);
  ASSERT_EQ(SetItems(600, items, 4), 1);
  Received after;
  ASSERT_EQ(Query(600, -1, 16, 0, after, 217), 1);
  EXPECT_EQ(Le32(&after.items[3][8]), 1u);  // a set never changes the defaults
}

// Channel 2 gives one item whose channel word is 1 << 2 = 4. Channel 9 succeeds with no items. A
// null channelMask is answered like an all-channel mask, with four items.
TEST_F(ParamStoreTest, OneChannelMaskAnswersThatChannelWithItsWord) {
  Received one;
  ASSERT_EQ(Query(600, 2, 16, 0, one), 1);
  ASSERT_EQ(one.items.size(), 1u);
  EXPECT_EQ(Le32(&one.items[0][4]), 4u);
  Received missing;
  EXPECT_EQ(Query(600, 9, 16, 0, missing), 1);  // the device has no channel 9
  EXPECT_TRUE(missing.items.empty());

  Received unmasked;
  unmasked.itemSize = 16;
  DaDedQueryParamRequest request{};
  request.type = 600;
  request.itemSize = 16;
  request.itemCallback = OnItem;
  request.user = &unmasked;
  ASSERT_EQ(DaDedQueryParam(device.Handle(), &request), 1);
  EXPECT_EQ(unmasked.items.size(), 4u);
}

// Asking for 24-byte items and a 20-byte block pads past the stored 16 and 12 bytes with zeros. In
// the Ex form, 12-byte slots still hold offset 8, and only the device's four items are written.
// Magic 0 makes the default Ex call fail.
TEST_F(ParamStoreTest, RecordsAreNeverShorterThanRequestedAndTheExFormFitsTheBuffers) {
  Received padded;
  ASSERT_EQ(Query(600, -1, 24, 20, padded), 1);
  ASSERT_EQ(padded.items.size(), 4u);
  for (size_t i = 16; i < 24; ++i) EXPECT_EQ(padded.items[0][i], 0) << i;
  EXPECT_EQ(padded.block[4], 0x34);

  Bytes block(20, 0xEE);
  Bytes items(6 * 12, 0xEE);
  DaDedQueryParamExRequest ex{};
  ex.type = 600;
  ex.blockBuffer = block.data();
  ex.blockSize = 20;
  ex.itemBuffer = items.data();
  ex.itemSize = 12;
  ex.itemCount = 6;
  ASSERT_EQ(DaDedQueryParamEx(device.Handle(), &ex), 1);
  EXPECT_EQ(Le32(&block[0]), 12u);
  EXPECT_EQ(block[4], 0x34);
  EXPECT_EQ(block[12], 0);  // padded
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Le32(&items[i * 12 + 8]), 7u) << i;
  EXPECT_EQ(items[4 * 12], 0xEE);  // beyond the device's four items: untouched
  ASSERT_EQ(DaDedQueryDefaultParamEx(device.Handle(), &ex, 217), 1);
  EXPECT_EQ(Le32(&items[8]), 1u);
  EXPECT_EQ(DaDedQueryDefaultParamEx(device.Handle(), &ex, 0), 0);
}

TEST_F(ParamStoreTest, UnknownTypeAnswersZeroRecordsUntilTheFirstSetGivesTheSize) {
  SimLogin plain;
  // Type 777 is not in this profile. The first query answers one zero record per channel (8), each
  // with the requested size word 20.
  ASSERT_TRUE(plain.Start());  // the default device: 8 channels, no "params"
  auto query = [&](size_t size) {
    Received r;
    r.itemSize = size;
    const DaDedChannelMask mask = Mask(-1);
    DaDedQueryParamRequest request{};
    request.type = 777;
    request.channelMask = &mask;
    request.itemSize = static_cast<int32_t>(size);
    request.itemCallback = OnItem;
    request.user = &r;
    EXPECT_EQ(DaDedQueryParam(plain.Handle(), &request), 1);
    return r;
  };
  Received zero = query(20);
  ASSERT_EQ(zero.items.size(), 8u);
  EXPECT_EQ(Le32(&zero.items[7][0]), 20u);
  EXPECT_EQ(Le32(&zero.items[7][8]), 0u);

  // The first set fixes the size at 20, so item 5 reads 100 + 5 = 105. The 24-byte set is refused
  // after that. The defaults stay eight zero records.
  Bytes items = Records(8, 20, 100);
  DaDedSetParamRequest set{};
  set.type = 777;
  set.items = items.data();
  set.itemCount = 8;
  ASSERT_EQ(DaDedSetParam(plain.Handle(), &set), 1);
  EXPECT_EQ(Le32(&query(20).items[5][8]), 105u);
  Bytes wider = Records(8, 24, 0);
  set.items = wider.data();
  EXPECT_EQ(DaDedSetParam(plain.Handle(), &set), 0);  // the size is established
  DaDedTestParamRecords info{};
  Bytes defaults(8 * 20);
  ASSERT_EQ(DaDedTestGetParamRecords("default", 777, 1, &info, nullptr, 0, defaults.data(),
                                     static_cast<unsigned>(defaults.size())),
            1);
  EXPECT_EQ(info.itemCount, 8u);
  EXPECT_EQ(Le32(&defaults[8]), 0u);
}

TEST_F(ParamStoreTest, SetReadsEverySizeFromTheRecordsSizeWord) {
  Received first;
  // The first query creates the device's store, so Stored has something to compare against.
  ASSERT_EQ(Query(600, -1, 16, 0, first), 1);  // the device's store exists from the first call
  DaDedTestParamRecords before{};
  const Bytes original = Stored(600, &before);
  struct Case {
    const char* what;
    Bytes items;
    int count;
  };
  // Record 2's size word becomes 17 while the others stay 16. Each case, and the block whose size
  // word 8 differs from 12, must be refused and leave the store, setCount and the last-set capture
  // untouched.
  Bytes mixed = Records(4, 16, 1);
  PutLe32(&mixed[2 * 16], 17);
  Case cases[] = {{"one record of another size", mixed, 4},
                  {"size differs from the device's", Records(4, 20, 1), 4},
                  {"size word 0", Bytes(64, 0), 4}};
  for (Case& c : cases) {
    EXPECT_EQ(SetItems(600, c.items, c.count), 0) << c.what;
  }
  Bytes shortBlock(12, 0);
  PutLe32(shortBlock.data(), 8);
  Bytes good = Records(4, 16, 1);
  EXPECT_EQ(SetItems(600, good, 4, shortBlock.data()), 0);  // block size word wrong
  DaDedTestParamRecords info{};
  EXPECT_EQ(Stored(600, &info), original);
  EXPECT_EQ(info.setCount, 0u);
  EXPECT_EQ(DaDedTestLastParamSet(600, nullptr, nullptr, 0, nullptr, 0), 0);

  // A valid set replaces all four records, raises setCount to 1, and is captured as the last set.
  ASSERT_EQ(SetItems(600, good, 4), 1);
  EXPECT_EQ(Stored(600, &info), good);
  EXPECT_EQ(info.setCount, 1u);
  Bytes captured(64);
  DaDedTestParamRecords last{};
  ASSERT_EQ(DaDedTestLastParamSet(600, &last, nullptr, 0, captured.data(), 64), 1);
  EXPECT_EQ(last.itemCount, 4u);
  EXPECT_EQ(last.itemSize, 16u);
  EXPECT_EQ(captured, good);

  // One record while the device holds four: its channel word names the item.
  Bytes one = Records(1, 16, 900);
  // Bit 3 selects item 3, so only that item takes 900. Item 2 keeps 3 from the earlier set (1 +
  // 2). A channel word with two bits set is refused.
  PutLe32(&one[4], 1u << 3);
  ASSERT_EQ(SetItems(600, one, 1), 1);
  Bytes now = Stored(600, &info);
  EXPECT_EQ(Le32(&now[3 * 16 + 8]), 900u);
  EXPECT_EQ(Le32(&now[2 * 16 + 8]), 3u);
  PutLe32(&one[4], 0xFFFF0020u);  // channel 32: not on this device
  EXPECT_EQ(SetItems(600, one, 1), 0);
  PutLe32(&one[4], 0x6u);  // two channels
  EXPECT_EQ(SetItems(600, one, 1), 0);
}

TEST_F(ParamStoreTest, PlannedFailuresAndLoginState) {
  // Plans two failures for type 600: the query and the set fail, a 601 query in between succeeds,
  // and the third 600 call succeeds.
  DaDedTestFailParam(600, 2);
  Received r;
  EXPECT_EQ(Query(600, -1, 16, 0, r), 0);
  Bytes items = Records(4, 16, 1);
  EXPECT_EQ(SetItems(600, items, 4), 0);
  EXPECT_TRUE(r.items.empty());
  Received other;
  EXPECT_EQ(Query(601, -1, 8, 0, other), 1);  // another type is not affected
  EXPECT_EQ(Query(600, -1, 16, 0, r), 1);

  DaDedQueryParamRequest request{};
  request.type = 600;
  // Handle 0, a null request and the handle of a refused login each return 0.
  EXPECT_EQ(DaDedQueryParam(0, &request), 0);
  EXPECT_EQ(DaDedQueryParam(device.Handle(), nullptr), 0);
  SimLogin refused;
  EXPECT_FALSE(refused.Start("127.0.0.2", 9100, "u", "wrong"));
  EXPECT_EQ(DaDedQueryParam(refused.Handle(), &request), 0);

  char error[256] = {};
  // The profile with the item "zz" is accepted when added, but querying that type fails.
  ASSERT_EQ(DaDedTestAddProfile(
                R"({"name":"broken","address":"127.0.0.3","port":9100,"userName":"u","password":"p",
                   "params":{"600":{"items":["zz"]}}})",
                error, sizeof error),
            1)
      << error;
  SimLogin broken;
  ASSERT_TRUE(broken.Start("127.0.0.3", 9100, "u", "p"));
  EXPECT_EQ(DaDedQueryParam(broken.Handle(), &request), 0);
}

}  // namespace
}  // namespace param_store
