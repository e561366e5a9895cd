// A real camera behind a device profile ("rtsp", platform/daded/profiles/
// README.md): where its streams are, the login's check against the camera,
// and its live streams. The RTSP client is FFmpeg's, in the codecs module
// (platform/sim/codecs.h), loaded at the first camera.
//
// The user name and password of a login go to the camera only: they are
// kept in memory for its streams and never written anywhere, and a camera
// is named in the log by its profile and address alone.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <json/value.h>

#include "platform/daded/DaDed.h"
#include "platform/daded/camera_profile.h"
#include "platform/daded/live_stream.h"
#include "platform/sim/codecs.h"

namespace daded_standin {

// Who a camera is in the log and in its streams.
struct CameraLogin {
  std::string deviceName;  // the profile's name
  std::string address;     // the login's address
  std::string user;
  std::string password;
};

// The login's check: the first channel's main stream, described with the
// login's credentials. DADED_STATUS_LOGGED_IN, DADED_STATUS_LOGIN_REFUSED
// (401, 403, a user name that cannot be sent) or DADED_STATUS_UNREACHABLE
// (nothing answered in kCameraAnswerMs, no stream there, anything else the
// camera refused or asked for that it may not have); 0 when stop was raised.
// Why it did not log in is told on standard error and in the log, and *why
// gets those words (empty for a login).
int CheckCameraLogin(const CameraProfile& camera, const CameraLogin& login,
                     const std::atomic<bool>& stop, std::string* why);

// How long a camera may keep silent: an open or a frame that takes longer
// counts as the camera not answering, its stream as lost.
constexpr unsigned kCameraAnswerMs = 5000;
// The longest wait between two tries of a lost stream.
constexpr std::chrono::seconds kCameraRetryMax{30};
// How long the library's end waits for the readers of stopped streams.
constexpr unsigned kCameraReaderEndMs = 500;

// The requests a real camera does not offer through RTSP are refused at
// once; each is said once per connection, with its reason, in the log.
class CameraRefusals {
 public:
  explicit CameraRefusals(CameraLogin login) : login_(std::move(login)) {}
  void Refuse(const char* what);

 private:
  const CameraLogin login_;
  std::mutex mu_;
  std::set<std::string> said_;
};

struct CameraStreamStart {
  DaDedHandle handle = 0;
  DaDedHandle login = 0;
  std::uint32_t channel = 0;
  std::uint8_t streamType = 0;
  std::string url;
  const char* streamName = "main";  // which of the profile's addresses url is
  bool tcp = true;
  CameraLogin camera;
  DaDedStreamDataCallback data = nullptr;
  DaDedStreamStatusCallback status = nullptr;
  void* user = nullptr;
};

// One live stream of a camera. Its thread reports 201 at once and 202
// before the first frame, then hands every frame to the data callback as
// the camera sent it (sim_frame.h's camera frames). The camera itself is
// read on a thread of its own (the reader), which opens the RTSP session
// and reads the frames and never calls back: a stop waits for no network.
// When the camera stops sending (the session ends, breaks, or nothing comes
// for kCameraAnswerMs) the stream sends the loss notice and 203, and the
// reader tries again by itself at growing intervals up to kCameraRetryMax
// (a stream in a codec none of ours is not tried again); once the camera is
// back the stream reports 201 and 202 again. A stopped
// stream's reader ends by itself within a few tenths of a second; the
// library's release waits for it.
class CameraStream final : public LiveStream {
 public:
  explicit CameraStream(CameraStreamStart start);
  ~CameraStream() override;

  void Step(int) override {}
  void SetManualPacing(bool) override {}
  std::uint64_t BitRate() override;
  void Interrupt() override;

  // What the reader hands over.
  enum class Event { kOpened, kFrame, kLost };
  struct Item {
    Event event = Event::kFrame;
    std::vector<std::uint8_t> frame;  // a whole camera frame
    bool key = false;
    std::string why;    // of a loss
    bool again = true;  // a loss the reader tries again after
  };
  // Also when stopping (then dropped).
  void Feed(Item item);
  // The reader's state, which it shares with the stream.
  struct Reader;

 protected:
  bool TakeNext(Clock::time_point* wakeAt) override;
  bool HasPending() const override { return !statuses_.empty() || !items_.empty(); }
  void OnStopping() override;
  void RunTaken() override;

 private:
  void Deliver(Item& item);
  void Status(int code);
  void CountBytes(std::size_t bytes);  // mu_ held

  const CameraStreamStart start_;
  const std::shared_ptr<Reader> reader_;

  // Under mu_.
  std::deque<Item> items_;
  std::size_t frames_ = 0;  // of the items
  std::size_t frameBytes_ = 0;
  bool skipping_ = false;  // frames left out up to the next key frame
  bool readerStarted_ = false;
  std::deque<std::pair<Clock::time_point, std::size_t>> lastSecond_;
  std::uint64_t lastSecondBytes_ = 0;

  // The thread's own.
  bool takenStatus_ = false;
  int takenCode_ = 0;
  Item taken_;
  bool playingReported_ = false;
  bool lostReported_ = false;
};

}  // namespace daded_standin
