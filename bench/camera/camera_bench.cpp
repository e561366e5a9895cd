// Live video of a real camera through the control: GStreamer's RTSP server
// (tests/support/rtsp_camera.h) serves H.264 files encoded at start-up (704
// x 576 at 1.5 Mbit/s and 1920 x 1080 at 4 Mbit/s, 25 frames a second, a key
// frame every 2 s) of two pictures: a moving zone plate (detail everywhere,
// costly to decode) and still colour bars under a running clock (a still scene, cheap to
// decode, where scaling and drawing weigh most), over and over; nothing is
// encoded while measuring. A control of 1920 x 1080 on this thread logs in
// to the camera's profile and plays them in its live grid.
//
//   Live/panes/height/picture/staggered: 16 x 704x576 or 4 x 1920x1080,
//   picture 0 the zone plate, 1 the bars; staggered 0 opens every pane with
//   one request, so that all channels' key frames come together (the worst
//   case), 1 opens them one by one over a key frame's interval, as real
//   cameras' key frames fall (10 s measured after a 2 s start):
//     cpu_cores       the process's CPU time over the wall time: receiving,
//                     decoding, scaling and drawing every picture into its
//                     pane, and this thread handling the windows
//     host_ms         the process's CPU time per picture drawn into a pane
//                     (pictures not drawn cost what they cost, and count
//                     for nothing)
//     decoding_ms     right after, FFmpeg alone on the same streams: its
//                     RTSP client and decoder (the same settings, the same
//                     slice threads) reading and decoding to nothing, CPU
//                     time per picture decoded (ffmpeg_cores: its cores)
//     vs_decoding     host_ms / decoding_ms (goal on the zone plate: at most 1.3)
//     key_decode_ms   FFmpeg alone: a key frame's decoding, the CPU time of
//                     its one thread (a picture of one slice): the least
//                     its picture can take from arrival to the screen
//     player_ms       then FFmpeg's player (ffplay), one per stream, each
//                     showing it in a window of the pane's size on an Xvfb
//                     display: its processes' CPU time per picture put on
//                     the screen (player_display_ms: the display server's)
//     vs_player       host_ms / player_ms (goal: at most 1.0)
//     shown           pictures drawn into the panes / frames the panes were
//                     handed (goal: 1); player_shown: the player's pictures
//                     shown / the frames the streams sent meanwhile
//     latency_mean_ms, latency_p99_ms
//                     from a frame's arrival (the time the device library
//                     stamped it with) to its picture drawn into the pane's
//                     window, whose picture the display then shows (goal:
//                     p99 within one frame interval, 40 ms)
//     heap_per_pane_mb  the heap the panes took while playing, per pane
//                     (ffmpeg_heap_per_stream_mb: FFmpeg alone, per stream);
//                     frame_mb is one decoded picture of the stream (YUV
//                     4:2:0), picture_mb the pane's drawn picture (BGRA)
//   Record/1920x1080: one pane's local recording of the main stream as MP4,
//     the frames handed to the player without drawing: the CPU time with the
//     recording minus without, as a share of one core (goal: under 2%).
//   End/logout/panes: 1 or 16 panes of the 1080p zone plate, 6 s after they
//     opened, the page logs out: page_thread_ms is how long that held the
//     page's thread (the request and what it left for the thread's next
//     messages; goal: at most 100 ms, whatever the number of panes).
//   End/exit/4: 4 panes receiving a frame that never ends (the tests'
//     hostile camera), the control's release and the two libraries' ends,
//     as a program's exit: exit_ms (goal: within 1 s).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <json/json.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/bench_clock.h"
#include "platform/daded/DaDedTestControl.h"
#include "platform/sim/codecs.h"
#include "platform/sys/drives.h"
#include "platform/vavedi/VaVediTestControl.h"
#include "tests/support/control_test_support.h"
#include "tests/support/heap_in_use.h"
#include "tests/support/hostile_camera.h"
#include "tests/support/rtsp_camera.h"
#include "tests/support/xvfb_server.h"
#include "video/basic_video_dlg.h"
#include "video/preview_dlg.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFps = 25;
constexpr auto kWarmUp = std::chrono::seconds(2);
constexpr auto kMeasured = std::chrono::seconds(10);

constexpr const char* kPictures[] = {"zone-plate", "bars"};

struct Files {
  std::filesystem::path folder;
  std::unique_ptr<RtspCamera> camera;
};

// The stream's path on the server: main (1080p) or sub (D1), of a picture.
std::string StreamPath(bool hd, int picture) {
  return std::string(picture == 0 ? "/" : "/bars") + (hd ? "main" : "sub");
}

// The files, encoded once, and the server: 16 channels of D1 on the sub
// stream, 16 of 1080p on the main stream, of each picture.
Files& Served() {
  static Files* files = [] {
    auto* f = new Files;
    f->folder =
        std::filesystem::temp_directory_path() / ("camera_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(f->folder);
    // The encoded files go with the bench, their server first.
    static const Files* const made = f;
    std::atexit([] {
      if (made->camera) made->camera->Stop();
      std::error_code ignored;
      std::filesystem::remove_all(made->folder, ignored);
    });
    Json::Value encode;
    const auto file = [&](bool hd, int picture) {
      return (f->folder / (std::string(kPictures[picture]) + (hd ? "-hd" : "-d1") + ".h264"))
          .string();
    };
    for (int picture : {0, 1}) {
      for (const auto& [hd, w, h, kbps] :
           {std::tuple{false, 704, 576, 1500}, std::tuple{true, 1920, 1080, 4000}}) {
        Json::Value item;
        item["file"] = file(hd, picture);
        item["width"] = w;
        item["height"] = h;
        item["fps"] = kFps;
        item["seconds"] = 10;
        item["gop"] = 2 * kFps;
        item["bitrate"] = kbps;
        item["picture"] = kPictures[picture];
        encode["encode"].append(item);
      }
    }
    const std::string command = "/usr/bin/python3 " + std::string(KY_SOURCE_DIR) +
                                "/tests/support/rtsp_camera.py '" +
                                Json::FastWriter().write(encode) + "' </dev/null >/dev/null";
    if (std::system(command.c_str()) != 0) return f;
    std::vector<RtspCamera::Stream> streams;
    for (int picture : {0, 1}) {
      for (const bool hd : {false, true}) {
        for (int c = 1; c <= 16; ++c) {
          streams.push_back(RtspCamera::Stream(StreamPath(hd, picture) + std::to_string(c))
                                .Rate(kFps, 2 * kFps)
                                .File(file(hd, picture)));
        }
      }
    }
    f->camera = std::make_unique<RtspCamera>(streams);
    return f;
  }();
  return *files;
}

bool AddProfile(int picture = 0) {
  Files& f = Served();
  if (!f.camera || f.camera->Port() == 0) return false;
  const std::string at = "rtsp://{address}:" + std::to_string(f.camera->Port());
  const std::string json = R"({"name":"bench","address":"127.0.0.1","port":554,)"
                           R"("deviceInfo":{"ChannelNum":16},"rtsp":{"main":")" +
                           at + StreamPath(true, picture) + R"({channel}","sub":")" + at +
                           StreamPath(false, picture) + R"({channel}"}})";
  return DaDedTestAddProfile(json.c_str(), nullptr, 0) == 1;
}

// The control's page thread goes on the real clock, waiting for its
// messages, and logs in to the camera's profile: true once it answered 101
// (within 10 s); *id is the device's ID.
bool LogIn(TestControl& control, std::string* id) {
  kyplat::UseManualClock(false);
  Json::Value login;
  Json::Reader().parse(control.Send(R"({"MainType":3,"Data":{"IP":"127.0.0.1","Port":554,)"
                                    R"("UserName":"admin","Password":"admin","Lan":1}})"),
                       login);
  *id = std::to_string(login["Data"]["DeviceID"].asInt());
  for (int i = 0; i < 1000; ++i) {
    for (const std::string& e : control.TakeEvents())
      if (e.find(R"("SubType":101)") != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Runs this thread's windows for a while, as a page's thread does: waiting
// for their messages and handling them.
void Pump(Clock::duration span) {
  kyplat::PumpFor(
      static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(span).count()));
}

struct PaneCounts {
  std::uint64_t handed = 0;
  std::uint64_t drawn = 0;
};

PaneCounts Counts(const std::vector<VaVediHandle>& instances) {
  PaneCounts c;
  for (VaVediHandle h : instances) {
    VaVediTestInstanceInfo info{};
    VaVediTestGetInstanceInfo(h, &info);
    c.handed += info.framesTaken + info.framesFull;
    c.drawn += info.framesDrawn;
  }
  return c;
}

// FFmpeg alone: each stream read and decoded to nothing on a thread of its
// own, with the player's decoder settings. Its cores, and the heap each
// stream took.
struct Ffmpeg {
  double cores = 0;
  double cpuSeconds = 0;
  std::uint64_t pictures = 0;  // decoded in the measured span
  double keyDecodeMs = 0;      // one key frame's decoding, CPU time of its thread
  double heapPerStream = 0;
};

Ffmpeg FfmpegAlone(int panes, bool hd, int picture) {
  const kysim::Codecs* codecs = kysim::LoadCodecs();
  if (!codecs) return {};
  const std::size_t heapBefore = HeapInUse();
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> pictures{0};
  std::atomic<bool> measuring{false};
  std::atomic<std::int64_t> keyNs{0};
  std::atomic<int> keys{0};
  std::vector<std::thread> threads;
  const int decoderThreads =
      hd ? static_cast<int>(std::min(4u, std::thread::hardware_concurrency())) : 1;
  for (int p = 1; p <= panes; ++p) {
    threads.emplace_back([&, p] {
      kysim::CameraOpen open;
      open.address.url = Served().camera->Url(StreamPath(hd, picture) + std::to_string(p));
      open.stop = [&] { return stop.load(); };
      kysim::CameraRefusal refusal;
      std::unique_ptr<kysim::CameraSession> session(codecs->openCamera(open, &refusal));
      if (!session) return;
      const auto& info = session->Info();
      std::unique_ptr<kysim::VideoDecoder> decoder(
          codecs->newDecoder(info.codec, info.config.data(), info.config.size(), decoderThreads));
      kysim::CameraPacket packet;
      std::shared_ptr<const kysim::Picture> picture;
      while (!stop && session->Read(&packet)) {
        picture.reset();
        const std::int64_t cpu = bench::ThreadCpuNs();
        if (decoder->Decode(packet.data, packet.size, packet.ptsUs, &picture) && picture)
          ++pictures;
        if (packet.key && measuring) {
          keyNs += bench::ThreadCpuNs() - cpu;
          ++keys;
        }
      }
    });
  }
  std::this_thread::sleep_for(kWarmUp);
  const bench::Span span;
  const std::uint64_t picturesBefore = pictures;
  measuring = true;
  std::this_thread::sleep_for(kMeasured);
  measuring = false;
  Ffmpeg result;
  result.cpuSeconds = span.CpuSeconds();
  result.cores = result.cpuSeconds / span.WallSeconds();
  result.pictures = pictures - picturesBefore;
  result.keyDecodeMs = keys > 0 ? static_cast<double>(keyNs) / keys / 1e6 : 0;
  const std::size_t heap = HeapInUse();
  result.heapPerStream = static_cast<double>(heap > heapBefore ? heap - heapBefore : 0) / panes;
  stop = true;
  for (auto& t : threads) t.join();
  return result;
}

// The player a user would pick instead: FFmpeg's own (ffplay, package
// ffmpeg), one per stream, each in a window of the pane's size on an Xvfb
// display of the bench's own, scaling and showing every picture as it comes
// (-sync video: a stream without sound is otherwise timed by a clock of its
// own, and pictures late for it are left out), over TCP as the control's
// camera profiles by default. Its SDL renderer is the software one, drawing
// through shared memory (SDL_FRAMEBUFFER_ACCELERATION 0): its cheapest here;
// the default, OpenGL on Mesa's llvmpipe, costs about twice as much a
// picture. present_count.c counts each picture put on the screen.
struct Player {
  bool ran = false;
  double cpuSeconds = 0;      // the players' processes
  double displaySeconds = 0;  // the display server's, showing their pictures
  double wallSeconds = 0;
  std::uint64_t shown = 0;
};

std::string FfplayPath() {
  for (const char* at : {"/usr/bin/ffplay", "/usr/local/bin/ffplay"})
    if (::access(at, X_OK) == 0) return at;
  return {};
}

XvfbServer* PlayerDisplay() {
  static XvfbServer* display = [] {
    auto* server = new XvfbServer;
    if (!server->Start()) {
      std::fprintf(stderr, "camera_bench: Xvfb did not start: no player\n");
      delete server;
      return static_cast<XvfbServer*>(nullptr);
    }
    static XvfbServer* const made = server;
    std::atexit([] { made->Stop(); });
    return server;
  }();
  return display;
}

std::uint64_t ReadCount(const std::string& file) {
  std::uint64_t count = 0;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  if (::pread(fd, &count, sizeof count, 0) != sizeof count) count = 0;
  ::close(fd);
  return count;
}

Player PlayerAlone(int panes, bool hd, int picture, int paneWidth, int paneHeight) {
  Player result;
  const std::string ffplay = FfplayPath();
  if (ffplay.empty()) {
    static bool said = false;
    if (!said)
      std::fprintf(stderr, "camera_bench: ffplay (package ffmpeg) is missing: no player\n");
    said = true;
    return result;
  }
  XvfbServer* display = PlayerDisplay();
  if (!display || paneWidth <= 0 || paneHeight <= 0) return result;
  struct Running {
    pid_t pid = -1;
    std::string counter;
  };
  std::vector<Running> players;
  const int columns = panes == 16 ? 4 : 2;
  for (int p = 0; p < panes; ++p) {
    Running running;
    running.counter = (Served().folder / ("shown-" + std::to_string(p))).string();
    {
      const int fd = ::open(running.counter.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (fd < 0 || ::ftruncate(fd, sizeof(std::uint64_t)) != 0) {
        if (fd >= 0) ::close(fd);
        continue;
      }
      ::close(fd);
    }
    const std::string url = Served().camera->Url(StreamPath(hd, picture) + std::to_string(p + 1));
    const std::string left = std::to_string((p % columns) * paneWidth);
    const std::string top = std::to_string((p / columns) * paneHeight);
    const std::string width = std::to_string(paneWidth);
    const std::string height = std::to_string(paneHeight);
    std::vector<std::string> args = {ffplay,
                                     "-hide_banner",
                                     "-loglevel",
                                     "quiet",
                                     "-nostats",
                                     "-an",
                                     "-sync",
                                     "video",
                                     "-rtsp_transport",
                                     "tcp",
                                     "-noborder",
                                     "-left",
                                     left,
                                     "-top",
                                     top,
                                     "-x",
                                     width,
                                     "-y",
                                     height,
                                     url};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string_view entry(*e);
      if (entry.rfind("LD_PRELOAD=", 0) != 0 && entry.rfind("SDL_", 0) != 0) env.emplace_back(*e);
    }
    env.push_back(std::string("LD_PRELOAD=") + KY_PRESENT_COUNT_MODULE);
    env.push_back("KY_PRESENT_COUNT=" + running.counter);
    env.push_back("SDL_RENDER_DRIVER=software");
    env.push_back("SDL_FRAMEBUFFER_ACCELERATION=0");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd <= 2; ++fd)
      posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
    if (posix_spawn(&running.pid, ffplay.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0)
      players.push_back(running);
    posix_spawn_file_actions_destroy(&actions);
  }
  const auto shown = [&] {
    std::uint64_t sum = 0;
    for (const Running& r : players) sum += ReadCount(r.counter);
    return sum;
  };
  const auto cpu = [&] {
    double sum = 0;
    for (const Running& r : players) sum += bench::ProcessCpuSeconds(r.pid);
    return sum;
  };
  // Each shows its first second of pictures (the player probes its stream
  // for a few seconds first), then the same warm-up as the control's.
  const auto playing = [&] {
    for (const Running& r : players)
      if (ReadCount(r.counter) < kFps) return false;
    return true;
  };
  for (int i = 0; i < 300 && !playing(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (static_cast<int>(players.size()) == panes && playing()) {
    std::this_thread::sleep_for(kWarmUp);
    const std::uint64_t shownBefore = shown();
    const double cpuBefore = cpu();
    const double displayBefore = bench::ProcessCpuSeconds(display->Pid());
    const bench::Span span;
    std::this_thread::sleep_for(kMeasured);
    result.wallSeconds = span.WallSeconds();
    result.cpuSeconds = cpu() - cpuBefore;
    result.displaySeconds = bench::ProcessCpuSeconds(display->Pid()) - displayBefore;
    result.shown = shown() - shownBefore;
    result.ran = true;
  }
  for (const Running& r : players) ::kill(r.pid, SIGKILL);
  for (const Running& r : players) {
    ::waitpid(r.pid, nullptr, 0);
    std::filesystem::remove(r.counter);
  }
  return result;
}

void Live(benchmark::State& state) {
  const int panes = static_cast<int>(state.range(0));
  const bool hd = state.range(1) == 1080;
  const int picture = static_cast<int>(state.range(2));
  const bool staggered = state.range(3) != 0;
  DaDedTestReset();
  VaVediTestReset();
  VaVediInitPlayLib(0, 0, "/tmp/");
  DaDedInit();
  if (!AddProfile(picture)) {
    state.SkipWithError("GStreamer's RTSP server or the files are missing");
    for (auto _ : state) {
    }
    return;
  }
  for (auto _ : state) {
    auto control = std::make_unique<TestControl>(1920, 1080);
    std::string id;
    if (!LogIn(*control, &id)) state.SkipWithError("the camera did not answer the login");
    control->Send(
        std::string(R"({"MainType":62,"SubType":69,"Data":{"Playback":{},"Preview":{"showMode":)") +
        (panes == 16 ? "11" : "1") + R"(,"videoNums":16,"StreamType":)" + (hd ? "0" : "1") + "}}}");
    control->Send(R"({"MainType":32,"SubType":1})");
    std::string channels;
    for (int p = 0; p < panes; ++p) channels += (p ? "," : "") + std::to_string(p);
    const std::size_t heapBefore = HeapInUse();
    if (staggered) {
      // A key frame every 2 s: the channels' fall that far apart / panes.
      for (int p = 0; p < panes; ++p) {
        control->Send(R"({"MainType":5,"SubType":6,"Data":{"ID":)" + id + R"(,"chnArr":[)" +
                      std::to_string(p) + "]}}");
        Pump(std::chrono::milliseconds(2000 / panes));
      }
    } else {
      control->Send(R"({"MainType":5,"SubType":6,"Data":{"ID":)" + id + R"(,"chnArr":[)" +
                    channels + "]}}");
    }
    Pump(kWarmUp + std::chrono::seconds(1));
    std::vector<VaVediHandle> instances;
    int paneWidth = 0;
    int paneHeight = 0;
    for (int p = 0; p < panes; ++p) {
      CBasicVideoDlg* pane = (*control)->PreviewDlg()->PaneAt(static_cast<std::size_t>(p));
      if (pane && pane->PlayInstance()) instances.push_back(pane->PlayInstance());
      RECT r{};
      if (pane) GetClientRect(pane->RenderWindow(), &r);
      paneWidth = r.right;
      paneHeight = r.bottom;
    }
    if (instances.size() != static_cast<std::size_t>(panes))
      state.SkipWithError("a pane does not play");
    const PaneCounts before = Counts(instances);
    for (VaVediHandle h : instances) VaVediTestClearPictureLatencies(h);
    const bench::Span span;
    Pump(kMeasured);
    const double wall = span.WallSeconds();
    const double cpu = span.CpuSeconds();
    const PaneCounts after = Counts(instances);
    const std::size_t heapPlaying = HeapInUse();
    double meanUs = 0;
    std::uint64_t p99Us = 0;
    for (VaVediHandle h : instances) {
      VaVediTestInstanceInfo info{};
      VaVediTestGetInstanceInfo(h, &info);
      meanUs += static_cast<double>(info.pictureLatencyMeanUs) / panes;
      p99Us = std::max<std::uint64_t>(p99Us, info.pictureLatencyP99Us);
    }
    control->Send(R"({"MainType":5,"SubType":7,"Data":{"chnArr":[)" + channels + "]}}");
    control.reset();
    // The others in turn, right after, on the same streams.
    const Ffmpeg alone = FfmpegAlone(panes, hd, picture);
    const Player player = PlayerAlone(panes, hd, picture, paneWidth, paneHeight);
    const int w = hd ? 1920 : 704;
    const int h = hd ? 1080 : 576;
    const std::uint64_t drawn = after.drawn - before.drawn;
    const double hostMs = drawn > 0 ? cpu * 1000 / static_cast<double>(drawn) : 0;
    const double decodingMs =
        alone.pictures > 0 ? alone.cpuSeconds * 1000 / static_cast<double>(alone.pictures) : 0;
    state.counters["cpu_cores"] = cpu / wall;
    state.counters["ffmpeg_cores"] = alone.cores;
    state.counters["host_ms"] = hostMs;
    state.counters["decoding_ms"] = decodingMs;
    state.counters["vs_decoding"] = decodingMs > 0 ? hostMs / decodingMs : 0;
    state.counters["key_decode_ms"] = alone.keyDecodeMs;
    state.counters["shown"] =
        static_cast<double>(drawn) /
        static_cast<double>(std::max<std::uint64_t>(after.handed - before.handed, 1));
    state.counters["frames_per_s"] = static_cast<double>(after.handed - before.handed) / wall;
    if (player.ran && player.shown > 0) {
      const double playerMs = player.cpuSeconds * 1000 / static_cast<double>(player.shown);
      state.counters["player_ms"] = playerMs;
      state.counters["player_display_ms"] =
          player.displaySeconds * 1000 / static_cast<double>(player.shown);
      state.counters["vs_player"] = hostMs / playerMs;
      state.counters["player_shown"] =
          static_cast<double>(player.shown) / (panes * kFps * player.wallSeconds);
    }
    state.counters["latency_mean_ms"] = meanUs / 1000;
    state.counters["latency_p99_ms"] = static_cast<double>(p99Us) / 1000;
    state.counters["heap_per_pane_mb"] =
        static_cast<double>(heapPlaying > heapBefore ? heapPlaying - heapBefore : 0) / panes / 1e6;
    state.counters["ffmpeg_heap_per_stream_mb"] = alone.heapPerStream / 1e6;
    state.counters["frame_mb"] = w * h * 1.5 / 1e6;
    state.counters["picture_mb"] = paneWidth * paneHeight * 4.0 / 1e6;
  }
  VaVediDeinitPlayLib();
  DaDedRelease();
}
BENCHMARK(Live)
    ->ArgsProduct({{16}, {576}, {0, 1}, {0, 1}})
    ->ArgsProduct({{4}, {1080}, {0, 1}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The process's CPU over the measured span, with the main stream of one
// channel handed to a live instance that draws nothing, recording or not.
double RecordingCores(bool record, const std::filesystem::path& folder) {
  DaDedTestReset();
  VaVediTestReset();
  VaVediInitPlayLib(0, 0, "/tmp/");
  VaVediTestSetRenderOff(1);
  DaDedInit();
  AddProfile();
  kyplat::SetDriveTable({{u'D', DRIVE_FIXED, folder.string()}});
  const VaVediHandle instance = VaVediCreatePlayInstance(VAVEDI_KIND_LIVE);
  VaVediStartPlay(instance);
  struct Login {
    std::atomic<int> status{0};
  } login;
  DaDedConnectionStartInfo info{};
  info.address = "127.0.0.1";
  info.port = 554;
  info.userName = "admin";
  info.password = "admin";
  info.user = &login;
  info.statusCallback = [](int code, void* user) { static_cast<Login*>(user)->status = code; };
  DaDedHandle handle = DaDedConnectionStartEx(&info);
  while (login.status == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  DaDedPreviewStartInfo preview{};
  preview.channel = 0;
  preview.streamType = 0;
  preview.user = reinterpret_cast<void*>(static_cast<std::uintptr_t>(instance));
  preview.dataCallback = [](const void* data, unsigned length, void* user) {
    return VaVediInputNetFrame(static_cast<VaVediHandle>(reinterpret_cast<std::uintptr_t>(user)),
                               data, length);
  };
  DaDedStartPreview(handle, &preview);
  std::this_thread::sleep_for(kWarmUp);
  if (record) VaVediStartlocalrecord(instance, "D:\\bench.mp4", 4, 1);
  const bench::Span span;
  std::this_thread::sleep_for(kMeasured);
  const double cores = span.CpuSeconds() / span.WallSeconds();
  std::uint64_t number = 0;
  std::uint64_t out2 = 0;
  VaVediStoplocalrecord(instance, &number, &out2);
  DaDedConnectionStop(&handle);
  VaVediDeinitPlayLib();
  DaDedRelease();
  return cores;
}

void Record(benchmark::State& state) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("camera_record_bench_" + std::to_string(getpid()));
  if (!Served().camera || Served().camera->Port() == 0) {
    state.SkipWithError("GStreamer's RTSP server or the files are missing");
    for (auto _ : state) {
    }
    return;
  }
  std::filesystem::create_directories(folder);
  for (auto _ : state) {
    const double without = RecordingCores(false, folder);
    const double with = RecordingCores(true, folder);
    state.counters["cores_without"] = without;
    state.counters["cores_recording"] = with;
    state.counters["record_core_share"] = with - without;
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(Record)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A control logged in to the camera (its profile added first), its grid of
// that many panes playing those channels' streams.
std::unique_ptr<TestControl> Playing(int panes, bool hd, std::string* id) {
  auto control = std::make_unique<TestControl>(1920, 1080);
  if (!LogIn(*control, id)) return nullptr;
  control->Send(
      std::string(R"({"MainType":62,"SubType":69,"Data":{"Playback":{},"Preview":{"showMode":)") +
      (panes == 16  ? "11"
       : panes == 4 ? "1"
                    : "0") +
      R"(,"videoNums":16,"StreamType":)" + (hd ? "0" : "1") + "}}}");
  control->Send(R"({"MainType":32,"SubType":1})");
  std::string channels;
  for (int p = 0; p < panes; ++p) channels += (p ? "," : "") + std::to_string(p);
  control->Send(R"({"MainType":5,"SubType":6,"Data":{"ID":)" + *id + R"(,"chnArr":[)" + channels +
                "]}}");
  return control;
}

void End(benchmark::State& state) {
  const bool exit = state.range(0) == 1;
  const int panes = static_cast<int>(state.range(1));
  DaDedTestReset();
  VaVediTestReset();
  VaVediInitPlayLib(0, 0, "/tmp/");
  DaDedInit();
  Json::Value endless;
  endless["paths"]["/endless"]["do"] = "fragment";
  std::unique_ptr<HostileCamera> hostile;
  if (exit) {
    hostile = std::make_unique<HostileCamera>(endless);
    const std::string json = R"({"name":"bench","address":"127.0.0.1","port":554,)"
                             R"("deviceInfo":{"ChannelNum":16},"rtsp":{"main":"rtsp://{address}:)" +
                             std::to_string(hostile->Port()) + R"(/endless"}})";
    if (hostile->Port() == 0 || DaDedTestAddProfile(json.c_str(), nullptr, 0) != 1) {
      state.SkipWithError("the hostile camera did not start");
      for (auto _ : state) {
      }
      return;
    }
  } else if (!AddProfile()) {
    state.SkipWithError("GStreamer's RTSP server or the files are missing");
    for (auto _ : state) {
    }
    return;
  }
  for (auto _ : state) {
    std::string id;
    std::unique_ptr<TestControl> control = Playing(panes, true, &id);
    if (!control) {
      state.SkipWithError("the camera did not answer the login");
      break;
    }
    Pump(std::chrono::seconds(6));
    int drawing = 0;
    for (int p = 0; p < panes; ++p) {
      CBasicVideoDlg* pane = (*control)->PreviewDlg()->PaneAt(static_cast<std::size_t>(p));
      VaVediTestInstanceInfo info{};
      if (pane && VaVediTestGetInstanceInfo(pane->PlayInstance(), &info) == 1 &&
          info.framesDrawn > 0)
        ++drawing;
    }
    state.counters["panes_drawing"] = drawing;
    const auto before = Clock::now();
    if (exit) {
      control.reset();
      VaVediDeinitPlayLib();
      DaDedRelease();
      state.counters["exit_ms"] =
          std::chrono::duration<double, std::milli>(Clock::now() - before).count();
      VaVediInitPlayLib(0, 0, "/tmp/");
      DaDedInit();
      continue;
    }
    const double cpuBefore = ThreadCpuMs();
    control->Send(R"({"MainType":46,"Data":{"ID":)" + id + "}}");
    const double replyMs = std::chrono::duration<double, std::milli>(Clock::now() - before).count();
    kyplat::PumpUntilIdle();
    state.counters["logout_reply_ms"] = replyMs;
    state.counters["page_thread_ms"] =
        std::chrono::duration<double, std::milli>(Clock::now() - before).count();
    // Of it, the thread's own work (the rest is waiting, or a busy machine's
    // other threads on its core).
    state.counters["page_thread_cpu_ms"] = ThreadCpuMs() - cpuBefore;
    control.reset();
  }
  VaVediDeinitPlayLib();
  DaDedRelease();
}
BENCHMARK(End)
    ->Args({0, 1})
    ->Args({0, 16})
    ->Args({1, 4})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
