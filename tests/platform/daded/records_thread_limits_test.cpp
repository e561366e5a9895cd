// Recorded video, remote tests and upgrades when the system has no thread
// left: each start is refused (0) and leaves nothing open, so nothing waits
// for an answer that cannot come and the release returns; the next start,
// with threads again, works.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/sys/drives.h"
#include "tests/platform/daded/records_test_support.h"

namespace daded_test {
namespace {

namespace fs = std::filesystem;

// Maps drive D: to a temporary directory named by the process id, so the download and upgrade
// paths under D: land in it.
class RecordsThreadLimitsTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    dir_ = fs::temp_directory_path() / ("kyvideo-limits-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    kyplat::SetDriveTable({{u'D', DRIVE_FIXED, dir_.string()}});
  }
  // Base teardown first, then the drive table is restored and the directory removed.
  void TearDown() override {
    RecordsTest::TearDown();
    kyplat::ResetDriveTable();
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST_F(RecordsThreadLimitsTest, StartsWithoutAThreadAreRefusedAndLeaveNothing) {
  SearchRecorder search;
  const DaDedRecordQueryExInfo day = DayQuery(0, Today(), Today(23, 59, 59), &search);

  DaDedRecordPlayStartInfo play{};
  play.begin = Today(10);
  play.end = Today(23, 59, 59);
  play.recordTypeMask = 0xFFFFFFFFu;
  // Refuses every frame; the play only has to start.
  play.dataCallback = [](const void*, unsigned, void*) { return 0; };
  play.statusCallback = [](int, void*) {};

  DaDedRecordSegment segment{};
  segment.begin = Today(10);
  segment.end = Today(10, 0, 5);
  DaDedDownloadFileBlock file{};
  std::snprintf(file.path, sizeof file.path, "%s", "D:\\clip.avi");
  file.one = 1;
  DaDedDownloadStartInfo download{};
  download.segment = &segment;
  download.fileBlock = &file;
  download.one = 1;
  download.callback = [](int, int, int, void*) { return 1; };

  // The firmware file that the upgrade start reads as D:\fw.sw.
  std::ofstream(dir_ / "fw.sw", std::ios::binary) << "KYFW V9.3.0.20240601\n"
                                                  << std::string(79, 'x');
  DaDedRemoteUpgradeCommand upgrade{};
  upgrade.filePath = "D:\\fw.sw";
  upgrade.callback = [](int, intptr_t, void*) {};

  DaDedRemoteTestCommand test{};
  test.code = 302;
  test.callback = [](int, const void*, unsigned, void*) {};
  test.timeoutMs = 5000;

  // Fails only the next thread start, so it is set again before each call.
  DaDedTestFailThreadStarts(1);
  EXPECT_EQ(DaDedAsyncQueryRecordEx(login_, &day), 0);
  DaDedTestFailThreadStarts(1);
  EXPECT_EQ(DaDedStartRecordPlayEx(login_, &play), 0u);
  EXPECT_EQ(DaDedTestOpenRecordPlayCount(), 0);
  DaDedTestFailThreadStarts(1);
  EXPECT_EQ(DaDedStartNewDownloadRecordEx(login_, &download), 0u);
  EXPECT_EQ(DaDedTestOpenDownloadCount(), 0);
  DaDedTestFailThreadStarts(1);
  EXPECT_EQ(DaDedStartRemoteUpgradeEx(login_, &upgrade), 0u);
  EXPECT_EQ(DaDedTestOpenUpgradeCount(), 0);
  DaDedTestFailThreadStarts(1);
  EXPECT_EQ(DaDedRemoteTestEx(login_, &test), 0u);
  DaDedTestFailThreadStarts(1);
  // The non-Ex call returns an int, 0 on refusal.
  EXPECT_EQ(DaDedRemoteTest(login_, &test), 0);
  EXPECT_EQ(DaDedTestOpenRemoteTestCount(), 0);
  // A refused search never answers, not even with "end".
  EXPECT_TRUE(search.Events().empty());

  // With threads again, the same starts work; a search answers to its end.
  ASSERT_EQ(DaDedAsyncQueryRecordEx(login_, &day), 1);
  ASSERT_TRUE(search.WaitEvents(1));
  // The same start infos are reused; each start now gets its thread.
  DaDedHandle played = DaDedStartRecordPlayEx(login_, &play);
  EXPECT_NE(played, 0u);
  DaDedHandle downloading = DaDedStartNewDownloadRecordEx(login_, &download);
  EXPECT_NE(downloading, 0u);
  DaDedHandle upgrading = DaDedStartRemoteUpgradeEx(login_, &upgrade);
  EXPECT_NE(upgrading, 0u);
  EXPECT_NE(DaDedRemoteTestEx(login_, &test), 0u);
  EXPECT_EQ(DaDedStopRecordPlay(&played), 1);
  EXPECT_EQ(DaDedStopDownloadRecord(&downloading), 1);
  EXPECT_EQ(DaDedStopRemoteUpgrade(&upgrading), 1);

  // Release returns 1 and every library thread ends, even though the remote test was never
  // stopped.
  EXPECT_EQ(DaDedRelease(), 1);
  EXPECT_EQ(DaDedTestWaitThreads(0, kWaitMs), 1);
}

}  // namespace
}  // namespace daded_test
