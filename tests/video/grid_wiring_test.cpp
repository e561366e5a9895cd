// The live grid's requests reach the pane's real operations: snapshots,
// local recording (files that play, split by the grid's timer, ended on a
// full disk) and one on-screen text item.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <regex>
#include <vector>

#include "platform/sim/sim_frame.h"

#include "base/globals.h"
#include "base/json_text.h"
#include "platform/gdi/wingdi.h"
#include "platform/sys/drives.h"
#include "platform/sys/path_walk.h"
#include "tests/support/diag_log_file.h"
#include "tests/support/eventually.h"
#include "tests/support/own_mount.h"
#include "tests/support/played_video.h"
#include "tests/video/preview_grid_fixture.h"
#include "video/png_resource.h"

namespace {

using video_reader::Numbers;
using video_reader::Play;
using video_reader::PlayedVideo;

class GridWiring : public PreviewGridTest {
 protected:
  void SetUp() override {
    PreviewGridTest::SetUp();
    SetPngResourceFolder(std::string(KY_SOURCE_DIR) + "/resources/png/");
    drive = std::filesystem::temp_directory_path() / ("grid_wiring_" + std::to_string(getpid()));
    std::filesystem::create_directories(drive);
    kyplat::SetDriveTable({{u'D', DRIVE_FIXED, drive.string()}});
    g_recordPath = u"D:\\Rec";  // the split test names folders of its own
  }
  void TearDown() override {
    PreviewGridTest::TearDown();
    kyplat::ResetDriveTable();
    g_recordPath.clear();
    g_capturePath.clear();
    g_recFileType = 0;
    g_capFileType = 0;
    std::error_code ignored;
    std::filesystem::remove_all(drive, ignored);
  }
  static Json::Value Parse(const std::string& text) {
    Json::Value root;
    EXPECT_TRUE(Json::Reader().parse(text, root)) << text;
    return root;
  }
  // The Record events (channel, record) the page heard since the last call,
  // in order.
  std::vector<std::pair<int, int>> RecordEvents() {
    std::vector<std::pair<int, int>> out;
    for (const std::string& e : control->TakeEvents()) {
      const Json::Value event = Parse(e);
      if (event["SubType"].asInt() != 50002) continue;
      EXPECT_EQ(event["MainType"].asInt(), 1) << e;
      out.emplace_back(event["Data"]["Channel"].asInt(), event["Data"]["Record"].asInt());
    }
    return out;
  }
  // The same once every ended recording's file is whole, sorted.
  std::vector<std::pair<int, int>> RecordEventsOnceWhole() {
    EXPECT_EQ(VaVediTestWaitRecordsClosed(kWaitMs), 1);
    std::vector<std::pair<int, int>> out = RecordEvents();
    std::sort(out.begin(), out.end());
    return out;
  }
  // Logs in, makes a grid of four panes and opens the channels of the list
  // on them; the device id.
  int LoginAndOpen(const std::string& channels) {
    const int id = Login();
    CreateGrid(R"({"showMode":1,"videoNums":4,"ChannelNum":4})");
    EXPECT_EQ(Open(id, channels).find("\"Code\":3"), std::string::npos);
    return id;
  }
  static std::string NativeFile(const std::string& url) {
    return kyplat::MapWindowsPath(Utf8ToWString(url)).value_or("");
  }
  // The page heard of the recording's end once, and the pane records no more.
  struct StartedRecording {
    std::string url;
    std::filesystem::path file;
    VaVediHandle instance = 0;
  };
  // Starts a local recording of pane 0 in the current file type and has
  // three frames written into it; its events taken.
  void RecordThreeFrames(StartedRecording* started) {
    const Json::Value reply = Parse(Preview(10, R"({"Record":true,"chArr":[0]})"));
    ASSERT_EQ(reply["Data"][0]["Code"].asInt(), 0);
    started->url = Grid().PaneAt(0)->RecordFilePath();
    started->file = *kyplat::MapWindowsPath(Utf8ToWString(started->url));
    started->instance = Grid().PaneAt(0)->PlayInstance();
    StepFrames({0}, 3);
    ASSERT_EQ(VaVediTestWaitRecordWritten(started->instance, kWaitMs), 1);
    control->TakeEvents();
  }
  void ExpectPaneZeroStoppedRecording() {
    std::vector<std::string> recordEvents;
    for (const std::string& e : control->TakeEvents()) {
      if (Parse(e)["SubType"].asInt() == 50002) recordEvents.push_back(e);
    }
    EXPECT_EQ(recordEvents,
              std::vector<std::string>{"{\"Data\":{\"Channel\":0,\"Record\":0},\"MainType\":1,"
                                       "\"SubType\":50002}\n"});
    EXPECT_FALSE(Grid().PaneAt(0)->IsLocalRecording());
  }
  // The one line a snapshot of pane 0 that failed left in the log, whose
  // start names it; empty when there is not one such line.
  static std::string SnapshotFailure(const DiagLogFile& log) {
    const std::vector<std::string> lines = log.Lines();
    EXPECT_EQ(lines.size(), 1u) << log.Text();
    if (lines.size() != 1) return {};
    EXPECT_NE(lines[0].find(" W files: snapshot of pane 0 not written: D:\\Cap\\Preview\\"),
              std::string::npos)
        << lines[0];
    return lines[0];
  }
  static size_t FilesUnder(const std::filesystem::path& folder) {
    size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
      files += entry.is_regular_file();
    return files;
  }
  std::filesystem::path drive;
};

TEST_F(GridWiring, SnapshotRecordAndOsdThroughRequests) {
  g_capturePath = u"D:\\Cap";
  g_capFileType = 1;
  g_recFileType = 2;
  LoginAndOpen("[0,1]");
  StepFrames({0}, 1);

  // Pane 1 has no picture yet: its snapshot fails, pane 0's gives the path.
  Json::Value reply = Parse(Preview(9, R"({"chArr":[1,0]})"));
  EXPECT_EQ(reply["Data"][0]["Code"].asInt(), 3);
  ASSERT_EQ(reply["Data"][1]["Code"].asInt(), 0);
  const std::string url = reply["Data"][1]["Url"].asString();
  EXPECT_EQ(reply["Path"].asString(), url.substr(0, url.rfind('\\') + 1));
  EXPECT_TRUE(std::filesystem::exists(*kyplat::MapWindowsPath(Utf8ToWString(url))));

  reply = Parse(Preview(10, R"({"Record":true,"chArr":[0]})"));
  EXPECT_EQ(reply["Data"][0]["Code"].asInt(), 0);
  EXPECT_EQ(reply["Data"][0]["Channel"].asInt(), 0);
  reply = Parse(Preview(10, R"({"Record":false,"chArr":[0]})"));
  ASSERT_EQ(reply["Data"][0]["Code"].asInt(), 0);
  EXPECT_NE(reply["Path"].asString().find("D:\\Rec\\Preview\\127.0.0.1\\"), std::string::npos);

  reply = Parse(Send(
      R"({"MainType":610,"SubType":213,"Data":{"Channel":0,"bshow":true,"r":255,"g":0,"b":0}})"));
  EXPECT_EQ(reply["Code"].asInt(), 0);
  VaVediOsdItem items[VAVEDI_OSD_SLOTS] = {};
  unsigned char shown[VAVEDI_OSD_SLOTS] = {};
  ASSERT_EQ(VaVediGetAllOsdstring(Grid().PaneAt(0)->PlayInstance(), items, shown), 0);
  EXPECT_TRUE(shown[0]);
  EXPECT_STREQ(items[0].text, "H");
  EXPECT_EQ(items[0].red, 255);
  Preview(7, R"({"chnArr":[0,1]})");
}

// The sizes of the frames of a recording's file; nothing when it ends inside
// a frame.
std::optional<std::vector<size_t>> FrameSizes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<size_t> sizes;
  for (size_t at = 0; at < bytes.size(); at += sizes.back()) {
    DaDedSimFrameHeader header;
    if (bytes.size() - at < sizeof header) return std::nullopt;
    std::memcpy(&header, bytes.data() + at, sizeof header);
    const size_t length = sizeof header + header.payloadLength;
    if (bytes.size() - at < length ||
        !DaDedSimFrameParse(bytes.data() + at, static_cast<unsigned>(length), &header))
      return std::nullopt;
    sizes.push_back(length);
  }
  return sizes;
}

struct VideoCase {
  const char* label;
  int32_t recFileType;
  const char* extension;
  const char* format;  // FFmpeg's name of the demuxer that reads it
};
constexpr VideoCase kVideoCases[] = {{"avi", 2, ".avi", "avi"},
                                     {"mp4", 4, ".mp4", "mov,mp4,m4a,3gp,3g2,mj2"}};

// The grid's panes play the sub stream: 704 x 576 at 15 frames a second.
constexpr int kSubWidth = 704;
constexpr int kSubHeight = 576;
constexpr double kSubFrameSeconds = 1.0 / 15;

// The fault this guards against: a ".avi" or ".mp4" recording held the
// player's own frames, which no player opens.
TEST_F(GridWiring, RecordingsAreVideoThatPlaysFrameForFrame) {
  LoginAndOpen("[0]");
  for (const VideoCase& c : kVideoCases) {
    SCOPED_TRACE(c.label);
    g_recFileType = c.recFileType;
    ASSERT_EQ(Parse(Preview(10, R"({"Record":true,"chArr":[0]})"))["Data"][0]["Code"].asInt(), 0);
    const std::string url = Grid().PaneAt(0)->RecordFilePath();
    EXPECT_EQ(url.substr(url.size() - 4), c.extension);
    // Past a key frame of the stream (one a second).
    constexpr int kFrames = 20;
    StepFrames({0}, kFrames);
    RecordEvents();
    // The frames the writer has not caught up with yet are kept.
    ASSERT_EQ(Parse(Preview(10, R"({"Record":false,"chArr":[0]})"))["Data"][0]["Code"].asInt(), 0);
    EXPECT_EQ(RecordEventsOnceWhole(), (std::vector<std::pair<int, int>>{{0, 0}}));

    const std::optional<PlayedVideo> video = Play(NativeFile(url));
    ASSERT_TRUE(video);
    EXPECT_EQ(video->format, c.format);
    EXPECT_EQ(video->width, kSubWidth);
    EXPECT_EQ(video->height, kSubHeight);
    // Every frame the pane took, as the cards the player drew for them.
    ASSERT_EQ(video->cards.size(), size_t{kFrames});
    EXPECT_EQ(video->cards, Numbers(video->cards.front(), kFrames));
    EXPECT_NEAR(video->seconds, kFrames * kSubFrameSeconds, kSubFrameSeconds);
  }
  Preview(7, R"({"chnArr":[0]})");
}

// The grid's split timer ends a piece and begins the next: both play.
TEST_F(GridWiring, ASplitLeavesTwoPiecesThatPlay) {
  const int id = Login();
  // The grid splits recordings of devices of class 4.
  auto connection = GetDeviceConnectionTable().FindById(id);
  DeviceInfoRecord info = connection->DeviceInfo();
  info.highType = (info.highType & ~0xF00u) | (4u << 8);
  connection->SetDeviceInfo(info);
  CreateGrid(R"({"showMode":1,"videoNums":4,"ChannelNum":4})");
  ASSERT_EQ(Open(id, "[0]").find("\"Code\":3"), std::string::npos);
  for (const VideoCase& c : kVideoCases) {
    SCOPED_TRACE(c.label);
    g_recFileType = c.recFileType;
    // Each piece in its own folder: two pieces begun within a second have
    // one name.
    g_recordPath = u"D:\\First";
    ASSERT_EQ(Parse(Preview(10, R"({"Record":true,"chArr":[0]})"))["Data"][0]["Code"].asInt(), 0);
    const std::string first = Grid().PaneAt(0)->RecordFilePath();
    StepFrames({0}, 5);
    g_recordPath = u"D:\\Second";
    control->TakeEvents();
    ::SendMessageW(GridWindow(), WM_TIMER, kTimerRecordSplit, 0);
    const std::string second = Grid().PaneAt(0)->RecordFilePath();
    ASSERT_NE(second, first);
    EXPECT_EQ(control->TakeEvents(),
              std::vector<std::string>{"{\"Data\":{\"Channel\":0,\"Record\":1},\"MainType\":1,"
                                       "\"SubType\":50002}\n"});
    StepFrames({0}, 5);
    ASSERT_EQ(Parse(Preview(10, R"({"Record":false,"chArr":[0]})"))["Data"][0]["Code"].asInt(), 0);
    // The page hears of the last piece's end alone.
    EXPECT_EQ(RecordEventsOnceWhole(), (std::vector<std::pair<int, int>>{{0, 0}}));

    const std::optional<PlayedVideo> one = Play(NativeFile(first));
    const std::optional<PlayedVideo> two = Play(NativeFile(second));
    ASSERT_TRUE(one && two);
    ASSERT_EQ(one->cards.size(), 5u);
    EXPECT_EQ(one->cards, Numbers(one->cards.front(), 5));
    EXPECT_EQ(two->cards, Numbers(one->cards.front() + 5, 5));
    EXPECT_NEAR(two->seconds, 5 * kSubFrameSeconds, kSubFrameSeconds);
  }
  Preview(7, R"({"chnArr":[0]})");
}

// The fault this guards against: a recording went on silently on a full disk,
// its stop answering success, while the file had stopped growing.
TEST_F(GridWiring, RecordingOnAFullDiskEndsAtOnceAndSaysSo) {
  LoginAndOpen("[0]");
  DiagLogFile log;
  struct Case {
    const char* label;
    int32_t recFileType;  // 1: the player's own frames
    const char* format;   // of a video file
  };
  const Case cases[] = {{"own frames", 1, nullptr},
                        {kVideoCases[0].label, kVideoCases[0].recFileType, kVideoCases[0].format},
                        {kVideoCases[1].label, kVideoCases[1].recFileType, kVideoCases[1].format}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    g_recFileType = c.recFileType;
    StartedRecording started;
    ASSERT_NO_FATAL_FAILURE(RecordThreeFrames(&started));
    const std::string& url = started.url;
    const std::filesystem::path& file = started.file;
    const VaVediHandle instance = started.instance;
    Json::Value reply;

    if (!c.format) {
      const std::optional<std::vector<size_t>> recorded = FrameSizes(file);
      ASSERT_TRUE(recorded && recorded->size() == 3u);
      // Room for one more frame like the last and half of the next.
      const auto frameBytes = static_cast<int64_t>(recorded->back());
      VaVediTestSetRecordSpace(frameBytes + frameBytes / 2);
    } else {
      // A frame of a video file is written once the next one came (it lasts
      // until then): the third gets in with a few bytes only.
      VaVediTestSetRecordSpace(10);
    }
    StepFrames({0}, 3);
    ASSERT_EQ(VaVediTestWaitRecordWritten(instance, kWaitMs), 1);
    ExpectPaneZeroStoppedRecording();
    // The log names the file (the disk here has room: the player's own
    // accounting ran out, so no reason shows in the folder).
    EXPECT_EQ(TimesSaid(log.Text(), " W files: local recording of pane 0 ended before its stop: " +
                                        url + ": the file took no more"),
              1u)
        << log.Text();
    // What was written plays: whole frames only, nothing of the frame that
    // did not fit.
    if (!c.format) {
      const std::optional<std::vector<size_t>> kept = FrameSizes(file);
      ASSERT_TRUE(kept);
      EXPECT_EQ(kept->size(), 4u);
    } else {
      const std::optional<PlayedVideo> video = Play(file.string());
      ASSERT_TRUE(video);
      EXPECT_EQ(video->format, c.format);
      ASSERT_EQ(video->cards.size(), 2u);
      EXPECT_EQ(video->cards, Numbers(video->cards.front(), 2));
      // Its header says so too.
      EXPECT_NEAR(video->seconds, 2 * kSubFrameSeconds, kSubFrameSeconds / 2);
    }

    reply = Parse(Preview(10, R"({"Record":false,"chArr":[0]})"));
    EXPECT_EQ(reply["Data"][0]["Code"].asInt(), 3);
    EXPECT_EQ(reply["Data"][0]["Url"].asString(), url);
    EXPECT_EQ(reply["Path"].asString(), "");
    EXPECT_TRUE(control->TakeEvents().empty());
    // Answered once: the pane records nothing now.
    reply = Parse(Preview(10, R"({"Record":false,"chArr":[0]})"));
    EXPECT_EQ(reply["Data"][0]["Code"].asInt(), 1);
    VaVediTestSetRecordSpace(-1);
  }
  Preview(7, R"({"chnArr":[0]})");
}

// A file that cannot be made is said with the file, the folder and why;
// the page's answers stay the protocol's.
TEST_F(GridWiring, ASnapshotOrRecordingThatCannotBeMadeSaysWhy) {
  std::ofstream(drive / "Cap") << "a file where the folder should be";
  g_capturePath = u"D:\\Cap";
  g_recordPath = u"D:\\Cap";
  g_capFileType = 1;
  g_recFileType = 4;
  LoginAndOpen("[0]");
  StepFrames({0}, 1);
  DiagLogFile log;
  Json::Value reply = Parse(Preview(9, R"({"chArr":[0]})"));
  EXPECT_EQ(reply["Data"][0]["Code"].asInt(), 3);
  reply = Parse(Preview(10, R"({"Record":true,"chArr":[0]})"));
  EXPECT_EQ(reply["Data"][0]["Code"].asInt(), 3);
  const std::vector<std::string> lines = log.Lines();
  ASSERT_EQ(lines.size(), 2u) << log.Text();
  const std::string why = ": " + (drive / "Cap").string() + " is not a folder";
  const struct {
    std::string start;
    const char* extension;
  } said[] = {
      {" W files: snapshot of pane 0 not written: D:\\Cap\\Preview\\127.0.0.1\\", ".png"},
      {" W files: local recording of pane 0 not started: D:\\Cap\\Preview\\127.0.0.1\\", ".mp4"}};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_NE(lines[i].find(said[i].start), std::string::npos) << lines[i];
    EXPECT_TRUE(lines[i].ends_with(said[i].extension + why)) << lines[i];
  }
  Preview(7, R"({"chnArr":[0]})");
}

// A snapshot whose disk stops answering (a network share gone) fails after
// the snapshot wait, saying why, and tries no other name (each would wait
// as long); its file, never said whole, goes once the disk answers.
TEST_F(GridWiring, ASnapshotOnADiskThatHangsFailsOnceAfterTheSnapshotWait) {
  OwnMount disk(OwnMount::Kind::kFrozen);
  if (!disk.ok()) GTEST_SKIP() << "no disk that stops answering here: " << disk.why();
  kyplat::SetDriveTable({{u'D', DRIVE_FIXED, disk.path()}});
  g_capturePath = u"D:\\Cap";
  g_capFileType = 1;
  LoginAndOpen("[0]");
  StepFrames({0}, 1);
  VaVediTestSetSnapshotWait(300);
  DiagLogFile log;
  disk.Freeze();
  const auto began = std::chrono::steady_clock::now();
  const Json::Value reply = Parse(Preview(9, R"({"chArr":[0]})"));
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(3));
  EXPECT_FALSE(disk.ThawedByTimeout()) << "the page's thread waited for the disk";
  EXPECT_EQ(reply["Data"][0]["Code"].asInt(), 3);
  const std::string line = SnapshotFailure(log);
  EXPECT_NE(line.find(".png: the disk of folder " + disk.path() + "/Cap/Preview/"),
            std::string::npos)
      << line;
  EXPECT_NE(line.find(" did not answer in time"), std::string::npos) << line;
  disk.Thaw();
  EXPECT_TRUE(Eventually([&] { return FilesUnder(disk.path() + "/Cap") == 0; }));
  VaVediTestSetSnapshotWait(0);
  Preview(7, R"({"chnArr":[0]})");
}

// While it lives, files of this process take no byte beyond `bytes` (a
// write there fails with EFBIG, as one fails with ENOSPC on a full disk).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : signal_(::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &before_);
    struct rlimit limit = before_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &before_);
    ::signal(SIGXFSZ, signal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct rlimit before_ {};
  sighandler_t signal_;
};

// A snapshot or a recording whose file stops taking bytes midway says the
// system's reason (here the process's file size limit), not a guess at it.
TEST_F(GridWiring, ASnapshotOrRecordingWhoseWriteFailsSaysTheSystemsReason) {
  g_capturePath = u"D:\\Cap";
  g_recordPath = u"D:\\Rec";
  g_capFileType = 0;  // a BMP, larger than the limit below
  LoginAndOpen("[0]");
  StepFrames({0}, 1);
  const std::string why = std::string(": ") + std::strerror(EFBIG);
  {
    DiagLogFile log;
    Json::Value reply;
    {
      const FileSizeLimit limit(4096);
      reply = Parse(Preview(9, R"({"chArr":[0]})"));
    }
    EXPECT_EQ(reply["Data"][0]["Code"].asInt(), 3);
    const std::string line = SnapshotFailure(log);
    EXPECT_TRUE(line.ends_with(".bmp" + why)) << line;
    // Nothing half-written is left.
    EXPECT_EQ(FilesUnder(drive / "Cap"), 0u);
  }
  const struct {
    const char* label;
    int32_t recFileType;  // 1: the player's own frames
  } cases[] = {{"own frames", 1}, {kVideoCases[0].label, kVideoCases[0].recFileType}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    g_recFileType = c.recFileType;
    StartedRecording started;
    ASSERT_NO_FATAL_FAILURE(RecordThreeFrames(&started));
    DiagLogFile log;
    {
      const FileSizeLimit limit(std::filesystem::file_size(started.file) + 1);
      StepFrames({0}, 3);
      ASSERT_EQ(VaVediTestWaitRecordWritten(started.instance, kWaitMs), 1);
      ExpectPaneZeroStoppedRecording();
    }
    EXPECT_EQ(TimesSaid(log.Text(), " W files: local recording of pane 0 ended before its stop: " +
                                        started.url + why),
              1u)
        << log.Text();
    EXPECT_EQ(Parse(Preview(10, R"({"Record":false,"chArr":[0]})"))["Data"][0]["Code"].asInt(), 3);
  }
  Preview(7, R"({"chnArr":[0]})");
}

// A reply's "Url" always names its drive: C: before the page set a folder,
// or for a folder given without one.
TEST_F(GridWiring, TheUrlOfAFileNamesItsDrive) {
  kyplat::SetDriveTable(
      {{u'C', DRIVE_FIXED, (drive / "c").string()}, {u'D', DRIVE_FIXED, drive.string()}});
  g_capFileType = 1;
  LoginAndOpen("[0]");
  StepFrames({0}, 1);
  const struct {
    const char16_t* folder;
    const char* url;
  } cases[] = {{u"", R"(C:\\Preview\\127\.0\.0\.1\\[0-9]{8}\\CH01[0-9]{6}(_[0-9]+)?\.png)"},
               {u"\\Cap", R"(C:\\Cap\\Preview\\.*\.png)"},
               {u"Pics", R"(C:\\Pics\\Preview\\.*\.png)"},
               {u"D:\\Cap\\", R"(D:\\Cap\\Preview\\.*\.png)"}};
  for (const auto& c : cases) {
    g_capturePath = c.folder;
    const Json::Value reply = Parse(Preview(9, R"({"chArr":[0]})"));
    const std::string url = reply["Data"][0]["Url"].asString();
    SCOPED_TRACE(url);
    ASSERT_EQ(reply["Data"][0]["Code"].asInt(), 0);
    EXPECT_TRUE(std::regex_match(url, std::regex(c.url)));
    EXPECT_TRUE(std::filesystem::exists(NativeFile(url)));
    EXPECT_EQ(reply["Path"].asString(), url.substr(0, url.rfind('\\') + 1));
  }
  Preview(7, R"({"chnArr":[0]})");
}

// Video recordings are encoded and written by the video module, loaded by
// the first one. Without it a recording in video ends at its first frame as
// on a full disk; why is said once, on standard error and in the diagnostic
// log.
TEST_F(GridWiring, WithoutTheVideoModuleARecordingEndsAsOnAFailedWrite) {
  LoginAndOpen("[0]");
  DiagLogFile log;
  const std::string missing = (drive / "nowhere" / "libkysim_codecs.so").string();
  VaVediTestSetVideoModule(missing.c_str());
  ::testing::internal::CaptureStderr();
  for (const VideoCase& c : kVideoCases) {
    SCOPED_TRACE(c.label);
    g_recFileType = c.recFileType;
    ASSERT_EQ(Parse(Preview(10, R"({"Record":true,"chArr":[0]})"))["Data"][0]["Code"].asInt(), 0);
    control->TakeEvents();
    StepFrames({0}, 2);
    ASSERT_EQ(VaVediTestWaitRecordWritten(Grid().PaneAt(0)->PlayInstance(), kWaitMs), 1);
    ExpectPaneZeroStoppedRecording();
    EXPECT_EQ(Parse(Preview(10, R"({"Record":false,"chArr":[0]})"))["Data"][0]["Code"].asInt(), 3);
  }
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(TimesSaid(said, missing), 1u) << said;
  EXPECT_NE(said.find("no video can be written"), std::string::npos) << said;
  EXPECT_EQ(TimesSaid(log.Text(), missing), 1u) << log.Text();
  Preview(7, R"({"chnArr":[0]})");
}

// The fault this guards against: one stop for several panes ended them one
// after the other, each first writing what its writer had not caught up
// with, while the panes after it went on recording, and the reply waited for
// all of it (seconds on a busy machine, files of different lengths).
TEST_F(GridWiring, OneStopEndsEveryPaneAtTheRequestAndTellsEachFileWhenWhole) {
  LoginAndOpen("[0,1,2,3]");
  for (const VideoCase& c : kVideoCases) {
    SCOPED_TRACE(c.label);
    g_recFileType = c.recFileType;
    ASSERT_EQ(Parse(Preview(10, R"({"Record":true,"chArr":[0,1,2,3]})"))["Code"].asInt(), 0);
    RecordEvents();
    // The writers fall behind: every frame waits for its writer.
    VaVediTestHoldRecordWriters(kWaitMs);
    constexpr int kFrames = 8;
    StepFrames({0, 1, 2, 3}, kFrames);
    const Json::Value stopped = Parse(Preview(10, R"({"Record":false,"chArr":[0,1,2,3]})"));
    // Answered while the writers still hold every frame, each pane with its
    // file; the page hears of no file before it is whole.
    ASSERT_EQ(stopped["Data"].size(), 4u);
    std::vector<std::string> urls;
    for (int pane = 0; pane < 4; ++pane) {
      const Json::Value& result = stopped["Data"][pane];
      EXPECT_EQ(result["Code"].asInt(), 0) << pane;
      EXPECT_EQ(result["Channel"].asInt(), pane);
      urls.push_back(result["Url"].asString());
      EXPECT_EQ(urls.back(), Grid().PaneAt(static_cast<size_t>(pane))->RecordFilePath());
    }
    EXPECT_EQ(stopped["Path"].asString(), urls[0].substr(0, urls[0].rfind('\\') + 1));
    EXPECT_TRUE(RecordEvents().empty());
    // Frames after the request are no recording's.
    StepFrames({0, 1, 2, 3}, 3);
    VaVediTestHoldRecordWriters(0);
    EXPECT_EQ(RecordEventsOnceWhole(),
              (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
    for (const std::string& url : urls) {
      SCOPED_TRACE(url);
      const std::optional<PlayedVideo> video = Play(NativeFile(url));
      ASSERT_TRUE(video);
      // Every frame before the stop, none after it: as long as the
      // recording lasted, to a frame.
      ASSERT_EQ(video->cards.size(), size_t{kFrames});
      EXPECT_EQ(video->cards, Numbers(video->cards.front(), kFrames));
      EXPECT_NEAR(video->seconds, kFrames * kSubFrameSeconds, kSubFrameSeconds);
    }
  }
  Preview(7, R"({"chnArr":[0,1,2,3]})");
}

// The fault this guards against: a recording that ended without the page's
// stop (its video closed, its connection ended by a logout here or in
// another control, its stream replaced) was never told to the page, whose
// later stop answered Code 1 without the file; and a pane whose video ended
// went on showing its last picture.
TEST_F(GridWiring, EveryEndOfARecordingIsToldOnceAndEndedVideoLeavesTheIdleLook) {
  g_recFileType = 4;
  const COLORREF idle = RGB(0, 160, 0);
  CreateGrid(R"({"showMode":1,"videoNums":4,"ChannelNum":4,)"
             R"("videoColor":{"r":0,"g":160,"b":0,"a":255}})");
  struct Case {
    const char* label;
    bool otherControl;  // the connection is another control's
    bool videoEnds;
    std::function<void(int id, TestControl& other)> end;
  };
  const std::string logout = R"({"MainType":46,"Data":{"ID":)";
  const Case cases[] = {
      {"the page closes the video", false, true,
       [&](int, TestControl&) { Preview(7, R"({"chnArr":[0,1]})"); }},
      {"another stream type", false, false,
       [&](int id, TestControl&) {
         EXPECT_EQ(Preview(8, "{\"ID\":" + std::to_string(id) +
                                  R"(,"chnArr":[0,1],"StreamTypeArr":[0,0]})"),
                   "0");
       }},
      {"logout", false, true,
       [&](int id, TestControl&) { EXPECT_EQ(Send(logout + std::to_string(id) + "}}"), "0"); }},
      {"another control's logout", true, true,
       [&](int id, TestControl& other) {
         EXPECT_EQ(other.Send(logout + std::to_string(id) + "}}"), "0");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TestControl other;
    const int id = c.otherControl ? LoginAndWait(other) : Login();
    ASSERT_EQ(Open(id, "[0,1]").find("\"Code\":3"), std::string::npos);
    ASSERT_EQ(Parse(Preview(10, R"({"Record":true,"chArr":[0,1]})"))["Code"].asInt(), 0);
    const std::string urls[] = {Grid().PaneAt(0)->RecordFilePath(),
                                Grid().PaneAt(1)->RecordFilePath()};
    StepFrames({0, 1}, 3);
    RecordEvents();

    c.end(id, other);
    EXPECT_EQ(RecordEventsOnceWhole(), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}}));
    if (c.videoEnds) {
      const kyplat::Pixels pixels = kyplat::RenderWindowPixels((*control)->GetSafeHwnd());
      for (size_t pane = 0; pane < 2; ++pane) {
        SCOPED_TRACE(pane);
        EXPECT_FALSE(Grid().PaneAt(pane)->HasStream());
        const RECT r = WindowRect(*Grid().PaneAt(pane));
        const int inside[4] = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        VaVediTestCard card{};
        EXPECT_EQ(VaVediTestReadCard(pixels.argb.data(), pixels.width, inside, &card), 0);
        EXPECT_EQ(pixels.ColorAt((r.left + r.right) / 2, (r.top + r.bottom) / 2), idle);
      }
    }
    // The page's stop answers where each file is, once; nothing more is told.
    Json::Value stopped = Parse(Preview(10, R"({"Record":false,"chArr":[0,1]})"));
    for (int pane = 0; pane < 2; ++pane) {
      EXPECT_EQ(stopped["Data"][pane]["Code"].asInt(), 0) << pane;
      EXPECT_EQ(stopped["Data"][pane]["Url"].asString(), urls[pane]) << pane;
    }
    stopped = Parse(Preview(10, R"({"Record":false,"chArr":[0,1]})"));
    EXPECT_EQ(stopped["Data"][0]["Code"].asInt(), 1);
    EXPECT_TRUE(RecordEvents().empty());
    for (const std::string& url : urls) {
      const std::optional<PlayedVideo> video = Play(NativeFile(url));
      ASSERT_TRUE(video) << url;
      EXPECT_EQ(video->cards, Numbers(video->cards.front(), 3)) << url;
    }
    Preview(7, R"({"chnArr":[0,1]})");
    Send(logout + std::to_string(id) + "}}");
  }
}

}  // namespace
