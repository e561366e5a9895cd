// Stopping the local recordings of many panes with one request, as the page
// does it: `panes` live panes of a grid play the main stream of their
// channels (1920 x 1080, 25 frames a second, sent in real time) and record
// it as MP4; after a few seconds one request (MainType 5 SubType 10,
// "Record" false, every pane) stops them all. Per iteration:
//   stop_ms              from the stop request to its reply, the page's
//                        thread's share (goal: under 500 ms for every count,
//                        whatever the load)
//   whole_ms             from the stop request to the last pane's Record 0
//                        event: every file written and closed
//   length_error_frames  the most a file's length lies outside the time it
//                        recorded, in frames (goal: at most 1). A file holds
//                        the device's frames from the first one after its
//                        start to the last one before its stop, each
//                        lasting a frame; those instants lie inside the
//                        start and the stop request, so its length lies
//                        between the span of the device's frames from the
//                        start's reply to the stop request and their span
//                        from the start request to the stop's reply
//   device_lag_frames    the most the simulated device's frames were late at
//                        a request: on a machine too busy for the streams'
//                        threads (they share its cores) a file is that much
//                        shorter or longer than the time on the clock
// The largest figure over the iterations is reported. The player decodes
// each frame and draws none (the grid's drawing has benchmarks of its own).
// Run it pinned to two cores:
//   taskset -c 0,1 build/release/bin/record_bench --benchmark_filter=StopRecordings
#include <benchmark/benchmark.h>
#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/globals.h"
#include "bench/common/bench_device.h"
#include "bench/common/live_frames.h"
#include "platform/sys/path_walk.h"
#include "platform/vavedi/VaVediTestControl.h"
#include "tests/support/control_test_support.h"
#include "tests/support/video_reader.h"
#include "video/preview_dlg.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kProfile =
    R"({"name":"stop-bench","address":"127.0.0.78","port":9000,"userName":"admin",)"
    R"("password":"admin123","deviceInfo":{"ChannelNum":16}})";
constexpr const char* kLogin =
    R"({"MainType":3,"Data":{"IP":"127.0.0.78","Port":9000,"UserName":"admin",)"
    R"("Password":"admin123","Lan":1}})";
constexpr int kRecordSeconds = 4;
constexpr double kFrameMs = 1000.0 / bench::kFps;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::int64_t WallMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The time stamp of the last frame each pane's player took; the device
// stamps its frames by the wall clock they are due at.
std::vector<std::int64_t> DeviceTimes(TestControl& control, int panes) {
  std::vector<std::int64_t> times;
  for (int c = 0; c < panes; ++c) {
    VaVediTestInstanceInfo info{};
    VaVediTestGetInstanceInfo(control->PreviewDlg()->PaneAt(static_cast<size_t>(c))->PlayInstance(),
                              &info);
    times.push_back(static_cast<std::int64_t>(info.lastTimeStampMs));
  }
  return times;
}

// How late the newest of those frames is, in frames.
double LagFrames(const std::vector<std::int64_t>& times, std::int64_t wallMs) {
  double lag = 0;
  for (std::int64_t t : times) lag = std::max(lag, static_cast<double>(wallMs - t) / kFrameMs - 1);
  return lag;
}

// Runs the control's thread for a while: what came is handled every few
// milliseconds (the window layer's clock is the tests' manual one, so its
// waits wait for input only).
void RunFor(TestControl& control, Clock::duration span) {
  const auto until = Clock::now() + span;
  while (Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    control.TakeEvents();
  }
}

// Until `count` Record 0 events came (or a minute passed); false then.
bool WaitRecordEnds(TestControl& control, int count) {
  const auto deadline = Clock::now() + std::chrono::minutes(1);
  int ends = 0;
  while (ends < count && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (const std::string& text : control.TakeEvents()) {
      Json::Value event;
      if (Json::Reader().parse(text, event) && event["SubType"].asInt() == 50002 &&
          event["Data"]["Record"].asInt() == 0)
        ++ends;
    }
  }
  return ends == count;
}

std::string Channels(int panes) {
  std::string list = "[";
  for (int c = 0; c < panes; ++c) list += (c ? "," : "") + std::to_string(c);
  return list + "]";
}

void StopRecordings(benchmark::State& state) {
  const int panes = static_cast<int>(state.range(0));
  const bench::BenchDevice device(kProfile, "kyvideo-stop-bench");
  VaVediTestSetRenderOff(1);
  g_recordPath = u"D:\\Rec";
  g_recFileType = 4;
  double stopMs = 0;
  double wholeMs = 0;
  double lengthError = 0;
  double lag = 0;
  {
    TestControl control;
    const int id = bench::BenchDevice::LogIn(control, kLogin);
    if (id == 0) {
      state.SkipWithError("no login");
      return;
    }
    control.Send(R"({"MainType":62,"SubType":69,"Data":{"Preview":{"showMode":11,)"
                 R"("videoNums":16,"ChannelNum":16,"StreamType":0}}})");
    control.Send(R"({"MainType":32,"SubType":1})");
    const std::string channels = Channels(panes);
    control.Send("{\"MainType\":5,\"SubType\":6,\"Data\":{\"ID\":" + std::to_string(id) +
                 ",\"chnArr\":" + channels + "}}");
    RunFor(control, std::chrono::seconds(1));  // the streams flow
    const std::string start =
        R"({"MainType":5,"SubType":10,"Data":{"Record":true,"chArr":)" + channels + "}}";
    const std::string stop =
        R"({"MainType":5,"SubType":10,"Data":{"Record":false,"chArr":)" + channels + "}}";
    // The first recording loads the video module: not measured.
    control.Send(start);
    RunFor(control, std::chrono::milliseconds(200));
    control.Send(stop);
    if (!WaitRecordEnds(control, panes)) state.SkipWithError("not every file was told whole");
    for (auto _ : state) {
      const std::vector<std::int64_t> beforeStart = DeviceTimes(control, panes);
      const std::int64_t startWall = WallMs();
      control.Send(start);
      const std::vector<std::int64_t> afterStart = DeviceTimes(control, panes);
      RunFor(control, std::chrono::seconds(kRecordSeconds));
      const std::vector<std::int64_t> beforeStop = DeviceTimes(control, panes);
      const std::int64_t stopWall = WallMs();
      const auto stopAt = Clock::now();
      Json::Value reply;
      Json::Reader().parse(control.Send(stop), reply);
      const auto replied = Clock::now();
      const std::vector<std::int64_t> afterStop = DeviceTimes(control, panes);
      if (!WaitRecordEnds(control, panes)) {
        state.SkipWithError("not every file was told whole");
        break;
      }
      const auto whole = Clock::now();
      state.SetIterationTime(Seconds(replied - stopAt));
      stopMs = std::max(stopMs, Seconds(replied - stopAt) * 1e3);
      wholeMs = std::max(wholeMs, Seconds(whole - stopAt) * 1e3);
      lag = std::max({lag, LagFrames(beforeStart, startWall), LagFrames(beforeStop, stopWall)});
      for (Json::ArrayIndex c = 0; c < reply["Data"].size(); ++c) {
        const std::string url = reply["Data"][c]["Url"].asString();
        const std::string file =
            kyplat::MapWindowsPath(std::u16string(url.begin(), url.end())).value_or("");
        const std::optional<video_reader::File> read = video_reader::Read(file);
        if (!read) {
          state.SkipWithError("a file does not play");
          break;
        }
        const double lengthMs = 1000 * (read->seconds > 0 ? read->seconds : read->streamSeconds);
        const auto shortest = static_cast<double>(beforeStop[c] - afterStart[c]);
        const auto longest = static_cast<double>(afterStop[c] - beforeStart[c]);
        lengthError = std::max(
            {lengthError, (shortest - lengthMs) / kFrameMs, (lengthMs - longest) / kFrameMs});
        std::error_code ignored;
        fs::remove(file, ignored);
      }
    }
    control.Send(R"({"MainType":5,"SubType":7,"Data":{"chnArr":)" + channels + "}}");
  }
  state.counters["stop_ms"] = stopMs;
  state.counters["whole_ms"] = wholeMs;
  state.counters["length_error_frames"] = lengthError;
  state.counters["device_lag_frames"] = lag;
  g_recordPath.clear();
  g_recFileType = 0;
}

BENCHMARK(StopRecordings)
    ->ArgName("panes")
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
