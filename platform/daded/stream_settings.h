// What a simulated device sends on one live stream, and the frame sizes that
// follow from it.
#pragma once

#include <cstdint>

namespace daded_standin {

struct StreamSettings {
  std::uint32_t fps = 25;
  std::uint32_t bitRate = 4000000;  // bits per second, headers included
  std::uint32_t width = 1920;
  std::uint32_t height = 1080;
};

// Limits a profile must keep; the lowest bit rate leaves room for the frame
// headers at the highest frame rate.
constexpr std::uint32_t kMinFps = 1;
constexpr std::uint32_t kMaxFps = 120;
constexpr std::uint32_t kMinBitRate = 64000;
constexpr std::uint32_t kMaxBitRate = 200000000;
constexpr std::uint32_t kMinSide = 16;
constexpr std::uint32_t kMaxSide = 8192;

// A key frame opens every second (every fps frames) and is this many times
// the size of a delta frame.
constexpr std::uint32_t kKeyFrameWeight = 8;

bool IsKeyFrame(const StreamSettings& s, std::uint32_t frameNumber);
// Payload bytes of a frame. Any fps consecutive frames, headers included,
// add up to exactly bitRate / 8 bytes (rounded down).
std::uint32_t FramePayloadSize(const StreamSettings& s, std::uint32_t frameNumber);

}  // namespace daded_standin
