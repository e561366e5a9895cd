// What a live stream sends: its status codes, then frames of the simulated
// format on the stream's own thread, sized by the device's stream settings,
// and the bit rate that follows from them.
#include <algorithm>
#include <numeric>
#include <string>

#include "tests/platform/daded/stream_test_support.h"

namespace daded_test {
namespace {

TEST_F(StreamTest, SteppedFramesArriveInOrderOnTheStreamThread) {
  DaDedHandle preview = Start(2, DADED_STREAM_SUB, &streamRec);
  ASSERT_NE(preview, 0u);
  ASSERT_EQ(DaDedTestWaitIdle(preview, kWaitMs), 1);
  // Manual pacing is set in SetUp, so after the start only the connecting status has arrived; the
  // playing status comes once the first step delivers a frame.
  EXPECT_EQ(streamRec.Statuses(), std::vector<int>{DADED_STREAM_STATUS_CONNECTING});
  EXPECT_TRUE(streamRec.Frames().empty());  // manual pacing: nothing until stepped

  // The loop below checks n % 15 == 0, so frames 0 to 30 hold key frames at numbers 0, 15 and 30,
  // and the last frame sits exactly two seconds after the first.
  constexpr int kFrames = 31;  // two key frames at the sub stream's 15 fps
  ASSERT_EQ(DaDedTestStepStreams(preview, kFrames), 1);
  ASSERT_EQ(DaDedTestWaitIdle(preview, kWaitMs), 1);
  EXPECT_EQ(streamRec.Statuses(),
            (std::vector<int>{DADED_STREAM_STATUS_CONNECTING, DADED_STREAM_STATUS_PLAYING}));

  const std::vector<ReceivedFrame> frames = streamRec.Frames();
  ASSERT_EQ(frames.size(), static_cast<std::size_t>(kFrames));
  // Timestamps are compared with the first frame's, so the stream's absolute clock does not
  // matter.
  const std::uint64_t firstTime = frames[0].header.timeStampMs;
  for (std::uint32_t n = 0; n < frames.size(); ++n) {
    const ReceivedFrame& f = frames[n];
    SCOPED_TRACE("frame " + std::to_string(n));
    ASSERT_TRUE(f.parsed);
    EXPECT_TRUE(f.payloadMatches);
    EXPECT_EQ(f.header.frameNumber, n);
    EXPECT_EQ(f.header.channel, 2u);
    EXPECT_EQ(f.header.streamType, DADED_STREAM_SUB);
    EXPECT_EQ(f.header.width, 704);
    EXPECT_EQ(f.header.height, 576);
    EXPECT_EQ(f.header.keyFrame, n % 15 == 0 ? 1 : 0);
    // Integer division keeps this from drifting. Frame 1 expects 66 ms, frame 2 expects 133 ms and
    // frame 15 expects 1000 ms, not a sum of rounded 66 ms steps.
    EXPECT_EQ(f.header.timeStampMs - firstTime, n * 1000u / 15);
    if (n % 15 != 0) {
      // Every frame that is not a key frame must be shorter than a quarter of frame 0's length.
      EXPECT_GT(frames[0].length, 4 * f.length);  // key frames are larger
    }
    EXPECT_NE(f.thread, std::this_thread::get_id());
  }
  // One thread delivers everything of the stream, but not the connection's.
  std::lock_guard lock(streamRec.mu);
  EXPECT_TRUE(std::all_of(streamRec.threads.begin(), streamRec.threads.end(),
                          [&](std::thread::id t) { return t == streamRec.threads[0]; }));
  // rec.statusThreads[0] is the thread that delivered the connection's first status during the
  // login in SetUp.
  EXPECT_NE(streamRec.threads[0], rec.statusThreads[0]);
}

// With manual pacing off, the stream produces frames on its own clock, at 25 fps for the main
// stream.
TEST_F(StreamTest, RealTimePacingSendsFramesWithoutSteps) {
  DaDedTestSetManualPacing(0);
  DaDedHandle preview = Start(0, DADED_STREAM_MAIN, &streamRec);
  ASSERT_NE(preview, 0u);
  // More than 3 frames may arrive before the stop, so the checks below use whatever Frames() holds
  // after the stop has returned.
  ASSERT_TRUE(streamRec.WaitFrames(3));
  ASSERT_EQ(DaDedStopPreview(login_, &preview), 1);
  const std::vector<ReceivedFrame> frames = streamRec.Frames();
  for (std::uint32_t n = 0; n < frames.size(); ++n) EXPECT_EQ(frames[n].header.frameNumber, n);
  // Timestamps advance by a fixed 40 ms a frame, whatever the wall time. For example, 5 frames
  // span 160 ms.
  EXPECT_EQ(frames.back().header.timeStampMs - frames.front().header.timeStampMs,
            (frames.size() - 1) * 40u);  // 25 fps
}

TEST_F(StreamTest, InjectedStatusArrivesBeforeTheNextFrame) {
  const DaDedHandle preview = Start(1, DADED_STREAM_MAIN, &streamRec);
  ASSERT_EQ(DaDedTestStepStreams(preview, 1), 1);
  ASSERT_EQ(DaDedTestWaitIdle(preview, kWaitMs), 1);
  ASSERT_EQ(DaDedTestInjectStatus(preview, 203), 1);
  // The login handle steps every stream of that connection, which here is the one preview.
  ASSERT_EQ(DaDedTestStepStreams(login_, 1), 1);  // by connection
  ASSERT_EQ(DaDedTestWaitIdle(preview, kWaitMs), 1);
  // The injected 203 sits exactly where it was injected, after frame 0 and before frame 1.
  EXPECT_EQ(streamRec.Events(), (std::vector<std::string>{"status 201", "status 202", "frame 0",
                                                          "status 203", "frame 1"}));
}

// Bit rate: 0 before data, the configured rate until a whole second was
// delivered, then what the last second of frames carried.
TEST_F(StreamTest, BitRateFollowsTheDeliveredFrames) {
  // No frame has been stepped yet, so the rate is 0.
  DaDedHandle preview = Start(0, DADED_STREAM_MAIN, &streamRec);
  EXPECT_EQ(DaDedGetPreviewBitRate(login_, preview), 0u);

  DaDedTestStepStreams(preview, 5);
  ASSERT_EQ(DaDedTestWaitIdle(preview, kWaitMs), 1);
  // Five main-stream frames make less than a second at 25 fps, so the getter still reports the
  // configured 4000000.
  EXPECT_EQ(DaDedGetPreviewBitRate(login_, preview), 4000000u);

  // After 25, 32 and 45 frames in all, the last-second windows start at frames 0, 7 and 20. Any 25
  // consecutive frames must therefore add up to 4000000 bits, wherever the key frame falls inside
  // them.
  for (int steps : {20, 7, 13}) {  // windows that start at and away from key frames
    DaDedTestStepStreams(preview, steps);
    ASSERT_EQ(DaDedTestWaitIdle(preview, kWaitMs), 1);
    const std::vector<ReceivedFrame> frames = streamRec.Frames();
    // The last 25 frames are one second at 25 fps; their byte lengths are summed and multiplied by
    // 8 to give bits.
    const std::uint64_t lastSecondBits =
        8 *
        std::accumulate(frames.end() - 25, frames.end(), std::uint64_t{0},
                        [](std::uint64_t sum, const ReceivedFrame& f) { return sum + f.length; });
    EXPECT_EQ(DaDedGetPreviewBitRate(login_, preview), lastSecondBits);
    EXPECT_EQ(lastSecondBits, 4000000u);
  }
  EXPECT_EQ(DaDedGetPreviewBitRate(login_ + 1000, preview), 0u);  // not that connection's
  ASSERT_EQ(DaDedStopPreview(login_, &preview), 1);
  // The stop has already zeroed preview, so this queries handle 0.
  EXPECT_EQ(DaDedGetPreviewBitRate(login_, preview), 0u);
}

// The profile's "streams" settings, per stream type and per channel.
TEST_F(StreamTest, ProfileSettingsShapeTheFrames) {
  // Main streams of every channel get 10 fps and 1000000. The zero channel gets 1280x720. Channel
  // 1's main stream overrides the size and fps but keeps the type-wide bit rate.
  char error[256] = {};
  ASSERT_EQ(DaDedTestAddProfile(R"({"name":"cams","address":"cams","port":1,"userName":"u",
      "password":"p","deviceInfo":{"ChannelNum":3,"ZeroChFlag":1},
      "streams":{"main":{"fps":10,"bitRate":1000000},"zero":{"width":1280,"height":720},
                 "channels":[{}, {"main":{"width":2560,"height":1440,"fps":20}}]}})",
                                error, sizeof error),
            1)
      << error;
  Recorder camRec;
  // Start uses login_, so the streams below open on the "cams" connection.
  login_ = LoginAndWait(&camRec, {"cams", 1, "u", "p"});

  struct Case {
    std::uint32_t channel;
    std::uint8_t type;
    unsigned width, height, fps, bitRate;
  };
  // Channel 2's mobile stream and the zero channel keep their own default fps and bit rate,
  // because the profile only sets fps and bit rate for "main". The zero channel is numbered
  // ChannelNum, here 3.
  for (const Case& c : {Case{0, DADED_STREAM_MAIN, 1920, 1080, 10, 1000000},
                        Case{1, DADED_STREAM_MAIN, 2560, 1440, 20, 1000000},
                        Case{2, DADED_STREAM_MOBILE, 352, 288, 10, 256000},
                        Case{3, DADED_STREAM_ZERO_CHANNEL, 1280, 720, 25, 2000000}}) {
    SCOPED_TRACE("channel " + std::to_string(c.channel));
    StreamRecorder r;
    DaDedHandle preview = Start(c.channel, c.type, &r);
    ASSERT_NE(preview, 0u);
    // Stepping fps + 1 frames reaches the key frame exactly one second after frame 0.
    DaDedTestStepStreams(preview, static_cast<int>(c.fps) + 1);
    ASSERT_EQ(DaDedTestWaitIdle(preview, kWaitMs), 1);
    const std::vector<ReceivedFrame> frames = r.Frames();
    ASSERT_EQ(frames.size(), c.fps + 1);
    // Frame 1 is not a key frame, so the size is checked on an ordinary frame.
    EXPECT_EQ(frames[1].header.width, c.width);
    EXPECT_EQ(frames[1].header.height, c.height);
    EXPECT_EQ(frames[c.fps].header.keyFrame, 1);  // one key frame a second
    EXPECT_EQ(frames[c.fps].header.timeStampMs - frames[0].header.timeStampMs, 1000u);
    EXPECT_EQ(DaDedGetPreviewBitRate(login_, preview), c.bitRate);
    ASSERT_EQ(DaDedStopPreview(login_, &preview), 1);
  }
  // Stops the "cams" connection that login_ now holds.
  DaDedConnectionStop(&login_);
}

// The plain DaDedTest fixture is used, because a refused profile needs no login. Each case embeds
// one bad "streams" value into an otherwise valid profile that has ChannelNum 2.
TEST_F(DaDedTest, ProfileWithBadStreamSettingsIsRefused) {
  struct Case {
    const char* streams;
    const char* messagePart;
  };
  for (const Case& c : {
           Case{R"({"main":{"fps":0}})", "\"fps\" must be an integer from 1"},
           Case{R"({"sub":{"bitRate":1000}})", "\"bitRate\" must be an integer"},
           Case{R"({"main":{"width":"wide"}})", "\"width\""},
           Case{R"({"main":{"colour":1}})", "unknown key: colour"},
           Case{R"({"side":{}})", "unknown key: side"},
           Case{R"({"channels":[{}, {}, {}]})", "at most ChannelNum"},
           Case{R"({"channels":[{"zero":{}}]})", "channels[0]: unknown key: zero"},
           Case{R"([1])", "\"streams\" must be an object"},
       }) {
    const std::string json = std::string(R"({"address":"x","port":1,"userName":"u","password":"p",
        "deviceInfo":{"ChannelNum":2},"streams":)") +
                             c.streams + "}";
    char error[256] = {};
    EXPECT_EQ(DaDedTestAddProfile(json.c_str(), error, sizeof error), 0) << c.streams;
    // Only a part of the error text has to match.
    EXPECT_NE(std::string(error).find(c.messagePart), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace daded_test
