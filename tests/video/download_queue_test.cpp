// The download queue through the page's requests: segments queued under the
// page's indexes, one download started per tick of the queue's timer, the
// file's name and the device's request, progress and trouble reported to the
// page, the queue emptied by the page and by the control's release; and the
// names and extensions of downloaded files.
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "base/globals.h"
#include "base/json_text.h"
#include "base/protocol.h"
#include "platform/sys/path_walk.h"
#include "tests/support/diag_log_file.h"
#include "tests/support/eventually.h"
#include "tests/support/own_mount.h"
#include "tests/support/temp_drives.h"
#include "tests/support/temp_folder.h"
#include "tests/video/playback_fixture.h"
#include "video/local_media_names.h"
#include "video/record_search.h"

namespace playback_test {
namespace {

namespace fs = std::filesystem;

TEST(DownloadNames, PathAndExtension) {
  EXPECT_EQ(DownloadFilePath("D:\\Down", "192.168.1.20", 1, MediaTime{2024, 3, 5, 14, 7, 9}) +
                DownloadFileExtension(2, 0, DaDedDeviceInfoRecord{}),
            "D:\\Down\\192.168.1.20\\CH01_20240305140709.avi");
  DaDedDeviceInfoRecord plain{}, special{}, rfBit{};
  special.highType = 0x4B790305u;
  special.lowType = 0x02120105u;
  rfBit.controlBit = 0x40000000u;  // no matter for downloads
  struct Case {
    int fileType, deviceClass;
    const DaDedDeviceInfoRecord* info;
    const char* extension;
  };
  const Case cases[] = {
      {1, 6, &plain, ".264"}, {1, 6, &rfBit, ".264"}, {1, 3, &special, ".264"},
      {1, 3, &plain, ".rf"},  {1, 4, &plain, ".rf"},  {1, 5, &plain, ""},
      {2, 6, &plain, ".avi"}, {4, 3, &plain, ".mp4"}, {3, 6, &plain, ""},
      {0, 4, &plain, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DownloadFileExtension(c.fileType, c.deviceClass, *c.info), c.extension)
        << c.fileType << " " << c.deviceClass;
  }
}

// Downloads into drive D: (a fresh folder) as AVI files, the window layer's
// clock moved by the test so that the queue's timer ticks on demand.
class DownloadQueue : public PlaybackTest {
 protected:
  void SetUp() override {
    PlaybackTest::SetUp();  // the control runs the window layer's manual clock
    drive_ = fs::temp_directory_path() /
             ("kyvideo-queue-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(drive_);
    fs::create_directories(drive_);
    kyplat::SetDriveTable({{u'D', DRIVE_FIXED, drive_.string()}});
    savedPath_ = g_downloadPath;
    savedType_ = g_recFileType;
    g_downloadPath = u"D:\\Down";
    g_recFileType = 2;
  }
  void TearDown() override {
    PlaybackTest::TearDown();
    g_downloadPath = savedPath_;
    g_recFileType = savedType_;
    kyplat::ResetDriveTable();
    fs::remove_all(drive_);
  }

  // A segment of Chn from hh:mm:00 for a minute, of the pinned day.
  static std::string Segment(int index, int chn, int hour, int minute) {
    return "{\"Index\":" + std::to_string(index) + ",\"Chn\":" + std::to_string(chn) +
           ",\"Begin\":{" + DayFields(hour, minute, 0) + "},\"End\":{" +
           DayFields(hour, minute + 1, 0) + "},\"Size\":1000}";
  }
  // SubType 87; its echo is fired (and read by Events()) before it returns.
  std::string Queue(int id, const std::string& entries, const std::string& more = "") {
    const std::string reply =
        Playback(87, "{\"ID\":" + std::to_string(id) + more + ",\"startArr\":[" + entries + "]}");
    kyplat::PumpUntilIdle();
    return reply;
  }
  // One tick of the queue's timer; the events fired from then on (those
  // fired before and not read are dropped).
  std::vector<Json::Value> Tick() {
    control->events.clear();
    kyplat::PumpFor(kDownloadTickMs);
    return Events();
  }
  // The events fired since the last call, parsed.
  std::vector<Json::Value> Events() {
    std::vector<Json::Value> out;
    for (const std::string& text : control->TakeEvents()) {
      Json::Value event;
      EXPECT_TRUE(Json::Reader().parse(text, event)) << text;
      out.push_back(event);
    }
    return out;
  }
  static Json::Value Status(int index, int status) {
    Json::Value list(Json::arrayValue);
    list[0]["Index"] = index;
    list[0]["Status"] = status;
    return list;
  }
  static std::vector<Json::Value> DataOf(const std::vector<Json::Value>& events, int subType) {
    std::vector<Json::Value> out;
    for (const Json::Value& e : events) {
      if (e["MainType"] == 2 && e["SubType"] == subType) out.push_back(e["Data"]);
    }
    return out;
  }
  DaDedHandle Running(uint32_t index) {
    return index < Dialog().DownloadQueue().size() ? Dialog().DownloadQueue()[index].file.download
                                                   : 0;
  }
  // Lets the running download of that index transfer everything; the events.
  std::vector<Json::Value> Finish(uint32_t index) {
    const DaDedHandle handle = Running(index);
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(DaDedTestStepDownloads(handle, 100000), 1);
    EXPECT_EQ(DaDedTestWaitIdle(handle, kWaitMs), 1);
    kyplat::PumpUntilIdle();
    return Events();
  }
  // The machine's file of a name the queue made.
  static std::string Native(const std::string& name) {
    std::u16string wide(name.begin(), name.end());
    return kyplat::MapWindowsPath(wide).value_or("");
  }

  // The names a download of channel 1 would take in this second and the
  // next few (a download names itself after the second it starts in), and
  // their folder, made: "CH01_YYYYMMDDhhmmss".
  std::vector<std::string> NamesOfTheNextSeconds(const fs::path& folder) const {
    fs::create_directories(folder);
    std::vector<std::string> names;
    const std::time_t now = std::time(nullptr);
    for (std::time_t t = now; t < now + 5; ++t) {
      std::tm local{};
      localtime_r(&t, &local);
      char name[64];
      std::snprintf(name, sizeof name, "CH01_%04d%02d%02d%02d%02d%02d", local.tm_year + 1900,
                    local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
      names.push_back(name);
    }
    return names;
  }

  fs::path drive_;
  std::u16string savedPath_;
  int32_t savedType_ = 0;
};

TEST_F(DownloadQueue, OneDownloadPerTickIntoNamedFiles) {
  const int id = Login();
  CreatePlayback(R"({"videoNums":1})");
  // Index 0 and 3 on an empty queue: four slots, two of them free.
  EXPECT_EQ(Queue(id, Segment(0, 0, 10, 0) + "," + Segment(3, 1, 10, 5), ",\"downPsw\":\"pw\""),
            "0");
  std::vector<Json::Value> queued = DataOf(Events(), 89);
  ASSERT_EQ(queued.size(), 1u);
  ASSERT_EQ(queued[0].size(), 2u);
  EXPECT_EQ(queued[0][0]["Index"], 0);
  EXPECT_EQ(queued[0][0]["Chn"], 0);
  EXPECT_EQ(queued[0][0]["Status"], 102);
  EXPECT_EQ(queued[0][1]["Index"], 3);
  EXPECT_EQ(queued[0][1]["Status"], 102);
  ASSERT_EQ(Dialog().DownloadQueue().size(), 4u);
  EXPECT_EQ(Dialog().DownloadQueue()[1].file.used, 0u);
  EXPECT_EQ(Dialog().DownloadQueue()[2].file.used, 0u);

  DaDedTestClearCalls();
  const MediaTime before = LocalMediaTime();
  std::vector<Json::Value> statuses = DataOf(Tick(), 89);
  const MediaTime after = LocalMediaTime();
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.front(), Status(0, 103));
  const auto starts = CallsOf("DaDedStartNewDownloadRecordEx");
  ASSERT_EQ(starts.size(), 1u);
  auto connection = GetDeviceConnectionTable().FindById(id);
  ASSERT_TRUE(connection);
  EXPECT_EQ(starts[0].args[0], connection->LoginHandle());
  const auto info = RecordOf<DaDedDownloadStartInfo>(starts[0]);
  EXPECT_EQ(info.channel, 0u);
  EXPECT_EQ(info.one, 1u);
  EXPECT_EQ(info.streamType, 0);
  ASSERT_EQ(starts[0].extraCount, 2);
  DaDedRecordSegment segment{};
  std::memcpy(&segment, starts[0].extra[0], sizeof segment);
  EXPECT_EQ(segment.begin, Sdk(kYear, kMonth, kDay, 10, 0, 0));
  EXPECT_EQ(segment.end, Sdk(kYear, kMonth, kDay, 10, 1, 0));
  EXPECT_EQ(segment.size, 1000u);
  EXPECT_EQ(segment.first, 0u);
  DaDedDownloadFileBlock block{};
  std::memcpy(&block, starts[0].extra[1], sizeof block);
  EXPECT_EQ(block.one, 1u);
  EXPECT_STREQ(block.password, "pw");
  // Named after the device and the local time it started at.
  const std::string name = block.path;
  const std::string prefix = "D:\\Down\\127.0.0.1\\CH01_";
  ASSERT_EQ(name.substr(0, prefix.size()), prefix);
  ASSERT_EQ(name.size(), prefix.size() + 14 + 4);
  EXPECT_EQ(name.substr(name.size() - 4), ".avi");
  const std::string stamp = name.substr(prefix.size(), 14);
  auto text = [](const MediaTime& t) {
    char b[16];
    std::snprintf(b, sizeof b, "%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return std::string(b);
  };
  EXPECT_GE(stamp, text(before));
  EXPECT_LE(stamp, text(after));

  // One at a time: the next tick starts nothing.
  for (const Json::Value& v : DataOf(Tick(), 89)) statuses.push_back(v);
  EXPECT_EQ(DaDedTestCallCount("DaDedStartNewDownloadRecordEx"), 1);
  // Progress as percent, then the file is complete: its slot is freed.
  for (const Json::Value& v : DataOf(Finish(0), 89)) statuses.push_back(v);
  ASSERT_GE(statuses.size(), 3u);
  EXPECT_EQ(statuses[1], Status(0, 0));
  EXPECT_EQ(statuses.back(), Status(0, 100));
  for (const Json::Value& v : statuses) EXPECT_EQ(v.size(), 1u);
  EXPECT_EQ(Dialog().DownloadQueue()[0].file.used, 0u);
  EXPECT_FALSE(Dialog().DownloadRunning());
  EXPECT_TRUE(fs::exists(Native(name)));
  EXPECT_FALSE(fs::exists(Native(name) + ".part"));
  std::ifstream file(Native(name), std::ios::binary);
  char riff[12] = {};
  file.read(riff, sizeof riff);
  EXPECT_EQ(std::string(riff, 4), "RIFF");
  EXPECT_EQ(std::string(riff + 8, 4), "AVI ");

  // Then Index 3, of channel 1.
  EXPECT_EQ(DataOf(Tick(), 89).front(), Status(3, 103));
  const auto second =
      RecordOf<DaDedDownloadStartInfo>(CallsOf("DaDedStartNewDownloadRecordEx").back());
  EXPECT_EQ(second.channel, 1u);
  Finish(3);
  EXPECT_EQ(DaDedTestOpenDownloadCount(), 0);
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(drive_ / "Down" / "127.0.0.1")) {
    EXPECT_EQ(entry.path().extension(), ".avi");
    ++files;
  }
  EXPECT_EQ(files, 2u);
}

TEST_F(DownloadQueue, WhatTheQueueTakes) {
  const int id = Login();
  CreatePlayback(R"({"videoNums":1})");
  ASSERT_EQ(Queue(id, Segment(1, 0, 10, 0)), "0");
  Events();
  // A repeated Index is echoed without "Status"; indexes the queue cannot
  // address are refused; keys an element lacks are echoed as null.
  ASSERT_EQ(Queue(id, Segment(1, 2, 11, 0) + R"(,{"Index":4096},{"Index":-1},{"Index":"x"},)" +
                          R"({"Index":2,"Begin":{"Hour":10}},7)"),
            "0");
  const std::vector<Json::Value> echoed = DataOf(Events(), 89);
  ASSERT_EQ(echoed.size(), 1u);
  const Json::Value& list = echoed[0];
  ASSERT_EQ(list.size(), 6u);
  EXPECT_FALSE(list[0].isMember("Status"));
  EXPECT_EQ(list[0]["Chn"], 2);
  for (Json::ArrayIndex i : {1u, 2u, 3u}) EXPECT_EQ(list[i]["Status"], 101) << i;
  EXPECT_EQ(list[4]["Status"], 102);
  EXPECT_TRUE(list[4].isMember("Chn") && list[4]["Chn"].isNull());
  EXPECT_TRUE(list[4]["End"].isMember("Year") && list[4]["End"]["Year"].isNull());
  EXPECT_EQ(list[4]["Begin"]["Hour"], 10);
  EXPECT_TRUE(list[4]["Begin"]["Minute"].isNull());
  EXPECT_EQ(list[5], 7);
  EXPECT_EQ(Dialog().DownloadQueue().size(), 3u);
  EXPECT_EQ(Dialog().DownloadQueue()[1].file.channel, 0u);  // the first one stays

  // Page text of any shape never takes the control down.
  for (const char* data : {R"({"startArr":{"Index":1}})", R"({"startArr":[[1],null]})",
                           R"({"ID":"x","downPsw":5,"startArr":[{"Begin":3,"End":[1]}]})", "7"}) {
    SCOPED_TRACE(data);
    EXPECT_EQ(Playback(87, data), "0");
  }
}

// A list longer than the queue has slots is refused whole with one "Status"
// 101, before any of it is queued or echoed; one as long as the queue is
// taken. (330,000 empty entries once took seconds and gigabytes.)
TEST_F(DownloadQueue, AListLongerThanTheQueueIsRefusedBeforeItIsWalked) {
  const int id = Login();
  auto entries = [](uint32_t count) {
    std::string list;
    for (uint32_t i = 0; i < count; ++i)
      list +=
          (i ? "," : "") + std::string("{\"Index\":") + std::to_string(i % kDownloadSlots) + "}";
    return list;
  };
  Json::Value refused(Json::arrayValue);
  refused[0]["Status"] = 101;
  // Before the window exists and after: the same single refusal.
  EXPECT_EQ(Queue(id, entries(kDownloadSlots + 1)), "0");
  EXPECT_EQ(DataOf(Events(), 89), std::vector<Json::Value>{refused});
  CreatePlayback(R"({"videoNums":1})");
  EXPECT_EQ(Queue(id, entries(kDownloadSlots + 1)), "0");
  EXPECT_EQ(DataOf(Events(), 89), std::vector<Json::Value>{refused});
  EXPECT_TRUE(Dialog().DownloadQueue().empty());
  EXPECT_TRUE(DataOf(Tick(), 89).empty());
  EXPECT_EQ(DaDedTestCallCount("DaDedStartNewDownloadRecordEx"), 0);

  EXPECT_EQ(Queue(id, entries(kDownloadSlots)), "0");
  const std::vector<Json::Value> queued = DataOf(Events(), 89);
  ASSERT_EQ(queued.size(), 1u);
  ASSERT_EQ(queued[0].size(), kDownloadSlots);
  EXPECT_EQ(queued[0][kDownloadSlots - 1]["Status"], 102);
  EXPECT_EQ(Dialog().DownloadQueue().size(), kDownloadSlots);
}

TEST_F(DownloadQueue, EmptiedByThePage) {
  const int id = Login();
  CreatePlayback(R"({"videoNums":1})");
  ASSERT_EQ(
      Queue(id, Segment(0, 0, 10, 0) + "," + Segment(1, 1, 10, 0) + "," + Segment(2, 2, 10, 0)),
      "0");
  ASSERT_EQ(DataOf(Tick(), 89).front(), Status(0, 103));
  const std::string part = Native(Dialog().DownloadQueue()[0].path) + ".part";
  ASSERT_EQ(DaDedTestStepDownloads(Running(0), 1), 1);
  ASSERT_EQ(DaDedTestWaitIdle(Running(0), kWaitMs), 1);
  EXPECT_TRUE(fs::exists(part));
  Events();
  EXPECT_EQ(Playback(88), "0");
  const std::vector<Json::Value> stopped = DataOf(Events(), 89);
  ASSERT_EQ(stopped.size(), 1u);
  Json::Value expected(Json::arrayValue);
  for (int i = 0; i < 3; ++i) expected.append(Status(i, 101)[0]);
  EXPECT_EQ(stopped[0], expected);
  EXPECT_EQ(DaDedTestOpenDownloadCount(), 0);
  // Removed by the download's own thread, right after.
  EXPECT_TRUE(Eventually([&] { return !fs::exists(part); }));
  for (const DownloadSlot& slot : Dialog().DownloadQueue()) EXPECT_EQ(slot.file.used, 0u);
  EXPECT_FALSE(Dialog().DownloadRunning());
  // An empty queue posts nothing; the slots take new entries.
  EXPECT_EQ(Playback(88), "0");
  EXPECT_TRUE(DataOf(Events(), 89).empty());
  ASSERT_EQ(Queue(id, Segment(0, 0, 10, 0)), "0");
  EXPECT_EQ(DataOf(Events(), 89)[0][0]["Status"], 102);
  EXPECT_EQ(DataOf(Tick(), 89).front(), Status(0, 103));
}

// The disk of the running download stops answering (a network share gone)
// while its writer holds what it has not written yet: the page's stop of
// the queue and a logout answer at once, closing nothing themselves (a
// logout still tells the download's end); the unfinished file is named in
// the log once its writer got no further for the disk wait, and its part
// file goes once the disk answers.
TEST_F(DownloadQueue, TheQueuesStopAndALogoutAnswerAtOnceWhileItsDiskHangs) {
  OwnMount disk(OwnMount::Kind::kFrozen);
  if (!disk.ok()) GTEST_SKIP() << "no disk that stops answering here: " << disk.why();
  kyplat::SetDriveTable({{u'D', DRIVE_FIXED, disk.path()}});
  DaDedTestSetDownloadEndWait(2000);
  CreatePlayback(R"({"videoNums":1})");
  for (bool logout : {false, true}) {
    SCOPED_TRACE(logout ? "logout" : "the queue's stop");
    const int id = Login();
    DiagLogFile log;
    const int index = logout ? 1 : 0;
    ASSERT_EQ(Queue(id, Segment(index, 0, 10, 0)), "0");
    ASSERT_EQ(DataOf(Tick(), 89).front(), Status(index, 103));
    const std::string name = Dialog().DownloadQueue()[index].path;
    const std::string part = Native(name) + ".part";
    ASSERT_EQ(DaDedTestWaitIdle(Running(index), kWaitMs), 1);
    ASSERT_TRUE(fs::exists(part));
    disk.Freeze();
    // A chunk waits in the writer, short of what it writes at once.
    ASSERT_EQ(DaDedTestStepDownloads(Running(index), 1), 1);
    ASSERT_EQ(DaDedTestWaitIdle(Running(index), kWaitMs), 1);
    Events();
    const auto began = std::chrono::steady_clock::now();
    if (logout) {
      EXPECT_EQ(Send("{\"MainType\":46,\"Data\":{\"ID\":" + std::to_string(id) + "}}"), "0");
    } else {
      EXPECT_EQ(Playback(88), "0");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(1000));
    EXPECT_FALSE(disk.ThawedByTimeout()) << "the page's thread waited for the disk";
    const std::vector<Json::Value> events = Events();
    if (logout) {
      const std::vector<Json::Value> notices = DataOf(events, 126);
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_EQ(notices[0]["pbMsgID"], 307);
      EXPECT_EQ(DataOf(events, 89).back(), Status(index, 104));
    } else {
      EXPECT_EQ(DataOf(events, 89), std::vector<Json::Value>{Status(index, 101)});
    }
    const std::string said =
        "W download: " + name + ".part not finished: its writer got no further for 2000 ms";
    EXPECT_TRUE(Eventually([&] { return TimesSaid(log.Text(), said) == 1; })) << log.Text();
    disk.Thaw();
    EXPECT_TRUE(Eventually([&] { return !fs::exists(part); }));
    EXPECT_FALSE(fs::exists(Native(name)));
    if (!logout) {
      EXPECT_EQ(Send("{\"MainType\":46,\"Data\":{\"ID\":" + std::to_string(id) + "}}"), "0");
    }
  }
  DaDedTestSetDownloadEndWait(0);
}

TEST_F(DownloadQueue, TroubleOfTheDevice) {
  const int id = Login();
  CreatePlayback(R"({"videoNums":1})");
  struct Case {
    const char* name;
    int kind;         // planned trouble, or 0
    bool unwritable;  // the device folder is a file
    int notice;       // the SubType 126 notice
  };
  const Case cases[] = {
      {"device lost", DADED_TEST_DOWNLOAD_LOSE_DEVICE, false, 307},
      {"failed", DADED_TEST_DOWNLOAD_FAIL, false, 0},
      {"cannot write", 0, true, 306},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(drive_ / "Down");
    if (c.unwritable) {
      fs::create_directories(drive_ / "Down");
      std::ofstream(drive_ / "Down" / "127.0.0.1") << "x";
    }
    if (c.kind != 0) DaDedTestPlanDownloadTrouble(c.kind, 50);
    ASSERT_EQ(Queue(id, Segment(0, 0, 10, 0) + "," + Segment(1, 1, 10, 0)), "0");
    // A notice may come as soon as the download started.
    std::vector<Json::Value> events = Tick();
    ASSERT_EQ(DataOf(events, 89).front(), Status(0, 103));
    for (Json::Value& e : Finish(0)) events.push_back(std::move(e));
    const std::vector<Json::Value> notices = DataOf(events, 126);
    if (c.notice != 0) {
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_EQ(notices[0]["pbMsgID"], c.notice);
    } else {
      EXPECT_TRUE(notices.empty());
    }
    EXPECT_EQ(DataOf(events, 89).back(), Status(0, 104));
    // Ended without a file: the queue waits for the page.
    EXPECT_TRUE(DataOf(Tick(), 89).empty());
    EXPECT_TRUE(Dialog().DownloadRunning());
    EXPECT_EQ(Playback(88), "0");
    EXPECT_FALSE(Dialog().DownloadRunning());
    Events();
    EXPECT_FALSE(fs::exists(drive_ / "Down" / "127.0.0.1" / "x"));
  }
  for (const auto& entry : fs::recursive_directory_iterator(drive_))
    EXPECT_FALSE(entry.is_regular_file() && entry.path().filename() != "127.0.0.1") << entry.path();

  // A stall is reported and the download goes on once the device sends.
  fs::remove_all(drive_ / "Down");
  DaDedTestPlanDownloadTrouble(DADED_TEST_DOWNLOAD_STALL, 50);
  ASSERT_EQ(Queue(id, Segment(0, 0, 10, 0)), "0");
  ASSERT_EQ(DataOf(Tick(), 89).front(), Status(0, 103));
  const DaDedHandle handle = Running(0);
  std::vector<Json::Value> events = Finish(0);
  ASSERT_EQ(DataOf(events, 126).size(), 1u);
  EXPECT_EQ(DataOf(events, 126)[0]["pbMsgID"], 360);
  EXPECT_EQ(DaDedTestResumeDownload(handle), 1);
  events = Finish(0);
  EXPECT_EQ(DataOf(events, 89).back(), Status(0, 100));
  EXPECT_EQ(Dialog().DownloadQueue()[0].file.used, 0u);
}

TEST_F(DownloadQueue, StartsThatFail) {
  const int id = Login();
  CreatePlayback(R"({"videoNums":1})");
  // The device refuses; an entry of a device that is gone cannot start.
  DaDedTestFailNext("DaDedStartNewDownloadRecordEx", 1);
  ASSERT_EQ(Queue(id, Segment(0, 0, 10, 0)) + Queue(99, Segment(1, 0, 10, 0)) +
                Queue(id, Segment(2, 0, 10, 0)),
            "000");
  EXPECT_EQ(DataOf(Tick(), 89).front(), Status(0, 101));
  EXPECT_EQ(DataOf(Tick(), 89).front(), Status(1, 101));
  EXPECT_EQ(DataOf(Tick(), 89).front(), Status(2, 103));
  // A failed entry keeps its slot until the page empties the queue.
  Finish(2);
  ASSERT_EQ(Queue(id, Segment(0, 0, 10, 0)), "0");
  EXPECT_FALSE(DataOf(Events(), 89)[0][0].isMember("Status"));
  EXPECT_TRUE(DataOf(Tick(), 89).empty());
}

// Where the download folder puts the files: inside a drive, an empty or
// rooted folder on C:, the Windows drive; a folder no Windows program could
// use fails the start (101) and reaches no device.
TEST_F(DownloadQueue, FilesLandInsideTheDrives) {
  TempDrives drives;  // C: and D: of their own
  const int id = Login();
  CreatePlayback(R"({"videoNums":1})");
  struct Case {
    std::u16string folder;
    const char* landsIn;  // below the drive; null: refused
    char drive;
  };
  const Case cases[] = {
      {u"", "", 'C'},  // before the page sets any folder
      {u"\\Down", "Down", 'C'},
      {u"/tmp/x", "tmp/x", 'C'},
      {u"D:\\..\\Down\\", "Down", 'D'},
      {u"\\\\127.0.0.1\\share", nullptr, 0},
      {u"\\\\?\\D:\\Down", nullptr, 0},
      {u"\\\\.\\D:", nullptr, 0},
      {u"D:\\a*b", nullptr, 0},
      {u"D:\\" + std::u16string(230, u'x'), nullptr, 0},  // too long with the name
  };
  for (uint32_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(WideToUtf8(c.folder).substr(0, 40));
    g_downloadPath = c.folder;
    ASSERT_EQ(Queue(id, Segment(static_cast<int>(i), 0, 10, 0)), "0");
    DaDedTestClearCalls();
    const std::vector<Json::Value> started = DataOf(Tick(), 89);
    ASSERT_FALSE(started.empty());
    if (!c.landsIn) {
      EXPECT_EQ(started.front(), Status(static_cast<int>(i), 101));
      EXPECT_EQ(DaDedTestCallCount("DaDedStartNewDownloadRecordEx"), 0);
      continue;
    }
    ASSERT_EQ(started.front(), Status(static_cast<int>(i), 103));
    const std::string path = Dialog().DownloadQueue()[i].path;
    Finish(i);
    const fs::path file = Native(path);
    EXPECT_TRUE(fs::is_regular_file(file)) << path;
    EXPECT_EQ(file.parent_path().lexically_normal(),
              fs::path(drives.Native(c.landsIn, c.drive) + "/127.0.0.1").lexically_normal());
  }
}

TEST_F(DownloadQueue, AFileOfTheSameSecondIsNotReplaced) {
  const int id = Login();
  CreatePlayback(R"({"videoNums":1})");
  // Files of channel 1 for this second and the next few are there already.
  const fs::path folder = drive_ / "Down" / "127.0.0.1";
  for (const std::string& name : NamesOfTheNextSeconds(folder))
    std::ofstream(folder / (name + ".avi")) << "earlier";
  ASSERT_EQ(Queue(id, Segment(0, 0, 10, 0)), "0");
  ASSERT_EQ(DataOf(Tick(), 89).front(), Status(0, 103));
  const std::string path = Dialog().DownloadQueue()[0].path;
  EXPECT_EQ(path.substr(path.size() - 6), "_1.avi");
  Finish(0);
  EXPECT_TRUE(fs::exists(Native(path)));
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().string() == Native(path)) continue;
    EXPECT_EQ(fs::file_size(entry.path()), 7u) << entry.path();
  }
}

// Whatever holds the next names (a link to a file outside the drive, a FIFO
// at the temporary name) stays as it is: the queue moves to the next free
// name. A download folder leading out of the drive is refused (101) before
// anything reaches the device; one leading to a folder inside works.
TEST_F(DownloadQueue, PlantedNamesAndLinks) {
  const int id = Login();
  CreatePlayback(R"({"videoNums":1})");
  const TempFolder outside;
  const fs::path secret = outside.Write("secret", "secret");
  const fs::path folder = drive_ / "Down" / "127.0.0.1";
  for (const std::string& name : NamesOfTheNextSeconds(folder)) {
    fs::create_symlink(secret, folder / (name + ".avi"));
    ASSERT_EQ(mkfifo((folder / (name + "_1.avi.part")).c_str(), 0600), 0);
  }
  ASSERT_EQ(Queue(id, Segment(0, 0, 10, 0)), "0");
  ASSERT_EQ(DataOf(Tick(), 89).front(), Status(0, 103));
  const std::string path = Dialog().DownloadQueue()[0].path;
  EXPECT_EQ(path.substr(path.size() - 6), "_2.avi") << path;
  Finish(0);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Native(path))));
  EXPECT_EQ(ReadWholeFile(secret.string()), "secret");
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.find("_1.avi.part") != std::string::npos) {
      EXPECT_TRUE(entry.is_fifo()) << name;
    }
  }

  fs::create_symlink(outside.Path(), drive_ / "out");
  fs::create_directories(drive_ / "real");
  fs::create_symlink("real", drive_ / "in");
  g_downloadPath = u"D:\\out\\Down";
  ASSERT_EQ(Queue(id, Segment(1, 0, 10, 0)), "0");
  DaDedTestClearCalls();
  EXPECT_EQ(DataOf(Tick(), 89).front(), Status(1, 101));
  EXPECT_EQ(DaDedTestCallCount("DaDedStartNewDownloadRecordEx"), 0);
  g_downloadPath = u"D:\\IN";
  ASSERT_EQ(Queue(id, Segment(2, 0, 10, 0)), "0");
  ASSERT_EQ(DataOf(Tick(), 89).front(), Status(2, 103));
  const std::string inside = Dialog().DownloadQueue()[2].path;
  Finish(2);
  EXPECT_EQ(fs::path(Native(inside)).parent_path(), drive_ / "real" / "127.0.0.1");
  EXPECT_TRUE(fs::is_regular_file(Native(inside)));
  EXPECT_EQ(std::distance(fs::directory_iterator(outside.Path()), fs::directory_iterator()), 1);
}

// A download folder refused says why in the log, once, with its drive.
TEST_F(DownloadQueue, ARefusedFolderSaysWhyInTheLog) {
  const int id = Login();
  CreatePlayback(R"({"videoNums":1})");
  const TempFolder outside;
  fs::create_symlink(outside.Path(), drive_ / "out");
  DiagLogFile log;
  const struct {
    const char16_t* folder;
    const char* reason;
  } cases[] = {
      {u"D:\\out\\Down", "path on drive D: refused: a link leads out of the drive"},
      {u"Q:\\Down", "path on drive Q: refused: the drive is not in the drive table"},
  };
  uint32_t index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    g_downloadPath = c.folder;
    ASSERT_EQ(Queue(id, Segment(index, 0, 10, 0)), "0");
    EXPECT_EQ(DataOf(Tick(), 89).front(), Status(static_cast<int>(index), 101));
    EXPECT_EQ(TimesSaid(log.Text(), " I download: entry " + std::to_string(index) +
                                        " not started: " + c.reason + "\n"),
              1u)
        << log.Text();
    ++index;
  }
  EXPECT_TRUE(fs::is_empty(outside.Path()));
}

// A download that fills its disk: the log says so, with the system's own
// reason, though the part file's removal has made room again by then.
TEST_F(DownloadQueue, ADownloadThatFillsItsDiskSaysSoInTheLog) {
  OwnMount disk(OwnMount::Kind::kTmpfs, 128 << 10);
  if (!disk.ok()) GTEST_SKIP() << "no disk of its own here: " << disk.why();
  kyplat::SetDriveTable({{u'D', DRIVE_FIXED, disk.path()}});
  const int id = Login();
  CreatePlayback(R"({"videoNums":1})");
  g_downloadPath = u"D:\\Down";
  DiagLogFile log;
  ASSERT_EQ(Queue(id, Segment(0, 0, 10, 0)), "0");
  ASSERT_EQ(DataOf(Tick(), 89).front(), Status(0, 103));
  const std::string name = Dialog().DownloadQueue()[0].path;
  Finish(0);
  EXPECT_EQ(TimesSaid(log.Text(), "download of entry 0: " + name +
                                      ": no space left on the disk of folder " + disk.path() +
                                      "/Down/127.0.0.1"),
            1u)
      << log.Text();
  EXPECT_FALSE(fs::exists(Native(name) + ".part"));
}

// Faults of the queue the page relies on being mended.
TEST_F(DownloadQueue, EachEntryKeepsItsDeviceAndPassword) {
  const int first = Login();
  const int second = Login();
  ASSERT_NE(first, second);
  CreatePlayback(R"({"videoNums":1})");
  ASSERT_EQ(Queue(first, Segment(0, 0, 10, 0) + "," + Segment(1, 0, 10, 5), ",\"downPsw\":\"a\""),
            "0");
  ASSERT_EQ(Queue(second, Segment(2, 0, 10, 10), ",\"downPsw\":\"b\""), "0");
  DaDedTestClearCalls();
  for (uint32_t i = 0; i < 3; ++i) {
    ASSERT_EQ(DataOf(Tick(), 89).front(), Status(static_cast<int>(i), 103));
    Finish(i);
  }
  const auto starts = CallsOf("DaDedStartNewDownloadRecordEx");
  ASSERT_EQ(starts.size(), 3u);
  const char* passwords[] = {"a", "a", "b"};
  const int devices[] = {first, first, second};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(starts[i].args[0], GetDeviceConnectionTable().FindById(devices[i])->LoginHandle());
    DaDedDownloadFileBlock block{};
    std::memcpy(&block, starts[i].extra[1], sizeof block);
    EXPECT_STREQ(block.password, passwords[i]);
  }
}

TEST_F(DownloadQueue, ALongPasswordIsCutAndEnded) {
  const int id = Login();
  CreatePlayback(R"({"videoNums":1})");
  const std::string password(100, 'p');
  ASSERT_EQ(Queue(id, Segment(0, 0, 10, 0), ",\"downPsw\":\"" + password + "\""), "0");
  DaDedTestClearCalls();
  Tick();
  const auto starts = CallsOf("DaDedStartNewDownloadRecordEx");
  ASSERT_EQ(starts.size(), 1u);
  DaDedDownloadFileBlock block{};
  std::memcpy(&block, starts[0].extra[1], sizeof block);
  EXPECT_EQ(std::string(block.password, strnlen(block.password, sizeof block.password)),
            password.substr(0, 64));
}

TEST_F(DownloadQueue, ANoticeOfAStoppedDownloadDoesNotActOnTheNext) {
  const int id = Login();
  CreatePlayback(R"({"videoNums":1})");
  ASSERT_EQ(Queue(id, Segment(0, 0, 10, 0)), "0");
  ASSERT_EQ(DataOf(Tick(), 89).front(), Status(0, 103));
  // The download completes; its notices wait in the dialog's queue while
  // the page empties the queue and queues the same Index again.
  const DaDedHandle old = Running(0);
  ASSERT_EQ(DaDedTestStepDownloads(old, 100000), 1);
  ASSERT_EQ(DaDedTestWaitIdle(old, kWaitMs), 1);
  EXPECT_EQ(Playback(88), "0");
  ASSERT_EQ(Queue(id, Segment(0, 0, 10, 0)), "0");
  // The timer's message is sent, ahead of the notices still waiting.
  ::SendMessageW(Dialog().GetSafeHwnd(), WM_TIMER, kTimerDownloadQueue, 0);
  const DaDedHandle next = Running(0);
  ASSERT_NE(next, 0u);
  ASSERT_NE(next, old);
  std::vector<Json::Value> events = Events();
  // The old notices found no download of theirs: the new one runs on and
  // no progress was reported for it.
  EXPECT_EQ(Running(0), next);
  EXPECT_TRUE(Dialog().DownloadRunning());
  EXPECT_EQ(DaDedTestOpenDownloadCount(), 1);
  // (The new download, not stepped yet, can have said 0 % only.)
  bool started = false;
  for (const Json::Value& list : DataOf(events, 89)) {
    for (const Json::Value& status : list) {
      const int value = status["Status"].asInt();
      EXPECT_TRUE(value == 0 || value == 101 || value == 102 || value == 103) << value;
      started = started || value == 103;
    }
  }
  EXPECT_TRUE(started);
  events = Finish(0);
  EXPECT_EQ(DataOf(events, 89).back(), Status(0, 100));
  EXPECT_FALSE(Dialog().DownloadRunning());
}

TEST_F(DownloadQueue, TheReleaseStopsTheDownloads) {
  const int id = Login();
  CreatePlayback(R"({"videoNums":1})");
  ASSERT_EQ(Queue(id, Segment(0, 0, 10, 0) + "," + Segment(1, 0, 10, 5)), "0");
  ASSERT_EQ(DataOf(Tick(), 89).front(), Status(0, 103));
  const DaDedHandle handle = Running(0);
  const std::string part = Native(Dialog().DownloadQueue()[0].path) + ".part";
  ASSERT_EQ(DaDedTestStepDownloads(handle, 1), 1);
  ASSERT_EQ(DaDedTestWaitIdle(handle, kWaitMs), 1);
  EXPECT_EQ(Send("{\"MainType\":4,\"Data\":{\"ID\":" + std::to_string(id) + "}}"), "0");
  EXPECT_EQ(DaDedTestOpenDownloadCount(), 0);
  // Removed by the download's own thread, right after.
  EXPECT_TRUE(Eventually([&] { return !fs::exists(part); }));
  // Nothing of the download reaches what is gone.
  EXPECT_EQ(DaDedTestStepDownloads(0, 100000), 0);
  kyplat::PumpFor(2 * kDownloadTickMs);
}

TEST_F(DownloadQueue, ALogoutEndsTheRunningDownloadAndTheQueueGoesOn) {
  const int first = Login();
  CreatePlayback(R"({"videoNums":1})");
  ASSERT_EQ(Queue(first, Segment(0, 0, 10, 0) + "," + Segment(1, 1, 10, 0)), "0");
  ASSERT_EQ(DataOf(Tick(), 89).front(), Status(0, 103));
  ASSERT_EQ(DaDedTestStepDownloads(Running(0), 1), 1);
  ASSERT_EQ(DaDedTestWaitIdle(Running(0), kWaitMs), 1);
  const std::string part = Native(Dialog().DownloadQueue()[0].path) + ".part";
  ASSERT_TRUE(fs::exists(part));
  Events();
  EXPECT_EQ(Send("{\"MainType\":46,\"Data\":{\"ID\":" + std::to_string(first) + "}}"), "0");
  // As for a device lost in the middle: the notice, then the end without a file.
  const std::vector<Json::Value> events = Events();
  const std::vector<Json::Value> notices = DataOf(events, 126);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0]["pbMsgID"], 307);
  EXPECT_EQ(DataOf(events, 89).back(), Status(0, 104));
  EXPECT_TRUE(Eventually([&] { return !fs::exists(part); }));
  EXPECT_EQ(DaDedTestOpenDownloadCount(), 0);
  // The entry is gone and the queue moves on: the one of the old login
  // cannot start, the one of the new login does.
  EXPECT_FALSE(Dialog().DownloadRunning());
  EXPECT_EQ(Dialog().DownloadQueue()[0].file.used, 0u);
  const int second = Login();
  ASSERT_EQ(Queue(second, Segment(2, 2, 10, 0)), "0");
  EXPECT_EQ(DataOf(Tick(), 89).front(), Status(1, 101));
  EXPECT_EQ(DataOf(Tick(), 89).front(), Status(2, 103));
  EXPECT_EQ(DataOf(Finish(2), 89).back(), Status(2, 100));
}

TEST_F(DownloadQueue, OnlyWhatWasRecordedIsDownloaded) {
  const int id = Login();
  CreatePlayback(R"({"videoNums":1})");
  // Channel 7 never records: no file, and the page is told so.
  ASSERT_EQ(Queue(id, Segment(0, 7, 10, 0)), "0");
  std::vector<Json::Value> events = Tick();
  ASSERT_FALSE(DataOf(events, 89).empty());
  ASSERT_EQ(DataOf(events, 89).front(), Status(0, 103));
  // The device has nothing to send and ends at once, on a busy machine
  // already within the tick.
  if (const DaDedHandle handle = Running(0)) {
    EXPECT_EQ(DaDedTestWaitIdle(handle, kWaitMs), 1);
  }
  kyplat::PumpUntilIdle();
  for (Json::Value& event : Events()) events.push_back(std::move(event));
  ASSERT_FALSE(DataOf(events, 89).empty());
  EXPECT_EQ(DataOf(events, 89).back(), Status(0, 104));
  EXPECT_TRUE(DataOf(events, 126).empty());
  for (const auto& entry : fs::recursive_directory_iterator(drive_))
    EXPECT_FALSE(entry.is_regular_file()) << entry.path();
  EXPECT_EQ(Playback(88), "0");
  Events();
  // Channel 3 pauses from 11:30 to 11:45: across the gap the video holds
  // the half minute before it and the half minute after it, two frames a
  // recorded second (the AVI header's frame time and count).
  const std::string across = "{\"Index\":1,\"Chn\":3,\"Begin\":{" + DayFields(11, 29, 30) +
                             "},\"End\":{" + DayFields(11, 45, 30) + "}}";
  ASSERT_EQ(Queue(id, across), "0");
  ASSERT_EQ(DataOf(Tick(), 89).front(), Status(1, 103));
  const std::string name = Dialog().DownloadQueue()[1].path;
  EXPECT_EQ(DataOf(Finish(1), 89).back(), Status(1, 100));
  std::ifstream file(Native(name), std::ios::binary);
  char header[56] = {};
  ASSERT_TRUE(file.read(header, sizeof header));
  ASSERT_EQ(std::string(header + 24, 4), "avih");
  uint32_t microSecondsPerFrame = 0, frames = 0;
  std::memcpy(&microSecondsPerFrame, header + 32, 4);
  std::memcpy(&frames, header + 48, 4);
  EXPECT_EQ(microSecondsPerFrame, 500000u);
  EXPECT_EQ(frames, 120u);
}

TEST_F(DownloadQueue, AFolderTheFileBlockCannotSpellIsRefused) {
  const int id = Login();
  CreatePlayback(R"({"videoNums":1})");
  // Chinese has no place in the ANSI code page of the device's file block.
  g_downloadPath = u"D:\\Vid\u00e9o\\\u89c6\u9891";
  ASSERT_EQ(Queue(id, Segment(0, 0, 10, 0)), "0");
  EXPECT_EQ(DataOf(Tick(), 89).front(), Status(0, 101));
  EXPECT_EQ(DaDedTestOpenDownloadCount(), 0);
  EXPECT_TRUE(fs::is_empty(drive_));
  // A folder it can spell is written as named.
  g_downloadPath = u"D:\\Vid\u00e9o";
  ASSERT_EQ(Queue(id, Segment(1, 0, 10, 0)), "0");
  ASSERT_EQ(DataOf(Tick(), 89).front(), Status(1, 103));
  Finish(1);
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(drive_ / u8"Vid\u00e9o" / "127.0.0.1")) {
    EXPECT_EQ(entry.path().extension(), ".avi");
    ++files;
  }
  EXPECT_EQ(files, 1u);
}

TEST_F(DownloadQueue, EntriesRefusedBeforeTheWindowAreReported) {
  const int id = Login();
  ASSERT_EQ(Queue(id, Segment(0, 0, 10, 0)), "0");
  const std::vector<Json::Value> refused = DataOf(Events(), 89);
  ASSERT_EQ(refused.size(), 1u);
  ASSERT_EQ(refused[0].size(), 1u);
  EXPECT_EQ(refused[0][0]["Index"], 0);
  EXPECT_EQ(refused[0][0]["Status"], 101);
}

TEST(DownloadMessages, ARangeOfTheirOwn) {
  // Every other message the playback dialog takes lies outside the range.
  const UINT others[] = {
      WM_PLAYBACK_SELECT, WM_DAY_SEARCH_ANSWERED, WM_PLAY_NOTIFY, WM_TIMER, WM_SIZE,
      WM_PANE_CLICK,      WM_PANE_DROP,           WM_WEB_EVENT};
  for (UINT m : others) {
    EXPECT_FALSE(m >= WM_DOWNLOAD_MESSAGE && m < WM_DOWNLOAD_MESSAGE + kDownloadCodeCount) << m;
  }
  for (int code :
       {DADED_DOWNLOAD_DONE, DADED_DOWNLOAD_FAILED, DADED_DOWNLOAD_PROGRESS,
        DADED_DOWNLOAD_WRITE_ERROR, DADED_DOWNLOAD_DEVICE_LOST, DADED_DOWNLOAD_STALLED}) {
    EXPECT_LT(static_cast<UINT>(code), kDownloadCodeCount);
  }
}

}  // namespace
}  // namespace playback_test
