// Local recording of live video: what it costs the stream's thread, which
// hands each frame to the player, and what the recording's own thread spends
// to draw, encode and write each frame of a video file.
//
// Each iteration hands one second of one channel (25 frames) to a live play
// instance that records, then waits until the recording has written them.
// Read the results against each other:
//   cpu_ns_per_frame      the stream thread's CPU per frame handed to the
//                         player (VaVediInputNetFrame); with a video
//                         recording it must stay near the one without: the
//                         frame's header is queued, nothing is encoded there
//   record_ns_per_frame   the rest of the process's CPU per frame: the
//                         recording's thread (the player's rendering is off)
//   core_share_25fps      the share of one core one recording pane takes at
//                         25 frames per second
// Arguments: file (0 none, 1 the player's own frames, 2 AVI, 3 MP4) and the
// picture size (1920 x 1080 main stream, 704 x 576 sub stream).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/bench_clock.h"
#include "bench/common/live_frames.h"
#include "platform/sim/sim_frame.h"
#include "platform/sys/drives.h"
#include "platform/vavedi/VaVediTestControl.h"

namespace {

using bench::kFps;

const char* const kNames[] = {nullptr, "D:\\rec.264", "D:\\rec.avi", "D:\\rec.mp4"};

void Record(benchmark::State& state) {
  const auto file = static_cast<std::size_t>(state.range(0));
  const int width = static_cast<int>(state.range(1));
  const int height = width == 1920 ? 1080 : 576;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("record_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  kyplat::SetDriveTable({{u'D', DRIVE_FIXED, folder.string()}});
  VaVediTestReset();
  VaVediInitPlayLib(0, 0, "/tmp/");
  VaVediTestSetRenderOff(1);  // the frames are decoded and counted, not drawn
  const VaVediHandle instance = VaVediCreatePlayInstance(VAVEDI_KIND_LIVE);
  VaVediStartPlay(instance);
  if (kNames[file] && VaVediStartlocalrecord(instance, kNames[file], 0, 1) != 0)
    state.SkipWithError("the recording could not start");

  std::uint32_t frameNumber = 0;
  std::int64_t streamCpu = 0;
  std::int64_t frames = 0;
  const std::int64_t processCpu = bench::ProcessCpuNs();
  for (auto _ : state) {
    state.PauseTiming();
    const auto second = bench::OneSecond(0, width, height, frameNumber);
    frameNumber += kFps;
    state.ResumeTiming();
    const std::int64_t cpu = bench::ThreadCpuNs();
    for (const auto& frame : second) {
      benchmark::DoNotOptimize(
          VaVediInputNetFrame(instance, frame.data(), static_cast<unsigned>(frame.size())));
    }
    streamCpu += bench::ThreadCpuNs() - cpu;
    frames += kFps;
    if (VaVediTestWaitRecordWritten(instance, 60000) != 1) state.SkipWithError("stalled");
  }
  const double total = static_cast<double>(bench::ProcessCpuNs() - processCpu);
  const double perFrame =
      static_cast<double>(streamCpu) / static_cast<double>(std::max<std::int64_t>(frames, 1));
  const double recordPerFrame = (total - static_cast<double>(streamCpu)) /
                                static_cast<double>(std::max<std::int64_t>(frames, 1));
  state.counters["cpu_ns_per_frame"] = perFrame;
  state.counters["record_ns_per_frame"] = recordPerFrame;
  state.counters["core_share_25fps"] = recordPerFrame * kFps * 1e-9;
  if (kNames[file]) {
    std::uint64_t out1 = 0;
    std::uint64_t out2 = 0;
    VaVediStoplocalrecord(instance, &out1, &out2);
  }
  VaVediDestroyPlayInstance(instance);
  VaVediDeinitPlayLib();
  VaVediTestReset();
  kyplat::ResetDriveTable();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

BENCHMARK(Record)
    ->ArgNames({"file", "width"})
    ->ArgsProduct({{0, 1, 2, 3}, {704, 1920}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
