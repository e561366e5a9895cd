// A camera that means harm (tests/support/hostile_camera.h): what it asks
// for is refused with its reason, its credentials go nowhere else, what it
// sends is bounded, and no stop waits for it.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <link.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/sim/codecs.h"
#include "tests/platform/daded/camera_test_support.h"
#include "tests/support/diag_log_file.h"
#include "tests/support/hostile_camera.h"
#include "tests/support/rtsp_camera.h"
#include "tests/support/temp_folder.h"

namespace {

using camera_test::CameraDeviceTest;
using camera_test::CameraFrames;
using camera_test::CameraProfile;
using camera_test::Template;
using Clock = std::chrono::steady_clock;

Json::Value Path(const char* what) {
  Json::Value v;
  v["do"] = what;
  return v;
}

Json::Value Status(const char* what, int status) {
  Json::Value v = Path(what);
  v["status"] = status;
  return v;
}

Json::Value Picture(int width, int height) {
  Json::Value v = Path("play");
  v["width"] = width;
  v["height"] = height;
  v["fps"] = 5;
  return v;
}

// A camera that does one thing at one path.
Json::Value OnePath(const char* path, const Json::Value& what) {
  Json::Value config;
  config["paths"][path] = what;
  return config;
}

// The RTP and RTCP ports of an address (one after the other, free ones of
// this machine), each counting what reaches it.
class UdpPair {
 public:
  explicit UdpPair(const char* address) {
    for (int tries = 0; tries < 50 && !Bound(); ++tries) {
      Close();
      fds_[0] = Bind(address, 0);
      sockaddr_in at{};
      socklen_t size = sizeof at;
      if (fds_[0] < 0 || ::getsockname(fds_[0], reinterpret_cast<sockaddr*>(&at), &size) != 0)
        continue;
      port_ = ntohs(at.sin_port);
      if (port_ < 65535) fds_[1] = Bind(address, port_ + 1);
    }
  }
  ~UdpPair() { Close(); }
  UdpPair(const UdpPair&) = delete;
  UdpPair& operator=(const UdpPair&) = delete;

  bool Bound() const { return fds_[0] >= 0 && fds_[1] >= 0; }
  int RtpPort() const { return port_; }
  bool Received() const {
    for (const int fd : fds_) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 0) > 0) return true;
    }
    return false;
  }

 private:
  static int Bind(const char* address, int port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, address, &at.sin_addr);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
  }
  void Close() {
    for (int& fd : fds_) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
  }

  int fds_[2] = {-1, -1};
  int port_ = 0;
};

// A path whose SETUP answer over UDP names these sources (with source) or
// these parameters, and RTP ports of the test's own.
Json::Value Sources(const UdpPair& ports, const char* source, const char* params = "") {
  Json::Value v = Path("source");
  if (*source) v["source"] = source;
  v["params"] = params;
  v["server_port"] = ports.RtpPort();
  return v;
}

// What the camera answers at the login is refused with its reason: the
// login answers 103 (104 for credentials that cannot be sent) and says why.
// A redirect to another port is not followed: the credentials go nowhere
// else (its trap got no connection and no byte), and neither does RTP a
// SETUP's answer asks for elsewhere, whichever of its sources FFmpeg would
// take; a redirect on the same camera is followed.
TEST_F(CameraDeviceTest, WhatTheCameraAnswersAtTheLoginIsToldWithItsReason) {
  TempFolder dir;
  const std::string trap = dir / "trap";
  Json::Value trapConfig;
  trapConfig["trap"] = trap;
  HostileCamera other(trapConfig);
  ASSERT_GT(other.TrapPort(), 0);
  Json::Value config;
  config["auth"] = "digest";
  config["user"] = "admin";
  config["password"] = "secret77";
  config["paths"]["/missing"] = Status("status", 404);
  config["paths"]["/session"] = Status("status", 454);
  config["paths"]["/broken"] = Status("status", 500);
  config["paths"]["/busy"] = Status("status", 503);
  config["paths"]["/body"] = Path("body");
  config["paths"]["/body"]["length"] = 2000000000;
  config["paths"]["/ok"] = Path("play");
  config["paths"]["/away"] = Path("redirect");
  config["paths"]["/away"]["to"] = "rtsp://127.0.0.1:" + std::to_string(other.TrapPort()) + "/x";
  config["paths"]["/here"] = Path("redirect");
  config["paths"]["/here"]["to"] = "rtsp://127.0.0.1:{port}/ok";
  config["paths"]["/tcp"] = Status("setup", 461);
  // Where the camera asks RTP and RTCP to go.
  UdpPair elsewhere("127.0.0.2");
  ASSERT_TRUE(elsewhere.Bound());
  config["paths"]["/elsewhere"] = Sources(elsewhere, "127.0.0.2");
  // FFmpeg takes a Transport's last source, and a name only when it is whole.
  config["paths"]["/last"] = Sources(elsewhere, "127.0.0.1;source=127.0.0.2");
  config["paths"]["/xsource"] = Sources(elsewhere, "", ";xsource=127.0.0.1;source=127.0.0.2");
  config["paths"]["/xonly"] = Sources(elsewhere, "", ";xsource=127.0.0.2; source =127.0.0.2");
  HostileCamera camera(config);
  ASSERT_GT(camera.Port(), 0);
  const struct {
    int port;
    const char* path;
    const char* user;
    int status;
    const char* reason;
    const char* transport = "tcp";
  } cases[] = {
      {camera.Port(), "/missing", "admin", DADED_STATUS_UNREACHABLE,
       "no such stream at that address (404)"},
      {camera.Port(), "/session", "admin", DADED_STATUS_UNREACHABLE,
       "no such stream at that address (454)"},
      {camera.Port(), "/broken", "admin", DADED_STATUS_UNREACHABLE, "the camera's error: 500"},
      {camera.Port(), "/busy", "admin", DADED_STATUS_UNREACHABLE, "the camera's error: 503"},
      {camera.Port(), "/body", "admin", DADED_STATUS_UNREACHABLE,
       "declares a body of 2000000000 bytes"},
      {camera.Port(), "/away", "admin", DADED_STATUS_UNREACHABLE,
       ", which the profile does not name: not followed, nothing was sent there"},
      {camera.Port(), "/tcp", "admin", DADED_STATUS_UNREACHABLE,
       R"(the camera refuses RTP over TCP, set "transport": "udp" (461))"},
      {camera.Port(), "/elsewhere", "admin", DADED_STATUS_UNREACHABLE,
       "the camera asks for its RTP to go to 127.0.0.2, which the profile does not name", "udp"},
      {camera.Port(), "/last", "admin", DADED_STATUS_UNREACHABLE,
       "the camera asks for its RTP to go to 127.0.0.2, which the profile does not name", "udp"},
      {camera.Port(), "/xsource", "admin", DADED_STATUS_UNREACHABLE,
       "the camera asks for its RTP to go to 127.0.0.2, which the profile does not name", "udp"},
      {camera.Port(), "/xonly", "admin", DADED_STATUS_LOGGED_IN, "", "udp"},
      {camera.Port(), "/here", "admin", DADED_STATUS_LOGGED_IN, ""},
      {camera.Port(), "/ok", "ad:min", DADED_STATUS_LOGIN_REFUSED,
       "a user name with ':' cannot be sent"},
      {camera.Port(), "/ok", "admin", DADED_STATUS_LOGGED_IN, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    AddProfile(CameraProfile("cam", Template(c.port, c.path), "", c.transport));
    DiagLogFile log;
    const auto before = Clock::now();
    EXPECT_EQ(LoginStatus(c.user, "secret77"), c.status);
    EXPECT_LT(Clock::now() - before, std::chrono::seconds(3));
    const std::string text = log.Text();
    if (*c.reason) {
      EXPECT_EQ(TimesSaid(text, c.reason), 1u) << text;
      EXPECT_NE(text.find("the login answers " + std::to_string(c.status)), std::string::npos)
          << text;
    }
    EXPECT_EQ(text.find("secret77"), std::string::npos) << text;
  }
  EXPECT_EQ(ReadWholeFile(trap), "");
  EXPECT_FALSE(elsewhere.Received());
}

// A camera knows the password it was sent (Basic) and may put it, or
// addresses with user information of its own, into its answers: FFmpeg's
// lines in the log and the reasons said keep neither (the password in any
// escaping, the user information of any address).
TEST_F(CameraDeviceTest, WhatTheCameraSaysNeverCarriesTheCredentials) {
  Json::Value config;
  config["auth"] = "basic";
  config["user"] = "camuser7";
  config["password"] = "pa:ss77x";
  config["paths"]["/echo"] = Status("status", 404);
  config["paths"]["/echo"]["reason"] = "no pa:ss77x here";
  config["paths"]["/address"] = Status("status", 500);
  config["paths"]["/address"]["reason"] = "see rtsp://someone:pa%3ass77x@10.9.9.9/x";
  HostileCamera camera(config);
  ASSERT_GT(camera.Port(), 0);
  for (const char* path : {"/echo", "/address"}) {
    SCOPED_TRACE(path);
    AddProfile(CameraProfile("cam", Template(camera.Port(), path)));
    DiagLogFile log;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(LoginStatus("camuser7", "pa:ss77x"), DADED_STATUS_UNREACHABLE);
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string text = log.Text();
    // FFmpeg's own line of the refusal, and the reason of the login.
    EXPECT_NE(
        text.find(std::string("method DESCRIBE failed: ") +
                  (path == std::string("/echo") ? "404 no *** here" : "500 see rtsp://10.9.9.9/x")),
        std::string::npos)
        << text;
    for (const char* secret : {"pa:ss77x", "pa%3ass77x", "pa%3Ass77x", "someone"}) {
      EXPECT_EQ(text.find(secret), std::string::npos) << text;
      EXPECT_EQ(err.find(secret), std::string::npos) << err;
    }
  }
}

// Something else in the process (GStreamer's libav plugin, in the browser
// engine's web process) installs its own callback for FFmpeg's log, before a
// login or while the camera answers: the guards that read FFmpeg's lines
// hold all the same (RTP is sent nowhere else, a body too large is refused).
// FFmpeg's lines that are no camera's then go to the diagnostic log, not to
// the other callback, which the camera's open replaced.
namespace other_log {

using Callback = void (*)(void*, int, const char*, va_list);
constexpr char kOwn[] = "the other user's own line %d\n";
std::atomic<int> own{0};
std::atomic<int> all{0};

void Other(void*, int, const char* format, va_list) {
  ++all;
  if (std::strcmp(format, kOwn) == 0) ++own;
}

// FFmpeg's libavutil as the video module loaded it.
void* Avutil() {
  std::string path;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        if (std::strstr(info->dlpi_name, "/libavutil.so")) {
          *static_cast<std::string*>(data) = info->dlpi_name;
          return 1;
        }
        return 0;
      },
      &path);
  return path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
}

}  // namespace other_log

TEST_F(CameraDeviceTest, GuardsHoldWhateverElseTakesFfmpegsLog) {
  UdpPair elsewhere("127.0.0.2");
  ASSERT_TRUE(elsewhere.Bound());
  Json::Value config;
  config["paths"]["/ok"] = Path("play");
  config["paths"]["/elsewhere"] = Sources(elsewhere, "127.0.0.2");
  config["paths"]["/late"] = Sources(elsewhere, "127.0.0.2");
  config["paths"]["/late"]["setup_delay"] = 1.0;
  config["paths"]["/body"] = Path("body");
  config["paths"]["/body"]["length"] = 50000000;
  HostileCamera camera(config);
  ASSERT_GT(camera.Port(), 0);
  // A login loads the video module, and FFmpeg with it.
  AddProfile(CameraProfile("cam", Template(camera.Port(), "/ok")));
  EXPECT_EQ(LoginStatus("admin", "admin"), DADED_STATUS_LOGGED_IN);
  void* avutil = other_log::Avutil();
  ASSERT_NE(avutil, nullptr);
  const auto install =
      reinterpret_cast<void (*)(other_log::Callback)>(dlsym(avutil, "av_log_set_callback"));
  const auto log =
      reinterpret_cast<void (*)(void*, int, const char*, ...)>(dlsym(avutil, "av_log"));
  ASSERT_TRUE(install && log);

  // Installed before the logins.
  install(&other_log::Other);
  const struct {
    const char* path;
    const char* transport;
    const char* reason;
  } cases[] = {
      {"/elsewhere", "udp", "the camera asks for its RTP to go to 127.0.0.2"},
      {"/body", "tcp", "declares a body of 50000000 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    AddProfile(CameraProfile("cam", Template(camera.Port(), c.path), "", c.transport));
    DiagLogFile diag;
    EXPECT_EQ(LoginStatus("admin", "admin"), DADED_STATUS_UNREACHABLE);
    EXPECT_EQ(TimesSaid(diag.Text(), c.reason), 1u) << diag.Text();
  }
  // Its own lines come to the diagnostic log.
  {
    DiagLogFile diag;
    log(nullptr, 16 /* AV_LOG_ERROR */, other_log::kOwn, 1);
    EXPECT_EQ(other_log::own.load(), 0);
    EXPECT_EQ(TimesSaid(diag.Text(), "the other user's own line 1"), 1u) << diag.Text();
  }

  // Installed while the camera waits with its SETUP answer.
  AddProfile(CameraProfile("cam", Template(camera.Port(), "/late"), "", "udp"));
  DiagLogFile diag;
  daded_test::Recorder r;
  daded_test::LoginFields fields;
  fields.port = camera_test::kLoginPort;
  fields.user = "admin";
  fields.password = "admin";
  DaDedHandle login = daded_test::Login(&r, fields);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  const int before = other_log::all.load();
  install(&other_log::Other);
  ASSERT_TRUE(r.WaitStatuses(1));
  EXPECT_EQ(r.Statuses()[0], DADED_STATUS_UNREACHABLE);
  DaDedConnectionStop(&login);
  EXPECT_GT(other_log::all.load(), before);  // it did take lines of the camera's session
  EXPECT_EQ(TimesSaid(diag.Text(), "the camera asks for its RTP to go to 127.0.0.2"), 1u)
      << diag.Text();
  EXPECT_FALSE(elsewhere.Received());
  dlclose(avutil);
}

// What a camera sends once it plays is bounded: a picture larger than 8K, a
// frame that never ends (FFmpeg's buffer for it stops at its allocation cap:
// a frame larger than a frame may be comes out, or none for 5 s). Each is refused with its reason
// (203); what may play plays, an 8K picture and the first of 3,000 videos among them.
TEST_F(CameraDeviceTest, WhatTheCameraSendsIsBoundedAndToldWithItsReason) {
  Json::Value config;
  config["paths"]["/wide"] = Picture(7696, 4320);
  config["paths"]["/huge"] = Picture(16000, 16000);
  config["paths"]["/8k"] = Picture(7680, 4320);
  config["paths"]["/small"] = Picture(176, 144);
  config["paths"]["/many"] = Path("streams");
  config["paths"]["/many"]["count"] = 3000;
  config["paths"]["/endless"] = Path("fragment");
  HostileCamera camera(config);
  ASSERT_GT(camera.Port(), 0);
  const struct {
    const char* path;
    const char* transport;
    const char* reason;  // empty: it plays
    int width = 0;
  } cases[] = {
      {"/wide", "tcp", "the camera sends pictures of 7696 x 4320, larger than 7680 x 4320", 0},
      {"/huge", "tcp", "the camera sends pictures of 16000 x 16000, larger than 7680 x 4320", 0},
      {"/endless", "tcp", "the camera sent ", 0},
      {"/small", "tcp", "", 176},
      {"/many", "tcp", "", 176},
      {"/8k", "tcp", "", 7680},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    AddProfile(CameraProfile("cam", Template(camera.Port(), c.path), "", c.transport));
    DiagLogFile log;
    DaDedHandle login = LoggedIn();
    CameraFrames frames;
    ASSERT_NE(StartStream(login, &frames, 1), 0u);
    if (*c.reason) {
      EXPECT_TRUE(
          frames.Wait([&] { return frames.Count("status 203") == 1; }, std::chrono::seconds(20)));
      const std::string text = log.Text();
      EXPECT_NE(text.find("channel 1 main stream lost (203): " + std::string(c.reason)),
                std::string::npos)
          << text;
    } else {
      ASSERT_TRUE(frames.Wait([&] { return !frames.frames.empty(); }, std::chrono::seconds(10)))
          << log.Text();
      std::lock_guard lock(frames.mu);
      EXPECT_EQ(frames.frames[0].width, c.width);
    }
    const auto before = Clock::now();
    DaDedConnectionStop(&login);
    EXPECT_LT(Clock::now() - before, std::chrono::seconds(1));
  }
}

// What FFmpeg holds of a frame while it comes is in the budget of every
// camera's pictures as long as the session lives: an H.264 frame that never
// ends (FFmpeg's parser holds it), and what FFmpeg's RTP/JPEG depacketiser
// may gather of an MJPEG frame, which nothing else sees. All of it goes back
// when the streams stop.
TEST_F(CameraDeviceTest, WhatFfmpegHoldsOfAFrameIsInTheBudget) {
  HostileCamera hostile(OnePath("/endless", Path("fragment")));
  ASSERT_GT(hostile.Port(), 0);
  RtspCamera gstreamer({RtspCamera::Stream("/mjpeg").Codec("mjpeg").Size(160, 120)});
  ASSERT_GT(gstreamer.Port(), 0);
  const struct {
    int port;
    const char* path;
    std::size_t least;
  } cases[] = {
      {hostile.Port(), "/endless", 4u << 20},
      {gstreamer.Port(), "/mjpeg", 16u << 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    AddProfile(CameraProfile("cam", Template(c.port, c.path)));
    DaDedHandle login = LoggedIn();
    // The library loaded the video module, which this finds again.
    const kysim::Codecs* codecs = kysim::LoadCodecs();
    ASSERT_NE(codecs, nullptr);
    CameraFrames frames;
    ASSERT_NE(StartStream(login, &frames, 0), 0u);
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline && codecs->pictureMemory() < c.least)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(codecs->pictureMemory(), c.least);
    EXPECT_LE(codecs->pictureMemory(), kysim::kCameraPictureBudget);
    DaDedConnectionStop(&login);
    EXPECT_EQ(DaDedTestWaitThreads(0, 5000), 1);
    EXPECT_EQ(codecs->pictureMemory(), 0u);
  }
}

// Without the video module no camera plays, and the login says which
// module is missing.
TEST_F(CameraDeviceTest, AMissingVideoModuleIsNamed) {
  HostileCamera camera(OnePath("/ch1", Path("play")));
  ASSERT_GT(camera.Port(), 0);
  AddProfile(CameraProfile("cam", Template(camera.Port(), "/ch1")));
  TempFolder dir;
  const std::string missing = dir / "libkysim_codecs.so";
  DaDedTestSetVideoModule(missing.c_str());
  DiagLogFile log;
  EXPECT_EQ(LoginStatus("admin", "admin"), DADED_STATUS_UNREACHABLE);
  DaDedTestSetVideoModule(nullptr);
  EXPECT_NE(log.Text().find("cam (127.0.0.1): no camera can be played without the video module: " +
                            missing),
            std::string::npos)
      << log.Text();
}

// Over UDP as over TCP, a camera that stalls is lost within five seconds of
// its last packet, and the log says it went silent.
TEST_F(CameraDeviceTest, AStallOverUdpIsToldWithinFiveSeconds) {
  RtspCamera camera({RtspCamera::Stream("/ch1").Rate(25, 25)});
  ASSERT_GT(camera.Port(), 0);
  AddProfile(CameraProfile("cam", Template(camera.Port(), "/ch{channel}"), "", "udp"));
  DiagLogFile log;
  DaDedHandle login = LoggedIn();
  CameraFrames frames;
  ASSERT_NE(StartStream(login, &frames, 0), 0u);
  ASSERT_TRUE(frames.Wait([&] { return frames.frames.size() >= 10; }, std::chrono::seconds(10)));
  camera.Pause();
  const auto paused = Clock::now();
  EXPECT_TRUE(
      frames.Wait([&] { return frames.Count("status 203") == 1; }, std::chrono::seconds(10)));
  EXPECT_LT(Clock::now() - paused, std::chrono::milliseconds(6000));
  camera.Resume();
  DaDedConnectionStop(&login);
  EXPECT_EQ(TimesSaid(log.Text(), "channel 1 main stream lost (203): the camera went silent"), 1u)
      << log.Text();
}

// The library's end during a frame that never ends waits for no camera.
TEST_F(CameraDeviceTest, TheEndWaitsForNoEndlessFrame) {
  HostileCamera camera(OnePath("/endless", Path("fragment")));
  ASSERT_GT(camera.Port(), 0);
  AddProfile(CameraProfile("cam", Template(camera.Port(), "/endless")));
  DaDedHandle login = LoggedIn();
  CameraFrames frames;
  ASSERT_NE(StartStream(login, &frames, 0), 0u);
  ASSERT_TRUE(
      frames.Wait([&] { return frames.Count("status 201") == 1; }, std::chrono::seconds(5)));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const auto before = Clock::now();
  EXPECT_EQ(DaDedRelease(), 1);
#ifdef __SANITIZE_THREAD__
  // ThreadSanitizer accounts every byte FFmpeg copies as the fragment grows
  // (tens of megabytes at a time): the reader notices the end as soon, but
  // its last copy takes longer there.
  EXPECT_LT(Clock::now() - before, std::chrono::seconds(3));
#else
  EXPECT_LT(Clock::now() - before, std::chrono::seconds(1));
#endif
  EXPECT_EQ(DaDedTestWaitThreads(0, 0), 1);
}

}  // namespace
