// Making a snapshot file in a folder that already holds many, as a pane does
// for each snapshot: the name is looked at (GetFileAttributesW), then the
// file is made new (CreateNewFile) and closed. The folder
// "D:\Cap\Preview\127.0.0.1\20240305" holds 0, 20,000, 200,000 or
// 1,100,000 files of snapshot-style names (the last more than any size at
// which a folder might no longer be kept); each creation adds one more.
//   create_us      wall time of one look and creation, the folder's names
//                  already known (goal: every size at most twice the time of
//                  an empty folder)
//   reads          folder reads per creation, the names already known
//                  (goal: 0)
//   create_cpu_us  the process's CPU time of the same
//   first_us       the first creation after the names were forgotten: the
//                  one that reads the folder
//   plain_us       the kernel's own share, for comparison: a look at the
//                  name and a creation of a new file in the open folder
//                  (fstatat, openat with O_CREAT | O_EXCL, close), which
//                  grows with the folder on its own (ext4 here)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/common/bench_clock.h"
#include "platform/sys/folder_names.h"
#include "platform/sys/new_file.h"
#include "platform/sys/path_walk.h"
#include "platform/sys/utf16.h"

namespace {

namespace fs = std::filesystem;

constexpr char16_t kFolder[] = u"D:\\Cap\\Preview\\127.0.0.1\\20240305\\";

// "CH03" and a time of day, then a serial: the names snapshots take.
std::string SnapshotName(const char* channel, long serial) {
  char name[64];
  std::snprintf(name, sizeof name, "%s%02ld%02ld%02ld_%ld.jpg", channel, serial / 3600 % 24,
                serial / 60 % 60, serial % 60, serial);
  return name;
}

// One snapshot: the name looked at, then made; false when it failed.
bool MakeSnapshot(long serial) {
  const std::u16string path = kFolder + kyplat::Utf8ToUtf16(SnapshotName("CH01", serial));
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  kyplat::NewFile file = kyplat::CreateNewFile(path);
  return file.status() == kyplat::NewFile::Status::kCreated;
}

void BM_CreateSnapshot(benchmark::State& state) {
  const long entries = state.range(0);
  std::string root = (fs::temp_directory_path() / "ky_create_bench_XXXXXX").string();
  if (!::mkdtemp(root.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const fs::path folder = fs::path(root) / "d/Cap/Preview/127.0.0.1/20240305";
  fs::create_directories(folder);
  for (long i = 0; i < entries; ++i) {
    const int fd = ::open((folder / SnapshotName("CH03", i)).c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
  }
  kyplat::SetDriveTable({{u'D', DRIVE_FIXED, root + "/d"}});
  kyplat::ForgetFolderNames();

  long serial = 0;
  const bench::Span first;
  bool ok = MakeSnapshot(serial++);
  const double firstSeconds = first.WallSeconds();

  const uint64_t reads = kyplat::FolderNameReads();
  const bench::Span measured;
  for (auto _ : state) ok = MakeSnapshot(serial++) && ok;
  const double iterations = static_cast<double>(state.iterations());
  state.counters["create_us"] = measured.WallSeconds() * 1e6 / iterations;
  state.counters["reads"] = static_cast<double>(kyplat::FolderNameReads() - reads) / iterations;
  state.counters["create_cpu_us"] = measured.CpuSeconds() * 1e6 / iterations;
  state.counters["first_us"] = firstSeconds * 1e6;

  const int dir = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  const bench::Span plain;
  for (long i = 0; i < state.iterations(); ++i) {
    const std::string name = SnapshotName("CH02", i);
    struct stat st {};
    ok = ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && ok;
    const int fd = ::openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    ok = fd >= 0 && ok;
    if (fd >= 0) ::close(fd);
  }
  state.counters["plain_us"] = plain.WallSeconds() * 1e6 / iterations;
  if (dir >= 0) ::close(dir);
  if (!ok) state.SkipWithError("a snapshot file was not made");

  kyplat::ResetDriveTable();
  kyplat::ForgetFolderNames();
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

BENCHMARK(BM_CreateSnapshot)
    ->Arg(0)
    ->Arg(20000)
    ->Arg(200000)
    ->Arg(1100000)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000);

}  // namespace
