/*
 * Plays a channel's recordings back as simulated frames on a per-second grid of the live stream's
 * frame rate. The constructor queues a connecting status and plans the recorded intervals;
 * TakeNext then picks the next status, end marker or frame from the shared state, and RunTaken
 * builds it and hands it to the start's callbacks, moving the position according to the callback's
 * answer. The control calls change that state under mu_ and wake waiters on changed_. A generation
 * counter lets RunTaken drop the result of a frame taken before a reposition.
 */
#include "platform/daded/simulated_record_play.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/daded/recordings.h"
#include "platform/daded/stream_settings.h"
#include "platform/sim/sim_frame.h"

namespace daded_standin {
namespace {

// Under real-time pacing the device reads ahead at most this many times the
// recorded frame rate; the player's flow control holds it back long before.
constexpr int kReadAhead = 16;
// How long a refused frame waits before it is offered again, unless a request comes first.
constexpr auto kRetry = std::chrono::milliseconds(500);

// Stream types past the mobile one fall back to the main stream; a channel without that live
// stream gets default settings.
StreamSettings SettingsOf(const RecordPlayStart& s) {
  const int type = s.streamType <= DADED_STREAM_MOBILE ? static_cast<int>(s.streamType)
                                                       : static_cast<int>(DADED_STREAM_MAIN);
  const StreamSettings* settings = s.device->LiveStream(s.channel, type);
  return settings ? *settings : StreamSettings{};
}

}  // namespace

SimulatedRecordPlay::SimulatedRecordPlay(const RecordPlayStart& start)
    : start_(start), manual_(start.manualPacing), nextDue_(Clock::now()) {
  // fps_ is at least 1, so the grid and period divisions never divide by zero. The period is a
  // second over fps times kReadAhead: at 25 fps, 1e9 / 400 ns is 2.5 ms per frame.
  fps_ = std::max<std::uint32_t>(SettingsOf(start_).fps, 1);
  period_ = std::chrono::duration_cast<Clock::duration>(
      std::chrono::nanoseconds(1000000000LL / (fps_ * kReadAhead)));
  // The connecting status goes out before anything else.
  statuses_.push_back(DADED_STREAM_STATUS_CONNECTING);
  Plan(start.beginMs, start.endMs);
}

// Asks for recordings up to one second past endMs and restarts at beginMs with no frame delivered
// yet.
void SimulatedRecordPlay::Plan(std::int64_t beginMs, std::int64_t endMs) {
  requestEndMs_ = endMs + 1000;
  pos_ = beginMs;
  lastFrameMs_ = -1;
  intervals_ = start_.device->recordings.Recorded(start_.channel, start_.mask, beginMs,
                                                  requestEndMs_, DeviceToday());
}

// Finds the first grid point at or after pos inside an interval, whose end is exclusive; intervals
// ending at or before pos are skipped.
bool SimulatedRecordPlay::NextFrame(std::int64_t pos, std::int64_t* timeMs,
                                    std::int64_t* gridIndex) const {
  const bool keyOnly = speed_ > 0;
  for (const auto& [b, e] : intervals_) {
    if (e <= pos) continue;
    const std::int64_t from = std::max(b, pos);
    // Frames sit on a grid of fps per second counted from midnight.
    std::int64_t n = (from * fps_ + 999) / 1000;
    // E.g. fps 25 and pos 1010: n = (25250 + 999) / 1000 = 26 and t = 1040; with a positive speed
    // n rounds up to 50 and t = 2000, so only whole-second points are sent.
    if (keyOnly) n = (n + fps_ - 1) / fps_ * fps_;
    const std::int64_t t = n * 1000 / fps_;
    if (t < e) {
      *timeMs = t;
      *gridIndex = n;
      return true;
    }
  }
  return false;
}

bool SimulatedRecordPlay::HasPending() const {
  // Statuses count as pending even while paused or ended, as TakeNext returns them first.
  if (!statuses_.empty()) return true;
  if (ended_ || paused_) return false;
  // What TakeNext takes without waiting: a step, or a held frame asked for again.
  return steps_ > 0 || (held_ && requested_);
}

// Returns true with taken_ filled, or false, setting wakeAt when a paced frame or a retry is due
// later. Statuses come first, then steps, then paced frames; under manual pacing frames go only by
// steps or when a held frame is requested.
bool SimulatedRecordPlay::TakeNext(Clock::time_point* wakeAt) {
  if (!statuses_.empty()) {
    taken_ = Taken{};
    taken_.isStatus = true;
    taken_.code = statuses_.front();
    statuses_.pop_front();
    return true;
  }
  // Pausing or ending drops any steps not yet taken.
  if (ended_ || paused_) {
    steps_ = 0;
    return false;
  }
  const Clock::time_point now = Clock::now();
  bool go = false;
  if (steps_ > 0) {
    go = true;
  } else if (!manual_) {
    if (held_) {
      go = requested_ || now >= retryAt_;
      if (!go) *wakeAt = retryAt_;
    } else {
      go = now >= nextDue_;
      if (!go) *wakeAt = nextDue_;
    }
  } else if (held_ && requested_) {
    go = true;  // a request re-offers the held frame at once
  }
  if (!go) return false;
  // The first item to go is the playing status; it uses no step and no due time, so the frame
  // follows on the next call.
  if (!playingReported_) {
    playingReported_ = true;
    taken_ = Taken{};
    taken_.isStatus = true;
    taken_.code = DADED_STREAM_STATUS_PLAYING;
    return true;
  }
  if (steps_ > 0) {
    --steps_;
  } else if (!held_) {
    // Once more than kMaxLag behind, the schedule restarts from now instead of sending a burst of
    // late frames.
    if (now - nextDue_ > kMaxLag) nextDue_ = now;
    nextDue_ += period_;
  }
  requested_ = false;
  taken_ = Taken{};
  taken_.generation = generation_;
  std::int64_t t = 0, n = 0;
  if (NextFrame(pos_, &t, &n)) {
    taken_.timeMs = t;
    // Frame numbers count from midnight and wrap after one day's frames, fps * 86400.
    taken_.frameNumber = static_cast<std::uint32_t>(n % (std::int64_t{fps_} * 86400));
  } else {
    taken_.isEnd = true;
    // The end marker sits one frame period after the last delivered frame, or at the current
    // position when none was delivered.
    taken_.timeMs = lastFrameMs_ >= 0 ? lastFrameMs_ + 1000 / fps_ : pos_;
    taken_.frameNumber =
        static_cast<std::uint32_t>(taken_.timeMs * fps_ / 1000 % (std::int64_t{fps_} * 86400));
  }
  return true;
}

// Works without mu_ until the frame is delivered, then takes it to apply the callback's answer.
void SimulatedRecordPlay::RunTaken() {
  int answer = 1;
  try {
    if (taken_.isStatus) {
      if (start_.status) start_.status(taken_.code, start_.user);
      return;
    }
    DaDedSimFrameHeader header{};
    header.headerSize = DADED_SIM_FRAME_HEADER_SIZE;
    header.streamType = start_.streamType;
    header.channel = start_.channel;
    header.timeStampMs = static_cast<std::uint64_t>(taken_.timeMs);
    header.frameNumber = taken_.frameNumber;
    if (taken_.isEnd) {
      header.magic = DADED_SIM_END_MAGIC;
      frame_.resize(sizeof header);
    } else {
      const StreamSettings s = SettingsOf(start_);
      header.magic = DADED_SIM_FRAME_MAGIC;
      header.keyFrame = IsKeyFrame(s, taken_.frameNumber) ? 1 : 0;
      header.width = static_cast<std::uint16_t>(s.width);
      header.height = static_cast<std::uint16_t>(s.height);
      header.payloadLength = FramePayloadSize(s, taken_.frameNumber);
      frame_.resize(sizeof header + header.payloadLength);
      // The payload repeats the frame number's low byte.
      std::memset(frame_.data() + sizeof header, static_cast<int>(taken_.frameNumber & 0xFF),
                  header.payloadLength);
    }
    std::memcpy(frame_.data(), &header, sizeof header);
    if (start_.data)
      answer = start_.data(frame_.data(), static_cast<unsigned>(frame_.size()), start_.user);
  } catch (...) {
    // A throwing callback must not end the play's thread; the frame counts as taken.
    answer = 1;
  }
  std::lock_guard lock(mu_);
  if (taken_.generation != generation_) return;  // repositioned from inside the callback
  // An answer of 0 refuses the frame: the position stays, and the same frame is offered again
  // after kRetry or on a request.
  if (answer == 0) {
    held_ = true;
    retryAt_ = Clock::now() + kRetry;
    return;
  }
  held_ = false;
  if (taken_.isEnd) {
    ended_ = true;
    return;
  }
  lastFrameMs_ = taken_.timeMs;
  // One past the frame's time, so NextFrame returns the next grid point after it.
  pos_ = taken_.timeMs + 1;
}

void SimulatedRecordPlay::OnStopping() {
  // Queued statuses and steps are dropped.
  statuses_.clear();
  steps_ = 0;
}

void SimulatedRecordPlay::Request() {
  std::lock_guard lock(mu_);
  requested_ = true;
  changed_.notify_all();
}

// Waits for a running callback to return, then replans; play stays paused, sending no frames and
// taking no steps, until Replay. False once stopping.
bool SimulatedRecordPlay::Reposition(std::int64_t beginMs, std::int64_t endMs) {
  std::unique_lock lock(mu_);
  if (stopping_) return false;
  WaitNotInCallback(lock);
  ++generation_;
  Plan(beginMs, endMs);
  held_ = false;
  ended_ = false;
  paused_ = true;
  requested_ = false;
  changed_.notify_all();
  return true;
}

// Resumes with a due time of now, and requested_ lets a held frame go at once.
void SimulatedRecordPlay::Replay() {
  std::lock_guard lock(mu_);
  paused_ = false;
  requested_ = true;
  nextDue_ = Clock::now();
  changed_.notify_all();
}

void SimulatedRecordPlay::SetSpeed(int speed) {
  std::lock_guard lock(mu_);
  speed_ = speed;
  changed_.notify_all();
}

int SimulatedRecordPlay::speed() {
  std::lock_guard lock(mu_);
  return speed_;
}

void SimulatedRecordPlay::Step(int frames) {
  std::lock_guard lock(mu_);
  // Steps while held after a reposition, or after the end, send nothing.
  if (stopping_ || frames <= 0 || paused_ || ended_) return;
  steps_ += frames;
  changed_.notify_all();
}

// Resets the due time so pacing after the switch counts from now.
void SimulatedRecordPlay::SetManualPacing(bool manual) {
  std::lock_guard lock(mu_);
  manual_ = manual;
  nextDue_ = Clock::now();
  changed_.notify_all();
}

void SimulatedRecordPlay::QueueStatus(int code) {
  std::lock_guard lock(mu_);
  if (stopping_) return;
  statuses_.push_back(code);
  changed_.notify_all();
}

// A copy taken under the lock.
std::vector<std::pair<std::int64_t, std::int64_t>> SimulatedRecordPlay::Intervals() {
  std::lock_guard lock(mu_);
  return intervals_;
}

}  // namespace daded_standin
