#include "platform/daded/video_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <tuple>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "platform/gdi/wingdi.h"
#include "platform/sim/test_card.h"

namespace daded_standin {
namespace {

// Encoded segments the device keeps; the oldest go first past this size.
constexpr std::uint64_t kCacheBytes = 64u << 20;

struct Cache {
  std::mutex mu;
  std::map<RecordingKey, std::shared_ptr<const EncodedRecording>> entries;
  std::list<RecordingKey> order;  // oldest first
  std::uint64_t bytes = 0;
};

Cache& TheCache() {
  static Cache* cache = new Cache;  // library threads may outlive exit
  return *cache;
}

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
  bool ok() const { return dc_ && bitmap_ && sws_; }

  bool Paint(const DaDedSimFrameHeader& header, AVFrame* frame) {
    kysim::DrawCard(dc_, width_, height_, header, false, true);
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

bool Drain(AVCodecContext* codec, AVPacket* packet, EncodedRecording* out) {
  for (;;) {
    const int r = avcodec_receive_packet(codec, packet);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
    if (r < 0) return false;
    EncodedRecording::Packet p;
    p.data.assign(packet->data, packet->data + packet->size);
    p.key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
    out->bytes += p.data.size();
    out->packets.push_back(std::move(p));
    av_packet_unref(packet);
  }
}

// The recorded moment `offset` ms into the pieces laid end to end.
std::int64_t RecordedTime(const RecordingKey& key, std::int64_t offset) {
  for (const auto& [begin, end] : key.pieces) {
    if (offset < end - begin) return begin + offset;
    offset -= end - begin;
  }
  return key.pieces.empty() ? 0 : key.pieces.back().second;
}

std::shared_ptr<EncodedRecording> Encode(const RecordingKey& key) {
  std::int64_t durationMs = 0;
  for (const auto& [begin, end] : key.pieces) {
    if (end <= begin) return nullptr;
    durationMs += end - begin;
  }
  if (durationMs <= 0 || key.width < 16 || key.height < 16 || key.fps < 1 || key.maxFrames < 1)
    return nullptr;
  const std::int64_t frames = std::clamp<std::int64_t>((durationMs * key.fps + 500) / 1000, 1,
                                                       static_cast<std::int64_t>(key.maxFrames));
  auto rec = std::make_shared<EncodedRecording>();
  rec->width = key.width;
  rec->height = key.height;
  // Every frame lasts durationMs / frames: the video lasts what was recorded.
  av_reduce(&rec->timeBaseNum, &rec->timeBaseDen, durationMs, frames * 1000, 65535);

  const AVCodec* mpeg4 = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  if (!mpeg4) return nullptr;
  AVCodecContext* codec = avcodec_alloc_context3(mpeg4);
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  CardPainter painter(key.width, key.height);
  bool ok = codec && frame && packet && painter.ok();
  if (ok) {
    codec->width = key.width;
    codec->height = key.height;
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
    codec->time_base = AVRational{rec->timeBaseNum, rec->timeBaseDen};
    codec->framerate = AVRational{rec->timeBaseDen, rec->timeBaseNum};
    codec->gop_size = 10;
    codec->max_b_frames = 0;
    codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER | AV_CODEC_FLAG_QSCALE;
    codec->global_quality = FF_QP2LAMBDA * 4;
    codec->thread_count = 1;
    ok = avcodec_open2(codec, mpeg4, nullptr) >= 0;
  }
  if (ok) {
    rec->extradata.assign(codec->extradata, codec->extradata + codec->extradata_size);
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = key.width;
    frame->height = key.height;
    ok = av_frame_get_buffer(frame, 0) >= 0;
  }
  for (std::int64_t i = 0; ok && i < frames; ++i) {
    ok = av_frame_make_writable(frame) >= 0;
    DaDedSimFrameHeader header{};
    header.magic = DADED_SIM_FRAME_MAGIC;
    header.headerSize = DADED_SIM_FRAME_HEADER_SIZE;
    header.channel = key.channel;
    header.width = static_cast<std::uint16_t>(key.width);
    header.height = static_cast<std::uint16_t>(key.height);
    header.timeStampMs = static_cast<std::uint64_t>(RecordedTime(key, durationMs * i / frames));
    header.frameNumber = static_cast<std::uint32_t>(i);
    header.keyFrame = i % codec->gop_size == 0 ? 1 : 0;
    ok = ok && painter.Paint(header, frame);
    frame->pts = i;
    ok = ok && avcodec_send_frame(codec, frame) >= 0 && Drain(codec, packet, rec.get());
  }
  ok = ok && avcodec_send_frame(codec, nullptr) >= 0 && Drain(codec, packet, rec.get());
  ok = ok && static_cast<std::int64_t>(rec->packets.size()) == frames;
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&codec);
  return ok ? rec : nullptr;
}

}  // namespace

bool RecordingKey::operator<(const RecordingKey& o) const {
  return std::tie(device, channel, pieces, width, height, fps, maxFrames) <
         std::tie(o.device, o.channel, o.pieces, o.width, o.height, o.fps, o.maxFrames);
}

std::shared_ptr<const EncodedRecording> EncodeRecording(const RecordingKey& key) {
  Cache& cache = TheCache();
  {
    std::lock_guard lock(cache.mu);
    if (auto it = cache.entries.find(key); it != cache.entries.end()) return it->second;
  }
  std::shared_ptr<const EncodedRecording> rec = Encode(key);
  if (!rec) return nullptr;
  std::lock_guard lock(cache.mu);
  if (cache.entries.emplace(key, rec).second) {
    cache.order.push_back(key);
    cache.bytes += rec->bytes;
    while (cache.bytes > kCacheBytes && cache.order.size() > 1) {
      auto oldest = cache.entries.find(cache.order.front());
      cache.bytes -= oldest->second->bytes;
      cache.entries.erase(oldest);
      cache.order.pop_front();
    }
  }
  return rec;
}

std::string ContainerFor(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  const std::size_t slash = path.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "m4v";
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "avi" || ext == "mp4") return ext;
  return "m4v";
}

// The muxer's own small pieces (headers, chunk tags, the index) go through
// its buffer; the frames go straight to us (direct output) and stay where the
// recording keeps them until they are written.
constexpr int kIoBuffer = 32 << 10;
// What waits for the file is written with one writev per this many bytes,
// ending on a multiple of it: whole pages, few calls.
constexpr std::size_t kBatch = 1 << 20;
// The muxer's pieces wait here, copied: its buffer is reused.
constexpr std::size_t kStaging = 64 << 10;

struct VideoFileWriter::Impl {
  AVFormatContext* format = nullptr;
  AVStream* stream = nullptr;
  AVPacket* packet = nullptr;
  AVIOContext* io = nullptr;
  int fd = -1;
  bool failed = false;  // a write or seek of the file failed
  bool bare = false;    // m4v: the stream header goes in front of the first frame
  bool headerWritten = false;

  // Pending pieces may point into it until they are written.
  std::shared_ptr<const EncodedRecording> rec;
  // The frame being muxed: a piece inside it needs no copy.
  std::uintptr_t frameBegin = 0;
  std::uintptr_t frameEnd = 0;
  std::vector<iovec> pending;  // in file order, from filePos on
  std::size_t pendingBytes = 0;
  std::int64_t filePos = 0;
  std::unique_ptr<std::uint8_t[]> staging = std::make_unique<std::uint8_t[]>(kStaging);
  std::size_t staged = 0;

  bool InStaging(const iovec& v) const {
    const auto at = reinterpret_cast<std::uintptr_t>(v.iov_base);
    const auto base = reinterpret_cast<std::uintptr_t>(staging.get());
    return at >= base && at < base + kStaging;
  }

  // Writes the first amount bytes of what is pending.
  bool WriteOut(std::size_t amount) {
    while (amount > 0) {
      std::size_t n = 0, sum = 0;
      while (n < pending.size() && sum < amount && n < IOV_MAX) sum += pending[n++].iov_len;
      const std::size_t over = sum > amount ? sum - amount : 0;
      pending[n - 1].iov_len -= over;
      const ssize_t w = ::writev(fd, pending.data(), static_cast<int>(n));
      pending[n - 1].iov_len += over;
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        failed = true;
        return false;
      }
      auto done = static_cast<std::size_t>(w);
      amount -= done;
      filePos += w;
      pendingBytes -= done;
      std::size_t whole = 0;
      while (whole < pending.size() && pending[whole].iov_len <= done)
        done -= pending[whole++].iov_len;
      pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(whole));
      if (done > 0) {
        pending.front().iov_base = static_cast<std::uint8_t*>(pending.front().iov_base) + done;
        pending.front().iov_len -= done;
      }
    }
    // Only the recording's own bytes are ever left waiting (see Take).
    staged = 0;
    return true;
  }
  bool WriteAll() { return WriteOut(pendingBytes); }

  bool Take(const std::uint8_t* data, std::size_t size) {
    const auto at = reinterpret_cast<std::uintptr_t>(data);
    if (at < frameBegin || at + size > frameEnd) {
      if (size > kStaging - staged && !WriteAll()) return false;
      if (size > kStaging) {
        // Too big to wait: out at once, after what waits (nothing now).
        pending.push_back(iovec{const_cast<std::uint8_t*>(data), size});
        pendingBytes = size;
        return WriteAll();
      }
      std::memcpy(staging.get() + staged, data, size);
      data = staging.get() + staged;
      staged += size;
    }
    pending.push_back(iovec{const_cast<std::uint8_t*>(data), size});
    pendingBytes += size;
    if (pending.size() >= IOV_MAX) return WriteAll();
    if (pendingBytes < kBatch) return true;
    // Up to the file's last whole batch; the rest waits, unless some of it
    // is in the staging, which is then free again only when all is out.
    std::size_t rest = (static_cast<std::uint64_t>(filePos) + pendingBytes) % kBatch;
    std::size_t covered = 0;
    for (auto it = pending.rbegin(); covered < rest; covered += it->iov_len, ++it) {
      if (InStaging(*it)) rest = 0;
    }
    return WriteOut(pendingBytes - rest);
  }

  static int WriteFile(void* opaque, std::uint8_t* data, int size) {
    auto* impl = static_cast<Impl*>(opaque);
    if (size <= 0) return 0;
    if (impl->failed || !impl->Take(data, static_cast<std::size_t>(size))) return AVERROR(EIO);
    return size;
  }
  static std::int64_t SeekFile(void* opaque, std::int64_t offset, int whence) {
    auto* impl = static_cast<Impl*>(opaque);
    if (!impl->WriteAll()) return AVERROR(EIO);
    if (whence & AVSEEK_SIZE) {
      struct stat st;
      return ::fstat(impl->fd, &st) == 0 ? st.st_size : AVERROR(EIO);
    }
    const off_t at = ::lseek(impl->fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    if (at < 0) {
      impl->failed = true;
      return AVERROR(EIO);
    }
    impl->filePos = at;
    return at;
  }
};

VideoFileWriter::VideoFileWriter() = default;
VideoFileWriter::~VideoFileWriter() { Close(); }

void VideoFileWriter::Abandon() { Close(); }

void VideoFileWriter::Close() {
  if (!impl_) return;
  if (impl_->io) {
    av_freep(&impl_->io->buffer);
    avio_context_free(&impl_->io);
  }
  if (impl_->format) {
    impl_->format->pb = nullptr;
    avformat_free_context(impl_->format);
  }
  if (impl_->fd >= 0) ::close(impl_->fd);
  av_packet_free(&impl_->packet);
  impl_.reset();
}

bool VideoFileWriter::Open(int fd, const std::string& format,
                           std::shared_ptr<const EncodedRecording> recording) {
  Close();
  impl_ = std::make_unique<Impl>();
  impl_->fd = fd;
  if (!recording || fd < 0) return false;
  impl_->rec = std::move(recording);
  const EncodedRecording& rec = *impl_->rec;
  impl_->bare = format == "m4v";
  if (avformat_alloc_output_context2(&impl_->format, nullptr, format.c_str(), nullptr) < 0 ||
      !impl_->format) {
    return false;
  }
  impl_->stream = avformat_new_stream(impl_->format, nullptr);
  impl_->packet = av_packet_alloc();
  if (!impl_->stream || !impl_->packet) return false;
  AVCodecParameters* par = impl_->stream->codecpar;
  par->codec_type = AVMEDIA_TYPE_VIDEO;
  par->codec_id = AV_CODEC_ID_MPEG4;
  par->codec_tag = 0;
  par->width = rec.width;
  par->height = rec.height;
  par->format = AV_PIX_FMT_YUV420P;
  if (!impl_->bare && !rec.extradata.empty()) {
    par->extradata =
        static_cast<std::uint8_t*>(av_mallocz(rec.extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!par->extradata) return false;
    std::memcpy(par->extradata, rec.extradata.data(), rec.extradata.size());
    par->extradata_size = static_cast<int>(rec.extradata.size());
  }
  impl_->stream->time_base = AVRational{rec.timeBaseNum, rec.timeBaseDen};
  impl_->stream->avg_frame_rate = AVRational{rec.timeBaseDen, rec.timeBaseNum};
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBuffer));
  if (!buffer) return false;
  impl_->io = avio_alloc_context(buffer, kIoBuffer, 1, impl_.get(), nullptr, &Impl::WriteFile,
                                 &Impl::SeekFile);
  if (!impl_->io) {
    av_free(buffer);
    return false;
  }
  impl_->format->pb = impl_->io;
  // Not after every frame: the pieces gather into large writes.
  impl_->format->flush_packets = 0;
  if (avformat_write_header(impl_->format, nullptr) < 0) return false;
  // Frames straight through; headers and trailer stay buffered, where the
  // muxer's seeks back to patch sizes cost no system call.
  impl_->io->direct = 1;
  impl_->headerWritten = true;
  return true;
}

bool VideoFileWriter::Write(std::size_t index) {
  if (!impl_ || !impl_->headerWritten || index >= impl_->rec->packets.size()) return false;
  const EncodedRecording& rec = *impl_->rec;
  const EncodedRecording::Packet& p = rec.packets[index];
  std::vector<std::uint8_t> joined;
  const std::uint8_t* data = p.data.data();
  std::size_t size = p.data.size();
  if (impl_->bare && index == 0) {
    joined = rec.extradata;
    joined.insert(joined.end(), p.data.begin(), p.data.end());
    data = joined.data();
    size = joined.size();
  }
  // The recording's own bytes, not a copy: the muxer hands them on as they
  // are, and they wait in the recording until they are written.
  AVPacket* packet = impl_->packet;
  av_packet_unref(packet);
  packet->data = const_cast<std::uint8_t*>(data);
  packet->size = static_cast<int>(size);
  packet->stream_index = impl_->stream->index;
  packet->flags = p.key ? AV_PKT_FLAG_KEY : 0;
  // Times in the recording's own frame units, rescaled to the stream's.
  const AVRational frameBase{rec.timeBaseNum, rec.timeBaseDen};
  packet->pts = av_rescale_q(static_cast<std::int64_t>(index), frameBase, impl_->stream->time_base);
  packet->dts = packet->pts;
  packet->duration = av_rescale_q(1, frameBase, impl_->stream->time_base);
  if (data == p.data.data()) {
    impl_->frameBegin = reinterpret_cast<std::uintptr_t>(data);
    impl_->frameEnd = impl_->frameBegin + size;
  }
  const bool ok = av_write_frame(impl_->format, packet) >= 0 && !impl_->failed;
  impl_->frameBegin = impl_->frameEnd = 0;
  av_packet_unref(packet);
  return ok;
}

bool VideoFileWriter::Finish() {
  if (!impl_ || !impl_->headerWritten) return false;
  impl_->io->direct = 0;
  bool ok = av_write_trailer(impl_->format) >= 0;
  avio_flush(impl_->io);
  ok = ok && impl_->WriteAll() && !impl_->failed && impl_->io->error == 0;
  ok = ::close(impl_->fd) == 0 && ok;
  impl_->fd = -1;
  Close();
  return ok;
}

}  // namespace daded_standin
