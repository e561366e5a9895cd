#include "platform/sys/new_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/sys/diag_log.h"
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

// What a file system without unnamed files answers (EISDIR: a kernel that
// does not know them). Anything else (a full disk, a read-only one, no
// permission) would refuse a named file as well.
bool NoUnnamedFiles(int error) { return error == EOPNOTSUPP || error == EISDIR; }

// What a file system without a rename that refuses to replace, or without
// hard links, answers.
bool NoSuchCall(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }
bool NoHardLinks(int error) { return error == EPERM || error == ENOSYS || error == EOPNOTSUPP; }

// A file system that keeps no user attributes keeps no mark: what its
// writers leave behind is never taken for ours.
bool SetMark(int fd) {
  return ::fsetxattr(fd, kPartMark, kPartMarkValue, sizeof kPartMarkValue - 1, 0) == 0 ||
         errno == EOPNOTSUPP;
}

bool ClearMark(int fd) {
  return ::fremovexattr(fd, kPartMark) == 0 || errno == ENODATA || errno == EOPNOTSUPP;
}

// The name still leads to that file (its device and inode).
bool StillNames(int folder, const std::string& name, dev_t device, ino_t inode) {
  struct stat now {};
  return folder >= 0 && ::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
         now.st_dev == device && now.st_ino == inode;
}
bool StillNames(int folder, const std::string& name, const struct stat& file) {
  return StillNames(folder, name, file.st_dev, file.st_ino);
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

void (*g_beforeThirdWayRename)(int folder, const std::string& name) = nullptr;

// The file named is whole on the disk whatever its folder's sync answers;
// only its name might not be: said, the file stays.
void SyncFolderOrSay(int folder, const std::string& name) {
  const int why = SyncFolder(folder);
  if (why != 0) {
    KY_LOG(kWarn, "files", "the folder of %s could not be synced: %s", name.c_str(),
           std::strerror(why));
  }
}

// The name still leads to the empty file of ours (identity `ours`), and it
// is empty still: a program that opened the name for writing meanwhile
// (without asking for a new file) wrote into ours, and its bytes stay.
bool StillOurEmptyFile(int folder, const std::string& name, const struct stat& ours) {
  struct stat now {};
  return folder >= 0 && ::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
         now.st_dev == ours.st_dev && now.st_ino == ours.st_ino && now.st_size == 0;
}

// Gives the file `from` of one folder the name `to` of another, never over
// anything there: 0, or the system's reason.
int MoveNoReplace(int fromFolder, const std::string& from, int toFolder, const std::string& to) {
  if (::renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (!NoSuchCall(errno)) return errno;
  // A second name, which can never replace anything either, then the first
  // goes.
  if (::linkat(fromFolder, from.c_str(), toFolder, to.c_str(), 0) == 0) {
    ::unlinkat(fromFolder, from.c_str(), 0);
    return 0;
  }
  if (!NoHardLinks(errno)) return errno;
  // Neither (exFAT, FAT through FUSE): the name is made ours, new and empty,
  // and the file renamed over that empty file of ours, as long as the name
  // still leads to it and it is still empty. Nothing else lies between that
  // check and the rename: a file another program puts under the name in
  // that instant is the one thing this cannot keep.
  const UniqueFd placeholder = MakeNamed(toFolder, to, 0600);
  if (!placeholder) return errno;
  struct stat ours {};
  if (::fstat(placeholder.get(), &ours) != 0) {
    const int why = errno;
    ::unlinkat(toFolder, to.c_str(), 0);
    return why;
  }
  if (g_beforeThirdWayRename) g_beforeThirdWayRename(toFolder, to);
  // Held open through the rename: a file another program makes after
  // deleting ours cannot take its inode number (as a local file system
  // would give it) and pass for ours. A file system that keeps an open
  // file replaced under a hidden name lets it go at the close, right after.
  if (!StillOurEmptyFile(toFolder, to, ours)) return EEXIST;
  if (::renameat(fromFolder, from.c_str(), toFolder, to.c_str()) == 0) return 0;
  const int why = errno;
  if (StillOurEmptyFile(toFolder, to, ours)) ::unlinkat(toFolder, to.c_str(), 0);
  return why;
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
// its own name) and marked before the name leads to it. *error: the system's
// reason when it could not be made.
NewFile::Status MakePart(int folder, const std::string& name, mode_t mode, UniqueFd* fd,
                         UniqueFd* held, struct stat* st, int* error) {
  UniqueFd made = MakeUnnamed(folder, mode);
  const bool unnamed = static_cast<bool>(made);
  if (!unnamed) {
    *error = errno;
    if (!NoUnnamedFiles(*error)) return NewFile::Status::kFailed;
    // Named at once; no sweep takes it meanwhile: it carries no mark yet.
    made = MakeNamed(folder, name, mode);
    *error = made ? 0 : errno;
    if (!made) return *error == EEXIST ? NewFile::Status::kTaken : NewFile::Status::kFailed;
  }
  UniqueFd lock(::fcntl(made.get(), F_DUPFD_CLOEXEC, 0));
  const bool ready = lock && ::flock(lock.get(), LOCK_EX | LOCK_NB) == 0 &&
                     Settle(made.get(), st) && SetMark(made.get());
  *error = ready ? 0 : errno;
  if (!unnamed) {
    if (!ready) {
      ::unlinkat(folder, name.c_str(), 0);
      return NewFile::Status::kFailed;
    }
  } else if (!ready) {
    return NewFile::Status::kFailed;
  } else if (!LinkUnnamed(made.get(), folder, name)) {
    *error = errno;
    return *error == EEXIST ? NewFile::Status::kTaken : NewFile::Status::kFailed;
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

// Writes the bytes of a new file, gives it its permissions and puts it on
// its disk: 0, or the system's reason.
int WriteWhole(int fd, std::string_view bytes, mode_t mode) {
  errno = 0;
  if (!WriteAll(fd, bytes)) return errno != 0 ? errno : EIO;
  // The permissions asked for, whatever the process's mask took away.
  if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) return errno;
  return 0;
}

}  // namespace

NewFile::~NewFile() { Close(); }

NewFile::NewFile(NewFile&& other) noexcept { *this = std::move(other); }

NewFile& NewFile::operator=(NewFile&& other) noexcept {
  if (this == &other) return *this;
  Close();
  status_ = other.status_;
  error_ = other.error_;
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

bool NewFile::StillNamesIt() const { return StillNames(folder_, name_, device_, inode_); }

bool NewFile::Unmark() { return held_ < 0 || ClearMark(held_); }

bool NewFile::Mark() { return held_ < 0 || SetMark(held_); }

bool NewFile::MoveTo(std::u16string_view windowsPath) {
  error_ = 0;
  if (!StillNamesIt()) return false;
  PathWalk target = WalkWindowsPath(windowsPath, false);
  // A name of another case is the same name on Windows, and it is taken.
  if (target.status != WalkStatus::kFound || target.leaf.empty() || target.leafExists) return false;
  // Under its own name it is no part file: nobody's sweep may take it.
  if (!Unmark()) {
    error_ = errno;
    return false;
  }
  error_ = MoveNoReplace(folder_, name_, target.folder.get(), target.leaf);
  // The name on the disk, as the data was before it: a power cut leaves
  // the whole file under its name or none.
  if (error_ == 0) SyncFolderOrSay(target.folder.get(), target.leaf);
  if (error_ != 0) {
    if (error_ == EEXIST) error_ = 0;  // taken meanwhile: no failure of the disk's
    // Unmarked, a part file left by a writer that dies is never taken for ours.
    if (!Mark()) {
      KY_LOG(kWarn, "files", "part file %s could not be marked again: %s", name_.c_str(),
             std::strerror(errno));
    }
    return false;
  }
  ::close(folder_);
  folder_ = target.folder.Release();
  name_ = target.leaf;
  return true;
}

void NewFile::SyncName() const {
  if (folder_ >= 0) SyncFolderOrSay(folder_, name_);
}

bool NewFile::Remove() {
  if (!StillNamesIt()) return false;
  // Still held while its name goes: no sweep can take another file for it.
  const bool removed = ::unlinkat(folder_, name_.c_str(), 0) == 0;
  Close();
  return removed;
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
    if (file.status_ == NewFile::Status::kFailed) file.error_ = errno;
    return file;
  }
  if (!Settle(fd.get(), &st)) {
    file.status_ = NewFile::Status::kFailed;
    file.error_ = errno;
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
  file.status_ = MakePart(walk.folder.get(), walk.leaf, 0666, &fd, &held, &st, &file.error_);
  if (file.status_ == NewFile::Status::kTaken) file.error_ = 0;
  if (file.status_ != NewFile::Status::kCreated) return file;
  file.Adopt(fd.Release(), walk.folder.Release(), walk.leaf, st.st_dev, st.st_ino);
  file.held_ = held.Release();
  return file;
}

int ReplaceWhole(int folder, const std::string& name, std::string_view bytes, mode_t mode) {
  UniqueFd fd = MakeUnnamed(folder, mode);
  const bool unnamed = static_cast<bool>(fd);
  if (!unnamed && !NoUnnamedFiles(errno)) return errno;
  // Without unnamed files, the file is made under its temporary name; a
  // random name another file has already: another one.
  std::string partName;
  int why = EEXIST;
  for (int attempt = 0; !unnamed && attempt < 16 && why == EEXIST; ++attempt) {
    if (!RandomPartName(name, &partName)) return errno;
    fd = MakeNamed(folder, partName, mode);
    why = fd ? 0 : errno;
  }
  if (!fd) return why;
  struct stat made {};
  why = ::fstat(fd.get(), &made) == 0 ? WriteWhole(fd.get(), bytes, mode) : errno;
  // Whole: only now does a name lead to it, one that never takes anything's
  // place.
  if (unnamed && why == 0) {
    why = EEXIST;
    for (int attempt = 0; attempt < 16 && why == EEXIST; ++attempt) {
      if (!RandomPartName(name, &partName)) {
        why = errno;
        break;
      }
      why = LinkUnnamed(fd.get(), folder, partName) ? 0 : errno;
    }
    if (why != 0) partName.clear();  // no name leads to it
  }
  // A write the disk took only at the close (a network file system) fails
  // there.
  if (::close(fd.Release()) != 0 && why == 0) why = errno;
  if (why == 0) {
    if (!StillNames(folder, partName, made)) return EEXIST;  // not ours any more: left alone
    if (::renameat(folder, partName.c_str(), folder, name.c_str()) == 0) {
      // The new name on the disk too, or a power cut may bring the old file
      // back (or none).
      SyncFolderOrSay(folder, name);
      return 0;
    }
    why = errno;
  }
  if (!partName.empty() && StillNames(folder, partName, made)) {
    ::unlinkat(folder, partName.c_str(), 0);
  }
  return why;
}

int SyncData(int fd) { return ::fdatasync(fd) == 0 ? 0 : errno; }

int SyncFolder(int folder) {
  // Folders are held as paths alone (O_PATH), which cannot be synced.
  const UniqueFd readable(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!readable) return errno;
  if (::fsync(readable.get()) == 0) return 0;
  // A file system that keeps its folders on the disk by itself.
  return errno == EINVAL || errno == EROFS ? 0 : errno;
}

void SetBeforeThirdWayRename(void (*hook)(int folder, const std::string& name)) {
  g_beforeThirdWayRename = hook;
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
