// The control's pictures on their way into a page.
//
//   ComposeInto/1280x720   the bridge's native part alone: a 1280 x 720
//                          window tree composed and copied into a page's
//                          RGBA pixels (no engine)
//   PageFrame/1280x720/P   in the engine: one live pane of 1280 x 720 at
//                          25 fps in an <object> of that size. present_ms is
//                          the bridge's processor time per frame (compose,
//                          copy and the page's putImageData), copy_ms its
//                          native part, latency_ms (mean, p99 and max) the
//                          real time from a window's first change to its
//                          picture being in the page (it includes the wait
//                          for the next presentation slot and whatever else
//                          the machine runs)
//   PageGrid16/25fps/P     in the engine: a 16-pane live grid at 25 fps in a
//                          1280 x 720 object. web_process_core is the share of
//                          one core the whole web process took (its own
//                          processor time per wall second), bridge_core the
//                          bridge's share of it (presenting the pictures),
//                          web_ms_per_present the web process's processor
//                          time per picture handed to the page (a busy
//                          machine lets fewer through: compare this too),
//                          ui_process_core the share the program's own
//                          process took (the engine's window; here with the
//                          benchmark's loop)
//
// P is the kind of picture: "card", the simulated player's test cards, of
// which only a few small parts change from frame to frame, or "moving", the
// cards over a moving picture whose every pixel changes each frame, as real
// video's do (VAVEDI_TEST_MOVING_PICTURES in the web process). Compare the
// two within one run. machine_load is the machine's load average over the
// last minute when the run ended: on a machine shared with other builds the
// figures move with it, so repeat runs and compare ratios within a run.
//
// The engine runs on an Xvfb display of the benchmark's own; the simulated
// device streams in real time, so each engine run lasts a few seconds more
// than it measures (5 s; KY_BENCH_SECONDS sets another length, e.g. to
// profile the web process meanwhile). Run the release build:
//
//   cmake --preset release && cmake --build --preset release --target browser_bench
//   build/release/bin/browser_bench [--benchmark_filter=Page]
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/browser/browser_window.h"
#include "platform/browser/site_picture.h"
#include "platform/com/activation.h"
#include "platform/gdi/wingdi.h"
#include "platform/win/utf16.h"
#include "tests/support/xvfb_server.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// Seconds each engine run measures.
int Seconds() {
  static const int seconds = [] {
    const char* text = std::getenv("KY_BENCH_SECONDS");
    const int value = text ? std::atoi(text) : 0;
    return value > 0 ? value : 5;
  }();
  return seconds;
}

// The kind of picture the simulated player draws in web processes started
// from now on.
void UsePictures(bool moving) {
  if (moving) {
    ::setenv("VAVEDI_TEST_MOVING_PICTURES", "1", 1);
  } else {
    ::unsetenv("VAVEDI_TEST_MOVING_PICTURES");
  }
}

double MachineLoad() {
  double load = 0;
  std::ifstream("/proc/loadavg") >> load;
  return load;
}

// The q-quantile of the latencies counted between two states, in ms (the
// upper edge of its quarter of a millisecond; the last count, 1000 ms, holds
// all longer ones too).
double LatencyQuantileMs(const kybrowser::WebProcessState& before,
                         const kybrowser::WebProcessState& after, double q) {
  const std::size_t n = after.latencyCounts.size();
  if (before.latencyCounts.size() != n || n == 0) return 0;
  std::vector<std::uint64_t> counts(n);
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < n; ++i) {
    counts[i] = after.latencyCounts[i] - before.latencyCounts[i];
    total += counts[i];
  }
  if (total == 0) return 0;
  const double wanted = q * static_cast<double>(total);
  std::uint64_t seen = 0;
  for (std::size_t i = 0; i < n; ++i) {
    seen += counts[i];
    if (static_cast<double>(seen) >= wanted) return static_cast<double>(i + 1) / 4.0;
  }
  return static_cast<double>(n) / 4.0;
}

LRESULT PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND MakeWindow(HWND parent, int width, int height) {
  static const bool registered = [] {
    WNDCLASSW wc;
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = u"BenchWindow";
    return ::RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  return ::CreateWindowExW(0, u"BenchWindow", u"", WS_VISIBLE | (parent ? WS_CHILD : 0), 0, 0,
                           width, height, parent, nullptr, nullptr, nullptr);
}

void BM_ComposeInto(benchmark::State& state) {
  HWND site = MakeWindow(nullptr, kWidth, kHeight);
  HWND video = MakeWindow(site, kWidth, kHeight);
  kyplat::PumpUntilIdle();
  std::vector<std::uint8_t> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
  int frame = 0;
  for (auto _ : state) {
    // The window changes, as a video frame drawn into it does (not timed).
    state.PauseTiming();
    HDC dc = ::GetDC(video);
    HBRUSH brush = ::CreateSolidBrush(RGB(frame & 0xFF, 80, 160));
    const RECT all{0, 0, kWidth, kHeight};
    ::FillRect(dc, &all, brush);
    ::DeleteObject(brush);
    ::ReleaseDC(video, dc);
    ++frame;
    state.ResumeTiming();
    kybrowser::ComposeInto(site, rgba.data(), kWidth, kHeight);
    benchmark::DoNotOptimize(rgba.data());
  }
  ::DestroyWindow(site);
}
BENCHMARK(BM_ComposeInto)->Name("ComposeInto/1280x720")->Unit(benchmark::kMillisecond);

// ---- in the engine ----------------------------------------------------------------

std::string Folder() {
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
  return path.substr(0, path.find_last_of('/') + 1);
}

// CPU time of a process in seconds (user and system).
double CpuSeconds(std::uint32_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(in, text);
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string skip;
  for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
  unsigned long long user = 0, system = 0;
  fields >> user >> system;
  return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// One display for every run of the program: the toolkit keeps its connection.
bool StartDisplay() {
  static XvfbServer display;
  static const bool started = display.Start();
  return started;
}

class EnginePage {
 public:
  bool Open(int panes) {
    if (!StartDisplay()) return false;
    char pattern[] = "/tmp/kyvideo-bench-XXXXXX";
    if (!::mkdtemp(pattern)) return false;
    m_dir = pattern;
    ::setenv("KYVIDEO_REGISTRY", (m_dir + "/registry.json").c_str(), 1);
    ::setenv("KYVIDEO_DEVICES", m_dir.c_str(), 1);
    // A recorder of 16 channels whose sub streams (the grid's) run at 25 fps.
    std::ofstream(m_dir + "/bench16.json")
        << R"({"name":"bench16","address":"127.0.0.1","port":9016,"userName":"admin",)"
           R"("password":"admin123","deviceInfo":{"HighType":"0x0600","ChannelNum":16},)"
           R"("streams":{"sub":{"fps":25,"width":1280,"height":720}}})";
    const int showMode = panes == 1 ? 0 : 11;
    std::ofstream(m_dir + "/page.html")
        << R"(<!DOCTYPE html><html><body style="margin:0">
<object id="ocx" classid="clsid:6B1E52A0-8C3D-4E71-A45F-219C7D30E801" width="1280" height="720"></object>
<script>
  window.ready = false;
  ocx.attachEvent("SendMsgToWeb", (text) => {
    const e = JSON.parse(text);
    if (e.MainType !== 0 || e.SubType !== 101) return;
    ocx.SendMsgToPlugin(JSON.stringify({MainType: 62, SubType: 69, Data: {Playback: {},
      Preview: {showMode: )"
        << showMode << R"(, videoNums: 16, ChannelNum: 16, padding: 0, margin: 2}}}));
    ocx.SendMsgToPlugin(JSON.stringify({MainType: 32, SubType: 1}));
    const channels = [];
    for (let i = 0; i < )"
        << panes << R"(; ++i) channels.push(i);
    ocx.SendMsgToPlugin(JSON.stringify({MainType: 5, SubType: 6, Data: {ID: id, chnArr: channels}}));
    window.ready = true;
  });
  const id = JSON.parse(ocx.SendMsgToPlugin(JSON.stringify({MainType: 3, Data: {IP: "127.0.0.1",
    Port: 9016, UserName: "admin", Password: "admin123", Lan: 1}}))).Data.DeviceID;
</script></body></html>)";
    if (FAILED(kycom::RegisterServerLibrary(Folder() + "KyVideo.so"))) return false;
    if (!kybrowser::EnsureToolkit()) return false;
    m_frame = MakeWindow(nullptr, kWidth + 20, kHeight + 20);
    m_browser = std::make_unique<kybrowser::CBrowserWindow>();
    if (!m_browser->Create(m_frame, RECT{0, 0, kWidth + 20, kHeight + 20})) return false;
    m_browser->Navigate(kyplat::Utf8ToUtf16("file://" + m_dir + "/page.html"));
    if (!m_browser->WaitForLoad()) return false;
    return Wait([this] { return m_browser->ExecScript("ready") == "true"; });
  }

  // Runs the loop for the time, as the program's loop would.
  void Run(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
      g_main_context_iteration(nullptr, FALSE);
      kyplat::PumpUntilIdle();
      g_usleep(1000);
    }
  }

  std::optional<kybrowser::WebProcessState> State() { return m_browser->QueryWebProcess(); }

  ~EnginePage() {
    m_browser.reset();
    if (m_frame) ::DestroyWindow(m_frame);
    Run(std::chrono::milliseconds(200));
    std::error_code ec;
    if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ec);
  }

 private:
  template <class Fn>
  bool Wait(Fn done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      Run(std::chrono::milliseconds(20));
    }
    return done();
  }

  std::string m_dir;
  HWND m_frame = nullptr;
  std::unique_ptr<kybrowser::CBrowserWindow> m_browser;
};

void BM_PageFrame(benchmark::State& state, bool moving) {
  UsePictures(moving);
  for (auto _ : state) {
    EnginePage page;
    if (!page.Open(1)) {
      state.SkipWithError("the engine page did not start");
      return;
    }
    page.Run(std::chrono::seconds(1));  // the stream settles
    const auto before = page.State();
    page.Run(std::chrono::seconds(Seconds()));
    const auto after = page.State();
    if (!before || !after || after->presents <= before->presents) {
      state.SkipWithError("no pictures reached the page");
      return;
    }
    const double frames = static_cast<double>(after->presents - before->presents);
    state.counters["present_ms"] = (after->presentUs - before->presentUs) / frames / 1000.0;
    state.counters["present_max_ms"] = after->presentMaxUs / 1000.0;
    state.counters["copy_ms"] = (after->copyUs - before->copyUs) / frames / 1000.0;
    state.counters["latency_ms"] = (after->latencyUs - before->latencyUs) / frames / 1000.0;
    state.counters["latency_p99_ms"] = LatencyQuantileMs(*before, *after, 0.99);
    state.counters["latency_max_ms"] = after->latencyMaxUs / 1000.0;
    state.counters["frames_per_s"] = frames / Seconds();
    state.counters["machine_load"] = MachineLoad();
  }
}

void BM_PageGrid16(benchmark::State& state, bool moving) {
  UsePictures(moving);
  for (auto _ : state) {
    EnginePage page;
    if (!page.Open(16)) {
      state.SkipWithError("the engine page did not start");
      return;
    }
    page.Run(std::chrono::seconds(1));
    const auto before = page.State();
    if (!before) {
      state.SkipWithError("no web process");
      return;
    }
    const double cpuBefore = CpuSeconds(before->pid);
    const double uiBefore = CpuSeconds(static_cast<std::uint32_t>(::getpid()));
    const auto start = std::chrono::steady_clock::now();
    page.Run(std::chrono::seconds(Seconds()));
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = CpuSeconds(before->pid) - cpuBefore;
    const double ui = CpuSeconds(static_cast<std::uint32_t>(::getpid())) - uiBefore;
    const auto after = page.State();
    if (!after) {
      state.SkipWithError("no web process");
      return;
    }
    state.counters["web_process_core"] = cpu / wall;
    state.counters["ui_process_core"] = ui / wall;
    state.counters["web_ms_per_present"] =
        cpu * 1000.0 / std::max<double>(1, static_cast<double>(after->presents - before->presents));
    state.counters["bridge_core"] = (after->presentUs - before->presentUs) / 1e6 / wall;
    state.counters["presents_per_s"] = (after->presents - before->presents) / wall;
    state.counters["present_ms"] =
        (after->presentUs - before->presentUs) /
        std::max<double>(1, static_cast<double>(after->presents - before->presents)) / 1000.0;
    state.counters["latency_ms"] =
        (after->latencyUs - before->latencyUs) /
        std::max<double>(1, static_cast<double>(after->presents - before->presents)) / 1000.0;
    state.counters["latency_p99_ms"] = LatencyQuantileMs(*before, *after, 0.99);
    state.counters["machine_load"] = MachineLoad();
  }
}

// Each engine benchmark once with each kind of picture.
const bool g_registered = [] {
  const std::pair<const char*, void (*)(benchmark::State&, bool)> runs[] = {
      {"PageFrame/1280x720", &BM_PageFrame}, {"PageGrid16/25fps", &BM_PageGrid16}};
  for (const auto& [name, run] : runs) {
    for (const bool moving : {false, true}) {
      benchmark::RegisterBenchmark((std::string(name) + (moving ? "/moving" : "/card")).c_str(),
                                   run, moving)
          ->Iterations(1)
          ->Unit(benchmark::kSecond);
    }
  }
  return true;
}();

}  // namespace
