// Reading a file that may be anything: only a regular file is read. The open
// never waits (a FIFO or a device node opens at once, to be refused), and the
// kind is taken from the opened descriptor, never from the name beforehand,
// so nothing can be swapped in between the look and the read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace kyplat {

class RegularFile {
 public:
  // kFailed also for a Windows path that the path rule refuses, that leads
  // out of its drive or whose folder cannot be read.
  enum class Status { kOpened, kMissing, kNotRegular, kFailed };

  // One of the process's own files, by this machine's path (OwnFilePath):
  // never a path a page, a settings file or a device gave.
  static RegularFile OpenOwnFile(const std::string& nativePath);
  // A Windows path that a page, a settings file or a device names, found as
  // path_walk.h says: a link is followed only where it leads to a file
  // inside the drive.
  static RegularFile OpenWindowsPath(std::u16string_view windowsPath);

  ~RegularFile();
  RegularFile(RegularFile&& other) noexcept;
  RegularFile& operator=(RegularFile&& other) noexcept;
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  Status status() const { return status_; }
  bool IsOpen() const { return fd_ >= 0; }
  std::uint64_t size() const { return size_; }           // when it was opened
  unsigned permissions() const { return permissions_; }  // its mode's 07777 bits
  // Appends what follows the current position, at most maxBytes of it;
  // false on a read error or when not open.
  bool Read(std::size_t maxBytes, std::string* out);
  // The file as a stdio stream for reading, owned by the caller from here
  // on; null when not open.
  std::FILE* ReleaseAsStream();

 private:
  RegularFile() = default;
  void Adopt(int fd);  // takes a descriptor opened without waiting

  int fd_ = -1;

  Status status_ = Status::kFailed;
  std::uint64_t size_ = 0;
  unsigned permissions_ = 0;
};

}  // namespace kyplat
