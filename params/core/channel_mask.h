// The channel selection of a parameter query and the channel word of a
// one-channel record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

constexpr uint32_t kChannelMaskSize = 36;
constexpr uint32_t kMaxMaskChannels = 256;

// Channel c is bit c % 8 of bits[c / 8], the same as bit c % 32 of the
// little-endian word c / 32.
struct ChannelMask {
  uint32_t size;
  uint8_t bits[32];
};
static_assert(sizeof(ChannelMask) == 36);
static_assert(offsetof(ChannelMask, size) == 0);
static_assert(offsetof(ChannelMask, bits) == 4);

// Size 36 and only channel c set. A channel outside 0 to 255 sets no bit.
void MakeChannelMask(ChannelMask& mask, int channel);
ChannelMask MakeChannelMask(int channel);
// Size 36 and every bit set.
ChannelMask MakeAllChannelsMask();
bool ChannelMaskHas(const ChannelMask& mask, int channel);

// The channel word written into a one-channel record before it is sent:
// 1 << c below 32, else 0xFFFF0000 + c. Channels outside 0 to 255 give 0.
uint32_t MakeChannelMaskWord(int channel);

// The one channel a word names: a word with a single bit set names that bit's
// channel; 0xFFFF0000 + c names c for c from 32 to 255. Any other word (0,
// several low bits, a high form below 32) names none. Testing each record's
// bit i % 32 instead would let one answer overwrite many cached records (word
// 4 would hit records 2, 34, 66...; 0xFFFF0028 records 3, 5 and 16 to 31).
std::optional<uint32_t> ChannelFromMaskWord(uint32_t word);

// The cached record that a one-channel answer overwrites: the channel its word
// names when that record exists.
std::optional<size_t> OneChannelRecordIndex(uint32_t word, size_t cachedCount);
