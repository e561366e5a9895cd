#include "platform/sim/codecs/codecs_module.h"

#include <cstring>
#include <memory>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace kysim {
namespace {

// The muxer's own small pieces (headers, chunk tags, the index) gather here.
constexpr int kIoBuffer = 32 << 10;

const char* FormatName(VideoContainer container) {
  switch (container) {
    case VideoContainer::kAvi:
      return "avi";
    case VideoContainer::kMp4:
      return "mp4";
    case VideoContainer::kBare:
      break;
  }
  return "m4v";
}

class FfmpegWriter final : public ContainerWriter {
 public:
  FfmpegWriter() = default;
  ~FfmpegWriter() override {
    if (io_) {
      av_freep(&io_->buffer);
      avio_context_free(&io_);
    }
    if (format_) {
      format_->pb = nullptr;
      avformat_free_context(format_);
    }
    av_packet_free(&packet_);
  }
  FfmpegWriter(const FfmpegWriter&) = delete;
  FfmpegWriter& operator=(const FfmpegWriter&) = delete;

  bool Open(VideoContainer container, const VideoStreamInfo& info, MuxOutput* out,
            const MuxOptions& opts);
  bool Write(const MuxPacket& packet) override;
  bool Finish() override;

 private:
  static int WriteOut(void* opaque, std::uint8_t* data, int size) {
    auto* self = static_cast<FfmpegWriter*>(opaque);
    if (size <= 0) return 0;
    if (self->failed_ || !self->output_->Write(data, static_cast<std::size_t>(size))) {
      self->failed_ = true;
      return AVERROR(EIO);
    }
    return size;
  }
  static std::int64_t SeekOut(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<FfmpegWriter*>(opaque);
    if (self->failed_) return AVERROR(EIO);
    const std::int64_t at = (whence & AVSEEK_SIZE) != 0
                                ? self->output_->Size()
                                : self->output_->Seek(offset, whence & ~AVSEEK_FORCE);
    if (at < 0) {
      self->failed_ = true;
      return AVERROR(EIO);
    }
    return at;
  }

  MuxOutput* output_ = nullptr;
  MuxOptions options_;
  AVFormatContext* format_ = nullptr;
  AVStream* stream_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVIOContext* io_ = nullptr;
  AVRational timeBase_{1, 25};
  bool bare_ = false;  // the stream header goes in front of the first frame
  bool fragmented_ = false;
  std::vector<std::uint8_t> extradata_;
  bool failed_ = false;  // the output refused a write or a seek
  bool finished_ = false;
  bool anyFrame_ = false;
};

bool FfmpegWriter::Open(VideoContainer container, const VideoStreamInfo& info, MuxOutput* out,
                        const MuxOptions& opts) {
  output_ = out;
  options_ = opts;
  timeBase_ = AVRational{info.timeBaseNum, info.timeBaseDen};
  bare_ = container == VideoContainer::kBare;
  extradata_ = info.extradata;
  if (avformat_alloc_output_context2(&format_, nullptr, FormatName(container), nullptr) < 0 ||
      !format_) {
    return false;
  }
  stream_ = avformat_new_stream(format_, nullptr);
  packet_ = av_packet_alloc();
  if (!stream_ || !packet_) return false;
  AVCodecParameters* par = stream_->codecpar;
  par->codec_type = AVMEDIA_TYPE_VIDEO;
  par->codec_id = FfmpegCodec(info.codec);
  par->codec_tag = 0;
  par->width = info.width;
  par->height = info.height;
  if (info.codec == VideoCodec::kMpeg4) par->format = AV_PIX_FMT_YUV420P;
  if (!bare_ && !info.extradata.empty()) {
    par->extradata = static_cast<std::uint8_t*>(
        av_mallocz(info.extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!par->extradata) return false;
    std::memcpy(par->extradata, info.extradata.data(), info.extradata.size());
    par->extradata_size = static_cast<int>(info.extradata.size());
  }
  stream_->time_base = timeBase_;
  stream_->avg_frame_rate = info.frameRateMilli != 0
                                ? AVRational{static_cast<int>(info.frameRateMilli), 1000}
                                : AVRational{info.timeBaseDen, info.timeBaseNum};
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBuffer));
  if (!buffer) return false;
  io_ = avio_alloc_context(buffer, kIoBuffer, 1, this, nullptr, &WriteOut, &SeekOut);
  if (!io_) {
    av_free(buffer);
    return false;
  }
  format_->pb = io_;
  // Not after every frame unless asked: the pieces gather into large writes.
  format_->flush_packets = 0;
  AVDictionary* muxerOptions = nullptr;
  if (container == VideoContainer::kMp4 && options_.fragmentEachFrame) {
    // An empty header, then each frame as its own fragment (flushed by
    // Write): every prefix of whole fragments is a file that plays.
    av_dict_set(&muxerOptions, "movflags", "empty_moov+frag_custom+default_base_moof", 0);
    fragmented_ = true;
  }
  const int header = avformat_write_header(format_, &muxerOptions);
  av_dict_free(&muxerOptions);
  if (header < 0) return false;
  avio_flush(io_);
  if (failed_ || io_->error < 0) return false;
  // Frames straight through; headers and trailer stay buffered, where the
  // muxer's seeks back to patch sizes cost no system call.
  if (options_.directFrames) io_->direct = 1;
  return true;
}

bool FfmpegWriter::Write(const MuxPacket& in) {
  if (finished_ || failed_) return false;
  const std::uint8_t* data = in.data;
  std::size_t size = in.size;
  std::vector<std::uint8_t> joined;
  if (bare_ && !anyFrame_) {
    joined = extradata_;
    joined.insert(joined.end(), data, data + size);
    data = joined.data();
    size = joined.size();
  }
  anyFrame_ = true;
  // The caller's bytes, not a copy: the muxer hands them on as they are.
  av_packet_unref(packet_);
  packet_->data = const_cast<std::uint8_t*>(data);
  packet_->size = static_cast<int>(size);
  packet_->stream_index = stream_->index;
  packet_->flags = in.key ? AV_PKT_FLAG_KEY : 0;
  packet_->pts = av_rescale_q(in.pts, timeBase_, stream_->time_base);
  packet_->dts = av_rescale_q(in.dts, timeBase_, stream_->time_base);
  packet_->duration = av_rescale_q(in.duration, timeBase_, stream_->time_base);
  bool ok = av_write_frame(format_, packet_) >= 0;
  av_packet_unref(packet_);
  // The frame's fragment goes out now.
  if (ok && fragmented_) ok = av_write_frame(format_, nullptr) >= 0;
  if (ok && options_.flushEachFrame) avio_flush(io_);
  return ok && !failed_ && io_->error >= 0;
}

bool FfmpegWriter::Finish() {
  if (finished_) return false;
  finished_ = true;
  io_->direct = 0;
  bool ok = !failed_ && av_write_trailer(format_) >= 0;
  avio_flush(io_);
  return ok && !failed_ && io_->error >= 0;
}

}  // namespace

ContainerWriter* NewContainerWriter(VideoContainer container, const VideoStreamInfo& stream,
                                    MuxOutput* output, const MuxOptions& options) {
  if (!output || stream.timeBaseNum < 1 || stream.timeBaseDen < 1) return nullptr;
  auto writer = std::make_unique<FfmpegWriter>();
  if (!writer->Open(container, stream, output, options)) return nullptr;
  return writer.release();
}

}  // namespace kysim
