// The exported test-control functions of the simulated VaVedi.
#include "platform/vavedi/VaVediTestControl.h"

#include <algorithm>
#include <cstring>

#include "platform/sim/callback_thread.h"
#include "platform/sim/codecs.h"
#include "platform/sim/test_card.h"
#include "platform/vavedi/picture_file.h"
#include "platform/vavedi/play_library.h"
#include "platform/vavedi/talk_registry.h"
#include "platform/vavedi/video_recording.h"
#include "platform/vavedi/view_state.h"

using vavedi_standin::PlayLibrary;

extern "C" {

// Test knobs go back to their defaults before the library, talk records and view states are
// cleared; the talk reset stops every microphone thread, so no capture survives into the next
// test.
void VaVediTestReset(void) {
  kysim::CallbackThread::FailNextStarts(0);
  vavedi_standin::SetSlowPictures(0);
  vavedi_standin::LocalRecorder::SetSpaceLeft(-1);
  vavedi_standin::SetSnapshotWait(0);
  kysim::SetCodecsPath("");
  PlayLibrary::Get().Reset();
  vavedi_standin::TalkRegistry::Get().Reset();
  vavedi_standin::ViewStates::Get().Reset();
}

int VaVediTestIsInitialized(void) { return PlayLibrary::Get().initialized() ? 1 : 0; }

// Returns the folder's full length, or -1 with no folder or on failure. It copies at most size - 1
// bytes and always terminates when size > 0. A 10-character folder with size 4 copies 3 bytes and
// returns 10, so a return of size or more means the copy was cut.
int VaVediTestGetInitFolder(char* buffer, unsigned int size) {
  try {
    const auto folder = PlayLibrary::Get().initFolder();
    if (!folder) return -1;
    if (buffer != nullptr && size > 0) {
      const std::size_t n = std::min<std::size_t>(folder->size(), size - 1);
      std::memcpy(buffer, folder->data(), n);
      buffer[n] = '\0';
    }
    return static_cast<int>(folder->size());
  } catch (...) {
    return -1;
  }
}

// The count of next callback-thread starts that fail; Reset passes 0.
void VaVediTestFailThreadStarts(int count) { kysim::CallbackThread::FailNextStarts(count); }

void VaVediTestSetSnapshotWait(unsigned int ms) { vavedi_standin::SetSnapshotWait(ms); }

// A null name or a count of zero or less plans nothing.
void VaVediTestFailNext(const char* function, int count) {
  try {
    if (function != nullptr && count > 0) PlayLibrary::Get().PlanFailure(function, count);
  } catch (...) {
  }
}

int VaVediTestCallCount(const char* function) { return PlayLibrary::Get().CallCount(function); }

// 1 when FindCall reports the entry found; 0 otherwise or on an exception.
int VaVediTestGetCall(const char* function, int index, VaVediTestCall* out) {
  try {
    return PlayLibrary::Get().FindCall(function, index, out) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

void VaVediTestClearCalls(void) { PlayLibrary::Get().ClearCalls(); }

void VaVediTestSetRecordSpace(int64_t bytes) { vavedi_standin::LocalRecorder::SetSpaceLeft(bytes); }

// 0 when the instance is unknown or the wait times out.
int VaVediTestWaitRecordWritten(VaVediHandle instance, unsigned int timeoutMs) {
  const auto found = PlayLibrary::Get().Find(instance);
  return found && found->recorder().WaitWritten(timeoutMs) ? 1 : 0;
}

// A timeout of 0 is raised to 1 ms before WaitAll.
int VaVediTestWaitRecordsClosed(unsigned int timeoutMs) {
  try {
    return vavedi_standin::RecordingsClosing::Get().WaitAll(std::max(timeoutMs, 1u)) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

void VaVediTestHoldRecordWriters(unsigned int ms) {
  vavedi_standin::VideoRecording::HoldWriters(ms);
}

void VaVediTestSlowRecordWriters(unsigned int ms) {
  vavedi_standin::VideoRecording::SlowWriters(ms);
}

void VaVediTestSlowPictures(unsigned int ms) { vavedi_standin::SetSlowPictures(ms); }

void VaVediTestSetRecordEndWait(unsigned int ms) {
  vavedi_standin::RecordingsClosing::Get().SetStuckAfter(ms);
}

void VaVediTestSetVideoModule(const char* path) {
  try {
    kysim::SetCodecsPath(path ? path : "");
  } catch (...) {
  }
}

int VaVediTestInstanceCount(void) { return PlayLibrary::Get().InstanceCount(); }

int VaVediTestInstanceKind(VaVediHandle instance) {
  const auto found = PlayLibrary::Get().Find(instance);
  return found ? found->kind() : 0;
}

// Returns 1 for a known instance even when volume is null; the value is written only through a
// non-null pointer.
int VaVediTestInstanceVolume(VaVediHandle instance, int* volume) {
  const auto found = PlayLibrary::Get().Find(instance);
  if (!found) return 0;
  if (volume) *volume = found->volume();
  return 1;
}

// 0 for an unknown instance or a null out, which is then left untouched.
int VaVediTestGetInstanceInfo(VaVediHandle instance, VaVediTestInstanceInfo* out) {
  const auto found = PlayLibrary::Get().Find(instance);
  if (!found || !out) return 0;
  found->Describe(out);
  return 1;
}

int VaVediTestClearPictureLatencies(VaVediHandle instance) {
  const auto found = PlayLibrary::Get().Find(instance);
  if (!found) return 0;
  found->ClearPictureLatencies();
  return 1;
}

int VaVediTestSetBufferCapacity(VaVediHandle instance, unsigned int frames) {
  const auto found = PlayLibrary::Get().Find(instance);
  if (!found) return 0;
  found->SetBufferCapacity(frames);
  return 1;
}

int VaVediTestWaitFramesDone(VaVediHandle instance, uint64_t count, unsigned int timeoutMs) {
  const auto found = PlayLibrary::Get().Find(instance);
  return found && found->WaitFramesDone(count, timeoutMs) ? 1 : 0;
}

int VaVediTestWaitStopWaiting(VaVediHandle instance, unsigned int timeoutMs) {
  const auto found = PlayLibrary::Get().FindEvenDying(instance);
  return found && found->WaitStopWaiting(timeoutMs) ? 1 : 0;
}

int VaVediTestPostNotice(VaVediHandle instance, int notice) {
  const auto found = PlayLibrary::Get().Find(instance);
  return found && found->PostNotice(notice) ? 1 : 0;
}

void VaVediTestSetRenderOff(int off) { PlayLibrary::Get().SetRenderOff(off != 0); }

void VaVediTestSetMovingPictures(int on) { vavedi_standin::SetMovingPictures(on != 0); }

// The clock is switched before WakeAll, so woken instances see the new setting.
void VaVediTestSetManualClock(int on) {
  vavedi_standin::SetManualWall(on != 0);
  PlayLibrary::Get().WakeAll();
}

// Moves the manual clock forward by ms first, then wakes every instance, so each sees the new
// time.
void VaVediTestAdvanceClock(unsigned int ms) {
  vavedi_standin::AdvanceManualWall(ms);
  PlayLibrary::Get().WakeAll();
}

// Only an instance whose sync() is non-null can tick; 0 for an unknown instance or one without a
// sync clock.
int VaVediTestTickClock(VaVediHandle instance) {
  try {
    const auto found = PlayLibrary::Get().Find(instance);
    const auto clock = found ? found->sync() : nullptr;
    if (!clock) return 0;
    clock->Schedule();
    return 1;
  } catch (...) {
    return 0;
  }
}

int VaVediTestWaitCaughtUp(VaVediHandle instance, unsigned int timeoutMs) {
  try {
    const auto found = PlayLibrary::Get().Find(instance);
    return found && found->WaitCaughtUp(timeoutMs) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

uint32_t VaVediTestCardColour(uint32_t channel) { return kysim::CardColour(channel); }

// A null rect is ignored; otherwise it receives left, top, right, bottom of the picture within the
// window.
void VaVediTestPictureRect(int windowWidth, int windowHeight, int pictureWidth, int pictureHeight,
                           int keepAspect, int rect[4]) {
  if (!rect) return;
  const RECT r =
      kysim::PictureRect(windowWidth, windowHeight, pictureWidth, pictureHeight, keepAspect != 0);
  rect[0] = r.left;
  rect[1] = r.top;
  rect[2] = r.right;
  rect[3] = r.bottom;
}

// rect is read as left, top, right, bottom; 0 for null arguments or when ReadCard fails, and out
// is then untouched.
int VaVediTestReadCard(const uint32_t* argb, int stride, const int rect[4], VaVediTestCard* out) {
  if (!rect || !out) return 0;
  kysim::CardCode code;
  if (!kysim::ReadCard(argb, stride, RECT{rect[0], rect[1], rect[2], rect[3]}, &code)) return 0;
  out->channel = code.channel;
  out->frameNumber = code.frameNumber;
  out->recorded = code.recorded ? 1 : 0;
  out->recordedTimeMs = code.recordedTimeMs;
  return 1;
}

}  // extern "C"
