// The open two-way talks of the library, and what every talk started since
// the last reset sent and received (kept after its stop, for tests).
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/daded/DaDed.h"
#include "platform/daded/simulated_talk.h"

namespace daded_standin {

class TalkTable {
 public:
  static TalkTable& Get();

  // 0 unless the login is open and logged in.
  DaDedHandle Start(DaDedHandle login, const DaDedTalkStartInfo& info);
  // Returns once no callback of the talk can run (except from inside one).
  bool Stop(DaDedHandle talk);
  bool Receive(DaDedHandle talk, unsigned int length);
  // The library calls these without its own lock held.
  void StopForLogin(DaDedHandle login);
  void StopAll();

  // Test control.
  std::shared_ptr<SimulatedTalk> FindOpen(DaDedHandle talk);
  std::shared_ptr<SimulatedTalk> FindAny(DaDedHandle talk);  // also while stopping
  void SetManualPacing(bool manual);
  int Step(DaDedHandle talk, int frames);  // talk 0: every talk
  int OpenCount();
  // Any talk started since the reset; open tells whether it still runs.
  bool Info(DaDedHandle talk, TalkCounters* counters, DaDedHandle* login, bool* open);
  void ReleaseAllHolds();
  void Reset();  // after every talk was stopped: records and pacing

 private:
  using TalkMap = std::map<DaDedHandle, std::shared_ptr<SimulatedTalk>>;

  void StopTaken(const std::vector<std::shared_ptr<SimulatedTalk>>& talks);

  std::mutex mu_;
  bool manualPacing_ = false;
  TalkMap open_;
  TalkMap stopping_;
  TalkMap all_;  // every talk since the reset, for its counters
};

}  // namespace daded_standin
