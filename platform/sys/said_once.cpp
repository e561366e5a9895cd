/*
 * Remembers every key ever asked, under a mutex, answering whether each one is new.
 */
#include "platform/sys/said_once.h"

#include <mutex>
#include <set>

namespace kyplat {

bool FirstTimeSaid(const std::string& key) {
  struct Said {
    std::mutex mu;
    std::set<std::string> keys;
  };
  static auto* said = new Said;  // asked during exit too
  std::lock_guard lock(said->mu);
  return said->keys.insert(key).second;
}

}  // namespace kyplat
