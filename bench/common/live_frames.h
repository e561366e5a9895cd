// Frames of a live channel as the simulated device sends them, for the
// benchmarks that feed the frame path.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/sim/sim_frame.h"

namespace bench {

constexpr int kFps = 25;
constexpr std::uint32_t kBitRate = 4000000;
constexpr std::uint32_t kKeyWeight = 8;  // a key frame opens every second

// One second of a channel: a key frame and kFps - 1 delta frames whose sizes
// (headers included) add up to kBitRate / 8 bytes, numbered from `first`,
// 40 ms apart.
inline std::vector<std::vector<std::uint8_t>> OneSecond(std::uint32_t channel, int width,
                                                        int height, std::uint32_t first = 0) {
  const std::uint32_t perSecond = kBitRate / 8;
  const std::uint32_t unit = perSecond / (kKeyWeight + kFps - 1);
  std::vector<std::vector<std::uint8_t>> frames;
  for (std::uint32_t n = 0; n < kFps; ++n) {
    const std::uint32_t size = n == 0 ? unit * kKeyWeight : unit;
    DaDedSimFrameHeader h{};
    h.magic = DADED_SIM_FRAME_MAGIC;
    h.headerSize = DADED_SIM_FRAME_HEADER_SIZE;
    h.keyFrame = n == 0 ? 1 : 0;
    h.channel = channel;
    h.width = static_cast<std::uint16_t>(width);
    h.height = static_cast<std::uint16_t>(height);
    h.frameNumber = first + n;
    h.timeStampMs = 1700000000000ull + h.frameNumber * 40ull;
    h.payloadLength = size - DADED_SIM_FRAME_HEADER_SIZE;
    std::vector<std::uint8_t> frame(size, static_cast<std::uint8_t>(h.frameNumber));
    std::memcpy(frame.data(), &h, sizeof h);
    frames.push_back(std::move(frame));
  }
  return frames;
}

}  // namespace bench
