#include "platform/sys/write_failure.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/sys/path_walk.h"

namespace kyplat {

namespace {

std::string ParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string WhyNotWritten(const std::string& file, int error, bool makesFolders) {
  // The deepest folder that exists, and the first one below it that does not.
  std::string folder = ParentOf(file);
  std::string missing;
  struct stat st {};
  while (::stat(folder.c_str(), &st) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) {
      return "folder " + folder + " cannot be looked at: " + std::strerror(errno);
    }
    missing = folder;
    const std::string parent = ParentOf(folder);
    if (parent == folder) break;
    folder = parent;
  }
  if (!S_ISDIR(st.st_mode)) return folder + " is not a folder";
  if (!makesFolders && !missing.empty()) return "folder " + missing + " does not exist";
  struct statvfs disk {};
  const bool measured = ::statvfs(folder.c_str(), &disk) == 0;
  const bool noFileRoom = measured && disk.f_files != 0 && disk.f_favail == 0;
  // The system's own reason when it gave one: the folder's state only
  // refines it (a full disk may refuse a folder's writer for its permissions
  // all the same, and freeing space would not help it).
  switch (error) {
    case 0:
      break;
    case ENOSPC:
    case EDQUOT:
      if (noFileRoom && disk.f_bavail != 0) {
        return "no room for another file on the disk of folder " + folder;
      }
      return "no space left on the disk of folder " + folder;
    case EROFS:
      return "folder " + folder + " is on a read-only disk";
    case EACCES:
    case EPERM:
      return "no permission to write in folder " + folder;
    case ETIMEDOUT:
      return DiskDidNotAnswer(folder + "/");
    default:
      return std::strerror(error);
  }
  // Nothing said: what the folder shows.
  if (measured && disk.f_bavail == 0) return "no space left on the disk of folder " + folder;
  if (measured && (disk.f_flag & ST_RDONLY) != 0) {
    return "folder " + folder + " is on a read-only disk";
  }
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    return "no permission to write in folder " + folder;
  }
  if (noFileRoom) return "no room for another file on the disk of folder " + folder;
  return {};
}

std::string WhyNotWrittenWindows(std::u16string_view windowsPath, int error) {
  const std::optional<std::string> file = MapWindowsPath(windowsPath);
  if (!file) return {};
  return WhyNotWritten(*file, error, true);
}

std::string DiskDidNotAnswer(const std::string& file) {
  return "the disk of folder " + ParentOf(file) + " did not answer in time";
}

}  // namespace kyplat
