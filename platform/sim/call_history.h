// The calls a simulated library logged for its test control, most recent
// last. Only the newest ones are kept, about kBytes of them: a process that
// never reads the log (the page host, the desktop program) holds a bounded
// amount of it however long it runs. An entry handed to a test stays valid
// until the history is cleared, also when newer calls push it out.
// Not locked: its owner locks.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace kysim {

template <class Entry>
class CallHistory {
 public:
  static constexpr std::size_t kBytes = 256 * 1024;

  // bytes: what the entry holds, as its owner counts it.
  void Add(std::shared_ptr<Entry> entry, std::size_t bytes) {
    kept_.push_back(Kept{std::move(entry), bytes});
    bytes_ += bytes;
    while (bytes_ > kBytes && kept_.size() > 1) {
      bytes_ -= kept_.front().bytes;
      kept_.pop_front();
    }
  }

  // Oldest first.
  template <class Fn>
  void ForEach(Fn&& fn) const {
    for (const Kept& k : kept_) fn(k.entry);
  }

  // The entry stays alive until Clear, whatever is added meanwhile.
  void Lend(const std::shared_ptr<Entry>& entry) {
    if (lent_.empty() || lent_.back() != entry) lent_.push_back(entry);
  }

  void Clear() {
    kept_.clear();
    lent_.clear();
    bytes_ = 0;
  }

 private:
  struct Kept {
    std::shared_ptr<Entry> entry;
    std::size_t bytes = 0;
  };
  std::deque<Kept> kept_;
  std::size_t bytes_ = 0;
  std::vector<std::shared_ptr<Entry>> lent_;
};

}  // namespace kysim
