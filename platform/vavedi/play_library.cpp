/*
 * Holds the simulated player's process-wide state behind one mutex: started or not, the init
 * folder, the live instances by handle and those whose destroy is still running, the library
 * volume, and a bounded call log with planned failures for the test control. Create gives each
 * instance its clock before storing it under a new handle. Destroy, Deinit and Reset take
 * instances out under the lock and stop them after releasing it, so a stop that waits for a render
 * thread never holds mu_ and later lookups no longer find them.
 */
#include "platform/vavedi/play_library.h"

#include <dlfcn.h>
#include <algorithm>
#include <atomic>

#include "platform/sim/callback_thread.h"
#include "platform/sys/diag_log.h"
#include "platform/vavedi/play_instance.h"
#include "platform/vavedi/video_recording.h"

namespace vavedi_standin {
namespace {

// How long the library's end waits for render threads finishing a picture.
constexpr unsigned kRenderEndMs = 5000;

}  // namespace

// The symbol is looked up once, on the first call; without it a local counter is used, whose first
// value is 1.
std::uint64_t NextSequence() {
  using SequenceFn = std::uint64_t (*)();
  static const SequenceFn shared =
      reinterpret_cast<SequenceFn>(dlsym(RTLD_DEFAULT, "DaDedTestNextSequence"));
  if (shared != nullptr) return shared();
  static std::atomic<std::uint64_t> local{0};
  return ++local;
}

PlayLibrary& PlayLibrary::Get() {
  // Never destroyed: render and talk threads of later work may outlive exit.
  static PlayLibrary* library = new PlayLibrary;
  return *library;
}

// The entry is logged before the failure check, so a call that is made to fail still appears in
// the log. Each planned failure is used up by one call: after PlanFailure("X", 2), the next two
// Begin calls for X return false and the third returns true.
bool PlayLibrary::Begin(const std::shared_ptr<CallEntry>& entry) {
  std::lock_guard lock(mu_);
  if (keepCalls_) {
    // What the entry holds, roughly as the heap has it.
    const std::size_t bytes = sizeof(CallEntry) + 64 + entry->function.capacity() +
                              entry->args.capacity() * sizeof(std::int64_t) +
                              (entry->text ? entry->text->capacity() : 0);
    calls_.Add(entry, bytes);
  }
  if (auto it = failures_.find(entry->function); it != failures_.end() && it->second > 0) {
    --it->second;
    return false;
  }
  return true;
}

void PlayLibrary::Finish(CallEntry& entry, std::int64_t result) {
  std::lock_guard lock(mu_);
  entry.result = result;
}

void PlayLibrary::PlanFailure(const std::string& function, int count) {
  std::lock_guard lock(mu_);
  failures_[function] += count;
}

int PlayLibrary::CallCount(const char* function) {
  std::lock_guard lock(mu_);
  int n = 0;
  calls_.ForEach([&](const std::shared_ptr<CallEntry>& c) {
    n += (function == nullptr || c->function == function) ? 1 : 0;
  });
  return n;
}

bool PlayLibrary::FindCall(const char* function, int index, VaVediTestCall* out) {
  if (out == nullptr) return false;
  std::lock_guard lock(mu_);
  std::vector<std::shared_ptr<CallEntry>> matches;
  calls_.ForEach([&](const std::shared_ptr<CallEntry>& c) {
    if (function == nullptr || c->function == function) matches.push_back(c);
  });
  // A negative index counts back from the end of the matches in ForEach order: with 3 matches, -1
  // becomes 2 and -4 stays negative, so the call fails.
  if (index < 0) index += static_cast<int>(matches.size());
  if (index < 0 || index >= static_cast<int>(matches.size())) return false;
  const std::shared_ptr<CallEntry>& found = matches[static_cast<std::size_t>(index)];
  calls_.Lend(found);  // its text stays valid until a clear
  const CallEntry& c = *found;
  *out = VaVediTestCall{};
  out->sequence = c.sequence;
  out->function = c.function.c_str();
  // At most six arguments are reported; any beyond the sixth are left out of the result.
  out->argCount = static_cast<int>(std::min<std::size_t>(c.args.size(), 6));
  for (int i = 0; i < out->argCount; ++i) out->args[i] = c.args[static_cast<std::size_t>(i)];
  out->result = c.result;
  out->text = c.text ? c.text->c_str() : nullptr;
  return true;
}

void PlayLibrary::ClearCalls() {
  std::lock_guard lock(mu_);
  calls_.Clear();
  // Clearing the log also turns logging on, which stays off until this call or Reset.
  keepCalls_ = true;
}

bool PlayLibrary::Init(const char* folder) {
  std::lock_guard lock(mu_);
  initialized_ = true;
  folder_ = folder ? folder : "";
  return true;
}

std::vector<std::shared_ptr<PlayInstance>> PlayLibrary::TakeAllLocked() {
  std::vector<std::shared_ptr<PlayInstance>> all;
  // Moves every instance out and leaves the map empty, so Find no longer returns any of them once
  // the lock is released.
  for (auto& entry : instances_) all.push_back(std::move(entry.second));
  instances_.clear();
  return all;
}

bool PlayLibrary::Deinit() {
  std::vector<std::shared_ptr<PlayInstance>> gone;
  {
    std::lock_guard lock(mu_);
    // A second Deinit without an Init in between returns false and does nothing.
    if (!initialized_) return false;
    initialized_ = false;
    gone = TakeAllLocked();
  }
  // Their recordings end with them (not when the last of the instance goes,
  // which may be its render thread's end); the files are whole before the
  // library stops (the process may end next), unless a disk does not answer.
  for (auto& instance : gone) {
    instance->Stop();
    instance->recorder().End(false);
  }
  // Drops the library's references before waiting on the recordings that are closing.
  gone.clear();
  RecordingsClosing::Get().FinishAll();
  // The render threads end once the picture each was decoding is done;
  // one that does not (a decoder that never returns) is left, and the
  // library with it.
  if (!WaitRenderThreads(kRenderEndMs)) {
    KY_LOG(kWarn, "player", "a render thread did not end within %u ms of its stop", kRenderEndMs);
    kysim::CallbackThread::KeepLibraryLoaded();
  }
  return true;
}

bool PlayLibrary::initialized() {
  std::lock_guard lock(mu_);
  return initialized_;
}

std::optional<std::string> PlayLibrary::initFolder() {
  std::lock_guard lock(mu_);
  if (!initialized_) return std::nullopt;
  return folder_;
}

VaVediHandle PlayLibrary::Create(int kind) {
  // The kind is checked before the lock is taken; an unknown kind gets 0, which is never a valid
  // handle.
  if (kind < VAVEDI_KIND_RECORD || kind > VAVEDI_KIND_SYNC_GROUP) return 0;
  std::lock_guard lock(mu_);
  if (!initialized_) return 0;
  // next_ starts at 0x100, so the first handle is 0x101. Reset does not rewind it, so a handle is
  // never handed out twice.
  const VaVediHandle handle = ++next_;
  auto instance = std::make_shared<PlayInstance>(kind);
  // The clock is set up before the instance goes into the map, so Find never returns an instance
  // without one.
  instance->InitClock();
  instances_[handle] = std::move(instance);
  return handle;
}

bool PlayLibrary::Destroy(VaVediHandle instance) {
  std::shared_ptr<PlayInstance> gone;
  {
    std::lock_guard lock(mu_);
    auto it = instances_.find(instance);
    if (it == instances_.end()) return false;
    gone = std::move(it->second);
    instances_.erase(it);
    // Keeps the instance reachable through FindEvenDying while Stop waits, and until Detach has
    // run.
    dying_[instance] = gone;
  }
  gone->Stop();
  // The recording ends with the destroy, whenever the last of the instance
  // goes.
  gone->recorder().End(false);
  gone->Detach();
  std::lock_guard lock(mu_);
  dying_.erase(instance);
  return true;
}

std::shared_ptr<PlayInstance> PlayLibrary::FindEvenDying(VaVediHandle instance) {
  std::lock_guard lock(mu_);
  if (auto it = instances_.find(instance); it != instances_.end()) return it->second;
  auto it = dying_.find(instance);
  return it == dying_.end() ? nullptr : it->second;
}

std::shared_ptr<PlayInstance> PlayLibrary::Find(VaVediHandle instance) {
  std::lock_guard lock(mu_);
  auto it = instances_.find(instance);
  return it == instances_.end() ? nullptr : it->second;
}

int PlayLibrary::InstanceCount() {
  std::lock_guard lock(mu_);
  return static_cast<int>(instances_.size());
}

bool PlayLibrary::SetLibraryVolume(int volume) {
  std::lock_guard lock(mu_);
  if (!initialized_) return false;
  // Out-of-range volumes are clamped rather than refused: 150 becomes 100 and -5 becomes 0.
  libraryVolume_ = std::clamp(volume, 0, 100);
  return true;
}

std::optional<int> PlayLibrary::LibraryVolume() {
  std::lock_guard lock(mu_);
  if (!initialized_) return std::nullopt;
  return libraryVolume_;
}

void PlayLibrary::WakeAll() {
  std::lock_guard lock(mu_);
  // Wake runs with mu_ held, once for every live instance; instances that are dying are not woken.
  for (const auto& entry : instances_) entry.second->Wake();
}

void PlayLibrary::Reset() {
  std::vector<std::shared_ptr<PlayInstance>> gone;
  {
    std::lock_guard lock(mu_);
    initialized_ = false;
    folder_.clear();
    gone = TakeAllLocked();
    libraryVolume_ = kDefaultVolume;
    calls_.Clear();
    keepCalls_ = true;
    failures_.clear();
  }
  // Turns the test switches back off as well. Unlike Deinit, Reset does not end the instances'
  // recordings; it waits for closing recordings after the stops.
  renderOff_.store(false, std::memory_order_relaxed);
  SetMovingPictures(false);
  SetManualWall(false);
  for (auto& instance : gone) instance->Stop();
  gone.clear();
  VideoRecording::HoldWriters(0);
  VideoRecording::SlowWriters(0);
  RecordingsClosing::Get().WaitAll();
  RecordingsClosing::Get().SetStuckAfter(0);
}

}  // namespace vavedi_standin
