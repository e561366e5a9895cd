// The talk halves of the two simulated libraries on their own: pacing,
// counting, and the stop rule (a stop waits for a running callback, and
// from inside a callback it returns at once with no callback after).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/daded/DaDedTestControl.h"
#include "platform/vavedi/VaVediTestControl.h"

namespace {

// State shared between a talk callback's thread and the test. The counters the test reads are
// atomics, and talk or instance is set before any callback can run.
struct Sink {
  std::atomic<int> calls{0};
  std::atomic<unsigned> lastLength{0};
  std::atomic<int> lastByte{-1};
  std::atomic<bool> stopInside{false};
  DaDedHandle talk = 0;
  VaVediHandle instance = 0;
};

// The DaDed talk data callback. The last byte carries the frame's index, so frame 2 ends in 2.
void OnDeviceAudio(const void* data, unsigned int length, void* user) {
  auto* sink = static_cast<Sink*>(user);
  sink->lastLength = length;
  sink->lastByte = static_cast<const unsigned char*>(data)[length - 1];
  if (sink->stopInside) {
    // The stop zeroes the handle it is given, so a copy is passed and sink.talk stays unchanged.
    DaDedHandle slot = sink->talk;
    DaDedStopDualtalk(&slot);
  }
  sink->calls++;  // last, so a test woken by it sees the stop done
  sink->calls.notify_all();
}

// The VaVedi microphone callback. The first byte carries the chunk's index.
int OnMicrophone(unsigned int length, const char* data, void* user) {
  auto* sink = static_cast<Sink*>(user);
  sink->lastLength = length;
  sink->lastByte = static_cast<unsigned char>(data[0]);
  if (sink->stopInside) VaVediStopDualTalk(sink->instance);
  sink->calls++;
  sink->calls.notify_all();
  return 1;
}

class DaDedTalk : public ::testing::Test {
 protected:
  void SetUp() override {
    DaDedTestReset();
    ASSERT_NE(DaDedInit(), 0);
    // Talk frames are sent only when a test steps them.
    DaDedTestSetTalkManualPacing(1);
    DaDedConnectionStartInfo info{};
    info.address = "127.0.0.1";
    info.port = 9000;
    info.userName = "admin";
    info.password = "admin123";
    // The lambda captures nothing, so it converts to a plain function pointer; connection statuses
    // are ignored.
    info.statusCallback = [](int, void*) {};
    login = DaDedConnectionStartEx(&info);
    ASSERT_NE(login, 0u);
    ASSERT_EQ(DaDedTestWaitIdle(login, 5000), 1);
  }
  void TearDown() override {
    // Release, then reset, so the next test starts on a fresh simulated library.
    DaDedRelease();
    DaDedTestReset();
  }
  // The handle is stored in the sink so that a stop from inside the callback can use it.
  DaDedHandle Start(Sink& sink) {
    DaDedTalkStartInfo info{};
    info.dataCallback = &OnDeviceAudio;
    info.user = &sink;
    sink.talk = DaDedStartDualtalk(login, &info);
    return sink.talk;
  }
  DaDedHandle login = 0;
};

TEST_F(DaDedTalk, StartsOnlyOnALoggedInConnection) {
  Sink sink;
  DaDedTalkStartInfo info{};
  info.dataCallback = &OnDeviceAudio;
  info.user = &sink;
  // An unknown login, a null start info and an unreachable connection are all refused, and none of
  // them leaves a talk open.
  EXPECT_EQ(DaDedStartDualtalk(login + 1000, &info), 0u);
  EXPECT_EQ(DaDedStartDualtalk(login, nullptr), 0u);
  ASSERT_EQ(DaDedTestInjectStatus(login, DADED_STATUS_UNREACHABLE), 1);
  ASSERT_EQ(DaDedTestWaitIdle(login, 5000), 1);
  EXPECT_EQ(DaDedStartDualtalk(login, &info), 0u);
  EXPECT_EQ(DaDedTestOpenTalkCount(), 0);
}

TEST_F(DaDedTalk, SendsSteppedFramesAndCountsWhatItReceives) {
  Sink sink;
  const DaDedHandle talk = Start(sink);
  ASSERT_NE(talk, 0u);
  // Steps three frames, numbered 0 to 2.
  ASSERT_EQ(DaDedTestStepTalk(talk, 3), 1);
  ASSERT_EQ(DaDedTestWaitIdle(talk, 5000), 1);
  EXPECT_EQ(sink.calls, 3);
  EXPECT_EQ(sink.lastLength, static_cast<unsigned>(DADED_TEST_TALK_FRAME_BYTES));
  EXPECT_EQ(sink.lastByte, 2);  // frame 2

  const char chunk[100] = {};
  // The received byte count adds up to 100 + 60 = 160 over 2 send calls. The send to an unknown
  // handle is refused and counts nowhere.
  EXPECT_EQ(DaDedSendDualtalkData(talk, chunk, 100), 1);
  EXPECT_EQ(DaDedSendDualtalkData(talk, chunk, 60), 1);
  EXPECT_EQ(DaDedSendDualtalkData(talk + 1000, chunk, 60), 0);
  DaDedTestTalkInfo info{};
  ASSERT_EQ(DaDedTestGetTalkInfo(talk, &info), 1);
  EXPECT_EQ(info.login, login);
  EXPECT_EQ(info.open, 1);
  EXPECT_EQ(info.framesSent, 3u);
  EXPECT_EQ(info.sendCalls, 2u);
  EXPECT_EQ(info.bytesReceived, 160u);

  DaDedHandle slot = talk;
  EXPECT_EQ(DaDedStopDualtalk(&slot), 1);
  EXPECT_EQ(slot, 0u);
  // After the stop, sends fail, but GetTalkInfo still answers for the closed talk with its
  // counters kept.
  EXPECT_EQ(DaDedSendDualtalkData(talk, chunk, 100), 0);
  slot = talk;
  EXPECT_EQ(DaDedStopDualtalk(&slot), 0);  // already stopped
  ASSERT_EQ(DaDedTestGetTalkInfo(talk, &info), 1);
  EXPECT_EQ(info.open, 0);
  EXPECT_EQ(info.bytesReceived, 160u);
}

TEST_F(DaDedTalk, StopWaitsForARunningCallback) {
  Sink sink;
  const DaDedHandle talk = Start(sink);
  // Holding blocks the next callback before OnDeviceAudio runs, which is why calls stays 0 while
  // it is held.
  ASSERT_EQ(DaDedTestHoldCallbacks(talk, 1), 1);
  ASSERT_EQ(DaDedTestStepTalk(talk, 1), 1);
  ASSERT_EQ(DaDedTestWaitHeld(talk, 5000), 1);
  std::atomic<bool> returned{false};
  std::thread stopper([&] {
    DaDedHandle slot = talk;
    DaDedStopDualtalk(&slot);
    returned = true;
  });
  // Waiting until the stop is blocked on the held callback means the false check of returned
  // cannot race with it.
  ASSERT_EQ(DaDedTestWaitStopWaiting(talk, 5000), 1);
  EXPECT_FALSE(returned);
  EXPECT_EQ(sink.calls, 0);
  ASSERT_EQ(DaDedTestReleaseHeld(talk), 1);
  stopper.join();
  EXPECT_EQ(sink.calls, 1);  // the held callback ran to its end before the stop returned
}

TEST_F(DaDedTalk, StopFromInsideItsCallbackIsTheLastCallback) {
  Sink sink;
  sink.stopInside = true;
  const DaDedHandle talk = Start(sink);
  ASSERT_EQ(DaDedTestStepTalk(talk, 5), 1);
  // Blocks while calls is 0. calls is incremented last in the callback, so the inner stop has
  // already finished when this wakes.
  sink.calls.wait(0);
  EXPECT_EQ(DaDedTestOpenTalkCount(), 0);
  // Afterwards calls is still 1, so none of the four further stepped frames was delivered.
  DaDedRelease();  // waits for the thread the inner stop left running
  EXPECT_EQ(sink.calls, 1);
}

TEST_F(DaDedTalk, EndsWithItsConnection) {
  Sink sink;
  const DaDedHandle talk = Start(sink);
  ASSERT_NE(talk, 0u);
  DaDedHandle slot = login;
  ASSERT_EQ(DaDedConnectionStop(&slot), 1);
  EXPECT_EQ(DaDedTestOpenTalkCount(), 0);
  // A talk of a stopped connection can no longer be stepped.
  EXPECT_EQ(DaDedTestStepTalk(talk, 1), 0);
}

class VaVediTalk : public ::testing::Test {
 protected:
  void SetUp() override {
    VaVediTestReset();
    // The init call reports success as 0 here.
    ASSERT_EQ(VaVediInitPlayLib(0, 0, "/tmp/"), 0);
    VaVediTestSetTalkManualPacing(1);
    instance = VaVediCreatePlayInstance(VAVEDI_KIND_TALK);
    ASSERT_NE(instance, 0u);
  }
  void TearDown() override {
    VaVediDeinitPlayLib();
    VaVediTestReset();
  }
  // The sample rate 8000 and codec 3 are what StartsOnTalkInstancesOnly reads back.
  static constexpr VaVediTalkFormat kFormat{8000, 16, 3, {0, 0}};
  VaVediHandle instance = 0;
};

TEST_F(VaVediTalk, StartsOnTalkInstancesOnly) {
  const VaVediHandle live = VaVediCreatePlayInstance(VAVEDI_KIND_LIVE);
  // A live instance refuses both the talk start and the callback registration.
  EXPECT_EQ(VaVediStartDualTalk(live, &kFormat), VAVEDI_E_FAIL);
  EXPECT_EQ(VaVediRegisterSetDualCallback(live, &OnMicrophone, nullptr), VAVEDI_E_FAIL);
  EXPECT_EQ(VaVediStartDualTalk(instance, nullptr), VAVEDI_E_FAIL);
  EXPECT_EQ(VaVediStartDualTalk(instance + 1000, &kFormat), VAVEDI_E_FAIL);
  EXPECT_EQ(VaVediStopDualTalk(instance + 1000), VAVEDI_E_FAIL);
  // A stop on an instance that never started talk succeeds, and a second start also succeeds while
  // capturing stays on.
  EXPECT_EQ(VaVediStopDualTalk(instance), VAVEDI_OK);  // never started: nothing to stop
  EXPECT_EQ(VaVediStartDualTalk(instance, &kFormat), VAVEDI_OK);
  EXPECT_EQ(VaVediStartDualTalk(instance, &kFormat), VAVEDI_OK);
  VaVediTestTalkInfo info{};
  ASSERT_EQ(VaVediTestGetTalkInfo(instance, &info), 1);
  EXPECT_EQ(info.capturing, 1);
  EXPECT_EQ(info.format.sampleRate, 8000u);
  EXPECT_EQ(info.format.codec, 3u);
}

TEST_F(VaVediTalk, DeliversSteppedChunksToTheRegisteredCallback) {
  Sink sink;
  ASSERT_EQ(VaVediStartDualTalk(instance, &kFormat), VAVEDI_OK);
  // Chunks 0 and 1 have no callback to go to and are discarded but still numbered, so the next
  // three delivered are 2, 3 and 4.
  ASSERT_EQ(VaVediTestStepTalk(instance, 2), 1);  // no callback yet: dropped
  ASSERT_EQ(VaVediTestWaitTalkIdle(instance, 5000), 1);
  ASSERT_EQ(VaVediRegisterSetDualCallback(instance, &OnMicrophone, &sink), VAVEDI_OK);
  ASSERT_EQ(VaVediTestStepTalk(instance, 3), 1);
  ASSERT_EQ(VaVediTestWaitTalkIdle(instance, 5000), 1);
  EXPECT_EQ(sink.calls, 3);
  EXPECT_EQ(sink.lastLength, static_cast<unsigned>(VAVEDI_TEST_TALK_CHUNK_BYTES));
  EXPECT_EQ(sink.lastByte, 4);  // chunk 4: two dropped, then 2, 3, 4

  const char frame[320] = {};
  // Frames fed in count as played: 2 × 320 = 640 bytes.
  EXPECT_EQ(VaVediInputNetFrame(instance, frame, sizeof frame), VAVEDI_OK);
  EXPECT_EQ(VaVediInputNetFrame(instance, frame, sizeof frame), VAVEDI_OK);
  VaVediTestTalkInfo info{};
  ASSERT_EQ(VaVediTestGetTalkInfo(instance, &info), 1);
  EXPECT_EQ(info.chunksDelivered, 3u);
  EXPECT_EQ(info.bytesDelivered, 3u * VAVEDI_TEST_TALK_CHUNK_BYTES);
  EXPECT_EQ(info.framesPlayed, 2u);
  EXPECT_EQ(info.bytesPlayed, 640u);

  ASSERT_EQ(VaVediStopDualTalk(instance), VAVEDI_OK);
  // Capture has ended, so stepping fails, while the counters are kept.
  EXPECT_EQ(VaVediTestStepTalk(instance, 1), 0);
  ASSERT_EQ(VaVediTestGetTalkInfo(instance, &info), 1);
  EXPECT_EQ(info.capturing, 0);
  EXPECT_EQ(info.chunksDelivered, 3u);
}

TEST_F(VaVediTalk, StopWaitsForARunningCallback) {
  Sink sink;
  ASSERT_EQ(VaVediStartDualTalk(instance, &kFormat), VAVEDI_OK);
  ASSERT_EQ(VaVediRegisterSetDualCallback(instance, &OnMicrophone, &sink), VAVEDI_OK);
  // As with DaDed, the held callback blocks before OnMicrophone runs.
  ASSERT_EQ(VaVediTestHoldTalkCallbacks(instance, 1), 1);
  ASSERT_EQ(VaVediTestStepTalk(instance, 1), 1);
  ASSERT_EQ(VaVediTestWaitTalkHeld(instance, 5000), 1);
  std::atomic<bool> returned{false};
  std::thread stopper([&] {
    VaVediStopDualTalk(instance);
    returned = true;
  });
  ASSERT_EQ(VaVediTestWaitTalkStopWaiting(instance, 5000), 1);
  EXPECT_FALSE(returned);
  EXPECT_EQ(sink.calls, 0);
  ASSERT_EQ(VaVediTestReleaseTalkHeld(instance), 1);
  stopper.join();
  EXPECT_EQ(sink.calls, 1);
}

// Destroying the instance stops its microphone too, and a stop from inside
// the callback returns at once with that callback the last.
TEST_F(VaVediTalk, DestroyAndInnerStopEndTheCapture) {
  Sink sink;
  sink.instance = instance;
  sink.stopInside = true;
  ASSERT_EQ(VaVediStartDualTalk(instance, &kFormat), VAVEDI_OK);
  ASSERT_EQ(VaVediRegisterSetDualCallback(instance, &OnMicrophone, &sink), VAVEDI_OK);
  ASSERT_EQ(VaVediTestStepTalk(instance, 5), 1);
  // Wakes after the first callback has stopped the capture from inside; the other four stepped
  // chunks are never delivered.
  sink.calls.wait(0);
  // The inner stop ended the capture: nothing is left to step.
  EXPECT_EQ(VaVediTestStepTalk(instance, 1), 0);
  EXPECT_EQ(sink.calls, 1);

  Sink other;
  const VaVediHandle second = VaVediCreatePlayInstance(VAVEDI_KIND_TALK);
  ASSERT_EQ(VaVediStartDualTalk(second, &kFormat), VAVEDI_OK);
  ASSERT_EQ(VaVediRegisterSetDualCallback(second, &OnMicrophone, &other), VAVEDI_OK);
  // Destroying an instance while it captures ends the capture. GetTalkInfo still answers for the
  // destroyed handle, but feeding frames to it fails.
  ASSERT_EQ(VaVediDestroyPlayInstance(second), VAVEDI_OK);
  EXPECT_EQ(VaVediTestStepTalk(second, 1), 0);
  VaVediTestTalkInfo info{};
  ASSERT_EQ(VaVediTestGetTalkInfo(second, &info), 1);
  EXPECT_EQ(info.capturing, 0);
  EXPECT_EQ(VaVediInputNetFrame(second, "x", 1), VAVEDI_E_FAIL);
}

}  // namespace
