// No callback of a connection runs once its stop call has returned: stop
// waits for a callback in progress, and a stop from inside a callback
// returns at once and ends the deliveries.
#include <atomic>
#include <future>
#include <string>

#include "tests/platform/daded/daded_test_support.h"

namespace daded_test {
namespace {

// Writes each status into the shared Trace, so its order against "stop returned" can be checked.
void TraceStatus(int code, void* user) {
  static_cast<Trace*>(user)->Add("callback " + std::to_string(code));
}

TEST_F(DaDedTest, StopFromAnotherThreadWaitsForTheRunningCallback) {
  Trace trace;
  DaDedConnectionStartInfo info = MakeStartInfo({}, &trace, TraceStatus, nullptr);
  DaDedHandle handle = DaDedConnectionStartEx(&info);
  ASSERT_EQ(DaDedTestWaitIdle(handle, kWaitMs), 1);

  // The next callback is held inside the library: 350 has not reached TraceStatus until it is
  // released, and 351 queues behind it.
  ASSERT_EQ(DaDedTestHoldCallbacks(handle, 1), 1);
  ASSERT_EQ(DaDedTestInjectStatus(handle, 350), 1);
  ASSERT_EQ(DaDedTestInjectStatus(handle, 351), 1);  // queued behind: never delivered
  ASSERT_EQ(DaDedTestWaitHeld(handle, kWaitMs), 1);

  // Stop clears handle through its pointer, while the test still needs the value to wait on and
  // release the connection.
  const DaDedHandle copy = handle;
  auto stopper = std::async(std::launch::async, [&] {
    const int result = DaDedConnectionStop(&handle);
    trace.Add("stop returned");
    return result;
  });
  // Returns once the stop call is blocked on the held callback, so the trace below is read while
  // stop is still pending.
  ASSERT_EQ(DaDedTestWaitStopWaiting(copy, kWaitMs), 1);
  EXPECT_EQ(trace.Get(), std::vector<std::string>{"callback 101"});  // stop still waits

  ASSERT_EQ(DaDedTestReleaseHeld(copy), 1);
  EXPECT_EQ(stopper.get(), 1);
  EXPECT_EQ(trace.Get(),
            (std::vector<std::string>{"callback 101", "callback 350", "stop returned"}));
  EXPECT_EQ(DaDedTestOpenHandleCount(), 0);
}

// handle is atomic because the test stores it after the start while the library thread reads it;
// the promise carries the stop's result out of the callback.
struct SelfStop {
  Trace trace;
  std::atomic<DaDedHandle> handle{0};
  std::promise<int> stopResult;
};

// Stops its own connection on 350; if stop waited for the callback it is called from, the future
// below would never be ready.
void StopInsideCallback(int code, void* user) {
  auto* s = static_cast<SelfStop*>(user);
  s->trace.Add("callback " + std::to_string(code));
  if (code != 350) return;
  DaDedHandle h = s->handle.load();
  DaDedTestInjectStatus(h, 351);  // queued while we run: must never arrive
  s->stopResult.set_value(DaDedConnectionStop(&h));
}

TEST_F(DaDedTest, StopFromInsideTheCallbackReturnsAndEndsDeliveries) {
  SelfStop s;
  DaDedConnectionStartInfo info = MakeStartInfo({}, &s, StopInsideCallback, nullptr);
  const DaDedHandle handle = DaDedConnectionStartEx(&info);
  ASSERT_EQ(DaDedTestWaitIdle(handle, kWaitMs), 1);
  // Stored before the injection, so the callback for 350 finds the handle; the callback for 101
  // returns before reading it.
  s.handle = handle;
  ASSERT_EQ(DaDedTestInjectStatus(handle, 350), 1);

  auto result = s.stopResult.get_future();
  ASSERT_EQ(result.wait_for(kWait), std::future_status::ready);  // no deadlock
  EXPECT_EQ(result.get(), 1);
  EXPECT_EQ(DaDedTestOpenHandleCount(), 0);
  DaDedRelease();  // waits for the connection's thread to end
  EXPECT_EQ(s.trace.Get(), (std::vector<std::string>{"callback 101", "callback 350"}));
}

// Written by the library's thread and read by the test, hence atomic.
struct Watched {
  std::atomic<bool> stopped{false};
  std::atomic<int> late{0};
  std::atomic<int> delivered{0};
};

int CountMessage(int, const void*, unsigned, void* user) {
  auto* w = static_cast<Watched*>(user);
  w->delivered++;
  // Counts deliveries that began after the test marked the connection as stopped.
  if (w->stopped.load()) w->late++;
  return 0;
}

TEST_F(DaDedTest, NoCallbackAfterStopWhileReportsPourIn) {
  constexpr int kConnections = 20;
  for (int i = 0; i < kConnections; ++i) {
    Watched watched;
    DaDedConnectionStartInfo info = MakeStartInfo({}, &watched, nullptr, CountMessage);
    DaDedHandle handle = DaDedConnectionStartEx(&info);
    const DaDedHandle copy = handle;
    std::atomic<bool> done{false};
    std::thread injector([&] {
      const std::uint8_t byte = 7;
      // Floods reports until told to end or until injection fails once the handle is gone.
      while (!done.load() && DaDedTestInjectReport(copy, 610, &byte, 1) == 1) {
      }
    });
    while (watched.delivered.load() < 3) std::this_thread::yield();
    DaDedConnectionStop(&handle);
    // Set only after stop returned, so any delivery counted late began after that return.
    watched.stopped = true;
    done = true;
    injector.join();
    EXPECT_EQ(watched.late.load(), 0) << "connection " << i;
  }
}

}  // namespace
}  // namespace daded_test
