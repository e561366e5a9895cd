// Local recording of one play instance: every frame the instance takes is
// appended, as received, to the file of the running recording.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

namespace vavedi_standin {

class LocalRecorder {
 public:
  ~LocalRecorder();
  // A Windows-style path ("D:\...") goes through the drive table. A second
  // start closes the first file. False when the file cannot be created.
  bool Start(const char* pathUtf8);
  // False when nothing was recorded.
  bool Stop();
  void Write(const void* data, std::size_t length);
  bool recording();
  std::uint64_t bytesWritten();

 private:
  std::mutex mu_;
  std::FILE* file_ = nullptr;
  std::uint64_t bytes_ = 0;
};

// The machine path of a path given to the library (UTF-8, Windows-style or
// this machine's own); empty when it cannot be mapped.
std::string NativePath(const char* pathUtf8);

}  // namespace vavedi_standin
