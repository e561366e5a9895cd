/*
 * Drives one simulated live stream on its own callback thread: TakeNext, under the stream's lock,
 * picks what goes next (a queued status, then a one-time PLAYING status, then frames paced by the
 * frame rate or by Step), and RunTaken, outside the lock, builds that frame's header and payload
 * and calls the client's callback. Step and SetManualPacing change the pacing from other threads
 * and wake the thread, and BitRate reads the frame sizes that TakeFrame records.
 */
#include "platform/daded/simulated_stream.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>

#include "platform/sim/sim_frame.h"

namespace daded_standin {
namespace {

std::uint64_t NowMs() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

}  // namespace

// A frame rate of 0 counts as 1 for the period; at 25 fps the period is 40 ms.
SimulatedStream::SimulatedStream(const StreamStart& start)
    : LiveStream(start.handle, start.login),
      start_(start),
      period_(std::chrono::duration_cast<Clock::duration>(
          std::chrono::nanoseconds(1000000000LL / std::max<std::uint32_t>(start.settings.fps, 1)))),
      startMs_(NowMs()),
      manual_(start.manualPacing),
      nextDue_(Clock::now()) {}

bool SimulatedStream::TakeNext(Clock::time_point* wakeAt) {
  if (!statuses_.empty()) {
    taken_ = Taken{true, statuses_.front(), 0};
    statuses_.pop_front();
    return true;
  }
  const Clock::time_point now = Clock::now();
  const bool paced = !manual_ && now >= nextDue_;
  if (steps_ == 0 && !paced) {
    if (!manual_) *wakeAt = nextDue_;
    return false;
  }
  // The first frame's turn goes to the PLAYING status instead, and no step or period is spent on
  // it, so the frame itself follows on the very next call.
  if (!playingReported_) {
    playingReported_ = true;
    taken_ = Taken{true, DADED_STREAM_STATUS_PLAYING, 0};
    return true;
  }
  if (steps_ > 0) {
    --steps_;
  } else {
    // After a stall longer than kMaxLag the schedule restarts from now, rather than sending the
    // missed frames in a burst.
    if (now - nextDue_ > kMaxLag) nextDue_ = now;
    nextDue_ += period_;
  }
  TakeFrame();
  return true;
}

void SimulatedStream::TakeFrame() {
  const std::uint32_t n = nextFrame_++;
  taken_ = Taken{false, 0, n};
  const std::uint32_t size = DADED_SIM_FRAME_HEADER_SIZE + FramePayloadSize(start_.settings, n);
  // Keeps the sizes of at most the last fps frames: at 2 fps, frames of 100, 200 and 300 bytes
  // leave 200 and 300, a sum of 500.
  lastSecond_.push_back(size);
  lastSecondBytes_ += size;
  if (lastSecond_.size() > start_.settings.fps) {
    lastSecondBytes_ -= lastSecond_.front();
    lastSecond_.pop_front();
  }
}

void SimulatedStream::RunTaken() {
  try {
    if (taken_.isStatus) {
      if (start_.status) start_.status(taken_.code, start_.user);
      return;
    }
    const StreamSettings& s = start_.settings;
    const std::uint32_t n = taken_.frameNumber;
    DaDedSimFrameHeader header{};
    header.magic = DADED_SIM_FRAME_MAGIC;
    header.headerSize = DADED_SIM_FRAME_HEADER_SIZE;
    header.streamType = start_.streamType;
    header.keyFrame = IsKeyFrame(s, n) ? 1 : 0;
    header.channel = start_.channel;
    header.width = static_cast<std::uint16_t>(s.width);
    header.height = static_cast<std::uint16_t>(s.height);
    // Frame n is stamped n/fps seconds after the start: at 25 fps, frame 3 gets startMs_ + 120.
    header.timeStampMs = startMs_ + std::uint64_t{n} * 1000 / s.fps;
    header.frameNumber = n;
    header.payloadLength = FramePayloadSize(s, n);
    frame_.resize(sizeof header + header.payloadLength);
    std::memcpy(frame_.data(), &header, sizeof header);
    // The payload is the frame number's low byte repeated, so frame 258 carries bytes of 2.
    std::memset(frame_.data() + sizeof header, static_cast<int>(n & 0xFF), header.payloadLength);
    // Live data: the callback's answer is not used.
    if (start_.data) start_.data(frame_.data(), static_cast<unsigned>(frame_.size()), start_.user);
  } catch (...) {
    // A throwing callback must not end the stream's thread.
  }
}

void SimulatedStream::OnStopping() {
  statuses_.clear();
  steps_ = 0;
}

void SimulatedStream::Step(int frames) {
  {
    std::lock_guard lock(mu_);
    if (stopping_ || frames <= 0) return;
    steps_ += frames;
  }
  // After the lock: the stream's thread, woken under it, would wait for it once more.
  changed_.notify_all();
}

void SimulatedStream::SetManualPacing(bool manual) {
  std::lock_guard lock(mu_);
  manual_ = manual;
  changed_.notify_all();
}

std::uint64_t SimulatedStream::BitRate() {
  std::lock_guard lock(mu_);
  if (lastSecond_.empty()) return 0;
  // Until a full second of frames has been taken, the configured bit rate is returned; after that
  // it is the last second's bytes times eight, so 500 bytes give 4000.
  if (lastSecond_.size() < start_.settings.fps) return start_.settings.bitRate;
  return lastSecondBytes_ * 8;
}

}  // namespace daded_standin
