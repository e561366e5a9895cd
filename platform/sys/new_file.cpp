#include "platform/sys/new_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/sys/folder_names.h"
#include "platform/sys/path_walk.h"

namespace kyplat {
namespace {

// The mark of our part files. Only a writer of ours sets it, on a file it
// holds locked, and takes it off before the file gets its own name: a file
// that carries it and that nobody holds was left behind by one of ours.
constexpr char kPartMark[] = "user.kyvideo.part";
constexpr char kPartMarkValue[] = "1";
constexpr size_t kMaxNameBytes = 255;

bool HasMark(int fd) {
  char value[sizeof kPartMarkValue] = {};
  const ssize_t n = ::fgetxattr(fd, kPartMark, value, sizeof value);
  return n == static_cast<ssize_t>(sizeof kPartMarkValue - 1) &&
         std::string_view(value, static_cast<size_t>(n)) == kPartMarkValue;
}

// A file made without a name in the open folder; an invalid descriptor where
// the file system cannot.
UniqueFd MakeUnnamed(int folder, mode_t mode) {
  return UniqueFd(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
}

// Gives a file made without a name its first name, never over anything.
bool LinkUnnamed(int fd, int folder, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  // Without /proc only a process that may look at any file's descriptor
  // links one by its descriptor alone.
  if (errno != ENOENT) return false;
  return ::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0;
}

// New or nothing: no link is followed, nothing there is opened, and a FIFO
// or a device could not make the open wait anyway.
UniqueFd MakeNamed(int folder, const std::string& name, mode_t mode) {
  return UniqueFd(
      ::openat(folder, name.c_str(),
               O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode));
}

// An opened new file, checked and made blocking.
bool Settle(int fd, struct stat* st) {
  const int flags = ::fcntl(fd, F_GETFL);
  return ::fstat(fd, st) == 0 && S_ISREG(st->st_mode) && flags >= 0 &&
         ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

NewFile::Status StatusOfWalk(const PathWalk& walk) {
  if (walk.status != WalkStatus::kFound) {
    return walk.status == WalkStatus::kRefused ? NewFile::Status::kRefused
                                               : NewFile::Status::kFailed;
  }
  if (walk.leaf.empty()) return NewFile::Status::kRefused;  // a drive's root is no file
  if (walk.leafExists) return NewFile::Status::kTaken;
  return NewFile::Status::kCreated;
}

// A part file under `name` in the open folder: locked (through a descriptor
// of its own, *held: the writer may close the first one before the file has
// its own name) and marked before the name leads to it.
NewFile::Status MakePart(int folder, const std::string& name, mode_t mode, UniqueFd* fd,
                         UniqueFd* held, struct stat* st) {
  UniqueFd made = MakeUnnamed(folder, mode);
  const bool unnamed = static_cast<bool>(made);
  if (!unnamed) {
    // Named at once; no sweep takes it meanwhile: it carries no mark yet.
    made = MakeNamed(folder, name, mode);
    if (!made) return errno == EEXIST ? NewFile::Status::kTaken : NewFile::Status::kFailed;
  }
  UniqueFd lock(::fcntl(made.get(), F_DUPFD_CLOEXEC, 0));
  const bool ready = lock && ::flock(lock.get(), LOCK_EX | LOCK_NB) == 0 && Settle(made.get(), st);
  if (ready) {
    // A file system without extended attributes keeps no mark: what its
    // writers leave behind is never taken for ours.
    ::fsetxattr(made.get(), kPartMark, kPartMarkValue, sizeof kPartMarkValue - 1, 0);
  }
  if (!unnamed) {
    if (!ready) {
      ::unlinkat(folder, name.c_str(), 0);
      return NewFile::Status::kFailed;
    }
  } else if (!ready || !LinkUnnamed(made.get(), folder, name)) {
    return ready && errno == EEXIST ? NewFile::Status::kTaken : NewFile::Status::kFailed;
  }
  *fd = std::move(made);
  *held = std::move(lock);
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

// "<name>.<random>.part", or a hidden name of that kind where that would be
// too long for a name.
bool RandomPartName(const std::string& name, std::string* part) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[8];
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return false;
  std::string tail = ".";
  for (unsigned char r : random) tail += kLetters[r % (sizeof kLetters - 1)];
  tail += kPartSuffix;
  *part = name.size() + tail.size() <= kMaxNameBytes ? name + tail : ".kyvideo" + tail;
  return true;
}

}  // namespace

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

void NewFile::Unmark() {
  if (held_ >= 0) ::fremovexattr(held_, kPartMark);
}

void NewFile::Mark() {
  if (held_ >= 0) ::fsetxattr(held_, kPartMark, kPartMarkValue, sizeof kPartMarkValue - 1, 0);
}

bool NewFile::MoveTo(std::u16string_view windowsPath) {
  if (!StillNamesIt()) return false;
  PathWalk target = WalkWindowsPath(windowsPath, false);
  // A name of another case is the same name on Windows, and it is taken.
  if (target.status != WalkStatus::kFound || target.leaf.empty() || target.leafExists) return false;
  // Under its own name it is no part file: nobody's sweep may take it.
  Unmark();
  bool moved = ::renameat2(folder_, name_.c_str(), target.folder.get(), target.leaf.c_str(),
                           RENAME_NOREPLACE) == 0;
  // A file system without the flag: a second name, which can never replace
  // anything either, then the first goes.
  if (!moved && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) &&
      ::linkat(folder_, name_.c_str(), target.folder.get(), target.leaf.c_str(), 0) == 0) {
    ::unlinkat(folder_, name_.c_str(), 0);
    moved = true;
  }
  if (!moved) {
    Mark();
    return false;
  }
  ::close(folder_);
  folder_ = target.folder.Release();
  name_ = target.leaf;
  return true;
}

bool NewFile::Replace(const std::string& name) {
  if (!StillNamesIt()) return false;
  Unmark();
  if (::renameat(folder_, name_.c_str(), folder_, name.c_str()) != 0) {
    Mark();
    return false;
  }
  name_ = name;
  return true;
}

bool NewFile::Remove() {
  if (!StillNamesIt()) return false;
  return ::unlinkat(folder_, name_.c_str(), 0) == 0;
}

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
  // Ours by its mark, before any lock is tried (another program's file is
  // left as it is); then a writer at work holds it locked. The lock taken
  // here goes with the descriptor.
  if (!fd || ::fstat(fd.get(), &held) != 0 || !S_ISREG(held.st_mode) ||
      held.st_dev != named.st_dev || held.st_ino != named.st_ino || !HasMark(fd.get()) ||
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
  file.status_ = StatusOfWalk(walk);
  if (file.status_ != NewFile::Status::kCreated) return file;
  UniqueFd fd = MakeNamed(walk.folder.get(), walk.leaf, 0666);
  struct stat st {};
  if (!fd) {
    file.status_ = errno == EEXIST ? NewFile::Status::kTaken : NewFile::Status::kFailed;
    return file;
  }
  if (!Settle(fd.get(), &st)) {
    file.status_ = NewFile::Status::kFailed;
    return file;
  }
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
  file.status_ = StatusOfWalk(walk);
  if (file.status_ != NewFile::Status::kCreated) return file;
  UniqueFd fd;
  UniqueFd held;
  struct stat st {};
  file.status_ = MakePart(walk.folder.get(), walk.leaf, 0666, &fd, &held, &st);
  if (file.status_ != NewFile::Status::kCreated) return file;
  file.Adopt(fd.Release(), walk.folder.Release(), walk.leaf, st.st_dev, st.st_ino);
  file.held_ = held.Release();
  return file;
}

Replaced ReplaceWhole(int folder, const std::string& name, std::string_view bytes, mode_t mode,
                      bool sync) {
  RemoveLeftParts(folder);
  NewFile part;
  UniqueFd fd;
  UniqueFd held;
  struct stat st {};
  std::string partName;
  NewFile::Status made = NewFile::Status::kTaken;
  // A random name another file has already: another one.
  for (int attempt = 0; attempt < 16 && made == NewFile::Status::kTaken; ++attempt) {
    if (!RandomPartName(name, &partName)) return Replaced::kNoPartFile;
    made = MakePart(folder, partName, mode, &fd, &held, &st);
  }
  if (made != NewFile::Status::kCreated) return Replaced::kNoPartFile;
  UniqueFd folderCopy(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
  if (!folderCopy) return Replaced::kNoPartFile;
  part.Adopt(fd.Release(), folderCopy.Release(), partName, st.st_dev, st.st_ino);
  part.held_ = held.Release();
  // The permissions asked for, whatever the process's mask took away.
  const bool written = WriteAll(part.fd(), bytes) && ::fchmod(part.fd(), mode) == 0 &&
                       (!sync || ::fsync(part.fd()) == 0);
  const bool closed = ::close(part.Release()) == 0;
  if (written && closed && part.Replace(name)) return Replaced::kDone;
  part.Remove();
  return Replaced::kFailed;
}

bool WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace kyplat
