// Local recording of one play instance: every frame the instance takes is
// appended, as received, to the file of the running recording. A frame that
// cannot be written (the disk is full) ends the recording at once: the file
// keeps the whole frames written before it and is closed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

namespace vavedi_standin {

class LocalRecorder {
 public:
  enum class State : std::uint8_t { kNone, kRecording, kFailed };

  ~LocalRecorder();
  // The path is a Windows path; the file is made new (kyplat::CreateNewFile).
  // A second start closes the first file. False when the file cannot be
  // created, its name is taken or the path is refused.
  bool Start(const char* pathUtf8);
  // kRecording when a recording was stopped as it should; kFailed when its
  // file could not be written (now or earlier); kNone when nothing recorded.
  State Stop();
  // True when this write failed and so ended the recording.
  bool Write(const void* data, std::size_t length);
  State state();
  std::uint64_t bytesWritten();

  // Test control: local recordings may write that many more bytes in all,
  // then a write fails as on a full disk (after writing what still fits);
  // -1 (the default) for no limit.
  static void SetSpaceLeft(std::int64_t bytes);

 private:
  std::mutex mu_;
  std::FILE* file_ = nullptr;
  std::uint64_t bytes_ = 0;  // whole frames written
  bool failed_ = false;
};

// The machine path of a Windows path given to the library (UTF-8), through
// kyplat::MapWindowsPath; empty when it is refused.
std::string NativePath(const char* pathUtf8);

}  // namespace vavedi_standin
