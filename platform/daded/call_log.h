// Process-wide log of DaDed calls with copies of their records (the newest
// ones, platform/sim/call_history.h), and the planned failures of the test
// control.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/daded/DaDedTestControl.h"
#include "platform/sim/call_history.h"

namespace daded_standin {

struct CallEntry {
  std::uint64_t sequence = 0;
  std::string function;
  std::vector<std::int64_t> args;
  std::int64_t result = 0;
  std::optional<std::vector<std::uint8_t>> record;
  std::vector<std::vector<std::uint8_t>> extras;
  std::vector<std::optional<std::string>> texts;
};

class CallLog {
 public:
  static CallLog& Get();

  std::uint64_t NextSequence() { return ++sequence_; }
  // Takes the entry into the log; answers whether a planned failure applies.
  bool Commit(std::shared_ptr<CallEntry> entry);
  void SetResult(CallEntry& entry, std::int64_t result);

  void PlanFailure(const std::string& function, int count);
  int Count(const char* function);
  bool Find(const char* function, int index, DaDedTestCall* out);
  void Clear();  // entries only
  void Reset();  // entries and planned failures
  // Calls are kept only from the first Clear or Reset (the test control) on,
  // or while switched on here.
  void Keep(bool on) { keep_.store(on); }

 private:
  std::atomic<std::uint64_t> sequence_{0};
  std::atomic<bool> keep_{false};
  std::mutex mu_;
  kysim::CallHistory<CallEntry> entries_;
  std::map<std::string, int> failures_;
};

// One logged call: collect the arguments, Begin, do the work, Finish.
class LoggedCall {
 public:
  explicit LoggedCall(const char* function);
  LoggedCall(const LoggedCall&) = delete;
  LoggedCall& operator=(const LoggedCall&) = delete;

  LoggedCall& Arg(std::int64_t value);
  LoggedCall& Record(const void* data, std::size_t size);  // null data: none
  LoggedCall& Extra(const void* data, std::size_t size);   // null data: skipped
  LoggedCall& Text(const char* text);                      // null stays null
  // Logs the call; false when a planned failure makes it fail.
  bool Begin();
  void Finish(std::int64_t result);

 private:
  std::shared_ptr<CallEntry> entry_;
  bool committed_ = false;
};

}  // namespace daded_standin
