// The memory of every camera decoder of the process, in one budget: what a
// decoder needs is reserved when FFmpeg asks for its first picture, and what
// it then holds is counted as FFmpeg allocates it.
#include <algorithm>
#include <atomic>

#include "platform/sim/codecs/codecs_module.h"

namespace kysim {
namespace {

std::atomic<std::size_t> gTaken{0};

// Blocks of that many samples a side over a picture, rounded up.
std::size_t Blocks(int width, int height, std::size_t side) {
  const auto w = static_cast<std::size_t>(std::max(width, 1));
  const auto h = static_cast<std::size_t>(std::max(height, 1));
  return ((w + side - 1) / side) * ((h + side - 1) / side);
}

}  // namespace

bool TakePictureMemory(std::size_t bytes) {
  std::size_t taken = gTaken.load();
  do {
    if (bytes > kCameraPictureBudget || taken > kCameraPictureBudget - bytes) return false;
  } while (!gTaken.compare_exchange_weak(taken, taken + bytes));
  return true;
}

void GivePictureMemory(std::size_t bytes) { gTaken -= bytes; }

std::size_t PictureMemoryTaken() { return gTaken.load(); }

std::size_t PictureTableBytes(VideoCodec codec, int width, int height) {
  const std::size_t w = static_cast<std::size_t>(std::max(width, 1));
  const std::size_t h = static_cast<std::size_t>(std::max(height, 1));
  if (codec == VideoCodec::kH264) {
    // Beside each picture (libavcodec's H.264 table pools): its quantisers,
    // macroblock types, two lists of motion vectors and of references.
    const std::size_t mbWidth = (w + 15) / 16;
    const std::size_t mbHeight = (h + 15) / 16;
    const std::size_t mbStride = mbWidth + 1;
    const std::size_t bigMbNum = mbStride * (mbHeight + 1) + 1;
    const std::size_t b4Array = (mbWidth * 4 + 1) * mbHeight * 4;
    return (bigMbNum + mbStride) * 5 + 2 * (2 * (b4Array + 4) * 2) + 2 * 4 * mbStride * mbHeight;
  }
  if (codec == VideoCodec::kHevc) {
    // H.265's: a motion field per 4 x 4 block (12 bytes) and reference
    // lists per coding tree block (528 bytes), whose size only the stream's
    // parameter sets say: the smallest, 16 x 16, the most.
    return (w / 4 + 1) * (h / 4 + 1) * 12 + Blocks(width, height, 16) * 528;
  }
  return 0;
}

std::size_t DecoderTableBytes(VideoCodec codec, int width, int height) {
  // The decoder's own tables for a picture size: H.264's about 96 bytes a
  // macroblock with its error concealment; H.265's up to about 480 a block of
  // 16 x 16 (its filters' parameters and edges, with 16 x 16 coding tree
  // blocks and samples above 8 bits); MJPEG's next to none.
  const std::size_t perBlock = codec == VideoCodec::kH264   ? 96
                               : codec == VideoCodec::kHevc ? 480
                                                            : 0;
  return Blocks(width, height, 16) * perBlock + (1u << 20);
}

}  // namespace kysim
