// One two-way talk handle: its own thread sends the device's audio, one
// frame at a fixed pace, or only when stepped under manual pacing, and it
// counts what the client sends to the device.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/daded/DaDed.h"
#include "platform/sim/callback_thread.h"

namespace daded_standin {

struct TalkCounters {
  std::uint64_t framesSent = 0;  // device audio delivered to the callback
  std::uint64_t bytesSent = 0;
  std::uint64_t sendCalls = 0;  // DaDedSendDualtalkData taken
  std::uint64_t bytesReceived = 0;
};

class SimulatedTalk : public kysim::CallbackThread {
 public:
  SimulatedTalk(DaDedHandle handle, DaDedHandle login, DaDedTalkDataCallback callback, void* user,
                bool manualPacing);

  DaDedHandle handle() const { return handle_; }
  DaDedHandle login() const { return login_; }

  // Audio from the client; false once the stop has begun.
  bool Receive(unsigned int length);
  // Frames to send now, on top of the paced ones.
  void Step(int frames);
  void SetManualPacing(bool manual);
  TalkCounters Counters();

 protected:
  bool TakeNext(Clock::time_point* wakeAt) override;
  bool HasPending() const override { return steps_ > 0; }
  void OnStopping() override { steps_ = 0; }
  void RunTaken() override;

 private:
  const DaDedHandle handle_;
  const DaDedHandle login_;
  const DaDedTalkDataCallback callback_;
  void* const user_;

  bool manual_;
  long long steps_ = 0;
  Clock::time_point nextDue_;
  std::uint32_t nextFrame_ = 0;
  TalkCounters counters_;

  std::uint32_t taken_ = 0;          // the thread's own
  std::vector<std::uint8_t> frame_;  // the thread's own
};

}  // namespace daded_standin
