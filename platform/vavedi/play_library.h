// The simulated player's process-wide state: started or not, the play
// instances, the local player volume, and the call log of the test control.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/vavedi/VaVediTestControl.h"

namespace vavedi_standin {

struct PlayInstance {
  int kind = 0;
  int volume = 0;
};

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
  void ClearCalls();

  bool Init(const char* folder);
  bool Deinit();
  bool initialized();
  std::optional<std::string> initFolder();

  VaVediHandle Create(int kind);  // 0 when not started or for an unknown kind
  bool Destroy(VaVediHandle instance);
  bool SetInstanceVolume(VaVediHandle instance, int volume);
  std::optional<PlayInstance> Instance(VaVediHandle instance);
  int InstanceCount();
  bool SetLibraryVolume(int volume);
  std::optional<int> LibraryVolume();

  void Reset();

 private:
  std::mutex mu_;
  bool initialized_ = false;
  std::string folder_;
  VaVediHandle next_ = 0x100;
  std::map<VaVediHandle, PlayInstance> instances_;
  int libraryVolume_ = kDefaultVolume;
  std::deque<std::shared_ptr<CallEntry>> calls_;
  std::map<std::string, int> failures_;
};

// Number of the next logged call: DaDed's shared counter when that library is
// loaded in the process, so the two logs can be ordered against each other.
std::uint64_t NextSequence();

}  // namespace vavedi_standin
