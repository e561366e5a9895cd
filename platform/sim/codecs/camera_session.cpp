// A camera's RTSP session through libavformat's client: the DESCRIBE, SETUP
// and PLAY, the RTP depacketising and the assembly of pictures (FFmpeg's
// parsers) are FFmpeg's; the times are the camera's, mended where its clock
// stands or jumps (camera_times.h).
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/sim/camera_times.h"
#include "platform/sim/codecs/codecs_module.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/dict.h>
}

namespace kysim {
namespace {

using Clock = std::chrono::steady_clock;

// The user information of an address: the characters FFmpeg's address
// parsing or its decoding of the user information would read as something
// else ('%', '@', the ends of a host: '/', '?', '#'), a quote, a backslash,
// spaces, control and non-ASCII bytes percent-encoded, so that a ':' or '@'
// of a password cannot move the host; FFmpeg decodes it again before it
// answers the camera's challenge. Everything else stays as it is: FFmpeg
// keeps at most kMaxUserInfo bytes of it.
std::string Escaped(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    if (c > ' ' && c < 0x7F && std::strchr("%@/?#\"\\", c) == nullptr) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// The user information FFmpeg's RTSP client keeps of an address (its buffer
// of 128 bytes): longer, it would send a part of the password.
constexpr std::size_t kMaxUserInfo = 127;

std::string UserInfo(const CameraAddress& address) {
  if (address.user.empty() && address.password.empty()) return "";
  return Escaped(address.user) + ":" + Escaped(address.password);
}

// The address FFmpeg is handed: the camera's host (by its address, looked
// up beforehand), its port and path, with the credentials as user
// information, the only place its RTSP client takes them from. Never logged,
// never shown.
std::string FfmpegUrl(const CameraAddress& address, const std::string& host, int port,
                      const std::string& path) {
  std::string url = "rtsp://";
  if (const std::string user = UserInfo(address); !user.empty()) url += user + "@";
  url += host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return url + ":" + std::to_string(port) + path;
}

// The parts of an rtsp:// address; false for anything else.
struct UrlParts {
  std::string host;  // without brackets
  int port = 554;
  std::string path;  // with its query
};
bool SplitUrl(const std::string& url, UrlParts* out) {
  char proto[16];
  char auth[8];
  char host[256];
  char path[2048];
  int port = -1;
  av_url_split(proto, sizeof proto, auth, sizeof auth, host, sizeof host, &port, path, sizeof path,
               url.c_str());
  if (std::strcmp(proto, "rtsp") != 0 || host[0] == '\0') return false;
  out->host = host;
  out->port = port > 0 ? port : 554;
  out->path = path;
  return true;
}

bool IsNumericHost(const std::string& host) {
  unsigned char buffer[sizeof(in6_addr)];
  return inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
         inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

// A look-up of a host name by the system, on a thread of its own that a stop
// leaves behind: nothing waits for a name service that does not answer. Who
// asks for a name whose look-up is still running joins it; a result nobody
// waits for any more is dropped.
struct Lookup {
  std::mutex mu;
  std::condition_variable done;
  bool finished = false;
  std::vector<std::string> addresses;  // numeric, in the resolver's order; none when not found
  std::string error;
};

std::shared_ptr<Lookup> StartLookup(const std::string& host) {
  struct Running {
    std::mutex mu;
    std::map<std::string, std::weak_ptr<Lookup>> byName;
  };
  static auto* running = new Running;  // look-ups may outlive exit
  std::lock_guard lock(running->mu);
  if (auto joined = running->byName[host].lock()) return joined;
  auto lookup = std::make_shared<Lookup>();
  running->byName[host] = lookup;
  const auto work = [lookup, host] {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int failed = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    std::vector<std::string> addresses;
    for (const addrinfo* at = failed ? nullptr : found; at; at = at->ai_next) {
      char text[INET6_ADDRSTRLEN] = "";
      if (getnameinfo(at->ai_addr, at->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) ==
              0 &&
          std::find(addresses.begin(), addresses.end(), text) == addresses.end())
        addresses.emplace_back(text);
    }
    if (found) freeaddrinfo(found);
    {
      std::lock_guard done(running->mu);
      const auto it = running->byName.find(host);
      if (it != running->byName.end() && it->second.lock() == lookup) running->byName.erase(it);
    }
    std::lock_guard done(lookup->mu);
    lookup->error = failed ? gai_strerror(failed) : (addresses.empty() ? "no address" : "");
    lookup->addresses = std::move(addresses);
    lookup->finished = true;
    lookup->done.notify_all();
  };
  try {
    std::thread(work).detach();
  } catch (const std::exception&) {
    running->byName.erase(host);
    lookup->finished = true;
    lookup->error = "no thread could be started";
  }
  return lookup;
}

// The body of an RTSP answer larger than any description a camera sends.
constexpr long long kMaxAnswerBody = 1 << 20;
// The largest frame a camera may send (an 8K picture's key frame in MJPEG
// at its best quality takes about half of it).
constexpr int kMaxFrameBytes = 40 << 20;
// What FFmpeg's RTP/JPEG depacketiser may gather of one frame, where nothing
// but FFmpeg sees it: its fragments' offsets have 24 bits.
constexpr std::size_t kMjpegFrameBytes = (16u << 20) + (1u << 20);
// Redirects to the same host and port followed in a row.
constexpr int kMaxRedirects = 3;
// How long a camera that said it is busy (503) is given before it is asked
// once more.
constexpr auto kBusyAgain = std::chrono::milliseconds(200);

// The encoding name of the first video a description lists
// ("a=rtpmap:96 H264/90000" gives "H264"); empty when it names none. Only
// the letters, digits, '-', '_' and '.' of a short name: the camera's text
// goes to the log.
std::string SdpVideoCodec(const char* sdp) {
  const char* video = std::strstr(sdp, "m=video ");
  if (!video) return "";
  const char* map = std::strstr(video, "a=rtpmap:");
  const char* next = std::strstr(video + 1, "\nm=");
  if (!map || (next && map > next)) return "";
  const char* name = std::strchr(map, ' ');
  if (!name) return "";
  std::string out;
  for (++name; *name && *name != '/' && *name != '\r' && *name != '\n' && out.size() < 32; ++name) {
    const char c = *name;
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') return "";
    out += c;
  }
  return out;
}

// The size a JPEG's frame header gives; false when it has none before its
// scan.
bool JpegSize(const std::uint8_t* data, int size, int* width, int* height) {
  int at = 0;
  while (at + 3 < size) {
    if (data[at] != 0xFF) return false;
    const std::uint8_t marker = data[at + 1];
    if (marker == 0xFF) {  // fill
      ++at;
      continue;
    }
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return false;
    const int length = (data[at + 2] << 8) | data[at + 3];
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (at + 9 > size) return false;
      *height = (data[at + 5] << 8) | data[at + 6];
      *width = (data[at + 7] << 8) | data[at + 8];
      return true;
    }
    at += 2 + length;
  }
  return false;
}

// Where the first slice of a picture in start codes begins (its unit's
// header; -1 without one), each unit before it handed to `unit`: from its
// header to the start code after it, with its type.
template <typename Unit>
int FirstSlice(const std::uint8_t* data, int size, bool hevc, Unit&& unit) {
  int start = -1;
  int type = 0;
  const auto ended = [&](int at) {
    if (start < 0) return;
    while (at > start && data[at - 1] == 0) --at;  // the zeros of the next start code
    unit(start, at, type);
  };
  for (int i = 0; i + 3 < size; ++i) {
    if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1) continue;
    ended(i);
    start = i + 3;
    type = hevc ? (data[start] >> 1) & 0x3F : data[start] & 0x1F;
    if (hevc ? type < 32 : type >= 1 && type <= 5) return start;
    i = start;
  }
  ended(size);
  return -1;
}

// The parameter sets (H.264's SPS and PPS; H.265's VPS, SPS and PPS) a key
// picture carries before its first slice, each after a start code.
std::vector<std::uint8_t> ParameterSets(const std::uint8_t* data, int size, bool hevc) {
  std::vector<std::uint8_t> sets;
  FirstSlice(data, size, hevc, [&](int start, int end, int type) {
    if (hevc ? type < 32 || type > 34 : type != 7 && type != 8) return;
    static constexpr std::uint8_t kStart[] = {0, 0, 0, 1};
    sets.insert(sets.end(), std::begin(kStart), std::end(kStart));
    sets.insert(sets.end(), data + start, data + end);
  });
  return sets;
}

bool SameHost(const std::string& a, const std::string& b) {
  if (av_strcasecmp(a.c_str(), b.c_str()) == 0) return true;
  unsigned char x[sizeof(in6_addr)];
  unsigned char y[sizeof(in6_addr)];
  for (const int family : {AF_INET, AF_INET6}) {
    if (inet_pton(family, a.c_str(), x) == 1 && inet_pton(family, b.c_str(), y) == 1)
      return std::memcmp(x, y, family == AF_INET ? 4 : sizeof(in6_addr)) == 0;
  }
  return false;
}

// Every `source` of a Transport header's value, read as FFmpeg's RTSP client
// reads it: transports split at ',', their parameters at ';', a name
// compared whole (no "xsource"), a value cut where FFmpeg's field ends (46
// characters). FFmpeg sends RTP and RTCP to the first transport's last
// source.
std::vector<std::string> TransportSources(const char* p) {
  constexpr const char* kSpace = " \t\r\n";
  // FFmpeg's get_word_sep: a leading '/' skipped, then spaces, then up to
  // a separator, kept up to its buffer's size.
  const auto word = [&p](const char* separators, std::size_t keep) {
    if (*p == '/') ++p;
    p += std::strspn(p, kSpace);
    std::string text;
    for (; *p && !std::strchr(separators, *p); ++p) {
      if (text.size() < keep) text += *p;
    }
    return text;
  };
  std::vector<std::string> sources;
  for (int transports = 0; transports < 8; ++transports) {
    p += std::strspn(p, kSpace);
    if (!*p) break;
    const std::string protocol = word("/", 15);
    if (av_strcasecmp(protocol.c_str(), "rtp") == 0 ||
        av_strcasecmp(protocol.c_str(), "raw") == 0) {
      word("/;,", 15);
      if (*p == '/') word(";,", 15);
    } else if (av_strcasecmp(protocol.c_str(), "x-pn-tng") == 0 ||
               av_strcasecmp(protocol.c_str(), "x-real-rdt") == 0) {
      word("/;,", 15);
    } else {
      break;
    }
    if (*p == ';') ++p;
    while (*p && *p != ',') {
      const std::string name = word("=;,", 15);
      if (name == "source" && *p == '=') {
        ++p;
        sources.push_back(word(";,", 255).substr(0, INET6_ADDRSTRLEN));
      }
      while (*p && *p != ';' && *p != ',') ++p;
      if (*p == ';') ++p;
    }
    if (*p == ',') ++p;
  }
  return sources;
}

// What FFmpeg's decoder for the codec reads in a stream's parameter sets,
// given them as its configuration (the pictures among them are skipped, none
// is decoded): the pictures its B-frames reorder (H.265's parameter sets
// always say it, H.264's when they carry their bitstream restriction;
// otherwise 0), and H.265's size.
struct DecoderWord {
  int reorder = 0;
  int width = 0;
  int height = 0;
};
DecoderWord AskDecoder(AVCodecID id, const std::vector<std::uint8_t>& config,
                       const AVPacket* frame) {
  DecoderWord word;
  const AVCodec* decoder = avcodec_find_decoder(id);
  AVCodecContext* codec = decoder ? avcodec_alloc_context3(decoder) : nullptr;
  const std::size_t size = config.size() + (frame ? static_cast<std::size_t>(frame->size) : 0);
  if (!codec || size == 0 || size > static_cast<std::size_t>(kMaxFrameBytes)) {
    avcodec_free_context(&codec);
    return word;
  }
  codec->extradata = static_cast<std::uint8_t*>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
  if (codec->extradata) {
    std::copy(config.begin(), config.end(), codec->extradata);
    if (frame) std::copy(frame->data, frame->data + frame->size, codec->extradata + config.size());
    codec->extradata_size = static_cast<int>(size);
    codec->thread_count = 1;
    if (avcodec_open2(codec, decoder, nullptr) >= 0) {
      word.reorder = codec->has_b_frames;
      word.width = codec->width;
      word.height = codec->height;
    }
  }
  avcodec_free_context(&codec);
  return word;
}

// Errors of a connection that was never made: the next address may answer.
bool NotConnected(int error) {
  for (const int e :
       {ECONNREFUSED, ENETUNREACH, EHOSTUNREACH, EADDRNOTAVAIL, EAFNOSUPPORT, ETIMEDOUT})
    if (error == AVERROR(e)) return true;
  return false;
}

// The size FFmpeg's parser read in a picture, carried in its packet's
// opaque field (16 bits each; a larger one is refused all the same).
void StampParsedSize(AVPacket* packet, int width, int height) {
  const auto side = [](int v) { return static_cast<std::uintptr_t>(std::clamp(v, 0, 0xFFFF)); };
  packet->opaque = reinterpret_cast<void*>(side(width) << 16 | side(height));
}
void ParsedSize(const AVPacket& packet, int* width, int* height) {
  const auto stamp = reinterpret_cast<std::uintptr_t>(packet.opaque);
  *width = static_cast<int>(stamp >> 16 & 0xFFFF);
  *height = static_cast<int>(stamp & 0xFFFF);
}

class FfmpegCameraSession final : public CameraSession, private FfmpegLogWatcher {
 public:
  FfmpegCameraSession(std::function<bool()> stop, unsigned limitMs)
      : stop_(std::move(stop)), limit_(std::chrono::milliseconds(limitMs)) {}
  ~FfmpegCameraSession() override {
    WatchFfmpegLog watching(this);
    // The TEARDOWN goes out when the camera takes it at once; a camera that
    // does not is not waited for.
    closing_ = true;
    deadline_ = Clock::now() + std::chrono::milliseconds(250);
    av_packet_free(&packet_);
    av_packet_free(&held_);
    av_packet_free(&ready_);
    av_packet_free(&out_);
    av_packet_free(&input_);
    ClosePictures();
    if (format_) avformat_close_input(&format_);
    av_free(firstWhitelist_);
    GivePictureMemory(frameTaken_);
  }
  FfmpegCameraSession(const FfmpegCameraSession&) = delete;
  FfmpegCameraSession& operator=(const FfmpegCameraSession&) = delete;

  CameraRefusal Open(const CameraAddress& address, bool describeOnly);
  const CameraStreamInfo& Info() const override { return info_; }
  bool Read(CameraPacket* out) override;
  const std::string& Why() const override { return why_; }

 private:
  static int Interrupted(void* opaque) {
    auto* self = static_cast<FfmpegCameraSession*>(opaque);
    self->OnlyTheFirstConnection();
    // What FFmpeg said since the open went elsewhere: the guards that read it
    // cannot judge it, and nothing more goes out.
    if (!FfmpegLogIntact(self->claim_)) {
      self->logLost_ = true;
      return 1;
    }
    // A login's check needs the description alone: once FFmpeg has read it
    // (it made the stream the description lists), the SETUP it would send
    // next, and the PLAY and TEARDOWN after it, are not sent.
    if (self->describeOnly_ && self->Described()) return 1;
    const Clock::time_point now = Clock::now();
    if (now > self->deadline_.load()) {
      self->expired_ = true;
      return 1;
    }
    // An address that does not take the connection in its share of the time
    // leaves the rest to the next one.
    if (!self->connected_ && now > self->connectLimit_) {
      self->connectExpired_ = true;
      return 1;
    }
    if (!self->refused_.empty()) return 1;
    return !self->closing_ && self->stop_ && self->stop_() ? 1 : 0;
  }
  void Arm() {
    deadline_ = Clock::now() + limit_;
    sawData_ = false;
  }
  bool Stopped() const { return stop_ && stop_(); }
  std::int64_t DecodeTime(std::int64_t ptsUs);
  // What FFmpeg's decoder and parser say of the stream (see Connect).
  void AskReorder(const AVPacket* frame);
  void TakeParsed();
  // The next frame into packet_: FFmpeg's MJPEG depacketiser hands them
  // out whole, FFmpeg's parser puts the others together here. An AVERROR
  // when there is none (why_ set when it is ours).
  int NextFrame();
  bool OpenPictures(const AVCodecParameters& parameters);
  void ClosePictures() {
    av_parser_close(parser_);
    parser_ = nullptr;
    avcodec_free_context(&parseCodec_);
  }
  // Takes what the frames take from the budget of every camera's pictures
  // up to `bytes`; false when it does not fit.
  bool TakeFrameMemory(std::size_t bytes) {
    if (bytes <= frameTaken_) return true;
    if (!TakePictureMemory(bytes - frameTaken_)) return false;
    frameTaken_ = bytes;
    return true;
  }
  CameraRefusal Connect(const CameraAddress& address, bool describeOnly);
  CameraRefusal Failed(int error, const CameraAddress& address);
  // The next piece of the video from FFmpeg into packet_; false at the end.
  bool ReadPiece();
  // Whether packet_ holds the rest of the picture in held_ (see Read).
  bool Continues() const;
  // Hands out a whole picture (its packet moves to out_).
  // False, with the reason, for a key picture whose size is refused.
  bool HandOut(AVPacket** picture, CameraPacket* out);
  // The parameter sets of a key picture and its size (FFmpeg's parser's,
  // or MJPEG's frame header), which the description gives only for the
  // stream's start: a camera may change its picture's size mid-stream.
  // False, with the reason, for a size that is refused.
  bool FollowKeyPicture(const AVPacket& picture);
  // Whether FFmpeg has read the description (a login's check); it keeps
  // the codec of the video it lists.
  bool Described();
  // The login's answer to the description's video.
  CameraRefusal DescribedCodec();
  // Why the video of that codec is not played.
  std::string NotPlayed(AVCodecID codec) const;
  CameraRefusal Refuse(CameraRefusal refusal, std::string why) {
    why_ = std::move(why);
    return refusal;
  }
  // The credentials go over the connection FFmpeg opens first and no other:
  // once it is open, FFmpeg may open no further TCP connection (a redirect's,
  // which FFmpeg would follow itself, whatever its log says).
  void OnlyTheFirstConnection() {
    if (firstWhitelist_ || !format_ || !format_->protocol_whitelist) return;
    char* only = av_strdup("rtp,udp");
    if (!only) {
      refused_ = "out of memory";
      return;
    }
    // FFmpeg's connections copied the list they were opened with.
    firstWhitelist_ = format_->protocol_whitelist;
    format_->protocol_whitelist = only;
  }
  void Watch(void* context, int level, const char* format, va_list args) override;
  // A new try of the open, on the same or the next address.
  void Reset() {
    ClosePictures();
    if (format_) avformat_close_input(&format_);
    av_freep(&firstWhitelist_);
    status_ = 0;
    statusText_.clear();
    redirect_.clear();
    expired_ = connected_ = connectExpired_ = logLost_ = described_ = false;
    describedCodec_ = AV_CODEC_ID_NONE;
    sdpCodec_.clear();
  }
  const std::vector<std::string>& Secrets() const override { return secrets_; }

  // Deepest reordering of pictures (B-frames) the decode times allow for.
  static constexpr int kMaxReorder = 16;

  const std::function<bool()> stop_;
  const Clock::duration limit_;
  bool describeOnly_ = false;
  bool described_ = false;
  AVCodecID describedCodec_ = AV_CODEC_ID_NONE;
  std::string sdpCodec_;  // the description's name of its first video's codec
  std::atomic<Clock::time_point> deadline_{Clock::time_point::max()};
  bool closing_ = false;
  std::string why_;
  std::vector<std::string> secrets_;
  // The camera as the profile names it, and the address it was reached at.
  UrlParts named_;
  std::string reached_;
  bool tcp_ = true;
  char* firstWhitelist_ = nullptr;
  // The claim of FFmpeg's log the open made (ClaimFfmpegLog), and whether a
  // message since may have gone elsewhere.
  unsigned claim_ = 0;
  bool logLost_ = false;
  // The TCP connection of the address tried is made (FFmpeg said so), or
  // its share of the time ran out first.
  bool connected_ = false;
  bool connectExpired_ = false;
  int lastError_ = 0;  // FFmpeg's, of the last open that failed
  Clock::time_point connectLimit_ = Clock::time_point::max();
  // What the camera's answers asked for, seen in FFmpeg's messages.
  int status_ = 0;  // of the request it refused
  std::string statusText_;
  std::string redirect_;
  std::string refused_;  // why the session gives up: the camera asked for too much
  // The camera kept silent too long. A read it cut short may still hand
  // out the frame its parser held back: the one after it fails at once.
  bool expired_ = false;
  bool sawData_ = false;  // since the last Arm
  AVFormatContext* format_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVPacket* held_ = nullptr;   // a picture kept until the piece after it came
  AVPacket* ready_ = nullptr;  // a whole picture to hand out before reading on
  AVPacket* out_ = nullptr;    // the picture handed out last
  bool ended_ = false;         // FFmpeg's reading ended; what is held goes out first
  // FFmpeg's parser putting H.264's and H.265's frames together from what
  // its depacketiser hands out, on a context of its own; the piece it is
  // given, its bytes left, and the bytes it holds of a frame not yet whole.
  AVCodecParserContext* parser_ = nullptr;
  AVCodecContext* parseCodec_ = nullptr;
  AVPacket* input_ = nullptr;
  int inputAt_ = 0;
  bool inputTimed_ = false;  // its times went to the parser
  std::size_t parsing_ = 0;
  bool flushed_ = false;
  // Taken from the budget of every camera's pictures for the frames FFmpeg
  // holds while they come (its parser's buffer at its largest, or what
  // RTP/JPEG may gather); given back when the session ends.
  std::size_t frameTaken_ = 0;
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
  bool reorderAsked_ = false;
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
  // A picture before the decode time given last: the stream reorders
  // deeper than it said (or said nothing), and the window grows by one, as
  // FFmpeg's decoder grows its reordering; this picture's time moves.
  if (ptsUs < lastDts_ && reorder_ < kMaxReorder) {
    ++reorder_;
    info_.reorder = reorder_;
    ptsWindow_[reorder_] = ptsUs;
    for (int i = reorder_; i > 0 && ptsWindow_[i - 1] > ptsWindow_[i]; --i)
      std::swap(ptsWindow_[i - 1], ptsWindow_[i]);
  } else {
    ptsWindow_[0] = ptsUs;
    for (int i = 0; i < reorder_ && ptsWindow_[i] > ptsWindow_[i + 1]; ++i)
      std::swap(ptsWindow_[i], ptsWindow_[i + 1]);
  }
  // Times that repeat or go back (a camera's clock) still move forward.
  lastDts_ = std::max(ptsWindow_[0], lastDts_ + 1);
  return lastDts_;
}

// FFmpeg says what a camera's answers hold in its messages (the status of a
// refused request, a redirect, each line of an answer), which are all the
// public interface shows of them before it acts on them.
void FfmpegCameraSession::Watch(void* context, int level, const char* format, va_list args) {
  if (std::strcmp(format, "Successfully connected to %s port %s\n") == 0) {
    connected_ = true;
    return;
  }
  if (context != format_ || format_ == nullptr) return;
  if (std::strcmp(format, "method %s failed: %d%s\n") == 0) {
    (void)va_arg(args, const char*);
    status_ = va_arg(args, int);
    statusText_ = va_arg(args, const char*);
  } else if (std::strcmp(format, "Status %d: Redirecting to %s\n") == 0) {
    (void)va_arg(args, int);
    const char* to = va_arg(args, const char*);
    redirect_ = to && *to ? to : "(nowhere)";
  } else if (std::strcmp(format, "SDP:\n%s\n") == 0) {
    // The codec's name as the description gives it, for a codec FFmpeg does
    // not know (its own name then says "none").
    if (const char* sdp = va_arg(args, const char*)) sdpCodec_ = SdpVideoCodec(sdp);
  } else if (level == AV_LOG_TRACE && std::strcmp(format, "ret=%d c=%02x [%c]\n") == 0) {
    sawData_ = true;  // a byte of the connection, interleaved RTP's first among them
    connected_ = true;
  } else if (level == AV_LOG_TRACE && std::strcmp(format, "line='%s'\n") == 0) {
    const char* line = va_arg(args, const char*);
    if (!line) return;
    if (av_strncasecmp(line, "Content-Length:", 15) == 0) {
      const long long length = std::strtoll(line + 15, nullptr, 10);
      if (length > kMaxAnswerBody)
        refused_ = "the camera's answer declares a body of " + std::to_string(length) +
                   " bytes, more than a description takes (" + std::to_string(kMaxAnswerBody) + ")";
    } else if (!tcp_ && av_strncasecmp(line, "Transport:", 10) == 0) {
      // Over UDP, RTP and RTCP go to the camera that was reached, or nowhere.
      for (const std::string& peer : TransportSources(line + 10)) {
        if (SameHost(peer, reached_) || SameHost(peer, named_.host)) continue;
        refused_ = "the camera asks for its RTP to go to " + WithoutSecrets(peer, secrets_) +
                   ", which the profile does not name: nothing was sent there (\"transport\": "
                   "\"tcp\" keeps RTP in the camera's connection)";
        break;
      }
    }
  }
}

CameraRefusal FfmpegCameraSession::Open(const CameraAddress& address, bool describeOnly) {
  WatchFfmpegLog watching(this);
  for (const std::string* secret : {&address.user, &address.password}) {
    secrets_.push_back(*secret);
    secrets_.push_back(Escaped(*secret));
  }
  tcp_ = address.tcp;
  if (!SplitUrl(address.url, &named_))
    return Refuse(CameraRefusal::kNoStream, "not an rtsp address");
  // FFmpeg's Digest and Basic both end the user name at its first ':'.
  if (address.user.find(':') != std::string::npos)
    return Refuse(CameraRefusal::kCredentials,
                  "a user name with ':' cannot be sent over RTSP (Basic and FFmpeg's Digest "
                  "take the first ':' for the end of the user name)");
  if (const std::size_t length = UserInfo(address).size(); length > kMaxUserInfo)
    return Refuse(CameraRefusal::kCredentials,
                  "the user name and password take " + std::to_string(length) +
                      " bytes in the address with their escapes, more than FFmpeg's RTSP client "
                      "carries (" +
                      std::to_string(kMaxUserInfo) + "): nothing was sent");
  describeOnly_ = describeOnly;
  Arm();
  // Every address of a name, in the resolver's order, within the same time.
  std::vector<std::string> addresses{named_.host};
  if (!IsNumericHost(named_.host)) {
    const std::shared_ptr<Lookup> lookup = StartLookup(named_.host);
    std::unique_lock lock(lookup->mu);
    while (!lookup->finished) {
      if (Stopped()) return CameraRefusal::kStopped;
      if (Clock::now() > deadline_.load())
        return Refuse(
            CameraRefusal::kUnreachable,
            "the name " + named_.host + " was not looked up within " +
                std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit_).count()) +
                " s");
      lookup->done.wait_for(lock, std::chrono::milliseconds(50));
    }
    if (lookup->addresses.empty())
      return Refuse(CameraRefusal::kUnreachable,
                    "the name " + named_.host + " could not be looked up: " + lookup->error);
    addresses = lookup->addresses;
  }
  std::string path = named_.path;
  bool askedAgain = false;
  for (int redirects = 0, claims = 1;;) {
    CameraRefusal result = CameraRefusal::kNone;
    std::string tried;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
      reached_ = addresses[i];
      tried += (tried.empty() ? "" : ", ") + reached_;
      CameraAddress at = address;
      at.url = FfmpegUrl(address, reached_, named_.port, path);
      const Clock::time_point now = Clock::now();
      const auto left = static_cast<int>(addresses.size() - i);
      connectLimit_ = left == 1 ? Clock::time_point::max() : now + (deadline_.load() - now) / left;
      result = Connect(at, describeOnly);
      if (result == CameraRefusal::kNone || left == 1 || connected_ || logLost_ || Stopped() ||
          !(connectExpired_ || NotConnected(lastError_)))
        break;
      Reset();
    }
    if (result == CameraRefusal::kUnreachable && addresses.size() > 1)
      why_ += " (tried " + tried + ")";
    // What the camera answered could not be judged: once more, FFmpeg's log
    // claimed anew.
    if (logLost_ && claims < 3 && !Stopped() && Clock::now() < deadline_.load()) {
      ++claims;
      Reset();
      why_.clear();
      addresses = {reached_};
      continue;
    }
    // A camera busy for a moment (503) is asked once more a little later:
    // GStreamer's server answers so while it shuts a stream a client just
    // left, as a login's check (which asks for the description alone) does
    // right before the first stream's open.
    if (result == CameraRefusal::kNoStream && status_ == 503 && !askedAgain) {
      askedAgain = true;
      const auto again = Clock::now() + kBusyAgain;
      while (Clock::now() < again) {
        if (Stopped()) return CameraRefusal::kStopped;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      Reset();
      why_.clear();
      addresses = {reached_};
      continue;
    }
    if (redirect_.empty()) return result;
    // Followed here, to the address already reached, when it stays on the
    // camera the profile names; FFmpeg follows none itself (its list of
    // protocols allows no second connection).
    UrlParts to;
    const bool split = SplitUrl(redirect_, &to);
    const std::string shown = WithoutSecrets(redirect_, secrets_);
    if (!split || (!SameHost(to.host, named_.host) && !SameHost(to.host, reached_)) ||
        to.port != named_.port)
      return Refuse(CameraRefusal::kRefused,
                    "the camera redirects to " + shown +
                        ", which the profile does not name: not followed, nothing was sent there");
    if (redirects++ == kMaxRedirects)
      return Refuse(CameraRefusal::kRefused, "the camera redirects again and again");
    addresses = {reached_};
    path = to.path;
    Reset();
  }
}

CameraRefusal FfmpegCameraSession::Connect(const CameraAddress& address, bool describeOnly) {
  claim_ = ClaimFfmpegLog();
  format_ = avformat_alloc_context();
  if (!packet_) packet_ = av_packet_alloc();
  if (!held_) held_ = av_packet_alloc();
  if (!ready_) ready_ = av_packet_alloc();
  if (!out_) out_ = av_packet_alloc();
  if (!format_ || !packet_ || !held_ || !ready_ || !out_)
    return Refuse(CameraRefusal::kUnreachable, "out of memory");
  format_->interrupt_callback = AVIOInterruptCB{&Interrupted, this};
  // Only as much of the stream is looked at before it plays as its
  // description and first frames need.
  format_->max_analyze_duration = AV_TIME_BASE / 2;
  // The rate from a few frames when the stream does not say it.
  format_->fps_probe_size = 3;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "rtsp_transport", address.tcp ? "tcp" : "udp", 0);
  av_dict_set(&options, "allowed_media_types", "video", 0);
  // The first video of the description is the one played: the others are
  // never set up, however many the camera lists.
  av_dict_set_int(&options, "max_streams", 1, 0);
  av_dict_set(&options, "protocol_whitelist", "tcp,rtp,udp", 0);
  // The camera's silence is timed here (Arm), from its last frame: FFmpeg's
  // own time-out, which would end a read and let a held frame out, comes
  // later.
  av_dict_set_int(&options, "timeout",
                  2 * static_cast<std::int64_t>(
                          std::chrono::duration_cast<std::chrono::microseconds>(limit_).count()),
                  0);
  // A key frame of a large picture comes in a burst of datagrams.
  if (!address.tcp) av_dict_set_int(&options, "buffer_size", 4 << 20, 0);
  const int opened =
      avformat_open_input(&format_, address.url.c_str(), av_find_input_format("rtsp"), &options);
  av_dict_free(&options);
  if (opened < 0) {
    format_ = nullptr;  // freed by the failed open
    // Cut short once the description was read; what was read is judged as
    // every answer is.
    if (describeOnly && described_ && !Stopped() && !logLost_ && FfmpegLogIntact(claim_) &&
        refused_.empty())
      return DescribedCodec();
    return Failed(opened, address);
  }
  if (!FfmpegLogIntact(claim_)) logLost_ = true;
  if (logLost_) return Failed(0, address);
  if (describeOnly) {
    // Opened whole: the description listed no video.
    return Refuse(CameraRefusal::kNoStream, "the camera has no video there");
  }
  Arm();
  stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (stream_ < 0) return Refuse(CameraRefusal::kNoStream, "the camera has no video there");
  for (unsigned i = 0; i < format_->nb_streams; ++i) {
    if (static_cast<int>(i) != stream_) format_->streams[i]->discard = AVDISCARD_ALL;
  }
  AVStream* stream = format_->streams[stream_];
  const CodecEntry* codec = CameraCodecOfFfmpegName(avcodec_get_name(stream->codecpar->codec_id));
  if (!codec) return Refuse(CameraRefusal::kCodec, NotPlayed(stream->codecpar->codec_id));
  info_.codec = codec->codec;
  if (stream->codecpar->extradata_size > 0) {
    info_.config.assign(stream->codecpar->extradata,
                        stream->codecpar->extradata + stream->codecpar->extradata_size);
  }
  // Nothing of a stream is decoded before the pane's decoder, whose memory
  // is counted: FFmpeg's look at the first frames would decode up to seven
  // pictures outside that count. H.264's and H.265's frames are put
  // together by FFmpeg's parser here, which says their size and rate as
  // they come (TakeParsed); FFmpeg's decoder, given their parameter sets,
  // says their reordering (AskReorder). MJPEG's decoder fills in the size
  // without decoding a picture (skip_frame); the rate is FFmpeg's from the
  // first frames' times.
  if (info_.codec != VideoCodec::kMjpeg) {
    // FFmpeg's parser puts the frames together here (NextFrame), where what
    // it holds is counted, not inside libavformat; libavformat's guesses of
    // the times go with its parser.
    format_->flags |= AVFMT_FLAG_NOPARSE | AVFMT_FLAG_NOFILLIN;
    if (!OpenPictures(*stream->codecpar))
      return Refuse(CameraRefusal::kUnreachable, "out of memory");
    if (!info_.config.empty()) AskReorder(nullptr);
  } else {
    // FFmpeg's RTP/JPEG depacketiser gathers each frame where nothing else
    // sees it: what it may gather is taken from the budget while the
    // stream plays.
    if (!TakeFrameMemory(kMjpegFrameBytes)) {
      const std::size_t taken = PictureMemoryTaken();
      return Refuse(
          CameraRefusal::kRefused,
          "the camera's MJPEG stream needs " + std::to_string(kMjpegFrameBytes >> 20) +
              " MB for its frames, more than the " +
              std::to_string((kCameraPictureBudget - std::min(taken, kCameraPictureBudget)) >> 20) +
              " MB free of the " + std::to_string(kCameraPictureBudget >> 20) +
              " MB all cameras' pictures share");
    }
    // The decoder that reads the first frame refuses a picture larger than
    // any a camera may send before it allocates it.
    std::vector<AVDictionary*> perStream(format_->nb_streams, nullptr);
    for (AVDictionary*& d : perStream) {
      av_dict_set_int(&d, "max_pixels", kMaxPicturePixels, 0);
      av_dict_set(&d, "skip_frame", "all", 0);
    }
    const int found = avformat_find_stream_info(format_, perStream.data());
    for (AVDictionary*& d : perStream) av_dict_free(&d);
    if (!FfmpegLogIntact(claim_)) logLost_ = true;
    if (found < 0 || logLost_) return Failed(found < 0 ? found : 0, address);
    // A camera of a picture or two a second may keep FFmpeg looking until
    // the time ran out: what it found plays, and the silence counts anew.
    expired_ = false;
    const AVRational rate =
        stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    // A rate above any camera's is FFmpeg's guess from the time base.
    if (rate.num > 0 && rate.den > 0 && av_q2d(rate) <= 240)
      info_.frameRateMilli = static_cast<std::uint32_t>(av_rescale(rate.num, 1000, rate.den));
    info_.width = stream->codecpar->width;
    info_.height = stream->codecpar->height;
  }
  if (PictureTooLarge(info_.width, info_.height))
    return Refuse(CameraRefusal::kRefused, TooLargeWhy(info_.width, info_.height));
  timeBase_ = stream->time_base;
  info_.reorder = reorder_;
  times_.emplace(info_.frameRateMilli != 0 ? 1000000000LL / info_.frameRateMilli : 0, reorder_);
  return CameraRefusal::kNone;
}

// FFmpeg's parser on a context of its own with the stream's parameters
// (H.264's time base counts fields, as its decoder sets it).
bool FfmpegCameraSession::OpenPictures(const AVCodecParameters& parameters) {
  parser_ = av_parser_init(parameters.codec_id);
  parseCodec_ = avcodec_alloc_context3(nullptr);
  if (!input_) input_ = av_packet_alloc();
  if (!parser_ || !parseCodec_ || !input_ ||
      avcodec_parameters_to_context(parseCodec_, &parameters) < 0)
    return false;
  if (parameters.codec_id == AV_CODEC_ID_H264) parseCodec_->ticks_per_frame = 2;
  return true;
}

// Before the first frame went out, the reordering FFmpeg's decoder reads in
// the parameter sets of the description (and of the frame, when given).
void FfmpegCameraSession::AskReorder(const AVPacket* frame) {
  if (timed_ || !format_ || stream_ < 0) return;
  const DecoderWord word =
      AskDecoder(format_->streams[stream_]->codecpar->codec_id, info_.config, frame);
  reorder_ = std::clamp(word.reorder, 0, kMaxReorder);
  info_.reorder = reorder_;
  reorderAsked_ = frame != nullptr || word.reorder > 0;
  if (word.width > 0 && word.height > 0) {
    info_.width = word.width;
    info_.height = word.height;
  }
}

// What FFmpeg's parser read in the frame it put together: the picture's
// size, which goes out with it (HandOut), and before the first frame went
// out the stream's rate (which the stream's parameter sets may not say:
// then it follows the frames' times).
void FfmpegCameraSession::TakeParsed() {
  // A picture held back may go out after the parser read the next one's.
  StampParsedSize(packet_, parser_->width, parser_->height);
  if (timed_) return;
  const AVRational rate = parseCodec_->framerate;
  if (rate.num > 0 && rate.den > 0 && av_q2d(rate) <= 240)
    info_.frameRateMilli = static_cast<std::uint32_t>(av_rescale(rate.num, 1000, rate.den));
  times_.emplace(info_.frameRateMilli != 0 ? 1000000000LL / info_.frameRateMilli : 0, reorder_);
}

bool FfmpegCameraSession::Described() {
  if (!format_ || format_->nb_streams == 0) return false;
  if (!described_) {
    described_ = true;
    describedCodec_ = format_->streams[0]->codecpar->codec_id;
  }
  return true;
}

CameraRefusal FfmpegCameraSession::DescribedCodec() {
  if (CameraCodecOfFfmpegName(avcodec_get_name(describedCodec_))) return CameraRefusal::kNone;
  return Refuse(CameraRefusal::kCodec, NotPlayed(describedCodec_));
}

std::string FfmpegCameraSession::NotPlayed(AVCodecID codec) const {
  const std::string what =
      codec != AV_CODEC_ID_NONE ? std::string(avcodec_get_name(codec)) + " video"
      : !sdpCodec_.empty()      ? sdpCodec_ + " video (a codec FFmpeg does not know)"
                                : "video in a codec FFmpeg does not know";
  return "the camera sends " + what + ", which is not played (H.264, H.265 or MJPEG)";
}

// Why an open failed, from FFmpeg's answer and what the camera said.
CameraRefusal FfmpegCameraSession::Failed(int error, const CameraAddress& address) {
  if (Stopped()) return CameraRefusal::kStopped;
  lastError_ = error;
  if (logLost_)
    return Refuse(CameraRefusal::kRefused,
                  "something else in this process took FFmpeg's messages while the camera "
                  "answered: what it answered could not be checked, and was not played");
  if (!redirect_.empty()) return CameraRefusal::kRefused;  // said by Open
  if (!refused_.empty()) return Refuse(CameraRefusal::kRefused, refused_);
  const std::string code = status_ > 0 ? " (" + std::to_string(status_) + ")" : "";
  if (error == AVERROR_HTTP_UNAUTHORIZED || error == AVERROR_HTTP_FORBIDDEN || status_ == 401 ||
      status_ == 403)
    return Refuse(CameraRefusal::kCredentials,
                  "the camera refused the user name or password" + code);
  if (status_ == 404 || status_ == 454 || error == AVERROR_HTTP_NOT_FOUND)
    return Refuse(CameraRefusal::kNoStream, "no such stream at that address" + code);
  if (status_ == 461 || error == AVERROR(EPROTONOSUPPORT))
    return Refuse(CameraRefusal::kNoStream,
                  address.tcp
                      ? "the camera refuses RTP over TCP, set \"transport\": \"udp\" (461)"
                      : "the camera refuses RTP over UDP, set \"transport\": \"tcp\" (461)");
  if (status_ >= 500)
    return Refuse(CameraRefusal::kNoStream, "the camera's error: " + std::to_string(status_) +
                                                WithoutSecrets(statusText_, secrets_));
  if (status_ >= 300)
    return Refuse(CameraRefusal::kNoStream,
                  "the camera refused the stream: " + std::to_string(status_) +
                      WithoutSecrets(statusText_, secrets_));
  if (expired_)
    return Refuse(
        CameraRefusal::kUnreachable,
        "the camera did not answer within " +
            std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit_).count()) +
            " s");
  if (error == AVERROR(ENOMEM))
    return Refuse(CameraRefusal::kRefused, "the camera's answer is larger than may be held");
  if (error == AVERROR_INVALIDDATA)
    return Refuse(CameraRefusal::kNoStream, "the camera's answer could not be read");
  char text[AV_ERROR_MAX_STRING_SIZE] = "";
  av_strerror(error, text, sizeof text);
  return Refuse(CameraRefusal::kUnreachable, std::string("the camera cannot be reached: ") + text);
}

// Why a frame is not read: said in why_.
constexpr int kFrameRefused = FFERRTAG('K', 'Y', 'F', 'R');

int FfmpegCameraSession::NextFrame() {
  if (!parser_) return av_read_frame(format_, packet_);
  for (;;) {
    if (inputAt_ < input_->size || (flushed_ && input_->size == 0 && inputAt_ == 0)) {
      // The times of a piece go to the parser with its first bytes only.
      const bool first = !inputTimed_;
      inputTimed_ = true;
      std::uint8_t* data = nullptr;
      int size = 0;
      const int used = av_parser_parse2(
          parser_, parseCodec_, &data, &size, input_->data ? input_->data + inputAt_ : nullptr,
          input_->size - inputAt_, first ? input_->pts : AV_NOPTS_VALUE,
          first ? input_->dts : AV_NOPTS_VALUE, first ? input_->pos : -1);
      inputAt_ += used;
      parsing_ += static_cast<std::size_t>(used);
      if (size <= 0) {
        if (flushed_ && input_->size == 0) return AVERROR_EOF;
        continue;
      }
      parsing_ -= std::min(parsing_, static_cast<std::size_t>(size));
      if (av_new_packet(packet_, size) < 0) return AVERROR(ENOMEM);
      std::memcpy(packet_->data, data, static_cast<std::size_t>(size));
      packet_->pts = parser_->pts;
      packet_->dts = parser_->dts;
      packet_->stream_index = stream_;
      // The key pictures as libavformat marks them after its parser.
      if (parser_->key_frame == 1 ||
          (parser_->key_frame == -1 && parser_->pict_type == AV_PICTURE_TYPE_I) ||
          (parser_->key_frame == -1 && parser_->pict_type == AV_PICTURE_TYPE_NONE &&
           (input_->flags & AV_PKT_FLAG_KEY) != 0))
        packet_->flags |= AV_PKT_FLAG_KEY;
      TakeParsed();
      return 0;
    }
    av_packet_unref(input_);
    inputAt_ = 0;
    inputTimed_ = false;
    if (flushed_) return AVERROR_EOF;
    const int read = av_read_frame(format_, input_);
    if (read == AVERROR_EOF) {
      flushed_ = true;  // what the parser holds comes out
      continue;
    }
    if (read < 0) return read;
    if (input_->stream_index != stream_ || input_->size <= 0) {
      av_packet_unref(input_);
      continue;
    }
    std::size_t extraSize = 0;
    if (const std::uint8_t* extra =
            av_packet_get_side_data(input_, AV_PKT_DATA_NEW_EXTRADATA, &extraSize);
        extra && extraSize > 0)
      info_.config.assign(extra, extra + extraSize);
    // FFmpeg's parser holds what came of a frame until it ends, in a buffer
    // it grows by a sixteenth: bounded, and taken from the budget of every
    // camera's pictures (it keeps its largest until the session ends).
    const std::size_t holding = parsing_ + static_cast<std::size_t>(input_->size);
    if (holding > static_cast<std::size_t>(kMaxFrameBytes)) {
      why_ = "the camera sent more than " + std::to_string(kMaxFrameBytes >> 20) +
             " MB without ending a frame, more than a frame may be";
      return kFrameRefused;
    }
    constexpr std::size_t kStep = 1u << 20;
    const std::size_t buffer = (2 * holding + (64u << 10) + kStep - 1) / kStep * kStep;
    if (!TakeFrameMemory(buffer)) {
      const std::size_t taken = PictureMemoryTaken();
      why_ = "the camera sent " + std::to_string(holding >> 20) +
             " MB of a frame without its end, more than the " +
             std::to_string((kCameraPictureBudget - std::min(taken, kCameraPictureBudget)) >> 20) +
             " MB free of the " + std::to_string(kCameraPictureBudget >> 20) +
             " MB all cameras' pictures share";
      return kFrameRefused;
    }
  }
}

bool FfmpegCameraSession::ReadPiece() {
  for (;;) {
    av_packet_unref(packet_);
    if (expired_) {
      const std::string seconds =
          std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit_).count());
      why_ = sawData_ ? "the camera sent no whole frame for " + seconds + " s"
                      : "the camera went silent (nothing came for " + seconds + " s)";
      return false;
    }
    Arm();
    if (const int read = NextFrame(); read < 0) {
      if (read == kFrameRefused) return false;
      char text[AV_ERROR_MAX_STRING_SIZE] = "";
      av_strerror(read, text, sizeof text);
      if (expired_) continue;  // said above
      why_ = logLost_ ? "something else in this process took FFmpeg's messages: what the camera "
                        "sent could not be checked"
             : read == AVERROR_EOF         ? "the camera ended the stream"
             : read == AVERROR(ENOMEM)     ? "the camera sent more than may be held"
             : read == AVERROR_INVALIDDATA ? "the stream could not be read (invalid data)"
                                           : std::string("the stream broke: ") + text;
      return false;
    }
    if (!FfmpegLogIntact(claim_)) {
      why_ =
          "something else in this process took FFmpeg's messages: what the camera sent "
          "could not be checked";
      return false;
    }
    if (packet_->stream_index != stream_ || packet_->size <= 0) continue;
    if (packet_->size > kMaxFrameBytes) {
      why_ = "the camera sent a frame of " + std::to_string(packet_->size >> 20) +
             " MB, more than a frame may be (" + std::to_string(kMaxFrameBytes >> 20) + " MB)";
      return false;
    }
    std::size_t extraSize = 0;
    if (const std::uint8_t* extra =
            av_packet_get_side_data(packet_, AV_PKT_DATA_NEW_EXTRADATA, &extraSize);
        extra && extraSize > 0) {
      info_.config.assign(extra, extra + extraSize);
    }
    // Parameter sets only in the stream: the first frame's.
    if (parser_ && !reorderAsked_ && !timed_) AskReorder(packet_);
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
  const int slice = FirstSlice(packet_->data, packet_->size, hevc, [](int, int, int) {});
  const int first = slice + (hevc ? 2 : 1);
  return slice >= 0 && first < packet_->size && (packet_->data[first] & 0x80) == 0;
}

bool FfmpegCameraSession::HandOut(AVPacket** picture, CameraPacket* out) {
  av_packet_unref(out_);
  std::swap(*picture, out_);
  // The size FFmpeg's parser read in this picture (NextFrame).
  int width = 0;
  int height = 0;
  ParsedSize(*out_, &width, &height);
  if (width > 0 && height > 0) {
    info_.width = width;
    info_.height = height;
  }
  if (((out_->flags & AV_PKT_FLAG_KEY) != 0 || info_.codec == VideoCodec::kMjpeg) &&
      !FollowKeyPicture(*out_))
    return false;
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
  return true;
}

bool FfmpegCameraSession::FollowKeyPicture(const AVPacket& picture) {
  int width = 0;
  int height = 0;
  if (info_.codec == VideoCodec::kMjpeg) {
    // RTP/JPEG gives a picture's width and height in units of 8 pixels in a
    // byte each: a camera puts 0 for a larger one, which FFmpeg's frame
    // header then says.
    if (JpegSize(picture.data, picture.size, &width, &height) && (width == 0 || height == 0)) {
      why_ =
          "the camera sends MJPEG pictures larger than 2040 x 2040, whose size RTP/JPEG "
          "cannot carry (they read " +
          std::to_string(width) + " x " + std::to_string(height) + ")";
      return false;
    }
  } else {
    std::vector<std::uint8_t> sets =
        ParameterSets(picture.data, picture.size, info_.codec == VideoCodec::kHevc);
    if (!sets.empty() && sets != info_.config) info_.config = std::move(sets);
  }
  if (width > 0 && height > 0) {
    info_.width = width;
    info_.height = height;
  }
  if (PictureTooLarge(info_.width, info_.height)) {
    why_ = TooLargeWhy(info_.width, info_.height);
    return false;
  }
  return true;
}

// A picture FFmpeg handed over in pieces is joined before it goes out:
// decoders and recordings take whole pictures. Key pictures wait for the
// piece after them until the first one came whole; the others only once a
// piece of one came after it had gone.
bool FfmpegCameraSession::Read(CameraPacket* out) {
  WatchFfmpegLog watching(this);
  if (ready_->size > 0) return HandOut(&ready_, out);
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
        if (packet_->size > kMaxFrameBytes - at) {
          why_ = "the camera sent a picture of more than " + std::to_string(kMaxFrameBytes >> 20) +
                 " MB in its pieces, more than a frame may be";
          return false;
        }
        if (av_grow_packet(held_, packet_->size) < 0) {
          why_ = "the camera sent more than may be held";
          return false;
        }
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
        return HandOut(&ready_, out);
      }
      av_packet_move_ref(ready_, packet_);
      return HandOut(&held_, out);
    }
    if (continues) {
      // The rest of a picture that went out: it goes out alone, and pictures
      // of its kind wait for their pieces from now on.
      (key ? holdKeys_ : holdOthers_) = true;
    } else if (key ? holdKeys_ : holdOthers_) {
      av_packet_move_ref(held_, packet_);
      continue;
    }
    return HandOut(&packet_, out);
  }
  if (held_->size > 0) return HandOut(&held_, out);
  return false;
}

}  // namespace

CameraSession* OpenCamera(const CameraOpen& open, CameraRefusal* refusal) {
  auto session = std::make_unique<FfmpegCameraSession>(open.stop, open.limitMs);
  const CameraRefusal result = session->Open(open.address, open.describeOnly);
  if (refusal) *refusal = result;
  if (open.why) *open.why = session->Why();
  if (result != CameraRefusal::kNone || open.describeOnly) return nullptr;
  return session.release();
}

}  // namespace kysim
