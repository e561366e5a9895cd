// Shared state of the window layer. One lock guards the window table, the
// class table, every thread's queue and the hooks; window procedures, timer
// procedures and hooks are never called with it held, so they may create,
// destroy, post or send freely.
#pragma once

#include "platform/win/region.h"
#include "platform/win/win32.h"

#include <atomic>
#include <bitset>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace kyplat::detail {

using Lock = std::unique_lock<std::mutex>;
using Tick = std::uint64_t;
constexpr Tick kNever = UINT64_MAX;

struct Queue;

// A message sent from another thread, waiting for its reply.
struct SentMessage {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  LRESULT result = 0;
  bool done = false;
  std::shared_ptr<Queue> sender;  // woken when done
};

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT elapse = 0;
  TIMERPROC proc = nullptr;
  Tick due = 0;
};

// A thread's message queue; also the thread's identity and hook chain.
struct Queue {
  DWORD threadId = 0;
  bool alive = true;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  bool quit = false;
  int quitCode = 0;
  std::set<std::uintptr_t> dirty;  // invalid windows, oldest first
  std::vector<Timer> timers;
  std::vector<std::uintptr_t> hooks;  // newest first
  std::bitset<256> keysDown;
  std::condition_variable wake;  // waits on State::mutex, through WaitForWakeLocked
  int waiting = 0;               // threads blocked on `wake`: only they need a notify
  int wakeFd = -1;               // made by kyplat::QueueWakeFd; written by NotifyLocked
  bool wakeFdSet = false;        // written and not yet cleared: one write is enough
};

struct Window {
  HWND hwnd = nullptr;
  DWORD threadId = 0;
  WORD atom = 0;
  WNDPROC proc = nullptr;
  HWND parent = nullptr;
  std::vector<HWND> children;
  LONG x = 0, y = 0, width = 0, height = 0;
  DWORD style = 0;
  LONG_PTR userData = 0;
  bool destroying = false;
  // Top-level windows stack by this mark, the highest on top: given at
  // creation and again by BringWindowToTop.
  std::uint64_t raised = 0;
};

struct WindowClass {
  WORD atom = 0;
  WNDPROC proc = nullptr;
  UINT style = 0;
};

struct Hook {
  HOOKPROC proc = nullptr;
  DWORD threadId = 0;
};

struct State {
  std::mutex mutex;
  // Handles are never reused, so a stale handle simply finds nothing.
  std::map<std::uintptr_t, Window> windows;
  std::uintptr_t nextWindow = 0x10000;
  std::map<std::u16string, WindowClass> classes;
  WORD nextAtom = 0xC000;
  std::map<DWORD, std::shared_ptr<Queue>> queues;
  DWORD nextThreadId = 1;
  std::map<std::uintptr_t, Hook> hooks;
  std::uintptr_t nextHook = 0x100;
  UINT_PTR nextThreadTimer = 0x7F000000;
  std::uint64_t nextRaise = 1;
  // Counts changes of the window trees' shape: windows made, gone,
  // reparented, moved, sized, shown or hidden. Changed under the lock, read
  // without it.
  std::atomic<std::uint64_t> layoutVersion{0};
};

State& GlobalState();

// The calling thread's queue, created on first use. Never call with the lock held.
Queue& CurrentQueue();
std::shared_ptr<Queue> CurrentQueueShared();
// A queue made ahead for a thread about to start (so its id is known at once).
std::shared_ptr<Queue> CreateQueue();
void AdoptQueue(std::shared_ptr<Queue> queue);
// Ends a thread's queue: its windows and hooks go silently (the thread can no
// longer run their procedures) and pending sends to it return 0.
void EndQueue(const std::shared_ptr<Queue>& queue);
void EndCurrentThread();

inline std::uintptr_t KeyOf(HWND hwnd) { return reinterpret_cast<std::uintptr_t>(hwnd); }
Window* FindWindowLocked(HWND hwnd);
Queue* FindQueueLocked(DWORD threadId);
bool IsDescendantLocked(HWND ancestor, HWND hwnd);
bool IsVisibleLocked(HWND hwnd);
void ReplyLocked(SentMessage& sent, LRESULT result);
// Removes a window from the table with everything queued for it. The caller
// runs the destroy hooks for it once the lock is released.
void EraseWindowLocked(HWND hwnd);
// Calls the hooks of destroy_hook.h for windows just removed; never with the lock held.
void RunWindowDestroyHooks(const std::vector<HWND>& removed);
// What of its tree's top-level client area a window draws on, in that
// area's pixels: its client area within each ancestor's, less the visible
// windows over it that it may not draw on: its visible children and, at its
// own level and each ancestor's, the visible siblings above, each cut as
// Windows clips (WS_CLIPCHILDREN, WS_CLIPSIBLINGS), always (what the window
// alone shows) or never. Empty when it or an ancestor below the top-level
// window is hidden: the top-level window's own visibility leaves its tree's
// picture alone. `origin`, when given, gets its client origin there, and
// `root` the top-level window.
enum class Cut { kAsStyled, kAlways, kNever };
kyplat::Region ShownRegionLocked(const Window& w, Cut children, Cut siblings,
                                 POINT* origin = nullptr, HWND* root = nullptr);
// What a shown window left of its tree, for the leave hooks of
// destroy_hook.h; nothing when root is null.
struct WindowLeft {
  HWND parent = nullptr;
  HWND root = nullptr;
  kyplat::Region part;
};
void RunWindowLeaveHooks(const WindowLeft& left);
void RunWindowValidHooks(HWND hwnd);
// ValidateRect; with tell, the valid hooks hear of a window that waited to
// paint (a paint about to begin tells once it ends).
BOOL Validate(HWND hwnd, bool tell);

// Handles the oldest message sent to the queue by another thread; the lock is
// released while the window procedure runs.
void HandleSentLocked(Lock& lock, Queue& queue);

// Runs the calling thread's keyboard hooks for a key and records its state;
// answers the chain's result and, in keyData, the key data the hooks got.
LRESULT RunKeyboardHooks(UINT virtualKey, bool down, LPARAM* keyData);

// The layer's clock in ms (real monotonic or manual).
Tick Now();
std::chrono::steady_clock::time_point RealTimePoint(Tick tick);
void WakeAllLocked();
// Wakes the queue's waiters and its wake descriptor: something may be ready.
// Costs nothing more when the queue's thread is busy and was told already.
void NotifyLocked(Queue& queue);
// Blocks on the queue's wake until notified or `until` (kNever: no limit),
// counted in Queue::waiting.
void WaitForWakeLocked(Lock& lock, Queue& queue, Tick until = kNever);

}  // namespace kyplat::detail
