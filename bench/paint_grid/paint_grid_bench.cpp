// The live grid's painting: 36 panes of a 1280 x 720 control, each showing
// its channel at 25 frames per second through the simulated device and
// player, rendering on. Figures are CPU time, not wall time (the machine is
// shared):
//   Live36x25    core_share: CPU seconds the whole process spends per second
//                of video (stream threads, render threads, the control's
//                thread with its timers and paints); control_share: the
//                control's thread alone. Baseline, in turns with it: the
//                same second with the player taking and decoding every
//                frame but drawing none (baseline_core_share); paint_share
//                is what drawing adds
//   GridRepaint  the control's thread repainting the whole grid (every pane
//                and its picture window), as on opening the grid:
//                cpu_ms_per_repaint
#include <benchmark/benchmark.h>
#include <json/json.h>

#include <string>

#include "base/device_connection_table.h"
#include "bench/common/bench_clock.h"
#include "platform/daded/DaDedTestControl.h"
#include "platform/vavedi/VaVediTestControl.h"
#include "tests/support/control_test_support.h"
#include "video/preview_dlg.h"

namespace {

constexpr int kPanes = 36;
constexpr int kFps = 25;
constexpr unsigned kWaitMs = 60000;

class PaintGrid : public benchmark::Fixture {
 public:
  void SetUp(const benchmark::State&) override {
    VaVediTestReset();
    DaDedTestReset();
    VaVediInitPlayLib(0, 0, "/tmp/");
    DaDedInit();
    DaDedTestSetManualPacing(1);  // the benchmark steps the streams, 25 frames a second
    DaDedTestAddProfile(R"({"name":"nvr36","address":"127.0.0.36","port":9000,"userName":"admin",)"
                        R"("password":"admin123","deviceInfo":{"ChannelNum":36}})",
                        nullptr, 0);
    control_ = std::make_unique<TestControl>(1280, 720);
    Json::Value root;
    Json::Reader().parse(control_->Send(R"({"MainType":3,"Data":{"IP":"127.0.0.36","Port":9000,)"
                                        R"("UserName":"admin","Password":"admin123","Lan":1}})"),
                         root);
    const int deviceId = root["Data"]["DeviceID"].asInt();
    if (auto connection = GetDeviceConnectionTable().FindById(deviceId))
      DaDedTestWaitIdle(connection->LoginHandle(), kWaitMs);
    control_->Send(R"({"MainType":62,"SubType":69,"Data":{"Playback":{},"Preview":)"
                   R"({"showMode":14,"videoNums":36,"ChannelNum":36}}})");
    control_->Send(R"({"MainType":32,"SubType":1})");
    std::string channels = "[";
    for (int i = 0; i < kPanes; ++i) channels += (i ? "," : "") + std::to_string(i);
    control_->Send(R"({"MainType":5,"SubType":6,"Data":{"ID":)" + std::to_string(deviceId) +
                   R"(,"chnArr":)" + channels + "]}}");
    control_->TakeEvents();
    ready_ = Grid().PanesPerPage() == kPanes;
    for (int i = 0; i < kPanes; ++i) {
      CBasicVideoDlg* pane = Grid().PaneAt(static_cast<size_t>(i));
      ready_ = ready_ && pane && pane->HasStream();
    }
    shown_ = 0;
  }

  void TearDown(const benchmark::State&) override {
    control_.reset();
    GetDeviceConnectionTable().Clear();
    DaDedRelease();
    VaVediDeinitPlayLib();
    DaDedTestReset();
    VaVediTestReset();
  }

 protected:
  CPreViewDlg& Grid() { return *(*control_)->PreviewDlg(); }

  // One second of video on every pane, a frame of each pane every 40 ms of
  // the control's clock, each shown before the next; the control's thread
  // runs what fell due in between.
  bool OneSecond() {
    for (int f = 0; f < kFps; ++f) {
      ++shown_;
      for (int i = 0; i < kPanes; ++i) {
        CBasicVideoDlg* pane = Grid().PaneAt(static_cast<size_t>(i));
        if (DaDedTestStepStreams(pane->PreviewHandle(), 1) != 1) return false;
      }
      for (int i = 0; i < kPanes; ++i) {
        CBasicVideoDlg* pane = Grid().PaneAt(static_cast<size_t>(i));
        if (DaDedTestWaitIdle(pane->PreviewHandle(), kWaitMs) != 1) return false;
        if (VaVediTestWaitFramesDone(pane->PlayInstance(), shown_, kWaitMs) != 1) return false;
      }
      kyplat::AdvanceClock(1000 / kFps);
      kyplat::PumpUntilIdle();
    }
    return true;
  }

  std::unique_ptr<TestControl> control_;
  bool ready_ = false;
  std::uint64_t shown_ = 0;
};

BENCHMARK_DEFINE_F(PaintGrid, Live36x25)(benchmark::State& state) {
  if (!ready_ || !OneSecond()) {  // the first second warms up
    state.SkipWithError("the grid could not show its 36 streams");
    return;
  }
  double cpu = 0;
  double control = 0;
  double baseline = 0;
  for (auto _ : state) {
    bench::Span span;
    const std::int64_t thread = bench::ThreadCpuNs();
    if (!OneSecond()) {
      state.SkipWithError("a pane did not show its frames");
      return;
    }
    control += static_cast<double>(bench::ThreadCpuNs() - thread) * 1e-9;
    cpu += span.CpuSeconds();
    VaVediTestSetRenderOff(1);
    bench::Span bare;
    const bool shown = OneSecond();
    baseline += bare.CpuSeconds();
    VaVediTestSetRenderOff(0);
    if (!shown) {
      state.SkipWithError("a pane did not take its frames");
      return;
    }
  }
  const auto seconds = static_cast<double>(state.iterations());
  state.counters["core_share"] = cpu / seconds;
  state.counters["control_share"] = control / seconds;
  state.counters["baseline_core_share"] = baseline / seconds;
  state.counters["paint_share"] = (cpu - baseline) / seconds;
}
BENCHMARK_REGISTER_F(PaintGrid, Live36x25)->Iterations(8)->Unit(benchmark::kMillisecond);

BENCHMARK_DEFINE_F(PaintGrid, GridRepaint)(benchmark::State& state) {
  if (!ready_ || !OneSecond()) {
    state.SkipWithError("the grid could not show its 36 streams");
    return;
  }
  double cpu = 0;
  for (auto _ : state) {
    const std::int64_t thread = bench::ThreadCpuNs();
    InvalidateRect(Grid().GetSafeHwnd(), nullptr, TRUE);
    for (int i = 0; i < kPanes; ++i) {
      CBasicVideoDlg* pane = Grid().PaneAt(static_cast<size_t>(i));
      InvalidateRect(pane->GetSafeHwnd(), nullptr, TRUE);
      InvalidateRect(pane->RenderWindow(), nullptr, TRUE);
    }
    kyplat::PumpUntilIdle();
    cpu += static_cast<double>(bench::ThreadCpuNs() - thread) * 1e-9;
  }
  state.counters["cpu_ms_per_repaint"] = cpu * 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK_REGISTER_F(PaintGrid, GridRepaint)->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace
