// The microphone of one talk instance: its own thread captures PCM chunks
// at a fixed pace (or only when stepped under manual pacing) and hands each
// to the registered callback. A stop waits for a callback in progress,
// except when it comes from inside that callback (then it returns at once
// and that callback is the last one).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/sim/callback_thread.h"
#include "platform/vavedi/VaVedi.h"

namespace vavedi_standin {

struct TalkCaptureCounters {
  std::uint64_t chunksDelivered = 0;
  std::uint64_t bytesDelivered = 0;
};

// Start, Stop and the test control (WaitIdle: no step waiting and no callback
// running; HoldCallbacks: the next callbacks stop before the user function)
// come from kysim::CallbackThread.
class TalkCapture : public kysim::CallbackThread {
 public:
  TalkCapture(VaVediDualTalkCallback callback, void* user, bool manualPacing);

  // Chunks captured with no callback are dropped.
  void SetCallback(VaVediDualTalkCallback callback, void* user);
  void SetManualPacing(bool manual);
  void Step(int chunks);
  TalkCaptureCounters Counters();

 protected:
  bool TakeNext(Clock::time_point* wakeAt) override;
  bool HasPending() const override { return steps_ > 0; }
  void OnStopping() override { steps_ = 0; }
  void RunTaken() override;

 private:
  // mu_ held: whether a chunk is due now; sets *wakeAt when one will be.
  bool TakeDue(Clock::time_point* wakeAt);

  VaVediDualTalkCallback callback_;
  void* user_;
  bool manual_;
  long long steps_ = 0;
  Clock::time_point nextDue_;
  std::uint32_t nextChunk_ = 0;
  TalkCaptureCounters counters_;

  // Taken by TakeNext for RunTaken; the thread's own.
  VaVediDualTalkCallback takenCallback_ = nullptr;
  void* takenUser_ = nullptr;
  std::uint32_t takenChunk_ = 0;
  std::vector<char> chunk_;
};

}  // namespace vavedi_standin
