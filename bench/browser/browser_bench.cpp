// The control's pictures on their way to the display.
//
//   ComposeInto/1280x720   the presenter's composing alone: a 1280 x 720
//                          window tree composed into its picture's pixels
//                          (no display), as for a picture changed whole
//   Page/1pane/P           in the engine: one live pane of 1280 x 720 at
//   Page/16panes/P         25 fps, or a 16-pane live grid at 25 fps, in an
//                          <object> of 1280 x 720 whose windows the web
//                          process shows on the display itself.
//   Follow/css_animation   a CSS animation moves a 320 x 180 object across
//                          the view; at each frame the program painted,
//                          the display is read along a row through the box
//   Follow/animation_frame the page's own requestAnimationFrame callback
//                          moves the object 8 pixels a frame, read as above
//   Follow/wheel           the person's wheel (the display's test
//                          extension) scrolls the page the object lies in
//                          down and up; the display is read along a column
//   Follow/nested_frames   the same wheel over a frame in a frame, both
//                          scrolled, the object in the inner one: first
//                          over the outer frame, then over the inner one
//   Follow/still_picture   a style rule edited by script moves a bare object
//                          600 pixels to and fro on a plain page, whose
//                          picture thus does not change
//   TopLayer/dialog        a modal dialog that a CSS animation moves across
//                          a 640 x 360 object playing live video; at each
//                          frame the program painted, where the page painted
//                          the dialog (along a row through it) against where
//                          the window of the object leaves the page uncovered
//   Insert/1_and_1000      a script inserts one object (nine times, the
//                          median) and then 1,000 objects of 24 x 16, all in
//                          sight, in one go
//   StuckPaint/4controls/P four objects of 640 x 360, each one live pane at
//                          25 fps, the window of one of which a paint that
//                          never ends holds (a window context never
//                          released: the first simulated player to draw
//                          opens one on its control's window, with
//                          VAVEDI_TEST_STUCK_PAINT in the web process); goal:
//                          every picture, 25 a second each, as without it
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
// and Memory/create_remove/objects (divs: the same with plain divs, what the
// engine itself keeps): a script makes four boxes of 320 x 180 and removes
// them two frames later, over and over
//   start_mb             the web process's own pages (RssAnon) after 20
//                        cycles and a whole collection of its script heap
//   growth_200_mb, growth_1000_mb  that after 200 and 1,000 cycles, less
//                        start_mb (goal: growth_1000_mb at most 10)
//
// The follow runs report
//   follow_frames_late   the largest distance between where the page painted
//                        the box (the inner edge of its border) and where the
//                        control's window was (in TopLayer/dialog: where the
//                        object's window left the page uncovered for the
//                        dialog), in frames of the box's movement (goal: at
//                        most 1)
//   follow_frames_off_pct  the share of the frames (but those where the box
//                        jumps back) in which the window was anywhere but
//                        where the page painted the box, in percent (goal:
//                        at most 1)
//   follow_px_off_max    that distance in pixels (goal: at most the box's
//                        movement in one frame: follow_px_per_frame, the
//                        median from one frame the program showed to the
//                        next, follow_px_per_frame_max the largest, as a busy
//                        machine shows fewer frames)
//   follow_frames_bare_pct the share of the frames in which the line crossed
//                        the box in which the page's own paint of the box's
//                        content (a colour of its own) showed: no window
//                        over it there, in percent
//   follow_still_ms_mean, follow_still_ms_max  in Follow/still_picture, the
//                        time from the page's frame that moved the box (its
//                        animation frame callback) to the window standing at
//                        the new place, in ms (goal: within a frame or two)
// and the insert run
//   insert_1_s, insert_1000_s   the time from the insertion to the page's first
//                        timer after the frame that placed the objects (goal:
//                        insert_1000_s at most insert_1000_goal_s, 1,100 times
//                        insert_1_s and a second)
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
//   build/release/bin/browser_bench
//     [--benchmark_filter=Page|Memory|Follow|TopLayer|Insert|StuckPaint]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>
#include <benchmark/benchmark.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/common/bench_clock.h"
#include "platform/browser/browser_window.h"
#include "platform/browser/message_source.h"
#include "platform/com/activation.h"
#include "platform/gdi/wingdi.h"
#include "platform/sys/utf16.h"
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
// from now on, and whether its first picture's paint never ends.
void UsePictures(bool moving, bool stuckPaint = false) {
  if (moving) {
    ::setenv("VAVEDI_TEST_MOVING_PICTURES", "1", 1);
  } else {
    ::unsetenv("VAVEDI_TEST_MOVING_PICTURES");
  }
  if (stuckPaint) {
    ::setenv("VAVEDI_TEST_STUCK_PAINT", "1", 1);
  } else {
    ::unsetenv("VAVEDI_TEST_STUCK_PAINT");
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

// One display for every run of the program: the toolkit keeps its connection.
XvfbServer& Xvfb() {
  static XvfbServer display;
  return display;
}

bool StartDisplay() {
  static const bool started = Xvfb().Start();
  return started;
}

class EnginePage {
 public:
  // A page of live video: one pane, or a grid of 16, in an object of 1280 x 720.
  bool OpenStreams(int panes) {
    if (!MakeFolder()) return false;
    WriteDevice16();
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

  // A page of `controls` objects of 640 x 360, each showing one live pane
  // of a channel of its own.
  bool OpenControls(int controls) {
    if (!MakeFolder()) return false;
    WriteDevice16();
    std::ofstream(m_dir + "/page.html")
        << R"(<!DOCTYPE html><html><body style="margin:0; line-height:0">
<script>
  window.playing = 0;
  for (let i = 0; i < )"
        << controls << R"(; ++i) {
    const o = document.createElement("object");
    o.setAttribute("classid", "clsid:6B1E52A0-8C3D-4E71-A45F-219C7D30E801");
    o.width = 640;
    o.height = 360;
    document.body.appendChild(o);
    let id = 0;
    o.attachEvent("SendMsgToWeb", (text) => {
      const e = JSON.parse(text);
      if (e.MainType !== 0 || e.SubType !== 101) return;
      o.SendMsgToPlugin(JSON.stringify({MainType: 62, SubType: 69, Data: {Playback: {},
        Preview: {showMode: 0, videoNums: 16, ChannelNum: 16, padding: 0, margin: 0}}}));
      o.SendMsgToPlugin(JSON.stringify({MainType: 32, SubType: 1}));
      o.SendMsgToPlugin(JSON.stringify({MainType: 5, SubType: 6, Data: {ID: id, chnArr: [i]}}));
      ++window.playing;
    });
    id = JSON.parse(o.SendMsgToPlugin(JSON.stringify({MainType: 3, Data: {IP: "127.0.0.1",
      Port: 9016, UserName: "admin", Password: "admin123", Lan: 1}}))).Data.DeviceID;
  }
  window.ready = () => window.playing === )"
        << controls << R"(;
</script></body></html>)";
    return Show(kWidth + 20, kHeight + 20) &&
           Wait([this] { return m_browser->ExecScript("ready()") == "true"; });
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

  // A page of the benchmark's own in a view of 1280 x 720, with more files
  // of its folder (name, text); ready once `window.ready` is true.
  bool OpenPage(const std::string& html,
                const std::vector<std::pair<std::string, std::string>>& files = {}) {
    if (!MakeFolder()) return false;
    std::ofstream(m_dir + "/page.html") << html;
    for (const auto& [name, text] : files) std::ofstream(m_dir + "/" + name) << text;
    return Show(kWidth + 20, kHeight + 20) &&
           Wait([this] { return m_browser->ExecScript("ready") == "true"; });
  }

  std::optional<std::string> Eval(const std::string& script) {
    return m_browser->ExecScript(script);
  }
  kybrowser::CBrowserWindow& Browser() { return *m_browser; }

  template <class Fn>
  bool Wait(Fn done, int seconds = 30) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      Run(std::chrono::milliseconds(20));
    }
    return done();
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
    // The registry beside, not among, the device profiles.
    std::error_code ec;
    std::filesystem::create_directory(m_dir + "/registry", ec);
    ::setenv("KYVIDEO_REGISTRY", (m_dir + "/registry/registry.json").c_str(), 1);
    ::setenv("KYVIDEO_DEVICES", m_dir.c_str(), 1);
    return true;
  }

  // A recorder of 16 channels whose sub streams (the panes') run at 25 fps.
  void WriteDevice16() {
    std::ofstream(m_dir + "/bench16.json")
        << R"({"name":"bench16","address":"127.0.0.1","port":9016,"userName":"admin",)"
           R"("password":"admin123","deviceInfo":{"HighType":"0x0600","ChannelNum":16},)"
           R"("streams":{"sub":{"fps":25,"width":1280,"height":720}}})";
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

  std::string m_dir;
  unsigned m_source = 0;
  HWND m_frame = nullptr;
  std::unique_ptr<kybrowser::CBrowserWindow> m_browser;
};

// Runs the page for the run's length and reports its figures, the pictures
// shown counted over `panes` panes; false (the run skipped) when none were.
bool MeasureShown(benchmark::State& state, EnginePage& page, int panes) {
  const auto before = page.State();
  if (!before) {
    state.SkipWithError("no web process");
    return false;
  }
  const auto pid = static_cast<std::uint32_t>(::getpid());
  const auto display = static_cast<std::uint32_t>(Xvfb().Pid());
  const double webBefore = bench::ProcessCpuSeconds(before->pid);
  const double uiBefore = bench::ProcessCpuSeconds(pid);
  const double displayBefore = bench::ProcessCpuSeconds(display);
  const auto start = std::chrono::steady_clock::now();
  page.Run(std::chrono::seconds(Seconds()));
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double web = (bench::ProcessCpuSeconds(before->pid) - webBefore) / wall;
  const double ui = (bench::ProcessCpuSeconds(pid) - uiBefore) / wall;
  const double server = (bench::ProcessCpuSeconds(display) - displayBefore) / wall;
  const auto after = page.State();
  if (!after || after->shown <= before->shown) {
    state.SkipWithError("no pictures reached the display");
    return false;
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
  return true;
}

void BM_Page(benchmark::State& state, int panes, bool moving) {
  UsePictures(moving);
  for (auto _ : state) {
    EnginePage page;
    if (!page.OpenStreams(panes)) {
      state.SkipWithError("the engine page did not start");
      return;
    }
    page.Run(std::chrono::seconds(1));  // the streams settle
    if (!MeasureShown(state, page, panes)) return;
  }
}

// The window of one control of four holds a paint that never ends; every
// pane plays on, that control's too.
void BM_StuckPaint(benchmark::State& state, bool moving) {
  constexpr int kControls = 4;
  UsePictures(moving, true);
  for (auto _ : state) {
    EnginePage page;
    if (!page.OpenControls(kControls)) {
      state.SkipWithError("the engine page did not start");
      break;
    }
    page.Run(std::chrono::seconds(1));  // the streams settle, one paint open for good
    if (!MeasureShown(state, page, kControls)) break;
  }
  UsePictures(false);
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

// ---- following the box ------------------------------------------------------------

// The control's window among the display's windows under `top`, by name.
unsigned long FindWindowNamed(Display* d, unsigned long top, const char* name) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, top, &root, &parent, &children, &count)) return 0;
  unsigned long found = 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* title = nullptr;
    if (XFetchName(d, children[i], &title) && title && std::strcmp(title, name) == 0) {
      found = children[i];
    }
    if (title) XFree(title);
    if (!found) found = FindWindowNamed(d, children[i], name);
  }
  if (children) XFree(children);
  return found;
}

// The colour of the followed object's own background: where it shows, the
// page painted the box's content and no window covered it.
constexpr unsigned long kBareColour = 0x00FFFF;

// What the display showed at each frame the program painted: where the page
// painted the box (the inner edge of its border) and where the window was,
// along a row (the box moving across) or a column (the page scrolling). For
// a box of the top layer over an object, the window is where the object's
// window leaves the page uncovered (the inner edge of the box's border there).
struct FollowSamples {
  Display* display = nullptr;
  unsigned long top = 0;
  unsigned long control = 0;  // the control's window, or the object's outer one
  RECT view{};
  bool vertical = false;
  bool hole = false;   // the window is the hole the box cuts into `control`
  int objectLeft = 0;  // with hole: the object's content along the row
  int objectRight = 0;
  int line = 0;  // the row or column read, in the view
  int border = 0;
  int content = 0;  // the box's content along the line
  std::vector<int> painted;
  std::vector<int> window;
  // Frames in which the line crossed the box (its border or its content),
  // and of them those in which the page's own paint of the box's content
  // (its background of a colour of its own) showed: no window over it there.
  int crossed = 0;
  int bare = 0;
};

// Where the object's window leaves the page uncovered along the row, when
// the box over it lies inside its right part: the end of the part the window
// shows from the object's left edge on, in the view.
std::optional<int> HoleAlong(const FollowSamples& s) {
  int x = 0;
  int y = 0;
  Window child = 0;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(s.display, s.control, &attributes) ||
      attributes.map_state != IsViewable ||
      !XTranslateCoordinates(s.display, s.control, s.top, 0, 0, &x, &y, &child)) {
    return std::nullopt;
  }
  int count = 0;
  int ordering = 0;
  XRectangle* parts = XShapeGetRectangles(s.display, s.control, ShapeBounding, &count, &ordering);
  std::vector<std::pair<int, int>> shows;  // [from, to) along the row, in the view
  for (int i = 0; i < count; ++i) {
    const int row = s.view.top + s.line - y;
    if (row < parts[i].y || row >= parts[i].y + parts[i].height) continue;
    shows.emplace_back(x - s.view.left + parts[i].x, x - s.view.left + parts[i].x + parts[i].width);
  }
  if (parts) XFree(parts);
  std::sort(shows.begin(), shows.end());
  if (shows.empty() || shows.front().first > s.objectLeft ||
      shows.front().second >= s.objectRight) {
    return std::nullopt;  // the box is over the object's left edge, or not over it
  }
  return shows.front().second;
}

void SampleFollow(GdkFrameClock*, FollowSamples* s) {
  XSync(s->display, False);
  const int width = s->view.right - s->view.left;
  const int height = s->view.bottom - s->view.top;
  XImage* image = s->vertical ? XGetImage(s->display, s->top, s->view.left + s->line, s->view.top,
                                          1, static_cast<unsigned>(height), AllPlanes, ZPixmap)
                              : XGetImage(s->display, s->top, s->view.left, s->view.top + s->line,
                                          static_cast<unsigned>(width), 1, AllPlanes, ZPixmap);
  if (!image) return;
  // The runs of the border's colour along the line: the box's content lies
  // after the first whole one or before the last (the window may cover
  // one of them while it moves).
  const int length = s->vertical ? image->height : image->width;
  std::vector<std::pair<int, int>> runs;  // [from, to)
  bool bare = false;
  for (int i = 0; i < length; ++i) {
    const unsigned long pixel = s->vertical ? XGetPixel(image, 0, i) : XGetPixel(image, i, 0);
    bare = bare || (pixel & 0xFFFFFF) == kBareColour;
    if ((pixel & 0xFFFFFF) != 0xFF00FF) continue;
    if (!runs.empty() && runs.back().second == i) {
      ++runs.back().second;
    } else {
      runs.emplace_back(i, i + 1);
    }
  }
  if (!runs.empty() || bare) ++s->crossed;
  if (bare) ++s->bare;
  int x = 0;
  int y = 0;
  Window child = 0;
  std::optional<int> hole;
  if (s->hole) hole = HoleAlong(*s);
  // A window that does not show (its box scrolled out of the view) is
  // nowhere to compare.
  XWindowAttributes attributes;
  const bool shows = s->hole || (XGetWindowAttributes(s->display, s->control, &attributes) &&
                                 attributes.map_state == IsViewable);
  if (runs.empty() || (s->hole && !hole) || !shows ||
      (!s->hole && !XTranslateCoordinates(s->display, s->control, s->top, 0, 0, &x, &y, &child))) {
    XDestroyImage(image);
    return;
  }
  const int window = hole ? *hole + s->border : s->vertical ? y - s->view.top : x - s->view.left;
  // A single whole run may be either border: the one nearer the window.
  std::optional<int> edge;
  const auto whole = [&](const std::pair<int, int>& run) {
    return run.second - run.first == s->border;
  };
  for (const std::optional<int> candidate :
       {whole(runs.front()) ? std::optional<int>(runs.front().second) : std::nullopt,
        whole(runs.back()) ? std::optional<int>(runs.back().first - s->content) : std::nullopt}) {
    if (candidate && (!edge || std::abs(*candidate - window) < std::abs(*edge - window))) {
      edge = candidate;
    }
  }
  XDestroyImage(image);
  if (!edge) return;
  s->painted.push_back(*edge);
  s->window.push_back(window);
}

// Where the page's view and the window of that role lie on the display, for
// sampling; answers the frame clock of the program's window (null when
// there is none).
GdkFrameClock* Watch(EnginePage& page, const char* role, FollowSamples* samples) {
  samples->top = page.Browser().DisplayWindow(&samples->view);
  GdkDisplay* gdk = gdk_display_get_default();
  samples->display = gdk_x11_display_get_xdisplay(gdk);
  samples->control = FindWindowNamed(samples->display, samples->top, role);
  GdkWindow* top = gdk_x11_window_lookup_for_display(gdk, samples->top);
  return top ? gdk_window_get_frame_clock(top) : nullptr;
}

// The follow figures of the samples (see the top of the file).
void ReportFollow(benchmark::State& state, const FollowSamples& samples) {
  // How far the page moved the box from one painted frame to the next
  // (the animation's jump back left out).
  const std::vector<int>& painted = samples.painted;
  const auto jump = [&](std::size_t i) { return std::abs(painted[i] - painted[i - 1]) >= 100; };
  std::vector<int> steps;
  for (std::size_t i = 1; i < painted.size(); ++i) {
    const int step = std::abs(painted[i] - painted[i - 1]);
    if (step > 0 && !jump(i)) steps.push_back(step);
  }
  if (steps.size() < 10) {
    state.SkipWithError("the box was not seen moving");
    return;
  }
  const double perFrameMax = *std::max_element(steps.begin(), steps.end());
  std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
  const double perFrame = steps[steps.size() / 2];
  // Where the window was, counted in the frames the program showed: it
  // lies between where the page painted the box in two of them (at or
  // after the one shown then, since the page's process places the window
  // before the program shows the frame); frames farther than 10 count by
  // the distance.
  int offMax = 0;
  double lateMax = 0;
  int judged = 0;
  int offFrames = 0;
  for (std::size_t i = 1; i + 1 < painted.size(); ++i) {
    const int at = samples.window[i];
    const int off = std::abs(at - painted[i]);
    if (!jump(i) && !jump(i + 1)) {
      ++judged;
      offFrames += off != 0;
    }
    double late = off / perFrame;
    const std::size_t from = i > 10 ? i - 10 : 0;
    for (std::size_t j = from; j < painted.size() && j <= i + 10; ++j) {
      if (painted[j] == at) {
        late = std::min(late, std::abs(static_cast<double>(j) - static_cast<double>(i)));
      }
      if (j + 1 == painted.size() || jump(j + 1)) continue;
      const int a = painted[j];
      const int b = painted[j + 1];
      if (at < std::min(a, b) || at > std::max(a, b)) continue;
      const double within = a == b ? 0 : static_cast<double>(at - a) / (b - a);
      late = std::min(late, std::abs(static_cast<double>(j) + within - static_cast<double>(i)));
    }
    lateMax = std::max(lateMax, late);
    if (!jump(i) && !jump(i + 1)) offMax = std::max(offMax, off);
  }
  state.counters["follow_frames_late"] = lateMax;
  state.counters["follow_frames_off_pct"] = judged > 0 ? 100.0 * offFrames / judged : 0;
  state.counters["follow_px_off_max"] = offMax;
  state.counters["follow_px_per_frame"] = perFrame;
  state.counters["follow_px_per_frame_max"] = perFrameMax;
  state.counters["follow_frames_bare_pct"] =
      samples.crossed > 0 ? 100.0 * samples.bare / samples.crossed : 0;
  state.counters["frames_seen"] = static_cast<double>(samples.painted.size());
  state.counters["machine_load"] = MachineLoad();
}

// A person's wheel: a dozen notches down and a dozen up at each spot (a
// point of the view, on the display) in turn, one every 25 ms; the pointer
// goes to the next spot as its dozen down begins.
struct Wheel {
  Display* display = nullptr;
  std::vector<std::pair<int, int>> spots;
  int notches = 0;
  static gboolean Turn(gpointer data) {
    auto* w = static_cast<Wheel*>(data);
    const int n = w->notches++;
    if (n % 24 == 0) {
      const auto& [x, y] = w->spots[static_cast<std::size_t>(n / 24) % w->spots.size()];
      XTestFakeMotionEvent(w->display, -1, x, y, CurrentTime);
    }
    const unsigned button = (n / 12) % 2 == 0 ? 5 : 4;
    XTestFakeButtonEvent(w->display, button, True, CurrentTime);
    XTestFakeButtonEvent(w->display, button, False, CurrentTime);
    XFlush(w->display);
    return G_SOURCE_CONTINUE;
  }
};

// The object's box has a border of 8 pixels in a colour of its own, and a
// background of another that the window over its content hides; the
// control shows its grid in that window.
constexpr char kFollowedObject[] =
    R"(<object id="ocx" classid="clsid:6B1E52A0-8C3D-4E71-A45F-219C7D30E801" width="320" height="180"
  style="background: #00ffff"></object>
<script>
  ocx.SendMsgToPlugin(JSON.stringify({MainType: 62, SubType: 69, Data: {Preview: {showMode: 0,
    wndBgColor: {r: 20, g: 180, b: 60}}}}));
  ocx.SendMsgToPlugin(JSON.stringify({MainType: 32, SubType: 1}));
  top.ready = true;
</script></body></html>)";

// The nested frames of Follow/nested_frames: the page holds a frame of
// 1000 x 640 at 40, 40, whose document (3000 pixels high, scrolled to 400)
// holds one of 700 x 400 at 60, 700, whose document (1600 pixels high,
// scrolled to 300) holds the object at 60, 400. Each document has a
// background of its own.
constexpr char kOuterFrame[] = R"(<!DOCTYPE html><html><body style="margin:0; height: 3000px;
  background: #e0e0ff"><iframe id="inner" src="inner.html" style="position: absolute; left: 60px;
  top: 700px; width: 700px; height: 400px; border: 0"></iframe></body></html>)";
constexpr char kInnerFrameHead[] = R"(<!DOCTYPE html><html><head><style>
  #ocx { position: absolute; left: 60px; top: 400px; border: 8px solid #ff00ff }
</style></head><body style="margin:0; height: 1600px; background: #ffffe0">)";

// What moves the object in a follow run.
enum class Mover { kCssAnimation, kWheel, kAnimationFrame, kNestedFrames };

// A CSS animation moves a 320 x 180 object across the view for the run, or
// the page's own animation frame callback does, 8 pixels a frame, or the
// person's wheel scrolls the page it lies in up and down, or the two
// nested frames it lies in (over the outer frame beside the inner one,
// then over the inner one beside the object).
void BM_Follow(benchmark::State& state, Mover mover) {
  UsePictures(false);
  const bool nested = mover == Mover::kNestedFrames;
  const bool scrolled = mover == Mover::kWheel || nested;
  for (auto _ : state) {
    EnginePage page;
    std::string head;
    std::string tail;
    switch (mover) {
      case Mover::kCssAnimation:
        head = R"(<!DOCTYPE html><html><head><style>
  @keyframes slide { from { left: 0 } to { left: 900px } }
  #ocx { position: absolute; top: 100px; border: 8px solid #ff00ff;
         animation: slide 3s linear infinite }
</style></head><body style="margin:0">)";
        break;
      case Mover::kWheel:
        // Low in the view at first: the wheel's dozen notches keep part of
        // it in sight (a window that does not show is not compared).
        head = R"(<!DOCTYPE html><html><head><style>
  #ocx { position: absolute; left: 100px; top: 1440px; border: 8px solid #ff00ff }
</style></head><body style="margin:0; height: 6000px">)";
        break;
      case Mover::kAnimationFrame:
        head = R"(<!DOCTYPE html><html><head><style>
  #ocx { position: absolute; left: 0; top: 100px; border: 8px solid #ff00ff }
</style></head><body style="margin:0">)";
        tail = R"(<script>
  let left = 0;
  requestAnimationFrame(function move() {
    left = (left + 8) % 904;
    ocx.style.left = left + "px";
    requestAnimationFrame(move);
  });
</script>)";
        break;
      case Mover::kNestedFrames:
        head = kInnerFrameHead;
        break;
    }
    std::string body = kFollowedObject;
    body.insert(body.rfind("</body>"), tail);
    const bool opened =
        nested ? page.OpenPage(R"(<!DOCTYPE html><html><body style="margin:0">
<iframe id="outer" src="outer.html" style="position: absolute; left: 40px; top: 40px;
  width: 1000px; height: 640px; border: 0"></iframe></body></html>)",
                               {{"outer.html", kOuterFrame}, {"inner.html", head + body}})
               : page.OpenPage(head + body);
    if (!opened) {
      state.SkipWithError("the engine page did not start");
      return;
    }
    if (nested) {
      page.Browser().ExecScript(
          "outer.contentWindow.scrollTo(0, 400);"
          " outer.contentDocument.getElementById('inner').contentWindow.scrollTo(0, 300); true");
    } else if (scrolled) {
      page.Browser().ExecScript("scrollTo(0, 900); true");
    }
    page.Run(std::chrono::seconds(1));  // the animation runs
    FollowSamples samples;
    GdkFrameClock* clock = Watch(page, "KyVideo control", &samples);
    samples.vertical = scrolled;
    // Along a column or a row through the box's content, in the view.
    samples.line = nested ? 40 + 60 + 60 + 8 + 160 : scrolled ? 100 + 8 + 160 : 100 + 8 + 90;
    samples.border = 8;
    samples.content = scrolled ? 180 : 320;
    if (!samples.control || !clock) {
      state.SkipWithError("no window to follow");
      return;
    }
    Wheel wheel{samples.display, {}, 0};
    guint turning = 0;
    if (scrolled) {
      // Beside the object, in the view; for nested frames first beside the
      // inner frame, then beside the object in it.
      std::vector<std::pair<int, int>> spots = {{700, 300}};
      if (nested) spots = {{900, 450}, {650, 450}};
      for (const auto& [x, y] : spots) {
        int atX = 0;
        int atY = 0;
        Window child = 0;
        XTranslateCoordinates(samples.display, samples.top, DefaultRootWindow(samples.display),
                              samples.view.left + x, samples.view.top + y, &atX, &atY, &child);
        wheel.spots.emplace_back(atX, atY);
      }
      turning = g_timeout_add(25, &Wheel::Turn, &wheel);
    }
    const gulong handler =
        g_signal_connect(clock, "after-paint", G_CALLBACK(SampleFollow), &samples);
    page.Run(std::chrono::seconds(Seconds()));
    g_signal_handler_disconnect(clock, handler);
    if (turning) g_source_remove(turning);
    ReportFollow(state, samples);
  }
}
BENCHMARK_CAPTURE(BM_Follow, css_animation, Mover::kCssAnimation)
    ->Name("Follow/css_animation")
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Follow, animation_frame, Mover::kAnimationFrame)
    ->Name("Follow/animation_frame")
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Follow, wheel, Mover::kWheel)
    ->Name("Follow/wheel")
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Follow, nested_frames, Mover::kNestedFrames)
    ->Name("Follow/nested_frames")
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// A style rule edited by script moves a bare object 600 pixels (to and fro,
// every 400 ms) on a plain page: the page's picture does not change. The
// time from the page's frame (its animation frame callback's time) to the
// control's window standing at the new place on the display.
void BM_FollowStill(benchmark::State& state) {
  UsePictures(false);
  for (auto _ : state) {
    EnginePage page;
    if (!page.OpenPage(R"(<!DOCTYPE html><html><head><style id="rules">
  #ocx { position: absolute; left: 100px; top: 100px }
</style></head><body style="margin:0">
<object id="ocx" classid="clsid:6B1E52A0-8C3D-4E71-A45F-219C7D30E801" width="320" height="180"></object>
<script>
  window.moves = [];
  let left = 100;
  setInterval(() => {
    left = left === 100 ? 700 : 100;
    rules.sheet.cssRules[0].style.left = left + "px";
    const to = left;
    requestAnimationFrame(() => moves.push([performance.timeOrigin + performance.now(), to]));
  }, 400);
  window.ready = true;
</script></body></html>)")) {
      state.SkipWithError("the engine page did not start");
      return;
    }
    page.Run(std::chrono::milliseconds(500));
    FollowSamples where;
    Watch(page, "KyVideo control", &where);
    if (!where.control) {
      state.SkipWithError("no window to follow");
      return;
    }
    // Where the window stood, every millisecond or so: (real time in ms, left in the view).
    struct Seen {
      FollowSamples* where;
      std::vector<std::pair<double, int>> at;
    } seen{&where, {}};
    const guint sampling = g_timeout_add(
        1,
        [](gpointer data) -> gboolean {
          auto* s = static_cast<Seen*>(data);
          int x = 0;
          int y = 0;
          Window child = 0;
          if (XTranslateCoordinates(s->where->display, s->where->control, s->where->top, 0, 0, &x,
                                    &y, &child)) {
            s->at.emplace_back(g_get_real_time() / 1000.0, x - s->where->view.left);
          }
          return G_SOURCE_CONTINUE;
        },
        &seen);
    page.Eval("moves.length = 0; true");
    page.Run(std::chrono::seconds(Seconds()));
    g_source_remove(sampling);
    // "time,left time,left ..."
    std::istringstream moves(page.Eval("moves.map(m => m.join(',')).join(' ')").value_or(""));
    std::vector<double> late;
    for (std::string move; moves >> move;) {
      double at = 0;
      int to = 0;
      if (std::sscanf(move.c_str(), "\"%lf,%d", &at, &to) != 2 &&
          std::sscanf(move.c_str(), "%lf,%d", &at, &to) != 2) {
        continue;
      }
      for (const auto& [when, x] : seen.at) {
        if (when >= at - 50 && x == to) {
          late.push_back(std::max(0.0, when - at));
          break;
        }
      }
    }
    if (late.size() < 3) {
      state.SkipWithError("the window was not seen moving");
      return;
    }
    std::sort(late.begin(), late.end());
    double sum = 0;
    for (const double l : late) sum += l;
    state.counters["follow_still_ms_mean"] = sum / static_cast<double>(late.size());
    state.counters["follow_still_ms_max"] = late.back();
    state.counters["moves_seen"] = static_cast<double>(late.size());
    state.counters["machine_load"] = MachineLoad();
  }
}
BENCHMARK(BM_FollowStill)->Name("Follow/still_picture")->Iterations(1)->Unit(benchmark::kSecond);

// A modal dialog with a border of 8 pixels in a colour of its own, which a
// CSS animation moves across an object playing live video from the built-in
// device.
void BM_TopLayer(benchmark::State& state) {
  UsePictures(false);
  for (auto _ : state) {
    EnginePage page;
    if (!page.OpenPage(R"(<!DOCTYPE html><html><head><style>
  @keyframes slide { from { left: 0 } to { left: 1000px } }
  #ocx { position: absolute; left: 100px; top: 100px }
  #d { margin: 0; padding: 0; position: fixed; top: 150px; width: 200px; height: 100px;
       border: 8px solid #ff00ff; background: #fff; animation: slide 3s linear infinite }
  #d::backdrop { background: transparent }
</style></head><body style="margin:0">
<object id="ocx" classid="clsid:6B1E52A0-8C3D-4E71-A45F-219C7D30E801" width="640" height="360"></object>
<dialog id="d"></dialog>
<script>
  ocx.attachEvent("SendMsgToWeb", (text) => {
    const e = JSON.parse(text);
    if (e.MainType !== 0 || e.SubType !== 101) return;
    ocx.SendMsgToPlugin(JSON.stringify({MainType: 62, SubType: 69, Data: {Preview: {showMode: 0}}}));
    ocx.SendMsgToPlugin(JSON.stringify({MainType: 32, SubType: 1}));
    ocx.SendMsgToPlugin(JSON.stringify({MainType: 5, SubType: 6, Data: {ID: id, chnArr: [0]}}));
    d.showModal();
    window.ready = true;
  });
  const id = JSON.parse(ocx.SendMsgToPlugin(JSON.stringify({MainType: 3, Data: {IP: "127.0.0.1",
    Port: 9000, UserName: "admin", Password: "admin123", Lan: 1}}))).Data.DeviceID;
</script></body></html>)")) {
      state.SkipWithError("the engine page did not start");
      return;
    }
    page.Run(std::chrono::seconds(1));  // the stream and the animation run
    FollowSamples samples;
    GdkFrameClock* clock = Watch(page, "KyVideo box", &samples);
    samples.hole = true;
    samples.objectLeft = 100;
    samples.objectRight = 100 + 640;
    samples.line = 150 + 8 + 50;
    samples.border = 8;
    samples.content = 200;
    if (!samples.control || !clock) {
      state.SkipWithError("no window to follow");
      return;
    }
    const auto before = page.State();
    const auto start = std::chrono::steady_clock::now();
    const gulong handler =
        g_signal_connect(clock, "after-paint", G_CALLBACK(SampleFollow), &samples);
    page.Run(std::chrono::seconds(Seconds()));
    g_signal_handler_disconnect(clock, handler);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto after = page.State();
    if (!before || !after || after->shown <= before->shown) {
      state.SkipWithError("no pictures reached the display");
      return;
    }
    // The object keeps playing meanwhile: its pictures shown per second.
    state.counters["shown_per_s"] = static_cast<double>(after->shown - before->shown) / wall;
    ReportFollow(state, samples);
  }
}
BENCHMARK(BM_TopLayer)->Name("TopLayer/dialog")->Iterations(1)->Unit(benchmark::kSecond);

// ---- objects made and removed -----------------------------------------------------------

// The web process's own pages (RssAnon), in MB.
double AnonMb(std::uint32_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("RssAnon:", 0) == 0) return std::atof(line.c_str() + 8) / 1024;
  }
  return 0;
}
// The same after a whole collection of its script heap and a moment for the
// engine to hand back what it freed.
double CollectedMb(EnginePage& page, std::uint32_t pid) {
  page.Browser().CollectWebProcessGarbage();
  page.Run(std::chrono::seconds(2));
  page.Browser().CollectWebProcessGarbage();
  page.Run(std::chrono::milliseconds(500));
  return AnonMb(pid);
}

// A script makes four boxes of 320 x 180 in sight and removes them two
// frames later, over and over: the web process's memory after 200 and
// 1,000 such cycles against before them (goal: within 10 MB after 1,000).
// Objects are each asked one request; plain divs show what the engine
// itself keeps.
void BM_CreateRemove(benchmark::State& state, bool objects) {
  UsePictures(false);
  for (auto _ : state) {
    EnginePage page;
    if (!page.OpenPage(
            std::string(R"(<!DOCTYPE html><html><body style="margin:0"><div id="box"></div>
<script>
  window.objects = )") +
            (objects ? "true" : "false") + R"(;
  window.cycles = 0;
  window.run = (count) => {
    const end = cycles + count;
    (function next() {
      if (objects) {
        box.innerHTML = '<object classid="clsid:6B1E52A0-8C3D-4E71-A45F-219C7D30E801" width="320" height="180"></object>'.repeat(4);
        for (const o of box.children) o.SendMsgToPlugin(JSON.stringify({MainType: 91}));
      } else {
        box.innerHTML = '<div style="display:inline-block;width:320px;height:180px"></div>'.repeat(4);
      }
      requestAnimationFrame(() => requestAnimationFrame(() => {
        box.textContent = "";
        if (++cycles < end) setTimeout(next);
      }));
    })();
  };
  window.ready = true;
</script></body></html>)")) {
      state.SkipWithError("the engine page did not start");
      return;
    }
    const auto Cycles = [&](int count) {
      const int end = std::atoi(page.Eval("cycles").value_or("0").c_str()) + count;
      page.Eval("run(" + std::to_string(count) + "); true");
      // Asked seldom: each question is a script of the page's process too.
      for (int waited = 0; waited < 1200; ++waited) {
        if (std::atoi(page.Eval("cycles").value_or("0").c_str()) >= end) return true;
        page.Run(std::chrono::milliseconds(500));
      }
      return false;
    };
    // The control's module, its libraries and the presenter start with the
    // first objects, not counted.
    const auto fresh = page.State();
    if (!fresh || !Cycles(20)) {
      state.SkipWithError("the page did not make its boxes");
      return;
    }
    const double start = CollectedMb(page, fresh->pid);
    if (!Cycles(200)) {
      state.SkipWithError("the page did not make its boxes");
      return;
    }
    const double after200 = CollectedMb(page, fresh->pid);
    if (!Cycles(800)) {
      state.SkipWithError("the page did not make its boxes");
      return;
    }
    const double after1000 = CollectedMb(page, fresh->pid);
    state.counters["start_mb"] = start;
    state.counters["growth_200_mb"] = after200 - start;
    state.counters["growth_1000_mb"] = after1000 - start;
    state.counters["machine_load"] = MachineLoad();
  }
}
BENCHMARK_CAPTURE(BM_CreateRemove, objects, true)
    ->Name("Memory/create_remove/objects")
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_CreateRemove, divs, false)
    ->Name("Memory/create_remove/divs")
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// ---- inserting objects ---------------------------------------------------------------

// The time from a script inserting that many objects in one go to the
// page's next timer after the frame that placed them, in seconds; the
// objects then leave the page and their controls go.
double InsertSeconds(EnginePage& page, int count) {
  page.Browser().ExecScript("insert(" + std::to_string(count) + "); true");
  if (!page.Wait([&] { return page.Browser().ExecScript("took !== null") == "true"; }, 600)) {
    return -1;
  }
  const double took = std::atof(page.Browser().ExecScript("took").value_or("-1").c_str());
  page.Browser().ExecScript("box.textContent = ''; true");
  page.Wait(
      [&] {
        const auto now = page.State();
        return now && now->controls == 0;
      },
      600);
  return took;
}

// Objects of 24 x 16 in rows across the view, all in sight.
void BM_Insert(benchmark::State& state) {
  UsePictures(false);
  for (auto _ : state) {
    EnginePage page;
    if (!page.OpenPage(R"(<!DOCTYPE html><html><body style="margin:0">
<div id="box" style="display:flex; flex-wrap:wrap"></div>
<script>
  window.took = null;
  window.insert = (count) => {
    window.took = null;
    const start = performance.now();
    box.innerHTML = ('<object classid="clsid:6B1E52A0-8C3D-4E71-A45F-219C7D30E801"' +
      ' width="24" height="16"></object>').repeat(count);
    requestAnimationFrame(() => setTimeout(() => { took = (performance.now() - start) / 1000; }));
  };
  window.ready = true;
</script></body></html>)")) {
      state.SkipWithError("the engine page did not start");
      return;
    }
    std::vector<double> ones;
    for (int i = 0; i < 9; ++i) ones.push_back(InsertSeconds(page, 1));
    std::nth_element(ones.begin(), ones.begin() + 4, ones.end());
    const double one = ones[4];
    const double thousand = InsertSeconds(page, 1000);
    if (one <= 0 || thousand <= 0) {
      state.SkipWithError("the page's timer did not run");
      return;
    }
    state.counters["insert_1_s"] = one;
    state.counters["insert_1000_s"] = thousand;
    // Goal: at most 1,100 times one insert and a second.
    state.counters["insert_1000_goal_s"] = 1100 * one + 1;
    state.counters["machine_load"] = MachineLoad();
  }
}
BENCHMARK(BM_Insert)->Name("Insert/1_and_1000")->Iterations(1)->Unit(benchmark::kSecond);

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
  for (const bool moving : {false, true}) {
    const std::string name = std::string("StuckPaint/4controls/") + (moving ? "moving" : "card");
    benchmark::RegisterBenchmark(name.c_str(), BM_StuckPaint, moving)
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
  }
  return true;
}();

}  // namespace
