#include "platform/daded/simulated_download.h"

#include <algorithm>
#include <chrono>

#include "platform/daded/DaDedTestControl.h"
#include "platform/daded/recordings.h"
#include "platform/sim/codecs.h"
#include "platform/sys/diag_log.h"
#include "platform/sys/utf16.h"

namespace daded_standin {
namespace {

constexpr std::uint64_t kChunkBytes = 64 * 1024;
// Under real-time pacing a stalled transfer is reported after this long.
constexpr auto kStallNotice = std::chrono::seconds(2);
// Under real-time pacing the percent is reported at most this often (a fast
// transfer would otherwise wake its receiver a hundred times in a few ms);
// 100 and the percent reached before a trouble notice always go out.
constexpr auto kProgressEvery = std::chrono::milliseconds(50);

}  // namespace

SimulatedDownload::SimulatedDownload(const DownloadStart& start)
    : start_(start), manual_(start.manualPacing) {}

// Its file was ended by its own thread (OnEnd): nothing of a download's
// file is ever done on the thread that frees it.
SimulatedDownload::~SimulatedDownload() = default;

bool SimulatedDownload::HasPending() const {
  if (connectionLost_ && phase_ != Phase::Done) return true;
  switch (phase_) {
    case Phase::Prepare:
      return true;
    case Phase::Transfer:
      return steps_ > 0 || !manual_;
    case Phase::Stalled:
      return stallNoticeDue_ && !stallNoticed_;
    case Phase::Done:
      return false;
  }
  return false;
}

bool SimulatedDownload::TakeNext(Clock::time_point* wakeAt) {
  if (connectionLost_ && phase_ != Phase::Done) {
    taken_.kind = Taken::kLost;
    return true;
  }
  const Clock::time_point now = Clock::now();
  switch (phase_) {
    case Phase::Prepare:
      taken_.kind = Taken::kPrepare;
      return true;
    case Phase::Stalled:
      if (stallNoticed_) return false;
      if (!stallNoticeDue_) {
        if (manual_ || now - stallSince_ >= kStallNotice) {
          stallNoticeDue_ = true;
        } else {
          *wakeAt = stallSince_ + kStallNotice;
          return false;
        }
      }
      taken_.kind = Taken::kStallNotice;
      stallNoticed_ = true;
      return true;
    case Phase::Done:
      return false;
    case Phase::Transfer:
      break;
  }
  if (manual_) {
    if (steps_ == 0) return false;
    --steps_;
  } else {
    const std::uint32_t rate = start_.device->recordings.download().bytesPerSecond;
    const auto due = rate == 0 ? now : transferStart_ + SentTime();
    if (now < due) {
      *wakeAt = due;
      return false;
    }
  }
  if (start_.troubleKind != 0 && Percent() >= start_.troublePercent &&
      start_.troubleKind == DADED_TEST_DOWNLOAD_STALL && !stallNoticed_) {
    phase_ = Phase::Stalled;
    stallSince_ = now;
    stallNoticeDue_ = manual_;
    if (!stallNoticeDue_) {
      *wakeAt = stallSince_ + kStallNotice;
      return false;
    }
    taken_.kind = Taken::kStallNotice;
    stallNoticed_ = true;
    return true;
  }
  taken_.kind = Taken::kChunk;
  return true;
}

SimulatedDownload::Clock::duration SimulatedDownload::SentTime() const {
  const std::uint32_t rate = start_.device->recordings.download().bytesPerSecond;
  if (rate == 0) return Clock::duration::zero();
  return std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(static_cast<double>(bytesSent_) / rate));
}

int SimulatedDownload::Percent() const {
  if (!recording_ || recording_->bytes == 0) return 0;
  return static_cast<int>(bytesSent_ * 100 / recording_->bytes);
}

void SimulatedDownload::Notify(int code, int value) {
  // Left on a disk that stopped answering: its stop has returned.
  if (MayCallBack()) CallBack(code, value);
}

void SimulatedDownload::CallBack(int code, int value) {
  try {
    if (start_.callback) start_.callback(code, value, 0, start_.user);
  } catch (...) {
    // The caller's code must not end the download's thread.
  }
}

void SimulatedDownload::OnLeft() {
  KY_LOG(kWarn, "download", "%s.part not finished: its writer got no further for %u ms",
         kyplat::Utf16ToUtf8(start_.path).c_str(), DiskWait());
}

void SimulatedDownload::ReportReached() {
  int percent;
  {
    std::lock_guard lock(mu_);
    percent = std::min(99, Percent());
  }
  if (lastPercent_ < 0 || percent <= lastPercent_) return;
  lastPercent_ = percent;
  lastReportAt_ = Clock::now();
  Notify(DADED_DOWNLOAD_PROGRESS, percent);
}

void SimulatedDownload::EndWithFailure(int notice, int error) {
  ReportReached();
  // Told first: a logout waits for the end's notices, never for the disk.
  if (notice != 0) Notify(notice, notice == DADED_DOWNLOAD_WRITE_ERROR ? error : 0);
  Notify(DADED_DOWNLOAD_FAILED, 0);
  {
    std::lock_guard lock(mu_);
    phase_ = Phase::Done;
  }
  RemovePart();
}

void SimulatedDownload::RemovePart() {
  if (!fileOpen_ && !part_.HasName()) return;
  // Whatever did not become the file goes: no half file under any name.
  DiskWork disk(*this);
  writer_.Abandon();
  fileOpen_ = false;
  part_.Remove();
}

void SimulatedDownload::OnEnd() { RemovePart(); }

void SimulatedDownload::RunTaken() {
  switch (taken_.kind) {
    case Taken::kLost:
      EndWithFailure(DADED_DOWNLOAD_DEVICE_LOST);
      return;
    case Taken::kStallNotice:
      ReportReached();
      Notify(DADED_DOWNLOAD_STALLED, 0);
      return;
    case Taken::kPrepare: {
      const DownloadSettings& d = start_.device->recordings.download();
      RecordingKey key;
      key.device = start_.device->name;
      key.channel = start_.channel;
      // Only what was recorded, of every type: an empty span gives no file.
      key.pieces = start_.device->recordings.Recorded(start_.channel, 0xFFFFFFFFu, start_.beginMs,
                                                      start_.endMs, DeviceToday());
      if (key.pieces.empty()) {
        EndWithFailure(0);
        return;
      }
      // Without the codecs module no video can be written: as when the
      // file cannot be.
      if (!kysim::LoadCodecs()) {
        EndWithFailure(DADED_DOWNLOAD_WRITE_ERROR);
        return;
      }
      key.width = static_cast<int>(d.width);
      key.height = static_cast<int>(d.height);
      key.fps = static_cast<int>(d.fps);
      key.maxFrames = static_cast<int>(d.maxFrames);
      std::shared_ptr<const EncodedRecording> rec = EncodeRecording(key);
      if (!rec) {
        EndWithFailure(0);
        return;
      }
      recording_ = rec;
      // A new file: nothing planted under the name is written over, and
      // the part files that killed downloads left in the folder go.
      bool opened = false;
      int error = 0;
      {
        DiskWork disk(*this);
        part_ = kyplat::CreatePartFile(start_.path);
        error = part_.error();
        opened = part_.IsOpen() &&
                 writer_.Open(part_.Release(), ContainerFor(kyplat::Utf16ToUtf8(start_.path)), rec);
        if (!opened && error == 0) error = writer_.error();
      }
      if (!opened) {
        EndWithFailure(DADED_DOWNLOAD_WRITE_ERROR, error);
        return;
      }
      fileOpen_ = true;
      {
        std::lock_guard lock(mu_);
        phase_ = Phase::Transfer;
        transferStart_ = Clock::now();
      }
      lastPercent_ = 0;
      lastReportAt_ = Clock::now();
      Notify(DADED_DOWNLOAD_PROGRESS, 0);
      return;
    }
    case Taken::kChunk:
      break;
  }
  int percent;
  {
    std::lock_guard lock(mu_);
    percent = Percent();
  }
  if (start_.troubleKind == DADED_TEST_DOWNLOAD_FAIL && percent >= start_.troublePercent) {
    EndWithFailure(0);
    return;
  }
  if (start_.troubleKind == DADED_TEST_DOWNLOAD_LOSE_DEVICE && percent >= start_.troublePercent) {
    EndWithFailure(DADED_DOWNLOAD_DEVICE_LOST);
    return;
  }
  const EncodedRecording& rec = *recording_;
  std::uint64_t chunk = 0;
  std::size_t next = nextPacket_;
  bool written = true;
  {
    DiskWork disk(*this);
    while (written && next < rec.packets.size() && chunk < kChunkBytes) {
      written = writer_.Write(next);
      chunk += rec.packets[next].data.size();
      ++next;
    }
  }
  if (!written) {
    EndWithFailure(DADED_DOWNLOAD_WRITE_ERROR, writer_.error());
    return;
  }
  const bool last = next >= rec.packets.size();
  bool manual;
  {
    std::lock_guard lock(mu_);
    nextPacket_ = next;
    bytesSent_ += chunk;
    percent = last ? 100 : std::min(99, Percent());
    manual = manual_;
  }
  // 100 says the file is whole: only once it is, on the disk under its name.
  if (!last && percent > lastPercent_) {
    const Clock::time_point now = Clock::now();
    if (manual || now - lastReportAt_ >= kProgressEvery) {
      lastPercent_ = percent;
      lastReportAt_ = now;
      Notify(DADED_DOWNLOAD_PROGRESS, percent);
    }
  }
  if (!last) return;
  fileOpen_ = false;
  // Something put under the name meanwhile stays as it is: the download
  // failed.
  int error = 0;
  bool named = false;
  bool stopped = false;
  {
    DiskWork disk(*this);
    const bool whole = writer_.Finish();
    error = writer_.error();
    // A stop while the disk took the last bytes: the file is not wanted.
    {
      std::lock_guard lock(mu_);
      stopped = stopping_;
    }
    named = whole && !stopped && part_.MoveTo(start_.path);
    if (whole) error = part_.error();
    if (named) part_ = kyplat::NewFile();  // the file is complete: nothing more to remove
  }
  if (stopped) {
    {
      std::lock_guard lock(mu_);
      phase_ = Phase::Done;
    }
    RemovePart();
    return;
  }
  if (!named) {
    EndWithFailure(DADED_DOWNLOAD_WRITE_ERROR, error);
    return;
  }
  {
    std::lock_guard lock(mu_);
    phase_ = Phase::Done;
  }
  lastPercent_ = 100;
  Notify(DADED_DOWNLOAD_PROGRESS, 100);
  Notify(DADED_DOWNLOAD_DONE, 0);
}

void SimulatedDownload::OnStopping() { steps_ = 0; }

void SimulatedDownload::LoseConnection() {
  bool left = false;
  {
    std::unique_lock lock(mu_);
    if (!stopping_ && phase_ != Phase::Done) {
      connectionLost_ = true;
      changed_.notify_all();
      left = !WaitUntilLocked(lock, [&] { return phase_ == Phase::Done; });
    }
  }
  // Its writer was left at its disk before it could tell the end: told
  // here, as the download's end must be.
  if (left) {
    CallBack(DADED_DOWNLOAD_DEVICE_LOST, 0);
    CallBack(DADED_DOWNLOAD_FAILED, 0);
  }
  Stop();
}

void SimulatedDownload::Step(int chunks) {
  std::lock_guard lock(mu_);
  if (stopping_ || chunks <= 0) return;
  steps_ += chunks;
  changed_.notify_all();
}

void SimulatedDownload::SetManualPacing(bool manual) {
  std::lock_guard lock(mu_);
  manual_ = manual;
  transferStart_ = Clock::now() - SentTime();
  changed_.notify_all();
}

bool SimulatedDownload::Resume() {
  std::lock_guard lock(mu_);
  if (phase_ != Phase::Stalled) return false;
  phase_ = Phase::Transfer;
  stallNoticed_ = true;  // the planned stall happened
  transferStart_ = Clock::now() - SentTime();
  changed_.notify_all();
  return true;
}

}  // namespace daded_standin
