// Shared helpers of the live-stream tests: a recorder of what a stream's
// callbacks receive, and a logged-in connection to start streams on.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sim/sim_frame.h"
#include "tests/platform/daded/daded_test_support.h"

namespace daded_test {

// One snapshot of what a single data callback received.
struct ReceivedFrame {
  // When DaDedSimFrameParse rejects the bytes, the header stays zeroed, so the event reads "frame
  // 0".
  bool parsed = false;
  DaDedSimFrameHeader header{};
  unsigned length = 0;
  bool payloadMatches = false;  // every byte = low byte of the frame number
  std::thread::id thread;
};

// Every member is guarded by mu. Callbacks append to it on the stream's thread, and tests read it
// through the copying accessors or while holding mu.
struct StreamRecorder {
  std::mutex mu;
  std::condition_variable changed;
  std::vector<int> statuses;
  std::vector<ReceivedFrame> frames;
  std::vector<std::thread::id> threads;  // of every callback, in order
  std::vector<std::string> events;       // "status 201", "frame 0", ... in order

  // Returns false if kWait runs out first; changed is notified after each callback.
  bool WaitFrames(std::size_t count) {
    std::unique_lock lock(mu);
    return changed.wait_for(lock, kWait, [&] { return frames.size() >= count; });
  }
  std::vector<int> Statuses() {
    std::lock_guard lock(mu);
    return statuses;
  }
  std::vector<std::string> Events() {
    std::lock_guard lock(mu);
    return events;
  }
  std::vector<ReceivedFrame> Frames() {
    std::lock_guard lock(mu);
    return frames;
  }
};

// The data callback passed to DaDedStartPreview by default. It parses the frame header and checks
// the payload that follows the header.
inline int RecordFrame(const void* data, unsigned length, void* user) {
  auto* r = static_cast<StreamRecorder*>(user);
  ReceivedFrame f;
  f.length = length;
  f.thread = std::this_thread::get_id();
  f.parsed = DaDedSimFrameParse(data, length, &f.header) == 1;
  if (f.parsed) {
    const auto* payload = static_cast<const std::uint8_t*>(data) + f.header.headerSize;
    f.payloadMatches = true;
    // An empty payload leaves payloadMatches true. For frame number 300, every byte must be 44.
    for (std::uint32_t i = 0; i < f.header.payloadLength; ++i) {
      f.payloadMatches = f.payloadMatches && payload[i] == (f.header.frameNumber & 0xFF);
    }
  }
  // The lock is taken only after parsing, so mu is held just for the appends.
  std::lock_guard lock(r->mu);
  r->frames.push_back(f);
  r->threads.push_back(f.thread);
  r->events.push_back("frame " + std::to_string(f.header.frameNumber));
  r->changed.notify_all();
  return 1;
}

inline void RecordStreamStatus(int code, void* user) {
  auto* r = static_cast<StreamRecorder*>(user);
  std::lock_guard lock(r->mu);
  r->statuses.push_back(code);
  // Status callbacks are recorded in threads too, so the one-thread check covers both kinds of
  // callback.
  r->threads.push_back(std::this_thread::get_id());
  r->events.push_back("status " + std::to_string(code));
  r->changed.notify_all();
}

inline DaDedPreviewStartInfo MakePreviewInfo(
    std::uint32_t channel, std::uint8_t streamType, void* user,
    DaDedStreamDataCallback data = RecordFrame,
    DaDedStreamStatusCallback status = RecordStreamStatus) {
  DaDedPreviewStartInfo info{};
  info.channel = channel;
  info.streamType = streamType;
  // autoReconnect defaults to 1; the start test sets it to 0 to see it in the log.
  info.autoReconnect = 1;
  info.dataCallback = data;
  info.user = user;
  info.statusCallback = status;
  return info;
}

// A started library, manual pacing, and a connection logged in to the
// default 8-channel device.
class StreamTest : public DaDedTest {
 protected:
  void SetUp() override {
    DaDedTest::SetUp();
    // Manual pacing is set before any stream starts, so streams send nothing until a test steps
    // them.
    DaDedTestSetManualPacing(1);
    login_ = LoginAndWait(&rec, {});
  }

  DaDedHandle LoginAndWait(Recorder* r, const LoginFields& f) {
    const DaDedHandle handle = Login(r, f);
    // EXPECT rather than ASSERT, so a failed login still returns its handle, possibly 0, to the
    // caller.
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(DaDedTestWaitIdle(handle, kWaitMs), 1);
    return handle;
  }

  DaDedHandle Start(std::uint32_t channel, std::uint8_t type, StreamRecorder* r) {
    const DaDedPreviewStartInfo info = MakePreviewInfo(channel, type, r);
    return DaDedStartPreview(login_, &info);
  }

  DaDedHandle login_ = 0;
  StreamRecorder streamRec;  // outlives the streams that TearDown stops
};

}  // namespace daded_test
