// One record-play handle: its own thread sends the recorded frames of one
// channel (sim_frame.h) from a begin time, skipping the gaps between the
// recorded segments, then an end-of-stream header. Frames go out as fast as
// the data callback takes them (under real-time pacing at most sixteen times
// the recorded frame rate); a frame the callback refuses (answer 0) is kept
// and offered again on DaDedReqRecordData, DaDedReplayRecordData, the next
// step under manual pacing, or after half a second. With the device's speed
// control on, only the key frames (one per recorded second) are sent.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "platform/daded/DaDed.h"
#include "platform/daded/device_profile.h"
#include "platform/sim/callback_thread.h"

namespace daded_standin {

struct RecordPlayStart {
  DaDedHandle handle = 0;
  DaDedHandle login = 0;
  std::shared_ptr<const DeviceProfile> device;
  std::uint32_t channel = 0;
  std::uint8_t streamType = 0;
  std::uint32_t mask = 0;
  std::int64_t beginMs = 0;
  std::int64_t endMs = 0;  // the last second asked for, inclusive
  DaDedStreamDataCallback data = nullptr;
  DaDedStreamStatusCallback status = nullptr;
  void* user = nullptr;
  bool manualPacing = false;
};

class SimulatedRecordPlay : public kysim::CallbackThread {
 public:
  explicit SimulatedRecordPlay(const RecordPlayStart& start);

  DaDedHandle handle() const { return start_.handle; }
  DaDedHandle login() const { return start_.login; }

  void Request();  // DaDedReqRecordData
  // Moves to the new begin and waits for DaDedReplayRecordData; returns once
  // no data callback of the old position runs (at once on its own thread).
  bool Reposition(std::int64_t beginMs, std::int64_t endMs);
  void Replay();
  void SetSpeed(int speed);
  int speed();
  void Step(int frames);
  void SetManualPacing(bool manual);
  void QueueStatus(int code);

  // The recorded intervals of the request (merged, sorted); for tests.
  std::vector<std::pair<std::int64_t, std::int64_t>> Intervals();

 protected:
  bool TakeNext(Clock::time_point* wakeAt) override;
  bool HasPending() const override;
  void OnStopping() override;
  void RunTaken() override;

 private:
  struct Taken {
    bool isStatus = false;
    int code = 0;
    bool isEnd = false;
    std::int64_t timeMs = 0;
    std::uint32_t frameNumber = 0;  // frame of the recorded day
    std::uint64_t generation = 0;
  };

  void Plan(std::int64_t beginMs, std::int64_t endMs);  // mu_ held
  // The next frame at or after pos inside the intervals; false at the end.
  bool NextFrame(std::int64_t pos, std::int64_t* timeMs, std::int64_t* gridIndex) const;

  const RecordPlayStart start_;
  std::uint32_t fps_ = 25;
  Clock::duration period_;

  std::deque<int> statuses_;
  std::vector<std::pair<std::int64_t, std::int64_t>> intervals_;
  std::int64_t requestEndMs_ = 0;  // exclusive
  std::int64_t pos_ = 0;
  std::int64_t lastFrameMs_ = -1;
  bool playingReported_ = false;
  bool paused_ = false;  // repositioned, waiting for DaDedReplayRecordData
  bool held_ = false;    // the callback refused the last frame
  bool requested_ = false;
  bool ended_ = false;
  bool manual_;
  long long steps_ = 0;
  int speed_ = 0;
  std::uint64_t generation_ = 0;
  Clock::time_point nextDue_;
  Clock::time_point retryAt_;

  Taken taken_;                      // the thread's own
  std::vector<std::uint8_t> frame_;  // the thread's own
};

}  // namespace daded_standin
