// Downloads from the simulated device: the device reads a recorded segment
// (encoded once, as it recorded it once) and transfers it, unpaced, through
// its download thread into an MP4 file under a temporary name, with progress
// notices to the callback, and renames it when complete.
//   Download        one whole download, from the start call to the notice
//                   that the file is complete; bytes are the file's bytes
//   plain_write_*   the same bytes written with one plain write() loop of
//                   64 KiB blocks into a new file (open, loop, close)
// ratio_to_plain_write is the download's bytes per second over the plain
// loop's (goal: at least 0.8).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/daded/DaDedTestControl.h"

namespace {

namespace fs = std::filesystem;

struct Done {
  std::mutex mu;
  std::condition_variable cv;
  int code = 0;
};

int OnNotice(int code, int, int, void* user) {
  auto* d = static_cast<Done*>(user);
  if (code != DADED_DOWNLOAD_DONE && code != DADED_DOWNLOAD_FAILED) return 1;
  std::lock_guard lock(d->mu);
  d->code = code;
  d->cv.notify_all();
  return 1;
}

void OnStatus(int, void*) {}

// The device: one channel, ten minutes recorded, files of 640 x 360 at two
// frames a second (1200 frames), an unlimited transfer rate.
constexpr const char* kProfile =
    R"({"name":"bench","address":"127.0.0.77","port":9000,"userName":"admin",)"
    R"("password":"admin123","deviceInfo":{"ChannelNum":1},)"
    R"("recordings":{"segments":[{"days":["2024-03-05"],"begin":"10:00:00","end":"10:10:00"}],)"
    R"("download":{"width":640,"height":360,"fps":2,"maxFrames":1200,"bytesPerSecond":1000000000}}})";

bool RunDownload(DaDedHandle login, const std::string& path) {
  DaDedRecordSegment segment{};
  segment.begin = DaDedSdkTime{2024, 3, 5, 10, 0, 0, 0};
  segment.end = DaDedSdkTime{2024, 3, 5, 10, 10, 0, 0};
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
  if (h == 0) return false;
  std::unique_lock lock(done.mu);
  done.cv.wait_for(lock, std::chrono::seconds(60), [&] { return done.code != 0; });
  const bool ok = done.code == DADED_DOWNLOAD_DONE;
  lock.unlock();
  DaDedStopDownloadRecord(&h);
  return ok;
}

double PlainWriteSeconds(const std::string& path, std::uint64_t bytes) {
  static std::vector<char> block(64 * 1024, 'k');
  const auto start = std::chrono::steady_clock::now();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  for (std::uint64_t left = bytes; left > 0 && fd >= 0;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
    if (::write(fd, block.data(), n) != static_cast<ssize_t>(n)) break;
    left -= n;
  }
  if (fd >= 0) ::close(fd);
  const double s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  fs::remove(path);
  return s;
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
  const std::string path = (dir / "CH01_bench.mp4").string();
  // The first download has the device encode the segment.
  if (!RunDownload(handle, path)) {
    state.SkipWithError("the download failed");
    return;
  }
  const std::uint64_t fileBytes = fs::file_size(path);
  double downloadSeconds = 0, plainSeconds = 0;
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    fs::remove(path);
    const auto start = std::chrono::steady_clock::now();
    if (!RunDownload(handle, path)) {
      state.SkipWithError("the download failed");
      break;
    }
    downloadSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    bytes += fs::file_size(path);
    state.PauseTiming();
    plainSeconds += PlainWriteSeconds((dir / "plain.bin").string(), fileBytes);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  const double n = static_cast<double>(state.iterations());
  state.counters["file_bytes"] = static_cast<double>(fileBytes);
  state.counters["download_MBps"] = bytes / downloadSeconds / 1e6;
  state.counters["plain_write_MBps"] = fileBytes * n / plainSeconds / 1e6;
  state.counters["ratio_to_plain_write"] = (bytes / downloadSeconds) / (fileBytes * n / plainSeconds);
  fs::remove_all(dir);
  DaDedConnectionStop(&handle);
  DaDedRelease();
  DaDedTestReset();
}
BENCHMARK(Download)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
