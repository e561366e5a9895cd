#include "platform/daded/camera_device.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>

#include "platform/sim/sim_frame.h"
#include "platform/sys/device_why.h"
#include "platform/sys/diag_log.h"

namespace daded_standin {
namespace {

std::uint64_t WallClockMs() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

}  // namespace

int CheckCameraLogin(const CameraProfile& camera, const CameraLogin& login,
                     const std::atomic<bool>& stop, std::string* said) {
  const char* name = login.deviceName.c_str();
  const char* address = login.address.c_str();
  const kysim::Codecs* codecs = kysim::LoadCodecs();
  if (!codecs) {
    *said = std::string(name) + " (" + address +
            "): no camera can be played without the video module: " + kysim::CodecsError();
    KY_TELL(kWarn, "camera", "%s", said->c_str());
    return DADED_STATUS_UNREACHABLE;
  }
  kysim::CameraOpen open;
  open.address = {camera.Url(login.address, 0, 0), login.user, login.password, camera.tcp};
  open.limitMs = kCameraAnswerMs;
  open.stop = [&stop] { return stop.load(); };
  open.describeOnly = true;
  std::string why;
  open.why = &why;
  kysim::CameraRefusal refusal = kysim::CameraRefusal::kUnreachable;
  std::unique_ptr<kysim::CameraSession> none(codecs->openCamera(open, &refusal));
  if (refusal == kysim::CameraRefusal::kNone) return DADED_STATUS_LOGGED_IN;
  if (refusal == kysim::CameraRefusal::kStopped) return 0;
  const bool credentials = refusal == kysim::CameraRefusal::kCredentials;
  // The address as the profile makes it: it holds no credentials.
  const int status = credentials ? DADED_STATUS_LOGIN_REFUSED : DADED_STATUS_UNREACHABLE;
  *said = std::string(name) + " (" + address + "): " + why + "; the login answers " +
          std::to_string(status) + " (channel 1's main stream, " + open.address.url + ")";
  KY_TELL(kWarn, "camera", "%s", said->c_str());
  return status;
}

void CameraRefusals::Refuse(const char* what) {
  // For the caller's word on the request that asked for it.
  kyplat::NoteDeviceWhy(std::strcmp(what, "record search") == 0
                            ? "a camera over RTSP has no recordings to search"
                            : std::string(what) + " refused: a camera over RTSP offers none");
  std::lock_guard lock(mu_);
  if (!said_.insert(what).second) return;
  KY_LOG(kInfo, "camera", "%s (%s): %s refused: a camera over RTSP offers none",
         login_.deviceName.c_str(), login_.address.c_str(), what);
}

// The camera's side of a stream: its thread's state, shared with the
// stream, which may go first.
struct CameraStream::Reader {
  std::mutex mu;
  std::condition_variable changed;
  std::atomic<bool> stop{false};

  void Stop() {
    {
      std::lock_guard lock(mu);
      stop = true;
    }
    changed.notify_all();
  }
  // Waits that long unless stopped first; false when stopped.
  bool Wait(std::chrono::steady_clock::duration span) {
    std::unique_lock lock(mu);
    return !changed.wait_for(lock, span, [&] { return stop.load(); });
  }
};

namespace {

// The frame as the data callback hands it on: the header, the stream's
// configuration on a key frame, the camera's bytes.
std::vector<std::uint8_t> CameraFrame(const CameraStreamStart& start,
                                      const kysim::CameraStreamInfo& info,
                                      const kysim::CameraPacket& packet, std::uint32_t number,
                                      std::uint32_t session) {
  const std::size_t config = packet.key ? info.config.size() : 0;
  if (packet.size > UINT32_MAX - DADED_CAMERA_FRAME_HEADER_SIZE - config) return {};
  DaDedCameraFrameHeader header{};
  header.magic = DADED_CAMERA_FRAME_MAGIC;
  header.headerSize = DADED_CAMERA_FRAME_HEADER_SIZE;
  header.streamType = start.streamType;
  header.keyFrame = packet.key ? 1 : 0;
  header.channel = start.channel;
  header.width = static_cast<std::uint16_t>(std::clamp(info.width, 0, 65535));
  header.height = static_cast<std::uint16_t>(std::clamp(info.height, 0, 65535));
  header.timeStampMs = WallClockMs();
  header.frameNumber = number;
  header.payloadLength = static_cast<std::uint32_t>(config + packet.size);
  header.codec = kysim::CodecEntryOf(info.codec).frameCodec;
  header.reorder = static_cast<std::uint8_t>(std::clamp(info.reorder, 0, 255));
  header.configLength = static_cast<std::uint32_t>(config);
  header.ptsUs = packet.ptsUs;
  header.dtsUs = packet.dtsUs;
  header.frameRateMilli = info.frameRateMilli;
  header.session = session;
  std::vector<std::uint8_t> frame(sizeof header + header.payloadLength);
  std::memcpy(frame.data(), &header, sizeof header);
  if (config > 0) std::memcpy(frame.data() + sizeof header, info.config.data(), config);
  std::memcpy(frame.data() + sizeof header + config, packet.data, packet.size);
  return frame;
}

// Sessions are numbered across the process (never 0): the player names the
// one whose pictures it refuses by its number.
std::uint32_t NextSessionNumber() {
  static std::atomic<std::uint32_t> last{0};
  std::uint32_t number = ++last;
  while (number == 0) number = ++last;
  return number;
}

// The reader's thread: sessions with the camera, one after another, until
// the stream stops. It never calls back; what it reads goes to the stream
// while there is one.
void ReadCamera(const std::shared_ptr<CameraStream::Reader>& reader,
                const std::weak_ptr<CameraStream>& stream, const CameraStreamStart& start) {
  const auto feed = [&](CameraStream::Item item) {
    if (auto s = stream.lock()) s->Feed(std::move(item));
  };
  const kysim::Codecs* codecs = kysim::LoadCodecs();
  std::chrono::steady_clock::duration backoff = std::chrono::seconds(1);
  std::uint32_t frames = 0;
  // What the player refused last: the same stream again is refused at once.
  std::string refusedWhy;
  kysim::CameraStreamInfo refused;
  while (!reader->stop) {
    kysim::CameraRefusal refusal = kysim::CameraRefusal::kUnreachable;
    std::unique_ptr<kysim::CameraSession> session;
    std::string why = "the video module is missing: " + kysim::CodecsError();
    if (codecs) {
      kysim::CameraOpen open;
      open.address = {start.url, start.camera.user, start.camera.password, start.tcp};
      open.limitMs = kCameraAnswerMs;
      open.stop = [&reader] { return reader->stop.load(); };
      open.why = &why;
      session.reset(codecs->openCamera(open, &refusal));
    }
    if (session) {
      const std::uint32_t number = NextSessionNumber();
      feed({CameraStream::Event::kOpened, {}, false, "", true});
      kysim::CameraPacket packet;
      for (;;) {
        if (reader->stop) break;
        if (!session->Read(&packet)) {
          why = session->Why();
          break;
        }
        const kysim::CameraStreamInfo& info = session->Info();
        if (kysim::PictureTooLarge(info.width, info.height)) {
          why = kysim::TooLargeWhy(info.width, info.height);
          break;
        }
        if (!refusedWhy.empty() && !info.config.empty() && info.config == refused.config &&
            info.width == refused.width && info.height == refused.height) {
          why = refusedWhy;
          break;
        }
        if (codecs->takeSessionRefusal(number, &why)) {
          refusedWhy = why;
          refused = info;
          break;
        }
        backoff = std::chrono::seconds(1);
        feed({CameraStream::Event::kFrame, CameraFrame(start, info, packet, frames++, number),
              packet.key, "", true});
      }
      session.reset();
    }
    if (reader->stop) break;
    // A codec none of ours stays so: said once, not tried again.
    const bool final = refusal == kysim::CameraRefusal::kCodec;
    feed({CameraStream::Event::kLost, {}, false, why, !final});
    if (final || !reader->Wait(backoff)) break;
    backoff = std::min<std::chrono::steady_clock::duration>(backoff * 2, kCameraRetryMax);
  }
}

// Frames that may wait for the stream's thread, and their bytes; beyond,
// the frames up to the next key frame are left out (the ones after need what
// a gap lost).
constexpr std::size_t kMaxWaitingFrames = 100;
constexpr std::size_t kMaxWaitingBytes = 64u << 20;

}  // namespace

CameraStream::CameraStream(CameraStreamStart start)
    : LiveStream(start.handle, start.login),
      start_(std::move(start)),
      reader_(std::make_shared<Reader>()) {}

CameraStream::~CameraStream() { reader_->Stop(); }

void CameraStream::Interrupt() { reader_->Stop(); }

void CameraStream::Feed(Item item) {
  std::lock_guard lock(mu_);
  if (stopping_) return;
  if (item.event == Event::kFrame) {
    if (skipping_ && !item.key) return;
    skipping_ = frames_ >= kMaxWaitingFrames || frameBytes_ + item.frame.size() > kMaxWaitingBytes;
    if (skipping_) return;
    ++frames_;
    frameBytes_ += item.frame.size();
  }
  items_.push_back(std::move(item));
  changed_.notify_all();
}

void CameraStream::OnStopping() {
  statuses_.clear();
  items_.clear();
  frames_ = 0;
  frameBytes_ = 0;
  reader_->Stop();
}

bool CameraStream::TakeNext(Clock::time_point*) {
  if (!readerStarted_) {
    readerStarted_ = true;
    // The reader keeps its own copy of what it needs: the stream may go
    // before it ends.
    const bool started = kysim::CallbackThread::StartDetached(
        [reader = reader_,
         stream = std::weak_ptr<CameraStream>(
             std::static_pointer_cast<CameraStream>(shared_from_this())),
         start = start_] { ReadCamera(reader, stream, start); },
        true);
    if (!started) items_.push_back({Event::kLost, {}, false, "no thread could be started", false});
  }
  if (!statuses_.empty()) {
    takenStatus_ = true;
    takenCode_ = statuses_.front();
    statuses_.pop_front();
    return true;
  }
  if (items_.empty()) return false;
  takenStatus_ = false;
  taken_ = std::move(items_.front());
  items_.pop_front();
  if (taken_.event == Event::kFrame) {
    --frames_;
    frameBytes_ -= taken_.frame.size();
    CountBytes(taken_.frame.size());
  }
  return true;
}

void CameraStream::RunTaken() {
  try {
    if (takenStatus_) {
      Status(takenCode_);
    } else {
      Deliver(taken_);
    }
  } catch (...) {
    // A throwing callback must not end the stream's thread.
    kyplat::LogCaught("camera");
  }
  taken_.frame = {};
}

void CameraStream::Status(int code) {
  if (start_.status) start_.status(code, start_.user);
}

void CameraStream::Deliver(Item& item) {
  const char* name = start_.camera.deviceName.c_str();
  const char* address = start_.camera.address.c_str();
  switch (item.event) {
    case Event::kOpened:
      // Back after a loss: the page hears the stream start again.
      if (lostReported_) Status(DADED_STREAM_STATUS_CONNECTING);
      playingReported_ = false;
      return;
    case Event::kFrame:
      if (!playingReported_) {
        playingReported_ = true;
        if (lostReported_)
          KY_TELL(kInfo, "camera", "%s (%s): channel %u %s stream is back", name, address,
                  start_.channel + 1, start_.streamName);
        lostReported_ = false;
        Status(DADED_STREAM_STATUS_PLAYING);
      }
      // Live data: the callback's answer is not used.
      if (start_.data && !item.frame.empty())
        start_.data(item.frame.data(), static_cast<unsigned>(item.frame.size()), start_.user);
      return;
    case Event::kLost:
      // Said once, however often the camera is tried until it is back.
      if (lostReported_) return;
      lostReported_ = true;
      KY_TELL(kWarn, "camera", "%s (%s): channel %u %s stream lost (203): %s; %s", name, address,
              start_.channel + 1, start_.streamName, item.why.c_str(),
              item.again ? "trying again" : "not tried again");
      // The player first, in order with the frames, then the page.
      DaDedCameraFrameHeader notice{};
      notice.magic = DADED_CAMERA_FRAME_MAGIC;
      notice.headerSize = DADED_CAMERA_FRAME_HEADER_SIZE;
      notice.streamType = start_.streamType;
      notice.channel = start_.channel;
      notice.timeStampMs = WallClockMs();
      notice.flags = DADED_CAMERA_LOST;
      if (start_.data) start_.data(&notice, sizeof notice, start_.user);
      Status(DADED_STREAM_STATUS_LOST);
      return;
  }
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
  CountBytes(0);
  return lastSecondBytes_ * 8;
}

}  // namespace daded_standin
