#include "platform/vavedi/local_recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>

#include "platform/vavedi/video_recording.h"
#include "platform/win/drives.h"
#include "platform/win/new_file.h"
#include "platform/win/utf16.h"

namespace vavedi_standin {
namespace {

std::atomic<std::int64_t> g_spaceLeft{-1};

// How much of a write of `length` bytes the test's disk still takes.
std::size_t TakeSpace(std::size_t length) {
  std::int64_t left = g_spaceLeft.load();
  std::size_t fits = length;
  do {
    if (left < 0) return length;
    fits =
        static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(length)));
  } while (!g_spaceLeft.compare_exchange_weak(left, left - static_cast<std::int64_t>(fits)));
  return fits;
}

}  // namespace

int OpenRecordFile(const char* pathUtf8) {
  if (!pathUtf8 || !*pathUtf8) return -1;
  // A new file, never one already there or a link planted at the name; open
  // for reading as well: an AVI cut short is mended from its own header.
  return kyplat::CreateNewFile(kyplat::Utf8ToUtf16(pathUtf8)).Release();
}

RecordOutput::~RecordOutput() { Close(); }

bool RecordOutput::Write(const std::uint8_t* data, std::size_t size) {
  if (fd_ < 0) return false;
  // Only what grows the file needs room on the disk.
  const std::int64_t end = pos_ + static_cast<std::int64_t>(size);
  const auto growth = static_cast<std::size_t>(std::max<std::int64_t>(end - size_, 0));
  const std::size_t refused = growth - TakeSpace(growth);
  std::size_t done = 0;
  while (done < size - refused) {
    const ssize_t w = ::pwrite(fd_, data + done, size - refused - done, pos_);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += static_cast<std::size_t>(w);
    pos_ += w;
    size_ = std::max(size_, pos_);
  }
  return done == size;
}

std::int64_t RecordOutput::Seek(std::int64_t offset, int whence) {
  std::int64_t at = -1;
  if (whence == SEEK_SET) at = offset;
  if (whence == SEEK_CUR) at = pos_ + offset;
  if (whence == SEEK_END) at = size_ + offset;
  if (fd_ < 0 || at < 0) return -1;
  pos_ = at;
  return at;
}

void RecordOutput::Cut(std::int64_t size) {
  if (fd_ < 0 || size >= size_) return;
  const int ignored = ::ftruncate(fd_, static_cast<off_t>(size));
  (void)ignored;
  size_ = size;
  pos_ = std::min(pos_, size_);
}

std::size_t RecordOutput::ReadAt(std::int64_t at, std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (fd_ >= 0 && done < size) {
    const ssize_t r = ::pread(fd_, data + done, size - done, at + static_cast<std::int64_t>(done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += static_cast<std::size_t>(r);
  }
  return done;
}

bool RecordOutput::Close() {
  if (fd_ < 0) return true;
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  return closed;
}

void LocalRecorder::SetSpaceLeft(std::int64_t bytes) {
  g_spaceLeft = std::max<std::int64_t>(bytes, -1);
}

LocalRecorder::LocalRecorder(bool recordedCards, std::function<void()> onFailed)
    : recordedCards_(recordedCards), onFailed_(std::move(onFailed)) {}

LocalRecorder::~LocalRecorder() { Stop(); }

bool LocalRecorder::Start(const char* pathUtf8) {
  // The first recording is whole before anything else happens to files.
  Stop();
  const int fd = OpenRecordFile(pathUtf8);
  if (fd < 0) return false;
  auto output = std::make_unique<RecordOutput>(fd);
  kysim::VideoContainer container;
  if (kysim::ContainerOfName(pathUtf8, &container)) {
    auto video =
        std::make_shared<VideoRecording>(std::move(output), container, recordedCards_, onFailed_);
    if (!video->Start()) return false;
    std::lock_guard lock(mu_);
    video_ = std::move(video);
  } else {
    std::lock_guard lock(mu_);
    native_ = std::move(output);
    whole_ = 0;
  }
  return true;
}

LocalRecorder::State LocalRecorder::Stop() {
  std::shared_ptr<VideoRecording> video;
  std::unique_ptr<RecordOutput> native;
  bool failed = false;
  {
    std::lock_guard lock(mu_);
    video = std::move(video_);
    native = std::move(native_);
    failed = failed_;
    failed_ = false;
  }
  // Outside the lock: the frames that wait are written now.
  if (video) return video->Finish() ? State::kRecording : State::kFailed;
  if (failed) return State::kFailed;
  if (!native) return State::kNone;
  return native->Close() ? State::kRecording : State::kFailed;
}

bool LocalRecorder::Write(const void* data, std::size_t length) {
  std::lock_guard lock(mu_);
  if (!data) return false;
  if (video_) {
    video_->Take(data, length);
    return false;
  }
  if (!native_) return false;
  if (native_->Write(static_cast<const std::uint8_t*>(data), length)) {
    whole_ += static_cast<std::int64_t>(length);
    return false;
  }
  // The part of the frame that got in would not play: the file ends with
  // the last whole frame.
  native_->Cut(whole_);
  native_.reset();
  failed_ = true;
  return true;
}

LocalRecorder::State LocalRecorder::state() {
  std::lock_guard lock(mu_);
  if (failed_ || (video_ && video_->failed())) return State::kFailed;
  return video_ || native_ ? State::kRecording : State::kNone;
}

bool LocalRecorder::WaitWritten(unsigned timeoutMs) {
  std::shared_ptr<VideoRecording> video;
  {
    std::lock_guard lock(mu_);
    video = video_;
  }
  return !video || video->WaitWritten(timeoutMs);
}

}  // namespace vavedi_standin
