#include "platform/sim/video_muxer.h"

#include <cctype>
#include <cstring>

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

}  // namespace

bool ContainerOfName(const std::string& path, VideoContainer* out) {
  const std::size_t dot = path.find_last_of('.');
  const std::size_t slash = path.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "avi") {
    *out = VideoContainer::kAvi;
  } else if (ext == "mp4") {
    *out = VideoContainer::kMp4;
  } else {
    return false;
  }
  return true;
}

struct VideoMuxer::Impl {
  ~Impl() {
    if (io) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
    if (format) {
      format->pb = nullptr;
      avformat_free_context(format);
    }
    av_packet_free(&packet);
  }

  static int WriteOut(void* opaque, std::uint8_t* data, int size) {
    auto* impl = static_cast<Impl*>(opaque);
    if (size <= 0) return 0;
    if (impl->failed || !impl->output->Write(data, static_cast<std::size_t>(size))) {
      impl->failed = true;
      return AVERROR(EIO);
    }
    return size;
  }
  static std::int64_t SeekOut(void* opaque, std::int64_t offset, int whence) {
    auto* impl = static_cast<Impl*>(opaque);
    if (impl->failed) return AVERROR(EIO);
    const std::int64_t at = (whence & AVSEEK_SIZE) != 0
                                ? impl->output->Size()
                                : impl->output->Seek(offset, whence & ~AVSEEK_FORCE);
    if (at < 0) {
      impl->failed = true;
      return AVERROR(EIO);
    }
    return at;
  }

  MuxOutput* output = nullptr;
  MuxOptions options;
  AVFormatContext* format = nullptr;
  AVStream* stream = nullptr;
  AVPacket* packet = nullptr;
  AVIOContext* io = nullptr;
  AVRational timeBase{1, 25};
  bool bare = false;  // the stream header goes in front of the first frame
  bool fragmented = false;
  std::vector<std::uint8_t> extradata;
  bool failed = false;  // the output refused a write or a seek
  bool headerWritten = false;
  bool anyFrame = false;
};

VideoMuxer::VideoMuxer() = default;
VideoMuxer::~VideoMuxer() = default;

void VideoMuxer::Abandon() { impl_.reset(); }

bool VideoMuxer::Open(VideoContainer container, const VideoStreamInfo& info, MuxOutput* output,
                      const MuxOptions& options) {
  impl_.reset();
  if (!output || info.timeBaseNum < 1 || info.timeBaseDen < 1) return false;
  auto impl = std::make_unique<Impl>();
  impl->output = output;
  impl->options = options;
  impl->timeBase = AVRational{info.timeBaseNum, info.timeBaseDen};
  impl->bare = container == VideoContainer::kBare;
  impl->extradata = info.extradata;
  if (avformat_alloc_output_context2(&impl->format, nullptr, FormatName(container), nullptr) < 0 ||
      !impl->format) {
    return false;
  }
  impl->stream = avformat_new_stream(impl->format, nullptr);
  impl->packet = av_packet_alloc();
  if (!impl->stream || !impl->packet) return false;
  AVCodecParameters* par = impl->stream->codecpar;
  par->codec_type = AVMEDIA_TYPE_VIDEO;
  par->codec_id = AV_CODEC_ID_MPEG4;
  par->codec_tag = 0;
  par->width = info.width;
  par->height = info.height;
  par->format = AV_PIX_FMT_YUV420P;
  if (!impl->bare && !info.extradata.empty()) {
    par->extradata = static_cast<std::uint8_t*>(
        av_mallocz(info.extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!par->extradata) return false;
    std::memcpy(par->extradata, info.extradata.data(), info.extradata.size());
    par->extradata_size = static_cast<int>(info.extradata.size());
  }
  impl->stream->time_base = impl->timeBase;
  impl->stream->avg_frame_rate = AVRational{info.timeBaseDen, info.timeBaseNum};
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBuffer));
  if (!buffer) return false;
  impl->io = avio_alloc_context(buffer, kIoBuffer, 1, impl.get(), nullptr, &Impl::WriteOut,
                                &Impl::SeekOut);
  if (!impl->io) {
    av_free(buffer);
    return false;
  }
  impl->format->pb = impl->io;
  // Not after every frame unless asked: the pieces gather into large writes.
  impl->format->flush_packets = 0;
  AVDictionary* muxerOptions = nullptr;
  if (container == VideoContainer::kMp4 && options.fragmentEachFrame) {
    // An empty header, then each frame as its own fragment (flushed by
    // Write): every prefix of whole fragments is a file that plays.
    av_dict_set(&muxerOptions, "movflags", "empty_moov+frag_custom+default_base_moof", 0);
    impl->fragmented = true;
  }
  const int header = avformat_write_header(impl->format, &muxerOptions);
  av_dict_free(&muxerOptions);
  if (header < 0) return false;
  avio_flush(impl->io);
  if (impl->failed || impl->io->error < 0) return false;
  // Frames straight through; headers and trailer stay buffered, where the
  // muxer's seeks back to patch sizes cost no system call.
  if (options.directFrames) impl->io->direct = 1;
  impl->headerWritten = true;
  impl_ = std::move(impl);
  return true;
}

bool VideoMuxer::Write(const std::uint8_t* data, std::size_t size, bool key, std::int64_t pts,
                       std::int64_t duration) {
  if (!impl_ || !impl_->headerWritten || impl_->failed) return false;
  std::vector<std::uint8_t> joined;
  if (impl_->bare && !impl_->anyFrame) {
    joined = impl_->extradata;
    joined.insert(joined.end(), data, data + size);
    data = joined.data();
    size = joined.size();
  }
  impl_->anyFrame = true;
  // The caller's bytes, not a copy: the muxer hands them on as they are.
  AVPacket* packet = impl_->packet;
  av_packet_unref(packet);
  packet->data = const_cast<std::uint8_t*>(data);
  packet->size = static_cast<int>(size);
  packet->stream_index = impl_->stream->index;
  packet->flags = key ? AV_PKT_FLAG_KEY : 0;
  packet->pts = av_rescale_q(pts, impl_->timeBase, impl_->stream->time_base);
  packet->dts = packet->pts;
  packet->duration = av_rescale_q(duration, impl_->timeBase, impl_->stream->time_base);
  bool ok = av_write_frame(impl_->format, packet) >= 0;
  av_packet_unref(packet);
  // The frame's fragment goes out now.
  if (ok && impl_->fragmented) ok = av_write_frame(impl_->format, nullptr) >= 0;
  if (ok && impl_->options.flushEachFrame) avio_flush(impl_->io);
  return ok && !impl_->failed && impl_->io->error >= 0;
}

bool VideoMuxer::Finish() {
  if (!impl_ || !impl_->headerWritten) return false;
  impl_->io->direct = 0;
  bool ok = !impl_->failed && av_write_trailer(impl_->format) >= 0;
  avio_flush(impl_->io);
  ok = ok && !impl_->failed && impl_->io->error >= 0;
  impl_.reset();
  return ok;
}

}  // namespace kysim
