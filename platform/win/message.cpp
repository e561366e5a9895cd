// Posting, sending and dispatching messages.
#include "platform/win/state.h"

#include <algorithm>

using namespace kyplat::detail;

namespace {

// Expects the state mutex held. A null queue (no queue for that thread) fails with FALSE;
// otherwise the message is stamped with Now() and the queue is woken so a thread waiting on it
// sees the message.
BOOL PostLocked(Queue* queue, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!queue) return FALSE;
  queue->posted.push_back(MSG{hwnd, msg, wParam, lParam, static_cast<DWORD>(Now()), {}});
  NotifyLocked(*queue);
  return TRUE;
}

// A WM_TIMER's lParam is called only when it is the procedure of a live timer:
// a posted WM_TIMER must not make the layer call an arbitrary address.
TIMERPROC RegisteredTimerProc(const MSG& msg) {
  Queue& self = CurrentQueue();
  State& s = GlobalState();
  Lock lock(s.mutex);
  Queue* queue = &self;
  // A thread timer (null hwnd) is looked up in the caller's queue, a window's timer in the queue
  // of the window's thread; the hwnd, id and procedure must all match a registered timer.
  if (msg.hwnd) {
    Window* w = FindWindowLocked(msg.hwnd);
    queue = w ? FindQueueLocked(w->threadId) : nullptr;
  }
  if (!queue) return nullptr;
  auto it = std::find_if(queue->timers.begin(), queue->timers.end(), [&](const Timer& t) {
    return t.hwnd == msg.hwnd && t.id == msg.wParam &&
           reinterpret_cast<LPARAM>(t.proc) == msg.lParam;
  });
  return it == queue->timers.end() ? nullptr : it->proc;
}

}  // namespace

void kyplat::detail::HandleSentLocked(Lock& lock, Queue& queue) {
  std::shared_ptr<SentMessage> sent = queue.sent.front();
  queue.sent.pop_front();
  Window* w = FindWindowLocked(sent->hwnd);
  // A window that is gone or has moved to another thread gets no call; the sender still gets a
  // reply of 0.
  const WNDPROC proc = w && w->threadId == queue.threadId ? w->proc : nullptr;
  LRESULT result = 0;
  if (proc) {
    // Unlocked during the call so the procedure can post, send or create windows without
    // deadlocking on the state mutex.
    lock.unlock();
    try {
      result = proc(sent->hwnd, sent->message, sent->wParam, sent->lParam);
    } catch (...) {
      lock.lock();
      ReplyLocked(*sent, 0);  // the sender must not wait forever
      throw;
    }
    lock.lock();
  }
  ReplyLocked(*sent, result);
}

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A null window posts a thread message to the calling thread's own queue.
  if (!hwnd) return PostThreadMessageW(GetCurrentThreadId(), msg, wParam, lParam);
  State& s = GlobalState();
  Lock lock(s.mutex);
  Window* w = FindWindowLocked(hwnd);
  return w ? PostLocked(FindQueueLocked(w->threadId), hwnd, msg, wParam, lParam) : FALSE;
}

BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  State& s = GlobalState();
  Lock lock(s.mutex);
  return PostLocked(FindQueueLocked(threadId), nullptr, msg, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
  Queue& self = CurrentQueue();
  State& s = GlobalState();
  Lock lock(s.mutex);
  // Only flags the caller's queue; no message is queued and no waiting thread is woken here.
  self.quit = true;
  self.quitCode = exitCode;
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto self = CurrentQueueShared();
  State& s = GlobalState();
  Lock lock(s.mutex);
  Window* w = FindWindowLocked(hwnd);
  if (!w) return 0;
  // Same thread: the procedure is called directly, with no queueing and the lock dropped.
  if (w->threadId == self->threadId) {
    const WNDPROC proc = w->proc;
    lock.unlock();
    return CallWindowProcW(proc, hwnd, msg, wParam, lParam);
  }
  Queue* target = FindQueueLocked(w->threadId);
  if (!target) return 0;
  auto sent = std::make_shared<SentMessage>();
  *sent = SentMessage{hwnd, msg, wParam, lParam, 0, false, self};
  target->sent.push_back(sent);
  NotifyLocked(*target);
  // Keep serving sends to this thread while waiting, so two threads sending
  // to each other cannot deadlock. The owner replies 0 when the window goes
  // or its thread ends.
  while (!sent->done) {
    if (!self->sent.empty())
      HandleSentLocked(lock, *self);
    else
      WaitForWakeLocked(lock, *self);
  }
  return sent->result;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  // A timer message with a procedure goes only to a registered timer's procedure, with the current
  // tick count; if none matches it is dropped, never passed to the window.
  if (msg->message == WM_TIMER && msg->lParam) {
    if (TIMERPROC proc = RegisteredTimerProc(*msg))
      proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  // Thread messages other than timers have no procedure to go to.
  if (!msg->hwnd) return 0;
  WNDPROC proc = nullptr;
  {
    State& s = GlobalState();
    Lock lock(s.mutex);
    Window* w = FindWindowLocked(msg->hwnd);
    if (!w) return 0;
    proc = w->proc;
  }
  return CallWindowProcW(proc, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}
