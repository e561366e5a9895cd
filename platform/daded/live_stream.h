// A live stream handle of DaDedStartPreview: a simulated device's stream or
// a real camera's, each on its own thread (kysim::CallbackThread) with the
// stop rule of the library.
#pragma once

#include <cstdint>

#include "platform/daded/DaDed.h"
#include "platform/sim/callback_thread.h"

namespace daded_standin {

class LiveStream : public kysim::CallbackThread {
 public:
  LiveStream(DaDedHandle handle, DaDedHandle login) : handle_(handle), login_(login) {}

  DaDedHandle handle() const { return handle_; }
  DaDedHandle login() const { return login_; }

  // A status for the stream's status callback, after those waiting.
  virtual void QueueStatus(int code) = 0;
  // Test pacing: frames to send now; whether frames wait for steps. A
  // camera sends as it is sent to and ignores both.
  virtual void Step(int frames) = 0;
  virtual void SetManualPacing(bool manual) = 0;
  // Bits per second, as DaDedGetPreviewBitRate answers.
  virtual std::uint64_t BitRate() = 0;
  // A stop follows: waits on the network give up now, so that stopping many
  // streams waits for them together, not one after another.
  virtual void Interrupt() {}

 private:
  const DaDedHandle handle_;
  const DaDedHandle login_;
};

}  // namespace daded_standin
