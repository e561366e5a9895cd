// Talk audio of the play instances of kind 3: the microphone capture
// started by VaVediStartDualTalk, the callback it calls, and the device
// audio those instances play. Records are kept until the reset, so tests
// can read what a talk did after it ended.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/vavedi/VaVedi.h"
#include "platform/vavedi/talk_capture.h"

namespace vavedi_standin {

struct TalkState {
  bool capturing = false;
  VaVediDualTalkCallback callback = nullptr;
  void* user = nullptr;
  VaVediTalkFormat format{};
  TalkCaptureCounters captured;  // over every capture of the instance
  std::uint64_t framesPlayed = 0;
  std::uint64_t bytesPlayed = 0;
};

class TalkRegistry {
 public:
  static TalkRegistry& Get();

  // VAVEDI_OK or VAVEDI_E_FAIL (no talk instance, no format). Starting a
  // capture that runs changes nothing.
  int Start(VaVediHandle instance, const VaVediTalkFormat* format);
  // Returns once no microphone callback of the instance can run (except
  // from inside one). Fails only for an instance that does not exist.
  int Stop(VaVediHandle instance);
  int Register(VaVediHandle instance, VaVediDualTalkCallback callback, void* user);
  // Device audio for the loudspeaker; any thread.
  int Play(VaVediHandle instance, const void* data, unsigned int length);
  // After the instance was taken out of the library: its capture stops.
  void Forget(VaVediHandle instance);
  void StopAll();

  // Test control.
  void SetManualPacing(bool manual);
  int Step(VaVediHandle instance, int chunks);                      // 0: every capture
  std::shared_ptr<TalkCapture> FindCapture(VaVediHandle instance);  // also while stopping
  bool Describe(VaVediHandle instance, TalkState* out);
  void Reset();  // stops every capture, forgets the records, real-time pacing

 private:
  struct Record {
    TalkState state;
    std::shared_ptr<TalkCapture> capture;   // while capturing
    std::shared_ptr<TalkCapture> stopping;  // while its stop waits
  };

  static bool IsTalkInstance(VaVediHandle instance);
  void StopCapture(VaVediHandle instance, std::shared_ptr<TalkCapture> capture);
  std::vector<std::pair<VaVediHandle, std::shared_ptr<TalkCapture>>> TakeAllLocked();

  std::mutex mu_;
  bool manualPacing_ = false;
  std::map<VaVediHandle, Record> records_;
};

}  // namespace vavedi_standin
