// A camera's frames decoded with libavcodec, and its pictures scaled into
// the player's pixels with libyuv or libswscale.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sim/codecs/codecs_module.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <libyuv/convert_argb.h>
#include <libyuv/scale.h>
#include <libyuv/scale_argb.h>

namespace kysim {
namespace {

class FramePicture final : public Picture {
 public:
  explicit FramePicture(AVFrame* frame) : frame_(frame) {}
  ~FramePicture() override { av_frame_free(&frame_); }
  FramePicture(const FramePicture&) = delete;
  FramePicture& operator=(const FramePicture&) = delete;

  int width() const override { return frame_->width; }
  int height() const override { return frame_->height; }
  const AVFrame* frame() const { return frame_; }

 private:
  AVFrame* frame_;
};

// A decoder's share of the budget of every camera decoder
// (kCameraPictureBudget), shared with the pictures it made, which may
// outlive it: the pictures reserved for when FFmpeg asked for the first, or
// the most alive at once with the tables beside them (what FFmpeg's pools
// keep) when more, and what the decoder holds besides (its tables, its copy
// of the largest frame it was given). All of it stays taken while the
// decoder lives; once it is gone, only the pictures still alive.
class PictureAccount {
 public:
  ~PictureAccount() { GivePictureMemory(taken_); }
  // Raises what is reserved for pictures and what the decoder holds
  // besides; false, raising nothing, when it does not fit.
  bool Reserve(std::size_t pictures, std::size_t own) {
    std::lock_guard lock(mu_);
    pictures = std::max(pictures, reserved_);
    own = std::max(own, own_);
    if (!CoverLocked(std::max(pictures, most_) + own)) return false;
    reserved_ = pictures;
    own_ = own;
    return true;
  }
  // A picture of `bytes` was allocated; false, counting nothing, when it
  // does not fit.
  bool Allocated(std::size_t bytes) {
    std::lock_guard lock(mu_);
    const std::size_t most = std::max(most_, alive_ + bytes);
    if (!CoverLocked(std::max(reserved_, most) + own_)) return false;
    alive_ += bytes;
    most_ = most;
    return true;
  }
  void Freed(std::size_t bytes) {
    std::lock_guard lock(mu_);
    alive_ -= bytes;
    if (!decoding_) Shrink();
  }
  void DecoderGone() {
    std::lock_guard lock(mu_);
    decoding_ = false;
    Shrink();
  }
  std::size_t Taken() {
    std::lock_guard lock(mu_);
    return taken_;
  }
  std::size_t Pictures() {
    std::lock_guard lock(mu_);
    return std::max(reserved_, most_);
  }

 private:
  bool CoverLocked(std::size_t bytes) {
    if (bytes <= taken_) return true;
    if (!TakePictureMemory(bytes - taken_)) return false;
    taken_ = bytes;
    return true;
  }
  void Shrink() {
    if (taken_ <= alive_) return;
    GivePictureMemory(taken_ - alive_);
    taken_ = alive_;
  }

  std::mutex mu_;
  std::size_t taken_ = 0;     // from the budget
  std::size_t alive_ = 0;     // the pictures alive, with their tables
  std::size_t most_ = 0;      // the most alive at once
  std::size_t reserved_ = 0;  // for pictures, before they came
  std::size_t own_ = 0;       // the decoder's besides its pictures
  bool decoding_ = true;
};

// A picture buffer FFmpeg's own allocation made, counted while it lives.
struct CountedBuffer {
  AVBufferRef* buffer;
  std::shared_ptr<PictureAccount> account;
  std::size_t bytes;  // with the picture's tables on its first buffer
};

void FreeCounted(void* opaque, std::uint8_t*) {
  auto* counted = static_cast<CountedBuffer*>(opaque);
  counted->account->Freed(counted->bytes);
  av_buffer_unref(&counted->buffer);
  delete counted;
}

std::string Megabytes(std::size_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20); }

// The bytes of one picture as FFmpeg's own allocation makes it (its frame
// pool: the size aligned for the codec, rows aligned for its SIMD, a plane
// a buffer); 0 when FFmpeg cannot say.
std::size_t FramePoolBytes(AVCodecContext* codec, int width, int height, AVPixelFormat format) {
  int w = width;
  int h = height;
  int align[AV_NUM_DATA_POINTERS] = {};
  avcodec_align_dimensions2(codec, &w, &h, align);
  int linesizes[4] = {};
  for (bool aligned = false; !aligned; w += w & ~(w - 1)) {
    if (av_image_fill_linesizes(linesizes, format, w) < 0) return 0;
    aligned = true;
    for (int i = 0; i < 4; ++i)
      aligned = aligned && (align[i] == 0 || linesizes[i] % align[i] == 0);
    if (aligned) break;
  }
  std::size_t planes[4] = {};
  const std::ptrdiff_t strides[4] = {linesizes[0], linesizes[1], linesizes[2], linesizes[3]};
  if (av_image_fill_plane_sizes(planes, format, h, strides) < 0) return 0;
  std::size_t bytes = 0;
  for (const std::size_t plane : planes) bytes += plane > 0 ? plane + 16 + 64 : 0;
  return bytes;
}

class FfmpegDecoder final : public VideoDecoder {
 public:
  FfmpegDecoder() = default;
  ~FfmpegDecoder() override {
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    account_->DecoderGone();
  }
  FfmpegDecoder(const FfmpegDecoder&) = delete;
  FfmpegDecoder& operator=(const FfmpegDecoder&) = delete;

  bool Open(VideoCodec codec, const std::uint8_t* config, std::size_t configSize, int threads) {
    const AVCodec* decoder = avcodec_find_decoder(FfmpegCodec(codec));
    if (!decoder) return false;
    codecId_ = codec;
    codec_ = avcodec_alloc_context3(decoder);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!codec_ || !frame_ || !packet_) return false;
    if (config && configSize > 0) {
      codec_->extradata =
          static_cast<std::uint8_t*>(av_mallocz(configSize + AV_INPUT_BUFFER_PADDING_SIZE));
      if (!codec_->extradata) return false;
      std::copy(config, config + configSize, codec_->extradata);
      codec_->extradata_size = static_cast<int>(configSize);
    }
    // Slices in parallel: frame threads would hold each picture back by a
    // frame per thread, and live video is shown as it comes.
    codec_->thread_count = threads < 1 ? 1 : threads;
    codec_->thread_type = FF_THREAD_SLICE;
    // A picture larger than any a camera may send is refused before it is
    // allocated, whatever the stream said when it began.
    codec_->max_pixels = kMaxPicturePixels;
    // A stream may ask its decoder to keep up to 16 reference pictures and
    // as many waiting for their turn: what it says it needs is reserved at
    // its first picture, and every picture is counted.
    codec_->opaque = this;
    codec_->get_format = &GetFormat;
    codec_->get_buffer2 = &GetBuffer;
    return avcodec_open2(codec_, decoder, nullptr) >= 0;
  }

  const std::string& Refused() const override { return refused_; }

  bool Decode(const std::uint8_t* data, std::size_t size, std::int64_t pts,
              std::shared_ptr<const Picture>* out) override {
    if (!refused_.empty()) return false;
    // FFmpeg's decoders keep a copy of the largest frame they were given
    // (H.264's and H.265's without their escapes, MJPEG's unstuffed).
    if (size > largestFrame_) {
      largestFrame_ = size;
      if (!account_->Reserve(0, tables_ + largestFrame_ + AV_INPUT_BUFFER_PADDING_SIZE)) {
        Refuse(account_->Taken() + size, "a frame of " + Megabytes(size) + " MB");
        return false;
      }
    }
    // The decoder reads a little past the frame: a padded copy.
    if (av_new_packet(packet_, static_cast<int>(size)) < 0) return false;
    std::copy(data, data + size, packet_->data);
    packet_->pts = pts;
    const int sent = avcodec_send_packet(codec_, packet_);
    av_packet_unref(packet_);
    bool any = false;
    for (;;) {
      const int r = avcodec_receive_frame(codec_, frame_);
      if (r < 0) break;
      if (!refused_.empty()) {
        av_frame_unref(frame_);
        continue;
      }
      if (frame_->decode_error_flags != 0 || (frame_->flags & AV_FRAME_FLAG_CORRUPT) != 0) {
        av_frame_unref(frame_);
        continue;
      }
      AVFrame* kept = av_frame_alloc();
      if (!kept) {
        av_frame_unref(frame_);
        return false;
      }
      av_frame_move_ref(kept, frame_);
      *out = std::make_shared<FramePicture>(kept);
      any = true;
    }
    return refused_.empty() && (sent >= 0 || any);
  }

 private:
  // FFmpeg's decoder has read the stream's parameter sets when it asks for
  // the format of its pictures (H.264's size and references, and its
  // reordering when they say it), before it allocates its tables for their
  // size: what they say it needs is reserved then, or the stream refused.
  static AVPixelFormat GetFormat(AVCodecContext* codec, const AVPixelFormat* formats) {
    auto* self = static_cast<FfmpegDecoder*>(codec->opaque);
    const AVPixelFormat format = avcodec_default_get_format(codec, formats);
    if (!self->refused_.empty() || format == AV_PIX_FMT_NONE) return AV_PIX_FMT_NONE;
    const int width = std::max(codec->coded_width, codec->width);
    const int height = std::max(codec->coded_height, codec->height);
    if (width > 0 && height > 0 && !self->ReserveFor(codec, width, height, format))
      return AV_PIX_FMT_NONE;
    return format;
  }

  // What pictures of that size need, reserved once for each size: the
  // references and the pictures waiting for their turn FFmpeg's decoder
  // says (H.265's references it does not say: they are counted as they
  // come), the one it decodes, the tables of each and its own.
  bool ReserveFor(AVCodecContext* codec, int width, int height, int format) {
    if (width == width_ && height == height_ && format == format_) return true;
    width_ = width;
    height_ = height;
    format_ = format;
    const std::size_t picture =
        FramePoolBytes(codec, width, height, static_cast<AVPixelFormat>(format)) +
        PictureTableBytes(codecId_, width, height);
    const int pictures = std::clamp(std::max(codec->refs, codec->has_b_frames), 0, 16) + 1;
    tables_ = DecoderTableBytes(codecId_, width, height);
    const std::size_t own = tables_ + largestFrame_ + AV_INPUT_BUFFER_PADDING_SIZE;
    if (account_->Reserve(static_cast<std::size_t>(pictures) * picture, own)) return true;
    Refuse(
        static_cast<std::size_t>(pictures) * picture + own,
        std::to_string(pictures) + " pictures of " + Size(codec, width, height) + Keeping(codec));
    return false;
  }

  // FFmpeg's own allocation, its buffers counted; refused past the budget.
  // FFmpeg's decoder has read the stream's parameter sets when it asks for a
  // picture of a size the first time (H.265's reordering among them): what
  // they say it needs is reserved then, if not yet, before the picture is
  // allocated.
  static int GetBuffer(AVCodecContext* codec, AVFrame* frame, int flags) {
    auto* self = static_cast<FfmpegDecoder*>(codec->opaque);
    if (!self->refused_.empty()) return AVERROR(ENOMEM);
    if (!self->ReserveFor(codec, frame->width, frame->height, frame->format))
      return AVERROR(ENOMEM);
    const std::size_t tables = PictureTableBytes(self->codecId_, frame->width, frame->height);
    const int got = avcodec_default_get_buffer2(codec, frame, flags);
    if (got < 0) return got;
    std::size_t bytes = tables;
    for (const AVBufferRef* buffer : frame->buf) bytes += buffer ? buffer->size : 0;
    if (!self->account_->Allocated(bytes)) {
      av_frame_unref(frame);
      const std::size_t pictures = self->account_->Pictures() / std::max<std::size_t>(bytes, 1);
      self->Refuse(self->account_->Taken() + bytes, "more than " + std::to_string(pictures) +
                                                        " pictures of " +
                                                        Size(codec, frame->width, frame->height) +
                                                        " at once" + self->Keeping(codec));
      return AVERROR(ENOMEM);
    }
    std::size_t wrapped = 0;  // bytes whose wrapper counts them off when freed
    for (AVBufferRef*& buffer : frame->buf) {
      if (!buffer) continue;
      const std::size_t own = static_cast<std::size_t>(buffer->size) + (wrapped == 0 ? tables : 0);
      auto* counted = new CountedBuffer{buffer, self->account_, own};
      AVBufferRef* wrapper = av_buffer_create(buffer->data, buffer->size, &FreeCounted, counted, 0);
      if (!wrapper) {
        delete counted;
        self->account_->Freed(bytes - wrapped);
        av_frame_unref(frame);
        return AVERROR(ENOMEM);
      }
      wrapped += own;
      buffer = wrapper;
    }
    return 0;
  }

  // The picture's size in words: as shown, where FFmpeg allocates it a little
  // larger (H.264's rows of macroblocks).
  static std::string Size(const AVCodecContext* codec, int width, int height) {
    if (codec->width > 0 && codec->height > 0 && codec->width <= width && codec->height <= height) {
      width = codec->width;
      height = codec->height;
    }
    return std::to_string(width) + " x " + std::to_string(height);
  }

  // The references H.264's parameter sets ask its decoder to keep, in words.
  std::string Keeping(const AVCodecContext* codec) const {
    if (codecId_ != VideoCodec::kH264 || codec->refs <= 1) return "";
    return ", keeping " + std::to_string(codec->refs) + " for reference";
  }

  void Refuse(std::size_t needs, const std::string& what) {
    const std::size_t taken = PictureMemoryTaken();
    const std::size_t free = kCameraPictureBudget - std::min(taken, kCameraPictureBudget);
    refused_ = "the camera's stream needs " + Megabytes(needs) + " MB to decode (" + what +
               "), more than the " + Megabytes(free) + " MB free of the " +
               Megabytes(kCameraPictureBudget) + " MB all cameras' pictures share";
  }

  std::shared_ptr<PictureAccount> account_ = std::make_shared<PictureAccount>();
  VideoCodec codecId_ = VideoCodec::kH264;
  // The picture FFmpeg asked for last, with what was reserved for it.
  int width_ = 0;
  int height_ = 0;
  int format_ = AV_PIX_FMT_NONE;
  std::size_t tables_ = 0;
  std::size_t largestFrame_ = 0;
  std::string refused_;
  AVCodecContext* codec_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
};

// Planar 8-bit YUV (4:2:0, 4:2:2, 4:4:4: what cameras send) goes through
// libyuv: each plane scaled bilinearly to the target's 4:2:0 planes, which
// the write converts to BGRA, both with SIMD at any size. libswscale, which
// takes every other format, falls back to plain C for packed output of an
// odd width (a pane's width often is) and then costs three times as much.
class FfmpegScaler final : public PictureScaler {
 public:
  FfmpegScaler() = default;
  ~FfmpegScaler() override { sws_freeContext(sws_); }
  FfmpegScaler(const FfmpegScaler&) = delete;
  FfmpegScaler& operator=(const FfmpegScaler&) = delete;

  bool Scale(const Picture& picture, int x, int y, int width, int height, int targetWidth,
             int targetHeight) override {
    scaled_ = false;
    const AVFrame* frame = static_cast<const FramePicture&>(picture).frame();
    const auto format = static_cast<AVPixelFormat>(frame->format);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    if (!desc || targetWidth <= 0 || targetHeight <= 0) return false;
    // The corner on the chroma grid, the area inside the picture.
    const int stepX = 1 << desc->log2_chroma_w;
    const int stepY = 1 << desc->log2_chroma_h;
    x = std::clamp(x - x % stepX, 0, frame->width - 1);
    y = std::clamp(y - y % stepY, 0, frame->height - 1);
    width = std::clamp(width, 1, frame->width - x);
    height = std::clamp(height, 1, frame->height - y);
    width_ = targetWidth;
    height_ = targetHeight;
    halfWidth_ = halfHeight_ = 0;
    matrix_ = PlanarYuv(format, *desc);
    scaled_ = matrix_ ? ScalePlanar(*frame, *desc, x, y, width, height)
                      : ScaleOther(*frame, *desc, x, y, width, height);
    return scaled_;
  }

  bool Write(std::uint8_t* bgra, int stride) override {
    if (!scaled_ || !bgra) return false;
    if (halfWidth_ > 0) {
      return libyuv::ARGBScale(halfBgra_.data(), halfWidth_ * 4, halfWidth_, halfHeight_, bgra,
                               stride, width_, height_, libyuv::kFilterBilinear) == 0;
    }
    if (matrix_) {
      return libyuv::I420ToARGBMatrix(planes_[0], strides_[0], planes_[1], strides_[1], planes_[2],
                                      strides_[2], bgra, stride, matrix_, width_, height_) == 0;
    }
    const std::size_t row = static_cast<std::size_t>(width_) * 4;
    for (int r = 0; r < height_; ++r)
      std::memcpy(bgra + static_cast<std::ptrdiff_t>(r) * stride, bgra_.data() + r * row, row);
    return true;
  }

 private:
  // The conversion of the formats libyuv takes: BT.601 as libswscale's
  // default, full range for the JPEG kinds; null for the others.
  static const libyuv::YuvConstants* PlanarYuv(AVPixelFormat format,
                                               const AVPixFmtDescriptor& desc) {
    const bool planar = (desc.flags & AV_PIX_FMT_FLAG_PLANAR) != 0 &&
                        (desc.flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_BE |
                                       AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_ALPHA)) == 0;
    if (!planar || desc.nb_components != 3 || desc.log2_chroma_w > 1 || desc.log2_chroma_h > 1)
      return nullptr;
    for (int c = 0; c < 3; ++c) {
      if (desc.comp[c].depth != 8 || desc.comp[c].step != 1 || desc.comp[c].plane != c)
        return nullptr;
    }
    const bool full = format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P ||
                      format == AV_PIX_FMT_YUVJ444P || format == AV_PIX_FMT_YUVJ440P;
    return full ? &libyuv::kYuvJPEGConstants : &libyuv::kYuvI601Constants;
  }

  bool ScalePlanar(const AVFrame& frame, const AVPixFmtDescriptor& desc, int x, int y, int width,
                   int height) {
    const std::uint8_t* from[3];
    for (int p = 0; p < 3; ++p) {
      const int shiftX = p == 0 ? 0 : desc.log2_chroma_w;
      const int shiftY = p == 0 ? 0 : desc.log2_chroma_h;
      from[p] = frame.data[p] + static_cast<std::ptrdiff_t>(y >> shiftY) * frame.linesize[p] +
                (x >> shiftX);
    }
    const bool yuv420 = desc.log2_chroma_w == 1 && desc.log2_chroma_h == 1;
    if (yuv420 && (width >= 2 * width_ || height >= 2 * height_))
      return ScaleHalved(from, frame.linesize, width, height);
    halves_[0] = halves_[1] = halfBgra_ = {};
    // 4:2:0 at its own size (a snapshot, a pane of the picture's size) is
    // converted as it is.
    if (width == width_ && height == height_ && yuv420) {
      for (int p = 0; p < 3; ++p) {
        planes_[p] = from[p];
        strides_[p] = frame.linesize[p];
      }
      own_ = {};
      return true;
    }
    const int chromaW = (width_ + 1) / 2;
    const int chromaH = (height_ + 1) / 2;
    const std::size_t lumaSize = static_cast<std::size_t>(width_) * height_;
    const std::size_t chromaSize = static_cast<std::size_t>(chromaW) * chromaH;
    own_.resize(lumaSize + 2 * chromaSize);
    bgra_ = {};
    std::uint8_t* to[3] = {own_.data(), own_.data() + lumaSize,
                           own_.data() + lumaSize + chromaSize};
    for (int p = 0; p < 3; ++p) {
      const int shiftX = p == 0 ? 0 : desc.log2_chroma_w;
      const int shiftY = p == 0 ? 0 : desc.log2_chroma_h;
      // The area's chroma, rounded up as the planes are.
      const int fromW = -((-width) >> shiftX);
      const int fromH = -((-height) >> shiftY);
      const int toW = p == 0 ? width_ : chromaW;
      const int toH = p == 0 ? height_ : chromaH;
      libyuv::ScalePlane(from[p], frame.linesize[p], fromW, fromH, to[p], toW, toW, toH,
                         libyuv::kFilterBilinear);
      planes_[p] = to[p];
      strides_[p] = toW;
    }
    return true;
  }

  // 4:2:0 twice the target or more one way or both (a large picture in a
  // small pane): halved that way with a box filter (libyuv's fast exact
  // paths, and the low pass bilinear lacks at such ratios) as long as it
  // stays at least the target, its planes then scaled bilinearly to the
  // target's height (a byte and a half a pixel, where BGRA takes four) and
  // converted to BGRA at that size; the write scales the rows bilinearly to
  // the target's width, the four channels in one pass. A picture halved to
  // the target's width is converted straight into the target.
  bool ScaleHalved(const std::uint8_t* const from[3], const int fromStrides[], int width,
                   int height) {
    Planes420 planes{{from[0], from[1], from[2]},
                     {fromStrides[0], fromStrides[1], fromStrides[2]},
                     width,
                     height};
    for (int turn = 0; planes.width / 2 >= width_ || planes.height / 2 >= height_; turn ^= 1) {
      const int halfW = planes.width / 2 >= width_ ? planes.width / 2 : planes.width;
      const int halfH = planes.height / 2 >= height_ ? planes.height / 2 : planes.height;
      Scale420(planes, halves_[turn], halfW, halfH, libyuv::kFilterBox);
    }
    // At the target's height, into the half not read from.
    if (planes.height != height_) {
      Scale420(planes, planes.data[0] == halves_[0].data() ? halves_[1] : halves_[0], planes.width,
               height_, libyuv::kFilterBilinear);
    }
    own_ = {};
    bgra_ = {};
    if (planes.width == width_) {
      for (int p = 0; p < 3; ++p) {
        planes_[p] = planes.data[p];
        strides_[p] = planes.strides[p];
      }
      halfBgra_ = {};
      return true;
    }
    halfBgra_.resize(static_cast<std::size_t>(planes.width) * planes.height * 4);
    if (libyuv::I420ToARGBMatrix(planes.data[0], planes.strides[0], planes.data[1],
                                 planes.strides[1], planes.data[2], planes.strides[2],
                                 halfBgra_.data(), planes.width * 4, matrix_, planes.width,
                                 planes.height) != 0)
      return false;
    halfWidth_ = planes.width;
    halfHeight_ = planes.height;
    return true;
  }

  // 4:2:0 planes on their way to the target.
  struct Planes420 {
    const std::uint8_t* data[3];
    int strides[3];
    int width;
    int height;
  };

  // The planes scaled to width x height into `into`, which they then are.
  static void Scale420(Planes420& planes, std::vector<std::uint8_t>& into, int width, int height,
                       libyuv::FilterMode filter) {
    const int chromaW = (width + 1) / 2;
    const int chromaH = (height + 1) / 2;
    const std::size_t luma = static_cast<std::size_t>(width) * height;
    const std::size_t chroma = static_cast<std::size_t>(chromaW) * chromaH;
    into.resize(luma + 2 * chroma);
    std::uint8_t* to[3] = {into.data(), into.data() + luma, into.data() + luma + chroma};
    for (int p = 0; p < 3; ++p) {
      const int fromW = p == 0 ? planes.width : (planes.width + 1) / 2;
      const int fromH = p == 0 ? planes.height : (planes.height + 1) / 2;
      const int toW = p == 0 ? width : chromaW;
      const int toH = p == 0 ? height : chromaH;
      libyuv::ScalePlane(planes.data[p], planes.strides[p], fromW, fromH, to[p], toW, toW, toH,
                         filter);
    }
    planes = {{to[0], to[1], to[2]}, {width, chromaW, chromaW}, width, height};
  }

  bool ScaleOther(const AVFrame& frame, const AVPixFmtDescriptor& desc, int x, int y, int width,
                  int height) {
    const auto format = static_cast<AVPixelFormat>(frame.format);
    // Bilinear, its fast kind: a pane's picture each frame.
    sws_ = sws_getCachedContext(sws_, width, height, format, width_, height_, AV_PIX_FMT_BGRA,
                                SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws_) return false;
    // Each plane's bytes per pixel, and whether it holds chroma at the
    // subsampled size.
    int planeStep[4] = {};
    bool planeChroma[4] = {};
    for (int c = 0; c < desc.nb_components; ++c) {
      const AVComponentDescriptor& comp = desc.comp[c];
      if (planeStep[comp.plane] == 0) planeStep[comp.plane] = comp.step;
      planeChroma[comp.plane] = comp.plane != desc.comp[0].plane;
    }
    const std::uint8_t* planes[4] = {};
    int strides[4] = {};
    for (int p = 0; p < 4 && frame.data[p]; ++p) {
      const int px = planeChroma[p] ? x >> desc.log2_chroma_w : x;
      const int py = planeChroma[p] ? y >> desc.log2_chroma_h : y;
      planes[p] = frame.data[p] + static_cast<std::ptrdiff_t>(py) * frame.linesize[p] +
                  static_cast<std::ptrdiff_t>(px) * planeStep[p];
      strides[p] = frame.linesize[p];
    }
    bgra_.resize(static_cast<std::size_t>(width_) * height_ * 4);
    own_ = {};
    std::uint8_t* target[4] = {bgra_.data(), nullptr, nullptr, nullptr};
    const int targetStrides[4] = {width_ * 4, 0, 0, 0};
    return sws_scale(sws_, planes, strides, 0, height, target, targetStrides) == height_;
  }

  int width_ = 0;
  int height_ = 0;
  bool scaled_ = false;
  // libyuv's formats: the conversion and the 4:2:0 planes the write reads,
  // the scaler's own or the picture's.
  const libyuv::YuvConstants* matrix_ = nullptr;
  const std::uint8_t* planes_[3] = {};
  int strides_[3] = {};
  std::vector<std::uint8_t> own_;
  // A large picture's halves (and its planes at the target's height) and
  // its BGRA at the target's height, which the write scales to the
  // target's width (ScaleHalved); 0 wide when not halved or none is needed.
  std::vector<std::uint8_t> halves_[2];
  std::vector<std::uint8_t> halfBgra_;
  int halfWidth_ = 0;
  int halfHeight_ = 0;
  // The others: libswscale's BGRA.
  SwsContext* sws_ = nullptr;
  std::vector<std::uint8_t> bgra_;
};

}  // namespace

VideoDecoder* NewVideoDecoder(VideoCodec codec, const std::uint8_t* config, std::size_t configSize,
                              int threads) {
  auto decoder = std::make_unique<FfmpegDecoder>();
  if (!decoder->Open(codec, config, configSize, threads)) return nullptr;
  return decoder.release();
}

PictureScaler* NewPictureScaler() { return new FfmpegScaler; }

}  // namespace kysim
