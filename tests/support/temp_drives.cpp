/*
 * Maps drives C and D onto the subfolders "c" and "d" of a temporary folder and installs them as
 * the platform's drive table, which the destructor resets. The helpers translate a relative path
 * into the host path or the Windows path of the same file.
 */
#include "tests/support/temp_drives.h"

#include <algorithm>

#include "platform/sys/drives.h"

TempDrives::TempDrives() {
  std::filesystem::create_directories(Folder('C'));
  std::filesystem::create_directories(Folder('D'));
  // The table is replaced by just these two fixed drives.
  kyplat::SetDriveTable(
      {{u'C', DRIVE_FIXED, Folder('C').string()}, {u'D', DRIVE_FIXED, Folder('D').string()}});
}

TempDrives::~TempDrives() { kyplat::ResetDriveTable(); }

std::filesystem::path TempDrives::Folder(char letter) const {
  // Folder names are lowercase, so 'D' and 'd' both resolve to the "d" folder.
  return root_.Path() / std::string(1, static_cast<char>(std::tolower(letter)));
}

std::string TempDrives::Native(const std::string& relative, char letter) const {
  return (Folder(letter) / relative).string();
}

std::string TempDrives::Windows(const std::string& relative, char letter) {
  // Keeps the letter as given and turns every slash into a backslash, so ("a/b.txt", 'D') gives
  // D:\a\b.txt.
  std::string path = std::string(1, letter) + ":\\" + relative;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

std::string TempDrives::Write(const std::string& relative, const std::string& bytes,
                              char letter) const {
  const std::filesystem::path file = Folder(letter) / relative;
  std::filesystem::create_directories(file.parent_path());
  WriteWholeFile(file.string(), bytes);
  return Windows(relative, letter);
}
