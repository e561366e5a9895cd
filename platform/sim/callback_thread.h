// The thread of one simulated handle (a DaDed connection, stream or talk, a
// VaVedi microphone): it runs the handle's callbacks one at a time and keeps
// the stop rule of both libraries: a stop waits for a callback in progress,
// except when it comes from inside that callback (then it returns at once and
// no further callback follows).
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace kysim {

class CallbackThread : public std::enable_shared_from_this<CallbackThread> {
 public:
  using Clock = std::chrono::steady_clock;

  CallbackThread() = default;
  virtual ~CallbackThread();
  CallbackThread(const CallbackThread&) = delete;
  CallbackThread& operator=(const CallbackThread&) = delete;

  // Starts the thread. False when a stop has begun or the system refused a
  // thread: then nothing is left behind and a later Stop returns at once.
  bool Start();
  // No callback runs after this returns, except when it is called on this
  // handle's own thread (inside a callback): then it returns at once and
  // that callback is the last one.
  void Stop();

  // Test control.
  bool WaitIdle(unsigned timeoutMs);  // nothing waiting and no callback running
  void HoldCallbacks(int count);
  bool WaitHeld(unsigned timeoutMs);
  bool ReleaseHeld();
  void ReleaseAllHolds();  // disarms too; before a reset stops the handle
  bool WaitStopWaiting(unsigned timeoutMs);

  // Waits until every thread that a stop from inside its own callback, an
  // idle end or StartDetached left running has ended. No-op on a library
  // thread.
  static void WaitForDetachedThreads();
  // Runs work on a thread of the library's that nobody joins (work that
  // waits on something no stop should wait for); it counts among the
  // library's threads until its very end. False when the system refused a
  // thread (or FailNextStarts planned it).
  static bool StartDetached(std::function<void()> work);
  // The next count thread starts fail as when the system has no thread left
  // (std::thread's own exception). Per library, like everything here.
  static void FailNextStarts(int count);
  // For the library's other threads (VaVedi's render threads): true when a
  // failure planned by FailNextStarts is due for this start, which it uses up.
  static bool PlannedStartFails();
  // Until at most that many of this library's threads are alive (true), or
  // the timeout passed. A thread counts from its start to its very end.
  static bool WaitLiveThreads(int atMost, unsigned timeoutMs);

 protected:
  // The hooks below run with mu_ held.
  // On the thread: takes the next callback into the subclass and answers
  // true, or answers false when none is due; then the thread sleeps until
  // notified or until *wakeAt, when the hook sets it.
  virtual bool TakeNext(Clock::time_point* wakeAt) = 0;
  // Whether callbacks are waiting to be taken (for WaitIdle).
  virtual bool HasPending() const = 0;
  // The stop has begun: drop what waits.
  virtual void OnStopping() {}
  // Nothing is due and nothing timed: true lets the thread end instead of
  // sleeping. The subclass then calls WakeLocked() for new work.
  virtual bool EndsWhenIdle() const { return false; }
  // On the thread, without mu_: runs the callback TakeNext took.
  virtual void RunTaken() = 0;
  // With mu_ held (by lock): waits until no callback runs, so that a change
  // made next cannot race with one in progress. Returns at once on the
  // handle's own thread.
  void WaitNotInCallback(std::unique_lock<std::mutex>& lock);

  // With mu_ held (by lock): waits until done() holds or no thread runs any
  // more. Returns at once on the handle's own thread.
  template <class Done>
  void WaitUntilLocked(std::unique_lock<std::mutex>& lock, Done done) {
    if (std::this_thread::get_id() == threadId_) return;
    changed_.wait(lock, [&] { return done() || !running_; });
  }

  // With mu_ held, after queuing work: when the thread ended for being idle,
  // starts a new one (false when the system refused it); else notifies.
  bool WakeLocked();

  std::mutex mu_;
  std::condition_variable changed_;  // notify after changing what TakeNext reads
  bool stopping_ = false;

 private:
  bool SpawnLocked();
  // The loop; answers whether this thread was detached.
  bool Run();

  bool started_ = false;   // Start succeeded once
  bool running_ = false;   // a thread is inside its loop
  bool joining_ = false;   // a stop call joins the thread
  bool detached_ = false;  // the running thread ends on its own (stopped from inside, or idle)
  bool inCallback_ = false;
  int holdArmed_ = 0;
  bool held_ = false;
  bool release_ = false;
  int stopWaiters_ = 0;
  std::thread thread_;
  std::thread::id threadId_;
};

}  // namespace kysim
