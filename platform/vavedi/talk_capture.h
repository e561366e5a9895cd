// The microphone of one talk instance: its own thread captures PCM chunks
// at a fixed pace (or only when stepped under manual pacing) and hands each
// to the registered callback. A stop waits for a callback in progress,
// except when it comes from inside that callback (then it returns at once
// and that callback is the last one).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/vavedi/VaVedi.h"

namespace vavedi_standin {

struct TalkCaptureCounters {
  std::uint64_t chunksDelivered = 0;
  std::uint64_t bytesDelivered = 0;
};

class TalkCapture : public std::enable_shared_from_this<TalkCapture> {
 public:
  using Clock = std::chrono::steady_clock;

  TalkCapture(VaVediDualTalkCallback callback, void* user, bool manualPacing);
  ~TalkCapture();
  TalkCapture(const TalkCapture&) = delete;
  TalkCapture& operator=(const TalkCapture&) = delete;

  void Start();
  void Stop();
  // Chunks captured with no callback are dropped.
  void SetCallback(VaVediDualTalkCallback callback, void* user);
  void SetManualPacing(bool manual);
  void Step(int chunks);
  TalkCaptureCounters Counters();

  // Test control.
  bool WaitIdle(unsigned timeoutMs);  // no step waiting and no callback running
  void HoldCallbacks(int count);      // the next count callbacks stop before the user function
  bool WaitHeld(unsigned timeoutMs);
  bool ReleaseHeld();
  void ReleaseAllHolds();
  bool WaitStopWaiting(unsigned timeoutMs);

 private:
  void Run();
  // mu_ held: whether a chunk is due now; sets *wakeAt when one will be.
  bool TakeDue(Clock::time_point* wakeAt);

  std::mutex mu_;
  std::condition_variable changed_;
  VaVediDualTalkCallback callback_;
  void* user_;
  bool manual_;
  bool started_ = false;
  bool stopping_ = false;
  bool finished_ = false;
  bool joining_ = false;   // a stop call joins the thread
  bool detached_ = false;  // stopped from inside its own callback
  bool inCallback_ = false;
  long long steps_ = 0;
  Clock::time_point nextDue_;
  std::uint32_t nextChunk_ = 0;
  int holdArmed_ = 0;
  bool held_ = false;
  bool release_ = false;
  int stopWaiters_ = 0;
  TalkCaptureCounters counters_;

  std::thread thread_;
  std::thread::id threadId_;
  std::vector<char> chunk_;  // the thread's own
};

}  // namespace vavedi_standin
