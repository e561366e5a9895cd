/*
 * Converts BGRA pictures to YUV 4:2:0 with libswscale and encodes them as MPEG-4 Part 2 video with
 * libavcodec, copying each packet into a VideoPacket. NewPictureEncoder checks its arguments and
 * then calls Open, which must succeed before Encode or Flush. Encode sends one picture and Drain
 * gathers every packet the codec has ready. Flush ends the stream and drains the rest.
 */
#include "platform/sim/codecs/codecs_module.h"

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace kysim {
namespace {

class Mpeg4Encoder final : public PictureEncoder {
 public:
  Mpeg4Encoder(int width, int height) : width_(width), height_(height) {}
  // Frees whatever Open managed to allocate, so an encoder whose Open failed partway is still
  // destroyed cleanly.
  ~Mpeg4Encoder() override {
    sws_freeContext(sws_);
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    avcodec_free_context(&codec_);
  }
  Mpeg4Encoder(const Mpeg4Encoder&) = delete;
  Mpeg4Encoder& operator=(const Mpeg4Encoder&) = delete;

  bool Open(int timeBaseNum, int timeBaseDen, int gop) {
    const AVCodec* mpeg4 = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!mpeg4) return false;
    codec_ = avcodec_alloc_context3(mpeg4);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    // Input and output have the same size, so the scaler only changes the pixel layout; point
    // sampling does no filtering.
    sws_ = sws_getContext(width_, height_, AV_PIX_FMT_BGRA, width_, height_, AV_PIX_FMT_YUV420P,
                          SWS_POINT, nullptr, nullptr, nullptr);
    if (!codec_ || !frame_ || !packet_ || !sws_) return false;
    codec_->width = width_;
    codec_->height = height_;
    codec_->pix_fmt = AV_PIX_FMT_YUV420P;
    codec_->time_base = AVRational{timeBaseNum, timeBaseDen};
    codec_->gop_size = gop;
    // Without B-frames, packets come out in the order pictures go in.
    codec_->max_b_frames = 0;
    // The global header puts the stream's configuration in extradata rather than in each key
    // frame; QSCALE with global_quality asks for a fixed quantiser of 4 instead of a bitrate.
    codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER | AV_CODEC_FLAG_QSCALE;
    codec_->global_quality = FF_QP2LAMBDA * 4;
    codec_->thread_count = 1;
    if (avcodec_open2(codec_, mpeg4, nullptr) < 0) return false;
    extradata_.assign(codec_->extradata, codec_->extradata + codec_->extradata_size);
    frame_->format = AV_PIX_FMT_YUV420P;
    frame_->width = width_;
    frame_->height = height_;
    return av_frame_get_buffer(frame_, 0) >= 0;
  }

  const std::vector<std::uint8_t>& Extradata() const override { return extradata_; }

  bool Encode(const std::uint8_t* bgra, bool key, std::int64_t pts,
              std::vector<VideoPacket>* out) override {
    // The codec may still reference the frame's buffer from the previous call, so the frame must
    // have its own buffer before it is overwritten.
    if (av_frame_make_writable(frame_) < 0) return false;
    const std::uint8_t* src[1] = {bgra};
    const int srcStride[1] = {width_ * 4};
    if (sws_scale(sws_, src, srcStride, 0, height_, frame_->data, frame_->linesize) != height_)
      return false;
    frame_->pts = pts;
    frame_->pict_type = key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    return avcodec_send_frame(codec_, frame_) >= 0 && Drain(out);
  }

  bool Flush(std::vector<VideoPacket>* out) override {
    // A null frame starts draining, so Drain collects the packets still held until EOF.
    return avcodec_send_frame(codec_, nullptr) >= 0 && Drain(out);
  }

 private:
  bool Drain(std::vector<VideoPacket>* out) {
    for (;;) {
      const int r = avcodec_receive_packet(codec_, packet_);
      // EAGAIN means the codec wants more input and EOF means a flush is complete; both end a
      // successful drain.
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return false;
      VideoPacket p;
      p.data.assign(packet_->data, packet_->data + packet_->size);
      p.key = (packet_->flags & AV_PKT_FLAG_KEY) != 0;
      out->push_back(std::move(p));
      av_packet_unref(packet_);
    }
  }

  const int width_;
  const int height_;
  AVCodecContext* codec_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* sws_ = nullptr;
  std::vector<std::uint8_t> extradata_;
};

}  // namespace

PictureEncoder* NewPictureEncoder(int width, int height, int timeBaseNum, int timeBaseDen,
                                  int gop) {
  // Pictures under 16 pixels a side, and non-positive time bases or GOP sizes, are refused before
  // anything is allocated.
  if (width < 16 || height < 16 || timeBaseNum < 1 || timeBaseDen < 1 || gop < 1) return nullptr;
  auto encoder = std::make_unique<Mpeg4Encoder>(width, height);
  if (!encoder->Open(timeBaseNum, timeBaseDen, gop)) return nullptr;
  // The caller owns the returned encoder; on failure the unique_ptr destroys it and null is
  // returned.
  return encoder.release();
}

}  // namespace kysim
