// The live frame path: the device library's stream thread hands each frame
// to the pane's data callback (OnPreviewData), which hands it to the player
// (VaVediInputNetFrame). 36 panes at 25 frames per second and 4 Mbit/s each.
//
// Read the results against each other:
//   OnPreviewData       the whole path through a real pane
//   OnRecordData        the same through a pane that plays recordings (the
//                       device's record play hands frames in the same way)
//   VaVediInputNetFrame the player alone, same frames: the difference to the
//                       line above is the control's own cost per frame
//   Memcpy              one copy of the same bytes: what a control that copied
//                       each frame would add
//   BareHandOff         the least a hand-off can be: a call through a
//                       function pointer that keeps the frame's address and
//                       length for the consumer, same frames
//   DrawCallback        the pane's draw callback (OnPaneDraw) on a picture of
//                       the pane's size, once per frame, as the player calls
//                       it after drawing each frame
// Every result's ratio_to_bare_hand_off is its thread CPU time per frame over
// the bare hand-off's, measured in the same run.
// core_share_36x25 is the share of one core the path takes at 900 frames
// per second (36 x 25). The player's rendering is switched off, so the
// player's part is its copy and decoding, not the drawing. OnPreviewData
// and OnRecordData also check that the player was handed the caller's own
// buffer: the control copies nothing.
#include <benchmark/benchmark.h>
#include <json/json.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/device_connection_table.h"
#include "bench/common/bench_clock.h"
#include "bench/common/live_frames.h"
#include "platform/daded/DaDedTestControl.h"
#include "platform/sim/sim_frame.h"
#include "platform/vavedi/VaVediTestControl.h"
#include "tests/support/control_test_support.h"
#include "video/basic_video_dlg.h"

namespace {

constexpr int kPanes = 36;
using bench::kBitRate;
using bench::kFps;

// What the bare hand-off hands the frame to.
struct HandOffSlot {
  std::atomic<const void*> data{nullptr};
  std::atomic<unsigned> length{0};
};

int KeepFrame(const void* data, unsigned length, void* user) {
  auto* slot = static_cast<HandOffSlot*>(user);
  slot->data.store(data, std::memory_order_release);
  slot->length.store(length, std::memory_order_release);
  return 1;
}

// Thread CPU ns per frame of the bare hand-off, set by BareHandOff and
// measured once before any other result when that one runs first.
double g_bareNs = 0;

class FramePath : public benchmark::Fixture {
 public:
  void SetUp(const benchmark::State& state) override {
    VaVediTestReset();
    DaDedTestReset();
    VaVediInitPlayLib(0, 0, "/tmp/");
    DaDedInit();
    DaDedTestSetManualPacing(1);  // the stream threads stay quiet; the benchmark feeds
    VaVediTestSetRenderOff(1);
    // A recorder with a channel for every pane.
    DaDedTestAddProfile(R"({"name":"nvr36","address":"127.0.0.36","port":9000,"userName":"admin",)"
                        R"("password":"admin123","deviceInfo":{"ChannelNum":36}})",
                        nullptr, 0);
    control_ = std::make_unique<TestControl>();
    const std::string reply = control_->Send(
        R"({"MainType":3,"Data":{"IP":"127.0.0.36","Port":9000,"UserName":"admin","Password":"admin123","Lan":1}})");
    Json::Value root;
    Json::Reader().parse(reply, root);
    const int deviceId = root["Data"]["DeviceID"].asInt();
    if (auto connection = GetDeviceConnectionTable().FindById(deviceId))
      DaDedTestWaitIdle(connection->LoginHandle(), 10000);
    for (int i = 0; i < kPanes; ++i) {
      auto pane = std::make_unique<CBasicVideoDlg>();
      pane->CreatePane((*control_)->GetSafeHwnd(), kPaneLive, (*control_)->EventWindow(),
                       static_cast<std::uint8_t>(i));
      pane->StartPreview(deviceId, 0);
      panes_.push_back(std::move(pane));
      // A playback pane of the same channel, from 10:00:00 of a day.
      auto recorded = std::make_unique<CBasicVideoDlg>();
      recorded->CreatePane((*control_)->GetSafeHwnd(), kPanePlayback, (*control_)->EventWindow(),
                           static_cast<std::uint8_t>(i));
      recorded->StartRecordPlay(false, deviceId, static_cast<std::uint8_t>(i), 0xFFFFFFFF, 0, false,
                                RecordDate{2024, 3, 5}, RecordClock{10, 0, 0, 0});
      recordPanes_.push_back(std::move(recorded));
      frames_.push_back(bench::OneSecond(static_cast<std::uint32_t>(i), 1920, 1080));
    }
    control_->TakeEvents();
    ready_ = true;
    for (const auto& pane : panes_) ready_ = ready_ && pane->HasStream();
    for (const auto& pane : recordPanes_) ready_ = ready_ && pane->HasStream();
    (void)state;
  }

  void TearDown(const benchmark::State&) override {
    panes_.clear();
    recordPanes_.clear();
    frames_.clear();
    control_.reset();
    GetDeviceConnectionTable().Clear();
    DaDedRelease();
    VaVediDeinitPlayLib();
    DaDedTestReset();
    VaVediTestReset();
  }

 protected:
  // Iteration i feeds frame (i / kPanes) % kFps of pane i % kPanes: the
  // panes take turns, as the stream threads of one second would.
  template <class Feed>
  void Run(benchmark::State& state, Feed&& feed) {
    Run(state, panes_, feed);
  }
  template <class Feed>
  void Run(benchmark::State& state, std::vector<std::unique_ptr<CBasicVideoDlg>>& panes,
           Feed&& feed) {
    if (!ready_) {
      state.SkipWithError("the panes could not open their streams");
      return;
    }
    std::size_t i = 0;
    std::int64_t bytes = 0;
    const std::int64_t cpu = bench::ThreadCpuNs();
    for (auto _ : state) {
      const int pane = static_cast<int>(i % kPanes);
      const auto& frame = frames_[static_cast<std::size_t>(pane)][(i / kPanes) % kFps];
      benchmark::DoNotOptimize(feed(*panes[static_cast<std::size_t>(pane)], frame));
      bytes += static_cast<std::int64_t>(frame.size());
      ++i;
    }
    const double ns =
        static_cast<double>(bench::ThreadCpuNs() - cpu) /
        static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    if (g_bareNs <= 0) g_bareNs = BareNs();
    state.counters["cpu_ns_per_frame"] = ns;
    state.counters["ratio_to_bare_hand_off"] = ns / g_bareNs;
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(bytes);
    state.counters["core_share_36x25"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / (kPanes * kFps),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  }

  // The bare hand-off over the same frames, outside the benchmark loop.
  double BareNs() {
    if (frames_.empty()) return 1;
    using HandOff = int (*)(const void*, unsigned, void*);
    volatile HandOff handOff = KeepFrame;  // a call the compiler cannot see through
    HandOffSlot slot;
    constexpr std::size_t kFrames = 2000000;
    const std::int64_t cpu = bench::ThreadCpuNs();
    for (std::size_t i = 0; i < kFrames; ++i) {
      const auto& frame = frames_[i % kPanes][(i / kPanes) % kFps];
      benchmark::DoNotOptimize(handOff(frame.data(), static_cast<unsigned>(frame.size()), &slot));
    }
    return std::max(1.0, static_cast<double>(bench::ThreadCpuNs() - cpu)) /
           static_cast<double>(kFrames);
  }

  std::unique_ptr<TestControl> control_;
  // The player got the stream thread's own buffer: no copy on the way.
  bool NoCopy(benchmark::State& state, std::vector<std::unique_ptr<CBasicVideoDlg>>& panes) {
    for (std::size_t p = 0; p < panes.size() && state.iterations() > 0; ++p) {
      VaVediTestInstanceInfo info{};
      VaVediTestGetInstanceInfo(panes[p]->PlayInstance(), &info);
      bool own = false;
      for (const auto& frame : frames_[p]) own = own || info.lastInputData == frame.data();
      if (!own && info.framesTaken > 0) {
        state.SkipWithError("the control handed the player a copy of the frame");
        return false;
      }
      if (info.framesDropped != 0) {
        state.SkipWithError("the player could not decode a frame");
        return false;
      }
    }
    return true;
  }

  std::vector<std::unique_ptr<CBasicVideoDlg>> panes_;
  std::vector<std::unique_ptr<CBasicVideoDlg>> recordPanes_;
  std::vector<std::vector<std::vector<std::uint8_t>>> frames_;
  bool ready_ = false;
};

BENCHMARK_F(FramePath, OnPreviewData)(benchmark::State& state) {
  Run(state, [](CBasicVideoDlg& pane, const std::vector<std::uint8_t>& frame) {
    return OnPreviewData(frame.data(), static_cast<unsigned>(frame.size()), &pane);
  });
  NoCopy(state, panes_);
}

BENCHMARK_F(FramePath, OnRecordData)(benchmark::State& state) {
  Run(state, recordPanes_, [](CBasicVideoDlg& pane, const std::vector<std::uint8_t>& frame) {
    return OnRecordData(frame.data(), static_cast<unsigned>(frame.size()), &pane);
  });
  NoCopy(state, recordPanes_);
}

BENCHMARK_F(FramePath, VaVediInputNetFrame)(benchmark::State& state) {
  Run(state, [](CBasicVideoDlg& pane, const std::vector<std::uint8_t>& frame) {
    return VaVediInputNetFrame(pane.PlayInstance(), frame.data(),
                               static_cast<unsigned>(frame.size()));
  });
}

BENCHMARK_F(FramePath, Memcpy)(benchmark::State& state) {
  std::vector<std::uint8_t> copy;
  copy.reserve(kBitRate / 8);
  Run(state, [&copy](CBasicVideoDlg&, const std::vector<std::uint8_t>& frame) {
    copy.resize(frame.size());
    std::memcpy(copy.data(), frame.data(), frame.size());
    benchmark::ClobberMemory();
    return copy.data()[0];
  });
}

BENCHMARK_F(FramePath, BareHandOff)(benchmark::State& state) {
  HandOffSlot slot;
  g_bareNs = BareNs();
  Run(state, [&slot](CBasicVideoDlg&, const std::vector<std::uint8_t>& frame) {
    using HandOff = int (*)(const void*, unsigned, void*);
    volatile HandOff handOff = KeepFrame;
    return handOff(frame.data(), static_cast<unsigned>(frame.size()), &slot);
  });
}

BENCHMARK_F(FramePath, DrawCallback)(benchmark::State& state) {
  // One picture per pane at the size of its picture window, as the player has.
  std::vector<HDC> pictures;
  std::vector<HBITMAP> bitmaps;
  std::vector<SIZE> sizes;
  for (const auto& pane : panes_) {
    RECT client{};
    GetClientRect(pane->RenderWindow(), &client);
    const SIZE size{std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1)};
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, size.cx, size.cy);
    SelectObject(dc, bitmap);
    pictures.push_back(dc);
    bitmaps.push_back(bitmap);
    sizes.push_back(size);
  }
  std::size_t n = 0;
  Run(state, [&](CBasicVideoDlg& pane, const std::vector<std::uint8_t>&) {
    const std::size_t p = n++ % pictures.size();
    return OnPaneDraw(pictures[p], sizes[p].cx, sizes[p].cy, &pane, 0, 0);
  });
  for (std::size_t p = 0; p < pictures.size(); ++p) {
    DeleteDC(pictures[p]);
    DeleteObject(bitmaps[p]);
  }
}

}  // namespace
