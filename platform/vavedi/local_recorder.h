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
  // The path is a Windows path (kyplat::MapWindowsPath). A second start
  // closes the first file. False when the file cannot be created or the path
  // is refused.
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

// The machine path of a Windows path given to the library (UTF-8), through
// kyplat::MapWindowsPath; empty when it is refused.
std::string NativePath(const char* pathUtf8);

}  // namespace vavedi_standin
