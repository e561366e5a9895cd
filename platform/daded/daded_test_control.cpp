// The exported test-control functions of the simulated DaDed.
#include "platform/daded/DaDedTestControl.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "platform/daded/call_log.h"
#include "platform/daded/library_state.h"
#include "platform/daded/param_store.h"
#include "platform/daded/ptz_commands.h"
#include "platform/daded/simulated_log.h"
#include "platform/sim/callback_thread.h"
#include "platform/sim/codecs.h"

namespace {

using daded_standin::CallLog;
using daded_standin::LibraryState;

// Copies at most size - 1 bytes and always terminates the result. For example, "abcdef" into size
// 4 gives "abc". A null buffer or zero size writes nothing.
void CopyText(const std::string& text, char* buffer, unsigned size) {
  if (buffer == nullptr || size == 0) return;
  const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// Any exception thrown by body becomes the failure value, so nothing is thrown out of the exported
// C functions.
template <class T, class Body>
T Guarded(T failure, Body&& body) {
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

}  // namespace

extern "C" {

void DaDedTestReset(void) {
  // The library state is reset first, which stops every handle before the call log and stores it
  // would still write to are cleared.
  Guarded(0, [] {
    LibraryState::Get().Reset();
    CallLog::Get().Reset();
    daded_standin::ParamStore::Get().Reset();
    daded_standin::PtzCommands::Get().Reset();
    daded_standin::LogStore::Get().Reset();
    kysim::SetCodecsPath("");
    kysim::CallbackThread::SetDiskWait(0);
    return 0;
  });
}

int DaDedTestIsInitialized(void) { return LibraryState::Get().initialized() ? 1 : 0; }

int DaDedTestOpenHandleCount(void) { return LibraryState::Get().OpenCount(); }

int DaDedTestAddProfile(const char* jsonText, char* error, unsigned int errorSize) {
  // The error buffer is written on success too, with the store's message; a null text is reported
  // as "no text" without reaching the store.
  return Guarded(0, [&] {
    std::string message;
    const bool added =
        jsonText != nullptr && LibraryState::Get().profiles().Add(jsonText, "", &message);
    CopyText(jsonText == nullptr ? "no text" : message, error, errorSize);
    return added ? 1 : 0;
  });
}

int DaDedTestRemoveProfile(const char* name) {
  return Guarded(0, [&] { return name && LibraryState::Get().profiles().Remove(name) ? 1 : 0; });
}

int DaDedTestLoadProfileFolder(const char* folder) {
  return Guarded(0, [&] { return folder ? LibraryState::Get().profiles().LoadFolder(folder) : 0; });
}

int DaDedTestGetProfileJson(const char* name, char* buffer, unsigned int size) {
  // Returns the full length, not the copied one, so a caller can tell it was cut. For example, a
  // 500-byte profile with size 100 copies 99 bytes and returns 500. Returns -1 for a null or
  // unknown name.
  return Guarded(-1, [&] {
    const auto text = name ? LibraryState::Get().profiles().JsonOf(name) : std::nullopt;
    if (!text) return -1;
    CopyText(*text, buffer, size);
    return static_cast<int>(text->size());
  });
}

int DaDedTestOpenStreamCount(void) { return LibraryState::Get().StreamCount(); }

int DaDedTestInjectStatus(DaDedHandle handle, int code) {
  // Logins are tried before streams; only open handles are accepted, so one whose stop has begun
  // yields 0.
  return Guarded(0, [&] {
    LibraryState& state = LibraryState::Get();
    if (auto connection = state.Find(handle)) {
      connection->QueueStatus(code);
      return 1;
    }
    auto stream = state.FindOpenStream(handle);
    if (!stream) return 0;
    stream->QueueStatus(code);
    return 1;
  });
}

int DaDedTestInjectReport(DaDedHandle login, int type, const void* data, unsigned int length) {
  return Guarded(0, [&] {
    auto connection = LibraryState::Get().Find(login);
    // Null data is accepted only with length 0, which queues an empty message.
    if (!connection || (data == nullptr && length != 0)) return 0;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    connection->QueueMessage(type, std::vector<std::uint8_t>(bytes, bytes + length));
    return 1;
  });
}

int DaDedTestWaitIdle(DaDedHandle handle, unsigned int timeoutMs) {
  return Guarded(0, [&] {
    // FindAnyThread also finds handles whose stop is in progress, so a test can wait on a handle
    // it is stopping.
    auto thread = LibraryState::Get().FindAnyThread(handle);
    return thread && thread->WaitIdle(timeoutMs) ? 1 : 0;
  });
}

int DaDedTestHoldCallbacks(DaDedHandle handle, int count) {
  return Guarded(0, [&] {
    // Only open handles can be held, whereas waiting and releasing also reach handles already
    // stopping.
    auto thread = LibraryState::Get().FindOpenThread(handle);
    if (!thread) return 0;
    thread->HoldCallbacks(count);
    return 1;
  });
}

int DaDedTestWaitHeld(DaDedHandle handle, unsigned int timeoutMs) {
  return Guarded(0, [&] {
    auto thread = LibraryState::Get().FindAnyThread(handle);
    return thread && thread->WaitHeld(timeoutMs) ? 1 : 0;
  });
}

int DaDedTestReleaseHeld(DaDedHandle handle) {
  return Guarded(0, [&] {
    auto thread = LibraryState::Get().FindAnyThread(handle);
    return thread && thread->ReleaseHeld() ? 1 : 0;
  });
}

int DaDedTestWaitStopWaiting(DaDedHandle handle, unsigned int timeoutMs) {
  return Guarded(0, [&] {
    auto thread = LibraryState::Get().FindAnyThread(handle);
    return thread && thread->WaitStopWaiting(timeoutMs) ? 1 : 0;
  });
}

void DaDedTestSetManualPacing(int on) {
  Guarded(0, [&] {
    LibraryState::Get().SetManualPacing(on != 0);
    return 0;
  });
}

int DaDedTestStepStreams(DaDedHandle handle, int frames) {
  return Guarded(0,
                 [&] { return frames > 0 ? LibraryState::Get().StepStreams(handle, frames) : 0; });
}

void DaDedTestFailThreadStarts(int count) { kysim::CallbackThread::FailNextStarts(count); }

int DaDedTestWaitThreads(int atMost, unsigned int timeoutMs) {
  return Guarded(0,
                 [&] { return kysim::CallbackThread::WaitLiveThreads(atMost, timeoutMs) ? 1 : 0; });
}

void DaDedTestFailNext(const char* function, int count) {
  Guarded(0, [&] {
    // A null name or a count of 0 or less plans nothing.
    if (function != nullptr && count > 0) CallLog::Get().PlanFailure(function, count);
    return 0;
  });
}

int DaDedTestCallCount(const char* function) {
  return Guarded(0, [&] { return CallLog::Get().Count(function); });
}

int DaDedTestGetCall(const char* function, int index, DaDedTestCall* out) {
  return Guarded(0, [&] { return CallLog::Get().Find(function, index, out) ? 1 : 0; });
}

void DaDedTestClearCalls(void) {
  Guarded(0, [] {
    CallLog::Get().Clear();
    return 0;
  });
}

void DaDedTestKeepCallLog(int on) { CallLog::Get().Keep(on != 0); }

uint64_t DaDedTestNextSequence(void) { return CallLog::Get().NextSequence(); }

}  // extern "C"

// ---- PTZ holds --------------------------------------------------------------

extern "C" {

void DaDedTestHoldPtz(int count) {
  Guarded(0, [&] {
    daded_standin::PtzCommands::Get().Hold(count);
    return 0;
  });
}

int DaDedTestWaitPtzHeld(unsigned int timeoutMs) {
  return Guarded(0, [&] { return daded_standin::PtzCommands::Get().WaitHeld(timeoutMs) ? 1 : 0; });
}

int DaDedTestReleasePtz(void) {
  return Guarded(0, [] { return daded_standin::PtzCommands::Get().ReleaseHeld() ? 1 : 0; });
}

}  // extern "C"
