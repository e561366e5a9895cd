#include "params/core/channel_mask.h"

#include <bit>
#include <cstring>

void MakeChannelMask(ChannelMask& mask, int channel) {
  mask.size = kChannelMaskSize;
  std::memset(mask.bits, 0, sizeof mask.bits);
  if (channel >= 0 && static_cast<uint32_t>(channel) < kMaxMaskChannels) {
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
  return 0xFFFF0000u + static_cast<uint32_t>(channel);
}

std::optional<uint32_t> ChannelFromMaskWord(uint32_t word) {
  if (std::has_single_bit(word)) return static_cast<uint32_t>(std::countr_zero(word));
  if ((word & 0xFFFF0000u) == 0xFFFF0000u) {
    const uint32_t channel = word & 0xFFFFu;
    if (channel >= 32 && channel < kMaxMaskChannels) return channel;
  }
  return std::nullopt;
}

std::optional<size_t> OneChannelRecordIndex(uint32_t word, size_t cachedCount) {
  const std::optional<uint32_t> channel = ChannelFromMaskWord(word);
  if (!channel || *channel >= cachedCount) return std::nullopt;
  return *channel;
}
