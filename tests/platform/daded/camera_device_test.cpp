// A real camera behind the DaDed stand-in, against GStreamer's RTSP server:
// its profile, the login the camera judges, its streams as the camera sends
// them, their loss and return, stops that never wait on the network, the
// requests it refuses, and credentials that stay out of the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/daded/DaDed.h"
#include "platform/daded/DaDedTestControl.h"
#include "platform/sim/camera_times.h"
#include "platform/sim/sim_frame.h"
#include "tests/platform/daded/camera_test_support.h"
#include "tests/platform/daded/daded_test_support.h"
#include "tests/support/diag_log_file.h"
#include "tests/support/rtsp_camera.h"

namespace {

using camera_test::CameraDeviceTest;
using camera_test::CameraFrames;
using camera_test::CameraProfile;
using camera_test::kLoginPort;
using camera_test::Template;
using daded_test::Recorder;
using Clock = std::chrono::steady_clock;
using Config = RtspCamera::Config;
using Stream = RtspCamera::Stream;

TEST_F(CameraDeviceTest, BrokenCameraProfilesAreRefusedWithTheirReason) {
  const struct {
    const char* rtsp;
    const char* address;
    const char* reason;
  } cases[] = {
      {R"("rtsp://x/a")", "127.0.0.1", "rtsp: a JSON object"},
      {R"({"sub":"rtsp://{address}/s"})", "127.0.0.1", "\"main\" must be a text"},
      {R"({"main":"http://{address}/a"})", "127.0.0.1", "must begin with rtsp://"},
      {R"({"main":"rtsp://admin:pw@{address}/a"})", "127.0.0.1", "holds user information"},
      {R"({"main":"rtsp://{address}/{stream}"})", "127.0.0.1", "unknown placeholder {stream}"},
      {R"({"main":"rtsp://{address}/a b"})", "127.0.0.1", "a space or a control character"},
      {R"({"main":"rtsp://{address}/a","codec":"h264"})", "127.0.0.1", "unknown key: codec"},
      {R"({"main":"rtsp://{address}/a","transport":"sctp"})", "127.0.0.1", "\"transport\" must be"},
      {R"({"main":"rtsp://{address}/a"})", "evil.example/x?", "must be a host name"},
  };
  for (const auto& c : cases) {
    const std::string json = std::string(R"({"name":"cam","address":")") + c.address +
                             R"(","port":554,"rtsp":)" + c.rtsp + "}";
    char error[256] = {};
    EXPECT_EQ(DaDedTestAddProfile(json.c_str(), error, sizeof error), 0) << c.rtsp;
    EXPECT_NE(std::string(error).find(c.reason), std::string::npos) << c.rtsp << ": " << error;
  }
  // A camera's profile needs no credentials of its own.
  char error[256] = {};
  EXPECT_EQ(
      DaDedTestAddProfile(CameraProfile("cam", "rtsp://{address}:554/live/ch{channel}").c_str(),
                          error, sizeof error),
      1)
      << error;
}

// A camera's profile without a channel count has one channel, which plays;
// one that says it has none is refused.
TEST_F(CameraDeviceTest, ACameraWithoutAChannelCountHasOneChannel) {
  RtspCamera camera({Stream("/ch1")});
  ASSERT_GT(camera.Port(), 0);
  const std::string rtsp =
      R"(,"rtsp":{"main":")" + Template(camera.Port(), "/ch{channel}") + "\"}}";
  char error[256] = {};
  EXPECT_EQ(
      DaDedTestAddProfile(
          (R"({"name":"cam","address":"127.0.0.1","port":554,"deviceInfo":{"ChannelNum":0})" + rtsp)
              .c_str(),
          error, sizeof error),
      0);
  EXPECT_NE(std::string(error).find("ChannelNum must be 1 or more"), std::string::npos) << error;
  AddProfile(R"({"name":"cam","address":"127.0.0.1","port":554)" + rtsp);
  DaDedHandle login = LoggedIn();
  DaDedDeviceInfoRecord info{};
  ASSERT_EQ(DaDedGetDevInfo(login, &info, sizeof info), 1);
  EXPECT_EQ(info.channelNum, 1);
  CameraFrames frames;
  EXPECT_EQ(StartStream(login, &frames, 0, 1), 0u);
  ASSERT_NE(StartStream(login, &frames, 0, 0), 0u);
  EXPECT_TRUE(frames.Wait([&] { return frames.frames.size() >= 2; }, std::chrono::seconds(10)));
  DaDedConnectionStop(&login);
}

// The camera judges the login's credentials, by Basic and by Digest; a
// closed port and a camera that never answers are unreachable.
TEST_F(CameraDeviceTest, TheCameraJudgesTheLogin) {
  const std::string password = "p@ss:w/rd %";
  RtspCamera basic(Config({Stream("/ch1")}).Auth("basic", "admin", password));
  RtspCamera digest(Config({Stream("/ch1")}).Auth("digest", "admin", password));
  ASSERT_GT(basic.Port(), 0);
  ASSERT_GT(digest.Port(), 0);
  SilentCamera silent;
  const struct {
    int port;
    const char* user;
    std::string password;
    int status;
  } cases[] = {
      {basic.Port(), "admin", password, DADED_STATUS_LOGGED_IN},
      {basic.Port(), "admin", "admin", DADED_STATUS_LOGIN_REFUSED},
      {digest.Port(), "admin", password, DADED_STATUS_LOGGED_IN},
      {digest.Port(), "guest", password, DADED_STATUS_LOGIN_REFUSED},
      {1, "admin", password, DADED_STATUS_UNREACHABLE},
  };
  for (const auto& c : cases) {
    AddProfile(CameraProfile("cam", Template(c.port, "/ch{channel}")));
    EXPECT_EQ(LoginStatus(c.user, c.password.c_str()), c.status) << c.port << " " << c.user;
  }
  // Nothing answering: 103 once the camera had its five seconds.
  AddProfile(CameraProfile("cam", Template(silent.Port(), "/ch{channel}")));
  const auto before = Clock::now();
  EXPECT_EQ(LoginStatus("admin", "admin"), DADED_STATUS_UNREACHABLE);
  EXPECT_GE(Clock::now() - before, std::chrono::milliseconds(4500));
}

// A login or a stream waiting on a camera that never answers stops within a
// second, and so does the library's release; no thread is left.
TEST_F(CameraDeviceTest, StopsNeverWaitOnTheCamera) {
  SilentCamera silent;
  RtspCamera camera({Stream("/ch1")});
  ASSERT_GT(camera.Port(), 0);
  AddProfile(CameraProfile("hangs", Template(silent.Port(), "/ch{channel}")));
  Recorder r;
  daded_test::LoginFields fields;
  fields.port = kLoginPort;
  DaDedHandle login = daded_test::Login(&r, fields);
  ASSERT_NE(login, 0u);
  while (silent.Accepted() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  auto before = Clock::now();
  EXPECT_EQ(DaDedConnectionStop(&login), 1);
  EXPECT_LT(Clock::now() - before, std::chrono::seconds(1));
  EXPECT_TRUE(r.Statuses().empty());

  // The main stream answers, the sub stream's camera hangs.
  AddProfile(CameraProfile("hangs", Template(camera.Port(), "/ch{channel}"),
                           Template(silent.Port(), "/sub")));
  login = LoggedIn();
  CameraFrames frames;
  DaDedHandle stream = StartStream(login, &frames, 1);
  ASSERT_NE(stream, 0u);
  ASSERT_TRUE(frames.Wait([&] { return !frames.events.empty(); }, std::chrono::seconds(5)));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  before = Clock::now();
  EXPECT_EQ(DaDedStopPreview(login, &stream), 1);
  EXPECT_LT(Clock::now() - before, std::chrono::seconds(1));

  // A camera that stalls mid-stream, its connection open, and a stream
  // waiting for the camera that hangs: the library's end waits for neither.
  ASSERT_NE(StartStream(login, &frames, 0), 0u);
  ASSERT_NE(StartStream(login, &frames, 1), 0u);
  ASSERT_TRUE(frames.Wait([&] { return frames.frames.size() >= 3; }, std::chrono::seconds(10)));
  camera.Pause();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  before = Clock::now();
  EXPECT_EQ(DaDedRelease(), 1);
  EXPECT_LT(Clock::now() - before, std::chrono::seconds(1));
  camera.Resume();
  EXPECT_EQ(DaDedTestOpenStreamCount(), 0);
  EXPECT_EQ(DaDedTestWaitThreads(0, 0), 1);
}

// Each codec's frames come as the camera sent them: the codec named, key
// frames with the stream's configuration first, decode times that grow
// while B-frames reorder the pictures; over TCP and over UDP. A profile
// without a sub address plays its main one for the sub stream.
TEST_F(CameraDeviceTest, FramesComeAsTheCameraSentThem) {
  // Each case a path of its own: GStreamer's server answers 503 to a PLAY
  // that comes while a shared stream its last viewer left is being shut.
  RtspCamera camera({Stream("/h264").Rate(25, 12), Stream("/h264-udp").Rate(25, 12),
                     Stream("/bframes").Rate(25, 12).BFrames(2),
                     Stream("/h265").Rate(25, 12).Codec("h265"),
                     Stream("/mjpeg").Rate(25, 12).Codec("mjpeg").Size(160, 120)});
  ASSERT_GT(camera.Port(), 0);
  const struct {
    const char* path;
    int codec;
    int width;
    bool config;
    bool reordered;
    const char* transport;
  } cases[] = {
      {"/h264", DADED_CODEC_H264, 176, true, false, "tcp"},
      {"/h264-udp", DADED_CODEC_H264, 176, true, false, "udp"},
      {"/bframes", DADED_CODEC_H264, 176, true, true, "tcp"},
      {"/h265", DADED_CODEC_H265, 176, true, false, "tcp"},
      {"/mjpeg", DADED_CODEC_MJPEG, 160, false, false, "udp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.transport);
    AddProfile(CameraProfile("cam", Template(camera.Port(), c.path), "", c.transport));
    DaDedHandle login = LoggedIn();
    CameraFrames frames;
    DaDedHandle stream = StartStream(login, &frames, 1);
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(frames.Wait([&] { return frames.frames.size() >= 15; }, std::chrono::seconds(10)));
    EXPECT_GT(DaDedGetPreviewBitRate(login, stream), 0u);
    DaDedConnectionStop(&login);
    std::lock_guard lock(frames.mu);
    EXPECT_EQ(frames.events[0], "status 201");
    EXPECT_EQ(frames.events[1], "status 202");
    EXPECT_EQ(frames.frames[0].keyFrame, 1);
    EXPECT_NE(frames.frames[0].session, 0u);
    bool reordered = false;
    for (std::size_t i = 0; i < frames.frames.size(); ++i) {
      const DaDedCameraFrameHeader& f = frames.frames[i];
      EXPECT_EQ(f.codec, c.codec);
      EXPECT_EQ(f.width, c.width);
      EXPECT_EQ(f.session, frames.frames[0].session);
      EXPECT_EQ(f.frameNumber, i);
      EXPECT_EQ(f.frameRateMilli, 25000u);
      EXPECT_GE(f.ptsUs, f.dtsUs);
      EXPECT_EQ(f.configLength > 0, f.keyFrame && c.config) << i;
      if (i > 0) {
        EXPECT_GT(f.dtsUs, frames.frames[i - 1].dtsUs) << i;
        reordered = reordered || f.ptsUs < frames.frames[i - 1].ptsUs;
      }
    }
    EXPECT_EQ(reordered, c.reordered);
  }
}

// A camera whose picture changes size mid-stream: each frame's header says
// the size of its picture, and the key frame of the new size carries the
// parameter sets it came with (a recording's new piece is made from them).
TEST_F(CameraDeviceTest, APictureOfANewSizeComesWithItsSizeAndParameterSets) {
  RtspCamera camera({Stream("/ch1").Size(176, 144).Resize(1.0, 320, 240).Rate(10, 5)});
  ASSERT_GT(camera.Port(), 0);
  AddProfile(CameraProfile("cam", Template(camera.Port(), "/ch1")));
  DaDedHandle login = LoggedIn();
  CameraFrames frames;
  ASSERT_NE(StartStream(login, &frames), 0u);
  const bool resized = frames.Wait(
      [&] {
        const auto first = std::find_if(frames.frames.begin(), frames.frames.end(),
                                        [](const auto& f) { return f.width == 320; });
        return frames.frames.end() - first >= 8;
      },
      std::chrono::seconds(15));
  DaDedConnectionStop(&login);  // no callback after it
  ASSERT_TRUE(resized);
  std::lock_guard lock(frames.mu);
  std::size_t first = 0;
  while (frames.frames[first].width != 320) ++first;
  ASSERT_GT(first, 0u);
  EXPECT_EQ(frames.frames[first].keyFrame, 1);
  for (std::size_t i = 0; i < frames.frames.size(); ++i) {
    EXPECT_EQ(frames.frames[i].width, i < first ? 176 : 320) << i;
    EXPECT_EQ(frames.frames[i].height, i < first ? 144 : 240) << i;
  }
  ASSERT_FALSE(frames.configs[first].empty());
  EXPECT_NE(frames.configs[first], frames.configs[0]);
}

// A picture sent in several slices comes as one frame (the payloader sends
// the parameter sets again before each slice of a key picture, which
// FFmpeg's parsers take for the start of a picture), and a camera whose
// clock stands still gets times at its rate.
TEST_F(CameraDeviceTest, PicturesComeWholeAndTimedWhateverTheirSlicesAndClock) {
  RtspCamera camera({Stream("/h264").Size(640, 360).Rate(25, 25).Slices(4),
                     Stream("/h265").Size(640, 360).Rate(25, 25).Slices(4).Codec("h265"),
                     Stream("/standing").Rate(25, 25).StandingClock()});
  ASSERT_GT(camera.Port(), 0);
  for (const char* path : {"/h264", "/h265", "/standing"}) {
    SCOPED_TRACE(path);
    AddProfile(CameraProfile("cam", Template(camera.Port(), path)));
    DaDedHandle login = LoggedIn();
    CameraFrames frames;
    ASSERT_NE(StartStream(login, &frames), 0u);
    ASSERT_TRUE(frames.Wait([&] { return frames.frames.size() >= 60; }, std::chrono::seconds(15)));
    DaDedConnectionStop(&login);
    std::lock_guard lock(frames.mu);
    std::vector<std::size_t> keys;
    for (std::size_t i = 0; i < frames.frames.size(); ++i)
      if (frames.frames[i].keyFrame) keys.push_back(i);
    ASSERT_GE(keys.size(), 2u);
    for (std::size_t k = 1; k < keys.size(); ++k) EXPECT_EQ(keys[k] - keys[k - 1], 25u);
    // Each step a whole number of frames at 25 a second; on average one.
    for (std::size_t i = 1; i < frames.frames.size(); ++i) {
      const std::int64_t step = frames.frames[i].ptsUs - frames.frames[i - 1].ptsUs;
      EXPECT_GT(step, 0) << i;
      EXPECT_EQ(step % 40000, 0) << i;
    }
    const double mean = static_cast<double>(frames.frames.back().ptsUs - frames.frames[0].ptsUs) /
                        static_cast<double>(frames.frames.size() - 1);
    EXPECT_NEAR(mean, 40000, 8000);
  }
}

// Times of a camera's clock as they come when they are right; where it
// stands, goes back or jumps, the frames take the rate's (or, unknown,
// their arrival's) and the clock's after them go on from there.
TEST(CameraTimesTest, TheCamerasClockWhereItIsRightTheRateWhereItIsNot) {
  constexpr std::int64_t kMs = 1000;
  const struct {
    const char* name;
    std::int64_t periodUs;
    int reorder;
    std::vector<std::int64_t> rtpMs;  // -1: no time
    std::vector<std::int64_t> arrivalMs;
    std::vector<std::int64_t> expectedMs;
  } cases[] = {
      {"right", 40 * kMs, 0, {100, 140, 180, 220}, {0, 40, 80, 120}, {100, 140, 180, 220}},
      {"a gap the arrival shows too", 40 * kMs, 0, {0, 40, 3040}, {0, 40, 3045}, {0, 40, 3040}},
      {"B-frames",
       40 * kMs,
       2,
       {0, 120, 40, 80, 240},
       {0, 40, 80, 120, 160},
       {0, 120, 40, 80, 240}},
      {"standing", 40 * kMs, 0, {5, 5, 5, 5, 5}, {0, 40, 75, 150, 160}, {5, 45, 85, 165, 205}},
      {"jumps ahead", 40 * kMs, 0, {0, 40, 900000, 900040}, {0, 40, 80, 120}, {0, 40, 80, 120}},
      {"goes back", 40 * kMs, 0, {5000, 5040, 10, 50}, {0, 40, 80, 120}, {5000, 5040, 5080, 5120}},
      {"no time", 40 * kMs, 0, {-1, 0, 40}, {0, 40, 80}, {0, 40, 80}},
      {"standing, rate unknown", 0, 0, {7, 7, 7}, {0, 33, 70}, {7, 40, 77}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kysim::CameraTimes times(c.periodUs, c.reorder);
    std::vector<std::int64_t> got;
    for (std::size_t i = 0; i < c.rtpMs.size(); ++i) {
      const std::optional<std::int64_t> rtp =
          c.rtpMs[i] < 0 ? std::nullopt : std::optional<std::int64_t>(c.rtpMs[i] * kMs);
      got.push_back(times.Next(rtp, c.arrivalMs[i] * kMs) / kMs);
    }
    EXPECT_EQ(got, c.expectedMs);
  }
}

// A camera that goes away is lost (the player hears it first, then the
// page); its stream tries again by itself and plays once it is back. A
// camera that stalls is lost within five seconds.
TEST_F(CameraDeviceTest, ALostStreamComesBackByItself) {
  RtspCamera camera({Stream("/ch1")});
  ASSERT_GT(camera.Port(), 0);
  AddProfile(CameraProfile("cam", Template(camera.Port(), "/ch{channel}")));
  DaDedHandle login = LoggedIn();
  CameraFrames frames;
  ASSERT_NE(StartStream(login, &frames), 0u);
  ASSERT_TRUE(frames.Wait([&] { return frames.frames.size() >= 3; }, std::chrono::seconds(10)));
  const std::uint32_t first = [&] {
    std::lock_guard lock(frames.mu);
    return frames.frames[0].session;
  }();

  camera.Stop();
  ASSERT_TRUE(
      frames.Wait([&] { return frames.Count("status 203") == 1; }, std::chrono::seconds(5)));
  ASSERT_TRUE(camera.Start());
  ASSERT_TRUE(
      frames.Wait([&] { return frames.Count("status 202") == 2; }, std::chrono::seconds(20)));
  ASSERT_TRUE(
      frames.Wait([&] { return frames.frames.back().session != first; }, std::chrono::seconds(5)));
  const std::uint32_t second = [&] {
    std::lock_guard lock(frames.mu);
    return frames.frames.back().session;
  }();

  camera.Pause();
  const auto paused = Clock::now();
  ASSERT_TRUE(
      frames.Wait([&] { return frames.Count("status 203") == 2; }, std::chrono::seconds(10)));
  EXPECT_LT(Clock::now() - paused, std::chrono::milliseconds(6500));
  camera.Resume();
  ASSERT_TRUE(
      frames.Wait([&] { return frames.Count("status 202") == 3; }, std::chrono::seconds(20)));
  DaDedConnectionStop(&login);

  std::lock_guard lock(frames.mu);
  // Each loss: the notice, then 203, once, however often the camera is tried.
  std::vector<std::string> statuses;
  for (const std::string& e : frames.events)
    if (e != "frame") statuses.push_back(e);
  const std::vector<std::string> expected = {"status 201", "status 202", "lost", "status 203",
                                             "status 201", "status 202", "lost", "status 203",
                                             "status 201", "status 202"};
  EXPECT_EQ(statuses, expected);
  // Each session its own number.
  EXPECT_NE(frames.frames.back().session, first);
  EXPECT_NE(frames.frames.back().session, second);
}

// What a camera does not offer through RTSP is refused at once, and the log
// says so once per kind.
TEST_F(CameraDeviceTest, WhatACameraDoesNotOfferIsRefusedAtOnce) {
  RtspCamera camera({Stream("/ch1")});
  ASSERT_GT(camera.Port(), 0);
  AddProfile(CameraProfile("cam", Template(camera.Port(), "/ch{channel}")));
  DiagLogFile log;
  DaDedHandle login = LoggedIn();
  const auto before = Clock::now();
  for (int twice = 0; twice < 2; ++twice) {
    DaDedPtzInfo ptz{};
    ptz.loginHandle = login;
    EXPECT_EQ(DaDedPTZControl(login, 0, &ptz), 0);
    DaDedRecordQueryInfo month{};
    month.kind = DADED_QUERY_MONTH;
    month.callback = [](const void*, void*) {};
    EXPECT_EQ(DaDedAsyncQueryRecord(login, &month), 0);
    DaDedRecordPlayStartInfo play{};
    EXPECT_EQ(DaDedStartRecordPlayEx(login, &play), 0u);
    DaDedQueryParamRequest query{};
    EXPECT_EQ(DaDedQueryParam(login, &query), 0);
    DaDedTalkStartInfo talk{};
    EXPECT_EQ(DaDedStartDualtalk(login, &talk), 0u);
    DaDedDownloadStartInfo download{};
    EXPECT_EQ(DaDedStartNewDownloadRecordEx(login, &download), 0u);
    // A test answered by its callback (the e-mail test and its stop) is
    // answered at once as refused; the others answer 0.
    struct Answers {
      std::mutex mu;
      std::condition_variable changed;
      std::vector<std::pair<int, std::int32_t>> got;  // code, result
    } answers;
    DaDedRemoteTestCommand command{};
    command.code = 301;
    command.user = &answers;
    command.timeoutMs = 60000;
    command.callback = [](int code, const void* data, unsigned size, void* user) {
      auto* a = static_cast<Answers*>(user);
      std::int32_t result = 0;
      if (data && size >= 4) std::memcpy(&result, data, 4);
      std::lock_guard lock(a->mu);
      a->got.emplace_back(code, result);
      a->changed.notify_all();
    };
    const auto answered = [&](std::size_t count) {
      std::unique_lock lock(answers.mu);
      return answers.changed.wait_for(lock, std::chrono::milliseconds(200),
                                      [&] { return answers.got.size() >= count; });
    };
    const DaDedHandle test = DaDedRemoteTestEx(login, &command);
    EXPECT_NE(test, 0u);
    ASSERT_TRUE(answered(1));
    command.code = 412;
    EXPECT_EQ(DaDedRemoteTestStopEx(login, &command, test), 1);
    ASSERT_TRUE(answered(2));
    command.code = 302;
    EXPECT_EQ(DaDedRemoteTest(login, &command), 0);
    std::lock_guard lock(answers.mu);
    EXPECT_EQ(answers.got, (std::vector<std::pair<int, std::int32_t>>{{301, -1}, {412, -1}}));
  }
  EXPECT_LT(Clock::now() - before, std::chrono::milliseconds(500));
  DaDedConnectionStop(&login);
  const std::string text = log.Text();
  for (const char* what : {"PTZ", "record search", "playback", "parameters", "two-way talk",
                           "download", "remote tests"}) {
    EXPECT_EQ(TimesSaid(text, std::string(": ") + what + " refused: a camera over RTSP"), 1u)
        << what << "\n"
        << text;
  }
}

// The credentials go to the camera and nowhere else: not into the log, not
// onto standard error, whatever happens to the login and its streams.
TEST_F(CameraDeviceTest, CredentialsNeverReachTheLog) {
  const std::string user = "camuser7";
  const std::string password = "Secr3t:pw@x";
  RtspCamera camera(Config({Stream("/ch1")}).Auth("digest", user, password));
  ASSERT_GT(camera.Port(), 0);
  AddProfile(CameraProfile("cam", Template(camera.Port(), "/ch{channel}"),
                           Template(camera.Port(), "/nothing")));
  DiagLogFile log;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(LoginStatus(user.c_str(), "wrong"), DADED_STATUS_LOGIN_REFUSED);
  DaDedHandle login = LoggedIn(user.c_str(), password.c_str());
  CameraFrames main;
  CameraFrames sub;
  StartStream(login, &main, 0);
  StartStream(login, &sub, 1);  // a stream the camera does not have
  ASSERT_TRUE(main.Wait([&] { return main.frames.size() >= 2; }, std::chrono::seconds(10)));
  ASSERT_TRUE(sub.Wait([&] { return sub.Count("status 203") == 1; }, std::chrono::seconds(10)));
  camera.Stop();
  ASSERT_TRUE(main.Wait([&] { return main.Count("status 203") == 1; }, std::chrono::seconds(5)));
  DaDedConnectionStop(&login);
  const std::string err = ::testing::internal::GetCapturedStderr();
  const std::string text = log.Text();
  EXPECT_NE(text.find("cam (127.0.0.1): the camera refused the user name or password"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("channel 1 main stream lost"), std::string::npos) << text;
  for (const std::string& secret : {user, password, std::string("Secr3t%3Apw%40x")}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << text;
    EXPECT_EQ(err.find(secret), std::string::npos) << err;
  }
}

}  // namespace
