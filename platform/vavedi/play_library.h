// The simulated player's process-wide state: started or not, the play
// instances, the local player volume, and the call log of the test control.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/call_history.h"
#include "platform/vavedi/VaVediTestControl.h"
#include "platform/vavedi/play_instance.h"

namespace vavedi_standin {

struct CallEntry {
  std::uint64_t sequence = 0;
  std::string function;
  std::vector<std::int64_t> args;
  std::int64_t result = 0;
  std::optional<std::string> text;
};

class PlayLibrary {
 public:
  static constexpr int kDefaultVolume = 50;

  static PlayLibrary& Get();

  // Call log: Begin takes the entry in and answers false when a planned
  // failure applies; Finish records the result.
  bool Begin(const std::shared_ptr<CallEntry>& entry);
  void Finish(CallEntry& entry, std::int64_t result);
  void PlanFailure(const std::string& function, int count);
  int CallCount(const char* function);
  bool FindCall(const char* function, int index, VaVediTestCall* out);
  // Calls are kept only from the first ClearCalls or Reset (the test
  // control) on: a process that never uses it keeps none.
  void ClearCalls();

  bool Init(const char* folder);
  bool Deinit();
  bool initialized();
  std::optional<std::string> initFolder();

  VaVediHandle Create(int kind);  // 0 when not started or for an unknown kind
  // Stops the instance's rendering (waiting for it) after taking it out, so
  // calls that come later find nothing.
  bool Destroy(VaVediHandle instance);
  // Null when there is no such instance. A caller that raced with a destroy
  // may still hold it: the instance then refuses frames as stopped.
  std::shared_ptr<PlayInstance> Find(VaVediHandle instance);
  // Also an instance whose destroy is still waiting for its render thread
  // (test control only).
  std::shared_ptr<PlayInstance> FindEvenDying(VaVediHandle instance);
  int InstanceCount();
  void SetRenderOff(bool off) { renderOff_.store(off, std::memory_order_relaxed); }
  bool renderOff() const { return renderOff_.load(std::memory_order_relaxed); }
  bool SetLibraryVolume(int volume);
  std::optional<int> LibraryVolume();

  void WakeAll();  // the manual play clock moved
  void Reset();

 private:
  std::mutex mu_;
  bool initialized_ = false;
  std::string folder_;
  VaVediHandle next_ = 0x100;
  // Takes every instance out; the caller stops them without the lock held.
  std::vector<std::shared_ptr<PlayInstance>> TakeAllLocked();

  std::map<VaVediHandle, std::shared_ptr<PlayInstance>> instances_;
  std::map<VaVediHandle, std::shared_ptr<PlayInstance>> dying_;
  std::atomic<bool> renderOff_{false};
  int libraryVolume_ = kDefaultVolume;
  kysim::CallHistory<CallEntry> calls_;  // the newest calls
  bool keepCalls_ = false;
  std::map<std::string, int> failures_;
};

// Number of the next logged call: DaDed's shared counter when that library is
// loaded in the process, so the two logs can be ordered against each other.
std::uint64_t NextSequence();

}  // namespace vavedi_standin
