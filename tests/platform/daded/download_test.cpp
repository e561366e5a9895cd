// Downloads from the default device: the segment's test cards as a real
// video file of the kind the name asks for, opened here as a player would;
// its duration matches the segment; the file appears under its name only
// when complete; progress, failure, stall and device loss come as notices.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/sys/drives.h"
#include "platform/vavedi/VaVediTestControl.h"
#include "tests/platform/daded/records_test_support.h"
#include "tests/support/diag_log_file.h"
#include "tests/support/eventually.h"
#include "tests/support/left_part_file.h"
#include "tests/support/own_mount.h"
#include "tests/support/video_reader.h"

namespace daded_test {
namespace {

namespace fs = std::filesystem;

std::string ReadWholeText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Notices {
  std::mutex mu;
  std::condition_variable changed;
  std::vector<std::pair<int, int>> list;
  std::vector<std::thread::id> threads;

  bool WaitFor(int code) {
    std::unique_lock lock(mu);
    return changed.wait_for(lock, kWait, [&] {
      for (const auto& n : list)
        if (n.first == code) return true;
      return false;
    });
  }
  std::vector<std::pair<int, int>> Get() {
    std::lock_guard lock(mu);
    return list;
  }
  std::vector<int> Codes() {
    std::vector<int> codes;
    for (const auto& n : Get())
      if (n.first != DADED_DOWNLOAD_PROGRESS) codes.push_back(n.first);
    return codes;
  }
};

int OnNotice(int code, int value, int, void* user) {
  auto* n = static_cast<Notices*>(user);
  std::lock_guard lock(n->mu);
  n->list.emplace_back(code, value);
  n->threads.push_back(std::this_thread::get_id());
  n->changed.notify_all();
  return 1;
}

// What a video player sees in a file, and its first picture read back as a
// card.
struct Probe {
  std::optional<video_reader::File> file;
  bool firstCardRead = false;
  VaVediTestCard firstCard{};
};

Probe ProbeFile(const std::string& path) {
  Probe p;
  video_reader::Options options;
  options.pictures = [&](const std::uint32_t* argb, int width, int height) {
    const int rect[4] = {0, 0, width, height};
    p.firstCardRead = VaVediTestReadCard(argb, width, rect, &p.firstCard) == 1;
    return false;
  };
  p.file = video_reader::Read(path, options);
  return p;
}

class Download : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    // A parameterized test's name holds a '/': one folder, not two, so that
    // nothing is left when it goes.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    dir_ =
        fs::temp_directory_path() / ("kyvideo-download-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    kyplat::SetDriveTable({{u'D', DRIVE_FIXED, dir_.string()}});
  }
  void TearDown() override {
    RecordsTest::TearDown();
    kyplat::ResetDriveTable();
    fs::remove_all(dir_);
  }
  // The block names the file as the control does, by a Windows path: a file
  // of dir_ by its path on drive D:.
  DaDedHandle Start(const std::string& path, std::uint32_t channel, DaDedSdkTime begin,
                    DaDedSdkTime end, Notices* n) {
    const std::string root = dir_.string() + "/";
    std::string windows = path;
    if (path.rfind(root, 0) == 0) {
      windows = "D:\\" + path.substr(root.size());
      std::replace(windows.begin(), windows.end(), '/', '\\');
    }
    return StartAt(windows, channel, begin, end, n);
  }
  DaDedHandle StartAt(const std::string& path, std::uint32_t channel, DaDedSdkTime begin,
                      DaDedSdkTime end, Notices* n) {
    segment_ = DaDedRecordSegment{};
    segment_.begin = begin;
    segment_.end = end;
    block_ = DaDedDownloadFileBlock{};
    std::snprintf(block_.path, sizeof block_.path, "%s", path.c_str());
    block_.one = 1;
    DaDedDownloadStartInfo info{};
    info.channel = channel;
    info.segment = &segment_;
    info.fileBlock = &block_;
    info.one = 1;
    info.callback = OnNotice;
    info.user = n;
    const DaDedHandle h = DaDedStartNewDownloadRecordEx(login_, &info);
    // The library keeps its own copies.
    segment_ = DaDedRecordSegment{};
    block_ = DaDedDownloadFileBlock{};
    return h;
  }
  // Steps one chunk at a time until the download ended.
  void RunToEnd(DaDedHandle h, Notices* n, bool untilStall = true) {
    for (int i = 0; i < 1000; ++i) {
      ASSERT_EQ(DaDedTestWaitIdle(h, kWaitMs), 1);
      const auto codes = n->Codes();
      if (!codes.empty() &&
          (codes.back() == DADED_DOWNLOAD_DONE || codes.back() == DADED_DOWNLOAD_FAILED ||
           (untilStall && codes.back() == DADED_DOWNLOAD_STALLED)))
        return;
      DaDedTestStepDownloads(h, 1);
    }
    FAIL() << "the download did not end";
  }
  fs::path dir_;
  DaDedRecordSegment segment_{};
  DaDedDownloadFileBlock block_{};
  // Notices of downloads a failed assertion may leave running: they outlive
  // the test's body, until TearDown has stopped every download.
  std::deque<Notices> kept_;
};

struct FileCase {
  const char* label;
  const char* name;
  std::uint32_t channel;
  DaDedSdkTime begin, end;
  const char* format;  // as FFmpeg names it
  bool manual;
};

class DownloadFile : public Download, public ::testing::WithParamInterface<FileCase> {};

TEST_P(DownloadFile, AVideoOfTheSegmentUnderItsNameOnlyWhenComplete) {
  const FileCase& c = GetParam();
  DaDedTestSetManualPacing(c.manual ? 1 : 0);
  const std::string path = (dir_ / c.name).string();
  Notices n;
  DaDedHandle h = Start(path, c.channel, c.begin, c.end, &n);
  ASSERT_NE(h, 0u);
  if (c.manual) {
    ASSERT_EQ(DaDedTestWaitIdle(h, kWaitMs), 1);
    DaDedTestStepDownloads(h, 1);
    ASSERT_EQ(DaDedTestWaitIdle(h, kWaitMs), 1);
    EXPECT_FALSE(fs::exists(path));  // under way: only the temporary file
    EXPECT_TRUE(fs::exists(path + ".part"));
    RunToEnd(h, &n);
  }
  ASSERT_TRUE(n.WaitFor(DADED_DOWNLOAD_DONE));
  EXPECT_EQ(n.Codes(), std::vector<int>{DADED_DOWNLOAD_DONE});
  const auto notices = n.Get();
  EXPECT_EQ(notices.front(), std::make_pair(int{DADED_DOWNLOAD_PROGRESS}, 0));
  EXPECT_EQ(notices[notices.size() - 2], std::make_pair(int{DADED_DOWNLOAD_PROGRESS}, 100));
  for (std::size_t i = 1; i + 1 < notices.size(); ++i)
    EXPECT_GT(notices[i].second, notices[i - 1].second);  // rising percents
  for (const auto& id : n.threads) EXPECT_NE(id, std::this_thread::get_id());
  EXPECT_TRUE(fs::exists(path));
  EXPECT_FALSE(fs::exists(path + ".part"));

  const Probe p = ProbeFile(path);
  ASSERT_TRUE(p.file) << c.label;
  EXPECT_EQ(p.file->streams, 1);
  EXPECT_EQ(p.file->format, c.format);
  EXPECT_EQ(p.file->codec, "mpeg4");
  EXPECT_EQ(p.file->width, 320);
  EXPECT_EQ(p.file->height, 180);
  if (std::string(c.format) != "m4v") {
    const double segment = (Ms(c.end) - Ms(c.begin)) / 1000.0;
    EXPECT_NEAR(p.file->seconds, segment, 1.0) << c.label;
  }
  ASSERT_TRUE(p.firstCardRead) << c.label;
  EXPECT_EQ(p.firstCard.channel, c.channel);
  ASSERT_EQ(p.firstCard.recorded, 1);
  EXPECT_EQ(static_cast<std::int64_t>(p.firstCard.recordedTimeMs), Ms(c.begin));
  EXPECT_EQ(DaDedStopDownloadRecord(&h), 1);  // ended, still a handle until stopped
  EXPECT_EQ(h, 0u);
  EXPECT_TRUE(fs::exists(path));
}

INSTANTIATE_TEST_SUITE_P(
    Table, DownloadFile,
    ::testing::Values(
        FileCase{"Avi", "CH02_alarm.avi", 1, Today(10, 10), Today(10, 12, 30), "avi", true},
        FileCase{"Mp4RealPacing", "CH02_alarm.MP4", 1, Today(10, 10), Today(10, 12, 30),
                 "mov,mp4,m4a,3gp,3g2,mj2", false},
        FileCase{"Native", "CH02_alarm", 1, Today(10, 10), Today(10, 12, 30), "m4v", true},
        // Eleven and a half hours in 240 longer frames: the duration still matches.
        FileCase{"LongMp4", "CH01_long.mp4", 0, Today(0), Today(11, 30), "mov,mp4,m4a,3gp,3g2,mj2",
                 true},
        FileCase{"LongAvi", "CH01_long.avi", 0, Today(0), Today(11, 30), "avi", true}),
    [](const auto& info) { return std::string(info.param.label); });

// The file block's path is in the ANSI code page, as the control writes it.
TEST_F(Download, ThePathIsReadInTheAnsiCodePage) {
  DaDedTestSetManualPacing(1);
  const std::string ansi = (dir_ / "caf\xE9 \x80.avi").string();
  Notices n;
  DaDedHandle h = Start(ansi, 1, Today(10, 10), Today(10, 10, 10), &n);
  ASSERT_NE(h, 0u);
  RunToEnd(h, &n);
  EXPECT_EQ(n.Codes(), std::vector<int>{DADED_DOWNLOAD_DONE});
  EXPECT_TRUE(fs::exists(dir_ / "caf\xC3\xA9 \xE2\x82\xAC.avi"));
  EXPECT_FALSE(fs::exists(ansi));
  EXPECT_EQ(DaDedStopDownloadRecord(&h), 1);
}

struct TroubleCase {
  const char* label;
  int kind;
  int percent;
  bool missingFolder;       // a folder that cannot be made
  std::vector<int> codes;   // the notices other than progress
  bool realPacing = false;  // the percent is then reported at most every 50 ms
};

class DownloadTrouble : public Download, public ::testing::WithParamInterface<TroubleCase> {};

TEST_P(DownloadTrouble, NoFileThatLooksCompleteIsLeft) {
  const TroubleCase& c = GetParam();
  DaDedTestSetManualPacing(c.realPacing ? 0 : 1);
  DaDedTestPlanDownloadTrouble(c.kind, c.percent);
  // A file where the folder should be: the folder cannot be made.
  if (c.missingFolder) std::ofstream(dir_ / "missing") << "x";
  const std::string path =
      ((c.missingFolder ? dir_ / "missing" : dir_) / "CH02_trouble.mp4").string();
  Notices n;
  DaDedHandle h = Start(path, 1, Today(10, 10), Today(10, 12, 30), &n);
  ASSERT_NE(h, 0u);
  RunToEnd(h, &n);
  if (c.kind == DADED_TEST_DOWNLOAD_STALL) {
    // Stalled where planned; nothing moves until it goes on.
    ASSERT_EQ(n.Codes(), std::vector<int>{DADED_DOWNLOAD_STALLED});
    const std::size_t before = n.Get().size();
    DaDedTestStepDownloads(h, 3);
    ASSERT_EQ(DaDedTestWaitIdle(h, kWaitMs), 1);
    EXPECT_EQ(n.Get().size(), before);
    EXPECT_GE(n.Get()[before - 2].second, c.percent);
    EXPECT_TRUE(fs::exists(path + ".part"));
    ASSERT_EQ(DaDedTestResumeDownload(h), 1);
    RunToEnd(h, &n, false);
  }
  EXPECT_EQ(n.Codes(), c.codes) << c.label;
  const bool done = c.codes.back() == DADED_DOWNLOAD_DONE;
  EXPECT_EQ(fs::exists(path), done) << c.label;
  EXPECT_FALSE(fs::exists(path + ".part")) << c.label;
  if (c.kind == DADED_TEST_DOWNLOAD_FAIL || c.kind == DADED_TEST_DOWNLOAD_LOSE_DEVICE) {
    int last = 0;
    for (const auto& notice : n.Get())
      if (notice.first == DADED_DOWNLOAD_PROGRESS) last = notice.second;
    EXPECT_GE(last, c.percent);
    EXPECT_LT(last, 100);
  }
  EXPECT_EQ(DaDedTestResumeDownload(h), 0);
  EXPECT_EQ(DaDedStopDownloadRecord(&h), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DownloadTrouble,
    ::testing::Values(
        TroubleCase{"FailHalfway", DADED_TEST_DOWNLOAD_FAIL, 50, false, {DADED_DOWNLOAD_FAILED}},
        // Still the percent it reached before it failed, though the next
        // report was not yet due.
        TroubleCase{"FailEarlyRealPacing",
                    DADED_TEST_DOWNLOAD_FAIL,
                    20,
                    false,
                    {DADED_DOWNLOAD_FAILED},
                    true},
        TroubleCase{"LoseTheDevice",
                    DADED_TEST_DOWNLOAD_LOSE_DEVICE,
                    40,
                    false,
                    {DADED_DOWNLOAD_DEVICE_LOST, DADED_DOWNLOAD_FAILED}},
        TroubleCase{"StallThenGoOn",
                    DADED_TEST_DOWNLOAD_STALL,
                    30,
                    false,
                    {DADED_DOWNLOAD_STALLED, DADED_DOWNLOAD_DONE}},
        TroubleCase{
            "FolderMissing", 0, 0, true, {DADED_DOWNLOAD_WRITE_ERROR, DADED_DOWNLOAD_FAILED}}),
    [](const auto& info) { return std::string(info.param.label); });

// A stop says nothing more; a logout ends the download as a lost device
// does, on the download's thread and before the logout returns. The part
// file goes right after, removed by the download's own thread.
TEST_F(Download, AStopOrALogoutMidwayLeavesNothing) {
  DaDedTestSetManualPacing(1);
  for (bool logout : {false, true}) {
    const std::string path = (dir_ / (logout ? "logout.avi" : "stop.avi")).string();
    Notices n;
    DaDedHandle h = Start(path, 1, Today(10, 10), Today(10, 12, 30), &n);
    ASSERT_NE(h, 0u);
    ASSERT_EQ(DaDedTestWaitIdle(h, kWaitMs), 1);
    DaDedTestStepDownloads(h, 2);
    ASSERT_EQ(DaDedTestWaitIdle(h, kWaitMs), 1);
    ASSERT_TRUE(fs::exists(path + ".part"));
    const std::size_t before = n.Get().size();
    if (logout) {
      DaDedHandle login = login_;
      ASSERT_EQ(DaDedConnectionStop(&login), 1);
      EXPECT_EQ(DaDedStopDownloadRecord(&h), 0);  // already gone
    } else {
      ASSERT_EQ(DaDedStopDownloadRecord(&h), 1);
      EXPECT_EQ(h, 0u);
    }
    EXPECT_EQ(DaDedTestOpenDownloadCount(), 0);
    const auto notices = n.Get();
    std::vector<int> codes;
    for (std::size_t i = before; i < notices.size(); ++i) {
      if (notices[i].first != DADED_DOWNLOAD_PROGRESS) codes.push_back(notices[i].first);
    }
    const std::vector<int> expected =
        logout ? std::vector<int>{DADED_DOWNLOAD_DEVICE_LOST, DADED_DOWNLOAD_FAILED}
               : std::vector<int>{};
    EXPECT_EQ(codes, expected);
    for (const auto& id : n.threads) EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_TRUE(Eventually([&] { return !fs::exists(path + ".part"); }));
    EXPECT_FALSE(fs::exists(path));
    if (logout) {
      login_ = Login(&rec);
      ASSERT_NE(login_, 0u);
      ASSERT_EQ(DaDedTestWaitIdle(login_, kWaitMs), 1);
    }
  }
}

// A download killed at work (with the process) leaves its part file behind:
// the next download into that folder removes it, while the part file of a
// download still at work there stays and becomes its file, and the ".part"
// files of anyone else stay as they are: a person's, one another program
// still appends to without a lock, one another program holds locked.
TEST_F(Download, OnlyOurLeftPartFilesGoWithTheNextDownloadIntoItsFolder) {
  DaDedTestSetManualPacing(1);
  // A download under way: its first chunk written to its part file.
  auto underWay = [&](const std::string& path, Notices* n) {
    DaDedHandle h = Start(path, 1, Today(10, 10), Today(10, 12, 30), n);
    EXPECT_NE(h, 0u);
    EXPECT_EQ(DaDedTestWaitIdle(h, kWaitMs), 1);
    DaDedTestStepDownloads(h, 1);
    EXPECT_EQ(DaDedTestWaitIdle(h, kWaitMs), 1);
    return h;
  };
  const std::string live = (dir_ / "live.avi").string();
  Notices first;
  DaDedHandle running = underWay(live, &first);
  ASSERT_TRUE(fs::exists(live + ".part"));
  ASSERT_TRUE(LeaveKilledPartFile(u"D:\\killed.avi"));
  std::ofstream(dir_ / "thesis.part") << "chapter 1";
  const int appending =
      ::open((dir_ / "movie.mkv.part").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  ASSERT_GE(appending, 0);
  ASSERT_EQ(::write(appending, "first ", 6), 6);
  std::ofstream(dir_ / "locked.avi.part") << "locked";
  const int locked = ::open((dir_ / "locked.avi.part").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(locked, 0);
  ASSERT_EQ(::flock(locked, LOCK_EX), 0);

  const std::string next = (dir_ / "next.avi").string();
  Notices second;
  DaDedHandle h = underWay(next, &second);
  EXPECT_TRUE(fs::exists(next + ".part"));
  EXPECT_FALSE(fs::exists(dir_ / "killed.avi.part"));
  EXPECT_TRUE(fs::exists(live + ".part"));
  EXPECT_EQ(ReadWholeText(dir_ / "thesis.part"), "chapter 1");
  EXPECT_EQ(ReadWholeText(dir_ / "locked.avi.part"), "locked");
  ASSERT_EQ(::write(appending, "second", 6), 6);
  ::close(appending);
  ::close(locked);
  EXPECT_EQ(ReadWholeText(dir_ / "movie.mkv.part"), "first second");
  RunToEnd(running, &first);
  RunToEnd(h, &second);
  EXPECT_EQ(first.Codes(), std::vector<int>{DADED_DOWNLOAD_DONE});
  EXPECT_EQ(second.Codes(), std::vector<int>{DADED_DOWNLOAD_DONE});
  EXPECT_TRUE(fs::is_regular_file(live));
  EXPECT_TRUE(fs::is_regular_file(next));
  EXPECT_EQ(DaDedStopDownloadRecord(&running), 1);
  EXPECT_EQ(DaDedStopDownloadRecord(&h), 1);
}

// Whatever appears under the names the download uses is never written over
// or replaced: a link planted at its temporary name before it starts, or a
// file (of any case) or a link at its name before it ends. The download
// fails instead, and what was planted stays.
TEST_F(Download, PlantedNamesAreNeverReplaced) {
  DaDedTestSetManualPacing(1);
  const fs::path outside = dir_ / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "secret") << "secret";
  fs::create_directories(dir_ / "drive");
  kyplat::SetDriveTable({{u'D', DRIVE_FIXED, (dir_ / "drive").string()}});
  struct Case {
    const char* name;
    const char* planted;  // relative to the drive
    bool beforeStart;
    bool link;  // to the file outside; otherwise a file "mine"
  };
  const Case cases[] = {
      {"a.avi", "a.avi.part", true, true},
      {"b.avi", "b.avi", false, true},
      {"c.avi", "C.AVI", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path planted = dir_ / "drive" / c.planted;
    auto plant = [&] {
      if (c.link) {
        fs::create_symlink(outside / "secret", planted);
      } else {
        std::ofstream(planted) << "mine";
      }
    };
    if (c.beforeStart) plant();
    Notices n;
    DaDedHandle h = StartAt(std::string("D:\\") + c.name, 1, Today(10, 10), Today(10, 10, 10), &n);
    ASSERT_NE(h, 0u);
    ASSERT_EQ(DaDedTestWaitIdle(h, kWaitMs), 1);
    if (!c.beforeStart) plant();
    RunToEnd(h, &n);
    EXPECT_EQ(n.Codes(), (std::vector<int>{DADED_DOWNLOAD_WRITE_ERROR, DADED_DOWNLOAD_FAILED}));
    EXPECT_EQ(DaDedStopDownloadRecord(&h), 1);
    if (c.link) {
      EXPECT_TRUE(fs::is_symlink(planted));
    } else {
      EXPECT_EQ(ReadWholeText(planted), "mine");
    }
    if (!c.beforeStart) {
      EXPECT_FALSE(fs::exists(dir_ / "drive" / (std::string(c.name) + ".part")));
    }
  }
  EXPECT_EQ(ReadWholeText(outside / "secret"), "secret");
}

// Downloads are encoded and written by the video module, loaded by the
// first one. Without it a download fails as when its file cannot be written
// and leaves no file; why is said once, on standard error and in the
// diagnostic log. With the module back the next download is written.
TEST_F(Download, WithoutTheVideoModuleAWriteError) {
  DaDedTestSetManualPacing(1);
  DiagLogFile log;
  const std::string missing = (dir_ / "nowhere" / "libkysim_codecs.so").string();
  DaDedTestSetVideoModule(missing.c_str());
  ::testing::internal::CaptureStderr();
  for (const char* name : {"first.avi", "second.mp4"}) {
    SCOPED_TRACE(name);
    const std::string path = (dir_ / name).string();
    Notices n;
    DaDedHandle h = Start(path, 1, Today(10, 10), Today(10, 10, 10), &n);
    ASSERT_NE(h, 0u);
    RunToEnd(h, &n);
    EXPECT_EQ(n.Codes(), (std::vector<int>{DADED_DOWNLOAD_WRITE_ERROR, DADED_DOWNLOAD_FAILED}));
    EXPECT_EQ(DaDedStopDownloadRecord(&h), 1);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fs::exists(path + ".part"));
  }
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(TimesSaid(said, missing), 1u) << said;
  EXPECT_NE(said.find("no video can be written"), std::string::npos) << said;
  EXPECT_EQ(TimesSaid(log.Text(), missing), 1u) << log.Text();

  DaDedTestSetVideoModule(nullptr);
  const std::string path = (dir_ / "third.avi").string();
  Notices n;
  DaDedHandle h = Start(path, 1, Today(10, 10), Today(10, 10, 10), &n);
  ASSERT_NE(h, 0u);
  RunToEnd(h, &n);
  EXPECT_EQ(n.Codes(), std::vector<int>{DADED_DOWNLOAD_DONE});
  EXPECT_EQ(DaDedStopDownloadRecord(&h), 1);
  EXPECT_TRUE(fs::exists(path));
}

// A download into a disk that stops answering (a network share gone, a USB
// stick pulled), its writer held in a write, or holding what it has not
// written yet (then the close of its file waits, as on a network file
// system): a stop and a logout answer at once, and nothing of the file is
// done on their thread; a logout still tells the download's end. The
// unfinished file is named in the log once its writer got no further for
// the disk wait, and the library's end waits for it that long. No notice
// follows, and once the disk answers the part file goes: the file is never
// named.
TEST_F(Download, AStopALogoutOrTheEndLeaveAWriterOnADiskThatStopsAnswering) {
  OwnMount disk(OwnMount::Kind::kFrozen);
  if (!disk.ok()) GTEST_SKIP() << "no disk that stops answering here: " << disk.why();
  kyplat::SetDriveTable({{u'D', DRIVE_FIXED, disk.path()}});
  DaDedTestSetManualPacing(1);
  constexpr unsigned kDiskWaitMs = 2000;
  DaDedTestSetDownloadEndWait(kDiskWaitMs);
  struct Case {
    const char* name;
    bool inWrite;           // held in a write; otherwise holding a chunk not written yet
    std::vector<int> told;  // the notices of the end
  };
  const std::vector<int> lost{DADED_DOWNLOAD_DEVICE_LOST, DADED_DOWNLOAD_FAILED};
  const Case cases[] = {
      {"stop", true, {}},           {"stop-idle", false, {}}, {"logout", true, lost},
      {"logout-idle", false, lost}, {"end", true, lost},  // its logins end
      {"end-idle", false, lost},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string kind = std::string(c.name).substr(0, std::string(c.name).find('-'));
    DiagLogFile log;
    const std::string file = std::string("stuck-") + c.name + ".avi";
    const std::string said = "W download: D:\\" + file +
                             ".part not finished: its writer got no further for " +
                             std::to_string(kDiskWaitMs) + " ms";
    Notices& n = kept_.emplace_back();
    DaDedHandle h = StartAt("D:\\" + file, 1, Today(10, 10), Today(10, 11), &n);
    ASSERT_NE(h, 0u);
    ASSERT_EQ(DaDedTestWaitIdle(h, kWaitMs), 1);
    ASSERT_TRUE(fs::exists(disk.path() + "/" + file + ".part"));
    disk.Freeze();
    if (c.inWrite) {
      DaDedTestStepDownloads(h, 1000);
      ASSERT_TRUE(disk.WaitHeld(kWaitMs));
    } else {
      // One chunk waits in the writer, short of a batch to write.
      DaDedTestStepDownloads(h, 1);
      ASSERT_EQ(DaDedTestWaitIdle(h, kWaitMs), 1);
    }
    const std::size_t before = n.Get().size();
    const auto began = std::chrono::steady_clock::now();
    if (kind == "stop") {
      EXPECT_EQ(DaDedStopDownloadRecord(&h), 1);
    } else if (kind == "logout") {
      DaDedHandle login = login_;
      EXPECT_EQ(DaDedConnectionStop(&login), 1);
    } else {
      EXPECT_EQ(DaDedRelease(), 1);
    }
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_FALSE(disk.ThawedByTimeout()) << "it waited for the disk";
    if (kind == "end") {
      // The library's end waits for the writer while it may still get on.
      EXPECT_EQ(TimesSaid(log.Text(), said), 1u) << log.Text();
    } else {
      // At once: well within the disk wait, which the old stop waited out.
      EXPECT_LT(took, std::chrono::milliseconds(kDiskWaitMs / 2));
      EXPECT_TRUE(Eventually([&] { return TimesSaid(log.Text(), said) == 1; })) << log.Text();
    }
    const auto notices = n.Get();
    std::vector<int> told;
    for (std::size_t i = before; i < notices.size(); ++i) told.push_back(notices[i].first);
    EXPECT_EQ(told, c.told);

    // The disk answers again: the writer ends and takes its part file along.
    disk.Thaw();
    EXPECT_TRUE(Eventually([&] { return !fs::exists(disk.path() + "/" + file + ".part"); }));
    EXPECT_FALSE(fs::exists(disk.path() + "/" + file));
    EXPECT_EQ(n.Get().size(), notices.size());
    EXPECT_EQ(TimesSaid(log.Text(), said), 1u) << log.Text();
    if (kind == "end") {
      ASSERT_EQ(DaDedInit(), 1);
    }
    if (kind != "stop") {
      login_ = Login(&rec);
      ASSERT_NE(login_, 0u);
      ASSERT_EQ(DaDedTestWaitIdle(login_, kWaitMs), 1);
    }
  }
}

// A download's data is on the disk before the file takes its name, and the
// name is, before the download says it is done: the part file is synced,
// renamed, then its folder synced; also where the file system has neither
// a rename that refuses to replace nor hard links (exFAT through FUSE).
TEST_F(Download, TheFileIsOnTheDiskBeforeItIsSaidDone) {
  OwnMount disk(OwnMount::Kind::kFrozen);
  if (!disk.ok()) GTEST_SKIP() << "no file system of the tests' own here: " << disk.why();
  kyplat::SetDriveTable({{u'D', DRIVE_FIXED, disk.path()}});
  DaDedTestSetManualPacing(1);
  for (bool exfat : {false, true}) {
    SCOPED_TRACE(exfat ? "like exFAT" : "plain");
    disk.LikeExFat(exfat);
    const std::string name = exfat ? "exfat.mp4" : "plain.mp4";
    Notices n;
    DaDedHandle h = StartAt("D:\\Down\\" + name, 1, Today(10, 10), Today(10, 10, 20), &n);
    ASSERT_NE(h, 0u);
    ASSERT_EQ(DaDedTestWaitIdle(h, kWaitMs), 1);
    disk.TakeCalls();
    RunToEnd(h, &n);
    ASSERT_EQ(n.Codes(), std::vector<int>{DADED_DOWNLOAD_DONE});
    const std::string calls = disk.TakeCalls();
    const std::string part = "/Down/" + name + ".part";
    const std::string synced = "fdatasync " + part + "\n";
    const std::string renamed = "rename " + part + " /Down/" + name + "\n";
    const std::string folder = "fsyncdir /Down\n";
    const std::size_t s = calls.find(synced), r = calls.find(renamed), f = calls.rfind(folder);
    ASSERT_NE(s, std::string::npos) << calls;
    ASSERT_NE(r, std::string::npos) << calls;
    ASSERT_NE(f, std::string::npos) << calls;
    EXPECT_LT(s, r) << calls;
    EXPECT_LT(r, f) << calls;
    EXPECT_EQ(DaDedStopDownloadRecord(&h), 1);
    EXPECT_TRUE(fs::is_regular_file(disk.path() + "/Down/" + name));
  }
  disk.LikeExFat(false);
}

// A USB stick or cloud drive mounted as exFAT through FUSE has neither a
// rename that refuses to replace nor hard links: the complete download
// still takes its name there, and nothing else is left in its folder.
TEST_F(Download, ADownloadLandsOnExFatThroughFuse) {
  OwnMount disk(OwnMount::Kind::kExFat, 16 << 20);
  if (!disk.ok()) GTEST_SKIP() << "exFAT through FUSE cannot be mounted here: " << disk.why();
  kyplat::SetDriveTable({{u'D', DRIVE_FIXED, disk.path()}});
  DaDedTestSetManualPacing(1);
  Notices n;
  DaDedHandle h = StartAt("D:\\Down\\stick.mp4", 1, Today(10, 10), Today(10, 11), &n);
  ASSERT_NE(h, 0u);
  RunToEnd(h, &n);
  EXPECT_EQ(n.Codes(), std::vector<int>{DADED_DOWNLOAD_DONE});
  EXPECT_EQ(DaDedStopDownloadRecord(&h), 1);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(disk.path() + "/Down"))
    names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"stick.mp4"});
  const Probe p = ProbeFile(disk.path() + "/Down/stick.mp4");
  ASSERT_TRUE(p.file);
  EXPECT_TRUE(p.firstCardRead);
}

// A download that fills its disk says the system's reason with its write
// error, as the disk may have room again once the part file went.
TEST_F(Download, AWriteErrorCarriesTheSystemsReason) {
  OwnMount disk(OwnMount::Kind::kTmpfs, 256 << 10);
  if (!disk.ok()) GTEST_SKIP() << "no disk of its own here: " << disk.why();
  kyplat::SetDriveTable({{u'D', DRIVE_FIXED, disk.path()}});
  Notices n;
  DaDedHandle h = StartAt("D:\\full.avi", 1, Today(10, 10), Today(10, 40), &n);
  ASSERT_NE(h, 0u);
  ASSERT_TRUE(n.WaitFor(DADED_DOWNLOAD_FAILED));
  const auto notices = n.Get();
  const auto error = std::find_if(notices.begin(), notices.end(), [](const auto& notice) {
    return notice.first == DADED_DOWNLOAD_WRITE_ERROR;
  });
  ASSERT_NE(error, notices.end());
  EXPECT_EQ(error->second, ENOSPC);
  EXPECT_EQ(DaDedStopDownloadRecord(&h), 1);
  EXPECT_FALSE(fs::exists(disk.path() + "/full.avi.part"));
}

TEST_F(Download, RefusedStarts) {
  Notices n;
  const std::string path = (dir_ / "x.avi").string();
  EXPECT_EQ(Start(path, 8, Today(10), Today(10, 1), &n), 0u);      // no channel 8
  EXPECT_EQ(Start(path, 1, Today(10, 1), Today(10), &n), 0u);      // end before begin
  EXPECT_EQ(Start(path, 1, Sdk(2024, 2, 30), Today(10), &n), 0u);  // no such day
  EXPECT_EQ(Start("", 1, Today(10), Today(10, 1), &n), 0u);        // no path
  // Paths outside the drives: this machine's own (a file of C:, which is no
  // drive here), a share, a device name, a name Windows forbids.
  // A folder behind a link leading out of the drive is no drive's either.
  const fs::path elsewhere = dir_.string() + "-outside";
  fs::create_directories(elsewhere);
  fs::create_symlink(elsewhere, dir_ / "out");
  for (const std::string& outside :
       {path, std::string("\\\\srv\\d\\x.avi"), std::string("\\\\.\\D:\\x.avi"),
        std::string("D:\\x?.avi"), std::string("D:\\out\\x.avi"), std::string("D:\\aux.avi")}) {
    EXPECT_EQ(StartAt(outside, 1, Today(10), Today(10, 1), &n), 0u) << outside;
  }
  EXPECT_TRUE(fs::is_empty(elsewhere));
  fs::remove_all(elsewhere);
  EXPECT_FALSE(fs::exists(path + ".part"));
  DaDedDownloadStartInfo info{};
  EXPECT_EQ(DaDedStartNewDownloadRecordEx(login_, &info), 0u);  // no segment, no block
  EXPECT_EQ(DaDedStartNewDownloadRecordEx(login_, nullptr), 0u);
  DaDedHandle none = 0x7777;
  EXPECT_EQ(DaDedStopDownloadRecord(&none), 0);
  EXPECT_EQ(DaDedTestOpenDownloadCount(), 0);
  EXPECT_TRUE(n.Get().empty());
}

}  // namespace
}  // namespace daded_test
