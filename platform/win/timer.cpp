// Timers. WM_TIMER is never stored: retrieval makes it from the due timer.
#include "platform/win/state.h"

#include <algorithm>

using namespace kyplat::detail;

namespace {

constexpr UINT kMinElapse = 10;
constexpr UINT kMaxElapse = 0x7FFFFFFF;

// The queue holding the timers of hwnd (its owner's), or the caller's for thread timers.
Queue* TimerQueueLocked(HWND hwnd, Queue& self) {
  if (!hwnd) return &self;
  Window* w = FindWindowLocked(hwnd);
  return w ? FindQueueLocked(w->threadId) : nullptr;
}

auto FindTimer(Queue& queue, HWND hwnd, UINT_PTR id) {
  return std::find_if(queue.timers.begin(), queue.timers.end(),
                      [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
}

}  // namespace

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  Queue& self = CurrentQueue();
  State& s = GlobalState();
  Lock lock(s.mutex);
  Queue* queue = TimerQueueLocked(hwnd, self);
  if (!queue) return 0;
  auto it = FindTimer(*queue, hwnd, id);
  if (!hwnd && (id == 0 || it == queue->timers.end())) {
    id = s.nextThreadTimer++;
    it = queue->timers.end();
  }
  if (it == queue->timers.end()) it = queue->timers.insert(it, Timer{hwnd, id, 0, nullptr, 0});
  it->elapse = std::clamp(elapseMs, kMinElapse, kMaxElapse);
  it->proc = proc;
  it->due = Now() + it->elapse;
  NotifyLocked(*queue);  // a waiting owner recomputes its wake-up time
  return hwnd && id == 0 ? 1 : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  Queue& self = CurrentQueue();
  State& s = GlobalState();
  Lock lock(s.mutex);
  Queue* queue = TimerQueueLocked(hwnd, self);
  if (!queue) return FALSE;
  auto it = FindTimer(*queue, hwnd, id);
  if (it == queue->timers.end()) return FALSE;
  queue->timers.erase(it);
  return TRUE;
}
