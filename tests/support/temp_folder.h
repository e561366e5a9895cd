// A temporary folder removed with its content, and whole-file helpers.
#pragma once

#include <string>

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadWholeFile(const std::string& path);  // empty when missing
void WriteWholeFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
