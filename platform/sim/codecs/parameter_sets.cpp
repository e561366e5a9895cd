// A stream's sequence parameter set read before anything is decoded: the
// picture's size and how many pictures its decoder keeps, which the memory
// budget reserves for (picture_memory.cpp) and the decode times allow for.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/sim/codecs/codecs_module.h"

namespace kysim {
namespace {

// The bits of a NAL unit's payload, its emulation prevention bytes taken
// out. Reading past the end sets failed() and answers zeros.
class Bits {
 public:
  Bits(const std::uint8_t* data, std::size_t size) {
    bytes_.reserve(std::min<std::size_t>(size, 4096));
    int zeros = 0;
    for (std::size_t i = 0; i < size && bytes_.size() < 4096; ++i) {
      if (zeros >= 2 && data[i] == 3) {
        zeros = 0;
        continue;
      }
      zeros = data[i] == 0 ? zeros + 1 : 0;
      bytes_.push_back(data[i]);
    }
  }
  std::uint32_t U(int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 1) | Bit();
    return value;
  }
  std::uint32_t Ue() {
    int zeros = 0;
    while (Bit() == 0) {
      if (++zeros > 31 || failed_) {
        failed_ = true;
        return 0;
      }
    }
    return static_cast<std::uint32_t>((std::uint64_t{1} << zeros) - 1 + U(zeros));
  }
  std::int32_t Se() {
    const std::uint32_t k = Ue();
    return (k & 1) ? static_cast<std::int32_t>((k + 1) / 2) : -static_cast<std::int32_t>(k / 2);
  }
  void Skip(int count) {
    for (int i = 0; i < count; ++i) Bit();
  }
  bool failed() const { return failed_; }

 private:
  std::uint32_t Bit() {
    if (at_ >= bytes_.size() * 8) {
      failed_ = true;
      return 0;
    }
    const std::uint32_t bit = (bytes_[at_ / 8] >> (7 - at_ % 8)) & 1;
    ++at_;
    return bit;
  }

  std::vector<std::uint8_t> bytes_;
  std::size_t at_ = 0;
  bool failed_ = false;
};

void SkipHrd(Bits& b) {
  const std::uint32_t count = b.Ue() + 1;
  if (count > 32) {
    b.Skip(1 << 20);  // fails the reading
    return;
  }
  b.Skip(8);
  for (std::uint32_t i = 0; i < count; ++i) {
    b.Ue();
    b.Ue();
    b.Skip(1);
  }
  b.Skip(20);
}

// A cropping window (H.264's frame cropping, H.265's conformance window):
// left, right, top and bottom, in units of that many samples.
void Crop(Bits& b, int unitX, int unitY, StreamParameters* out) {
  const std::uint32_t left = b.Ue();
  const std::uint32_t right = b.Ue();
  const std::uint32_t top = b.Ue();
  const std::uint32_t bottom = b.Ue();
  const std::int64_t w = out->width - std::int64_t{unitX} * (left + right);
  const std::int64_t h = out->height - std::int64_t{unitY} * (top + bottom);
  if (w > 0 && h > 0) {
    out->width = static_cast<int>(w);
    out->height = static_cast<int>(h);
  }
}

bool ReadH264Sps(Bits& b, StreamParameters* out) {
  const std::uint32_t profile = b.U(8);
  b.Skip(8);  // constraint flags
  b.Skip(8);  // level
  if (b.Ue() > 31) return false;
  int chromaFormat = 1;
  int bitDepth = 8;
  switch (profile) {
    case 100:
    case 110:
    case 122:
    case 244:
    case 44:
    case 83:
    case 86:
    case 118:
    case 128:
    case 138:
    case 139:
    case 134:
    case 135: {
      chromaFormat = static_cast<int>(b.Ue());
      if (chromaFormat > 3) return false;
      if (chromaFormat == 3) b.Skip(1);
      bitDepth = 8 + static_cast<int>(b.Ue());
      b.Ue();
      b.Skip(1);
      if (b.U(1)) {  // scaling matrices
        for (int i = 0; i < (chromaFormat == 3 ? 12 : 8); ++i) {
          if (!b.U(1)) continue;
          int last = 8;
          int next = 8;
          for (int j = 0; j < (i < 6 ? 16 : 64) && !b.failed(); ++j) {
            if (next != 0) next = (last + b.Se() + 256) % 256;
            last = next == 0 ? last : next;
          }
        }
      }
      break;
    }
    default:
      break;
  }
  b.Ue();  // log2_max_frame_num
  const std::uint32_t pocType = b.Ue();
  if (pocType == 0) {
    b.Ue();
  } else if (pocType == 1) {
    b.Skip(1);
    b.Se();
    b.Se();
    const std::uint32_t cycle = b.Ue();
    if (cycle > 255) return false;
    for (std::uint32_t i = 0; i < cycle; ++i) b.Se();
  } else if (pocType != 2) {
    return false;
  }
  const std::uint32_t refs = b.Ue();
  b.Skip(1);
  const std::uint32_t widthMbs = b.Ue() + 1;
  const std::uint32_t heightUnits = b.Ue() + 1;
  const bool framesOnly = b.U(1) != 0;
  if (!framesOnly) b.Skip(1);
  b.Skip(1);
  if (b.failed() || widthMbs > 2048 || heightUnits > 2048) return false;
  out->width = static_cast<int>(widthMbs * 16);
  out->height = static_cast<int>(heightUnits * 16 * (framesOnly ? 1 : 2));
  if (b.U(1)) {  // cropping, in chroma samples
    Crop(b, chromaFormat == 1 || chromaFormat == 2 ? 2 : 1,
         (chromaFormat == 1 ? 2 : 1) * (framesOnly ? 1 : 2), out);
  }
  out->refs = static_cast<int>(std::min<std::uint32_t>(refs, 16));
  out->chromaFormat = chromaFormat;
  out->bitDepth = bitDepth;
  // Without the stream's own word, as many pictures as it keeps for
  // reference may wait for their turn, none where the order cannot change.
  out->reorder = pocType == 2 || profile == 66 ? 0 : out->refs;
  if (b.U(1)) {  // VUI
    if (b.U(1) && b.U(8) == 255) b.Skip(32);
    if (b.U(1)) b.Skip(1);
    if (b.U(1)) {
      b.Skip(4);
      if (b.U(1)) b.Skip(24);
    }
    if (b.U(1)) {
      b.Ue();
      b.Ue();
    }
    if (b.U(1)) {  // timing: two ticks a frame
      const std::uint64_t tick = b.U(32);
      const std::uint64_t scale = b.U(32);
      b.Skip(1);
      if (tick > 0 && scale > 0 && scale * 1000 / (2 * tick) <= 240000)
        out->frameRateMilli = static_cast<std::uint32_t>(scale * 1000 / (2 * tick));
    }
    const bool nal = b.U(1) != 0;
    if (nal) SkipHrd(b);
    const bool vcl = b.U(1) != 0;
    if (vcl) SkipHrd(b);
    if (nal || vcl) b.Skip(1);
    b.Skip(1);
    if (b.U(1)) {  // bitstream restriction
      b.Skip(1);
      for (int i = 0; i < 4; ++i) b.Ue();
      const std::uint32_t reorder = b.Ue();
      b.Ue();
      if (!b.failed()) out->reorder = static_cast<int>(std::min<std::uint32_t>(reorder, 16));
    }
  }
  return true;
}

bool ReadHevcSps(Bits& b, StreamParameters* out) {
  b.Skip(4);
  const int subLayers = static_cast<int>(b.U(3));
  b.Skip(1);
  // profile_tier_level
  b.Skip(2 + 1 + 5 + 32 + 4 + 43 + 1 + 8);
  bool profiles[8] = {};
  bool levels[8] = {};
  for (int i = 0; i < subLayers; ++i) {
    profiles[i] = b.U(1) != 0;
    levels[i] = b.U(1) != 0;
  }
  if (subLayers > 0) b.Skip(2 * (8 - subLayers));
  for (int i = 0; i < subLayers; ++i) {
    if (profiles[i]) b.Skip(88);
    if (levels[i]) b.Skip(8);
  }
  if (b.Ue() > 15) return false;
  const std::uint32_t chromaFormat = b.Ue();
  if (chromaFormat > 3) return false;
  if (chromaFormat == 3) b.Skip(1);
  const std::uint32_t width = b.Ue();
  const std::uint32_t height = b.Ue();
  if (b.failed() || width == 0 || height == 0 || width > 32768 || height > 32768) return false;
  out->width = static_cast<int>(width);
  out->height = static_cast<int>(height);
  if (b.U(1)) {  // conformance window, in chroma samples
    Crop(b, chromaFormat == 1 || chromaFormat == 2 ? 2 : 1, chromaFormat == 1 ? 2 : 1, out);
  }
  out->bitDepth = 8 + static_cast<int>(b.Ue());
  b.Ue();
  b.Ue();
  const bool eachLayer = b.U(1) != 0;
  std::uint32_t buffering = 1;
  std::uint32_t reorder = 0;
  for (int i = eachLayer ? 0 : subLayers; i <= subLayers; ++i) {
    buffering = b.Ue() + 1;
    reorder = b.Ue();
    b.Ue();
  }
  const std::uint32_t minBlock = b.Ue() + 3;
  const std::uint32_t block = minBlock + b.Ue();
  if (b.failed() || block < 4 || block > 6) return false;
  out->blockSize = 1 << block;
  out->chromaFormat = static_cast<int>(chromaFormat);
  // The buffer counts the picture being decoded.
  out->refs = static_cast<int>(std::clamp<std::uint32_t>(buffering, 1, 17) - 1);
  out->reorder = static_cast<int>(std::min<std::uint32_t>(reorder, 16));
  return true;
}

}  // namespace

bool ReadStreamParameters(VideoCodec codec, const std::uint8_t* data, std::size_t size,
                          StreamParameters* out) {
  if (codec != VideoCodec::kH264 && codec != VideoCodec::kHevc) return false;
  const bool hevc = codec == VideoCodec::kHevc;
  for (std::size_t i = 0; data && i + 3 < size; ++i) {
    if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1) continue;
    const std::size_t nal = i + 3;
    const int type = hevc ? (data[nal] >> 1) & 0x3F : data[nal] & 0x1F;
    if (type != (hevc ? 33 : 7)) continue;
    std::size_t end = nal;
    while (end + 2 < size && !(data[end] == 0 && data[end + 1] == 0 && data[end + 2] <= 1)) ++end;
    if (end + 2 >= size) end = size;
    const std::size_t header = hevc ? 2 : 1;
    if (end <= nal + header) continue;
    StreamParameters read;
    Bits bits(data + nal + header, end - nal - header);
    if (hevc ? ReadHevcSps(bits, &read) : ReadH264Sps(bits, &read)) {
      *out = read;
      return true;
    }
  }
  return false;
}

}  // namespace kysim
