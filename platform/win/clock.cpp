// The layer's clock: the real monotonic clock, or a manual one that tests move.
#include "platform/win/state.h"

#include <atomic>
#include <thread>

namespace kyplat::detail {
namespace {

constexpr Tick kManualStart = 1000;
std::atomic<bool> g_manual{false};
std::atomic<Tick> g_manualNow{kManualStart};

Tick RealNow() {
  using namespace std::chrono;
  return static_cast<Tick>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

Tick Now() { return g_manual.load() ? g_manualNow.load() : RealNow(); }

std::chrono::steady_clock::time_point RealTimePoint(Tick tick) {
  return std::chrono::steady_clock::time_point(std::chrono::milliseconds(tick));
}

// Waiters compute their deadlines from the clock; wake them to look again.
void WakeAllLocked() {
  for (auto& [id, queue] : GlobalState().queues) NotifyLocked(*queue);
}

}  // namespace kyplat::detail

using namespace kyplat::detail;

DWORD GetTickCount() { return static_cast<DWORD>(Now()); }
std::uint64_t GetTickCount64() { return Now(); }

void Sleep(DWORD ms) {
  if (g_manual.load())
    kyplat::AdvanceClock(ms);
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

namespace kyplat {

void UseManualClock(bool manual) {
  State& s = GlobalState();
  Lock lock(s.mutex);
  g_manualNow.store(kManualStart);
  g_manual.store(manual);
  WakeAllLocked();
}

bool IsManualClock() { return g_manual.load(); }

void AdvanceClock(DWORD ms) {
  State& s = GlobalState();
  Lock lock(s.mutex);
  if (!g_manual.load()) return;
  g_manualNow.fetch_add(ms);
  WakeAllLocked();
}

}  // namespace kyplat
