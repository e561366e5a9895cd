// The library under a thread limit and under many failed logins: a handle
// whose thread could not start never existed, and a login that failed for
// good holds no thread.
#include <string>
#include <vector>

#include "tests/platform/daded/daded_test_support.h"

namespace daded_test {
namespace {

TEST_F(DaDedTest, ConnectionWhoseThreadCannotStartLeavesNoTrace) {
  DaDedTestFailThreadStarts(1);
  Recorder refused;
  const DaDedConnectionStartInfo info = MakeStartInfo({}, &refused);
  EXPECT_EQ(DaDedConnectionStartEx(&info), 0u);
  EXPECT_EQ(DaDedTestOpenHandleCount(), 0);

  DaDedSavePasswordStartInfo saved{};
  DaDedPasswordBlock block{};
  block.size = sizeof block;
  saved.address = "127.0.0.1";
  saved.port = 9000;
  saved.user = &refused;
  saved.statusCallback = RecordStatus;
  saved.passwordBlock = &block;
  saved.passwordBlockSize = sizeof block;
  DaDedTestFailThreadStarts(1);
  EXPECT_EQ(DaDedStartSavePasword(&saved), 0u);
  EXPECT_EQ(DaDedTestOpenHandleCount(), 0);

  // The next start works; a stream and a talk whose threads cannot start
  // are refused the same way.
  DaDedHandle handle = Login(&rec);
  ASSERT_NE(handle, 0u);
  ASSERT_TRUE(rec.WaitStatuses(1));
  EXPECT_EQ(rec.Statuses()[0], DADED_STATUS_LOGGED_IN);
  DaDedTestSetManualPacing(1);
  DaDedPreviewStartInfo preview{};
  preview.dataCallback = [](const void*, unsigned, void*) { return 0; };
  preview.statusCallback = [](int, void*) {};
  DaDedTestFailThreadStarts(1);
  EXPECT_EQ(DaDedStartPreview(handle, &preview), 0u);
  EXPECT_EQ(DaDedTestOpenStreamCount(), 0);
  DaDedTalkStartInfo talk{};
  talk.dataCallback = [](const void*, unsigned, void*) {};
  DaDedTestFailThreadStarts(1);
  EXPECT_EQ(DaDedStartDualtalk(handle, &talk), 0u);
  EXPECT_EQ(DaDedTestOpenTalkCount(), 0);

  // The release that stops everything returns.
  EXPECT_EQ(DaDedRelease(), 1);
  EXPECT_EQ(DaDedTestWaitThreads(0, kWaitMs), 1);
  EXPECT_TRUE(refused.Statuses().empty());
}

TEST_F(DaDedTest, LoginsThatFailedForGoodHoldNoThread) {
  constexpr int kLogins = 1000;  // the login test runs 4000 through a control
  std::vector<DaDedHandle> handles;
  for (int i = 0; i < kLogins; ++i) {
    handles.push_back(Login(&rec, {"127.0.0.1", 9000, "admin", "wrong"}));
    ASSERT_NE(handles.back(), 0u);
  }
  ASSERT_TRUE(rec.WaitStatuses(kLogins));
  EXPECT_EQ(DaDedTestWaitThreads(0, kWaitMs), 1);
  EXPECT_EQ(DaDedTestOpenHandleCount(), kLogins);

  // A status reaching such a connection later still arrives, on a thread of
  // the library, and the thread ends again.
  ASSERT_EQ(DaDedTestInjectStatus(handles[17], 2), 1);
  ASSERT_TRUE(rec.WaitStatuses(kLogins + 1));
  EXPECT_EQ(rec.Statuses().back(), 2);
  EXPECT_NE(rec.statusThreads.back(), std::this_thread::get_id());
  EXPECT_EQ(DaDedTestWaitThreads(0, kWaitMs), 1);

  for (DaDedHandle& handle : handles) EXPECT_EQ(DaDedConnectionStop(&handle), 1);
  EXPECT_EQ(DaDedTestOpenHandleCount(), 0);
}

}  // namespace
}  // namespace daded_test
