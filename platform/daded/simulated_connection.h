// One login handle: its own thread delivers the status and message
// callbacks, one at a time, in the order they were queued.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/daded/DaDed.h"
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
  // null. The thread's first callback reports loginStatus.
  SimulatedConnection(DaDedHandle handle, ConnectionCallbacks callbacks,
                      std::shared_ptr<const DeviceProfile> profile, int loginStatus);

  DaDedHandle handle() const { return handle_; }
  bool CopyDeviceInfo(DaDedDeviceInfoRecord* out, unsigned size);
  // Runs a DaDedSimpleCmd; false when not logged in.
  bool Command(std::uint32_t mainCmd, std::uint32_t subCmd);
  // The device while logged in and not stopping, else null.
  std::shared_ptr<const DeviceProfile> LoggedInProfile();

  void QueueStatus(int code);
  void QueueMessage(int type, std::vector<std::uint8_t> data);

 protected:
  bool TakeNext(Clock::time_point* wakeAt) override;
  bool HasPending() const override { return !queue_.empty(); }
  void OnStopping() override { queue_.clear(); }
  // A login that reached no device with these credentials can never log in:
  // it keeps a thread only while it has callbacks to deliver.
  bool EndsWhenIdle() const override { return profile_ == nullptr; }
  void RunTaken() override;

 private:
  struct Event {
    bool isStatus = true;
    int code = 0;  // status code or message type
    std::vector<std::uint8_t> data;
  };

  void ApplyStatus(int code);  // mu_ held
  void Queue(Event event);

  const DaDedHandle handle_;
  const ConnectionCallbacks callbacks_;
  const std::shared_ptr<const DeviceProfile> profile_;

  std::deque<Event> queue_;
  Event taken_;  // the thread's own
  bool loggedIn_ = false;
};

}  // namespace daded_standin
