// Retrieving messages: peek, get, wait and the pumps that tests and the host use.
#include "platform/win/state.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

using namespace kyplat::detail;

namespace {

struct Filter {
  HWND hwnd = nullptr;
  UINT min = 0;
  UINT max = 0;

  bool Takes(UINT msg) const { return (min == 0 && max == 0) || (msg >= min && msg <= max); }
  bool TakesWindowLocked(HWND target) const {
    return !hwnd || target == hwnd || (target && IsDescendantLocked(hwnd, target));
  }
  bool TakesLocked(const MSG& m) const { return Takes(m.message) && TakesWindowLocked(m.hwnd); }
};

Timer* NextTimerLocked(Queue& queue, const Filter& f) {
  if (!f.Takes(WM_TIMER)) return nullptr;
  Timer* next = nullptr;
  for (Timer& t : queue.timers)
    if (f.TakesWindowLocked(t.hwnd) && (!next || t.due < next->due)) next = &t;
  return next;
}

// An invalid ancestor paints first: a window paints over its parent's paint,
// never under it.
bool WaitsForAncestorLocked(const Queue& queue, HWND hwnd) {
  for (Window* w = FindWindowLocked(hwnd); w && w->parent; w = FindWindowLocked(w->parent))
    if (queue.dirty.count(KeyOf(w->parent))) return true;
  return false;
}

HWND PaintableLocked(Queue& queue, const Filter& f) {
  if (!f.Takes(WM_PAINT)) return nullptr;
  HWND waiting = nullptr;
  for (std::uintptr_t key : queue.dirty) {
    HWND hwnd = reinterpret_cast<HWND>(key);
    if (!f.TakesWindowLocked(hwnd) || !IsVisibleLocked(hwnd)) continue;
    if (!WaitsForAncestorLocked(queue, hwnd)) return hwnd;
    if (!waiting) waiting = hwnd;  // its ancestor lies outside the filter
  }
  return waiting;
}

bool HasInputLocked(Queue& queue, const Filter& f) {
  if (!queue.sent.empty() || (queue.quit && f.Takes(WM_QUIT))) return true;
  if (std::any_of(queue.posted.begin(), queue.posted.end(),
                  [&](const MSG& m) { return f.TakesLocked(m); }))
    return true;
  if (PaintableLocked(queue, f)) return true;
  Timer* t = NextTimerLocked(queue, f);
  return t && t->due <= Now();
}

// Sleeps until something may have changed: a post, a send, a reply, the clock
// (manual clock: AdvanceClock wakes everyone) or the next timer or deadline.
void WaitLocked(Lock& lock, Queue& queue, const Filter& f, Tick deadline) {
  if (kyplat::IsManualClock()) {
    WaitForWakeLocked(lock, queue);
    return;
  }
  Timer* t = NextTimerLocked(queue, f);
  WaitForWakeLocked(lock, queue, std::min(deadline, t ? t->due : kNever));
}

// Retrieval in Windows order: sent (handled here), posted, quit, paint, timer.
// Timers count only when due by `horizon` as well as by now.
bool Retrieve(MSG* out, const Filter& f, UINT flags, Tick horizon) {
  Queue& queue = CurrentQueue();
  State& s = GlobalState();
  Lock lock(s.mutex);
  while (!queue.sent.empty()) HandleSentLocked(lock, queue);
  const bool remove = flags & PM_REMOVE;
  const Tick now = Now();
  const auto posted = std::find_if(queue.posted.begin(), queue.posted.end(),
                                   [&](const MSG& m) { return f.TakesLocked(m); });
  if (posted != queue.posted.end()) {
    *out = *posted;
    if (remove) queue.posted.erase(posted);
    return true;
  }
  if (queue.quit && f.Takes(WM_QUIT)) {
    *out =
        MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0, static_cast<DWORD>(now), {}};
    if (remove) queue.quit = false;
    return true;
  }
  // Paint stays pending until the window is validated, whatever the flags.
  if (HWND hwnd = PaintableLocked(queue, f)) {
    *out = MSG{hwnd, WM_PAINT, 0, 0, static_cast<DWORD>(now), {}};
    return true;
  }
  Timer* t = NextTimerLocked(queue, f);
  if (t && t->due <= std::min(now, horizon)) {
    *out = MSG{t->hwnd, WM_TIMER, t->id, reinterpret_cast<LPARAM>(t->proc), static_cast<DWORD>(now),
               {}};
    if (remove) t->due = now + t->elapse;  // missed periods collapse into this one
    return true;
  }
  return false;
}

// Dispatches what is ready, stopping at WM_QUIT, which it leaves pending.
// Timers count when due by `horizon`, so handlers that Sleep on the manual
// clock cannot keep a pump going forever.
std::size_t PumpReady(bool* quit, Tick horizon) {
  std::size_t count = 0;
  MSG msg;
  while (Retrieve(&msg, Filter{}, PM_REMOVE, horizon)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      *quit = true;
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    ++count;
  }
  return count;
}

Tick NextTimerDue() {
  Queue& queue = CurrentQueue();
  State& s = GlobalState();
  Lock lock(s.mutex);
  Timer* t = NextTimerLocked(queue, Filter{});
  return t ? t->due : kNever;
}

}  // namespace

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  return msg && Retrieve(msg, Filter{hwnd, filterMin, filterMax}, removeFlags, kNever);
}

BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg || (hwnd && !IsWindow(hwnd))) return -1;
  const Filter f{hwnd, filterMin, filterMax};
  Queue& queue = CurrentQueue();
  State& s = GlobalState();
  for (;;) {
    if (Retrieve(msg, f, PM_REMOVE, kNever)) return msg->message != WM_QUIT;
    Lock lock(s.mutex);
    if (!HasInputLocked(queue, f)) WaitLocked(lock, queue, f, kNever);
  }
}

DWORD MsgWaitForInput(DWORD ms) {
  Queue& queue = CurrentQueue();
  State& s = GlobalState();
  Lock lock(s.mutex);
  const Tick deadline = ms == INFINITE ? kNever : Now() + ms;
  for (;;) {
    if (HasInputLocked(queue, Filter{})) return WAIT_OBJECT_0;
    if (Now() >= deadline) return WAIT_TIMEOUT;
    WaitLocked(lock, queue, Filter{}, deadline);
  }
}

namespace kyplat {

std::size_t PumpUntilIdle() {
  bool quit = false;
  return PumpReady(&quit, Now());
}

bool PumpFor(DWORD ms) {
  bool quit = false;
  const Tick end = Now() + ms;
  if (IsManualClock()) {
    // Timers due after `end` wait for the next pump, even when handlers'
    // Sleep calls carried the clock past it.
    for (;;) {
      const std::size_t handled = PumpReady(&quit, std::min(Now(), end));
      if (quit) return false;
      const Tick next = NextTimerDue();
      const Tick now = Now();
      if (next > end) break;
      if (next > now)
        AdvanceClock(static_cast<DWORD>(next - now));
      else if (handled == 0)
        break;
    }
    const Tick now = Now();
    if (now < end) AdvanceClock(static_cast<DWORD>(end - now));
    PumpReady(&quit, end);
    return !quit;
  }
  for (;;) {
    PumpReady(&quit, Now());
    if (quit) return false;
    const Tick now = Now();
    if (now >= end) return true;
    MsgWaitForInput(static_cast<DWORD>(end - now));
  }
}

int QueueWakeFd() {
  Queue& queue = CurrentQueue();
  State& s = GlobalState();
  Lock lock(s.mutex);
  if (queue.wakeFd < 0) {
    queue.wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // Anything queued before the descriptor existed must still wake its reader.
    if (queue.wakeFd >= 0 && HasInputLocked(queue, Filter{})) NotifyLocked(queue);
  }
  return queue.wakeFd;
}

void ClearQueueWakeFd() {
  Queue& queue = CurrentQueue();
  State& s = GlobalState();
  Lock lock(s.mutex);
  if (queue.wakeFd < 0) return;
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t n = ::read(queue.wakeFd, &count, sizeof count);
  queue.wakeFdSet = false;
}

bool HasQueuedInput() {
  Queue& queue = CurrentQueue();
  State& s = GlobalState();
  Lock lock(s.mutex);
  return HasInputLocked(queue, Filter{});
}

long NextTimerDelay() {
  const Tick due = NextTimerDue();
  if (due == kNever) return -1;
  const Tick now = Now();
  return due <= now ? 0 : static_cast<long>(std::min<Tick>(due - now, 0x7FFFFFFF));
}

}  // namespace kyplat
