#include "platform/vavedi/local_recorder.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <optional>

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

std::string NativePath(const char* pathUtf8) {
  if (!pathUtf8 || !*pathUtf8) return {};
  std::optional<std::string> native = kyplat::MapWindowsPath(kyplat::Utf8ToUtf16(pathUtf8));
  return native.value_or(std::string());
}

void LocalRecorder::SetSpaceLeft(std::int64_t bytes) {
  g_spaceLeft = std::max<std::int64_t>(bytes, -1);
}

LocalRecorder::~LocalRecorder() { Stop(); }

bool LocalRecorder::Start(const char* pathUtf8) {
  if (!pathUtf8) return false;
  // A new file, never one already there or a link planted at the name.
  std::FILE* file = kyplat::CreateNewFile(kyplat::Utf8ToUtf16(pathUtf8)).ReleaseAsStream();
  // Each frame goes to the file as one write, so that a failed one is known
  // at once and nothing of the frames before it waits in a buffer.
  if (file) std::setvbuf(file, nullptr, _IONBF, 0);
  std::lock_guard lock(mu_);
  if (file_) std::fclose(file_);
  file_ = file;
  bytes_ = 0;
  failed_ = false;
  return file_ != nullptr;
}

LocalRecorder::State LocalRecorder::Stop() {
  std::lock_guard lock(mu_);
  if (failed_) {
    failed_ = false;
    return State::kFailed;
  }
  if (!file_) return State::kNone;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  return closed ? State::kRecording : State::kFailed;
}

bool LocalRecorder::Write(const void* data, std::size_t length) {
  std::lock_guard lock(mu_);
  if (!file_ || !data) return false;
  const std::size_t fits = TakeSpace(length);
  if (std::fwrite(data, 1, fits, file_) == length) {
    bytes_ += length;
    return false;
  }
  // The part of the frame that got in would not play: the file ends with
  // the last whole frame.
  const int ignored = ::ftruncate(::fileno(file_), static_cast<off_t>(bytes_));
  (void)ignored;
  std::fclose(file_);
  file_ = nullptr;
  failed_ = true;
  return true;
}

LocalRecorder::State LocalRecorder::state() {
  std::lock_guard lock(mu_);
  if (failed_) return State::kFailed;
  return file_ ? State::kRecording : State::kNone;
}

std::uint64_t LocalRecorder::bytesWritten() {
  std::lock_guard lock(mu_);
  return bytes_;
}

}  // namespace vavedi_standin
