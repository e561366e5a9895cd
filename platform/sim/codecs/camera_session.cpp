// A camera's RTSP session through libavformat's client: the DESCRIBE, SETUP
// and PLAY, the RTP depacketising and the assembly of pictures (FFmpeg's
// parsers) are FFmpeg's; the times are the camera's, mended where its clock
// stands or jumps (camera_times.h).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "platform/sim/camera_times.h"
#include "platform/sim/codecs/codecs_module.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace kysim {
namespace {

using Clock = std::chrono::steady_clock;

// The user information of an address: everything but RFC 3986's unreserved
// characters percent-encoded, so that a ':' or '@' of a password cannot move
// the host; FFmpeg decodes it again before it answers the camera's challenge.
std::string Escaped(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// The address FFmpeg is handed: the credentials go in as user information,
// the only place its RTSP client takes them from. Never logged, never shown.
std::string WithCredentials(const CameraAddress& address) {
  constexpr std::string_view kScheme = "rtsp://";
  if (address.user.empty() && address.password.empty()) return address.url;
  if (address.url.compare(0, kScheme.size(), kScheme) != 0) return address.url;
  return std::string(kScheme) + Escaped(address.user) + ":" + Escaped(address.password) + "@" +
         address.url.substr(kScheme.size());
}

class FfmpegCameraSession final : public CameraSession {
 public:
  FfmpegCameraSession(std::function<bool()> stop, unsigned limitMs)
      : stop_(std::move(stop)), limit_(std::chrono::milliseconds(limitMs)) {}
  ~FfmpegCameraSession() override {
    // The TEARDOWN goes out when the camera takes it at once; a camera that
    // does not is not waited for.
    closing_ = true;
    deadline_ = Clock::now() + std::chrono::milliseconds(250);
    av_packet_free(&packet_);
    av_packet_free(&held_);
    av_packet_free(&ready_);
    av_packet_free(&out_);
    if (format_) avformat_close_input(&format_);
  }
  FfmpegCameraSession(const FfmpegCameraSession&) = delete;
  FfmpegCameraSession& operator=(const FfmpegCameraSession&) = delete;

  CameraRefusal Open(const CameraAddress& address, bool describeOnly, std::string* detail);
  const CameraStreamInfo& Info() const override { return info_; }
  bool Read(CameraPacket* out) override;

 private:
  static int Interrupted(void* opaque) {
    auto* self = static_cast<FfmpegCameraSession*>(opaque);
    if (Clock::now() > self->deadline_.load()) {
      self->expired_ = true;
      return 1;
    }
    return !self->closing_ && self->stop_ && self->stop_() ? 1 : 0;
  }
  void Arm() { deadline_ = Clock::now() + limit_; }
  std::int64_t DecodeTime(std::int64_t ptsUs);
  // The next piece of the video from FFmpeg into packet_; false at the end.
  bool ReadPiece();
  // Whether packet_ holds the rest of the picture in held_ (see Read).
  bool Continues() const;
  // Hands out a whole picture (its packet moves to out_).
  void HandOut(AVPacket** picture, CameraPacket* out);

  // Deepest reordering of pictures (B-frames) the decode times allow for.
  static constexpr int kMaxReorder = 16;

  const std::function<bool()> stop_;
  const Clock::duration limit_;
  std::atomic<Clock::time_point> deadline_{Clock::time_point::max()};
  bool closing_ = false;
  // The camera kept silent too long. A read it cut short may still hand
  // out the frame its parser held back: the one after it fails at once.
  bool expired_ = false;
  AVFormatContext* format_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVPacket* held_ = nullptr;   // a picture kept until the piece after it came
  AVPacket* ready_ = nullptr;  // a whole picture to hand out before reading on
  AVPacket* out_ = nullptr;    // the picture handed out last
  bool ended_ = false;         // FFmpeg's reading ended; what is held goes out first
  // Pictures whose pieces FFmpeg handed over apart: key pictures are held
  // for their rest until the first one showed that they come whole.
  bool holdKeys_ = true;
  bool firstKeySeen_ = false;
  bool heldSplit_ = false;  // the held picture took a piece
  bool holdOthers_ = false;
  std::optional<CameraTimes> times_;
  int stream_ = -1;
  AVRational timeBase_{1, 90000};
  CameraStreamInfo info_;
  int reorder_ = 0;
  bool timed_ = false;
  std::int64_t ptsWindow_[kMaxReorder + 1] = {};
  std::int64_t lastDts_ = 0;
};

// RTP carries presentation times only, and FFmpeg's guess of the decode
// times goes back at a stream's start. They are made here as its muxers
// make them: each frame's is the smallest of the last reorder + 1
// presentation times, which grows and never passes the frame's own.
std::int64_t FfmpegCameraSession::DecodeTime(std::int64_t ptsUs) {
  if (!timed_) {
    const std::int64_t step =
        info_.frameRateMilli != 0 ? 1000000000LL / info_.frameRateMilli : 40000;
    for (int i = 1; i <= reorder_; ++i) ptsWindow_[i] = ptsUs + (i - reorder_ - 1) * step;
    lastDts_ = ptsUs - (reorder_ + 1) * step;
    timed_ = true;
  }
  ptsWindow_[0] = ptsUs;
  for (int i = 0; i < reorder_ && ptsWindow_[i] > ptsWindow_[i + 1]; ++i)
    std::swap(ptsWindow_[i], ptsWindow_[i + 1]);
  // Times that repeat or go back (a camera's clock) still move forward.
  lastDts_ = std::max(ptsWindow_[0], lastDts_ + 1);
  return lastDts_;
}

CameraRefusal FfmpegCameraSession::Open(const CameraAddress& address, bool describeOnly,
                                        std::string* detail) {
  format_ = avformat_alloc_context();
  packet_ = av_packet_alloc();
  held_ = av_packet_alloc();
  ready_ = av_packet_alloc();
  out_ = av_packet_alloc();
  if (!format_ || !packet_ || !held_ || !ready_ || !out_) return CameraRefusal::kUnreachable;
  format_->interrupt_callback = AVIOInterruptCB{&Interrupted, this};
  // Only as much of the stream is looked at before it plays as its
  // description and first frames need.
  format_->max_analyze_duration = AV_TIME_BASE / 2;
  // The rate from a few frames when the stream does not say it.
  format_->fps_probe_size = 3;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "rtsp_transport", address.tcp ? "tcp" : "udp", 0);
  av_dict_set(&options, "allowed_media_types", "video", 0);
  av_dict_set_int(&options, "timeout",
                  static_cast<std::int64_t>(
                      std::chrono::duration_cast<std::chrono::microseconds>(limit_).count()),
                  0);
  // A key frame of a large picture comes in a burst of datagrams.
  if (!address.tcp) av_dict_set_int(&options, "buffer_size", 4 << 20, 0);
  Arm();
  const std::string url = WithCredentials(address);
  const int opened =
      avformat_open_input(&format_, url.c_str(), av_find_input_format("rtsp"), &options);
  av_dict_free(&options);
  if (opened < 0) {
    format_ = nullptr;  // freed by the failed open
    if (stop_ && stop_()) return CameraRefusal::kStopped;
    if (opened == AVERROR_HTTP_UNAUTHORIZED || opened == AVERROR_HTTP_FORBIDDEN)
      return CameraRefusal::kCredentials;
    if (opened == AVERROR_HTTP_NOT_FOUND || opened == AVERROR_HTTP_BAD_REQUEST ||
        opened == AVERROR_HTTP_OTHER_4XX || opened == AVERROR_HTTP_SERVER_ERROR ||
        opened == AVERROR_INVALIDDATA)
      return CameraRefusal::kNoStream;
    return CameraRefusal::kUnreachable;
  }
  if (describeOnly) return CameraRefusal::kNone;
  Arm();
  if (avformat_find_stream_info(format_, nullptr) < 0)
    return stop_ && stop_() ? CameraRefusal::kStopped : CameraRefusal::kUnreachable;
  stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (stream_ < 0) return CameraRefusal::kNoStream;
  for (unsigned i = 0; i < format_->nb_streams; ++i) {
    if (static_cast<int>(i) != stream_) format_->streams[i]->discard = AVDISCARD_ALL;
  }
  const AVStream* stream = format_->streams[stream_];
  const char* ffmpegName = avcodec_get_name(stream->codecpar->codec_id);
  const CodecEntry* codec = CameraCodecOfFfmpegName(ffmpegName);
  if (!codec) {
    if (detail) *detail = ffmpegName;
    return CameraRefusal::kCodec;
  }
  info_.codec = codec->codec;
  info_.width = stream->codecpar->width;
  info_.height = stream->codecpar->height;
  const AVRational rate =
      stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
  // A rate above any camera's is FFmpeg's guess from the time base.
  if (rate.num > 0 && rate.den > 0 && av_q2d(rate) <= 240)
    info_.frameRateMilli = static_cast<std::uint32_t>(av_rescale(rate.num, 1000, rate.den));
  if (stream->codecpar->extradata_size > 0) {
    info_.config.assign(stream->codecpar->extradata,
                        stream->codecpar->extradata + stream->codecpar->extradata_size);
  }
  timeBase_ = stream->time_base;
  reorder_ = std::clamp(stream->codecpar->video_delay, 0, kMaxReorder);
  info_.reorder = reorder_;
  times_.emplace(info_.frameRateMilli != 0 ? 1000000000LL / info_.frameRateMilli : 0, reorder_);
  return CameraRefusal::kNone;
}

bool FfmpegCameraSession::ReadPiece() {
  for (;;) {
    av_packet_unref(packet_);
    if (expired_) return false;
    Arm();
    if (av_read_frame(format_, packet_) < 0) return false;
    if (packet_->stream_index != stream_ || packet_->size <= 0) continue;
    std::size_t extraSize = 0;
    if (const std::uint8_t* extra =
            av_packet_get_side_data(packet_, AV_PKT_DATA_NEW_EXTRADATA, &extraSize);
        extra && extraSize > 0) {
      info_.config.assign(extra, extra + extraSize);
    }
    return true;
  }
}

// FFmpeg's parsers cut the stream into pictures where a parameter set or an
// SEI follows a slice. A camera that repeats its parameter sets before each
// slice of a key picture (GStreamer's payloader does) thus comes as a piece
// per slice: a piece whose first slice is not its picture's first belongs
// to the picture before (the slice header's first field: H.264's first
// macroblock 0 is a single 1 bit, H.265 flags the first segment).
bool FfmpegCameraSession::Continues() const {
  const bool hevc = info_.codec == VideoCodec::kHevc;
  if (!hevc && info_.codec != VideoCodec::kH264) return false;
  const std::uint8_t* data = packet_->data;
  const int size = packet_->size;
  for (int i = 0; i + 3 < size; ++i) {
    if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1) continue;
    const int nal = i + 3;
    const int type = hevc ? (data[nal] >> 1) & 0x3F : data[nal] & 0x1F;
    const bool slice = hevc ? type < 32 : type >= 1 && type <= 5;
    if (!slice) continue;
    const int first = nal + (hevc ? 2 : 1);
    return first < size && (data[first] & 0x80) == 0;
  }
  return false;
}

void FfmpegCameraSession::HandOut(AVPacket** picture, CameraPacket* out) {
  av_packet_unref(out_);
  std::swap(*picture, out_);
  constexpr AVRational kUs{1, 1000000};
  const std::int64_t pts = out_->pts != AV_NOPTS_VALUE ? out_->pts : out_->dts;
  const std::int64_t arrivalUs =
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
          .count();
  std::optional<std::int64_t> rtpUs;
  if (pts != AV_NOPTS_VALUE) rtpUs = av_rescale_q(pts, timeBase_, kUs);
  out->data = out_->data;
  out->size = static_cast<std::size_t>(out_->size);
  out->key = (out_->flags & AV_PKT_FLAG_KEY) != 0;
  out->ptsUs = times_ ? times_->Next(rtpUs, arrivalUs) : rtpUs.value_or(lastDts_ + 1);
  out->dtsUs = DecodeTime(out->ptsUs);
  // A time that goes back further than the reordering allows (a stream's
  // first frames) moves to its decode time.
  out->ptsUs = std::max(out->ptsUs, out->dtsUs);
}

// A picture FFmpeg handed over in pieces is joined before it goes out:
// decoders and recordings take whole pictures. Key pictures wait for the
// piece after them until the first one came whole; the others only once a
// piece of one came after it had gone.
bool FfmpegCameraSession::Read(CameraPacket* out) {
  if (ready_->size > 0) {
    HandOut(&ready_, out);
    return true;
  }
  while (!ended_) {
    if (!ReadPiece()) {
      ended_ = true;
      break;
    }
    const bool key = (packet_->flags & AV_PKT_FLAG_KEY) != 0;
    const bool continues = Continues();
    if (held_->size > 0) {
      if (continues) {
        const int at = held_->size;
        if (av_grow_packet(held_, packet_->size) < 0) return false;
        std::memcpy(held_->data + at, packet_->data, static_cast<std::size_t>(packet_->size));
        heldSplit_ = true;
        continue;
      }
      // The held picture is whole.
      if ((held_->flags & AV_PKT_FLAG_KEY) != 0 && !firstKeySeen_) {
        firstKeySeen_ = true;
        holdKeys_ = heldSplit_;
      }
      heldSplit_ = false;
      if (key ? holdKeys_ : holdOthers_) {
        av_packet_move_ref(ready_, held_);
        av_packet_move_ref(held_, packet_);
        HandOut(&ready_, out);
      } else {
        av_packet_move_ref(ready_, packet_);
        HandOut(&held_, out);
      }
      return true;
    }
    if (continues) {
      // The rest of a picture that went out: it goes out alone, and pictures
      // of its kind wait for their pieces from now on.
      (key ? holdKeys_ : holdOthers_) = true;
    } else if (key ? holdKeys_ : holdOthers_) {
      av_packet_move_ref(held_, packet_);
      continue;
    }
    HandOut(&packet_, out);
    return true;
  }
  if (held_->size > 0) {
    HandOut(&held_, out);
    return true;
  }
  return false;
}

}  // namespace

CameraSession* OpenCamera(const CameraOpen& open, CameraRefusal* refusal) {
  auto session = std::make_unique<FfmpegCameraSession>(open.stop, open.limitMs);
  const CameraRefusal result = session->Open(open.address, open.describeOnly, open.detail);
  if (refusal) *refusal = result;
  if (result != CameraRefusal::kNone || open.describeOnly) return nullptr;
  return session.release();
}

}  // namespace kysim
