#include "platform/vavedi/talk_capture.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "platform/vavedi/VaVediTestControl.h"

namespace vavedi_standin {
namespace {

constexpr auto kChunkPeriod = std::chrono::milliseconds(VAVEDI_TEST_TALK_CHUNK_MS);
// Fallen this far behind (a slow callback, the end of manual pacing): start
// afresh instead of sending a burst to catch up.
constexpr auto kMaxLag = std::chrono::seconds(1);

}  // namespace

TalkCapture::TalkCapture(VaVediDualTalkCallback callback, void* user, bool manualPacing)
    : callback_(callback), user_(user), manual_(manualPacing), nextDue_(Clock::now() + kChunkPeriod) {}

TalkCapture::~TalkCapture() {
  // Stop() always runs first; never let a forgotten thread end the process.
  if (thread_.joinable()) thread_.detach();
}

void TalkCapture::Start() {
  std::lock_guard lock(mu_);
  if (started_ || stopping_) return;
  started_ = true;
  // The thread keeps the capture alive while it runs: a stop from its own
  // callback cannot wait for it.
  thread_ = std::thread([self = shared_from_this()] { self->Run(); });
  threadId_ = thread_.get_id();
}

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

void TalkCapture::Run() {
  std::unique_lock lock(mu_);
  while (!stopping_) {
    Clock::time_point wakeAt = Clock::time_point::max();
    if (!TakeDue(&wakeAt)) {
      if (wakeAt == Clock::time_point::max()) {
        changed_.wait(lock);
      } else {
        changed_.wait_until(lock, wakeAt);
      }
      continue;
    }
    const std::uint32_t n = nextChunk_++;
    const VaVediDualTalkCallback callback = callback_;
    void* const user = user_;
    if (callback == nullptr) {
      changed_.notify_all();  // a step was used up
      continue;
    }
    inCallback_ = true;
    if (holdArmed_ > 0) {
      --holdArmed_;
      held_ = true;
      changed_.notify_all();
      changed_.wait(lock, [&] { return release_; });
      release_ = false;
      held_ = false;
    }
    lock.unlock();
    // 16-bit little-endian PCM whose every sample is the chunk number.
    chunk_.resize(VAVEDI_TEST_TALK_CHUNK_BYTES);
    const std::uint16_t sample = static_cast<std::uint16_t>(n & 0x7FFF);
    for (std::size_t i = 0; i + 1 < chunk_.size(); i += 2) {
      chunk_[i] = static_cast<char>(sample & 0xFF);
      chunk_[i + 1] = static_cast<char>(sample >> 8);
    }
    try {
      callback(static_cast<unsigned>(chunk_.size()), chunk_.data(), user);
    } catch (...) {
      // The caller's code must not end the microphone thread.
    }
    lock.lock();
    ++counters_.chunksDelivered;
    counters_.bytesDelivered += chunk_.size();
    inCallback_ = false;
    changed_.notify_all();
  }
  finished_ = true;
  changed_.notify_all();
}

void TalkCapture::Stop() {
  std::unique_lock lock(mu_);
  stopping_ = true;
  steps_ = 0;
  holdArmed_ = 0;
  changed_.notify_all();
  if (!started_ || finished_) return;
  if (std::this_thread::get_id() == threadId_) {
    // From our own callback: nobody can join this thread from itself; the
    // loop ends when the callback returns.
    if (!joining_ && !detached_ && thread_.joinable()) {
      detached_ = true;
      thread_.detach();
    }
    return;
  }
  ++stopWaiters_;
  changed_.notify_all();
  if (!joining_ && !detached_ && thread_.joinable()) {
    joining_ = true;
    lock.unlock();
    thread_.join();
    lock.lock();
  } else {
    changed_.wait(lock, [&] { return finished_; });
  }
  --stopWaiters_;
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

bool TalkCapture::WaitIdle(unsigned timeoutMs) {
  std::unique_lock lock(mu_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return finished_ || (steps_ == 0 && !inCallback_); });
}

void TalkCapture::HoldCallbacks(int count) {
  std::lock_guard lock(mu_);
  holdArmed_ += std::max(count, 0);
}

bool TalkCapture::WaitHeld(unsigned timeoutMs) {
  std::unique_lock lock(mu_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return held_; });
}

bool TalkCapture::ReleaseHeld() {
  std::lock_guard lock(mu_);
  if (!held_) return false;
  release_ = true;
  changed_.notify_all();
  return true;
}

void TalkCapture::ReleaseAllHolds() {
  std::lock_guard lock(mu_);
  holdArmed_ = 0;
  if (held_) release_ = true;
  changed_.notify_all();
}

bool TalkCapture::WaitStopWaiting(unsigned timeoutMs) {
  std::unique_lock lock(mu_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return stopWaiters_ > 0; });
}

}  // namespace vavedi_standin
