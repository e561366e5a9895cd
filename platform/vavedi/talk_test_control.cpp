// The exported test-control functions of talk audio.
#include "platform/vavedi/VaVediTestControl.h"

#include "platform/vavedi/talk_registry.h"

using vavedi_standin::TalkRegistry;

extern "C" {

void VaVediTestSetTalkManualPacing(int on) {
  try {
    TalkRegistry::Get().SetManualPacing(on != 0);
  } catch (...) {
  }
}

// Counts of zero or less step nothing and return 0; otherwise the number of captures stepped,
// instance 0 meaning every capture.
int VaVediTestStepTalk(VaVediHandle instance, int chunks) {
  try {
    return chunks > 0 ? TalkRegistry::Get().Step(instance, chunks) : 0;
  } catch (...) {
    return 0;
  }
}

// 0 when the instance has neither a running nor a stopping capture, or the wait times out.
int VaVediTestWaitTalkIdle(VaVediHandle instance, unsigned int timeoutMs) {
  const auto capture = TalkRegistry::Get().FindCapture(instance);
  return capture && capture->WaitIdle(timeoutMs) ? 1 : 0;
}

int VaVediTestHoldTalkCallbacks(VaVediHandle instance, int count) {
  const auto capture = TalkRegistry::Get().FindCapture(instance);
  if (!capture) return 0;
  capture->HoldCallbacks(count);
  return 1;
}

int VaVediTestWaitTalkHeld(VaVediHandle instance, unsigned int timeoutMs) {
  const auto capture = TalkRegistry::Get().FindCapture(instance);
  return capture && capture->WaitHeld(timeoutMs) ? 1 : 0;
}

int VaVediTestReleaseTalkHeld(VaVediHandle instance) {
  const auto capture = TalkRegistry::Get().FindCapture(instance);
  return capture && capture->ReleaseHeld() ? 1 : 0;
}

// Reaches a capture while its Stop waits, since FindCapture falls back to the one in `stopping`.
int VaVediTestWaitTalkStopWaiting(VaVediHandle instance, unsigned int timeoutMs) {
  const auto capture = TalkRegistry::Get().FindCapture(instance);
  return capture && capture->WaitStopWaiting(timeoutMs) ? 1 : 0;
}

// *out is zeroed first, so fields with no TalkState match read 0; the counts include the running
// capture. A null out still returns 1 when a record exists.
int VaVediTestGetTalkInfo(VaVediHandle instance, VaVediTestTalkInfo* out) {
  try {
    vavedi_standin::TalkState state;
    if (!TalkRegistry::Get().Describe(instance, &state)) return 0;
    if (out) {
      *out = VaVediTestTalkInfo{};
      out->capturing = state.capturing ? 1 : 0;
      out->callback = state.callback;
      out->user = state.user;
      out->format = state.format;
      out->chunksDelivered = state.captured.chunksDelivered;
      out->bytesDelivered = state.captured.bytesDelivered;
      out->framesPlayed = state.framesPlayed;
      out->bytesPlayed = state.bytesPlayed;
    }
    return 1;
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
