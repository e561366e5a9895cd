/*
 * Holds the window layer's global tables and each thread's queue. A thread gets its queue lazily
 * on first use, or ahead of time through CreateQueue and AdoptQueue, and keeps it in a
 * thread-local slot whose destructor ends it. Ending a queue or erasing a window, both under
 * State::mutex, drops whatever was queued for them and answers pending sends with 0, so blocked
 * senders wake through NotifyLocked. Destroy hooks run only after the lock is released.
 */
#include "platform/win/state.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace kyplat::detail {
namespace {

// Ends the thread's queue when the thread exits without going through
// CreateThread's wrapper (std::thread, the main thread).
struct ThreadSlot {
  // Null until the thread first needs a queue or adopts one.
  std::shared_ptr<Queue> queue;
  ~ThreadSlot() {
    if (queue) EndQueue(queue);
  }
};
thread_local ThreadSlot t_slot;

void PurgeLocked(Queue& queue, HWND hwnd) {
  std::erase_if(queue.posted, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
  std::erase_if(queue.timers, [hwnd](const Timer& t) { return t.hwnd == hwnd; });
  // `dirty` is keyed by KeyOf, not by the handle itself.
  queue.dirty.erase(KeyOf(hwnd));
  std::erase_if(queue.sent, [hwnd](const std::shared_ptr<SentMessage>& s) {
    if (s->hwnd != hwnd) return false;
    // A sender blocked on this message gets 0 and is woken; dropping it without a reply would
    // leave the sender waiting forever.
    ReplyLocked(*s, 0);
    return true;
  });
}

}  // namespace

// Never destroyed: detached threads and thread-exit handlers may still use it
// while static objects are being torn down.
State& GlobalState() {
  static State* state = new State;
  return *state;
}

std::shared_ptr<Queue> CreateQueue() {
  auto queue = std::make_shared<Queue>();
  State& s = GlobalState();
  Lock lock(s.mutex);
  // Ids start at 1 and are never reused, so a post to an ended thread's id finds no queue.
  queue->threadId = s.nextThreadId++;
  s.queues.emplace(queue->threadId, queue);
  return queue;
}

Queue& CurrentQueue() { return *CurrentQueueShared(); }

std::shared_ptr<Queue> CurrentQueueShared() {
  if (!t_slot.queue) t_slot.queue = CreateQueue();
  return t_slot.queue;
}

void AdoptQueue(std::shared_ptr<Queue> queue) { t_slot.queue = std::move(queue); }

void EndQueue(const std::shared_ptr<Queue>& queue) {
  State& s = GlobalState();
  std::vector<HWND> owned;
  {
    Lock lock(s.mutex);
    // Makes ending idempotent: EndCurrentThread followed by the ThreadSlot destructor ends the
    // same queue only once.
    if (!queue->alive) return;
    queue->alive = false;
    s.queues.erase(queue->threadId);
    // Handles are collected first, because EraseWindowLocked erases from s.windows, which this
    // loop walks.
    for (const auto& [key, w] : s.windows)
      if (w.threadId == queue->threadId) owned.push_back(w.hwnd);
    for (HWND hwnd : owned) EraseWindowLocked(hwnd);
    std::erase_if(s.hooks, [&](const auto& h) { return h.second.threadId == queue->threadId; });
    for (auto& sent : queue->sent) ReplyLocked(*sent, 0);
    queue->sent.clear();
    queue->posted.clear();
    queue->timers.clear();
    queue->dirty.clear();
    queue->hooks.clear();
    // The descriptor is closed here, so QueueWakeFd on this queue is no longer usable.
    if (queue->wakeFd >= 0) ::close(queue->wakeFd);
    queue->wakeFd = -1;
  }
  // Outside the lock, because hooks may call back into the layer.
  RunWindowDestroyHooks(owned);
}

void EndCurrentThread() {
  if (t_slot.queue) EndQueue(t_slot.queue);
}

Window* FindWindowLocked(HWND hwnd) {
  auto& windows = GlobalState().windows;
  auto it = windows.find(KeyOf(hwnd));
  return it == windows.end() ? nullptr : &it->second;
}

Queue* FindQueueLocked(DWORD threadId) {
  auto& queues = GlobalState().queues;
  auto it = queues.find(threadId);
  return it == queues.end() ? nullptr : it->second.get();
}

bool IsDescendantLocked(HWND ancestor, HWND hwnd) {
  // Walks up the parent chain from hwnd; a window is not its own descendant, and a broken chain
  // ends the walk with false.
  for (Window* w = FindWindowLocked(hwnd); w && w->parent; w = FindWindowLocked(w->parent))
    if (w->parent == ancestor) return true;
  return false;
}

bool IsVisibleLocked(HWND hwnd) {
  Window* w = FindWindowLocked(hwnd);
  if (!w) return false;
  // Starts at the window itself, so its own WS_VISIBLE counts too.
  for (; w; w = FindWindowLocked(w->parent))
    if (!(w->style & WS_VISIBLE)) return false;
  return true;
}

void ReplyLocked(SentMessage& sent, LRESULT result) {
  sent.result = result;
  sent.done = true;
  NotifyLocked(*sent.sender);
}

void NotifyLocked(Queue& queue) {
  // Only threads counted in `waiting` are blocked on `wake`, so with none the notify is skipped.
  if (queue.waiting > 0) queue.wake.notify_all();
  // wakeFdSet stays true until ClearQueueWakeFd, so a burst of notifies makes one write.
  if (queue.wakeFd >= 0 && !queue.wakeFdSet) {
    const std::uint64_t one = 1;
    // A full counter still reads as readable: a failed write loses nothing.
    [[maybe_unused]] const ssize_t n = ::write(queue.wakeFd, &one, sizeof one);
    queue.wakeFdSet = true;
  }
}

void WaitForWakeLocked(Lock& lock, Queue& queue, Tick until) {
  // The counter lets NotifyLocked skip notify_all when nobody waits; wait and wait_until release
  // State::mutex while blocked.
  ++queue.waiting;
  if (until == kNever)
    queue.wake.wait(lock);
  else
    queue.wake.wait_until(lock, RealTimePoint(until));
  --queue.waiting;
}

void EraseWindowLocked(HWND hwnd) {
  State& s = GlobalState();
  auto it = s.windows.find(KeyOf(hwnd));
  if (it == s.windows.end()) return;
  Window& w = it->second;
  // Unlinks the window from its parent and orphans its children, so neither side keeps a handle
  // into an erased entry.
  if (Window* parent = FindWindowLocked(w.parent)) std::erase(parent->children, hwnd);
  for (HWND child : w.children)
    if (Window* c = FindWindowLocked(child)) c->parent = nullptr;
  if (Queue* queue = FindQueueLocked(w.threadId)) PurgeLocked(*queue, hwnd);
  s.windows.erase(it);
  // Any erase changes the layout version a mirroring host polls.
  ++s.layoutVersion;
}

}  // namespace kyplat::detail
