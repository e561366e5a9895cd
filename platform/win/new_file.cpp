#include "platform/win/new_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "platform/win/path_walk.h"

namespace kyplat {

NewFile::~NewFile() { Close(); }

NewFile::NewFile(NewFile&& other) noexcept { *this = std::move(other); }

NewFile& NewFile::operator=(NewFile&& other) noexcept {
  if (this == &other) return *this;
  Close();
  status_ = other.status_;
  fd_ = std::exchange(other.fd_, -1);
  folder_ = std::exchange(other.folder_, -1);
  name_ = std::move(other.name_);
  device_ = other.device_;
  inode_ = other.inode_;
  other.status_ = Status::kFailed;
  return *this;
}

void NewFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  if (folder_ >= 0) ::close(folder_);
  fd_ = folder_ = -1;
}

int NewFile::Release() { return std::exchange(fd_, -1); }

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

NewFile CreateNewFile(std::u16string_view windowsPath) {
  NewFile file;
  PathWalk walk = WalkWindowsPath(windowsPath, true);
  if (walk.status != WalkStatus::kFound) {
    file.status_ =
        walk.status == WalkStatus::kRefused ? NewFile::Status::kRefused : NewFile::Status::kFailed;
    return file;
  }
  if (walk.leaf.empty()) {
    file.status_ = NewFile::Status::kRefused;  // a drive's root is no file
    return file;
  }
  if (walk.leafExists) {
    file.status_ = NewFile::Status::kTaken;
    return file;
  }
  // New or nothing: no link is followed, nothing there is opened, and a
  // FIFO or a device could not make the open wait anyway.
  UniqueFd fd(::openat(walk.folder.get(), walk.leaf.c_str(),
                       O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                       0666));
  if (!fd) {
    file.status_ = errno == EEXIST ? NewFile::Status::kTaken : NewFile::Status::kFailed;
    return file;
  }
  struct stat st {};
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
      ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    file.status_ = NewFile::Status::kFailed;
    return file;
  }
  file.status_ = NewFile::Status::kCreated;
  file.fd_ = fd.Release();
  file.folder_ = walk.folder.Release();
  file.name_ = walk.leaf;
  file.device_ = st.st_dev;
  file.inode_ = st.st_ino;
  return file;
}

}  // namespace kyplat
