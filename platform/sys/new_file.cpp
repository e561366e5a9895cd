#include "platform/sys/new_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/sys/folder_names.h"
#include "platform/sys/path_walk.h"

namespace kyplat {

NewFile::~NewFile() { Close(); }

NewFile::NewFile(NewFile&& other) noexcept { *this = std::move(other); }

NewFile& NewFile::operator=(NewFile&& other) noexcept {
  if (this == &other) return *this;
  Close();
  status_ = other.status_;
  fd_ = std::exchange(other.fd_, -1);
  folder_ = std::exchange(other.folder_, -1);
  held_ = std::exchange(other.held_, -1);
  name_ = std::move(other.name_);
  device_ = other.device_;
  inode_ = other.inode_;
  other.status_ = Status::kFailed;
  return *this;
}

void NewFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  if (folder_ >= 0) ::close(folder_);
  if (held_ >= 0) ::close(held_);
  fd_ = folder_ = held_ = -1;
}

int NewFile::Release() { return std::exchange(fd_, -1); }

void NewFile::Adopt(int fd, int folder, std::string name, dev_t device, ino_t inode) {
  Close();
  fd_ = fd;
  folder_ = folder;
  name_ = std::move(name);
  device_ = device;
  inode_ = inode;
}

std::FILE* NewFile::ReleaseAsStream() {
  if (fd_ < 0) return nullptr;
  std::FILE* stream = ::fdopen(fd_, "wb");
  if (stream) fd_ = -1;  // otherwise the descriptor stays held here
  return stream;
}

bool NewFile::StillNamesIt() const {
  struct stat st {};
  return folder_ >= 0 && ::fstatat(folder_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         st.st_dev == device_ && st.st_ino == inode_;
}

bool NewFile::MoveTo(std::u16string_view windowsPath) {
  if (!StillNamesIt()) return false;
  PathWalk target = WalkWindowsPath(windowsPath, false);
  // A name of another case is the same name on Windows, and it is taken.
  if (target.status != WalkStatus::kFound || target.leaf.empty() || target.leafExists) return false;
  if (::renameat2(folder_, name_.c_str(), target.folder.get(), target.leaf.c_str(),
                  RENAME_NOREPLACE) != 0) {
    // A file system without the flag: a second name, which can never
    // replace anything either, then the first goes.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
    if (::linkat(folder_, name_.c_str(), target.folder.get(), target.leaf.c_str(), 0) != 0) {
      return false;
    }
    ::unlinkat(folder_, name_.c_str(), 0);
  }
  ::close(folder_);
  folder_ = target.folder.Release();
  name_ = target.leaf;
  return true;
}

bool NewFile::Remove() {
  if (!StillNamesIt()) return false;
  return ::unlinkat(folder_, name_.c_str(), 0) == 0;
}

namespace {

// The file of a walk that found its folder, made new there.
NewFile::Status CreateIn(PathWalk& walk, UniqueFd* fd, struct stat* st) {
  if (walk.status != WalkStatus::kFound) {
    return walk.status == WalkStatus::kRefused ? NewFile::Status::kRefused
                                               : NewFile::Status::kFailed;
  }
  if (walk.leaf.empty()) return NewFile::Status::kRefused;  // a drive's root is no file
  if (walk.leafExists) return NewFile::Status::kTaken;
  // New or nothing: no link is followed, nothing there is opened, and a
  // FIFO or a device could not make the open wait anyway.
  fd->Reset(::openat(walk.folder.get(), walk.leaf.c_str(),
                     O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                     0666));
  if (!*fd) return errno == EEXIST ? NewFile::Status::kTaken : NewFile::Status::kFailed;
  const int flags = ::fcntl(fd->get(), F_GETFL);
  if (::fstat(fd->get(), st) != 0 || !S_ISREG(st->st_mode) || flags < 0 ||
      ::fcntl(fd->get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return NewFile::Status::kFailed;
  }
  return NewFile::Status::kCreated;
}

// Removes the part files of a folder that writers left behind; true when
// one went.
bool RemoveLeftParts(int folder) {
  std::vector<std::string> names;
  if (!PartNames(folder, &names)) return false;
  bool removed = false;
  for (const std::string& name : names) removed = RemoveIfLeftOver(folder, name) || removed;
  return removed;
}

}  // namespace

bool RemoveIfLeftOver(int folder, const std::string& name) {
  // Only a regular file is opened at all: a device may act on an open.
  struct stat named {};
  if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(named.st_mode) || named.st_uid != ::geteuid()) {
    return false;
  }
  const UniqueFd fd(
      ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat held {};
  // A writer at work holds its file locked; the lock taken here is dropped
  // with the descriptor.
  if (!fd || ::fstat(fd.get(), &held) != 0 || !S_ISREG(held.st_mode) ||
      held.st_dev != named.st_dev || held.st_ino != named.st_ino ||
      ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    return false;
  }
  // Still the file looked at: nothing put under the name meanwhile goes.
  struct stat now {};
  return ::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
         now.st_dev == held.st_dev && now.st_ino == held.st_ino &&
         ::unlinkat(folder, name.c_str(), 0) == 0;
}

NewFile CreateNewFile(std::u16string_view windowsPath) {
  NewFile file;
  PathWalk walk = WalkWindowsPath(windowsPath, true);
  UniqueFd fd;
  struct stat st {};
  file.status_ = CreateIn(walk, &fd, &st);
  if (file.status_ != NewFile::Status::kCreated) return file;
  file.Adopt(fd.Release(), walk.folder.Release(), walk.leaf, st.st_dev, st.st_ino);
  return file;
}

NewFile CreatePartFile(std::u16string_view windowsPath) {
  NewFile file;
  const std::u16string partPath = std::u16string(windowsPath) + u".part";
  PathWalk walk = WalkWindowsPath(partPath, true);
  // What was found under the name may have been one left behind.
  if (walk.status == WalkStatus::kFound && RemoveLeftParts(walk.folder.get()) && walk.leafExists) {
    walk = WalkWindowsPath(partPath, true);
  }
  UniqueFd fd;
  struct stat st {};
  file.status_ = CreateIn(walk, &fd, &st);
  if (file.status_ != NewFile::Status::kCreated) return file;
  // Held through a descriptor of its own: the writer may take and close
  // the first one before the file has its name.
  UniqueFd held(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
  if (!held || ::flock(held.get(), LOCK_EX | LOCK_NB) != 0) {
    ::unlinkat(walk.folder.get(), walk.leaf.c_str(), 0);
    file.status_ = NewFile::Status::kFailed;
    return file;
  }
  file.Adopt(fd.Release(), walk.folder.Release(), walk.leaf, st.st_dev, st.st_ino);
  file.held_ = held.Release();
  return file;
}

}  // namespace kyplat
