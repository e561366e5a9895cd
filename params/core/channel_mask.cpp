/*
 * Builds and tests the 36-byte channel selection of a query and the 32-bit channel word of a
 * one-channel record. Both only accept channels 0 to 255, and anything outside that range selects
 * nothing.
 */
#include "params/core/channel_mask.h"

#include <cstring>

void MakeChannelMask(ChannelMask& mask, int channel) {
  mask.size = kChannelMaskSize;
  std::memset(mask.bits, 0, sizeof mask.bits);
  if (channel >= 0 && static_cast<uint32_t>(channel) < kMaxMaskChannels) {
    // After the clear only one byte is written, so channel 10 sets bit 2 of bits[1] and leaves
    // every other bit zero.
    mask.bits[channel / 8] = static_cast<uint8_t>(1u << (channel % 8));
  }
}

ChannelMask MakeChannelMask(int channel) {
  ChannelMask mask;
  MakeChannelMask(mask, channel);
  return mask;
}

ChannelMask MakeAllChannelsMask() {
  ChannelMask mask;
  mask.size = kChannelMaskSize;
  std::memset(mask.bits, 0xFF, sizeof mask.bits);
  return mask;
}

bool ChannelMaskHas(const ChannelMask& mask, int channel) {
  if (channel < 0 || static_cast<uint32_t>(channel) >= kMaxMaskChannels) return false;
  return (mask.bits[channel / 8] >> (channel % 8)) & 1u;
}

uint32_t MakeChannelMaskWord(int channel) {
  if (channel < 0 || static_cast<uint32_t>(channel) >= kMaxMaskChannels) return 0;
  if (channel < 32) return 1u << channel;
  // Channel 31 still gives 0x80000000, while channel 32 switches to the offset form, 0xFFFF0020.
  return 0xFFFF0000u + static_cast<uint32_t>(channel);
}
