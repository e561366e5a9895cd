// Downloads from the simulated device: the device reads a recorded segment
// (encoded once, as it recorded it once) and transfers it, unpaced, through
// its download thread into an MP4 file under a temporary name, with progress
// notices to the callback, and renames it when complete.
//   download_MBps   the file's bytes over the time from the download's first
//                   notice (0 %) to its last (the file is complete under its
//                   name): the transfer as the device's callback sees it
//   end_to_end_MBps the same bytes over the time from the start call to the
//                   end of the wait for the last notice (thread start and
//                   the waiter's wake-up included)
//   plain_write_MBps the same bytes (the file's content, from memory) written
//                   into a new file of the same folder with one plain write()
//                   loop of 1 MiB blocks (open, loop, fdatasync, close: both
//                   sides put the data on the disk; each side starts with
//                   the folder empty)
//   plain_write_64KiB_MBps the same with 64 KiB blocks (a slower baseline)
// ratio_to_plain_write is download_MBps over plain_write_MBps (goal: at
// least 0.8). Every figure is the median over the iterations, each of which
// runs the download and then the plain loops: the machine is shared, and a
// download and its baselines see the same load. Run with
// --benchmark_repetitions=N for medians over runs too.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "bench/download/plain_write.h"
#include "platform/daded/DaDedTestControl.h"
#include "platform/sys/drives.h"

namespace {

namespace fs = std::filesystem;

struct Done {
  std::mutex mu;
  std::condition_variable cv;
  int code = 0;
  std::chrono::steady_clock::time_point first;  // the transfer's first notice (0 %)
  std::chrono::steady_clock::time_point last;   // the notice that the file is complete
};

int OnNotice(int code, int value, int, void* user) {
  auto* d = static_cast<Done*>(user);
  const auto now = std::chrono::steady_clock::now();
  if (code == DADED_DOWNLOAD_PROGRESS && value == 0) d->first = now;
  if (code != DADED_DOWNLOAD_DONE && code != DADED_DOWNLOAD_FAILED) return 1;
  std::lock_guard lock(d->mu);
  d->last = now;
  d->code = code;
  d->cv.notify_all();
  return 1;
}

void OnStatus(int, void*) {}

// The device: one channel, twenty minutes recorded, files of 1280 x 720 at
// one frame a second (1200 frames), an unlimited transfer rate.
constexpr const char* kProfile =
    R"({"name":"bench","address":"127.0.0.77","port":9000,"userName":"admin",)"
    R"("password":"admin123","deviceInfo":{"ChannelNum":1},)"
    R"("recordings":{"segments":[{"days":["2024-03-05"],"begin":"10:00:00","end":"10:20:00"}],)"
    R"("download":{"width":1280,"height":720,"fps":1,"maxFrames":1200,"bytesPerSecond":0}}})";

// Seconds from the first to the last notice of a download that completed, or
// a negative number.
double RunDownload(DaDedHandle login, const std::string& path) {
  DaDedRecordSegment segment{};
  segment.begin = DaDedSdkTime{2024, 3, 5, 10, 0, 0, 0};
  segment.end = DaDedSdkTime{2024, 3, 5, 10, 20, 0, 0};
  DaDedDownloadFileBlock block{};
  std::snprintf(block.path, sizeof block.path, "%s", path.c_str());
  block.one = 1;
  Done done;
  DaDedDownloadStartInfo info{};
  info.segment = &segment;
  info.fileBlock = &block;
  info.one = 1;
  info.callback = OnNotice;
  info.user = &done;
  DaDedHandle h = DaDedStartNewDownloadRecordEx(login, &info);
  if (h == 0) return -1;
  std::unique_lock lock(done.mu);
  done.cv.wait_for(lock, std::chrono::seconds(60), [&] { return done.code != 0; });
  const bool ok = done.code == DADED_DOWNLOAD_DONE;
  lock.unlock();
  DaDedStopDownloadRecord(&h);
  return ok ? std::chrono::duration<double>(done.last - done.first).count() : -1;
}

void Download(benchmark::State& state) {
  DaDedTestReset();
  DaDedInit();
  DaDedTestAddProfile(kProfile, nullptr, 0);
  DaDedConnectionStartInfo login{};
  login.address = "127.0.0.77";
  login.port = 9000;
  login.userName = "admin";
  login.password = "admin123";
  login.statusCallback = OnStatus;
  DaDedHandle handle = DaDedConnectionStartEx(&login);
  DaDedTestWaitIdle(handle, 10000);
  const fs::path dir = fs::temp_directory_path() / ("kyvideo-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The device writes to a Windows path: drive D: is the folder.
  kyplat::SetDriveTable({{u'D', DRIVE_FIXED, dir.string()}});
  const std::string windowsPath = "D:\\CH01_bench.mp4";
  const std::string path = (dir / "CH01_bench.mp4").string();
  // The first download has the device encode the segment.
  if (RunDownload(handle, windowsPath) < 0) {
    state.SkipWithError("the download failed");
    return;
  }
  const std::uint64_t fileBytes = fs::file_size(path);
  std::vector<char> content(fileBytes);
  {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr || std::fread(content.data(), 1, content.size(), f) != content.size()) {
      state.SkipWithError("the file cannot be read");
      return;
    }
    std::fclose(f);
  }
  fs::remove(path);
  std::vector<double> endToEnd;
  bench::PlainWriteRatio figures((dir / "plain.bin").string(), content);
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double transfer = RunDownload(handle, windowsPath);
    if (transfer < 0) {
      state.SkipWithError("the download failed");
      break;
    }
    const double whole =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    const auto size = static_cast<double>(fs::file_size(path));
    bytes += fs::file_size(path);
    fs::remove(path);
    figures.Add(size, transfer);
    endToEnd.push_back(size / whole / 1e6);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["file_bytes"] = static_cast<double>(fileBytes);
  state.counters["end_to_end_MBps"] = bench::Median(endToEnd);
  figures.Report(state, "download_MBps");
  kyplat::ResetDriveTable();
  fs::remove_all(dir);
  DaDedConnectionStop(&handle);
  DaDedRelease();
  DaDedTestReset();
}
BENCHMARK(Download)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
