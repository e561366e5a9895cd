// Finding a Windows path in this machine's folders the way Windows finds it
// (the text rule and the drive table of drives.h first), for the window
// layer's calls that touch the disk: MapWindowsPath, GetFileAttributesW,
// RegularFile (regular_file.h), CreateNewFile (new_file.h) and the private
// profile (private_profile.h).
//
// Each name matches an existing entry whatever its case: the exact spelling
// first, otherwise the first such entry in byte order (folder_names.h). A
// link counts only where the folder or file it leads to lies inside the
// drive's folder. Where every name exists as written the kernel resolves
// the path in one call, confined to the drive's folder; otherwise the names
// are taken one by one, and a folder reached through a link is judged on its
// opened descriptor by identity (device and inode): nothing swapped in
// between the look and the use can lead out.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sys/drives.h"

constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
// INVALID_FILE_ATTRIBUTES when nothing is there, the path is refused or its
// folder cannot be read; FILE_ATTRIBUTE_REPARSE_POINT alone for a link that
// leads nowhere or out of its drive (the name is taken, but by nothing
// usable).
DWORD GetFileAttributesW(LPCWSTR path);

namespace kyplat {

// This machine's path of a Windows path: the drive's folder as the table
// names it, the real names below it up to the last folder that exists, then
// the names that do not exist yet as given. Nothing when the path is
// refused, its drive is not in the table, a folder on the way cannot be read
// or leads out of the drive, or the last name is a link leading out. For a
// look or a message only: a file is opened through RegularFile and created
// through CreateNewFile, which hold to what they found.
std::optional<std::string> MapWindowsPath(std::u16string_view path);
// Whether MapWindowsPath would map the path, without making its text.
bool LandsInsideItsDrive(std::u16string_view path);

// A descriptor closed when it goes.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int Release();
  void Reset(int fd = -1);

 private:
  int fd_ = -1;
};

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode;
  }
};

enum class WalkStatus {
  kFound,    // the folder holding the last name was reached
  kMissing,  // a folder on the way does not exist (or is no folder)
  kRefused,  // the text rule or the drive table refuses it, or a link leads out of the drive
  kFailed,   // anything else (a folder that cannot be read or made)
};

struct PathWalk {
  WalkStatus status = WalkStatus::kFailed;
  char16_t letter = 0;      // the drive's
  std::string driveFolder;  // the drive's folder as the table names it
  UniqueFd drive;           // that folder, open (none when it is missing)
  FileIdentity driveId;
  // kFound: the folder holding the last name, inside the drive; kMissing:
  // the deepest folder reached (none when the drive's folder is missing).
  UniqueFd folder;
  // The last name: the entry found, or as given (UTF-8); empty for a root.
  std::string leaf;
  bool leafExists = false;
  // kMissing: the names below `folder` that were not found, as given.
  std::vector<std::string> missing;
};

// Walks to the folder of the last name. makeFolders creates the folders that
// are missing, each under the name given (the drive's own folder too, only
// when it is missing).
PathWalk WalkWindowsPath(std::u16string_view path, bool makeFolders);

// The leaf of a walk that found it, opened as O_PATH after any link it is,
// when where it leads lies inside the drive; an invalid descriptor otherwise
// (with errno ENOENT when it leads nowhere, EXDEV when it leads out).
UniqueFd OpenLeafPath(const PathWalk& walk);

}  // namespace kyplat
