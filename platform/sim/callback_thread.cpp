#include "platform/sim/callback_thread.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

namespace kysim {
namespace {

thread_local bool t_onLibraryThread = false;

// The library's threads. Never destroyed: a thread left running by a stop
// from inside its own callback, or by an idle end, may still be finishing
// while the process exits. Each library links its own copy, so it counts only
// that library's threads.
struct Threads {
  std::mutex mu;
  std::condition_variable changed;
  int live = 0;       // from before the start to the thread's very end
  int detached = 0;   // of those, the ones nobody joins (the watcher too)
  int lingering = 0;  // of those, the ones StartDetached started lingering
  int failStarts = 0;
  unsigned diskWaitMs = CallbackThread::kDefaultDiskWaitMs;
  std::atomic<unsigned> handleEndMs{0};
  std::atomic<unsigned> lingeringEndMs{0};
  // Threads a stop left at their disk work, watched until they end or get
  // no further; the watcher runs while there are any.
  std::vector<std::shared_ptr<CallbackThread>> left;
  bool watching = false;
  std::uint64_t ends = 0;  // threads ended and threads left, for the watcher's wait
};

Threads& Registry() {
  static Threads* threads = new Threads;
  return *threads;
}

void CountDetached() {
  Threads& t = Registry();
  std::lock_guard lock(t.mu);
  ++t.detached;
}

}  // namespace

CallbackThread::~CallbackThread() {
  // Stop() always runs first; never let a forgotten thread end the process.
  if (thread_.joinable()) thread_.detach();
}

bool CallbackThread::Start() {
  std::lock_guard lock(mu_);
  if (stopping_) return false;
  if (started_) return true;
  started_ = SpawnLocked();
  return started_;
}

bool CallbackThread::SpawnLocked() {
  Threads& t = Registry();
  {
    std::lock_guard lock(t.mu);
    ++t.live;
  }
  try {
    if (PlannedStartFails()) {
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    if (thread_.joinable()) thread_.detach();  // an idle end detached it already
    detached_ = false;
    joining_ = false;
    thread_ = std::thread([self = shared_from_this()]() mutable {
      t_onLibraryThread = true;
      const Ending ending = self->Run();
      if (const unsigned ms = Registry().handleEndMs.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      self.reset();
      Threads& threads = Registry();
      std::lock_guard lock(threads.mu);
      --threads.live;
      if (ending == Ending::kDetached) --threads.detached;
      ++threads.ends;
      threads.changed.notify_all();  // the watcher of left threads too
    });
  } catch (...) {
    // No thread: nothing may wait for one.
    std::lock_guard lock(t.mu);
    --t.live;
    t.changed.notify_all();
    return false;
  }
  running_ = true;
  threadId_ = thread_.get_id();
  return true;
}

bool CallbackThread::WakeLocked() {
  if (stopping_) return false;
  if (running_ || !started_) {
    changed_.notify_all();
    return true;
  }
  return SpawnLocked();
}

CallbackThread::Ending CallbackThread::Run() {
  std::unique_lock lock(mu_);
  while (!stopping_) {
    Clock::time_point wakeAt = Clock::time_point::max();
    if (!TakeNext(&wakeAt)) {
      if (wakeAt != Clock::time_point::max()) {
        changed_.wait_until(lock, wakeAt);
      } else if (EndsWhenIdle()) {
        // Nothing can come by itself: end, and let new work start a thread.
        detached_ = true;
        thread_.detach();
        CountDetached();
        break;
      } else {
        changed_.wait(lock);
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
    // Woken under the lock: the next take follows without letting go of it,
    // so a waiter for idleness never sees the gap between two callbacks.
    changed_.notify_all();
  }
  if (stopping_) {
    // The handle's last work, which a stop does not wait for once it is on
    // its disk.
    lock.unlock();
    OnEnd();
    lock.lock();
  }
  running_ = false;
  changed_.notify_all();
  // A detached thread counts as one until its end, also when a stop left it
  // at its disk work meanwhile.
  return detached_ ? Ending::kDetached : left_ ? Ending::kLeft : Ending::kJoined;
}

void CallbackThread::Stop() {
  std::unique_lock lock(mu_);
  stopping_ = true;
  OnStopping();
  holdArmed_ = 0;
  changed_.notify_all();
  if (!running_ || left_) return;
  if (std::this_thread::get_id() == threadId_) {
    // Inside our own callback: the loop ends when it returns. Nobody can join
    // this thread from itself, so it is left to end on its own.
    if (!joining_ && !detached_ && thread_.joinable()) {
      detached_ = true;
      thread_.detach();
      CountDetached();
    }
    return;
  }
  ++stopWaiters_;
  changed_.notify_all();
  if (StopLeavesThread() && !joining_) {
    WaitOffDiskLocked(lock, [&] { return !inCallback_ || !running_; });
    if (!detached_ && !left_ && thread_.joinable()) {
      if (running_) {
        // Still in its loop, it ends as a detached thread.
        detached_ = true;
        thread_.detach();
        CountDetached();
      } else {
        lock.unlock();
        thread_.join();
        lock.lock();
      }
    }
  } else if (!joining_ && !detached_ && thread_.joinable()) {
    joining_ = true;
    if (WaitOffDiskLocked(lock, [&] { return !running_; }) && thread_.joinable()) {
      lock.unlock();
      thread_.join();
      lock.lock();
    }
  } else {
    WaitOffDiskLocked(lock, [&] { return !running_; });
  }
  --stopWaiters_;
}

bool CallbackThread::WaitOffDiskLocked(std::unique_lock<std::mutex>& lock,
                                       const std::function<bool()>& ended) {
  for (;;) {
    if (ended()) return true;
    if (left_) return false;
    if (onDisk_) {
      LeaveLocked(lock);
      return false;
    }
    changed_.wait(lock);
  }
}

void CallbackThread::LeaveLocked(std::unique_lock<std::mutex>& lock) {
  left_ = true;
  if (thread_.joinable()) thread_.detach();
  changed_.notify_all();
  lock.unlock();
  // It still runs this library's code, whoever closes the library.
  KeepLibraryLoaded();
  Watch(shared_from_this());
  lock.lock();
}

bool CallbackThread::EndedOrStuck(Clock::time_point now, Clock::time_point* until, bool* stuck) {
  std::lock_guard lock(mu_);
  if (!running_) return true;
  *until = diskSince_ + std::chrono::milliseconds(DiskWait());
  *stuck = now >= *until;
  return false;
}

void CallbackThread::Watch(std::shared_ptr<CallbackThread> thread) {
  Threads& t = Registry();
  {
    std::lock_guard lock(t.mu);
    t.left.push_back(thread);
    ++t.ends;
    if (t.watching) {
      t.changed.notify_all();
      return;
    }
    t.watching = true;
    ++t.live;
    ++t.detached;
  }
  try {
    // Not counted among the starts a test plans to fail: those are the
    // handles' own.
    std::thread([] {
      t_onLibraryThread = true;
      WatchLeft();
    }).detach();
  } catch (...) {
    // Nobody can watch it: its file is named now.
    {
      std::lock_guard lock(t.mu);
      t.watching = false;
      t.left.clear();
      --t.live;
      --t.detached;
      t.changed.notify_all();
    }
    thread->OnLeft();
  }
}

void CallbackThread::WatchLeft() {
  Threads& t = Registry();
  for (;;) {
    std::vector<std::shared_ptr<CallbackThread>> left;
    std::uint64_t seen = 0;
    {
      std::lock_guard lock(t.mu);
      left = t.left;
      seen = t.ends;
    }
    // Each thread's own state is read without the registry's lock, which a
    // thread takes under its own.
    const Clock::time_point now = Clock::now();
    Clock::time_point next = Clock::time_point::max();
    std::vector<CallbackThread*> done;
    std::vector<std::shared_ptr<CallbackThread>> stuck;
    for (const auto& thread : left) {
      Clock::time_point until;
      bool isStuck = false;
      if (thread->EndedOrStuck(now, &until, &isStuck)) {
        done.push_back(thread.get());
      } else if (isStuck) {
        done.push_back(thread.get());
        stuck.push_back(thread);
      } else {
        next = std::min(next, until);
      }
    }
    for (const auto& thread : stuck) thread->OnLeft();
    {
      std::vector<std::shared_ptr<CallbackThread>> gone;
      {
        std::lock_guard lock(t.mu);
        for (auto it = t.left.begin(); it != t.left.end();) {
          if (std::find(done.begin(), done.end(), it->get()) == done.end()) {
            ++it;
            continue;
          }
          gone.push_back(std::move(*it));
          it = t.left.erase(it);
        }
      }
      // Freed outside the registry's lock: the last holder frees the handle.
      stuck.clear();
      left.clear();
    }
    std::unique_lock lock(t.mu);
    if (t.left.empty()) {
      t.watching = false;
      --t.live;
      --t.detached;
      t.changed.notify_all();
      return;
    }
    // Woken by a thread's end or a new one left; otherwise at the first
    // moment one may have got no further for the disk wait.
    const auto changed = [&] { return t.ends != seen; };
    if (next == Clock::time_point::max()) {
      t.changed.wait(lock, changed);
    } else {
      t.changed.wait_until(lock, next, changed);
    }
  }
}

CallbackThread::DiskWork::DiskWork(CallbackThread& thread) : thread_(thread) {
  {
    std::lock_guard lock(thread_.mu_);
    thread_.onDisk_ = true;
    thread_.diskSince_ = Clock::now();
  }
  // A stop waiting for the thread leaves it now.
  thread_.changed_.notify_all();
}

CallbackThread::DiskWork::~DiskWork() {
  {
    std::lock_guard lock(thread_.mu_);
    thread_.onDisk_ = false;
    thread_.diskSince_ = Clock::now();
  }
  thread_.changed_.notify_all();
}

bool CallbackThread::MayCallBack() {
  std::lock_guard lock(mu_);
  return !left_;
}

void CallbackThread::SetDiskWait(unsigned ms) {
  Threads& t = Registry();
  std::lock_guard lock(t.mu);
  t.diskWaitMs = ms == 0 ? kDefaultDiskWaitMs : ms;
}

unsigned CallbackThread::DiskWait() {
  Threads& t = Registry();
  std::lock_guard lock(t.mu);
  return t.diskWaitMs;
}

void CallbackThread::KeepLibraryLoaded() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<const void*>(&CallbackThread::KeepLibraryLoaded), &info) == 0 ||
      !info.dli_fname)
    return;
  ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

void CallbackThread::WaitNotInCallback(std::unique_lock<std::mutex>& lock) {
  if (std::this_thread::get_id() == threadId_) return;
  changed_.wait(lock, [&] { return !inCallback_ || !running_; });
}

bool CallbackThread::WaitIdle(unsigned timeoutMs) {
  std::unique_lock lock(mu_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    return (!running_ && (started_ || stopping_)) || (!HasPending() && !inCallback_);
  });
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

bool CallbackThread::WaitForDetachedThreads(unsigned lingerMs) {
  if (t_onLibraryThread) return true;
  Threads& t = Registry();
  std::unique_lock lock(t.mu);
  t.changed.wait(lock, [&] { return t.detached == t.lingering; });
  return t.changed.wait_for(lock, std::chrono::milliseconds(lingerMs),
                            [&] { return t.detached == 0; });
}

bool CallbackThread::StartDetached(std::function<void()> work, bool lingers) {
  Threads& t = Registry();
  {
    std::lock_guard lock(t.mu);
    ++t.live;
    ++t.detached;
    if (lingers) ++t.lingering;
  }
  try {
    if (PlannedStartFails()) {
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    std::thread([work = std::move(work), lingers]() mutable {
      t_onLibraryThread = true;
      work();
      if (const unsigned ms = lingers ? Registry().lingeringEndMs.load() : 0u)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      work = nullptr;  // what it holds goes before the thread counts as ended
      Threads& threads = Registry();
      std::lock_guard lock(threads.mu);
      --threads.live;
      --threads.detached;
      if (lingers) --threads.lingering;
      threads.changed.notify_all();
    }).detach();
  } catch (...) {
    std::lock_guard lock(t.mu);
    --t.live;
    --t.detached;
    if (lingers) --t.lingering;
    t.changed.notify_all();
    return false;
  }
  return true;
}

void CallbackThread::FailNextStarts(int count) {
  Threads& t = Registry();
  std::lock_guard lock(t.mu);
  t.failStarts = std::max(count, 0);
}

void CallbackThread::SetEndDelays(unsigned handleMs, unsigned lingeringMs) {
  Registry().handleEndMs = handleMs;
  Registry().lingeringEndMs = lingeringMs;
}

bool CallbackThread::PlannedStartFails() {
  Threads& t = Registry();
  std::lock_guard lock(t.mu);
  if (t.failStarts == 0) return false;
  --t.failStarts;
  return true;
}

bool CallbackThread::WaitLiveThreads(int atMost, unsigned timeoutMs) {
  Threads& t = Registry();
  std::unique_lock lock(t.mu);
  return t.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [&] { return t.live <= atMost; });
}

}  // namespace kysim
