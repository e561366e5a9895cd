/*
 * Paces one talk's device audio on its callback thread. TakeNext, under the lock, first spends a
 * Step and otherwise a period that has come due, and counts each frame it takes. RunTaken then
 * fills that frame and calls the client's callback outside the lock. Receive only counts the
 * client's audio.
 */
#include "platform/daded/simulated_talk.h"

#include <chrono>
#include <cstring>
#include <exception>

#include "platform/daded/DaDedTestControl.h"

namespace daded_standin {
namespace {

constexpr auto kFramePeriod = std::chrono::milliseconds(DADED_TEST_TALK_FRAME_MS);

}  // namespace

// The first paced frame is due one period after the start.
SimulatedTalk::SimulatedTalk(DaDedHandle handle, DaDedHandle login, DaDedTalkDataCallback callback,
                             void* user, bool manualPacing)
    : handle_(handle),
      login_(login),
      callback_(callback),
      user_(user),
      manual_(manualPacing),
      nextDue_(Clock::now() + kFramePeriod) {}

bool SimulatedTalk::TakeNext(Clock::time_point* wakeAt) {
  const Clock::time_point now = Clock::now();
  if (steps_ > 0) {
    --steps_;
  } else if (!manual_ && now >= nextDue_) {
    // A stall longer than kMaxLag restarts the schedule from now instead of catching up in a
    // burst.
    if (now - nextDue_ > kMaxLag) nextDue_ = now;
    nextDue_ += kFramePeriod;
  } else {
    if (!manual_) *wakeAt = nextDue_;
    return false;
  }
  taken_ = nextFrame_++;
  ++counters_.framesSent;
  counters_.bytesSent += DADED_TEST_TALK_FRAME_BYTES;
  return true;
}

void SimulatedTalk::RunTaken() {
  try {
    // Every frame has the same size and is filled with its number's low byte.
    frame_.assign(DADED_TEST_TALK_FRAME_BYTES, static_cast<std::uint8_t>(taken_ & 0xFF));
    if (callback_) callback_(frame_.data(), static_cast<unsigned>(frame_.size()), user_);
  } catch (...) {
    // A throwing callback must not end the talk's thread.
  }
}

bool SimulatedTalk::Receive(unsigned int length) {
  std::lock_guard lock(mu_);
  if (stopping_) return false;
  ++counters_.sendCalls;
  counters_.bytesReceived += length;
  return true;
}

void SimulatedTalk::Step(int frames) {
  std::lock_guard lock(mu_);
  if (stopping_ || frames <= 0) return;
  steps_ += frames;
  changed_.notify_all();
}

void SimulatedTalk::SetManualPacing(bool manual) {
  std::lock_guard lock(mu_);
  // Leaving manual pacing puts the next frame one period ahead, so the time spent under manual
  // pacing is not caught up.
  if (manual_ && !manual) nextDue_ = Clock::now() + kFramePeriod;
  manual_ = manual;
  changed_.notify_all();
}

TalkCounters SimulatedTalk::Counters() {
  std::lock_guard lock(mu_);
  return counters_;
}

}  // namespace daded_standin
