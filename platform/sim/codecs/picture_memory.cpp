// The memory of every camera decoder of the process, in one budget: what a
// decoder needs is reserved from the stream's parameters before it decodes,
// and what it then holds is counted as FFmpeg allocates it.
#include <algorithm>
#include <atomic>

#include "platform/sim/codecs/codecs_module.h"

namespace kysim {
namespace {

std::atomic<std::size_t> gTaken{0};

std::size_t Align(std::size_t value, std::size_t to) { return (value + to - 1) / to * to; }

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

std::size_t PictureTableBytes(VideoCodec codec, int width, int height, int blockSize) {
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
    // lists per coding tree block (528 bytes).
    const std::size_t ctb = static_cast<std::size_t>(std::clamp(blockSize, 16, 64));
    return (w / 4 + 1) * (h / 4 + 1) * 12 + ((w + ctb - 1) / ctb) * ((h + ctb - 1) / ctb) * 528;
  }
  return 0;
}

std::size_t DecodedPictureBytes(const StreamParameters& stream, VideoCodec codec) {
  // FFmpeg's planes: rows padded to 64 bytes, a few rows more, the chroma
  // planes after the format; 16-bit samples above 8 bits.
  const std::size_t w = Align(static_cast<std::size_t>(std::max(stream.width, 1)), 64) + 64;
  const std::size_t h = Align(static_cast<std::size_t>(std::max(stream.height, 1)), 32) + 2;
  const std::size_t luma = w * h;
  std::size_t chroma = luma / 2;  // 4:2:0
  if (stream.chromaFormat == 2) chroma = luma;
  if (stream.chromaFormat == 3) chroma = 2 * luma;
  const std::size_t sample = stream.bitDepth > 8 ? 2 : 1;
  return (luma + chroma) * sample +
         PictureTableBytes(codec, stream.width, stream.height, stream.blockSize);
}

std::size_t DecoderTableBytes(int width, int height) {
  // The decoder's own tables for a picture size (H.264's: about 90 bytes a
  // macroblock with its error concealment; H.265's less).
  const std::size_t mbs = (static_cast<std::size_t>(std::max(width, 1)) + 15) / 16 *
                          ((static_cast<std::size_t>(std::max(height, 1)) + 15) / 16 + 1);
  return mbs * 96 + (1u << 20);
}

int DecodedPictures(const StreamParameters& stream) {
  // At least its references (or the pictures waiting for their turn) and
  // the one it decodes; what it holds beyond is counted as it comes.
  return std::max(std::clamp(stream.refs, 0, 16), std::clamp(stream.reorder, 0, 16)) + 1;
}

}  // namespace kysim
