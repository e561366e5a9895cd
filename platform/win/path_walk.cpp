#include "platform/win/path_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>

#include <cerrno>
#include <climits>

#include "platform/win/utf16.h"

namespace kyplat {
namespace {

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

locale_t CaseLocale() {
  // Never freed: lookups may run while the process ends.
  static const locale_t locale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  return locale;
}

// Windows compares names by upper-casing each UTF-16 unit: characters beyond
// the first plane keep their case.
char16_t Upper(char16_t c) {
  if (c < 0x80) return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 0x20) : c;
  const locale_t locale = CaseLocale();
  if (IsSurrogate(c) || locale == locale_t{}) return c;
  const wint_t upper = ::towupper_l(static_cast<wint_t>(c), locale);
  return upper <= 0xFFFF && !IsSurrogate(upper) ? static_cast<char16_t>(upper) : c;
}

std::u16string UpperName(std::u16string_view name) {
  std::u16string upper(name);
  for (char16_t& c : upper) c = Upper(c);
  return upper;
}

std::string JoinFrom(const std::vector<std::u16string>& names, size_t first) {
  std::string out;
  for (size_t i = first; i < names.size(); ++i) out += "/" + Utf16ToUtf8(names[i]);
  return out;
}

// The folder of a drive and those above it; failures show when it is opened.
void MakeDriveFolder(const std::string& folder) {
  for (size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1)) {
    ::mkdir(folder.substr(0, at).c_str(), 0777);
  }
  ::mkdir(folder.c_str(), 0777);
}

// A folder inside the drive named from the drive's folder as the table gives
// it, then the real names below.
std::string UnderDriveFolder(std::string folder, const std::string& root, const std::string& real) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const std::string below = root == "/" ? real : real.substr(root.size());
  if (below.empty() || below == "/") return folder;
  return folder == "/" ? below : folder + below;
}

PathWalk Ended(PathWalk walk, WalkStatus status) {
  walk.status = status;
  walk.folder.Reset();
  return walk;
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

bool IsInsideFolder(const std::string& path, const std::string& root) {
  if (root == "/" || path == root) return true;
  return path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
         path[root.size()] == '/';
}

std::optional<std::string> DescriptorPath(int fd) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer || buffer[0] != '/') return std::nullopt;
  return std::string(buffer, static_cast<size_t>(n));
}

std::optional<std::string> FindEntry(int folder, const std::string& name) {
  struct stat st {};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return name;
  if (errno != ENOENT) return std::nullopt;
  // Otherwise an entry that differs by case; of several, the first in byte
  // order, so the same one is found each time.
  const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return std::nullopt;
  DIR* dir = ::fdopendir(listing);
  if (!dir) {
    ::close(listing);
    return std::nullopt;
  }
  const std::u16string wanted = UpperName(Utf8ToUtf16(name));
  std::optional<std::string> found;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view candidate(entry->d_name);
    if (candidate == "." || candidate == "..") continue;
    const std::u16string text = Utf8ToUtf16(candidate);
    // A name that is no UTF-8 is no name a Windows path can give.
    if (text.size() != wanted.size() || Utf16ToUtf8(text) != candidate) continue;
    if (UpperName(text) == wanted && (!found || candidate < *found)) found = std::string(candidate);
  }
  ::closedir(dir);
  return found;
}

PathWalk WalkWindowsPath(std::u16string_view path, bool makeFolders) {
  PathWalk walk;
  const std::optional<WindowsPathNames> parsed = ParseWindowsPathNames(path);
  const std::optional<DriveEntry> drive = parsed ? FindDriveEntry(parsed->drive) : std::nullopt;
  if (!drive) return Ended(std::move(walk), WalkStatus::kRefused);
  const std::vector<std::u16string>& names = parsed->names;
  if (makeFolders) MakeDriveFolder(drive->folder);
  // The drive's own folder is the user's choice: it may lie behind links.
  UniqueFd current(::open(drive->folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!current) {
    if (makeFolders || (errno != ENOENT && errno != ENOTDIR)) {
      return Ended(std::move(walk), WalkStatus::kFailed);
    }
    walk.folderPath = drive->folder;
    walk.missingRest = JoinFrom(names, 0);
    return Ended(std::move(walk), WalkStatus::kMissing);
  }
  const std::optional<std::string> root = DescriptorPath(current.get());
  if (!root) return Ended(std::move(walk), WalkStatus::kFailed);
  walk.driveRoot = *root;
  walk.folderPath = drive->folder;
  for (size_t i = 0; i + 1 < names.size(); ++i) {
    const std::string name = Utf16ToUtf8(names[i]);
    std::optional<std::string> entry = FindEntry(current.get(), name);
    if (!entry && makeFolders) {
      // Made under the name given; one made meanwhile under another case
      // is found after all.
      if (::mkdirat(current.get(), name.c_str(), 0777) != 0 && errno != EEXIST) {
        return Ended(std::move(walk), WalkStatus::kFailed);
      }
      entry = FindEntry(current.get(), name);
    }
    UniqueFd next;
    if (entry)
      next.Reset(::openat(current.get(), entry->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!next) {
      const bool missing = !entry || errno == ENOENT || errno == ENOTDIR || errno == ELOOP;
      if (makeFolders || !missing) return Ended(std::move(walk), WalkStatus::kFailed);
      walk.missingRest = JoinFrom(names, i);
      return Ended(std::move(walk), WalkStatus::kMissing);
    }
    // Checked on the folder opened: whatever a link said, this is where
    // the next name is looked up.
    const std::optional<std::string> real = DescriptorPath(next.get());
    if (!real) return Ended(std::move(walk), WalkStatus::kFailed);
    if (!IsInsideFolder(*real, walk.driveRoot)) return Ended(std::move(walk), WalkStatus::kRefused);
    current = std::move(next);
    walk.folderPath = UnderDriveFolder(drive->folder, walk.driveRoot, *real);
  }
  if (!names.empty()) {
    const std::string name = Utf16ToUtf8(names.back());
    const std::optional<std::string> entry = FindEntry(current.get(), name);
    walk.leaf = entry.value_or(name);
    walk.leafExists = entry.has_value();
  }
  walk.folder = std::move(current);
  walk.status = WalkStatus::kFound;
  return walk;
}

UniqueFd OpenLeafPath(const PathWalk& walk) {
  if (walk.status != WalkStatus::kFound || walk.leaf.empty()) {
    errno = ENOENT;
    return UniqueFd();
  }
  UniqueFd leaf(::openat(walk.folder.get(), walk.leaf.c_str(), O_PATH | O_CLOEXEC));
  if (!leaf) {
    if (errno == ELOOP || errno == ENOTDIR) errno = ENOENT;
    return leaf;
  }
  const std::optional<std::string> real = DescriptorPath(leaf.get());
  if (!real || !IsInsideFolder(*real, walk.driveRoot)) {
    errno = EXDEV;
    return UniqueFd();
  }
  return leaf;
}

}  // namespace kyplat
