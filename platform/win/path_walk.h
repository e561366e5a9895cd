// Finding a Windows path in this machine's folders the way Windows finds it,
// for the window layer's own calls (MapWindowsPath, GetFileAttributesW,
// RegularFile, CreateNewFile): the text rule of drives.h first, then name by
// name from the drive's folder, each name matching an existing entry whatever
// its case (the exact spelling first, otherwise the first such entry in byte
// order). A folder on the way is entered through a link only when the folder
// reached really lies inside the drive's folder: each one is checked on its
// opened descriptor, so nothing swapped in between the look and the use can
// lead out.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/drives.h"

namespace kyplat {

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

// The drive and the names of a Windows path after the text rule of drives.h
// (trailing dots and spaces gone, "." and ".." applied); nothing when it is
// refused.
struct WindowsPathNames {
  char16_t drive = u'C';
  std::vector<std::u16string> names;
};
std::optional<WindowsPathNames> ParseWindowsPathNames(std::u16string_view path);
// The drive table's entry of a letter, any case.
std::optional<DriveEntry> FindDriveEntry(char16_t letter);

enum class WalkStatus {
  kFound,    // the folder holding the last name was reached
  kMissing,  // a folder on the way does not exist (or is no folder)
  kRefused,  // the text rule or the drive table refuses it, or a link leads out of the drive
  kFailed,   // anything else (a folder that cannot be read or made)
};

struct PathWalk {
  WalkStatus status = WalkStatus::kFailed;
  // kFound: the folder holding the last name, inside the drive.
  UniqueFd folder;
  // This machine's path of that folder (kMissing: the deepest reached): the
  // drive's folder as the table names it, then the real names below it.
  std::string folderPath;
  // The last name: the entry found, or as given (UTF-8); empty for a root.
  std::string leaf;
  bool leafExists = false;
  std::string missingRest;  // kMissing: "/a/b" below folderPath, as given
  std::string driveRoot;    // this machine's real path of the drive's folder
};

// Walks to the folder of the last name. makeFolders creates the folders that
// are missing (the drive's own folder too), each under the name given.
PathWalk WalkWindowsPath(std::u16string_view path, bool makeFolders);

// Whether a path of this machine lies inside the drive's folder (or is it).
bool IsInsideFolder(const std::string& path, const std::string& root);
// The real path of an open descriptor; nothing when it has none.
std::optional<std::string> DescriptorPath(int fd);

// The leaf of a walk that found it, opened as O_PATH after any link it is,
// when where it leads lies inside the drive; an invalid descriptor otherwise
// (with errno ENOENT when it leads nowhere, EXDEV when it leads out).
UniqueFd OpenLeafPath(const PathWalk& walk);
// The entry of a folder that Windows finds for a name; nothing when none.
std::optional<std::string> FindEntry(int folder, const std::string& name);

}  // namespace kyplat
