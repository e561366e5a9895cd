/*
 * Tests window timers and thread timers against the manual clock. Each test moves the clock or
 * pumps messages, then compares which WM_TIMER ids came out, which timer procedures ran and at
 * what tick. TimersAfter removes WM_TIMER messages without dispatching them, so it tests only when
 * timers fall due. PumpFor and PumpUntilIdle dispatch, so window procedures and timer procedures
 * run. The expected ticks assume the manual clock reads 1000 when the fixture switches it on.
 */
#include <gtest/gtest.h>

#include "tests/platform/win/test_window.h"

namespace {

using Timers = WinTest;

// WM_TIMER ids retrieved after advancing the clock by `advance`.
std::vector<WPARAM> TimersAfter(DWORD advance) {
  kyplat::AdvanceClock(advance);
  std::vector<WPARAM> ids;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) ids.push_back(msg.wParam);
  return ids;
}

// The steps run in order on one window, and each builds on the timer state left by the one before.
// Timer 1 is set to 100 ms: after 99 ms nothing comes out, and 1 ms more yields id 1. Retrieving
// it restarts the period. Advancing 350 ms then yields a single message, because missed periods
// coalesce into one.
TEST_F(Timers, FallDueOnTheManualClock) {
  MessageLog log;
  HWND hwnd = MakeWindow(&log);
  struct Step {
    const char* what;
    std::function<void()> act;
    DWORD advance;
    std::vector<WPARAM> expected;
  };
  const Step steps[] = {
      {"not yet due", [&] { SetTimer(hwnd, 1, 100, nullptr); }, 99, {}},
      {"due once", [] {}, 1, {1}},
      {"period restarts on retrieval", [] {}, 99, {}},
      {"missed periods coalesce", [] {}, 350, {1}},
      {"replaced by the same id", [&] { SetTimer(hwnd, 1, 300, nullptr); }, 100, {}},
      {"replacement period", [] {}, 200, {1}},
      {"two timers, earliest first", [&] { SetTimer(hwnd, 2, 100, nullptr); }, 300, {2, 1}},
      {"killed", [&] { EXPECT_TRUE(KillTimer(hwnd, 1)); }, 1000, {2}},
      {"killed twice fails", [&] { EXPECT_FALSE(KillTimer(hwnd, 1)); }, 0, {}},
      {"short periods count as 10 ms",
       [&] {
         // Killing timer 2 leaves timer 3 as the only live timer, so the last two steps see only
         // its messages.
         KillTimer(hwnd, 2);
         // A 1 ms period counts as 10 ms, so 9 ms yields nothing and 1 ms more yields id 3.
         SetTimer(hwnd, 3, 1, nullptr);
       },
       9,
       {}},
      {"10 ms", [] {}, 1, {3}},
  };
  for (const Step& s : steps) {
    // Each step's action runs before its clock advance, so a timer set here starts counting from
    // the current clock.
    s.act();
    EXPECT_EQ(TimersAfter(s.advance), s.expected) << s.what;
  }
  DestroyWindow(hwnd);
}

struct ProcCall {
  HWND hwnd;
  UINT_PTR id;
  DWORD time;
};
// A global because a timer procedure receives no context pointer. The test that uses it clears it
// first.
std::vector<ProcCall> g_procCalls;
void RecordingTimerProc(HWND hwnd, UINT, UINT_PTR id, DWORD time) {
  g_procCalls.push_back({hwnd, id, time});
}

TEST_F(Timers, TimerProcsAreCalledByDispatchInsteadOfTheWindow) {
  g_procCalls.clear();
  MessageLog log;
  HWND hwnd = MakeWindow(&log);
  SetTimer(hwnd, 5, 50, &RecordingTimerProc);
  const UINT_PTR threadTimer = SetTimer(nullptr, 0, 70, &RecordingTimerProc);
  EXPECT_NE(threadTimer, 0u);
  kyplat::AdvanceClock(70);
  // The 50 ms and 70 ms timers are both due at +70, and PumpUntilIdle returns the 2 messages it
  // dispatched. Both calls go to the timer procedure rather than LogProc, so the log holds no
  // WM_TIMER. The window timer reports time 1070, the clock when it was dispatched, not 1050, when
  // it fell due.
  EXPECT_EQ(kyplat::PumpUntilIdle(), 2u);
  ASSERT_EQ(g_procCalls.size(), 2u);
  EXPECT_EQ(g_procCalls[0].hwnd, hwnd);
  EXPECT_EQ(g_procCalls[0].id, 5u);
  EXPECT_EQ(g_procCalls[0].time, 1070u);
  EXPECT_EQ(g_procCalls[1].hwnd, nullptr);
  EXPECT_EQ(g_procCalls[1].id, threadTimer);
  EXPECT_TRUE(log.Messages({WM_TIMER}).empty());

  // A posted WM_TIMER naming a procedure that is no live timer calls nothing.
  PostMessageW(hwnd, WM_TIMER, 99, reinterpret_cast<LPARAM>(&RecordingTimerProc));
  // Id 99 is not a live timer, so dispatching this message calls no procedure and the call count
  // stays at 2.
  kyplat::PumpUntilIdle();
  EXPECT_EQ(g_procCalls.size(), 2u);
  // The thread timer is tied to no window, so destroying the window would not remove it. It is
  // still alive and must be killed here.
  EXPECT_TRUE(KillTimer(nullptr, threadTimer));
  DestroyWindow(hwnd);
}

// Starting at 1000, PumpFor(1000) moves the clock to each due time in turn, so the 300 ms timer
// fires at 1300, 1600 and 1900, and the clock ends at 2000.
TEST_F(Timers, PumpForDispatchesAtTheTimerTime) {
  MessageLog log;
  std::vector<DWORD> at;
  log.handler = [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_TIMER) at.push_back(GetTickCount());
    return std::nullopt;
  };
  HWND hwnd = MakeWindow(&log);
  SetTimer(hwnd, 1, 300, nullptr);
  EXPECT_TRUE(kyplat::PumpFor(1000));
  EXPECT_EQ(at, (std::vector<DWORD>{1300, 1600, 1900}));
  EXPECT_EQ(GetTickCount(), 2000u);
  DestroyWindow(hwnd);
}

TEST_F(Timers, SleepAdvancesTheManualClockWithoutStallingThePump) {
  MessageLog log;
  int ticks = 0;
  log.handler = [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_TIMER) {
      ++ticks;
      Sleep(50);  // a handler's fixed wait: the timer is due again at once
    }
    return std::nullopt;
  };
  HWND hwnd = MakeWindow(&log);
  SetTimer(hwnd, 1, 10, nullptr);
  kyplat::AdvanceClock(10);
  // The first tick is dispatched at 1010, and the handler's Sleep(50) carries the clock on to
  // 1060.
  EXPECT_EQ(kyplat::PumpUntilIdle(), 1u);
  EXPECT_EQ(GetTickCount(), 1060u);
  // Timers due by the end of the span run (1060 .. 1260); each sleep carries
  // the clock on, past the end at last.
  EXPECT_TRUE(kyplat::PumpFor(200));
  // Ticks run at 1060, 1110, 1160, 1210 and 1260, each one followed by a 50 ms sleep. With the
  // earlier tick that makes 6, and the last sleep takes the clock from 1260 to 1310.
  EXPECT_EQ(ticks, 6);
  EXPECT_EQ(GetTickCount(), 1310u);
  DestroyWindow(hwnd);
}

}  // namespace
