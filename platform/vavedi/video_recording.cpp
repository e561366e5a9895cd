#include "platform/vavedi/video_recording.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <system_error>

#include "platform/vavedi/VaVedi.h"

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
// The time stamps of a camera's MP4: RTP's video clock.
constexpr std::int64_t kCameraClock = 90000;

// Test control: writers held back until a time, and each frame's write
// taking at least a time of its own (a slow disk).
struct Hold {
  std::mutex mu;
  std::condition_variable changed;
  std::chrono::steady_clock::time_point until{};
  std::chrono::milliseconds perFrame{0};
};

Hold& TheHold() {
  static auto* hold = new Hold;  // writers may outlive exit
  return *hold;
}

void WaitWhileHeld() {
  Hold& hold = TheHold();
  std::unique_lock lock(hold.mu);
  while (std::chrono::steady_clock::now() < hold.until) hold.changed.wait_until(lock, hold.until);
  const auto slowUntil = std::chrono::steady_clock::now() + hold.perFrame;
  while (hold.perFrame.count() > 0 && std::chrono::steady_clock::now() < slowUntil) {
    hold.changed.wait_until(lock, slowUntil);
  }
}

}  // namespace

void VideoRecording::HoldWriters(unsigned ms) {
  Hold& hold = TheHold();
  {
    std::lock_guard lock(hold.mu);
    hold.until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  }
  hold.changed.notify_all();
}

void VideoRecording::SlowWriters(unsigned msPerFrame) {
  Hold& hold = TheHold();
  {
    std::lock_guard lock(hold.mu);
    hold.perFrame = std::chrono::milliseconds(msPerFrame);
  }
  hold.changed.notify_all();
}

VideoRecording::VideoRecording(std::unique_ptr<RecordOutput> output, std::string path,
                               std::optional<kysim::VideoContainer> container, bool recordedCards,
                               std::shared_ptr<NoticeSink> notices)
    : path_(std::move(path)),
      ownFormat_(!container),
      container_(container.value_or(kysim::VideoContainer::kMp4)),
      recordedCards_(recordedCards),
      notices_(std::move(notices)),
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
  if (length > UINT_MAX) return;
  Taken taken;
  DaDedCameraFrameHeader camera;
  const bool isCamera = DaDedCameraFrameParse(data, static_cast<unsigned>(length), &camera) &&
                        (camera.flags & DADED_CAMERA_LOST) == 0;
  const bool isCard =
      !isCamera && DaDedSimFrameParse(data, static_cast<unsigned>(length), &taken.card);
  if (isCamera || ownFormat_) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    taken.camera.assign(bytes, bytes + length);
  } else if (!isCard) {
    return;
  }
  {
    std::lock_guard lock(mu_);
    if (failed_ || finishing_) return;
    if (isCamera || ownFormat_) {
      // Nothing is left out one by one: the frames of a group of pictures
      // need those before them up to its key frame, as a file read back
      // needs every one. Whole groups are left out, a camera's and the
      // device's own alike; a frame of no kind known stands alone.
      const bool key = isCamera ? camera.keyFrame != 0 : !isCard || taken.card.keyFrame != 0;
      if (groupSkipping_ && !key) return;
      groupSkipping_ = waiting_.size() >= kMaxCameraWaiting ||
                       (ownFormat_ && waitingBytes_ + length > kMaxOwnFormatWaitingBytes);
      if (groupSkipping_) return;
      if (ownFormat_) waitingBytes_ += length;
    } else if (waiting_.size() >= kMaxWaiting) {
      waiting_.back() = std::move(taken);
      return;
    }
    waiting_.push_back(std::move(taken));
    ++taken_;
  }
  work_.notify_one();
}

void VideoRecording::End(std::uint64_t number) {
  {
    std::lock_guard lock(mu_);
    if (finishing_) return;
    finishing_ = true;
    number_ = number;
  }
  work_.notify_all();
}

bool VideoRecording::Finish() {
  End(0);
  if (thread_.joinable()) thread_.join();
  // Without a thread (it never started) the file is ended here.
  if (!ended_) endResult_ = EndFile();
  return endResult_ != VAVEDI_E_WRITE;
}

bool VideoRecording::done() const {
  std::lock_guard lock(mu_);
  return done_ || !thread_.joinable();
}

bool VideoRecording::failed() const {
  std::lock_guard lock(mu_);
  return failed_;
}

int VideoRecording::error() const { return output_->error(); }

bool VideoRecording::WaitWritten(unsigned timeoutMs) {
  std::unique_lock lock(mu_);
  return written_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return failed_ ? reported_ : handled_ >= taken_; });
}

void VideoRecording::Run() {
  for (;;) {
    Taken frame;
    bool failedBefore = false;
    {
      std::unique_lock lock(mu_);
      work_.wait(lock, [&] { return finishing_ || !waiting_.empty(); });
      lock.unlock();
      WaitWhileHeld();
      lock.lock();
      if (waiting_.empty()) break;
      frame = std::move(waiting_.front());
      waiting_.pop_front();
      if (ownFormat_) waitingBytes_ -= frame.camera.size();
      failedBefore = failed_;
    }
    const bool recorded = failedBefore || (ownFormat_             ? RecordAsReceived(frame.camera)
                                           : frame.camera.empty() ? Record(frame.card)
                                                                  : RecordCamera(frame.camera));
    if (!recorded) Fail();
    {
      std::lock_guard lock(mu_);
      ++handled_;
    }
    written_.notify_all();
    RecordingsClosing::Get().WriterProgressed();
  }
  endResult_ = EndFile();
  std::uint64_t number = 0;
  {
    std::lock_guard lock(mu_);
    number = number_;
  }
  // The result first: the notice's receiver asks for it.
  if (number != 0) RecordingsClosing::Get().Closed(number, endResult_);
  notices_->Post(VAVEDI_NOTICE_RECORD_CLOSED);
  {
    std::lock_guard lock(mu_);
    done_ = true;
  }
  RecordingsClosing::Get().WriterDone();
}

bool VideoRecording::Record(const DaDedSimFrameHeader& frame) {
  if (camera_) return true;  // a camera's recording has no cards
  std::int64_t ms = 0;
  if (!anyFrame_) {
    if (!encoder_.Open(frame.width, frame.height, 1, kMsPerSecond, kGop)) return false;
    anyFrame_ = true;
  } else {
    // The frames' own times, as far as they go forward regularly. A step
    // over frames left out (by the stream, or here while the writer was
    // behind) spans as many of the stream's frame periods.
    auto step = static_cast<std::int64_t>(frame.timeStampMs - lastTimeStampMs_);
    if (step > 0 && step <= kMaxStepMs) {
      const std::int64_t frames = static_cast<std::int64_t>(frame.frameNumber) -
                                  static_cast<std::int64_t>(lastFrameNumber_);
      periodMs_ = std::max<std::int64_t>(frames > 0 ? step / frames : step, 1);
    } else {
      step = periodMs_;
    }
    ms = lastMs_ + step;
  }
  lastTimeStampMs_ = frame.timeStampMs;
  lastFrameNumber_ = frame.frameNumber;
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

bool VideoRecording::RecordAsReceived(const std::vector<std::uint8_t>& data) {
  if (!output_->Write(data.data(), data.size())) return false;
  whole_ = output_->Size();
  ++framesInFile_;
  return true;
}

bool VideoRecording::OpenMuxer() {
  kysim::VideoStreamInfo stream;
  stream.width = encoder_.width();
  stream.height = encoder_.height();
  stream.extradata = encoder_.Extradata();
  if (container_ == kysim::VideoContainer::kAvi) {
    // AVI has one frame rate: the stream's, from its frame period. A frame
    // that was left out is an empty chunk (the picture before stays).
    const std::int64_t rate = (kMsPerSecond + periodMs_ / 2) / periodMs_;
    aviRate_ = static_cast<int>(std::clamp<std::int64_t>(rate, 1, kMaxAviRate));
    stream.timeBaseNum = 1;
    stream.timeBaseDen = aviRate_;
  } else {
    stream.timeBaseNum = 1;
    stream.timeBaseDen = kMsPerSecond;
  }
  return StartFile(container_, stream);
}

bool VideoRecording::StartFile(kysim::VideoContainer container,
                               const kysim::VideoStreamInfo& stream) {
  kysim::MuxOptions options;
  options.fragmentEachFrame = true;
  options.flushEachFrame = true;
  if (!muxer_.Open(container, stream, output_.get(), options)) return false;
  muxerOpen_ = true;
  whole_ = output_->Size();
  return true;
}

bool VideoRecording::WriteHeld(std::int64_t durationMs) {
  if (!muxerOpen_ && !OpenMuxer()) return false;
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
  ++framesInFile_;
  return true;
}

bool VideoRecording::RecordCamera(std::vector<std::uint8_t>& frame) {
  DaDedCameraFrameHeader h;
  std::memcpy(&h, frame.data(), sizeof h);
  if (!camera_) {
    // A file of cards does not take a camera's frames; a camera's file
    // begins with a key frame.
    if (anyFrame_ || !h.keyFrame) return true;
    camera_ = true;
    cameraSession_ = h.session;
    cameraStartUs_ = h.dtsUs;
    if (h.frameRateMilli != 0) cameraPeriodUs_ = 1000000000LL / h.frameRateMilli;
    if (!OpenCameraMuxer(h, frame)) return false;
  } else if (h.session != cameraSession_) {
    return true;  // a new session's times belong to another file
  }
  if (heldCamera_) {
    const std::int64_t step = h.dtsUs - heldCamera_->dtsUs;
    if (!WriteHeldCamera(step > 0 && step <= kMaxStepMs * 1000 ? step : cameraPeriodUs_))
      return false;
  }
  heldCamera_ =
      std::make_unique<HeldCamera>(HeldCamera{std::move(frame), h.keyFrame != 0, h.ptsUs, h.dtsUs});
  return true;
}

bool VideoRecording::OpenCameraMuxer(const DaDedCameraFrameHeader& first,
                                     const std::vector<std::uint8_t>& frame) {
  kysim::VideoStreamInfo stream;
  // A codec none of ours is not written as another: the recording fails.
  const kysim::CodecEntry* codec = kysim::CodecOfFrame(first.codec);
  if (!codec) return false;
  stream.codec = codec->codec;
  stream.width = first.width;
  stream.height = first.height;
  stream.frameRateMilli = first.frameRateMilli;
  const std::uint8_t* config = frame.data() + first.headerSize;
  stream.extradata.assign(config, config + first.configLength);
  // AVI has no place for H.265: such a recording is MP4 whatever its name.
  cameraContainer_ =
      container_ == kysim::VideoContainer::kAvi && stream.codec != kysim::VideoCodec::kHevc
          ? kysim::VideoContainer::kAvi
          : kysim::VideoContainer::kMp4;
  if (cameraContainer_ == kysim::VideoContainer::kAvi) {
    // One frame per step of the camera's rate; a frame the camera left out
    // is an empty chunk.
    stream.timeBaseNum = 1000;
    stream.timeBaseDen = static_cast<int>(std::clamp<std::uint32_t>(
        first.frameRateMilli != 0 ? first.frameRateMilli : 25000, 1000, kMaxAviRate * 1000));
  } else {
    stream.timeBaseNum = 1;
    stream.timeBaseDen = kCameraClock;
  }
  aviRate_ = stream.timeBaseDen;
  return StartFile(cameraContainer_, stream);
}

bool VideoRecording::WriteHeldCamera(std::int64_t durationUs) {
  const HeldCamera& held = *heldCamera_;
  DaDedCameraFrameHeader h;
  std::memcpy(&h, held.frame.data(), sizeof h);
  kysim::MuxPacket packet;
  packet.data = held.frame.data() + h.headerSize + h.configLength;
  packet.size = h.payloadLength - h.configLength;
  packet.key = held.key;
  const std::int64_t dtsUs = held.dtsUs - cameraStartUs_;
  const std::int64_t ptsUs = held.ptsUs - cameraStartUs_;
  if (cameraContainer_ == kysim::VideoContainer::kAvi) {
    // aviRate_ frames per 1000 s.
    const std::int64_t slot = (dtsUs * aviRate_ + 500000000LL) / 1000000000LL;
    packet.dts = packet.pts = std::max(lastSlot_ + 1, slot);
    packet.duration = 1;
  } else {
    const auto ticks = [](std::int64_t us) { return (us * kCameraClock + 500000) / 1000000; };
    packet.dts = std::max(lastSlot_ + 1, ticks(dtsUs));
    packet.pts = std::max(packet.dts, ticks(ptsUs));
    packet.duration = std::max<std::int64_t>(ticks(durationUs), 1);
  }
  if (!muxer_.Write(packet)) return false;
  whole_ = output_->Size();
  lastSlot_ = packet.dts;
  heldCamera_.reset();
  ++framesInFile_;
  return true;
}

int VideoRecording::EndFile() {
  ended_ = true;
  bool ok = true;
  bool failedBefore = false;
  {
    std::lock_guard lock(mu_);
    failedBefore = failed_;
  }
  if (failedBefore) return VAVEDI_E_WRITE;
  // The last frame lasts one frame of the stream.
  if (held_) ok = WriteHeld(periodMs_);
  if (ok && heldCamera_) ok = WriteHeldCamera(cameraPeriodUs_);
  if (ok && framesInFile_ == 0) {
    // Ended before its first frame (a stop at once, a camera whose pictures
    // were refused): a file without a frame plays nowhere.
    muxer_.Abandon();
    muxerOpen_ = false;
    if (output_->Remove()) return VAVEDI_RECORD_EMPTY;
  }
  if (ok && muxerOpen_) ok = muxer_.Finish();
  // A trailer that did not fit: the frames before it still play.
  if (!ok) Cut();
  muxerOpen_ = false;
  return output_->Close() && ok ? VAVEDI_OK : VAVEDI_E_WRITE;
}

void VideoRecording::Cut() {
  output_->Cut(whole_);
  if (!ownFormat_ && container_ == kysim::VideoContainer::kAvi && muxerOpen_)
    kysim::SealCutAvi(*output_, static_cast<std::uint32_t>(lastSlot_ + 1));
}

void VideoRecording::Fail() {
  Cut();
  output_->Close();
  muxer_.Abandon();
  held_.reset();
  heldCamera_.reset();
  bool ended = false;
  {
    std::lock_guard lock(mu_);
    failed_ = true;
    waiting_.clear();
    waitingBytes_ = 0;
    ended = finishing_;
  }
  // The state reads failed before the notice arrives. A recording already
  // ended tells its failure with its result instead.
  if (!ended) notices_->Post(VAVEDI_NOTICE_RECORD_FAILED);
  {
    std::lock_guard lock(mu_);
    reported_ = true;
  }
  written_.notify_all();
}

}  // namespace vavedi_standin
