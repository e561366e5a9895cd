// The call log keeps copies of what crossed the boundary, planned failures
// make exactly the named calls fail, and the log orders DaDed and VaVedi
// calls against each other.
#include <cstring>

#include "platform/vavedi/VaVediTestControl.h"
#include "tests/platform/daded/daded_test_support.h"

namespace daded_test {
namespace {

TEST_F(DaDedTest, LogKeepsCopiesOfRecordsAndTexts) {
  DaDedTestClearCalls();
  std::string address = "127.0.0.1";
  DaDedConnectionStartInfo info = MakeStartInfo({address.c_str()}, &rec);
  info.kind = 7;
  info.lan = 1;
  const DaDedHandle handle = DaDedConnectionStartEx(&info);
  address = "overwritten";  // the log holds its own copy

  DaDedTestCall call{};
  ASSERT_EQ(DaDedTestGetCall("DaDedConnectionStartEx", -1, &call), 1);
  EXPECT_EQ(call.result, handle);
  ASSERT_EQ(call.recordSize, sizeof info);
  DaDedConnectionStartInfo copy;
  std::memcpy(&copy, call.record, sizeof copy);
  EXPECT_EQ(copy.kind, 7u);
  EXPECT_EQ(copy.lan, 1);
  // The start record logs four texts. The server host slot holds null when none was given, rather
  // than an empty string.
  ASSERT_EQ(call.textCount, 4);
  EXPECT_STREQ(call.text[0], "127.0.0.1");
  EXPECT_STREQ(call.text[1], "admin");
  EXPECT_EQ(call.text[3], nullptr);  // no server host

  const std::uint8_t payload[32] = {32, 0, 0, 0, 1, 2, 3};
  DaDedSimpleCmdRequest cmd{336, 0, payload, sizeof payload};
  DaDedSimpleCmd(handle, &cmd);
  ASSERT_EQ(DaDedTestGetCall("DaDedSimpleCmd", 0, &call), 1);
  EXPECT_EQ(call.args[0], handle);
  ASSERT_EQ(call.extraCount, 1);
  // extra[0] holds the bytes that cmd pointed to, compared by content, not by address.
  EXPECT_EQ(std::memcmp(call.extra[0], payload, sizeof payload), 0);

  DaDedPtzInfo ptz{};
  ptz.channel = 3;
  ptz.param[0] = 17;
  ptz.ptzType = 52;
  // The refusal is still logged with its full record.
  EXPECT_EQ(DaDedPTZControl(handle, 52, &ptz), 0);  // refused: the record names no login
  ASSERT_EQ(DaDedTestGetCall("DaDedPTZControl", 0, &call), 1);
  ASSERT_EQ(call.recordSize, sizeof ptz);
  EXPECT_EQ(std::memcmp(call.record, &ptz, sizeof ptz), 0);
  // DaDedTestClearCalls ran first, so three calls are logged: StartEx, SimpleCmd and PTZControl.
  EXPECT_EQ(DaDedTestCallCount(nullptr), 3);
}

TEST_F(DaDedTest, PlannedFailureHitsOnlyTheNamedCallsAndIsLogged) {
  // With 2 planned failures, the first two starts give 0 and the third succeeds. All three are
  // logged, and only the third opens a handle and reports a status.
  DaDedTestFailNext("DaDedConnectionStartEx", 2);
  EXPECT_EQ(Login(&rec), 0u);
  EXPECT_EQ(Login(&rec), 0u);
  const DaDedHandle handle = Login(&rec);
  EXPECT_NE(handle, 0u);
  ASSERT_TRUE(rec.WaitStatuses(1));
  ASSERT_EQ(DaDedTestWaitIdle(handle, kWaitMs), 1);
  EXPECT_EQ(rec.Statuses(), std::vector<int>{101});  // the refused starts report nothing
  EXPECT_EQ(DaDedTestOpenHandleCount(), 1);
  EXPECT_EQ(DaDedTestCallCount("DaDedConnectionStartEx"), 3);

  // One planned failure hits only the next DevInfo read; the read after it succeeds.
  DaDedTestFailNext("DaDedGetDevInfo", 1);
  DaDedDeviceInfoRecord info{};
  EXPECT_EQ(DaDedGetDevInfo(handle, &info, sizeof info), 0);
  EXPECT_EQ(DaDedGetDevInfo(handle, &info, sizeof info), 1);
}

TEST_F(DaDedTest, FailedInitLeavesTheLibraryStopped) {
  DaDedTestReset();
  // The planned failure is used up by the first DaDedInit. Until the second DaDedInit succeeds,
  // encryption and login are refused.
  DaDedTestFailNext("DaDedInit", 1);
  EXPECT_EQ(DaDedInit(), 0);
  EXPECT_EQ(DaDedTestIsInitialized(), 0);
  EXPECT_EQ(DaDedSetEncription(1), 0);
  EXPECT_EQ(Login(&rec), 0u);
  EXPECT_EQ(DaDedInit(), 1);
  EXPECT_EQ(DaDedSetEncription(1), 1);
}

// The module's start-up and shutdown order, as its tests will read it.
TEST_F(DaDedTest, SequenceOrdersCallsAcrossBothLibraries) {
  DaDedTestReset();
  VaVediTestReset();
  ASSERT_EQ(VaVediInitPlayLib(0, 0, "/opt/client/"), 0);
  ASSERT_EQ(DaDedInit(), 1);
  ASSERT_EQ(DaDedSetEncription(1), 1);
  VaVediDeinitPlayLib();
  DaDedRelease();

  // The names must appear in this order by sequence number, each exactly once in its own library's
  // log. A leading 'V' picks the VaVedi log, so the sequence is shared across both libraries.
  const char* order[] = {"VaVediInitPlayLib", "DaDedInit", "DaDedSetEncription",
                         "VaVediDeinitPlayLib", "DaDedRelease"};
  std::uint64_t previous = 0;
  for (const char* name : order) {
    std::uint64_t sequence = 0;
    if (name[0] == 'V') {
      VaVediTestCall call{};
      ASSERT_EQ(VaVediTestGetCall(name, 0, &call), 1) << name;
      EXPECT_EQ(VaVediTestCallCount(name), 1) << name;
      sequence = call.sequence;
    } else {
      DaDedTestCall call{};
      ASSERT_EQ(DaDedTestGetCall(name, 0, &call), 1) << name;
      EXPECT_EQ(DaDedTestCallCount(name), 1) << name;
      sequence = call.sequence;
      if (std::string(name) == "DaDedSetEncription") {
        EXPECT_EQ(call.args[0], 1);
      }
    }
    EXPECT_GT(sequence, previous) << name;
    previous = sequence;
  }
  // Leaves the VaVedi library reset for the tests that follow.
  VaVediTestReset();
}

}  // namespace
}  // namespace daded_test
