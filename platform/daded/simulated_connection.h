// One login handle: its own thread delivers the status and message
// callbacks, one at a time, in the order they were queued.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/daded/DaDed.h"
#include "platform/daded/device_profile.h"

namespace daded_standin {

struct ConnectionCallbacks {
  DaDedConnectStatusCallback status = nullptr;
  DaDedMessageCallback message = nullptr;  // null on the save-password path
  void* user = nullptr;
};

class SimulatedConnection : public std::enable_shared_from_this<SimulatedConnection> {
 public:
  // profile: the device the login reached with the right credentials, or null.
  SimulatedConnection(DaDedHandle handle, ConnectionCallbacks callbacks,
                      std::shared_ptr<const DeviceProfile> profile, int loginStatus);
  ~SimulatedConnection();
  SimulatedConnection(const SimulatedConnection&) = delete;
  SimulatedConnection& operator=(const SimulatedConnection&) = delete;

  // Starts the thread, which then reports the login status.
  void Start();
  // No callback runs after this returns, except when it is called on the
  // connection's own thread (inside a callback): then it returns at once and
  // that callback is the last one.
  void Stop();

  DaDedHandle handle() const { return handle_; }
  bool CopyDeviceInfo(DaDedDeviceInfoRecord* out, unsigned size);
  // Runs a DaDedSimpleCmd; false when not logged in.
  bool Command(std::uint32_t mainCmd, std::uint32_t subCmd);

  void QueueStatus(int code);
  void QueueMessage(int type, std::vector<std::uint8_t> data);

  // Test control.
  bool WaitIdle(unsigned timeoutMs);
  void HoldCallbacks(int count);
  bool WaitHeld(unsigned timeoutMs);
  bool ReleaseHeld();
  void ReleaseAllHolds();  // disarms too; before a reset stops the handle
  bool WaitStopWaiting(unsigned timeoutMs);

  // Waits until every connection thread that a stop from inside its own
  // callback left running has ended. No-op on a connection thread.
  static void WaitForDetachedThreads();

 private:
  struct Event {
    bool isStatus = true;
    int code = 0;  // status code or message type
    std::vector<std::uint8_t> data;
  };

  void Run();
  void Deliver(const Event& event);
  void ApplyStatus(int code);  // mu_ held
  void Queue(Event event);

  const DaDedHandle handle_;
  const ConnectionCallbacks callbacks_;
  const std::shared_ptr<const DeviceProfile> profile_;
  const int loginStatus_;

  std::mutex mu_;
  std::condition_variable changed_;
  std::deque<Event> queue_;
  bool started_ = false;
  bool stopping_ = false;
  bool joining_ = false;   // a stop call joins the thread
  bool detached_ = false;  // stopped from inside its own callback
  bool finished_ = false;  // the thread has left its loop
  bool inCallback_ = false;
  bool loggedIn_ = false;
  int holdArmed_ = 0;
  bool held_ = false;
  bool release_ = false;
  int stopWaiters_ = 0;
  std::thread thread_;
  std::thread::id threadId_;
};

}  // namespace daded_standin
