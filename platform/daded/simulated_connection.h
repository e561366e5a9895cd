// One login handle: its own thread delivers the status and message
// callbacks, one at a time, in the order they were queued.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "platform/daded/DaDed.h"
#include "platform/daded/camera_device.h"
#include "platform/daded/device_profile.h"
#include "platform/sim/callback_thread.h"

namespace daded_standin {

struct ConnectionCallbacks {
  DaDedConnectStatusCallback status = nullptr;
  DaDedMessageCallback message = nullptr;  // null on the save-password path
  void* user = nullptr;
};

class SimulatedConnection : public kysim::CallbackThread {
 public:
  // profile: the device the login reached with the right credentials, or
  // null. The thread's first callback reports loginStatus; loginWhy, when
  // given, says first why it is no login (on standard error and in the log)
  // and goes to that callback (kyplat::NoteDeviceWhy). A camera's
  // profile comes with the login (camera): the thread first asks the camera
  // (CheckCameraLogin), and its first callback reports the answer.
  SimulatedConnection(DaDedHandle handle, ConnectionCallbacks callbacks,
                      std::shared_ptr<const DeviceProfile> profile, int loginStatus,
                      std::optional<CameraLogin> camera = std::nullopt, std::string loginWhy = "");

  DaDedHandle handle() const { return handle_; }
  bool CopyDeviceInfo(DaDedDeviceInfoRecord* out, unsigned size);
  // Runs a DaDedSimpleCmd; false when not logged in.
  bool Command(std::uint32_t mainCmd, std::uint32_t subCmd);
  // The device while logged in and not stopping, else null.
  std::shared_ptr<const DeviceProfile> LoggedInProfile();

  void QueueStatus(int code);
  void QueueMessage(int type, std::vector<std::uint8_t> data);

  // A camera's login, for its streams; nothing for a simulated device.
  const std::optional<CameraLogin>& camera() const { return camera_; }
  // True, once said in the log, when the device is a camera, which offers
  // `what` not: the call is refused at once.
  bool RefusedByCamera(const char* what);

 protected:
  bool TakeNext(Clock::time_point* wakeAt) override;
  bool HasPending() const override { return !queue_.empty(); }
  void OnStopping() override {
    queue_.clear();
    stop_ = true;  // a camera's check gives up
  }
  // A login that reached no device with these credentials can never log in:
  // it keeps a thread only while it has callbacks to deliver.
  bool EndsWhenIdle() const override { return profile_ == nullptr || refused_; }
  // Nothing follows its callbacks: a logout waits for none to end.
  bool StopLeavesThread() const override { return true; }
  void RunTaken() override;

 private:
  enum class Kind { kStatus, kMessage, kCameraCheck };
  struct Event {
    Kind kind = Kind::kStatus;
    int code = 0;  // status code or message type
    std::vector<std::uint8_t> data;
    std::string why;  // of a status: said before it
  };

  void ApplyStatus(int code);  // mu_ held
  // The status callback, with the words of why (said already) for it.
  void CallStatus(int code, const std::string& why);
  void Queue(Event event);

  const DaDedHandle handle_;
  const ConnectionCallbacks callbacks_;
  const std::shared_ptr<const DeviceProfile> profile_;
  const std::optional<CameraLogin> camera_;
  std::unique_ptr<CameraRefusals> refusals_;
  std::atomic<bool> stop_{false};

  std::deque<Event> queue_;
  Event taken_;  // the thread's own
  bool loggedIn_ = false;
  bool refused_ = false;  // the camera refused the login or did not answer
};

}  // namespace daded_standin
