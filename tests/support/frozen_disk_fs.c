// A disk that stops answering, for tests: a FUSE file system that passes
// everything through to a folder, except that while the file FREEZE exists
// every write, flush (a close) and sync waits (and, while FREEZE.all
// exists, every call), as on a network share gone or a disk that hangs. The
// first call held makes FREEZE.held, so that a test knows a writer is stuck.
// Each sync of a file or a folder and each rename is told, a line each, in
// FREEZE.calls ("fsync PATH", "fdatasync PATH", "fsyncdir PATH",
// "rename FROM TO"). While FREEZE.exfat exists it has, as exFAT through FUSE
// has, neither hard links nor a rename that refuses to replace.
//
//   frozen_disk_fs FOLDER FREEZE MOUNTPOINT [FUSE options]
//
// It stays in the foreground until it is unmounted or ended.
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

static int g_root = -1;
static char g_freeze[PATH_MAX];
static char g_freezeAll[PATH_MAX];
static char g_held[PATH_MAX];
static char g_calls[PATH_MAX];
static char g_exfat[PATH_MAX];

static int Exists(const char* file) { return access(file, F_OK) == 0; }

// Waits while the calls of that kind are held.
static void WaitWhileHeld(int write) {
  const struct timespec tick = {0, 5 * 1000 * 1000};
  int said = 0;
  while ((write && Exists(g_freeze)) || Exists(g_freezeAll)) {
    if (!said) {
      close(open(g_held, O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
      said = 1;
    }
    nanosleep(&tick, NULL);
  }
}

// One line of FREEZE.calls.
static void Tell(const char* what, const char* path, const char* to) {
  char line[2 * PATH_MAX + 32];
  const int n = snprintf(line, sizeof line, "%s %s%s%s\n", what, path, to ? " " : "", to ? to : "");
  const int fd = open(g_calls, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (n > 0 && write(fd, line, (size_t)n) != n) {
  }
  close(fd);
}

// The path inside the folder.
static const char* In(const char* path) { return path[1] ? path + 1 : "."; }

static int Result(int ok) { return ok ? 0 : -errno; }

static void* Init(struct fuse_conn_info* conn, struct fuse_config* cfg) {
  (void)conn;
  cfg->use_ino = 1;
  cfg->hard_remove = 1;
  cfg->entry_timeout = 0;
  cfg->attr_timeout = 0;
  cfg->negative_timeout = 0;
  return NULL;
}

static int GetAttr(const char* path, struct stat* st, struct fuse_file_info* fi) {
  WaitWhileHeld(0);
  if (fi) return Result(fstat((int)fi->fh, st) == 0);
  return Result(fstatat(g_root, In(path), st, AT_SYMLINK_NOFOLLOW) == 0);
}

static int ReadLink(const char* path, char* buffer, size_t size) {
  WaitWhileHeld(0);
  const ssize_t n = readlinkat(g_root, In(path), buffer, size - 1);
  if (n < 0) return -errno;
  buffer[n] = '\0';
  return 0;
}

static int MakeNode(const char* path, mode_t mode, dev_t dev) {
  WaitWhileHeld(0);
  return Result(mknodat(g_root, In(path), mode, dev) == 0);
}

static int MakeDir(const char* path, mode_t mode) {
  WaitWhileHeld(0);
  return Result(mkdirat(g_root, In(path), mode) == 0);
}

static int Unlink(const char* path) {
  WaitWhileHeld(0);
  return Result(unlinkat(g_root, In(path), 0) == 0);
}

static int RemoveDir(const char* path) {
  WaitWhileHeld(0);
  return Result(unlinkat(g_root, In(path), AT_REMOVEDIR) == 0);
}

static int SymLink(const char* target, const char* path) {
  WaitWhileHeld(0);
  return Result(symlinkat(target, g_root, In(path)) == 0);
}

static int Rename(const char* from, const char* to, unsigned int flags) {
  WaitWhileHeld(0);
  if (flags != 0 && Exists(g_exfat)) return -EINVAL;
  const int result = Result(renameat2(g_root, In(from), g_root, In(to), flags) == 0);
  if (result == 0) Tell("rename", from, to);
  return result;
}

static int Link(const char* from, const char* to) {
  WaitWhileHeld(0);
  if (Exists(g_exfat)) return -EPERM;
  return Result(linkat(g_root, In(from), g_root, In(to), 0) == 0);
}

static int ChangeMode(const char* path, mode_t mode, struct fuse_file_info* fi) {
  WaitWhileHeld(0);
  if (fi) return Result(fchmod((int)fi->fh, mode) == 0);
  return Result(fchmodat(g_root, In(path), mode, 0) == 0);
}

static int ChangeOwner(const char* path, uid_t uid, gid_t gid, struct fuse_file_info* fi) {
  WaitWhileHeld(0);
  if (fi) return Result(fchown((int)fi->fh, uid, gid) == 0);
  return Result(fchownat(g_root, In(path), uid, gid, AT_SYMLINK_NOFOLLOW) == 0);
}

static int Truncate(const char* path, off_t size, struct fuse_file_info* fi) {
  WaitWhileHeld(1);
  if (fi) return Result(ftruncate((int)fi->fh, size) == 0);
  const int fd = openat(g_root, In(path), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return -errno;
  const int result = Result(ftruncate(fd, size) == 0);
  close(fd);
  return result;
}

static int Open(const char* path, struct fuse_file_info* fi) {
  WaitWhileHeld(0);
  const int fd = openat(g_root, In(path), (fi->flags & ~O_NOFOLLOW) | O_CLOEXEC);
  if (fd < 0) return -errno;
  fi->fh = (uint64_t)fd;
  return 0;
}

static int Create(const char* path, mode_t mode, struct fuse_file_info* fi) {
  WaitWhileHeld(0);
  const int fd = openat(g_root, In(path), fi->flags | O_CREAT | O_CLOEXEC, mode);
  if (fd < 0) return -errno;
  fi->fh = (uint64_t)fd;
  return 0;
}

static int Read(const char* path, char* buffer, size_t size, off_t at, struct fuse_file_info* fi) {
  (void)path;
  WaitWhileHeld(0);
  const ssize_t n = pread((int)fi->fh, buffer, size, at);
  return n < 0 ? -errno : (int)n;
}

static int Write(const char* path, const char* buffer, size_t size, off_t at,
                 struct fuse_file_info* fi) {
  (void)path;
  WaitWhileHeld(1);
  const ssize_t n = pwrite((int)fi->fh, buffer, size, at);
  return n < 0 ? -errno : (int)n;
}

static int StatFs(const char* path, struct statvfs* st) {
  (void)path;
  WaitWhileHeld(0);
  return Result(fstatvfs(g_root, st) == 0);
}

// Every close of a descriptor: it waits as a write does (a network file
// system writes what it held back then).
static int Flush(const char* path, struct fuse_file_info* fi) {
  (void)path;
  (void)fi;
  WaitWhileHeld(1);
  return 0;
}

static int Release(const char* path, struct fuse_file_info* fi) {
  (void)path;
  close((int)fi->fh);
  return 0;
}

static int Sync(const char* path, int dataOnly, struct fuse_file_info* fi) {
  WaitWhileHeld(1);
  const int result = Result((dataOnly ? fdatasync((int)fi->fh) : fsync((int)fi->fh)) == 0);
  if (result == 0) Tell(dataOnly ? "fdatasync" : "fsync", path ? path : "?", NULL);
  return result;
}

// The attributes of a name, through a descriptor of its own (user
// attributes are not kept on links).
static int AtPath(const char* path) {
  return openat(g_root, In(path), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
}

static int SetXattr(const char* path, const char* name, const char* value, size_t size, int flags) {
  WaitWhileHeld(1);
  const int fd = AtPath(path);
  if (fd < 0) return -errno;
  const int result = Result(fsetxattr(fd, name, value, size, flags) == 0);
  close(fd);
  return result;
}

static int GetXattr(const char* path, const char* name, char* value, size_t size) {
  WaitWhileHeld(0);
  const int fd = AtPath(path);
  if (fd < 0) return -errno;
  const ssize_t n = fgetxattr(fd, name, value, size);
  const int result = n < 0 ? -errno : (int)n;
  close(fd);
  return result;
}

static int ListXattr(const char* path, char* list, size_t size) {
  WaitWhileHeld(0);
  const int fd = AtPath(path);
  if (fd < 0) return -errno;
  const ssize_t n = flistxattr(fd, list, size);
  const int result = n < 0 ? -errno : (int)n;
  close(fd);
  return result;
}

static int RemoveXattr(const char* path, const char* name) {
  WaitWhileHeld(1);
  const int fd = AtPath(path);
  if (fd < 0) return -errno;
  const int result = Result(fremovexattr(fd, name) == 0);
  close(fd);
  return result;
}

static int OpenDir(const char* path, struct fuse_file_info* fi) {
  WaitWhileHeld(0);
  const int fd = openat(g_root, In(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -errno;
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return -errno;
  }
  fi->fh = (uint64_t)(uintptr_t)dir;
  return 0;
}

static int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t at,
                   struct fuse_file_info* fi, enum fuse_readdir_flags flags) {
  (void)path;
  (void)at;
  (void)flags;
  WaitWhileHeld(0);
  DIR* dir = (DIR*)(uintptr_t)fi->fh;
  rewinddir(dir);
  for (struct dirent* entry; (entry = readdir(dir)) != NULL;) {
    struct stat st;
    memset(&st, 0, sizeof st);
    st.st_ino = entry->d_ino;
    st.st_mode = (mode_t)(entry->d_type << 12);
    if (fill(buffer, entry->d_name, &st, 0, 0)) break;
  }
  return 0;
}

static int SyncDir(const char* path, int dataOnly, struct fuse_file_info* fi) {
  (void)dataOnly;
  WaitWhileHeld(1);
  const int result = Result(fsync(dirfd((DIR*)(uintptr_t)fi->fh)) == 0);
  if (result == 0) Tell("fsyncdir", path ? path : "?", NULL);
  return result;
}

static int ReleaseDir(const char* path, struct fuse_file_info* fi) {
  (void)path;
  closedir((DIR*)(uintptr_t)fi->fh);
  return 0;
}

static int SetTimes(const char* path, const struct timespec times[2], struct fuse_file_info* fi) {
  WaitWhileHeld(0);
  if (fi) return Result(futimens((int)fi->fh, times) == 0);
  return Result(utimensat(g_root, In(path), times, AT_SYMLINK_NOFOLLOW) == 0);
}

static const struct fuse_operations kOperations = {
    .getattr = GetAttr,
    .readlink = ReadLink,
    .mknod = MakeNode,
    .mkdir = MakeDir,
    .unlink = Unlink,
    .rmdir = RemoveDir,
    .symlink = SymLink,
    .rename = Rename,
    .link = Link,
    .chmod = ChangeMode,
    .chown = ChangeOwner,
    .truncate = Truncate,
    .open = Open,
    .read = Read,
    .write = Write,
    .statfs = StatFs,
    .flush = Flush,
    .release = Release,
    .fsync = Sync,
    .setxattr = SetXattr,
    .getxattr = GetXattr,
    .listxattr = ListXattr,
    .removexattr = RemoveXattr,
    .opendir = OpenDir,
    .readdir = ReadDir,
    .releasedir = ReleaseDir,
    .fsyncdir = SyncDir,
    .init = Init,
    .create = Create,
    .utimens = SetTimes,
};

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: %s FOLDER FREEZE MOUNTPOINT [FUSE options]\n", argv[0]);
    return 2;
  }
  g_root = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (g_root < 0) {
    perror(argv[1]);
    return 1;
  }
  snprintf(g_freeze, sizeof g_freeze, "%s", argv[2]);
  snprintf(g_freezeAll, sizeof g_freezeAll, "%s.all", argv[2]);
  snprintf(g_held, sizeof g_held, "%s.held", argv[2]);
  snprintf(g_calls, sizeof g_calls, "%s.calls", argv[2]);
  snprintf(g_exfat, sizeof g_exfat, "%s.exfat", argv[2]);
  // The program's name, then the mount point and the options, in the
  // foreground.
  char** args = calloc((size_t)argc + 2, sizeof *args);
  if (!args) return 1;
  int n = 0;
  args[n++] = argv[0];
  args[n++] = "-f";
  for (int i = 3; i < argc; ++i) args[n++] = argv[i];
  const int result = fuse_main(n, args, &kOperations, NULL);
  free(args);
  return result;
}
