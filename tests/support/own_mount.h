// A disk of its own for one test: a file system mounted in the mount
// namespace of a child process (inside a user namespace of its own where the
// file system allows it), which the test reaches through /proc/CHILD/root.
// Nothing is mounted where anything else sees it, and the mount goes with
// the child, which ends with the object or with the test's process.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "tests/support/temp_folder.h"

class OwnMount {
 public:
  enum class Kind {
    kTmpfs,   // a small disk in memory
    kFrozen,  // a disk that stops answering at the test's word (frozen_disk_fs.c)
    kExFat,   // exFAT through FUSE (exfat-fuse) on an image file: only as root
  };
  // bytes: the disk's size (tmpfs, exFAT); files: at most that many files
  // on a tmpfs (0: no limit).
  explicit OwnMount(Kind kind, std::size_t bytes = 4 << 20, std::size_t files = 0);
  ~OwnMount();
  OwnMount(const OwnMount&) = delete;
  OwnMount& operator=(const OwnMount&) = delete;

  // Mounted; otherwise why() says why not (the machine cannot: skip).
  bool ok() const { return child_ > 0; }
  const std::string& why() const { return why_; }
  // The mounted folder as this process reaches it.
  const std::string& path() const { return path_; }

  // Mounts it again read-only.
  bool MakeReadOnly();
  // Fills the disk: a file as large as it takes; with `files`, then empty
  // files while the disk takes them (a tmpfs of few files).
  void Fill(bool files = false);

  // The frozen disk: from now on every write waits (with `all`, every call,
  // as on a network mount gone), until Thaw, or until thawAfterMs passed,
  // so that code that waits for the disk without bound (the fault a test
  // looks for) does not hang the test: the test then fails on
  // ThawedByTimeout.
  void Freeze(bool all = false, unsigned thawAfterMs = 10000);
  void Thaw();
  bool ThawedByTimeout() const;
  // Until a call waits for the disk (true), or the timeout passed.
  bool WaitHeld(unsigned timeoutMs) const;
  // The frozen disk's syncs and renames since the last TakeCalls, in order,
  // a line each: "fsync PATH", "fdatasync PATH", "fsyncdir PATH", "rename
  // FROM TO" (paths from the disk's root, "/Down/a.avi").
  std::string TakeCalls();
  // The frozen disk has, as exFAT through FUSE has, neither hard links nor
  // a rename that refuses to replace (false: it has both again).
  void LikeExFat(bool on);

 private:
  bool Command(char command);
  void End();

  TempFolder folder_;
  mutable std::mutex mu_;
  std::condition_variable thawed_;
  bool frozen_ = false;
  bool thawedByTimeout_ = false;
  std::thread watch_;
  std::string why_;
  std::string path_;
  std::string freeze_;
  pid_t child_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
};
