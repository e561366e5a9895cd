#include "platform/vavedi/video_recording.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <system_error>

namespace vavedi_standin {
namespace {

// The encoder's time stamps count milliseconds since the first frame.
constexpr int kMsPerSecond = 1000;
// A key frame at least this often; the source's key frames stay key frames.
constexpr int kGop = 250;
// A step between two frames' times outside (0, kMaxStepMs] (the stream
// stalled, or its times went back) counts as the last regular step.
constexpr std::int64_t kMaxStepMs = 10000;
constexpr int kMaxAviRate = 120;

// An AVI cut short has no index, and its header still holds the sizes and
// counts it was begun with. They are set in place to what the file holds
// (nothing grows), so that players take it as a whole file of that many
// frames. A file already past its first RIFF (over a GiB) is left as it is.
void SealCutAvi(RecordOutput& file, std::uint32_t frames) {
  constexpr std::uint32_t kOpen = 0xFFFFFFFFu;  // a size the muxer has not set yet
  std::vector<std::uint8_t> head(64 << 10);
  const std::size_t got = file.ReadAt(0, head.data(), head.size());
  const std::int64_t size = file.Size();
  auto tag = [&](std::size_t at, const char* name) {
    return at + 4 <= got && std::memcmp(&head[at], name, 4) == 0;
  };
  auto u32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    if (at + 4 <= got) std::memcpy(&v, &head[at], 4);
    return v;
  };
  auto put = [&](std::size_t at, std::uint64_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    std::uint8_t bytes[4];
    std::memcpy(bytes, &v, 4);
    if (file.Seek(static_cast<std::int64_t>(at), SEEK_SET) >= 0) file.Write(bytes, 4);
  };
  if (got < 12 || size < 12 || !tag(0, "RIFF") || !tag(8, "AVI ") || u32(4) != kOpen) return;
  put(4, static_cast<std::uint64_t>(size) - 8);
  bool streamCounted = false;
  // The chunks of a list from begin to end, lists of the header entered.
  std::function<bool(std::size_t, std::size_t)> walk = [&](std::size_t at, std::size_t end) {
    while (at + 8 <= end) {
      const std::uint32_t length = u32(at + 4);
      if (tag(at, "LIST") && tag(at + 8, "movi")) {
        if (length == kOpen) put(at + 4, static_cast<std::uint64_t>(size) - (at + 8));
        return true;
      }
      if (tag(at, "LIST")) {
        if (walk(at + 12, std::min<std::size_t>(end, at + 8 + length))) return true;
      } else if (tag(at, "avih")) {
        put(at + 8 + 16, frames);  // total frames
      } else if (tag(at, "strh") && !streamCounted) {
        put(at + 8 + 32, frames);  // the stream's length
        streamCounted = true;
      } else if (tag(at, "dmlh")) {
        put(at + 8, frames);  // total frames of the extended header
      }
      at += 8 + static_cast<std::size_t>(length) + (length & 1);
    }
    return false;
  };
  walk(12, got);
}

}  // namespace

VideoRecording::VideoRecording(std::unique_ptr<RecordOutput> output,
                               kysim::VideoContainer container, bool recordedCards,
                               std::function<void()> onFailed)
    : container_(container),
      recordedCards_(recordedCards),
      onFailed_(std::move(onFailed)),
      output_(std::move(output)) {}

VideoRecording::~VideoRecording() { Finish(); }

bool VideoRecording::Start() {
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void VideoRecording::Take(const void* data, std::size_t length) {
  DaDedSimFrameHeader frame;
  if (length > UINT_MAX || !DaDedSimFrameParse(data, static_cast<unsigned>(length), &frame)) return;
  {
    std::lock_guard lock(mu_);
    if (failed_ || finishing_ || waiting_.size() >= kMaxWaiting) return;
    waiting_.push_back(frame);
    ++taken_;
  }
  work_.notify_one();
}

bool VideoRecording::Finish() {
  {
    std::lock_guard lock(mu_);
    finishing_ = true;
  }
  work_.notify_all();
  if (thread_.joinable()) thread_.join();
  // Without a thread (it never started) the file is ended here.
  if (!ended_) endedWell_ = End();
  return endedWell_;
}

bool VideoRecording::failed() const {
  std::lock_guard lock(mu_);
  return failed_;
}

bool VideoRecording::WaitWritten(unsigned timeoutMs) {
  std::unique_lock lock(mu_);
  return written_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return failed_ ? reported_ : handled_ >= taken_; });
}

void VideoRecording::Run() {
  for (;;) {
    DaDedSimFrameHeader frame;
    bool failedBefore = false;
    {
      std::unique_lock lock(mu_);
      work_.wait(lock, [&] { return finishing_ || !waiting_.empty(); });
      if (waiting_.empty()) break;
      frame = waiting_.front();
      waiting_.pop_front();
      failedBefore = failed_;
    }
    if (!failedBefore && !Record(frame)) Fail();
    {
      std::lock_guard lock(mu_);
      ++handled_;
    }
    written_.notify_all();
  }
  endedWell_ = End();
}

bool VideoRecording::Record(const DaDedSimFrameHeader& frame) {
  std::int64_t ms = 0;
  if (!anyFrame_) {
    if (!encoder_.Open(frame.width, frame.height, 1, kMsPerSecond, kGop)) return false;
    anyFrame_ = true;
  } else {
    // The frames' own times, as far as they go forward regularly.
    const auto step = static_cast<std::int64_t>(frame.timeStampMs - lastTimeStampMs_);
    if (step > 0 && step <= kMaxStepMs) stepMs_ = step;
    ms = lastMs_ + stepMs_;
  }
  lastTimeStampMs_ = frame.timeStampMs;
  lastMs_ = ms;
  packets_.clear();
  if (!encoder_.Encode(frame, recordedCards_, ms, &packets_)) return false;
  for (kysim::VideoPacket& packet : packets_) {
    // A frame lasts until the next one: it is written once that one came.
    if (held_ && !WriteHeld(ms - held_->ms)) return false;
    held_ = std::make_unique<Held>(Held{std::move(packet), ms});
  }
  return true;
}

bool VideoRecording::OpenMuxer(std::int64_t firstDurationMs) {
  kysim::VideoStreamInfo stream;
  stream.width = encoder_.width();
  stream.height = encoder_.height();
  stream.extradata = encoder_.Extradata();
  if (container_ == kysim::VideoContainer::kAvi) {
    // AVI has one frame rate: the stream's, from its first step. A frame
    // that was left out is an empty chunk (the picture before stays).
    const std::int64_t rate =
        (kMsPerSecond + firstDurationMs / 2) / std::max<std::int64_t>(firstDurationMs, 1);
    aviRate_ = static_cast<int>(std::clamp<std::int64_t>(rate, 1, kMaxAviRate));
    stream.timeBaseNum = 1;
    stream.timeBaseDen = aviRate_;
  } else {
    stream.timeBaseNum = 1;
    stream.timeBaseDen = kMsPerSecond;
  }
  kysim::MuxOptions options;
  options.fragmentEachFrame = true;
  options.flushEachFrame = true;
  if (!muxer_.Open(container_, stream, output_.get(), options)) return false;
  muxerOpen_ = true;
  whole_ = output_->Size();
  return true;
}

bool VideoRecording::WriteHeld(std::int64_t durationMs) {
  if (!muxerOpen_ && !OpenMuxer(durationMs)) return false;
  std::int64_t pts = held_->ms;
  std::int64_t duration = durationMs;
  if (container_ == kysim::VideoContainer::kAvi) {
    pts = std::max(lastSlot_ + 1, (held_->ms * aviRate_ + kMsPerSecond / 2) / kMsPerSecond);
    duration = 1;
  }
  const kysim::VideoPacket& packet = held_->packet;
  if (!muxer_.Write(packet.data.data(), packet.data.size(), packet.key, pts, duration))
    return false;
  whole_ = output_->Size();
  lastSlot_ = pts;
  held_.reset();
  return true;
}

bool VideoRecording::End() {
  ended_ = true;
  bool ok = true;
  bool failedBefore = false;
  {
    std::lock_guard lock(mu_);
    failedBefore = failed_;
  }
  if (failedBefore) return false;
  if (held_) ok = WriteHeld(stepMs_);
  if (ok && muxerOpen_) ok = muxer_.Finish();
  // A trailer that did not fit: the frames before it still play.
  if (!ok) Cut();
  muxerOpen_ = false;
  return output_->Close() && ok;
}

void VideoRecording::Cut() {
  output_->Cut(whole_);
  if (container_ == kysim::VideoContainer::kAvi && muxerOpen_)
    SealCutAvi(*output_, static_cast<std::uint32_t>(lastSlot_ + 1));
}

void VideoRecording::Fail() {
  Cut();
  output_->Close();
  muxer_.Abandon();
  held_.reset();
  {
    std::lock_guard lock(mu_);
    failed_ = true;
    waiting_.clear();
  }
  // The state reads failed before the notice arrives.
  if (onFailed_) onFailed_();
  {
    std::lock_guard lock(mu_);
    reported_ = true;
  }
  written_.notify_all();
}

}  // namespace vavedi_standin
