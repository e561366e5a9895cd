#include "platform/sim/card_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "platform/gdi/wingdi.h"
#include "platform/sim/test_card.h"

namespace kysim {
namespace {

// One drawn card as a YUV picture for the encoder.
class CardPainter {
 public:
  CardPainter(int width, int height) : width_(width), height_(height) {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(nullptr, width, height);
    if (dc_ && bitmap_) old_ = SelectObject(dc_, bitmap_);
    sws_ = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUV420P,
                          SWS_POINT, nullptr, nullptr, nullptr);
  }
  ~CardPainter() {
    if (dc_) {
      if (old_) SelectObject(dc_, old_);
      DeleteDC(dc_);
    }
    if (bitmap_) DeleteObject(bitmap_);
    sws_freeContext(sws_);
  }
  CardPainter(const CardPainter&) = delete;
  CardPainter& operator=(const CardPainter&) = delete;
  bool ok() const { return dc_ && bitmap_ && sws_; }

  bool Paint(const DaDedSimFrameHeader& header, bool recorded, AVFrame* frame) {
    DrawCard(dc_, width_, height_, header, false, recorded);
    const kyplat::Pixels pixels = kyplat::ReadDcPixels(dc_);
    if (pixels.width != width_ || pixels.height != height_) return false;
    const std::uint8_t* src[1] = {reinterpret_cast<const std::uint8_t*>(pixels.argb.data())};
    const int srcStride[1] = {width_ * 4};
    return sws_scale(sws_, src, srcStride, 0, height_, frame->data, frame->linesize) == height_;
  }

 private:
  int width_;
  int height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  SwsContext* sws_ = nullptr;
};

}  // namespace

struct CardEncoder::Impl {
  Impl(int width, int height) : painter(width, height) {}
  ~Impl() {
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  bool Drain(std::vector<VideoPacket>* out) {
    for (;;) {
      const int r = avcodec_receive_packet(codec, packet);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return false;
      VideoPacket p;
      p.data.assign(packet->data, packet->data + packet->size);
      p.key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
      out->push_back(std::move(p));
      av_packet_unref(packet);
    }
  }

  CardPainter painter;
  AVCodecContext* codec = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
};

CardEncoder::CardEncoder() = default;
CardEncoder::~CardEncoder() = default;

bool CardEncoder::Open(int width, int height, int timeBaseNum, int timeBaseDen, int gop) {
  impl_.reset();
  extradata_.clear();
  width_ = height_ = 0;
  if (width < 16 || height < 16 || timeBaseNum < 1 || timeBaseDen < 1 || gop < 1) return false;
  const AVCodec* mpeg4 = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  if (!mpeg4) return false;
  auto impl = std::make_unique<Impl>(width, height);
  impl->codec = avcodec_alloc_context3(mpeg4);
  impl->frame = av_frame_alloc();
  impl->packet = av_packet_alloc();
  if (!impl->codec || !impl->frame || !impl->packet || !impl->painter.ok()) return false;
  AVCodecContext* codec = impl->codec;
  codec->width = width;
  codec->height = height;
  codec->pix_fmt = AV_PIX_FMT_YUV420P;
  codec->time_base = AVRational{timeBaseNum, timeBaseDen};
  codec->gop_size = gop;
  codec->max_b_frames = 0;
  codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER | AV_CODEC_FLAG_QSCALE;
  codec->global_quality = FF_QP2LAMBDA * 4;
  codec->thread_count = 1;
  if (avcodec_open2(codec, mpeg4, nullptr) < 0) return false;
  extradata_.assign(codec->extradata, codec->extradata + codec->extradata_size);
  AVFrame* frame = impl->frame;
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = width;
  frame->height = height;
  if (av_frame_get_buffer(frame, 0) < 0) return false;
  impl_ = std::move(impl);
  width_ = width;
  height_ = height;
  return true;
}

bool CardEncoder::Encode(const DaDedSimFrameHeader& header, bool recorded, std::int64_t pts,
                         std::vector<VideoPacket>* out) {
  if (!impl_) return false;
  AVFrame* frame = impl_->frame;
  if (av_frame_make_writable(frame) < 0 || !impl_->painter.Paint(header, recorded, frame))
    return false;
  frame->pts = pts;
  frame->pict_type = header.keyFrame ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
  return avcodec_send_frame(impl_->codec, frame) >= 0 && impl_->Drain(out);
}

bool CardEncoder::Flush(std::vector<VideoPacket>* out) {
  if (!impl_) return false;
  const bool ok = avcodec_send_frame(impl_->codec, nullptr) >= 0 && impl_->Drain(out);
  return ok;
}

}  // namespace kysim
