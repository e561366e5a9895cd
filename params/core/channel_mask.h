// The channel selection of a parameter query and the channel word of a
// one-channel record.
#pragma once

#include <cstddef>
#include <cstdint>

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
