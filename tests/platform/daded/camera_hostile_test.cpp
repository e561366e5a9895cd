// A camera that means harm (tests/support/hostile_camera.h): what it asks
// for is refused with its reason, its credentials go nowhere else, what it
// sends is bounded, and no stop waits for it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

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

// A UDP port that counts what reaches it.
class UdpListener {
 public:
  UdpListener(const char* address, int port) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, address, &at.sin_addr);
    bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
  }
  ~UdpListener() {
    if (fd_ >= 0) ::close(fd_);
  }
  UdpListener(const UdpListener&) = delete;
  UdpListener& operator=(const UdpListener&) = delete;

  bool Bound() const { return bound_; }
  bool Received() const {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
  }

 private:
  int fd_ = -1;
  bool bound_ = false;
};

// What the camera answers at the login is refused with its reason: the
// login answers 103 (104 for credentials that cannot be sent) and says why.
// A redirect to another port is not followed: the credentials go nowhere
// else (its trap received nothing), and neither does RTP a SETUP's answer
// asks for elsewhere; a redirect on the same camera is followed.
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
  config["paths"]["/elsewhere"] = Path("source");
  config["paths"]["/elsewhere"]["source"] = "127.0.0.2";
  HostileCamera camera(config);
  ASSERT_GT(camera.Port(), 0);
  // Where the camera asks RTP and RTCP to go.
  UdpListener rtp("127.0.0.2", 40000);
  UdpListener rtcp("127.0.0.2", 40001);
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
  ASSERT_TRUE(rtp.Bound() && rtcp.Bound());
  EXPECT_FALSE(rtp.Received() || rtcp.Received());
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
