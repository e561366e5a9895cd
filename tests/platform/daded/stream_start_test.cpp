// Which stream starts the simulated device accepts, and what the call log
// keeps of them.
#include <cstring>
#include <string>

#include "tests/platform/daded/stream_test_support.h"

namespace daded_test {
namespace {

// The default device from SetUp has 8 channels and a zero channel. The "nozero" profile has 2
// channels and no ZeroChFlag.
TEST_F(StreamTest, StartsTheDeviceDoesNotOfferFail) {
  char error[256] = {};
  ASSERT_EQ(DaDedTestAddProfile(R"({"name":"nozero","address":"nozero","port":1,
      "userName":"u","password":"p","deviceInfo":{"ChannelNum":2}})",
                                error, sizeof error),
            1)
      << error;
  Recorder noZeroRec;
  const DaDedHandle noZero = LoginAndWait(&noZeroRec, {"nozero", 1, "u", "p"});

  struct Case {
    const char* label;
    DaDedHandle login;
    std::uint32_t channel;
    std::uint8_t type;
    bool accepted;
  };
  // Channels count from 0, so 7 is the last of 8. The zero channel takes the number one past the
  // last channel: 8 on the default device and 2 on nozero.
  for (const Case& c :
       {Case{"last channel", login_, 7, DADED_STREAM_MOBILE, true},
        Case{"channel beyond the count", login_, 8, DADED_STREAM_MAIN, false},
        Case{"huge channel", login_, 0xFFFFFFFFu, DADED_STREAM_SUB, false},
        Case{"unknown stream type", login_, 0, 3, false},
        Case{"zero channel", login_, 8, DADED_STREAM_ZERO_CHANNEL, true},
        Case{"zero channel without ZeroChFlag", noZero, 2, DADED_STREAM_ZERO_CHANNEL, false},
        Case{"unknown login", login_ + 1000, 0, DADED_STREAM_MAIN, false}}) {
    StreamRecorder r;
    const DaDedPreviewStartInfo info = MakePreviewInfo(c.channel, c.type, &r);
    DaDedHandle preview = DaDedStartPreview(c.login, &info);
    EXPECT_EQ(preview != 0, c.accepted) << c.label;
    // Each accepted stream is stopped before the next case, so the count is 1 only for the case
    // just accepted, and a refused start must leave no stream open.
    EXPECT_EQ(DaDedTestOpenStreamCount(), c.accepted ? 1 : 0) << c.label;
    if (preview != 0) {
      EXPECT_EQ(DaDedStopPreview(c.login, &preview), 1);
    }
  }
  EXPECT_EQ(DaDedStartPreview(login_, nullptr), 0u);
  // noZero is const, so a copy is passed to the stop, which takes a pointer.
  DaDedHandle stopped = noZero;
  DaDedConnectionStop(&stopped);
}

TEST_F(StreamTest, LoggedOutConnectionStartsNoStream) {
  Recorder refusedRec;
  DaDedHandle refused = LoginAndWait(&refusedRec, {"127.0.0.1", 9000, "admin", "wrong"});
  const DaDedPreviewStartInfo info = MakePreviewInfo(0, DADED_STREAM_MAIN, &streamRec);
  EXPECT_EQ(DaDedStartPreview(refused, &info), 0u);  // login refused (104)
  DaDedConnectionStop(&refused);

  // Status 2 takes the connection out of the logged-in state; starts are refused until
  // DADED_STATUS_LOGGED_IN is injected.
  ASSERT_EQ(DaDedTestInjectStatus(login_, 2), 1);  // logged out later
  ASSERT_EQ(DaDedTestWaitIdle(login_, kWaitMs), 1);
  EXPECT_EQ(DaDedStartPreview(login_, &info), 0u);
  ASSERT_EQ(DaDedTestInjectStatus(login_, DADED_STATUS_LOGGED_IN), 1);  // and back
  ASSERT_EQ(DaDedTestWaitIdle(login_, kWaitMs), 1);
  EXPECT_NE(DaDedStartPreview(login_, &info), 0u);

  // Stopping the connection also closes the stream that was started just above.
  DaDedConnectionStop(&login_);
  EXPECT_EQ(DaDedTestOpenStreamCount(), 0);
  EXPECT_EQ(DaDedStartPreview(login_, &info), 0u);  // stopped connection
  EXPECT_EQ(DaDedRelease(), 1);
  EXPECT_EQ(DaDedStartPreview(login_, &info), 0u);  // library released
}

TEST_F(StreamTest, PlannedFailureRefusesTheNextStartAndIsLogged) {
  DaDedTestClearCalls();
  // Only the next DaDedStartPreview call is made to fail; the one after it succeeds.
  DaDedTestFailNext("DaDedStartPreview", 1);
  DaDedPreviewStartInfo info = MakePreviewInfo(5, DADED_STREAM_SUB, &streamRec);
  info.autoReconnect = 0;
  EXPECT_EQ(DaDedStartPreview(login_, &info), 0u);
  DaDedHandle preview = DaDedStartPreview(login_, &info);
  EXPECT_NE(preview, 0u);
  // The start info is changed after the call to show that the log kept the bytes it had at call
  // time.
  info.channel = 6;  // the log holds its own copy

  DaDedTestCall call{};
  // Both calls are logged, the refused one as well as the accepted one.
  ASSERT_EQ(DaDedTestCallCount("DaDedStartPreview"), 2);
  // Index -1 selects the latest logged call.
  ASSERT_EQ(DaDedTestGetCall("DaDedStartPreview", -1, &call), 1);
  EXPECT_EQ(call.args[0], login_);
  EXPECT_EQ(call.result, preview);
  ASSERT_EQ(call.recordSize, sizeof info);
  DaDedPreviewStartInfo copy;
  // The record holds the raw bytes of the start info, exactly sizeof the struct.
  std::memcpy(&copy, call.record, sizeof copy);
  EXPECT_EQ(copy.channel, 5u);
  EXPECT_EQ(copy.streamType, DADED_STREAM_SUB);
  EXPECT_EQ(copy.autoReconnect, 0u);
  EXPECT_EQ(copy.dataCallback, &RecordFrame);
  EXPECT_EQ(copy.statusCallback, &RecordStreamStatus);
  EXPECT_EQ(copy.user, &streamRec);

  // The stop zeroes the caller's handle, so a copy is kept to compare with the logged argument.
  const DaDedHandle copyOfHandle = preview;
  ASSERT_EQ(DaDedStopPreview(login_, &preview), 1);
  EXPECT_EQ(preview, 0u);
  ASSERT_EQ(DaDedTestGetCall("DaDedStopPreview", -1, &call), 1);
  EXPECT_EQ(call.args[1], copyOfHandle);
  EXPECT_EQ(call.result, 1);
}

}  // namespace
}  // namespace daded_test
