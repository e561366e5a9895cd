// No callback of a stream runs once its stop has returned: the stop waits for
// a callback in progress, a stop from inside the stream's own callback
// returns at once, and stopping the connection or the library stops its
// streams the same way.
#include <chrono>
#include <future>
#include <string>

#include "tests/platform/daded/stream_test_support.h"

namespace daded_test {
namespace stream_stop {
namespace {

int TraceFrame(const void* data, unsigned length, void* user) {
  DaDedSimFrameHeader h{};
  DaDedSimFrameParse(data, length, &h);
  static_cast<Trace*>(user)->Add("frame " + std::to_string(h.frameNumber));
  return 1;
}

void TraceStatus(int code, void* user) {
  static_cast<Trace*>(user)->Add("status " + std::to_string(code));
}

TEST_F(StreamTest, StopWaitsForTheHeldDataCallbackAndNoneFollows) {
  Trace trace;
  const DaDedPreviewStartInfo info =
      MakePreviewInfo(0, DADED_STREAM_MAIN, &trace, TraceFrame, TraceStatus);
  DaDedHandle preview = DaDedStartPreview(login_, &info);
  const DaDedHandle copy = preview;
  DaDedTestStepStreams(preview, 1);
  ASSERT_EQ(DaDedTestWaitIdle(preview, kWaitMs), 1);

  ASSERT_EQ(DaDedTestHoldCallbacks(preview, 1), 1);
  DaDedTestStepStreams(preview, 3);  // frame 1 is held, 2 and 3 wait behind it
  ASSERT_EQ(DaDedTestWaitHeld(preview, kWaitMs), 1);
  auto stopper = std::async(std::launch::async, [&] {
    const int result = DaDedStopPreview(login_, &preview);
    trace.Add("stop returned");
    return result;
  });
  ASSERT_EQ(DaDedTestWaitStopWaiting(copy, kWaitMs), 1);
  EXPECT_EQ(trace.Get().back(), "frame 0");  // the stop still waits

  ASSERT_EQ(DaDedTestReleaseHeld(copy), 1);
  EXPECT_EQ(stopper.get(), 1);
  EXPECT_EQ(trace.Get(), (std::vector<std::string>{"status 201", "status 202", "frame 0", "frame 1",
                                                   "stop returned"}));
  EXPECT_EQ(DaDedTestOpenStreamCount(), 0);
  EXPECT_EQ(DaDedTestInjectStatus(copy, 203), 0);  // gone
}

struct SelfStop {
  Trace trace;
  DaDedHandle login = 0;
  std::atomic<DaDedHandle> preview{0};
  std::promise<int> stopResult;
};

int StopInsideDataCallback(const void* data, unsigned length, void* user) {
  auto* s = static_cast<SelfStop*>(user);
  TraceFrame(data, length, &s->trace);
  DaDedHandle h = s->preview.load();
  if (h == 0) return 1;
  s->preview = 0;
  DaDedTestInjectStatus(h, 203);  // queued while we run: must never arrive
  s->stopResult.set_value(DaDedStopPreview(s->login, &h));
  return 1;
}

void SelfStopStatus(int code, void* user) {
  TraceStatus(code, &static_cast<SelfStop*>(user)->trace);
}

TEST_F(StreamTest, StopFromInsideTheDataCallbackReturnsAndEndsDeliveries) {
  SelfStop s;
  s.login = login_;
  const DaDedPreviewStartInfo info =
      MakePreviewInfo(3, DADED_STREAM_MAIN, &s, StopInsideDataCallback, SelfStopStatus);
  const DaDedHandle preview = DaDedStartPreview(login_, &info);
  s.preview = preview;
  DaDedTestStepStreams(preview, 5);

  auto result = s.stopResult.get_future();
  ASSERT_EQ(result.wait_for(kWait), std::future_status::ready);  // no deadlock
  EXPECT_EQ(result.get(), 1);
  EXPECT_EQ(DaDedTestOpenStreamCount(), 0);
  DaDedRelease();  // waits for the stream's thread to end
  EXPECT_EQ(s.trace.Get(), (std::vector<std::string>{"status 201", "status 202", "frame 0"}));
}

TEST_F(StreamTest, ConnectionStopAndReleaseStopTheirStreams) {
  Recorder otherRec;
  DaDedHandle other = LoginAndWait(&otherRec, {});
  StreamRecorder a, b, c;
  DaDedHandle pa = Start(0, DADED_STREAM_MAIN, &a);
  DaDedHandle pb = Start(1, DADED_STREAM_SUB, &b);
  const DaDedPreviewStartInfo info = MakePreviewInfo(2, DADED_STREAM_MAIN, &c);
  DaDedHandle pc = DaDedStartPreview(other, &info);
  ASSERT_EQ(DaDedTestOpenStreamCount(), 3);
  EXPECT_EQ(DaDedStopPreview(other, &pa), 0);  // not that connection's stream
  EXPECT_NE(pa, 0u);

  ASSERT_EQ(DaDedTestHoldCallbacks(pb, 1), 1);
  DaDedTestStepStreams(pb, 1);
  ASSERT_EQ(DaDedTestWaitHeld(pb, kWaitMs), 1);
  const DaDedHandle login = login_;
  auto stopper = std::async(std::launch::async, [&] { return DaDedConnectionStop(&login_); });
  ASSERT_EQ(DaDedTestWaitStopWaiting(pb, kWaitMs), 1);  // the connection stop waits too
  ASSERT_EQ(DaDedTestReleaseHeld(pb), 1);
  EXPECT_EQ(stopper.get(), 1);
  const std::size_t afterStop = b.Events().size();
  EXPECT_EQ(DaDedTestOpenStreamCount(), 1);  // the other connection's stream
  EXPECT_EQ(DaDedTestStepStreams(login, 1), 0);
  EXPECT_EQ(DaDedStopPreview(login, &pa), 0);

  DaDedTestStepStreams(pc, 2);
  ASSERT_TRUE(c.WaitFrames(2));
  EXPECT_EQ(DaDedRelease(), 1);
  EXPECT_EQ(DaDedTestOpenStreamCount(), 0);
  EXPECT_EQ(DaDedTestOpenHandleCount(), 0);
  EXPECT_EQ(b.Events().size(), afterStop);
  EXPECT_EQ(DaDedStopPreview(other, &pc), 0);
}

// A connection's stop waits for the callbacks in progress of its streams and
// its own, not for their threads' ends: on a busy machine each of those may
// wait for a core, and a logout of many panes would wait for all in turn.
// The threads end by themselves, and no callback follows the stop.
TEST_F(StreamTest, AConnectionsStopWaitsForNoThreadsEnd) {
  DaDedTestSetThreadEndDelays(400, 0);
  StreamRecorder recorders[6];
  for (std::uint32_t c = 0; c < 6; ++c) {
    const DaDedHandle stream = Start(c, DADED_STREAM_MAIN, &recorders[c]);
    ASSERT_NE(stream, 0u);
    DaDedTestStepStreams(stream, 1);
    ASSERT_TRUE(recorders[c].WaitFrames(1));
  }
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(DaDedConnectionStop(&login_), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(1000));
  EXPECT_EQ(DaDedTestWaitThreads(0, kWaitMs), 1);
  for (StreamRecorder& r : recorders) {
    std::lock_guard lock(r.mu);
    EXPECT_EQ(r.frames.size(), 1u);
  }
  DaDedTestSetThreadEndDelays(0, 0);
}

struct Watched {
  std::atomic<bool> stopped{false};
  std::atomic<int> late{0};
  std::atomic<int> delivered{0};
};

int CountFrame(const void*, unsigned, void* user) {
  auto* w = static_cast<Watched*>(user);
  w->delivered++;
  if (w->stopped.load()) w->late++;
  return 1;
}

void CountStatus(int, void* user) {
  auto* w = static_cast<Watched*>(user);
  if (w->stopped.load()) w->late++;
}

// Real-time pacing plus steps from another thread while streams come and go.
TEST_F(StreamTest, ManyStreamsStartedAndStoppedWhileFramesPourIn) {
  DaDedTestSetManualPacing(0);
  std::atomic<bool> done{false};
  std::thread stepper([&] {
    while (!done.load()) {
      DaDedTestStepStreams(0, 1);
      std::this_thread::yield();
    }
  });
  constexpr int kRounds = 40;
  for (int i = 0; i < kRounds; ++i) {
    Watched watched[3];
    DaDedHandle previews[3];
    for (int k = 0; k < 3; ++k) {
      const DaDedPreviewStartInfo info =
          MakePreviewInfo(static_cast<std::uint32_t>(i + k) % 8, static_cast<std::uint8_t>(k),
                          &watched[k], CountFrame, CountStatus);
      previews[k] = DaDedStartPreview(login_, &info);
      ASSERT_NE(previews[k], 0u);
    }
    while (watched[0].delivered.load() < 2) std::this_thread::yield();
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(DaDedStopPreview(login_, &previews[k]), 1);
      watched[k].stopped = true;
    }
    for (int k = 0; k < 3; ++k) EXPECT_EQ(watched[k].late.load(), 0) << "round " << i;
  }
  done = true;
  stepper.join();
  EXPECT_EQ(DaDedTestOpenStreamCount(), 0);
}

}  // namespace
}  // namespace stream_stop
}  // namespace daded_test
