#include "platform/vavedi/talk_capture.h"

#include <cstddef>
#include <mutex>

#include "platform/vavedi/VaVediTestControl.h"

namespace vavedi_standin {
namespace {

constexpr auto kChunkPeriod = std::chrono::milliseconds(VAVEDI_TEST_TALK_CHUNK_MS);
// Fallen this far behind (a slow callback, the end of manual pacing): start
// afresh instead of sending a burst to catch up.
constexpr auto kMaxLag = std::chrono::seconds(1);

}  // namespace

TalkCapture::TalkCapture(VaVediDualTalkCallback callback, void* user, bool manualPacing)
    : callback_(callback),
      user_(user),
      manual_(manualPacing),
      nextDue_(Clock::now() + kChunkPeriod) {}

bool TalkCapture::TakeDue(Clock::time_point* wakeAt) {
  if (steps_ > 0) {
    --steps_;
    return true;
  }
  const Clock::time_point now = Clock::now();
  if (manual_ || now < nextDue_) {
    if (!manual_) *wakeAt = nextDue_;
    return false;
  }
  if (now - nextDue_ > kMaxLag) nextDue_ = now;
  nextDue_ += kChunkPeriod;
  return true;
}

bool TalkCapture::TakeNext(Clock::time_point* wakeAt) {
  while (TakeDue(wakeAt)) {
    const std::uint32_t n = nextChunk_++;
    if (callback_ == nullptr) {
      changed_.notify_all();  // a step was used up
      continue;
    }
    takenCallback_ = callback_;
    takenUser_ = user_;
    takenChunk_ = n;
    return true;
  }
  return false;
}

void TalkCapture::RunTaken() {
  // 16-bit little-endian PCM whose every sample is the chunk number.
  chunk_.resize(VAVEDI_TEST_TALK_CHUNK_BYTES);
  const std::uint16_t sample = static_cast<std::uint16_t>(takenChunk_ & 0x7FFF);
  for (std::size_t i = 0; i + 1 < chunk_.size(); i += 2) {
    chunk_[i] = static_cast<char>(sample & 0xFF);
    chunk_[i + 1] = static_cast<char>(sample >> 8);
  }
  try {
    takenCallback_(static_cast<unsigned>(chunk_.size()), chunk_.data(), takenUser_);
  } catch (...) {
    // The caller's code must not end the microphone thread.
  }
  std::lock_guard lock(mu_);
  ++counters_.chunksDelivered;
  counters_.bytesDelivered += chunk_.size();
}

void TalkCapture::SetCallback(VaVediDualTalkCallback callback, void* user) {
  std::lock_guard lock(mu_);
  callback_ = callback;
  user_ = user;
}

void TalkCapture::SetManualPacing(bool manual) {
  std::lock_guard lock(mu_);
  if (manual_ && !manual) nextDue_ = Clock::now() + kChunkPeriod;
  manual_ = manual;
  changed_.notify_all();
}

void TalkCapture::Step(int chunks) {
  std::lock_guard lock(mu_);
  if (stopping_ || chunks <= 0) return;
  steps_ += chunks;
  changed_.notify_all();
}

TalkCaptureCounters TalkCapture::Counters() {
  std::lock_guard lock(mu_);
  return counters_;
}

}  // namespace vavedi_standin
