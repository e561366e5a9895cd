// A live stream handle of DaDedStartPreview: a simulated device's stream or
// a real camera's, each on its own thread (kysim::CallbackThread) with the
// stop rule of the library.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/daded/DaDed.h"
#include "platform/sim/callback_thread.h"

namespace daded_standin {

class LiveStream : public kysim::CallbackThread {
 public:
  // The thread's first callback reports DADED_STREAM_STATUS_CONNECTING.
  LiveStream(DaDedHandle handle, DaDedHandle login) : handle_(handle), login_(login) {
    statuses_.push_back(DADED_STREAM_STATUS_CONNECTING);
  }

  DaDedHandle handle() const { return handle_; }
  DaDedHandle login() const { return login_; }

  // A status for the stream's status callback, after those waiting.
  void QueueStatus(int code) {
    std::lock_guard lock(mu_);
    if (stopping_) return;
    statuses_.push_back(code);
    changed_.notify_all();
  }
  // Test pacing: frames to send now; whether frames wait for steps. A
  // camera sends as it is sent to and ignores both.
  virtual void Step(int frames) = 0;
  virtual void SetManualPacing(bool manual) = 0;
  // Bits per second, as DaDedGetPreviewBitRate answers.
  virtual std::uint64_t BitRate() = 0;
  // A stop follows: waits on the network give up now, so that stopping many
  // streams waits for them together, not one after another.
  virtual void Interrupt() {}

 protected:
  // A stream's thread does nothing after its callbacks: a stop (a logout of
  // many panes) waits for none of them to end.
  bool StopLeavesThread() const override { return true; }

  std::deque<int> statuses_;  // under mu_: the status callbacks waiting

 private:
  const DaDedHandle handle_;
  const DaDedHandle login_;
};

}  // namespace daded_standin
