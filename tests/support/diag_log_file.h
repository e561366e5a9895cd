// Turns the diagnostic log on into a fresh file for one test, and off again
// at its end.
#pragma once

#include <stdlib.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/sys/diag_log.h"
#include "tests/support/temp_folder.h"

// How many times part stands in text: what was said once must stand once.
inline std::size_t TimesSaid(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

class DiagLogFile {
 public:
  // `setting` follows the file name in KYVIDEO_LOG: "" or ",LEVEL".
  explicit DiagLogFile(const std::string& setting = "") : path_(folder_ / "kyvideo.log") {
    ::setenv("KYVIDEO_LOG", (path_ + setting).c_str(), 1);
    kyplat::OpenLogFromEnvironment();
  }
  ~DiagLogFile() { TurnOff(); }
  DiagLogFile(const DiagLogFile&) = delete;
  DiagLogFile& operator=(const DiagLogFile&) = delete;

  // Unsets the variable and reads it again: the log is off.
  static void TurnOff() {
    ::unsetenv("KYVIDEO_LOG");
    kyplat::OpenLogFromEnvironment();
  }

  const std::string& Path() const { return path_; }
  std::string Text() const { return ReadWholeFile(path_); }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(Text());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  TempFolder folder_;
  std::string path_;
};
