#include "params/core/channel_mask.h"
#include "base/record_list.h"
#include "params/core/param_calls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

TEST(ChannelMask, OneChannelSetsExactlyItsBit) {
  struct Case {
    int channel;
    int byte;
    uint8_t value;
  };
  const Case cases[] = {
      {0, 0, 0x01}, {9, 1, 0x02}, {127, 15, 0x80}, {255, 31, 0x80}, {32, 4, 0x01}};
  for (const Case& c : cases) {
    const ChannelMask mask = MakeChannelMask(c.channel);
    EXPECT_EQ(mask.size, 36u);
    for (int b = 0; b < 32; ++b) {
      EXPECT_EQ(mask.bits[b], b == c.byte ? c.value : 0)
          << "channel " << c.channel << " byte " << b;
    }
    EXPECT_TRUE(ChannelMaskHas(mask, c.channel));
  }
}

TEST(ChannelMask, OutOfRangeChannelSetsNoBitAndOverwritesOldBits) {
  ChannelMask mask = MakeAllChannelsMask();
  for (int channel : {-1, 256, 100000}) {
    MakeChannelMask(mask, channel);
    EXPECT_EQ(mask.size, 36u);
    for (uint8_t b : mask.bits) EXPECT_EQ(b, 0);
  }
}

TEST(ChannelMask, AllChannelsIsSizeAndThirtyTwoFullBytes) {
  const ChannelMask mask = MakeAllChannelsMask();
  uint8_t raw[36];
  std::memcpy(raw, &mask, sizeof raw);
  EXPECT_EQ(raw[0], 36);
  EXPECT_EQ(raw[1] | raw[2] | raw[3], 0);
  for (int i = 4; i < 36; ++i) EXPECT_EQ(raw[i], 0xFF);
}

TEST(ChannelWord, WordOfEachChannelAndBack) {
  const struct {
    int channel;
    uint32_t word;
  } cases[] = {{0, 1u},
               {1, 2u},
               {2, 4u},
               {31, 0x80000000u},
               {32, 0xFFFF0020u},
               {40, 0xFFFF0028u},
               {127, 0xFFFF007Fu},
               {255, 0xFFFF00FFu}};
  for (const auto& c : cases) EXPECT_EQ(MakeChannelMaskWord(c.channel), c.word) << c.channel;
  EXPECT_EQ(MakeChannelMaskWord(-1), 0u);
  EXPECT_EQ(MakeChannelMaskWord(256), 0u);
}

// A record of 12 bytes: size, channel word, one payload word.
std::vector<uint8_t> Record(uint32_t word, uint32_t payload) {
  std::vector<uint8_t> r(12);
  const uint32_t size = 12;
  std::memcpy(r.data(), &size, 4);
  std::memcpy(r.data() + 4, &word, 4);
  std::memcpy(r.data() + 8, &payload, 4);
  return r;
}

uint32_t Payload(const RecordList& list, size_t i) {
  uint32_t v = 0;
  std::memcpy(&v, list.At(i).data() + 8, 4);
  return v;
}

// The answer to a one-channel query: below 32 the word's bits name the
// records it holds; the record of the channel asked for always takes it, and
// from 32 on no other record does, whatever the word says.
TEST(RecordList, OneChannelAnswerLandsInItsChannelAndTheRecordsItsBitsName) {
  const struct {
    size_t cached;
    int channel;
    uint32_t word;
    std::vector<size_t> overwritten;
  } cases[] = {
      {64, 40, 1u << 8, {40}},      // a low bit must not hit record 8, nor leave 40 stale
      {64, 40, 0xFFFF0028u, {40}},  // nor bits 3, 5 and 16 to 31 of the high form
      {8, 3, 0x9u, {0, 3}},         // bits 0 and 3
      {64, 2, 4u, {2}},             // record 34 is not bit 2's
      {8, 3, 0u, {3}},              // a word naming nothing still fills the channel's record
      {8, 3, (1u << 9) | 8u, {3}},  // bits beyond the cache
      {8, 40, 0xFFFF0028u, {}},     // not cached
      {40, 33, 0x80000001u, {33}},  // channel 33's word is read as no bit field
  };
  for (const auto& c : cases) {
    RecordList list(12);
    for (size_t i = 0; i < c.cached; ++i)
      list.Append(
          Record(MakeChannelMaskWord(static_cast<int>(i)), 100 + static_cast<uint32_t>(i)).data());
    const std::vector<uint8_t> answer = Record(c.word, 7777);
    ParamSink sink{&list, {}, false, c.channel};
    ParamOneChannelCallback(answer.data(), &sink);
    EXPECT_EQ(list.Count(), c.cached);  // appends nothing
    for (size_t i = 0; i < c.cached; ++i) {
      const bool hit =
          std::find(c.overwritten.begin(), c.overwritten.end(), i) != c.overwritten.end();
      EXPECT_EQ(Payload(list, i), hit ? 7777u : 100u + static_cast<uint32_t>(i))
          << "record " << i << " channel " << c.channel << " word " << std::hex << c.word;
    }
    EXPECT_EQ(list.OverwriteFromOneChannel(answer.data(), c.channel), c.overwritten.size());
  }
}

TEST(RecordList, AppendCopiesFixedSizeAndKeepsRecordsContiguous) {
  RecordList list(12);
  EXPECT_EQ(list.Data(), nullptr);
  EXPECT_TRUE(list.At(0).empty());
  for (uint32_t i = 0; i < 3; ++i) list.Append(Record(0, i).data());
  list.Append(nullptr);
  ASSERT_EQ(list.Count(), 3u);
  EXPECT_EQ(list.At(2).data(), list.Data() + 24);
  EXPECT_TRUE(list.At(3).empty());
  list.Clear();
  EXPECT_TRUE(list.Empty());
}

}  // namespace
