// Events, thread handles and critical sections.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/win/win32.h"

namespace {

// Runs one sequence on an auto-reset and on a manual-reset event. The auto-reset event is used up
// by the first wait that succeeds, so after SetEvent only the first of the three polls returns
// WAIT_OBJECT_0. The manual-reset event stays signalled through all three polls until ResetEvent
// clears it.
TEST(Events, AutoResetWakesOneWaitManualResetStaysSignalled) {
  struct Case {
    BOOL manual;
    std::vector<DWORD> waitsAfterSet;  // three zero-timeout waits
  };
  const Case cases[] = {
      {FALSE, {WAIT_OBJECT_0, WAIT_TIMEOUT, WAIT_TIMEOUT}},
      {TRUE, {WAIT_OBJECT_0, WAIT_OBJECT_0, WAIT_OBJECT_0}},
  };
  for (const Case& c : cases) {
    HANDLE event = CreateEventW(nullptr, c.manual, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    // The third argument FALSE creates the event non-signalled, so a poll before SetEvent has to
    // time out whichever kind is being tested.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(event));
    std::vector<DWORD> waits;
    // A timeout of 0 turns each wait into a poll, so the loop never blocks, even once the
    // auto-reset event has been used up.
    for (int i = 0; i < 3; ++i) waits.push_back(WaitForSingleObject(event, 0));
    EXPECT_EQ(waits, c.waitsAfterSet) << "manual " << c.manual;
    // ResetEvent has to succeed for both kinds. For the auto-reset event the state was already
    // cleared by the first poll, so this only checks that resetting a clear event is not an error.
    EXPECT_TRUE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(CloseHandle(event));
  }
  // The initial state TRUE makes this auto-reset event signalled from creation, so the very first
  // poll succeeds and uses up the signal.
  HANDLE initiallySet = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(initiallySet, 0), WAIT_OBJECT_0);
  CloseHandle(initiallySet);
}

// A closed handle, a null handle and an arbitrary value must all be rejected in the same way by a
// wait, by SetEvent and by CloseHandle.
TEST(Events, ClosedOrBogusHandlesFail) {
  HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  // The event is closed before the loop, so its old value names no object, and the CloseHandle in
  // the loop also checks that closing twice fails.
  CloseHandle(event);
  for (HANDLE h : {event, HANDLE{}, reinterpret_cast<HANDLE>(0x7777)}) {
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
    EXPECT_FALSE(SetEvent(h));
    EXPECT_FALSE(CloseHandle(h));
  }
}

// Passed to a worker thread. The worker blocks on go, stores 5 in value and then signals reply, so
// the test controls exactly when the worker may finish. Both events are auto-reset.
struct Gate {
  HANDLE go;
  HANDLE reply;
  // Atomic because the worker writes it and the test thread reads it.
  std::atomic<int> value{0};
};

// Thread body for Gate. Its exit code 17 is what the test reads back through GetExitCodeThread
// once the thread has ended.
DWORD WaitThenReply(LPVOID param) {
  auto* gate = static_cast<Gate*>(param);
  WaitForSingleObject(gate->go, INFINITE);
  gate->value = 5;
  SetEvent(gate->reply);
  return 17;
}

TEST(Threads, HandleSignalsWhenTheThreadEndsWithItsExitCode) {
  Gate gate{CreateEventW(nullptr, FALSE, FALSE, nullptr),
            CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, &WaitThenReply, &gate, 0, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());
  // A message posted to the new thread's id must be accepted at once, before the worker has made
  // any message call of its own.
  EXPECT_TRUE(PostThreadMessageW(id, WM_USER, 0, 0)) << "the new thread has a queue at once";
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  // The worker is still blocked on go, so it cannot have ended and its exit code reads
  // STILL_ACTIVE.
  EXPECT_EQ(code, STILL_ACTIVE);
  // A 1 ms wait shows that the thread handle is not signalled while the thread is running.
  EXPECT_EQ(WaitForSingleObject(thread, 1), WAIT_TIMEOUT);
  SetEvent(gate.go);
  // Waiting on reply orders the read of value after the worker's store. The thread may still be
  // running at this point.
  EXPECT_EQ(WaitForSingleObject(gate.reply, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(gate.value.load(), 5);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0) << "stays signalled";
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 17u);
  // A thread handle is not an event, so SetEvent on it fails.
  EXPECT_FALSE(SetEvent(thread)) << "a thread is no event";
  EXPECT_TRUE(CloseHandle(thread));
  // Once the handle is closed, a wait on it fails rather than reporting the signalled state that
  // the thread had.
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_FAILED);
  CloseHandle(gate.go);
  CloseHandle(gate.reply);
}

// Closing the only handle straight after creation must not stop the thread. It still waits for go,
// stores 5 and signals reply.
TEST(Threads, ClosingTheHandleOfARunningThreadDetachesIt) {
  Gate gate{CreateEventW(nullptr, FALSE, FALSE, nullptr),
            CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  HANDLE thread = CreateThread(nullptr, 0, &WaitThenReply, &gate, 0, nullptr);
  EXPECT_TRUE(CloseHandle(thread));
  SetEvent(gate.go);
  EXPECT_EQ(WaitForSingleObject(gate.reply, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(gate.value.load(), 5);
  CloseHandle(gate.go);
  CloseHandle(gate.reply);
}

TEST(Threads, IdsAreStableNonZeroAndDistinct) {
  const DWORD mine = GetCurrentThreadId();
  EXPECT_NE(mine, 0u);
  EXPECT_EQ(GetCurrentThreadId(), mine);
  std::atomic<DWORD> other{0};
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID p) -> DWORD {
        *static_cast<std::atomic<DWORD>*>(p) = GetCurrentThreadId();
        return 0;
      },
      &other, 0, nullptr);
  // Joining the thread before reading other guarantees that the worker's store is complete.
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  EXPECT_NE(other.load(), 0u);
  EXPECT_NE(other.load(), mine);
}

TEST(CriticalSections, AreRecursiveForTheOwnerAndExcludeOthers) {
  CRITICAL_SECTION cs;
  // The spin count only tunes how waiting works. The checks below depend only on ownership and
  // recursion.
  ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, 4000));
  EnterCriticalSection(&cs);
  // The owner may enter again. The recursion count is now two, so two LeaveCriticalSection calls
  // are needed to free the section.
  EXPECT_TRUE(TryEnterCriticalSection(&cs));  // recursion

  struct Probe {
    CRITICAL_SECTION* cs;
    // The start value -1 is neither FALSE nor TRUE, so a probe thread that never stored a result
    // fails both kinds of check.
    std::atomic<int> got{-1};
  } probe{&cs};
  auto tryFromOtherThread = [&] {
    HANDLE t = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
          auto* pr = static_cast<Probe*>(p);
          const BOOL got = TryEnterCriticalSection(pr->cs);
          // A probe that got the section releases it at once, so it never ends while holding the
          // section and later probes are not blocked.
          if (got) LeaveCriticalSection(pr->cs);
          pr->got = got;
          return 0;
        },
        &probe, 0, nullptr);
    // Joining the thread makes each probe's result final before it is compared.
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    return probe.got.load();
  };
  EXPECT_EQ(tryFromOtherThread(), FALSE);
  LeaveCriticalSection(&cs);
  // After one LeaveCriticalSection the recursion count is one, so the main thread still owns the
  // section and the other thread's try fails.
  EXPECT_EQ(tryFromOtherThread(), FALSE) << "still held once";
  LeaveCriticalSection(&cs);
  // The second LeaveCriticalSection frees the section, so a try from the other thread now
  // succeeds.
  EXPECT_EQ(tryFromOtherThread(), TRUE);
  DeleteCriticalSection(&cs);
}

}  // namespace
