// Waiting for what another thread finishes after a call returned (a file a
// writer removes, a line it logs): polled, with a generous bound instead of
// a time it should take.
#pragma once

#include <chrono>
#include <thread>

// Until the condition holds (true), or the wait passed (false).
template <class Condition>
bool Eventually(Condition condition, std::chrono::milliseconds wait = std::chrono::seconds(20)) {
  const auto until = std::chrono::steady_clock::now() + wait;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}
