// The thread of one simulated handle (a DaDed connection, stream or talk, a
// VaVedi microphone): it runs the handle's callbacks one at a time and keeps
// the stop rule of both libraries: a stop waits for a callback in progress,
// except when it comes from inside that callback (then it returns at once and
// no further callback follows).
#pragma once

#include <chrono>
#include <condition_variable>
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

  // Starts the thread; does nothing once a stop has begun.
  void Start();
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

  // Waits until every thread that a stop from inside its own callback left
  // running has ended. No-op on a library thread.
  static void WaitForDetachedThreads();

 protected:
  // The three hooks below run with mu_ held.
  // On the thread: takes the next callback into the subclass and answers
  // true, or answers false when none is due; then the thread sleeps until
  // notified or until *wakeAt, when the hook sets it.
  virtual bool TakeNext(Clock::time_point* wakeAt) = 0;
  // Whether callbacks are waiting to be taken (for WaitIdle).
  virtual bool HasPending() const = 0;
  // The stop has begun: drop what waits.
  virtual void OnStopping() {}
  // On the thread, without mu_: runs the callback TakeNext took.
  virtual void RunTaken() = 0;
  // With mu_ held (by lock): waits until no callback runs, so that a change
  // made next cannot race with one in progress. Returns at once on the
  // handle's own thread.
  void WaitNotInCallback(std::unique_lock<std::mutex>& lock);

  std::mutex mu_;
  std::condition_variable changed_;  // notify after changing what TakeNext reads
  bool stopping_ = false;

 private:
  void Run();

  bool started_ = false;
  bool joining_ = false;   // a stop call joins the thread
  bool detached_ = false;  // stopped from inside its own callback
  bool finished_ = false;  // the thread has left its loop
  bool inCallback_ = false;
  int holdArmed_ = 0;
  bool held_ = false;
  bool release_ = false;
  int stopWaiters_ = 0;
  std::thread thread_;
  std::thread::id threadId_;
};

}  // namespace kysim
