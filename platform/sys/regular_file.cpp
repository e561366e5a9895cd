/*
 * Opens a file for reading only if the opened descriptor turns out to be a regular file, and
 * records why not in a status otherwise. OpenOwnFile opens a native path directly. OpenWindowsPath
 * resolves a Windows path through the path walk, checks the leaf's descriptor, then reopens that
 * same file for reading. Both lead to Adopt, which checks the kind, makes reads blocking, records
 * the size and mode bits, and takes ownership. Read and ReleaseAsStream then use the descriptor or
 * hand it over; failures given no other status stay kFailed.
 */
#include "platform/sys/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/sys/path_walk.h"

namespace kyplat {

namespace {

// O_NONBLOCK keeps the open of a FIFO from waiting for a writer; Adopt clears it once the file is
// known to be regular.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

}  // namespace

RegularFile RegularFile::OpenOwnFile(const std::string& nativePath) {
  RegularFile file;
  if (nativePath.empty()) return file;
  const int fd = ::open(nativePath.c_str(), kReadFlags);
  if (fd < 0) {
    // Only an absent component (ENOENT, ENOTDIR) counts as missing; EACCES or any other errno
    // gives kFailed.
    file.status_ = errno == ENOENT || errno == ENOTDIR ? Status::kMissing : Status::kFailed;
    return file;
  }
  file.Adopt(fd);
  return file;
}

RegularFile RegularFile::OpenWindowsPath(std::u16string_view windowsPath) {
  RegularFile file;
  const PathWalk walk = WalkWindowsPath(windowsPath, false);
  if (walk.status == WalkStatus::kMissing) file.status_ = Status::kMissing;
  // Walk statuses other than kFound and kMissing leave the default kFailed.
  if (walk.status != WalkStatus::kFound) return file;
  if (!walk.leafExists) {
    // An empty leaf name is reported as not regular, while a named leaf that does not exist is
    // missing.
    file.status_ = walk.leaf.empty() ? Status::kNotRegular : Status::kMissing;
    return file;
  }
  const UniqueFd leaf = OpenLeafPath(walk);
  if (!leaf) {
    // EXDEV gives kFailed, as the header says for a path leading out of its drive; any other error
    // counts as missing.
    file.status_ = errno == EXDEV ? Status::kFailed : Status::kMissing;
    return file;
  }
  // Only looked at so far: a FIFO or a device is refused without an open.
  struct stat st {};
  if (::fstat(leaf.get(), &st) != 0) return file;
  if (!S_ISREG(st.st_mode)) {
    file.status_ = Status::kNotRegular;
    return file;
  }
  // The very file looked at, opened for reading.
  const std::string self = "/proc/self/fd/" + std::to_string(leaf.get());
  // Going through the descriptor's own /proc entry reopens the inode already inspected, not
  // whatever the name points to now; Adopt checks its kind again.
  const int fd = ::open(self.c_str(), kReadFlags);
  if (fd < 0) return file;
  file.Adopt(fd);
  return file;
}

// The source's descriptor becomes -1, so only one destructor closes it.
RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      status_(other.status_),
      size_(other.size_),
      permissions_(other.permissions_) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
  if (this != &other) {
    // The self-check keeps a self-move from closing the descriptor it is about to take.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    status_ = other.status_;
    size_ = other.size_;
    permissions_ = other.permissions_;
  }
  return *this;
}

void RegularFile::Adopt(int fd) {
  struct stat st {};
  // On failure the status keeps its previous value, kFailed for a new object.
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    status_ = Status::kNotRegular;
    return;
  }
  // A regular file: reads may wait like any other read from here on.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return;
  }
  fd_ = fd;
  size_ = static_cast<std::uint64_t>(st.st_size);
  // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type.
  permissions_ = st.st_mode & 07777;
  status_ = Status::kOpened;
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

// Reads in chunks of up to 8192 bytes until maxBytes or end of file; maxBytes 20000 reads 8192,
// 8192, then 3616. EINTR is retried; on an error, bytes already appended stay in *out.
bool RegularFile::Read(std::size_t maxBytes, std::string* out) {
  if (fd_ < 0) return false;
  char chunk[8192];
  while (maxBytes > 0) {
    const ssize_t n = ::read(fd_, chunk, std::min(sizeof chunk, maxBytes));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    out->append(chunk, static_cast<std::size_t>(n));
    maxBytes -= static_cast<std::size_t>(n);
  }
  return true;
}

std::FILE* RegularFile::ReleaseAsStream() {
  if (fd_ < 0) return nullptr;
  std::FILE* stream = ::fdopen(fd_, "rb");
  if (!stream) return nullptr;  // the descriptor stays owned here and is closed
  // After fdopen succeeds the stream owns the descriptor, so it is cleared here to keep the
  // destructor from closing it too.
  fd_ = -1;
  return stream;
}

}  // namespace kyplat
