#include "platform/daded/camera_device.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "platform/sim/sim_frame.h"
#include "platform/win/diag_log.h"

namespace daded_standin {
namespace {

constexpr std::string_view kScheme = "rtsp://";

bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

bool IsHostCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_' || c == ':';
}

// A template: rtsp://, then a host part without user information, every
// brace a known placeholder, nothing a URL could read as two things.
bool CheckTemplate(const std::string& key, const std::string& text, std::string* error) {
  if (text.compare(0, kScheme.size(), kScheme) != 0)
    return Fail(error, "\"" + key + "\" must begin with rtsp://");
  for (const char c : text) {
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F)
      return Fail(error, "\"" + key + "\" holds a space or a control character");
  }
  const std::size_t hostEnd = text.find('/', kScheme.size());
  const std::string host = text.substr(kScheme.size(), hostEnd - kScheme.size());
  if (host.find('@') != std::string::npos)
    return Fail(error, "\"" + key +
                           "\" holds user information: the login's credentials go "
                           "to the camera");
  if (host.empty()) return Fail(error, "\"" + key + "\" names no host");
  for (std::size_t open = text.find('{'); open != std::string::npos;
       open = text.find('{', open + 1)) {
    const std::size_t close = text.find('}', open);
    const std::string name = text.substr(open, close == std::string::npos ? 1 : close - open + 1);
    if (name != "{address}" && name != "{channel}")
      return Fail(error, "\"" + key + "\": unknown placeholder " + name);
  }
  if (std::count(text.begin(), text.end(), '}') != std::count(text.begin(), text.end(), '{'))
    return Fail(error, "\"" + key + "\": a brace without its placeholder");
  return true;
}

void ReplaceAll(std::string* text, const std::string& what, const std::string& with) {
  for (std::size_t at = text->find(what); at != std::string::npos;
       at = text->find(what, at + with.size())) {
    text->replace(at, what.size(), with);
  }
}

const char* StreamName(int streamType) { return streamType == 0 ? "main" : "sub"; }

std::uint8_t CodecNumber(kysim::VideoCodec codec) {
  switch (codec) {
    case kysim::VideoCodec::kHevc:
      return DADED_CODEC_H265;
    case kysim::VideoCodec::kMjpeg:
      return DADED_CODEC_MJPEG;
    default:
      return DADED_CODEC_H264;
  }
}

std::uint64_t WallClockMs() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

}  // namespace

std::string CameraProfile::Url(const std::string& address, unsigned channel, int streamType) const {
  std::string url = streamType != 0 && !subTemplate.empty() ? subTemplate : mainTemplate;
  // An IPv6 address stands in brackets in an address.
  const bool v6 = address.find(':') != std::string::npos;
  ReplaceAll(&url, "{address}", v6 ? "[" + address + "]" : address);
  ReplaceAll(&url, "{channel}", std::to_string(channel + 1));
  return url;
}

bool ReadCameraProfile(const Json::Value& value, CameraProfile* out, std::string* error) {
  if (!value.isObject()) return Fail(error, "a JSON object");
  for (const std::string& key : value.getMemberNames()) {
    if (key != "main" && key != "sub" && key != "transport")
      return Fail(error, "unknown key: " + key);
  }
  CameraProfile camera;
  if (!value["main"].isString()) return Fail(error, "\"main\" must be a text");
  camera.mainTemplate = value["main"].asString();
  if (!CheckTemplate("main", camera.mainTemplate, error)) return false;
  if (value.isMember("sub")) {
    if (!value["sub"].isString()) return Fail(error, "\"sub\" must be a text");
    camera.subTemplate = value["sub"].asString();
    if (!CheckTemplate("sub", camera.subTemplate, error)) return false;
  }
  if (value.isMember("transport")) {
    const Json::Value& transport = value["transport"];
    if (!transport.isString() || (transport.asString() != "tcp" && transport.asString() != "udp"))
      return Fail(error, "\"transport\" must be \"tcp\" or \"udp\"");
    camera.tcp = transport.asString() == "tcp";
  }
  *out = std::move(camera);
  return true;
}

bool CameraHostAllowed(const std::string& address, std::string* error) {
  if (address.empty() || !std::all_of(address.begin(), address.end(), IsHostCharacter))
    return Fail(error, "\"address\" of a camera must be a host name or an IP address");
  return true;
}

int CheckCameraLogin(const CameraProfile& camera, const CameraLogin& login,
                     const std::atomic<bool>& stop) {
  const kysim::Codecs* codecs = kysim::LoadCodecs();
  if (!codecs) return DADED_STATUS_UNREACHABLE;  // said by LoadCodecs
  kysim::CameraOpen open;
  open.address = {camera.Url(login.address, 0, 0), login.user, login.password, camera.tcp};
  open.limitMs = kCameraAnswerMs;
  open.stop = [&stop] { return stop.load(); };
  open.describeOnly = true;
  kysim::CameraRefusal refusal = kysim::CameraRefusal::kUnreachable;
  std::unique_ptr<kysim::CameraSession> none(codecs->openCamera(open, &refusal));
  const char* name = login.deviceName.c_str();
  const char* address = login.address.c_str();
  switch (refusal) {
    case kysim::CameraRefusal::kNone:
      return DADED_STATUS_LOGGED_IN;
    case kysim::CameraRefusal::kCredentials:
      KY_LOG(kWarn, "camera", "%s (%s): the camera refused the user name or password", name,
             address);
      return DADED_STATUS_LOGIN_REFUSED;
    case kysim::CameraRefusal::kNoStream:
      KY_LOG(kWarn, "camera", "%s (%s): the camera has no stream at channel 1's main address", name,
             address);
      return DADED_STATUS_UNREACHABLE;
    case kysim::CameraRefusal::kStopped:
      return 0;
    case kysim::CameraRefusal::kUnreachable:
      break;
  }
  KY_LOG(kWarn, "camera", "%s (%s): the camera does not answer", name, address);
  return DADED_STATUS_UNREACHABLE;
}

void CameraRefusals::Refuse(const char* what) {
  std::lock_guard lock(mu_);
  if (!said_.insert(what).second) return;
  KY_LOG(kInfo, "camera", "%s (%s): %s refused: a camera over RTSP offers none",
         login_.deviceName.c_str(), login_.address.c_str(), what);
}

CameraStream::CameraStream(CameraStreamStart start)
    : LiveStream(start.handle, start.login), start_(std::move(start)) {
  statuses_.push_back(DADED_STREAM_STATUS_CONNECTING);
}

CameraStream::~CameraStream() { stop_ = true; }

void CameraStream::QueueStatus(int code) {
  std::lock_guard lock(mu_);
  if (stopping_) return;
  statuses_.push_back(code);
  changed_.notify_all();
}

void CameraStream::OnStopping() {
  statuses_.clear();
  // Every wait of the session gives up.
  stop_ = true;
}

bool CameraStream::TakeNext(Clock::time_point* wakeAt) {
  if (!statuses_.empty()) {
    taken_ = Work::kStatus;
    takenStatus_ = statuses_.front();
    statuses_.pop_front();
    return true;
  }
  if (phase_ == Work::kConnect && Clock::now() < retryAt_) {
    *wakeAt = retryAt_;
    return false;
  }
  taken_ = phase_;
  return true;
}

void CameraStream::RunTaken() {
  try {
    switch (taken_) {
      case Work::kStatus:
        Status(takenStatus_);
        break;
      case Work::kConnect:
        Connect();
        break;
      case Work::kRead:
        ReadOne();
        break;
    }
  } catch (...) {
    // A throwing callback must not end the stream's thread.
    kyplat::LogCaught("camera");
  }
}

void CameraStream::Status(int code) {
  if (!stop_ && start_.status) start_.status(code, start_.user);
}

void CameraStream::Connect() {
  const kysim::Codecs* codecs = kysim::LoadCodecs();
  kysim::CameraRefusal refusal = kysim::CameraRefusal::kUnreachable;
  if (codecs) {
    kysim::CameraOpen open;
    open.address = {start_.url, start_.camera.user, start_.camera.password, start_.tcp};
    open.limitMs = kCameraAnswerMs;
    open.stop = [this] { return stop_.load(); };
    session_.reset(codecs->openCamera(open, &refusal));
  }
  if (stop_) return;
  if (!session_) {
    Lost(refusal == kysim::CameraRefusal::kCredentials ? "the camera refused the credentials"
         : refusal == kysim::CameraRefusal::kNoStream  ? "the camera has no video there"
                                                       : "the camera does not answer");
    return;
  }
  ++sessions_;
  // Back after a loss: the page hears the stream start again.
  if (lostReported_) Status(DADED_STREAM_STATUS_CONNECTING);
  playingReported_ = false;
  std::lock_guard lock(mu_);
  phase_ = Work::kRead;
}

void CameraStream::ReadOne() {
  kysim::CameraPacket packet;
  if (!session_->Read(&packet)) {
    if (!stop_) Lost("the camera stopped sending");
    return;
  }
  if (!playingReported_) {
    playingReported_ = true;
    if (lostReported_)
      KY_LOG(kInfo, "camera", "%s (%s): channel %u %s stream is back",
             start_.camera.deviceName.c_str(), start_.camera.address.c_str(), start_.channel + 1,
             StreamName(start_.streamType));
    lostReported_ = false;
    {
      std::lock_guard lock(mu_);
      backoff_ = std::chrono::seconds(1);
    }
    Status(DADED_STREAM_STATUS_PLAYING);
  }
  Deliver(packet);
}

void CameraStream::Lost(const char* why) {
  session_.reset();
  if (!lostReported_) {
    lostReported_ = true;
    KY_LOG(kWarn, "camera", "%s (%s): channel %u %s stream lost: %s; trying again",
           start_.camera.deviceName.c_str(), start_.camera.address.c_str(), start_.channel + 1,
           StreamName(start_.streamType), why);
    // The player first, in order with the frames, then the page.
    DaDedCameraFrameHeader notice{};
    notice.magic = DADED_CAMERA_FRAME_MAGIC;
    notice.headerSize = DADED_CAMERA_FRAME_HEADER_SIZE;
    notice.streamType = start_.streamType;
    notice.channel = start_.channel;
    notice.timeStampMs = WallClockMs();
    notice.flags = DADED_CAMERA_LOST;
    notice.session = sessions_;
    if (!stop_ && start_.data) start_.data(&notice, sizeof notice, start_.user);
    Status(DADED_STREAM_STATUS_LOST);
  }
  std::lock_guard lock(mu_);
  phase_ = Work::kConnect;
  retryAt_ = Clock::now() + backoff_;
  backoff_ = std::min<Clock::duration>(backoff_ * 2, kCameraRetryMax);
}

void CameraStream::Deliver(const kysim::CameraPacket& packet) {
  const kysim::CameraStreamInfo& info = session_->Info();
  const std::size_t config = packet.key ? info.config.size() : 0;
  if (packet.size > UINT32_MAX - DADED_CAMERA_FRAME_HEADER_SIZE - config) return;
  DaDedCameraFrameHeader header{};
  header.magic = DADED_CAMERA_FRAME_MAGIC;
  header.headerSize = DADED_CAMERA_FRAME_HEADER_SIZE;
  header.streamType = start_.streamType;
  header.keyFrame = packet.key ? 1 : 0;
  header.channel = start_.channel;
  header.width = static_cast<std::uint16_t>(std::clamp(info.width, 0, 65535));
  header.height = static_cast<std::uint16_t>(std::clamp(info.height, 0, 65535));
  header.timeStampMs = WallClockMs();
  header.frameNumber = nextFrame_++;
  header.payloadLength = static_cast<std::uint32_t>(config + packet.size);
  header.codec = CodecNumber(info.codec);
  header.reorder = static_cast<std::uint8_t>(std::clamp(info.reorder, 0, 255));
  header.configLength = static_cast<std::uint32_t>(config);
  header.ptsUs = packet.ptsUs;
  header.dtsUs = packet.dtsUs;
  header.frameRateMilli = info.frameRateMilli;
  header.session = sessions_;
  frame_.resize(sizeof header + header.payloadLength);
  std::memcpy(frame_.data(), &header, sizeof header);
  if (config > 0) std::memcpy(frame_.data() + sizeof header, info.config.data(), config);
  std::memcpy(frame_.data() + sizeof header + config, packet.data, packet.size);
  {
    std::lock_guard lock(mu_);
    CountBytes(frame_.size());
  }
  // Live data: the callback's answer is not used.
  if (!stop_ && start_.data)
    start_.data(frame_.data(), static_cast<unsigned>(frame_.size()), start_.user);
}

void CameraStream::CountBytes(std::size_t bytes) {
  const Clock::time_point now = Clock::now();
  lastSecond_.emplace_back(now, bytes);
  lastSecondBytes_ += bytes;
  while (!lastSecond_.empty() && now - lastSecond_.front().first > std::chrono::seconds(1)) {
    lastSecondBytes_ -= lastSecond_.front().second;
    lastSecond_.pop_front();
  }
}

std::uint64_t CameraStream::BitRate() {
  std::lock_guard lock(mu_);
  const Clock::time_point now = Clock::now();
  while (!lastSecond_.empty() && now - lastSecond_.front().first > std::chrono::seconds(1)) {
    lastSecondBytes_ -= lastSecond_.front().second;
    lastSecond_.pop_front();
  }
  return lastSecondBytes_ * 8;
}

}  // namespace daded_standin
