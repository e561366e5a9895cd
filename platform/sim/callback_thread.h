// The thread of one simulated handle (a DaDed connection, stream or talk, a
// VaVedi microphone): it runs the handle's callbacks one at a time and keeps
// the stop rule of both libraries: a stop waits for a callback in progress,
// except when it comes from inside that callback (then it returns at once and
// no further callback follows). A stop never waits for the handle's work on
// a disk (a file it writes, flushes, closes, names or removes): a thread at
// such work is left to finish it on its own, and no callback of it follows.
// Its file is named in the log once its work got no further for the disk
// wait (SetDiskWait), and the library's end waits for left threads only
// while they get on, at most the disk wait without progress.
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
  // A paced handle that fell this far behind (a slow callback, the end of
  // manual pacing) starts afresh instead of sending a burst to catch up.
  static constexpr auto kMaxLag = std::chrono::seconds(1);

  CallbackThread() = default;
  virtual ~CallbackThread();
  CallbackThread(const CallbackThread&) = delete;
  CallbackThread& operator=(const CallbackThread&) = delete;

  // Starts the thread. False when a stop has begun or the system refused a
  // thread: then nothing is left behind and a later Stop returns at once.
  bool Start();
  // No callback runs after this returns, except when it is called on this
  // handle's own thread (inside a callback): then it returns at once and
  // that callback is the last one. It waits for a callback in progress, never
  // for work on a disk (see above).
  void Stop();

  // Test control.
  bool WaitIdle(unsigned timeoutMs);  // nothing waiting and no callback running
  void HoldCallbacks(int count);
  bool WaitHeld(unsigned timeoutMs);
  bool ReleaseHeld();
  void ReleaseAllHolds();  // disarms too; before a reset stops the handle
  bool WaitStopWaiting(unsigned timeoutMs);

  // Waits until every thread that a stop from inside its own callback, an
  // idle end or StartDetached left running has ended, and every thread a
  // stop left at its disk work has ended or got no further for the disk
  // wait (then its file is named in the log and it is waited for no more).
  // No-op on a library thread.
  static void WaitForDetachedThreads();
  // How long work on a disk may get no further before its file is named in
  // the log and the library's end waits for it no more (0: the default,
  // kDefaultDiskWaitMs). Per library.
  static void SetDiskWait(unsigned ms);
  static constexpr unsigned kDefaultDiskWaitMs = 5000;
  static unsigned DiskWait();
  // A thread of this library still runs its code after it was left: the
  // library stays loaded, whoever closes it.
  static void KeepLibraryLoaded();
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
  // On the thread, without mu_, once its loop ended for a stop: the handle's
  // last work (a file's end on its disk, inside DiskWork). No callback
  // follows, nor may it call back.
  virtual void OnEnd() {}
  // With mu_ held (by lock): waits until no callback runs, so that a change
  // made next cannot race with one in progress. Returns at once on the
  // handle's own thread.
  void WaitNotInCallback(std::unique_lock<std::mutex>& lock);

  // With mu_ held (by lock): waits until done() holds or no thread runs any
  // more, or until the thread is at work on a disk (false: the thread is
  // then left as a stop leaves it, and the stop that follows waits no
  // more). Returns at once on the handle's own thread.
  template <class Done>
  bool WaitUntilLocked(std::unique_lock<std::mutex>& lock, Done done) {
    if (std::this_thread::get_id() == threadId_) return true;
    return WaitOffDiskLocked(lock, [&] { return done() || !running_; });
  }

  // Work on a disk, on the handle's thread (see above); each one that begins
  // or ends counts as progress.
  class DiskWork {
   public:
    explicit DiskWork(CallbackThread& thread);
    ~DiskWork();
    DiskWork(const DiskWork&) = delete;
    DiskWork& operator=(const DiskWork&) = delete;

   private:
    CallbackThread& thread_;
  };
  // Whether the thread may still call back: false once it was left.
  bool MayCallBack();
  // The thread was left at its disk work, which then got no further for the
  // disk wait (called on another of the library's threads, without mu_):
  // say what it leaves unfinished.
  virtual void OnLeft() {}

  // With mu_ held, after queuing work: when the thread ended for being idle,
  // starts a new one (false when the system refused it); else notifies.
  bool WakeLocked();

  std::mutex mu_;
  std::condition_variable changed_;  // notify after changing what TakeNext reads
  bool stopping_ = false;

 private:
  bool SpawnLocked();
  enum class Ending { kJoined, kDetached, kLeft };
  // The loop; answers how this thread ends.
  Ending Run();
  // Waits until ended(), or until the thread is at its disk work: then it
  // is left (false).
  bool WaitOffDiskLocked(std::unique_lock<std::mutex>& lock, const std::function<bool()>& ended);
  void LeaveLocked(std::unique_lock<std::mutex>& lock);
  // On the watcher of left threads: true once the thread has ended;
  // otherwise *until is when its work will have got no further for the disk
  // wait, and *stuck whether that is past.
  bool EndedOrStuck(Clock::time_point now, Clock::time_point* until, bool* stuck);
  static void Watch(std::shared_ptr<CallbackThread> thread);
  static void WatchLeft();

  bool started_ = false;   // Start succeeded once
  bool running_ = false;   // a thread is inside its loop
  bool joining_ = false;   // a stop call joins the thread
  bool detached_ = false;  // the running thread ends on its own (stopped from inside, or idle)
  bool inCallback_ = false;
  bool onDisk_ = false;
  bool left_ = false;            // a stop left it at its disk work
  Clock::time_point diskSince_;  // the disk work's last progress
  int holdArmed_ = 0;
  bool held_ = false;
  bool release_ = false;
  int stopWaiters_ = 0;
  std::thread thread_;
  std::thread::id threadId_;
};

}  // namespace kysim
