/*
 * Tests one thread's Win32 message queue: which posted messages PeekMessageW and GetMessageW
 * return and in what order, how WM_QUIT, WM_PAINT and WM_TIMER rank behind posted messages, and
 * what sends and destroyed windows do. Windows come from the WinTest fixture's MakeWindow, and
 * each procedure records into a MessageLog whose optional handler can answer or act on a message.
 * Time moves only through kyplat::AdvanceClock, so timers fall due and messages are stamped
 * without real waiting. The last test drives the wake descriptor through which another event loop
 * learns that the queue has work.
 */
#include <poll.h>

#include <gtest/gtest.h>

#include <thread>

#include "tests/platform/win/test_window.h"

namespace {

using Messages = WinTest;

TEST_F(Messages, PeekFiltersByWindowAndRangeKeepingPostingOrder) {
  MessageLog log;
  HWND a = MakeWindow(&log);
  HWND b = MakeWindow(&log);
  HWND aChild = MakeWindow(&log, a);
  for (UINT i = 0; i < 3; ++i) {
    PostMessageW(a, WM_USER + i, i, 0);
    PostMessageW(b, WM_USER + i, i, 0);
    PostMessageW(aChild, WM_APP + i, i, 0);
  }
  // A null window posts a thread message, which only a null-window filter returns.
  PostMessageW(nullptr, WM_APP, 7, 0);  // thread message

  struct Case {
    HWND hwnd;
    UINT min, max;
    std::vector<std::pair<HWND, UINT>> expected;
  };
  // The cases run in order and each removes what it matched, so each later case sees only what
  // earlier ones left. A range of 0, 0 means no message filter, and filtering by a also takes its
  // child's messages, in posting order.
  const Case cases[] = {
      {b, 0, 0, {{b, WM_USER}, {b, WM_USER + 1}, {b, WM_USER + 2}}},
      {a, WM_USER + 1, WM_USER + 2, {{a, WM_USER + 1}, {a, WM_USER + 2}}},
      {a, 0, 0, {{a, WM_USER}, {aChild, WM_APP}, {aChild, WM_APP + 1}, {aChild, WM_APP + 2}}},
      {nullptr, 0, 0, {{nullptr, WM_APP}}},
  };
  for (const Case& c : cases) {
    MSG msg;
    // PM_NOREMOVE returns the first match but leaves it queued for the removing loop below.
    ASSERT_TRUE(PeekMessageW(&msg, c.hwnd, c.min, c.max, PM_NOREMOVE));
    EXPECT_EQ(msg.message, c.expected[0].second) << "no-remove peeks the first without taking it";
    std::vector<std::pair<HWND, UINT>> got;
    while (PeekMessageW(&msg, c.hwnd, c.min, c.max, PM_REMOVE))
      got.emplace_back(msg.hwnd, msg.message);
    EXPECT_EQ(got, c.expected);
  }
  DestroyWindow(a);
  DestroyWindow(b);
}

TEST_F(Messages, PostToSomethingThatIsNoWindowFailsAndQueuesNothing) {
  MessageLog log;
  HWND gone = MakeWindow(&log);
  DestroyWindow(gone);
  EXPECT_FALSE(PostMessageW(gone, WM_USER, 0, 0));
  // A handle no window holds is refused like a destroyed one.
  EXPECT_FALSE(PostMessageW(reinterpret_cast<HWND>(0xBAD0), WM_USER, 0, 0));
  EXPECT_FALSE(PostThreadMessageW(0xFFFFFF, WM_USER, 0, 0));
  EXPECT_TRUE(Drain().empty());
}

TEST_F(Messages, RetrievalOrderIsPostedQuitPaintTimer) {
  MessageLog log;
  HWND hwnd = MakeWindow(&log, nullptr, WS_VISIBLE);
  // The timer falls due 10 ms after it is set, and the clock is moved by exactly that.
  SetTimer(hwnd, 1, 10, nullptr);
  kyplat::AdvanceClock(10);
  // The quit is asked for before the two posts yet comes after them: it waits until no posted
  // message is left.
  PostQuitMessage(3);
  PostMessageW(hwnd, WM_USER, 0, 0);
  PostMessageW(hwnd, WM_USER + 1, 0, 0);

  std::vector<UINT> order;
  MSG msg;
  // GetMessageW returns FALSE on WM_QUIT, so the loop stops after the two posts with msg holding
  // the quit and its exit code.
  for (int i = 0; i < 5 && GetMessageW(&msg, nullptr, 0, 0); ++i) order.push_back(msg.message);
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_USER + 1}));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
  // Once the quit is taken, the visible window's pending paint comes next and the due timer last;
  // each is dispatched, and the list ends with one WM_PAINT.
  for (int i = 0; i < 5 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    order.push_back(msg.message);
    DispatchMessageW(&msg);
  }
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_USER + 1, WM_PAINT, WM_TIMER}));
  KillTimer(hwnd, 1);
  DestroyWindow(hwnd);
}

TEST_F(Messages, PumpsStopAtQuitAndLeaveItPending) {
  MessageLog log;
  HWND hwnd = MakeWindow(&log);
  PostMessageW(hwnd, WM_USER, 0, 0);
  PostQuitMessage(9);
  PostMessageW(hwnd, WM_USER + 1, 0, 0);
  // Both posted messages rank before the quit, so both are dispatched and the pump stops with the
  // quit still pending.
  EXPECT_EQ(kyplat::PumpUntilIdle(), 2u);
  // PumpFor returns false while a quit waits, and true once GetMessageW has taken it.
  EXPECT_FALSE(kyplat::PumpFor(100));
  MSG msg;
  EXPECT_FALSE(GetMessageW(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.wParam, 9u);
  EXPECT_TRUE(kyplat::PumpFor(100));
  EXPECT_EQ(log.Messages({WM_USER, WM_USER + 1}), (std::vector<UINT>{WM_USER, WM_USER + 1}));
  DestroyWindow(hwnd);
}

TEST_F(Messages, SendOnTheOwningThreadCallsTheProcedureDirectly) {
  MessageLog log;
  log.handler = [](HWND, UINT msg, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
    if (msg == WM_USER) return static_cast<LRESULT>(w) + l;
    return std::nullopt;
  };
  HWND hwnd = MakeWindow(&log);
  // On the owning thread the procedure is called directly and its result comes back: 40 + 2 = 42.
  EXPECT_EQ(SendMessageW(hwnd, WM_USER, 40, 2), 42);
  // A handle no window holds gives 0.
  EXPECT_EQ(SendMessageW(reinterpret_cast<HWND>(0xBAD0), WM_USER, 40, 2), 0);
  DestroyWindow(hwnd);
}

TEST_F(Messages, MessagesCarryTheClockTime) {
  MessageLog log;
  HWND hwnd = MakeWindow(&log);
  kyplat::AdvanceClock(250);
  PostMessageW(hwnd, WM_USER, 0, 0);
  kyplat::AdvanceClock(5);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, hwnd, 0, 0, PM_REMOVE));
  // A message carries the clock time of its posting, not of its retrieval: 1250 - 250 means the
  // clock starts at 1000, and 5 ms later it reads 1255.
  EXPECT_EQ(msg.time, 1250u);
  EXPECT_EQ(GetTickCount(), 1255u);
  EXPECT_EQ(GetTickCount64(), 1255u);
  DestroyWindow(hwnd);
}

TEST_F(Messages, DestroyingFromAHandlerDuringDispatchIsSafe) {
  MessageLog log;
  log.handler = [](HWND h, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_USER) DestroyWindow(h);
    return std::nullopt;
  };
  HWND hwnd = MakeWindow(&log);
  PostMessageW(hwnd, WM_USER, 0, 0);
  PostMessageW(hwnd, WM_USER + 1, 0, 0);
  // The window is gone after its first message, so the second, still queued, is dropped and only
  // one dispatch is counted.
  EXPECT_EQ(kyplat::PumpUntilIdle(), 1u);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_TRUE(log.Messages({WM_USER + 1}).empty());
}

// Another event loop waits for the thread's messages through the wake
// descriptor: every kind of input makes it readable, and NextTimerDelay says
// when the next timer wants a look.
TEST_F(Messages, WakeDescriptorSignalsEveryKindOfInput) {
  MessageLog log;
  HWND hwnd = MakeWindow(&log, nullptr, WS_VISIBLE);
  // The descriptor is made on the first call, and later calls return the same one.
  const int fd = kyplat::QueueWakeFd();
  ASSERT_GE(fd, 0);
  EXPECT_EQ(kyplat::QueueWakeFd(), fd);
  // A timeout of 0 makes poll report readiness without waiting.
  auto readable = [fd] {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
  };
  // The new window was invalid before the descriptor existed.
  EXPECT_TRUE(readable());
  EXPECT_TRUE(kyplat::HasQueuedInput());
  auto settle = [&] {
    // The descriptor stays readable until cleared, so settle clears it and drains the queue, and
    // then neither it nor HasQueuedInput may report anything.
    kyplat::ClearQueueWakeFd();
    Drain();
    EXPECT_FALSE(readable());
    EXPECT_FALSE(kyplat::HasQueuedInput());
  };
  settle();
  // -1 means no timer is set.
  EXPECT_EQ(kyplat::NextTimerDelay(), -1);

  std::thread([hwnd] { PostMessageW(hwnd, WM_USER, 0, 0); }).join();
  EXPECT_TRUE(readable()) << "post from another thread";
  settle();
  InvalidateRect(hwnd, nullptr, FALSE);
  EXPECT_TRUE(readable()) << "invalidation";
  settle();
  // A send from another thread blocks until the owning thread answers, so it runs on its own
  // thread while this one waits for the descriptor to show the queued send.
  std::thread sender([hwnd] { SendMessageW(hwnd, WM_USER + 1, 0, 0); });
  while (!readable()) std::this_thread::yield();  // the send is queued
  EXPECT_TRUE(kyplat::HasQueuedInput());
  kyplat::ClearQueueWakeFd();
  kyplat::PumpUntilIdle();  // answers it
  sender.join();
  EXPECT_EQ(log.Messages({WM_USER + 1}).size(), 1u);
  settle();

  // Setting a timer signals the descriptor though nothing is due yet, so the waiting loop re-reads
  // NextTimerDelay; HasQueuedInput stays false with 50 ms to go.
  SetTimer(hwnd, 1, 50, nullptr);
  EXPECT_TRUE(readable()) << "timer set";
  kyplat::ClearQueueWakeFd();
  EXPECT_FALSE(kyplat::HasQueuedInput());
  EXPECT_EQ(kyplat::NextTimerDelay(), 50);
  // Reaching the due time signals again, the delay drops to 0 and the timer counts as input.
  kyplat::AdvanceClock(50);
  EXPECT_TRUE(readable()) << "clock moved";
  EXPECT_EQ(kyplat::NextTimerDelay(), 0);
  EXPECT_TRUE(kyplat::HasQueuedInput());
  KillTimer(hwnd, 1);
  settle();
  DestroyWindow(hwnd);
}

}  // namespace
