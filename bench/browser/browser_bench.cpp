// The control's pictures on their way to the display.
//
//   ComposeInto/1280x720   the presenter's composing alone: a 1280 x 720
//                          window tree composed into its picture's pixels
//                          (no display), as for a picture changed whole
//   Page/1pane/P           in the engine: one live pane of 1280 x 720 at
//   Page/16panes/P         25 fps, or a 16-pane live grid at 25 fps, in an
//                          <object> of 1280 x 720 whose windows the web
//                          process shows on the display itself.
//
// Each engine run reports
//   shown_per_s          pictures of a pane shown per second (put on the
//                        display and completed), the mean over the panes
//   latency_ms, latency_p99_ms, latency_max_ms
//                        the real time from a change of a control's window
//                        (a picture drawn into it) to its being on the
//                        display, mean, 99th percentile and longest
//   web_process_core     the share of one core the web process took (the
//                        page, the control, the simulated device and
//                        player, the presenter), from /proc over the run
//   ui_process_core      the share the program's own process took (the
//                        engine's window; here with the benchmark's loop)
//   display_core         the share the display server took (Xvfb)
//   total_core           the three together
//   presenter_core       the presenter's thread alone (of the web process)
//   machine_load         the machine's load average over the last minute
//                        when the run ended
//
// Each memory run reports, per object of 1920 x 1080 in a view of that size
//   object_mb_in_view    Memory/in_view: a bare object (the control's own
//                        windows only); Memory/in_view_grid: one showing its
//                        2 x 2 preview grid; each inserted while it alone
//                        shows, the largest of three
//   object_mb_hidden     Memory/hidden: 20 objects with display none that
//                        ask for their grid
//                        (the web process's own pages and the memory it
//                        shares with the display: RssAnon and RssShmem)
//   picture_mb           of it, what the windows' images hold
//   machine_load         as above
//
// P is the kind of picture: "card", the simulated player's test cards, of
// which only a few small parts change from frame to frame, or "moving", the
// cards over a moving picture whose every pixel changes each frame, as real
// video's do (VAVEDI_TEST_MOVING_PICTURES in the web process). On a machine
// shared with other builds the figures move with its load: repeat runs,
// pin them to cores of their own (taskset) and give the load beside them.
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

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/browser/browser_window.h"
#include "platform/browser/message_source.h"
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
  std::vector<std::uint32_t> picture(static_cast<size_t>(kWidth) * kHeight);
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
    kyplat::RenderWindowInto(site, picture.data(), kWidth, kHeight, kWidth * 4);
    benchmark::DoNotOptimize(picture.data());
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
XvfbServer& Display() {
  static XvfbServer display;
  return display;
}

bool StartDisplay() {
  static const bool started = Display().Start();
  return started;
}

class EnginePage {
 public:
  // A page of live video: one pane, or a grid of 16, in an object of 1280 x 720.
  bool OpenStreams(int panes) {
    if (!MakeFolder()) return false;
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
    return Show(kWidth + 20, kHeight + 20) &&
           Wait([this] { return m_browser->ExecScript("ready") == "true"; });
  }

  // A page whose script makes objects of the screen's size (`make(grid,
  // hidden)`: bare, or showing their preview grid) in a view of that size.
  bool OpenObjects() {
    if (!MakeFolder()) return false;
    std::ofstream(m_dir + "/page.html")
        << R"(<!DOCTYPE html><html><body style="margin:0"><div id="box"></div>
<script>
  function make(grid, hidden) {
    const o = document.createElement("object");
    o.setAttribute("classid", "clsid:6B1E52A0-8C3D-4E71-A45F-219C7D30E801");
    o.width = 1920;
    o.height = 1080;
    o.style.cssText = "position:absolute;left:0;top:0" + (hidden ? ";display:none" : "");
    box.appendChild(o);
    o.SendMsgToPlugin(JSON.stringify({MainType: 91}));
    if (!grid) return true;
    o.SendMsgToPlugin(JSON.stringify({MainType: 62, SubType: 69, Data: {Preview: {showMode: 1,
      wndBgColor: {r: 20, g: 180, b: 60}}}}));
    o.SendMsgToPlugin(JSON.stringify({MainType: 32, SubType: 1}));
    return true;
  }
</script></body></html>)";
    return Show(1920, 1080);
  }

  std::optional<std::string> Eval(const std::string& script) {
    return m_browser->ExecScript(script);
  }

  // Runs the loop for the time, as the program's loop does: it sleeps until
  // something is ready.
  void Run(std::chrono::milliseconds time) {
    bool over = false;
    g_timeout_add(
        static_cast<guint>(time.count()),
        [](gpointer flag) -> gboolean {
          *static_cast<bool*>(flag) = true;
          return G_SOURCE_REMOVE;
        },
        &over);
    while (!over) g_main_context_iteration(nullptr, TRUE);
  }

  std::optional<kybrowser::WebProcessState> State() { return m_browser->QueryWebProcess(); }
  // What the page and its controls drew so far is on the display.
  void Settle() { m_browser->Snapshot(); }

  ~EnginePage() {
    m_browser.reset();
    if (m_frame) ::DestroyWindow(m_frame);
    Run(std::chrono::milliseconds(200));
    kybrowser::DetachMessageSource(m_source);
    std::error_code ec;
    if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ec);
  }

 private:
  bool MakeFolder() {
    if (!StartDisplay()) return false;
    char pattern[] = "/tmp/kyvideo-bench-XXXXXX";
    if (!::mkdtemp(pattern)) return false;
    m_dir = pattern;
    ::setenv("KYVIDEO_REGISTRY", (m_dir + "/registry.json").c_str(), 1);
    ::setenv("KYVIDEO_DEVICES", m_dir.c_str(), 1);
    return true;
  }

  bool Show(int width, int height) {
    if (FAILED(kycom::RegisterServerLibrary(Folder() + "KyVideo.so"))) return false;
    if (!kybrowser::EnsureToolkit()) return false;
    if (!m_source) m_source = kybrowser::AttachMessageSource();
    m_frame = MakeWindow(nullptr, width, height);
    m_browser = std::make_unique<kybrowser::CBrowserWindow>();
    if (!m_browser->Create(m_frame, RECT{0, 0, width, height})) return false;
    m_browser->Navigate(kyplat::Utf8ToUtf16("file://" + m_dir + "/page.html"));
    return m_browser->WaitForLoad();
  }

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
  unsigned m_source = 0;
  HWND m_frame = nullptr;
  std::unique_ptr<kybrowser::CBrowserWindow> m_browser;
};

void BM_Page(benchmark::State& state, int panes, bool moving) {
  UsePictures(moving);
  for (auto _ : state) {
    EnginePage page;
    if (!page.OpenStreams(panes)) {
      state.SkipWithError("the engine page did not start");
      return;
    }
    page.Run(std::chrono::seconds(1));  // the streams settle
    const auto before = page.State();
    if (!before) {
      state.SkipWithError("no web process");
      return;
    }
    const auto pid = static_cast<std::uint32_t>(::getpid());
    const auto display = static_cast<std::uint32_t>(Display().Pid());
    const double webBefore = CpuSeconds(before->pid);
    const double uiBefore = CpuSeconds(pid);
    const double displayBefore = CpuSeconds(display);
    const auto start = std::chrono::steady_clock::now();
    page.Run(std::chrono::seconds(Seconds()));
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double web = (CpuSeconds(before->pid) - webBefore) / wall;
    const double ui = (CpuSeconds(pid) - uiBefore) / wall;
    const double server = (CpuSeconds(display) - displayBefore) / wall;
    const auto after = page.State();
    if (!after || after->shown <= before->shown) {
      state.SkipWithError("no pictures reached the display");
      return;
    }
    const double shown = static_cast<double>(after->shown - before->shown);
    state.counters["shown_per_s"] = shown / panes / wall;
    state.counters["latency_ms"] = (after->latencyUs - before->latencyUs) / shown / 1000.0;
    state.counters["latency_p99_ms"] = LatencyQuantileMs(*before, *after, 0.99);
    state.counters["latency_max_ms"] = after->latencyMaxUs / 1000.0;
    state.counters["web_process_core"] = web;
    state.counters["ui_process_core"] = ui;
    state.counters["display_core"] = server;
    state.counters["total_core"] = web + ui + server;
    state.counters["presenter_core"] = (after->presenterUs - before->presenterUs) / 1e6 / wall;
    state.counters["machine_load"] = MachineLoad();
  }
}

// A process's own pages and the memory it shares, in MB.
double ResidentMb(std::uint32_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  double kb = 0;
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("RssAnon:", 0) == 0 || line.rfind("RssShmem:", 0) == 0) {
      kb += std::atof(line.c_str() + line.find(':') + 1);
    }
  }
  return kb / 1024;
}

enum class Shown { kBare, kGrid, kHidden };

void BM_ObjectMemory(benchmark::State& state, Shown shown) {
  const bool hidden = shown == Shown::kHidden;
  const std::string make = std::string("make(") + (shown == Shown::kBare ? "false" : "true") +
                           (hidden ? ", true)" : ", false)");
  for (auto _ : state) {
    EnginePage page;
    if (!page.OpenObjects()) {
      state.SkipWithError("the engine page did not start");
      return;
    }
    // The control's module, its libraries and the presenter start with a
    // first object, not counted.
    page.Eval("make(true, false)");
    page.Settle();
    page.Eval("box.textContent = ''; true");
    page.Run(std::chrono::milliseconds(500));
    const auto fresh = page.State();
    if (!fresh) {
      state.SkipWithError("no web process");
      return;
    }
    const std::uint32_t pid = fresh->pid;
    double mb = 0;
    double pictureMb = 0;
    if (hidden) {
      constexpr int kObjects = 20;
      const double before = ResidentMb(pid);
      page.Eval("for (let i = 0; i < " + std::to_string(kObjects) + "; ++i) " + make + "; true");
      page.Settle();
      mb = (ResidentMb(pid) - before) / kObjects;
      const auto after = page.State();
      pictureMb = after ? after->pictureBytes / 1048576.0 / kObjects : 0;
    } else {
      // The largest of a few, each object measured while it alone shows.
      for (int i = 0; i < 3; ++i) {
        const double before = ResidentMb(pid);
        page.Eval(make);
        page.Settle();
        mb = std::max(mb, ResidentMb(pid) - before);
        const auto after = page.State();
        if (after) pictureMb = std::max(pictureMb, after->pictureBytes / 1048576.0);
        page.Eval("box.textContent = ''; true");
        page.Run(std::chrono::milliseconds(500));
      }
    }
    state.counters[hidden ? "object_mb_hidden" : "object_mb_in_view"] = mb;
    state.counters["picture_mb"] = pictureMb;
    state.counters["machine_load"] = MachineLoad();
  }
}
BENCHMARK_CAPTURE(BM_ObjectMemory, in_view, Shown::kBare)
    ->Name("Memory/in_view")
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_ObjectMemory, in_view_grid, Shown::kGrid)
    ->Name("Memory/in_view_grid")
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_ObjectMemory, hidden, Shown::kHidden)
    ->Name("Memory/hidden")
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// Each engine benchmark once with each kind of picture.
const bool g_registered = [] {
  for (const int panes : {1, 16}) {
    for (const bool moving : {false, true}) {
      const std::string name = "Page/" + std::to_string(panes) + (panes == 1 ? "pane" : "panes") +
                               (moving ? "/moving" : "/card");
      benchmark::RegisterBenchmark(name.c_str(), BM_Page, panes, moving)
          ->Iterations(1)
          ->Unit(benchmark::kSecond);
    }
  }
  return true;
}();

}  // namespace
