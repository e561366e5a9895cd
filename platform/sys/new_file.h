// The one way a file named by a Windows path is created: snapshots, local
// recordings, downloads and every other file the control (or a device
// library on its behalf) writes at a page's, a settings file's or a device's
// word. The path is found as drives.h says (the drive table, Windows' name
// rules, links only inside the drive), the missing folders are made on the
// way, and the file is always new: never opened through a link, never over
// anything already there (a file, a link, a FIFO, a name that differs only
// by case), and the open never waits.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace kyplat {

class NewFile {
 public:
  enum class Status {
    kCreated,
    kTaken,    // something of that name (any case) is there already
    kRefused,  // the path rule refuses the path, or it leads out of its drive
    kFailed,   // anything else (a folder that cannot be made, a full disk, ...)
  };

  NewFile() = default;
  ~NewFile();  // closes what it still holds; the file stays
  NewFile(NewFile&& other) noexcept;
  NewFile& operator=(NewFile&& other) noexcept;
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  Status status() const { return status_; }
  bool IsOpen() const { return fd_ >= 0; }
  // Open for reading and writing, blocking as any regular file.
  int fd() const { return fd_; }
  // The descriptor, the caller's from here on; -1 when none is held.
  int Release();
  // The descriptor as a stdio stream for writing, the caller's from here on;
  // null when none is held.
  std::FILE* ReleaseAsStream();

  // Gives the file another Windows path (whose folders exist), never over
  // anything there: false when that name is taken or the path refused. The
  // descriptor may have been released or closed before.
  bool MoveTo(std::u16string_view windowsPath);
  // Removes the file's name, as long as it still names this file.
  bool Remove();

 private:
  friend NewFile CreateNewFile(std::u16string_view windowsPath);
  friend NewFile CreatePartFile(std::u16string_view windowsPath);
  bool StillNamesIt() const;
  void Close();
  // Takes what a creation made: the descriptor, its folder and its name there.
  void Adopt(int fd, int folder, std::string name, dev_t device, ino_t inode);

  Status status_ = Status::kFailed;
  int fd_ = -1;
  int folder_ = -1;   // the folder holding the name
  int held_ = -1;     // a part file's: the descriptor that holds its lock
  std::string name_;  // this machine's name in it
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

// Creates the file new, with the folders it needs. status() says why not.
NewFile CreateNewFile(std::u16string_view windowsPath);

// A file written under a temporary name, "<windowsPath>.part", and given its
// own (MoveTo) once complete: made as CreateNewFile makes it, and held locked
// for as long as this object (or a copy of its descriptor) lives, so that
// the lock dies with a writer killed at work. The part files of the folder
// that such writers left behind are removed first: RemoveIfLeftOver.
NewFile CreatePartFile(std::u16string_view windowsPath);

// The entry of an open folder, when it is a file that one of our writers
// left behind (a part file, a settings file's copy): a regular file of this
// user that no writer holds locked. Removes it and answers true; anything
// else (a link, a folder, a FIFO, a file held, another user's) stays.
bool RemoveIfLeftOver(int folder, const std::string& name);

}  // namespace kyplat
