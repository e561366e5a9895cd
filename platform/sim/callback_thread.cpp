#include "platform/sim/callback_thread.h"

#include <algorithm>

namespace kysim {
namespace {

thread_local bool t_onLibraryThread = false;

// Threads left running by a stop from inside their own callback; they end as
// soon as that callback returns. Never destroyed: such a thread may still be
// finishing while the process exits. Each library links its own copy, so it
// counts only that library's threads.
struct DetachedThreads {
  std::mutex mu;
  std::condition_variable done;
  int count = 0;
};

DetachedThreads& Detached() {
  static DetachedThreads* threads = new DetachedThreads;
  return *threads;
}

}  // namespace

CallbackThread::~CallbackThread() {
  // Stop() always runs first; never let a forgotten thread end the process.
  if (thread_.joinable()) thread_.detach();
}

void CallbackThread::Start() {
  std::lock_guard lock(mu_);
  if (started_ || stopping_) return;
  started_ = true;
  thread_ = std::thread([self = shared_from_this()]() mutable {
    t_onLibraryThread = true;
    self->Run();
    const bool detached = self->detached_;  // written on this thread only
    self.reset();
    if (detached) {
      DetachedThreads& d = Detached();
      std::lock_guard detachedLock(d.mu);
      --d.count;
      d.done.notify_all();
    }
  });
  threadId_ = thread_.get_id();
}

void CallbackThread::Run() {
  std::unique_lock lock(mu_);
  while (!stopping_) {
    Clock::time_point wakeAt = Clock::time_point::max();
    if (!TakeNext(&wakeAt)) {
      if (wakeAt == Clock::time_point::max()) {
        changed_.wait(lock);
      } else {
        changed_.wait_until(lock, wakeAt);
      }
      continue;
    }
    inCallback_ = true;
    if (holdArmed_ > 0) {
      --holdArmed_;
      held_ = true;
      changed_.notify_all();
      changed_.wait(lock, [&] { return release_; });
      release_ = false;
      held_ = false;
    }
    lock.unlock();
    RunTaken();
    lock.lock();
    inCallback_ = false;
    changed_.notify_all();
  }
  finished_ = true;
  changed_.notify_all();
}

void CallbackThread::Stop() {
  std::unique_lock lock(mu_);
  stopping_ = true;
  OnStopping();
  holdArmed_ = 0;
  changed_.notify_all();
  if (!started_ || finished_) return;
  if (std::this_thread::get_id() == threadId_) {
    // Inside our own callback: the loop ends when it returns. Nobody can join
    // this thread from itself, so it is left to end on its own.
    if (!joining_ && !detached_ && thread_.joinable()) {
      detached_ = true;
      thread_.detach();
      DetachedThreads& d = Detached();
      std::lock_guard detachedLock(d.mu);
      ++d.count;
    }
    return;
  }
  ++stopWaiters_;
  changed_.notify_all();
  if (!joining_ && !detached_ && thread_.joinable()) {
    joining_ = true;
    lock.unlock();
    thread_.join();
    lock.lock();
  } else {
    changed_.wait(lock, [&] { return finished_; });
  }
  --stopWaiters_;
}

void CallbackThread::WaitNotInCallback(std::unique_lock<std::mutex>& lock) {
  if (std::this_thread::get_id() == threadId_) return;
  changed_.wait(lock, [&] { return !inCallback_ || finished_; });
}

bool CallbackThread::WaitIdle(unsigned timeoutMs) {
  std::unique_lock lock(mu_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return finished_ || (!HasPending() && !inCallback_); });
}

void CallbackThread::HoldCallbacks(int count) {
  std::lock_guard lock(mu_);
  holdArmed_ += std::max(count, 0);
}

bool CallbackThread::WaitHeld(unsigned timeoutMs) {
  std::unique_lock lock(mu_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return held_; });
}

bool CallbackThread::ReleaseHeld() {
  std::lock_guard lock(mu_);
  if (!held_) return false;
  release_ = true;
  changed_.notify_all();
  return true;
}

void CallbackThread::ReleaseAllHolds() {
  std::lock_guard lock(mu_);
  holdArmed_ = 0;
  if (held_) release_ = true;
  changed_.notify_all();
}

bool CallbackThread::WaitStopWaiting(unsigned timeoutMs) {
  std::unique_lock lock(mu_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return stopWaiters_ > 0; });
}

void CallbackThread::WaitForDetachedThreads() {
  if (t_onLibraryThread) return;
  DetachedThreads& d = Detached();
  std::unique_lock lock(d.mu);
  d.done.wait(lock, [&] { return d.count == 0; });
}

}  // namespace kysim
