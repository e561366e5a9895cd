// Queues across threads: sends, posts, wake-ups and thread exit.
#include <gtest/gtest.h>

#include <atomic>

#include "tests/platform/win/test_window.h"

namespace {

using CrossThread = WinTest;

// A thread that owns one window and runs a message loop until WM_QUIT,
// or a custom body instead of the loop.
class WindowThread {
 public:
  // The constructor blocks on ready_ until Run has created the window and stored hwnd, so callers
  // can use hwnd and id as soon as construction returns. CreateThread fills in id.
  explicit WindowThread(MessageLog* log, std::function<void(HWND)> body = {})
      : log_(log), body_(std::move(body)), ready_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    thread_ = CreateThread(nullptr, 0, &Run, this, 0, &id);
    WaitForSingleObject(ready_, INFINITE);
  }
  ~WindowThread() {
    // Join posts WM_QUIT only for the default loop. With a body, the thread ends only when the
    // body returns, so a body that never returns makes the destructor block forever.
    Join();
    CloseHandle(thread_);
    CloseHandle(ready_);
  }
  void Join() {
    // Join may run twice, once explicitly and once from the destructor. The second post goes to an
    // ended thread and fails, and the wait returns at once because a thread's handle stays
    // signalled.
    if (!body_) PostThreadMessageW(id, WM_QUIT, 0, 0);
    WaitForSingleObject(thread_, INFINITE);
  }

  HWND hwnd = nullptr;
  DWORD id = 0;

 private:
  static DWORD Run(LPVOID param) {
    auto* self = static_cast<WindowThread*>(param);
    // The window is created on the worker thread, so that thread owns it and messages sent to it
    // are handled there.
    self->hwnd = MakeWindow(self->log_);
    const HWND hwnd = self->hwnd;
    // ready_ is a manual-reset event and is set only after hwnd has been stored, so the
    // constructor reads a complete value.
    SetEvent(self->ready_);
    if (self->body_) {
      // The body replaces the message loop, and Run does not destroy the window on this path. The
      // window goes away when the thread ends.
      self->body_(hwnd);
      return 0;
    }
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    // The window is destroyed on the thread that owns it, before the thread ends.
    DestroyWindow(hwnd);
    return 0;
  }

  MessageLog* log_;
  std::function<void(HWND)> body_;
  HANDLE ready_;
  HANDLE thread_ = nullptr;
};

// The handler returns threadId*1000+wParam, so a result equal to worker.id*1000+i proves that the
// handler ran on the worker thread and that its result came back to the sender. For example, i=3
// gives worker.id*1000+3.
TEST_F(CrossThread, SendRunsOnTheOwnerAndReturnsItsResult) {
  MessageLog log;
  log.handler = [](HWND, UINT msg, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_USER) return static_cast<LRESULT>(GetCurrentThreadId() * 1000 + w);
    return std::nullopt;
  };
  WindowThread worker(&log);
  EXPECT_NE(worker.id, GetCurrentThreadId());
  EXPECT_EQ(GetWindowThreadProcessId(worker.hwnd, nullptr), worker.id);
  for (WPARAM i = 0; i < 20; ++i)
    EXPECT_EQ(SendMessageW(worker.hwnd, WM_USER, i, 0), worker.id * 1000 + i);
}

// The nested results add up as follows: WM_USER+2 returns 100, the main thread adds 10 to get 110,
// and the worker adds 1 to get 111. This works only if a thread blocked in SendMessageW still
// handles messages sent to it.
TEST_F(CrossThread, NestedSendsBetweenTwoThreadsDoNotDeadlock) {
  MessageLog mainLog, workerLog;
  HWND mainHwnd = MakeWindow(&mainLog);
  HWND workerHwnd = nullptr;
  const DWORD mainThread = GetCurrentThreadId();
  // main -> worker(WM_USER) -> main(WM_USER+1) -> worker(WM_USER+2)
  workerLog.handler = [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_USER) return SendMessageW(mainHwnd, WM_USER + 1, 0, 0) + 1;
    if (msg == WM_USER + 2) return 100;
    return std::nullopt;
  };
  mainLog.handler = [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_USER + 1) {
      // The worker's nested send must run on the main thread, even though the main thread is
      // itself blocked in SendMessageW.
      EXPECT_EQ(GetCurrentThreadId(), mainThread);
      return SendMessageW(workerHwnd, WM_USER + 2, 0, 0) + 10;
    }
    return std::nullopt;
  };
  WindowThread worker(&workerLog);
  // Assigned only after construction returns. The handlers read it by reference, and only once the
  // first send is under way.
  workerHwnd = worker.hwnd;
  EXPECT_EQ(SendMessageW(workerHwnd, WM_USER, 0, 0), 111);
  worker.Join();
  DestroyWindow(mainHwnd);
}

// Two endings are tested: the target window is destroyed, or the worker returns without handling
// the message. In both cases the blocked send returns 0 and WM_USER never reaches the procedure.
TEST_F(CrossThread, SendReturnsZeroWhenTheTargetGoesAwayWhileWaiting) {
  enum class Ending { DestroyWindow, EndThread };
  for (Ending ending : {Ending::DestroyWindow, Ending::EndThread}) {
    MessageLog log;
    log.handler = [](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (msg == WM_USER) return 42;
      return std::nullopt;
    };
    HANDLE finish = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    WindowThread worker(&log, [&](HWND hwnd) {
      // MsgWaitForInput only waits. It does not handle the pending send, so WM_USER is never
      // delivered.
      EXPECT_EQ(MsgWaitForInput(INFINITE), WAIT_OBJECT_0);  // the send has arrived
      if (ending == Ending::DestroyWindow) {
        DestroyWindow(hwnd);
        // In the DestroyWindow case the thread stays alive until the sender has returned, so only
        // the window's destruction can end the send.
        WaitForSingleObject(finish, INFINITE);
      }
    });
    EXPECT_EQ(SendMessageW(worker.hwnd, WM_USER, 0, 0), 0);
    // finish is set only after the send has returned. In the EndThread case the body never waits
    // on it.
    SetEvent(finish);
    worker.Join();
    // In the EndThread case the window is gone because its owning thread has ended.
    EXPECT_FALSE(IsWindow(worker.hwnd));
    EXPECT_TRUE(log.Messages({WM_USER}).empty());
    CloseHandle(finish);
  }
}

TEST_F(CrossThread, PostsFromSeveralThreadsArriveOnceAndInOrderPerPoster) {
  constexpr WPARAM kPosters = 4, kEach = 2000;
  MessageLog log;
  HWND hwnd = MakeWindow(&log);
  struct Poster {
    HWND hwnd;
    WPARAM index;
  };
  std::vector<Poster> posters;
  // posters is filled completely before any thread starts, so the &p pointers passed to the
  // threads stay valid.
  for (WPARAM p = 0; p < kPosters; ++p) posters.push_back({hwnd, p});
  std::vector<HANDLE> threads;
  for (Poster& p : posters)
    threads.push_back(CreateThread(
        nullptr, 0,
        [](LPVOID param) -> DWORD {
          auto* poster = static_cast<Poster*>(param);
          for (WPARAM i = 0; i < kEach; ++i)
            if (!PostMessageW(poster->hwnd, WM_USER, poster->index, static_cast<LPARAM>(i)))
              return 1;
          return 0;
        },
        &p, 0, nullptr));

  // next[p] is the lParam expected next from poster p. A lost, duplicated or reordered post from
  // one poster fails the check, while posts from different posters may interleave freely.
  std::vector<LPARAM> next(kPosters, 0);
  MSG msg;
  // The loop stops after exactly 4*2000=8000 messages, so it never blocks on a GetMessageW that no
  // post will answer.
  for (std::size_t received = 0; received < kPosters * kEach && GetMessageW(&msg, hwnd, 0, 0) > 0;
       ++received) {
    ASSERT_EQ(msg.message, WM_USER);
    ASSERT_LT(msg.wParam, kPosters);
    ASSERT_EQ(msg.lParam, next[msg.wParam]) << "poster " << msg.wParam;
    ++next[msg.wParam];
  }
  for (HANDLE t : threads) {
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    // The seed 99 keeps a failed GetExitCodeThread from passing as 0. An exit code of 1 means one
    // of that poster's PostMessageW calls failed.
    DWORD code = 99;
    GetExitCodeThread(t, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(t);
  }
  EXPECT_EQ(next, std::vector<LPARAM>(kPosters, kEach));
  // After all 8000 messages nothing is left in the queue, which shows no message was delivered
  // twice.
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) << "each message exactly once";
  DestroyWindow(hwnd);
}

TEST_F(CrossThread, ABlockedGetMessageWakesWhenTheManualClockMoves) {
  std::atomic<DWORD> firedAt{0};
  HANDLE armed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  struct Args {
    HANDLE armed;
    std::atomic<DWORD>* firedAt;
  } args{armed, &firedAt};
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID param) -> DWORD {
        auto* a = static_cast<Args*>(param);
        // A thread timer with no window and a 100 ms period. Its WM_TIMER goes to the worker
        // thread's own queue.
        const UINT_PTR id = SetTimer(nullptr, 0, 100, nullptr);
        // The clock must not move before the timer is set, or the due time would shift.
        SetEvent(a->armed);
        MSG msg;
        if (GetMessageW(&msg, nullptr, 0, 0) && msg.message == WM_TIMER) *a->firedAt = msg.time;
        KillTimer(nullptr, id);
        return 0;
      },
      &args, 0, nullptr);
  WaitForSingleObject(armed, INFINITE);
  // The first step of 60 ms leaves the timer not yet due, so the worker stays blocked. The next 40
  // ms makes it due, and that must wake the blocked GetMessageW.
  kyplat::AdvanceClock(60);
  kyplat::AdvanceClock(40);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  // The expected 1100 is the 1000 at which the manual clock starts plus the 100 ms period.
  EXPECT_EQ(firedAt.load(), 1100u);
  CloseHandle(thread);
  CloseHandle(armed);
}

TEST_F(CrossThread, AThreadsWindowsHooksAndQueueGoWhenItEnds) {
  HWND hwnd = nullptr, child = nullptr;
  DWORD id = 0;
  MessageLog log;
  struct Args {
    MessageLog* log;
    HWND* hwnd;
    HWND* child;
  } args{&log, &hwnd, &child};
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID param) -> DWORD {
        auto* a = static_cast<Args*>(param);
        *a->hwnd = MakeWindow(a->log, nullptr, WS_VISIBLE);
        *a->child = MakeWindow(a->log, *a->hwnd);
        SetTimer(*a->hwnd, 1, 10, nullptr);
        PostMessageW(*a->hwnd, WM_USER, 0, 0);
        SetWindowsHookExW(
            WH_KEYBOARD, [](int c, WPARAM w, LPARAM l) { return CallNextHookEx(nullptr, c, w, l); },
            nullptr, 0);
        return 0;  // leaves everything behind
      },
      &args, 0, &id);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  // The thread's end destroyed both its windows, the child as well as the top-level window.
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(PostMessageW(hwnd, WM_USER, 0, 0));
  EXPECT_FALSE(PostThreadMessageW(id, WM_USER, 0, 0));
  // A send to a window that no longer exists returns 0 at once rather than blocking.
  EXPECT_EQ(SendMessageW(hwnd, WM_USER, 0, 0), 0);
  // The fixture checks that no window or hook is left.
}

TEST_F(CrossThread, RealClockWaitsAndPumps) {
  // This test runs on real time. TearDown switches the manual clock off again as well.
  kyplat::UseManualClock(false);
  MessageLog log;
  HWND hwnd = MakeWindow(&log);
  // Nothing is queued yet, so a 20 ms wait on real time times out.
  EXPECT_EQ(MsgWaitForInput(20), WAIT_TIMEOUT);

  HANDLE poster = CreateThread(
      nullptr, 0,
      [](LPVOID param) -> DWORD {
        PostMessageW(static_cast<HWND>(param), WM_USER, 0, 0);
        return 0;
      },
      hwnd, 0, nullptr);
  // Wakes when the other thread's post arrives. The log later shows exactly one WM_USER, so the
  // post must still be in the queue for PumpFor to dispatch.
  EXPECT_EQ(MsgWaitForInput(INFINITE), WAIT_OBJECT_0);
  WaitForSingleObject(poster, INFINITE);
  CloseHandle(poster);

  SetTimer(hwnd, 1, 10, nullptr);
  const DWORD start = GetTickCount();
  // PumpFor(50) dispatches for at least 50 ms of real time, long enough for the 10 ms timer to
  // fire at least once.
  EXPECT_TRUE(kyplat::PumpFor(50));
  EXPECT_GE(GetTickCount() - start, 50u);
  EXPECT_EQ(log.Messages({WM_USER}).size(), 1u);
  EXPECT_GE(log.Messages({WM_TIMER}).size(), 1u);
  DestroyWindow(hwnd);
}

}  // namespace
