#include "platform/vavedi/local_recorder.h"

#include <optional>

#include "platform/win/drives.h"
#include "platform/win/utf16.h"

namespace vavedi_standin {

std::string NativePath(const char* pathUtf8) {
  if (!pathUtf8 || !*pathUtf8) return {};
  std::optional<std::string> native = kyplat::MapWindowsPath(kyplat::Utf8ToUtf16(pathUtf8));
  return native.value_or(std::string());
}

LocalRecorder::~LocalRecorder() { Stop(); }

bool LocalRecorder::Start(const char* pathUtf8) {
  const std::string native = NativePath(pathUtf8);
  if (native.empty()) return false;
  std::FILE* file = std::fopen(native.c_str(), "wb");
  std::lock_guard lock(mu_);
  if (file_) std::fclose(file_);
  file_ = file;
  bytes_ = 0;
  return file_ != nullptr;
}

bool LocalRecorder::Stop() {
  std::lock_guard lock(mu_);
  if (!file_) return false;
  std::fclose(file_);
  file_ = nullptr;
  return true;
}

void LocalRecorder::Write(const void* data, std::size_t length) {
  std::lock_guard lock(mu_);
  if (!file_ || !data) return;
  bytes_ += std::fwrite(data, 1, length, file_);
}

bool LocalRecorder::recording() {
  std::lock_guard lock(mu_);
  return file_ != nullptr;
}

std::uint64_t LocalRecorder::bytesWritten() {
  std::lock_guard lock(mu_);
  return bytes_;
}

}  // namespace vavedi_standin
