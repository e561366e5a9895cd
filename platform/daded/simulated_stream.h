// One live stream handle: its own thread sends frames of the simulated
// format (sim_frame.h) at the stream's frame rate, or only when stepped under
// manual pacing, and the stream's status codes, one callback at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/daded/DaDed.h"
#include "platform/daded/live_stream.h"
#include "platform/daded/stream_settings.h"

namespace daded_standin {

struct StreamStart {
  DaDedHandle handle = 0;
  DaDedHandle login = 0;
  std::uint32_t channel = 0;
  std::uint8_t streamType = 0;
  StreamSettings settings;
  DaDedStreamDataCallback data = nullptr;
  DaDedStreamStatusCallback status = nullptr;
  void* user = nullptr;
  bool manualPacing = false;
};

class SimulatedStream : public LiveStream {
 public:
  explicit SimulatedStream(const StreamStart& start);

  // Frames to send now, on top of the paced ones.
  void Step(int frames) override;
  void SetManualPacing(bool manual) override;
  std::uint64_t BitRate() override;

 protected:
  bool TakeNext(Clock::time_point* wakeAt) override;
  bool HasPending() const override { return !statuses_.empty() || steps_ > 0; }
  void OnStopping() override;
  void RunTaken() override;

 private:
  struct Taken {
    bool isStatus = true;
    int code = 0;
    std::uint32_t frameNumber = 0;
  };

  void TakeFrame();  // mu_ held

  const StreamStart start_;
  const Clock::duration period_;
  const std::uint64_t startMs_;  // wall clock at the start: frame 0's time stamp

  long long steps_ = 0;
  bool manual_;
  bool playingReported_ = false;
  Clock::time_point nextDue_;
  std::uint32_t nextFrame_ = 0;
  std::deque<std::uint32_t> lastSecond_;  // sizes of the last fps frames taken
  std::uint64_t lastSecondBytes_ = 0;

  Taken taken_;                      // the thread's own
  std::vector<std::uint8_t> frame_;  // the thread's own
};

}  // namespace daded_standin
