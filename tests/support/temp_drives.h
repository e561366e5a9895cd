// Drives for one test: C: (the Windows drive) and D: on folders of a fresh
// temporary folder, for everything that names files by Windows paths. The
// process's drive table is restored when it goes.
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/temp_folder.h"

class TempDrives {
 public:
  TempDrives();  // C: and D:, both fixed, both folders made
  ~TempDrives();
  TempDrives(const TempDrives&) = delete;
  TempDrives& operator=(const TempDrives&) = delete;

  // The folder behind a drive.
  std::filesystem::path Folder(char letter = 'D') const;
  // This machine's path of "a/b" inside a drive.
  std::string Native(const std::string& relative, char letter = 'D') const;
  // "D:\a\b" for "a/b".
  static std::string Windows(const std::string& relative, char letter = 'D');
  // Writes a file into a drive (making its folders); its Windows path.
  std::string Write(const std::string& relative, const std::string& bytes, char letter = 'D') const;

 private:
  TempFolder root_;
};
