/*
 * Mounts a tmpfs, the frozen-disk FUSE program or exFAT-FUSE on a loop image inside a forked
 * child's own namespaces, and talks to that child over two pipes. The constructor prepares every
 * path and argument, forks, and reads the child's first answer. An answer of "1" makes the object
 * ok and points path_ at the mount through /proc/CHILD/root; any other text becomes why_. The
 * child then serves one-byte commands until its command pipe closes, and then unmounts and stops
 * its daemon. Freeze, Thaw, WaitHeld, TakeCalls and LikeExFat work on the frozen disk through
 * marker files named after freeze_, and a watcher thread thaws it after a timeout.
 */
#include "tests/support/own_mount.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <linux/magic.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The child's one-byte success answer, both after mounting and after a command.
constexpr char kOk = '1';
// How long the child waits for a FUSE daemon's mount to appear, counted in 5 ms steps.
constexpr unsigned kMountWaitMs = 10000;

// The first of the places a program may lie in that holds it.
std::string Program(std::initializer_list<const char*> candidates) {
  // Candidates are tried in order; an empty answer means none is executable.
  for (const char* candidate : candidates) {
    if (::access(candidate, X_OK) == 0) return candidate;
  }
  return {};
}

// Beside the test program.
std::string TestProgram(const char* name) {
  std::error_code ec;
  // When the link cannot be read the answer is empty, and the X_OK check in the constructor then
  // fails.
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : (self.parent_path() / name).string();
}

bool WriteTo(const char* file, const char* text) {
  const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const auto length = static_cast<ssize_t>(std::strlen(text));
  // A short write counts as failure, and the descriptor is closed either way.
  const bool written = ::write(fd, text, static_cast<size_t>(length)) == length;
  return ::close(fd) == 0 && written;
}

// In the child, before anything is mounted: a user namespace of its own
// (this user root in it) where it may, and a mount namespace of its own.
// What the child says when it cannot, or null.
const char* EnterNamespaces(bool userNamespace, const char* uidMap, const char* gidMap) {
  // With userNamespace, both namespaces are tried together first; when that fails, the else branch
  // falls back to a plain mount namespace, which needs root.
  if (userNamespace && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
    // setgroups must be denied before an unprivileged process may write gid_map; each map makes
    // this user root inside, e.g. "0 1000 1" maps uid 0 inside to uid 1000 outside.
    if (!WriteTo("/proc/self/setgroups", "deny") || !WriteTo("/proc/self/uid_map", uidMap) ||
        !WriteTo("/proc/self/gid_map", gidMap)) {
      return "no user namespace of its own";
    }
  } else if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0) {
    return userNamespace ? "neither a user namespace of its own nor root"
                         : "a mount of a block device's file system (fuseblk) needs root";
  }
  // Propagation is made private recursively, so a mount made in this namespace does not reach the
  // parent's namespace.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return "no mount namespace of its own";
  }
  return nullptr;
}

// Runs a FUSE program in the child's namespaces; its process, or -1.
pid_t StartDaemon(const std::vector<const char*>& argv, const char* log) {
  // The parent side gets the pid, or -1 when fork fails.
  const pid_t daemon = ::fork();
  if (daemon != 0) return daemon;
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The daemon's output is appended to the log; an execv that fails ends the process with 127.
  const int out = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (out >= 0) {
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
  }
  ::execv(argv[0], const_cast<char* const*>(argv.data()));
  ::_exit(127);
}

// In the child: the image on a loop device of its own, which goes when its
// last user closes it (the child and the file system's daemon); its
// descriptor, or -1. *device: its name.
int AttachLoop(const char* image, char* device, size_t size) {
  const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
  const int file = ::open(image, O_RDWR | O_CLOEXEC);
  int loop = -1;
  // Up to 8 attempts, each with a fresh free number from loop-control.
  for (int attempt = 0; control >= 0 && file >= 0 && loop < 0 && attempt < 8; ++attempt) {
    const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
    if (number < 0) break;
    std::snprintf(device, size, "/dev/loop%d", number);
    loop = ::open(device, O_RDWR | O_CLOEXEC);
    // Another one may have taken it meanwhile.
    if (loop >= 0 && ::ioctl(loop, LOOP_SET_FD, file) != 0) {
      ::close(loop);
      loop = -1;
    }
  }
  if (loop >= 0) {
    loop_info64 info{};
    info.lo_flags = LO_FLAGS_AUTOCLEAR;
    // A device whose status cannot be set is detached from the image again before -1 is answered.
    if (::ioctl(loop, LOOP_SET_STATUS64, &info) != 0) {
      ::ioctl(loop, LOOP_CLR_FD, 0);
      ::close(loop);
      loop = -1;
    }
  }
  // Once LOOP_SET_FD succeeds the loop device holds the image itself, so neither descriptor is
  // needed.
  if (control >= 0) ::close(control);
  if (file >= 0) ::close(file);
  return loop;
}

bool IsFuse(const char* folder) {
  struct statfs st {};
  // The folder reports FUSE only once the daemon has mounted over it; before that it shows the
  // underlying file system.
  return ::statfs(folder, &st) == 0 && st.f_type == FUSE_SUPER_MAGIC;
}

void Say(int fd, const char* text) {
  const auto length = static_cast<ssize_t>(std::strlen(text));
  // Only the child calls this; if the parent can no longer be told anything, the child ends.
  if (::write(fd, text, static_cast<size_t>(length)) != length) ::_exit(1);
}

}  // namespace

OwnMount::OwnMount(Kind kind, std::size_t bytes, std::size_t files) {
  const fs::path disk = folder_.Path() / "disk";
  fs::create_directory(disk);
  path_ = disk.string();
  freeze_ = (folder_.Path() / "freeze").string();
  const std::string backing = (folder_.Path() / "backing").string();
  const std::string image = (folder_.Path() / "exfat.img").string();
  const std::string log = (folder_.Path() / "daemon.log").string();
  // E.g. bytes 4194304 and files 100 give "size=4194304,nr_inodes=100"; files 0 leaves the inode
  // limit out.
  std::string tmpfsOptions = "size=" + std::to_string(bytes);
  if (files != 0) tmpfsOptions += ",nr_inodes=" + std::to_string(files);

  // Everything the child needs is made here: after the fork it only calls
  // the system.
  std::vector<const char*> argv;
  std::string program;
  // argv for exFAT points at this buffer, and AttachLoop fills the child's copy of it after the
  // fork, so the daemon gets the device's name.
  char loopDevice[64] = {};
  switch (kind) {
    case Kind::kTmpfs:
      break;
    case Kind::kFrozen:
      program = TestProgram("kytest_frozen_disk_fs");
      fs::create_directory(backing);
      if (::access(program.c_str(), X_OK) != 0) why_ = program + " is not built";
      argv = {program.c_str(), backing.c_str(), freeze_.c_str(), path_.c_str(), nullptr};
      break;
    case Kind::kExFat: {
      program = Program({"/usr/sbin/mount.exfat-fuse", "/sbin/mount.exfat-fuse"});
      const std::string mkfs = Program({"/usr/sbin/mkfs.exfat", "/sbin/mkfs.exfat"});
      if (program.empty() || mkfs.empty()) {
        why_ = "no exfat-fuse and exfatprogs (scripts/install-deps.sh installs them)";
        break;
      }
      // exFAT is entered without a user namespace (see the call of EnterNamespaces), so only a
      // real root can mount it.
      if (::geteuid() != 0) {
        why_ = "exFAT through FUSE is a block device's file system (fuseblk): only root mounts it";
        break;
      }
      // Creates an empty image file and sets its length to bytes before mkfs formats it.
      WriteWholeFile(image, "");
      fs::resize_file(image, bytes);
      const std::string made = mkfs + " " + image + " >/dev/null 2>&1";
      if (std::system(made.c_str()) != 0) why_ = "mkfs.exfat failed";
      // On a loop device (it mounts block devices only), in the foreground
      // ("-d": its debugging output goes to the log).
      argv = {program.c_str(), "-d", loopDevice, path_.c_str(), nullptr};
      break;
    }
  }
  // Any reason found so far stops here, before a pipe or a child is made.
  if (!why_.empty()) return;
  char uidMap[64];
  char gidMap[64];
  // Read before the fork, because inside a fresh user namespace getuid shows the overflow id until
  // the maps are written.
  std::snprintf(uidMap, sizeof uidMap, "0 %u 1", static_cast<unsigned>(::getuid()));
  std::snprintf(gidMap, sizeof gidMap, "0 %u 1", static_cast<unsigned>(::getgid()));
  int toChild[2];
  int fromChild[2];
  // O_CLOEXEC keeps the daemon that the child execs from holding a pipe end, so the parent's read
  // sees end of file once the child ends.
  if (::pipe2(toChild, O_CLOEXEC) != 0) {
    why_ = "no pipe";
    return;
  }
  if (::pipe2(fromChild, O_CLOEXEC) != 0) {
    ::close(toChild[0]);
    ::close(toChild[1]);
    why_ = "no pipe";
    return;
  }
  // Taken before the fork: if the parent dies before prctl runs, no death signal would come, so
  // the child checks getppid and leaves.
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child == 0) {
    // Ends with the test's process, whatever becomes of it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);
    ::close(toChild[1]);
    ::close(fromChild[0]);
    const int commands = toChild[0];
    const int answers = fromChild[1];
    // exFAT gets only a mount namespace, because a fuseblk mount needs real root.
    const char* cannot = EnterNamespaces(kind != Kind::kExFat, uidMap, gidMap);
    if (cannot) {
      Say(answers, cannot);
      ::_exit(0);
    }
    pid_t daemon = -1;
    int loop = -1;
    if (kind == Kind::kExFat) {
      loop = AttachLoop(image.c_str(), loopDevice, sizeof loopDevice);
      if (loop < 0) {
        Say(answers, "no loop device for the image");
        ::_exit(0);
      }
    }
    if (kind == Kind::kTmpfs) {
      if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, tmpfsOptions.c_str()) != 0) {
        Say(answers, "tmpfs could not be mounted");
        ::_exit(0);
      }
    } else {
      daemon = StartDaemon(argv, log.c_str());
      // Polls every 5 ms until the folder is FUSE, the daemon exits or kMountWaitMs passes; 10000
      // ms allows 2000 polls, and waited counts only the sleeps.
      int waited = 0;
      while (daemon > 0 && !IsFuse(path_.c_str()) && waited < static_cast<int>(kMountWaitMs)) {
        // A daemon that exits early is reaped here and counted as a failed mount.
        if (::waitpid(daemon, nullptr, WNOHANG) == daemon) {
          daemon = -1;
          break;
        }
        ::usleep(5000);
        waited += 5;
      }
      if (daemon <= 0 || !IsFuse(path_.c_str())) {
        Say(answers, "the FUSE file system could not be mounted (see its daemon.log)");
        if (daemon > 0) ::kill(daemon, SIGKILL);
        ::_exit(0);
      }
    }
    // Sent only once the mount is up; every failure path above sends its own text instead and
    // exits.
    Say(answers, "1");
    // Commands until the test lets go.
    char command = 0;
    // Each 'r' gets exactly one answer byte and other bytes are ignored; the loop ends at end of
    // file, when the parent closes toChild_.
    while (::read(commands, &command, 1) == 1) {
      if (command == 'r') {
        // A bind remount with MS_RDONLY changes only this mount's read-only flag.
        const bool done = ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                                  nullptr) == 0;
        Say(answers, done ? "1" : "0");
      }
    }
    ::umount2(path_.c_str(), MNT_DETACH);
    if (daemon > 0) {
      ::kill(daemon, SIGTERM);
      ::waitpid(daemon, nullptr, 0);
    }
    if (loop >= 0) ::close(loop);
    ::_exit(0);
  }
  ::close(toChild[0]);
  ::close(fromChild[1]);
  toChild_ = toChild[1];
  fromChild_ = fromChild[0];
  if (child < 0) {
    why_ = "no child process";
    return;
  }
  char answer[256] = {};
  ssize_t n = 0;
  // One read is enough, because the child writes its whole first answer with a single write before
  // anything else.
  do {
    n = ::read(fromChild_, answer, sizeof answer - 1);
  } while (n < 0 && errno == EINTR);
  // Only a single '1' counts, so a text such as "no loop device for the image" becomes why_.
  if (n == 1 && answer[0] == kOk) {
    child_ = child;
    // /proc/PID/root resolves through the child's mount namespace, so this process sees the
    // child's mount under the same folder name.
    path_ = "/proc/" + std::to_string(child) + "/root" + path_;
    return;
  }
  // A read of 0 bytes means the child ended without saying anything.
  why_ = n > 0 ? std::string(answer, static_cast<size_t>(n)) : "the child ended";
  ::close(toChild_);
  toChild_ = -1;
  ::waitpid(child, nullptr, 0);
}

OwnMount::~OwnMount() { End(); }

// Thaw joins the watcher first; closing toChild_ ends the child's command loop, after which it
// unmounts and is reaped. A second call finds every field at -1 and only thaws again.
void OwnMount::End() {
  Thaw();
  if (toChild_ >= 0) ::close(toChild_);
  if (fromChild_ >= 0) ::close(fromChild_);
  toChild_ = fromChild_ = -1;
  if (child_ > 0) ::waitpid(child_, nullptr, 0);
  child_ = -1;
}

// Fails without writing when nothing is mounted; otherwise blocks until the child answers one
// byte.
bool OwnMount::Command(char command) {
  char answer = 0;
  return child_ > 0 && ::write(toChild_, &command, 1) == 1 && ::read(fromChild_, &answer, 1) == 1 &&
         answer == kOk;
}

bool OwnMount::MakeReadOnly() { return Command('r'); }

// Writes 64 KiB blocks until a write fails, then single bytes until the disk takes no more.
void OwnMount::Fill(bool files) {
  const int fd = ::open((path_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) {
    static const std::vector<char> block(64 * 1024, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    // The last few bytes a page holds.
    while (::write(fd, "f", 1) > 0) {
    }
    ::close(fd);
  }
  // Up to 100000 empty files, stopping at the first that cannot be made, e.g. when a tmpfs with
  // nr_inodes has no inode left.
  for (int n = 0; files && n < 100000; ++n) {
    const int more =
        ::open((path_ + "/filler" + std::to_string(n)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC);
    if (more < 0) break;
    ::close(more);
  }
}

// Thaw joins any earlier watcher. Removing .held means WaitHeld sees only a hold made after this
// freeze. The marker is freeze_ or freeze_ + ".all".
void OwnMount::Freeze(bool all, unsigned thawAfterMs) {
  Thaw();
  ::unlink((freeze_ + ".held").c_str());
  WriteWholeFile(all ? freeze_ + ".all" : freeze_, "");
  std::lock_guard lock(mu_);
  frozen_ = true;
  thawedByTimeout_ = false;
  // The thread can wait only once Freeze releases mu_; it returns as soon as Thaw clears frozen_,
  // or else after thawAfterMs it records the timeout and removes both markers.
  watch_ = std::thread([this, thawAfterMs] {
    std::unique_lock lock(mu_);
    if (thawed_.wait_for(lock, std::chrono::milliseconds(thawAfterMs), [&] { return !frozen_; }))
      return;
    thawedByTimeout_ = true;
    ::unlink(freeze_.c_str());
    ::unlink((freeze_ + ".all").c_str());
  });
}

void OwnMount::Thaw() {
  {
    std::lock_guard lock(mu_);
    // Cleared under the lock before notify_all, so the watcher's predicate sees it and the wake-up
    // cannot be missed.
    frozen_ = false;
  }
  thawed_.notify_all();
  if (watch_.joinable()) watch_.join();
  ::unlink(freeze_.c_str());
  ::unlink((freeze_ + ".all").c_str());
}

bool OwnMount::ThawedByTimeout() const {
  std::lock_guard lock(mu_);
  return thawedByTimeout_;
}

// Answers empty when there is no calls file yet, because the rename then fails.
std::string OwnMount::TakeCalls() {
  const std::string calls = freeze_ + ".calls";
  const std::string taken = calls + ".taken";
  // Moved aside first: a line the daemon adds meanwhile goes to a new file.
  if (::rename(calls.c_str(), taken.c_str()) != 0) return {};
  std::string text = ReadWholeFile(taken);
  ::unlink(taken.c_str());
  return text;
}

// The marker file's existence alone carries the setting; on removes it, off deletes it.
void OwnMount::LikeExFat(bool on) {
  if (on) {
    WriteWholeFile(freeze_ + ".exfat", "");
  } else {
    ::unlink((freeze_ + ".exfat").c_str());
  }
}

// Polls for the .held file every 2 ms until it exists or timeoutMs has passed.
bool OwnMount::WaitHeld(unsigned timeoutMs) const {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (::access((freeze_ + ".held").c_str(), F_OK) != 0) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}
