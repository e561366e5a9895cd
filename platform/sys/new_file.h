// The one way a file is created: snapshots, local recordings, downloads,
// settings files and every other file the control (or a device library on
// its behalf) writes.
//
// A file named by a Windows path is found as drives.h says (the drive
// table, Windows' name rules, links only inside the drive), the missing
// folders are made on the way, and the file is always new: never opened
// through a link, never over anything already there (a file, a link, a
// FIFO, a name that differs only by case), and the open never waits.
//
// A file that must not be seen half written is a part file: written under a
// temporary name ending in ".part" and given its own once whole. It is made
// without a name (O_TMPFILE), locked and marked as ours (an extended
// attribute) before any name leads to it, and held locked while its writer
// lives; where the file system cannot make a file without a name, it is
// made under its temporary name and locked and marked at once. Only a part
// file that carries the mark and that no writer holds is ever taken for one
// left behind: another program's ".part" file, whatever its name, is never
// removed or renamed, and no writer's sweep can take another's file between
// its creation and its lock. Where the file system keeps no extended
// attributes, part files carry no mark and those left behind stay.
//
// A file written whole at once (a settings file) needs none of that: it is
// written without a name and named only once whole (ReplaceWhole).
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
  // The system's reason (an errno value) of the last creation or move that
  // failed; 0 when none did, or for a name taken or a path refused.
  int error() const { return error_; }
  bool IsOpen() const { return fd_ >= 0; }
  // A file was made and is held here by its name (also once its descriptor
  // was released).
  bool HasName() const { return folder_ >= 0; }
  // Open for reading and writing, blocking as any regular file.
  int fd() const { return fd_; }
  // The descriptor, the caller's from here on; -1 when none is held.
  int Release();
  // The descriptor as a stdio stream for writing, the caller's from here on;
  // null when none is held.
  std::FILE* ReleaseAsStream();

  // Gives the file another Windows path (whose folders exist), never over
  // anything there, and puts the new name on the disk (its folder synced;
  // the data is the writer's to sync before): false when that name is taken
  // or the path refused. The descriptor may have been released or closed
  // before. A part file so named is one no more. Where the file system has
  // neither a rename that refuses to replace nor hard links (exFAT, FAT,
  // many FUSE and network file systems), the name is first made ours, new
  // and empty, and the file renamed over that empty file of ours, held open,
  // as long as the name still leads to it and it is still empty.
  bool MoveTo(std::u16string_view windowsPath);
  // Puts the file's name on its disk (its folder synced), once its data is
  // (SyncData); a failure is said in the diagnostic log, the file stays.
  void SyncName() const;
  // Removes the file's name, as long as it still names this file, and lets
  // go of what is held (a file system that keeps the data of an open file
  // removed under a hidden name lets it go then).
  bool Remove();

 private:
  friend NewFile CreateNewFile(std::u16string_view windowsPath);
  friend NewFile CreatePartFile(std::u16string_view windowsPath);
  bool StillNamesIt() const;
  void Close();
  // Takes what a creation made: the descriptor, its folder and its name there.
  void Adopt(int fd, int folder, std::string name, dev_t device, ino_t inode);
  // A part file's mark, taken off before it gets its own name and put back
  // when it could not; false when the file system refused (no file system
  // without user attributes does).
  bool Unmark();
  bool Mark();

  Status status_ = Status::kFailed;
  int error_ = 0;
  int fd_ = -1;
  int folder_ = -1;   // the folder holding the name
  int held_ = -1;     // a part file's: the descriptor that holds its lock
  std::string name_;  // this machine's name in it
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

// Creates the file new at its name, with the folders it needs. status()
// says why not.
NewFile CreateNewFile(std::u16string_view windowsPath);

// A part file for windowsPath: "<windowsPath>.part", made as CreateNewFile
// makes a file, given its own name with MoveTo once complete. The part
// files of the folder that writers left behind are removed first.
NewFile CreatePartFile(std::u16string_view windowsPath);

// Writes `bytes` as the file `name` of an open folder in place of what has
// that name, once they are all written and on the disk: a new file with the
// permissions `mode`, written whole without a name and synced, then named
// "<name>.<random>.part" beside it and renamed to `name`, and the folder
// synced. Where the file system cannot make a file without a name, it is
// made under that temporary name (which a write cut short by the process's
// end leaves). The settings files and the registry are saved so. 0 when
// done, otherwise the system's reason (an errno value), and the file under
// the name stays as it was.
int ReplaceWhole(int folder, const std::string& name, std::string_view bytes, mode_t mode);

// Puts a file's data on its disk (fdatasync): 0, or the system's reason.
// Before a file is given its name or said whole, on its writer's thread.
int SyncData(int fd);
// Puts the names of an open folder on its disk, after a file was made or
// renamed in it: 0, or the system's reason (0 where the file system syncs
// no folders).
int SyncFolder(int folder);

// Test control: runs where a move without a rename that refuses to replace
// and without hard links has made the name ours, new and empty, right
// before its check that the name still leads there (null: nothing).
void SetBeforeThirdWayRename(void (*hook)(int folder, const std::string& name));

// Writes all the bytes to a descriptor (again after an interruption); false
// when the file took them not all.
bool WriteAll(int fd, std::string_view bytes);

// The entry of an open folder, when it is a part file that one of our
// writers left behind: a regular file of this user that carries our mark
// and that no writer holds locked. Removes it and answers true; anything
// else (another program's file, a link, a folder, a FIFO, a file held,
// another user's) stays, untouched.
bool RemoveIfLeftOver(int folder, const std::string& name);

}  // namespace kyplat
