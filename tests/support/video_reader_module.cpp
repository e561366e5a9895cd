// The module behind video_reader.h: the only part of the tests that links
// FFmpeg's libraries.
#include "tests/support/video_reader.h"

#include <cmath>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace video_reader {
namespace {

// Hands the decoder's waiting pictures over, converted into argb (one buffer
// for all: a fresh one per picture would be fresh pages each time); *stop
// once the caller had enough. False when a picture could not be converted.
bool TakePictures(AVCodecContext* codec, AVFrame* frame, const Options& options,
                  std::vector<std::uint32_t>* argb, bool* stop) {
  // Each received picture is converted and released before the next receive; the loop ends once
  // the decoder has nothing waiting (a negative answer) or the caller has had enough.
  while (!*stop && avcodec_receive_frame(codec, frame) >= 0) {
    // Resizes the shared buffer to one word per pixel, e.g. 176 x 144 gives 25344 words, keeping
    // the capacity of earlier pictures.
    argb->assign(static_cast<std::size_t>(frame->width) * static_cast<std::size_t>(frame->height),
                 0);
    // The size stays the same and only the pixel layout changes; BGRA bytes read as little-endian
    // 32-bit words are ARGB32. A context per picture follows any format change between pictures.
    SwsContext* sws = sws_getContext(
        frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
        frame->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
    std::uint8_t* dst[1] = {reinterpret_cast<std::uint8_t*>(argb->data())};
    const int dstStride[1] = {frame->width * 4};
    // A picture counts as converted only when every one of its rows came out.
    const bool converted = sws && sws_scale(sws, frame->data, frame->linesize, 0, frame->height,
                                            dst, dstStride) == frame->height;
    sws_freeContext(sws);
    // Width and height are taken before av_frame_unref, which resets the frame's fields.
    const int width = frame->width;
    const int height = frame->height;
    av_frame_unref(frame);
    if (!converted) return false;
    *stop = !options.pictures(argb->data(), width, height);
  }
  return true;
}

// Fills out in stages: the container and stream facts first, then, only when packets or pictures
// are asked for, one pass over the packets.
bool ReadFile(const std::string& path, const Options& options, File* out) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return false;
  // Holds the address of the local pointer, so avformat_close_input runs on every return below.
  std::unique_ptr<AVFormatContext*, void (*)(AVFormatContext**)> closeFormat(&format,
                                                                             avformat_close_input);
  if (options.probe && avformat_find_stream_info(format, nullptr) < 0) return false;
  const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) return false;
  const AVStream* stream = format->streams[index];
  out->format = format->iformat->name;
  out->streams = static_cast<int>(format->nb_streams);
  out->codec = avcodec_get_name(stream->codecpar->codec_id);
  out->width = stream->codecpar->width;
  out->height = stream->codecpar->height;
  // The container's duration is in AV_TIME_BASE units (microseconds): 2500000 gives 2.5 seconds.
  if (format->duration != AV_NOPTS_VALUE)
    out->seconds = static_cast<double>(format->duration) / AV_TIME_BASE;
  // The stream's duration is in its own time base: 90000 ticks at 1/90000 give 1 second.
  if (stream->duration != AV_NOPTS_VALUE)
    out->streamSeconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
  if (!options.packets && !options.pictures) return true;

  AVCodecContext* codec = nullptr;
  // Declared before the frame and packet, so it is freed after them; it stays null when no
  // pictures are asked for.
  std::unique_ptr<AVCodecContext*, void (*)(AVCodecContext**)> freeCodec(&codec,
                                                                         avcodec_free_context);
  if (options.pictures) {
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    codec = decoder ? avcodec_alloc_context3(decoder) : nullptr;
    if (!codec || avcodec_parameters_to_context(codec, stream->codecpar) < 0 ||
        avcodec_open2(codec, decoder, nullptr) < 0)
      return false;
  }
  AVFrame* frame = av_frame_alloc();
  std::unique_ptr<AVFrame*, void (*)(AVFrame**)> freeFrame(&frame, av_frame_free);
  AVPacket* packet = av_packet_alloc();
  std::unique_ptr<AVPacket*, void (*)(AVPacket**)> freePacket(&packet, av_packet_free);
  if (!frame || !packet) return false;
  std::vector<std::uint32_t> argb;
  bool stop = false;
  while (!stop && av_read_frame(format, packet) >= 0) {
    bool ok = true;
    if (packet->stream_index == index) {
      if (options.packets) {
        out->packets.emplace_back(packet->data, packet->data + packet->size);
        // A missing timestamp becomes NaN; others scale by the stream's time base like its
        // duration.
        const auto seconds = [&](std::int64_t t) {
          return t == AV_NOPTS_VALUE ? std::nan("")
                                     : static_cast<double>(t) * av_q2d(stream->time_base);
        };
        out->packetDts.push_back(seconds(packet->dts));
        out->packetPts.push_back(seconds(packet->pts));
      }
      // A packet the decoder refuses is passed over rather than ending the read.
      if (codec && avcodec_send_packet(codec, packet) >= 0)
        ok = TakePictures(codec, frame, options, &argb, &stop);
    }
    // Released on every pass, before any early return, so the one packet can be reused by the next
    // read.
    av_packet_unref(packet);
    if (!ok) return false;
  }
  // A null packet drains the decoder, handing over pictures it still held back; skipped once the
  // caller stopped.
  if (codec && !stop && avcodec_send_packet(codec, nullptr) >= 0)
    return TakePictures(codec, frame, options, &argb, &stop);
  return true;
}

}  // namespace
}  // namespace video_reader

extern "C" __attribute__((visibility("default"))) bool KyTestReadVideo(
    const std::string& path, const video_reader::Options& options, video_reader::File* out) {
  // No exception, from the pictures callback or an allocation, crosses the C boundary: it reads as
  // a failed read.
  try {
    return video_reader::ReadFile(path, options, out);
  } catch (...) {
    return false;
  }
}
