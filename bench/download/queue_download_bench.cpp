// Downloads through the control: the page queues a segment (MainType 75
// SubType 87), the queue starts it, the device's notices come back to the
// playback dialog as messages and become the page's progress events, and the
// slot is freed when the file is complete. Same device and segment as
// Download (download_bench.cpp):
//   queue_MBps   the file's bytes over the time from the page's 0 % event to
//                the dialog freeing the slot (the control's share included:
//                the notices posted, taken on the control's thread and
//                turned into events)
//   plain_write_MBps, plain_write_64KiB_MBps, ratio_to_plain_write  as in
//                Download (goal: at least 0.8); medians over the iterations
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/globals.h"
#include "bench/common/bench_device.h"
#include "bench/download/plain_write.h"
#include "platform/sys/path_walk.h"
#include "tests/support/control_test_support.h"
#include "video/playback_dlg.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kProfile =
    R"({"name":"bench","address":"127.0.0.77","port":9000,"userName":"admin",)"
    R"("password":"admin123","deviceInfo":{"ChannelNum":1},)"
    R"("recordings":{"segments":[{"days":["2024-03-05"],"begin":"10:00:00","end":"10:20:00"}],)"
    R"("download":{"width":1280,"height":720,"fps":1,"maxFrames":1200,"bytesPerSecond":0}}})";

constexpr const char* kQueue =
    R"({"MainType":75,"SubType":87,"Data":{"ID":1,"startArr":[{"Index":0,"Chn":0,)"
    R"("Begin":{"Year":2024,"Month":3,"Day":5,"Hour":10},)"
    R"("End":{"Year":2024,"Month":3,"Day":5,"Hour":10,"Minute":20}}]}})";

// One download through the queue: seconds from the page's 0 % event to the
// slot freed, or a negative number; the file's path in *path.
std::string queue;  // kQueue for the logged-in device

double RunQueued(TestControl& control, std::string* path) {
  CPlayBackDlg& dialog = *control->PlaybackDlg();
  if (control.Send(queue) != "0") return -1;
  // The tick, at once.
  ::SendMessageW(dialog.GetSafeHwnd(), WM_TIMER, kTimerDownloadQueue, 0);
  if (!dialog.DownloadRunning()) return -1;
  *path = dialog.DownloadQueue()[0].path;
  Clock::time_point first{};
  bool started = false;
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (Clock::now() < deadline) {
    // The control's thread as the host runs it: asleep until a message
    // comes (every download ends with a notice; the layer's clock is the
    // tests' manual one, so this waits for input only).
    ::MsgWaitForInput(1000);
    kyplat::PumpUntilIdle();
    if (!started) {
      for (const std::string& e : control.events) {
        if (e.find("{\"Index\":0,\"Status\":0}") != std::string::npos) {
          started = true;
          first = Clock::now();
        }
      }
      control.events.clear();
    }
    if (dialog.DownloadQueue()[0].file.used == 0) {
      control.events.clear();
      return started ? std::chrono::duration<double>(Clock::now() - first).count() : -1;
    }
  }
  return -1;
}

void DownloadThroughQueue(benchmark::State& state) {
  const bench::BenchDevice device(kProfile, "kyvideo-queue-bench");
  const fs::path& drive = device.drive();
  g_downloadPath = u"D:\\Bench";
  g_recFileType = 4;
  {
    TestControl control;
    const int id = bench::BenchDevice::LogIn(
        control, R"({"MainType":3,"Data":{"IP":"127.0.0.77","Port":9000,"UserName":"admin",)"
                 R"("Password":"admin123","Lan":1}})");
    if (id == 0) {
      state.SkipWithError("no login");
      return;
    }
    queue = kQueue;
    queue.replace(queue.find("\"ID\":1"), 6, "\"ID\":" + std::to_string(id));
    control.Send(R"({"MainType":62,"SubType":69,"Data":{"Playback":{"videoNums":1}}})");
    std::string windowsPath;
    // The first download has the device encode the segment.
    if (RunQueued(control, &windowsPath) < 0) {
      state.SkipWithError("the download failed");
      return;
    }
    const std::string native =
        kyplat::MapWindowsPath(std::u16string(windowsPath.begin(), windowsPath.end())).value_or("");
    const std::uint64_t fileBytes = fs::file_size(native);
    std::vector<char> content(fileBytes);
    if (std::FILE* f = std::fopen(native.c_str(), "rb")) {
      if (std::fread(content.data(), 1, content.size(), f) != content.size()) content.clear();
      std::fclose(f);
    }
    fs::remove(native);
    bench::PlainWriteRatio figures((drive / "plain.bin").string(), content);
    std::uint64_t bytes = 0;
    for (auto _ : state) {
      const double s = RunQueued(control, &windowsPath);
      if (s < 0) {
        state.SkipWithError("the download failed");
        break;
      }
      state.PauseTiming();
      const std::string file =
          kyplat::MapWindowsPath(std::u16string(windowsPath.begin(), windowsPath.end()))
              .value_or("");
      const auto size = static_cast<double>(fs::file_size(file));
      bytes += fs::file_size(file);
      fs::remove(file);
      figures.Add(size, s);
      state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["file_bytes"] = static_cast<double>(fileBytes);
    figures.Report(state, "queue_MBps");
  }
}
BENCHMARK(DownloadThroughQueue)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
