/*
 * Keeps one Record per talk handle in a map guarded by mu_: the instance's TalkState, its running
 * capture, and the capture whose stop is in progress. Every stop path (Stop, Forget, StopAll,
 * Reset) moves the capture into `stopping` under the lock. It then calls StopCapture outside the
 * lock, which waits for the thread, adds its counters to state.captured and clears `stopping`.
 * Records outlive their captures, so Describe reports totals over every capture of an instance.
 */
#include "platform/vavedi/talk_registry.h"

#include <utility>

#include "platform/vavedi/play_library.h"

namespace vavedi_standin {

TalkRegistry& TalkRegistry::Get() {
  // Never destroyed: microphone threads may outlive static destruction.
  static TalkRegistry* registry = new TalkRegistry;
  return *registry;
}

// False for an unknown or destroyed handle as well as for any other kind.
bool TalkRegistry::IsTalkInstance(VaVediHandle instance) {
  auto found = PlayLibrary::Get().Find(instance);
  return found && found->kind() == VAVEDI_KIND_TALK;
}

int TalkRegistry::Start(VaVediHandle instance, const VaVediTalkFormat* format) {
  if (format == nullptr || !IsTalkInstance(instance)) return VAVEDI_E_FAIL;
  std::shared_ptr<TalkCapture> capture;
  {
    std::lock_guard lock(mu_);
    // Creates the record when neither Register nor Play made one. A capture already present also
    // covers one whose Start has not finished, so a second Start returns OK without a second
    // thread.
    Record& record = records_[instance];
    if (record.capture) return VAVEDI_OK;
    record.state.format = *format;
    record.state.capturing = true;
    // The capture takes the callback registered so far and the current pacing. It is put in the
    // record before the lock drops, so a Stop or Forget from now on can take it.
    capture =
        std::make_shared<TalkCapture>(record.state.callback, record.state.user, manualPacing_);
    record.capture = capture;
  }
  // A destroy takes the instance out of the library before it looks for its
  // capture: either that look finds this one, or this look finds it gone.
  if (!IsTalkInstance(instance)) {
    Forget(instance);
    return VAVEDI_E_FAIL;
  }
  // The capture is taken back only while the record still holds this very one; a Stop or Forget
  // that ran meanwhile has moved it to `stopping` and stops it itself.
  if (!capture->Start()) {
    std::lock_guard lock(mu_);
    auto it = records_.find(instance);
    if (it != records_.end() && it->second.capture == capture) {
      it->second.capture.reset();
      it->second.state.capturing = false;
    }
    return VAVEDI_E_FAIL;
  }
  return VAVEDI_OK;
}

// Stop runs without mu_ because it waits for a callback in progress, and a callback calling
// Register or Stop here would otherwise block on mu_ while Stop waits for it. Counters are read
// after Stop, so they hold every delivered chunk.
void TalkRegistry::StopCapture(VaVediHandle instance, std::shared_ptr<TalkCapture> capture) {
  if (!capture) return;
  capture->Stop();
  const TalkCaptureCounters counters = capture->Counters();
  std::lock_guard lock(mu_);
  auto it = records_.find(instance);
  if (it == records_.end()) return;
  it->second.state.captured.chunksDelivered += counters.chunksDelivered;
  it->second.state.captured.bytesDelivered += counters.bytesDelivered;
  // A later Start and Stop may have put a newer capture in `stopping`; only this capture's own
  // entry is cleared.
  if (it->second.stopping == capture) it->second.stopping.reset();
}

int TalkRegistry::Stop(VaVediHandle instance) {
  std::shared_ptr<TalkCapture> capture;
  {
    std::lock_guard lock(mu_);
    // Moving the capture out under the lock means a concurrent Stop finds none; `stopping` keeps
    // it reachable for FindCapture until the wait ends.
    if (auto it = records_.find(instance); it != records_.end() && it->second.capture) {
      capture = std::move(it->second.capture);
      it->second.stopping = capture;
      it->second.state.capturing = false;
    }
  }
  if (capture) {
    StopCapture(instance, capture);
    return VAVEDI_OK;
  }
  return PlayLibrary::Get().Find(instance) ? VAVEDI_OK : VAVEDI_E_FAIL;
}

// The callback is stored even with no capture, so the next Start hands it on; a running capture
// switches at once.
int TalkRegistry::Register(VaVediHandle instance, VaVediDualTalkCallback callback, void* user) {
  if (!IsTalkInstance(instance)) return VAVEDI_E_FAIL;
  std::lock_guard lock(mu_);
  Record& record = records_[instance];
  record.state.callback = callback;
  record.state.user = user;
  if (record.capture) record.capture->SetCallback(callback, user);
  return VAVEDI_OK;
}

// Only counts, without checking the kind: two calls of 320 bytes give framesPlayed 2 and
// bytesPlayed 640.
int TalkRegistry::Play(VaVediHandle instance, const void* data, unsigned int length) {
  if (data == nullptr || length == 0) return VAVEDI_E_FAIL;
  std::lock_guard lock(mu_);
  Record& record = records_[instance];
  ++record.state.framesPlayed;
  record.state.bytesPlayed += length;
  return VAVEDI_OK;
}

// The record stays for Describe; only callback, user and capture are dropped.
void TalkRegistry::Forget(VaVediHandle instance) {
  std::shared_ptr<TalkCapture> capture;
  {
    std::lock_guard lock(mu_);
    auto it = records_.find(instance);
    if (it == records_.end()) return;
    it->second.state.callback = nullptr;
    it->second.state.user = nullptr;
    it->second.state.capturing = false;
    capture = std::move(it->second.capture);
    if (capture) it->second.stopping = capture;
  }
  StopCapture(instance, capture);
}

// Caller holds mu_. Each running capture is parked in `stopping` and returned to be stopped
// outside the lock.
std::vector<std::pair<VaVediHandle, std::shared_ptr<TalkCapture>>> TalkRegistry::TakeAllLocked() {
  std::vector<std::pair<VaVediHandle, std::shared_ptr<TalkCapture>>> taken;
  for (auto& [instance, record] : records_) {
    record.state.capturing = false;
    if (!record.capture) continue;
    record.stopping = record.capture;
    taken.emplace_back(instance, std::move(record.capture));
  }
  return taken;
}

void TalkRegistry::StopAll() {
  std::vector<std::pair<VaVediHandle, std::shared_ptr<TalkCapture>>> taken;
  {
    std::lock_guard lock(mu_);
    taken = TakeAllLocked();
  }
  for (auto& [instance, capture] : taken) StopCapture(instance, capture);
}

void TalkRegistry::SetManualPacing(bool manual) {
  std::lock_guard lock(mu_);
  manualPacing_ = manual;
  for (auto& entry : records_) {
    if (entry.second.capture) entry.second.capture->SetManualPacing(manual);
  }
}

// Instance 0 steps every running capture; returns how many were stepped. Captures in `stopping`
// are skipped.
int TalkRegistry::Step(VaVediHandle instance, int chunks) {
  std::lock_guard lock(mu_);
  int stepped = 0;
  for (auto& [handle, record] : records_) {
    if (record.capture && (instance == 0 || handle == instance)) {
      record.capture->Step(chunks);
      ++stepped;
    }
  }
  return stepped;
}

// Falls back to the capture being stopped, so test calls still reach it during its stop; null once
// the stop finished.
std::shared_ptr<TalkCapture> TalkRegistry::FindCapture(VaVediHandle instance) {
  std::lock_guard lock(mu_);
  auto it = records_.find(instance);
  if (it == records_.end()) return nullptr;
  return it->second.capture ? it->second.capture : it->second.stopping;
}

// Totals are earlier stops' folded counters plus the running capture's: 10 chunks before and 3 so
// far give 13. A null out only reports whether a record exists.
bool TalkRegistry::Describe(VaVediHandle instance, TalkState* out) {
  std::shared_ptr<TalkCapture> running;
  {
    std::lock_guard lock(mu_);
    auto it = records_.find(instance);
    if (it == records_.end()) return false;
    if (out) *out = it->second.state;
    running = it->second.capture;
  }
  if (out && running) {
    const TalkCaptureCounters counters = running->Counters();
    out->captured.chunksDelivered += counters.chunksDelivered;
    out->captured.bytesDelivered += counters.bytesDelivered;
  }
  return true;
}

void TalkRegistry::Reset() {
  std::vector<std::pair<VaVediHandle, std::shared_ptr<TalkCapture>>> taken;
  {
    std::lock_guard lock(mu_);
    for (auto& entry : records_) {
      // Holds are released first: a callback held before its user function would keep the Stop
      // below waiting forever. Captures in `stopping` are released too.
      if (entry.second.capture) entry.second.capture->ReleaseAllHolds();
      if (entry.second.stopping) entry.second.stopping->ReleaseAllHolds();
    }
    taken = TakeAllLocked();
  }
  for (auto& [instance, capture] : taken) StopCapture(instance, capture);
  std::lock_guard lock(mu_);
  records_.clear();
  manualPacing_ = false;
}

}  // namespace vavedi_standin
