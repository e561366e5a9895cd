#include "platform/sys/path_walk.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>

#include "platform/sys/folder_names.h"
#include "platform/sys/utf16.h"

namespace kyplat {
namespace {

// Deeper than any real folder tree; a bound for the walk up to the drive.
constexpr int kMaxDepth = 4096;
// As the kernel's limit on links followed in one path.
constexpr int kMaxLinks = 40;

std::atomic<bool> g_noConfinedOpen{false};

std::optional<FileIdentity> IdentityOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

// The kernel resolves the path below the folder and refuses whatever would
// leave it on the way (a ".." above it, an absolute link, a link leading
// out); -1 with errno set otherwise, ENOSYS where the kernel cannot.
int OpenConfined(int folder, const std::string& path, int flags) {
  if (g_noConfinedOpen.load(std::memory_order_relaxed)) {
    errno = ENOSYS;
    return -1;
  }
  open_how how{};
  how.flags = static_cast<uint64_t>(flags);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  for (;;) {
    const long fd = ::syscall(SYS_openat2, folder, path.c_str(), &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    if (errno == EINTR) continue;
    // A kernel without it, or a filter that forbids it: the walk from here on.
    if (errno == ENOSYS || errno == EPERM) g_noConfinedOpen.store(true, std::memory_order_relaxed);
    return -1;
  }
}

// Whether an open folder is the drive's folder or lies below it, by the
// identities on the way up (whatever path led there).
bool IsInsideDrive(int folder, const FileIdentity& drive) {
  UniqueFd current(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
  if (!current) return false;
  std::optional<FileIdentity> id = IdentityOf(current.get());
  for (int depth = 0; id && depth < kMaxDepth; ++depth) {
    if (*id == drive) return true;
    UniqueFd parent(::openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!parent) return false;
    const std::optional<FileIdentity> parentId = IdentityOf(parent.get());
    if (!parentId || *parentId == *id) return false;  // the root of this machine
    current = std::move(parent);
    id = parentId;
  }
  return false;
}

// Whether the file a link leads to (not a folder) lies inside the drive:
// the link is followed name by name to the folder that holds that very
// file, which is then judged as any folder.
bool LinkedFileIsInsideDrive(int folder, std::string name, const FileIdentity& file,
                             const FileIdentity& drive) {
  UniqueFd at(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
  for (int links = 0; at && links < kMaxLinks; ++links) {
    char target[PATH_MAX];
    const ssize_t n = ::readlinkat(at.get(), name.c_str(), target, sizeof target);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof target) return false;
    const std::string text(target, static_cast<size_t>(n));
    const size_t slash = text.rfind('/');
    name = slash == std::string::npos ? text : text.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return false;
    std::string parentText = slash == std::string::npos ? "." : text.substr(0, slash);
    if (parentText.empty()) parentText = "/";
    UniqueFd parent(::openat(at.get(), parentText.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!parent) return false;
    struct stat st {};
    if (::fstatat(parent.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (!S_ISLNK(st.st_mode)) {
      return FileIdentity{st.st_dev, st.st_ino} == file && IsInsideDrive(parent.get(), drive);
    }
    at = std::move(parent);
  }
  return false;
}

enum class Step { kOpened, kMissing, kOutside, kFailed };

// The folder an entry names, opened as O_PATH: the entry itself when it is
// a folder, where it leads when it is a link to a folder inside the drive.
Step OpenFolderEntry(int folder, const std::string& name, const FileIdentity& drive,
                     UniqueFd* out) {
  UniqueFd entry(::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!entry) return errno == ENOENT ? Step::kMissing : Step::kFailed;
  struct stat st {};
  if (::fstat(entry.get(), &st) != 0) return Step::kFailed;
  if (S_ISDIR(st.st_mode)) {
    *out = std::move(entry);  // an entry of a folder inside: inside
    return Step::kOpened;
  }
  if (!S_ISLNK(st.st_mode)) return Step::kMissing;  // a file where a folder should be
  UniqueFd linked(::openat(folder, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!linked) {
    return errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? Step::kMissing : Step::kFailed;
  }
  // Judged on the folder opened: whatever the link said, this is where the
  // next name is looked up.
  if (!IsInsideDrive(linked.get(), drive)) return Step::kOutside;
  *out = std::move(linked);
  return Step::kOpened;
}

// The entry Windows finds for a name in a folder: the exact spelling with
// one look, otherwise another case from the folder's names.
FolderEntry FindEntry(int folder, const std::string& name) {
  struct stat st {};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    return {FolderLookup::kFound, name};
  }
  if (errno != ENOENT) return {FolderLookup::kUnreadable, {}};
  return FindNameAnyCase(folder, name);
}

void End(PathWalk& walk, WalkStatus status) {
  walk.status = status;
  if (status != WalkStatus::kMissing) walk.folder.Reset();
}

// The drive's folder and those above it, when it is missing.
bool MakeDriveFolder(const std::string& folder) {
  for (size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1)) {
    ::mkdir(folder.substr(0, at).c_str(), 0777);
  }
  return ::mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST;
}

// The folders of the path, name by name from walk.folder, each matched
// whatever its case. False when the walk ended on the way (its status says
// how).
bool WalkNames(PathWalk& walk, const std::vector<std::string>& names, bool makeFolders) {
  for (size_t i = 0; i + 1 < names.size(); ++i) {
    const std::string& name = names[i];
    FolderEntry entry = FindEntry(walk.folder.get(), name);
    if (entry.result == FolderLookup::kAbsent && makeFolders) {
      // Made under the name given; one made meanwhile under another case
      // is found after all.
      if (::mkdirat(walk.folder.get(), name.c_str(), 0777) != 0 && errno != EEXIST) {
        End(walk, WalkStatus::kFailed);
        return false;
      }
      entry = FindEntry(walk.folder.get(), name);
    }
    if (entry.result == FolderLookup::kUnreadable) {
      End(walk, WalkStatus::kFailed);
      return false;
    }
    UniqueFd next;
    const Step step = entry.result == FolderLookup::kFound
                          ? OpenFolderEntry(walk.folder.get(), entry.name, walk.driveId, &next)
                          : Step::kMissing;
    switch (step) {
      case Step::kOpened:
        walk.folder = std::move(next);
        continue;
      case Step::kOutside:
        NotePathRefusal(PathRule::kLinkLeavesDrive, walk.letter);
        End(walk, WalkStatus::kRefused);
        return false;
      case Step::kFailed:
        End(walk, WalkStatus::kFailed);
        return false;
      case Step::kMissing:
        if (makeFolders) {
          End(walk, WalkStatus::kFailed);
          return false;
        }
        walk.missing.assign(names.begin() + static_cast<std::ptrdiff_t>(i), names.end());
        End(walk, WalkStatus::kMissing);
        return false;
    }
  }
  return true;
}

// The real path of an open descriptor, for a text only: nothing is judged
// by it.
std::optional<std::string> DescriptorPath(int fd) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer || buffer[0] != '/') return std::nullopt;
  return std::string(buffer, static_cast<size_t>(n));
}

// This machine's path of an open folder inside the drive: the drive's folder
// as the table names it, then the real names below.
std::string FolderText(const PathWalk& walk, int folder) {
  std::string text = walk.driveFolder;
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  const std::optional<std::string> root = DescriptorPath(walk.drive.get());
  const std::optional<std::string> real = DescriptorPath(folder);
  if (!root || !real) return text;
  std::string below;
  if (*root == "/") {
    below = *real == "/" ? std::string() : *real;
  } else if (real->compare(0, root->size(), *root) == 0 &&
             (real->size() == root->size() || (*real)[root->size()] == '/')) {
    below = real->substr(root->size());
  } else {
    return *real;  // the same folder reached by another way (a bind mount)
  }
  if (below.empty()) return text;
  return text == "/" ? below : text + below;
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) Reset(other.Release());
  return *this;
}

int UniqueFd::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void UniqueFd::Reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

PathWalk WalkWindowsPath(std::u16string_view path, bool makeFolders) {
  PathWalk walk;
  const std::optional<WindowsPathNames> parsed = ParseWindowsPathNames(path);
  if (!parsed) {
    End(walk, WalkStatus::kRefused);
    return walk;
  }
  walk.letter = parsed->drive;
  const std::optional<DriveEntry> drive = FindDriveEntry(parsed->drive);
  if (!drive) {
    NotePathRefusal(PathRule::kNoSuchDrive, parsed->drive);
    End(walk, WalkStatus::kRefused);
    return walk;
  }
  std::vector<std::string> names;
  names.reserve(parsed->names.size());
  for (const std::u16string& name : parsed->names) names.push_back(Utf16ToUtf8(name));
  walk.driveFolder = drive->folder;
  // The drive's own folder is the user's choice: it may lie behind links.
  walk.drive.Reset(::open(drive->folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!walk.drive && errno == ENOENT && makeFolders && MakeDriveFolder(drive->folder)) {
    walk.drive.Reset(::open(drive->folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  }
  if (!walk.drive) {
    if (makeFolders || (errno != ENOENT && errno != ENOTDIR)) {
      End(walk, WalkStatus::kFailed);
    } else {
      walk.missing = std::move(names);
      End(walk, WalkStatus::kMissing);
    }
    return walk;
  }
  const std::optional<FileIdentity> driveId = IdentityOf(walk.drive.get());
  if (!driveId) {
    End(walk, WalkStatus::kFailed);
    return walk;
  }
  walk.driveId = *driveId;

  // Every folder as written: one confined open. Anything else (a name of
  // another case or missing, a link the kernel does not follow beneath the
  // drive although it lands inside, a kernel without the call) takes the
  // walk.
  if (names.size() >= 2) {
    std::string folders = names[0];
    for (size_t i = 1; i + 1 < names.size(); ++i) folders += "/" + names[i];
    walk.folder.Reset(OpenConfined(walk.drive.get(), folders, O_PATH | O_DIRECTORY | O_CLOEXEC));
  }
  if (!walk.folder) {
    walk.folder.Reset(::fcntl(walk.drive.get(), F_DUPFD_CLOEXEC, 0));
    if (!walk.folder) {
      End(walk, WalkStatus::kFailed);
      return walk;
    }
    if (!WalkNames(walk, names, makeFolders)) return walk;
  }
  if (!names.empty()) {
    const FolderEntry entry = FindEntry(walk.folder.get(), names.back());
    if (entry.result == FolderLookup::kUnreadable) {
      End(walk, WalkStatus::kFailed);
      return walk;
    }
    walk.leafExists = entry.result == FolderLookup::kFound;
    walk.leaf = walk.leafExists ? entry.name : names.back();
  }
  walk.status = WalkStatus::kFound;
  return walk;
}

UniqueFd OpenLeafPath(const PathWalk& walk) {
  if (walk.status != WalkStatus::kFound || walk.leaf.empty()) {
    errno = ENOENT;
    return UniqueFd();
  }
  UniqueFd entry(::openat(walk.folder.get(), walk.leaf.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!entry) return entry;
  struct stat st {};
  if (::fstat(entry.get(), &st) != 0) return UniqueFd();
  if (!S_ISLNK(st.st_mode)) return entry;  // an entry of a folder inside: inside
  UniqueFd linked(::openat(walk.folder.get(), walk.leaf.c_str(), O_PATH | O_CLOEXEC));
  if (!linked) {
    if (errno == ELOOP || errno == ENOTDIR) errno = ENOENT;
    return linked;
  }
  struct stat target {};
  if (::fstat(linked.get(), &target) != 0) return UniqueFd();
  const bool inside =
      S_ISDIR(target.st_mode)
          ? IsInsideDrive(linked.get(), walk.driveId)
          : LinkedFileIsInsideDrive(walk.folder.get(), walk.leaf,
                                    FileIdentity{target.st_dev, target.st_ino}, walk.driveId);
  if (!inside) {
    NotePathRefusal(PathRule::kLinkLeavesDrive, walk.letter);
    errno = EXDEV;
    return UniqueFd();
  }
  return linked;
}

std::optional<std::string> MapWindowsPath(std::u16string_view path) {
  const PathWalk walk = WalkWindowsPath(path, false);
  switch (walk.status) {
    case WalkStatus::kFound: {
      const std::string folder = FolderText(walk, walk.folder.get());
      if (walk.leaf.empty()) return folder;
      if (walk.leafExists && !OpenLeafPath(walk) && errno == EXDEV) return std::nullopt;
      return (folder == "/" ? "" : folder) + "/" + walk.leaf;
    }
    case WalkStatus::kMissing: {
      std::string text = walk.folder ? FolderText(walk, walk.folder.get()) : walk.driveFolder;
      if (text == "/") text.clear();
      for (const std::string& name : walk.missing) text += "/" + name;
      return text;
    }
    case WalkStatus::kRefused:
    case WalkStatus::kFailed:
      break;
  }
  return std::nullopt;
}

bool LandsInsideItsDrive(std::u16string_view path) {
  const PathWalk walk = WalkWindowsPath(path, false);
  switch (walk.status) {
    case WalkStatus::kFound:
      return !walk.leafExists || OpenLeafPath(walk) || errno != EXDEV;
    case WalkStatus::kMissing:
      return true;
    case WalkStatus::kRefused:
    case WalkStatus::kFailed:
      break;
  }
  return false;
}

}  // namespace kyplat

DWORD GetFileAttributesW(LPCWSTR path) {
  if (!path) return INVALID_FILE_ATTRIBUTES;
  const kyplat::PathWalk walk = kyplat::WalkWindowsPath(path, false);
  if (walk.status != kyplat::WalkStatus::kFound) return INVALID_FILE_ATTRIBUTES;
  if (walk.leaf.empty()) return FILE_ATTRIBUTE_DIRECTORY;
  if (!walk.leafExists) return INVALID_FILE_ATTRIBUTES;
  const kyplat::UniqueFd leaf = kyplat::OpenLeafPath(walk);
  // A link that leads nowhere or out of the drive is there, but no file.
  if (!leaf)
    return errno == ENOENT || errno == EXDEV ? FILE_ATTRIBUTE_REPARSE_POINT
                                             : INVALID_FILE_ATTRIBUTES;
  struct stat st {};
  if (::fstat(leaf.get(), &st) != 0) return INVALID_FILE_ATTRIBUTES;
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  const std::string self = "/proc/self/fd/" + std::to_string(leaf.get());
  return ::access(self.c_str(), W_OK) == 0 ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
}
