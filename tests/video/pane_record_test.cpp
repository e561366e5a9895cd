// Local recording and snapshots of a pane: replies, the record event, the
// files written under the configured folders by address, date and channel.
#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <iterator>

#include "base/json_text.h"
#include "platform/sys/path_walk.h"
#include "tests/support/temp_folder.h"
#include "tests/video/pane_fixture.h"
#include "video/local_media_names.h"

namespace {

class PaneRecord : public PaneTest {
 protected:
  // The machine file of a path the pane handed out.
  std::filesystem::path Native(const std::string& url) {
    std::optional<std::string> native = kyplat::MapWindowsPath(Utf8ToWString(url));
    EXPECT_TRUE(native);
    return native.value_or("");
  }
  static std::string Today() {
    const MediaTime t = LocalMediaTime();
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", t.year, t.month, t.day);
    return buffer;
  }
};

TEST_F(PaneRecord, StartStopEventsAndFile) {
  g_recordPath = u"D:\\Client\\Record";
  g_recFileType = 2;
  CBasicVideoDlg& pane = MakePane(kPaneLive, 3);
  // No stream: nothing to record, nothing posted.
  EXPECT_EQ(pane.StartLocalRecord()["Code"].asInt(), 3);
  EXPECT_EQ(pane.StopLocalRecord()["Code"].asInt(), 1);
  ASSERT_EQ(pane.StartPreview(deviceId, 0), 0);
  RecordEvents();

  const Json::Value started = pane.StartLocalRecord();
  EXPECT_EQ(started["Code"].asInt(), 0);
  EXPECT_EQ(started["Channel"].asInt(), 3);
  EXPECT_TRUE(pane.IsLocalRecording());
  const std::string path = pane.RecordFilePath();
  const std::string prefix = "D:\\Client\\Record\\Preview\\127.0.0.1\\" + Today() + "\\CH04";
  ASSERT_EQ(path.substr(0, prefix.size()), prefix);
  EXPECT_EQ(path.size(), prefix.size() + 6 + 4);
  EXPECT_EQ(path.substr(path.size() - 4), ".avi");
  EXPECT_EQ(RecordEvents(), (std::vector<std::pair<int, int>>{{3, 1}}));

  StepFrames(pane, 3);
  const Json::Value stopped = pane.StopLocalRecord();
  EXPECT_EQ(stopped["Code"].asInt(), 0);
  EXPECT_EQ(stopped["Channel"].asInt(), 3);
  EXPECT_EQ(stopped["Url"].asString(), path);
  // The page hears of the end once the file is whole.
  ASSERT_EQ(VaVediTestWaitRecordsClosed(kWaitMs), 1);
  EXPECT_EQ(RecordEvents(), (std::vector<std::pair<int, int>>{{3, 0}}));
  // The received frames are in the file.
  EXPECT_GT(std::filesystem::file_size(Native(path)), 0u);

  // Stopping again: nothing records, nothing posted; the last path stays.
  Json::Value codeOne(Json::objectValue);
  codeOne["Code"] = 1;
  EXPECT_EQ(pane.StopLocalRecord(), codeOne);
  EXPECT_TRUE(RecordEvents().empty());
  EXPECT_EQ(pane.RecordFilePath(), path);
  pane.StopPreview();
}

TEST_F(PaneRecord, SplitPostsOnlyTheStartAndFailureLeavesNoRecording) {
  g_recordPath = u"D:\\Rec";
  g_recFileType = 3;  // no extension
  CBasicVideoDlg& pane = MakePane(kPaneLive, 0);
  ASSERT_EQ(pane.StartPreview(deviceId, 0), 0);
  ASSERT_EQ(pane.StartLocalRecord()["Code"].asInt(), 0);
  EXPECT_EQ(pane.RecordFilePath().find('.', pane.RecordFilePath().rfind('\\')), std::string::npos);
  RecordEvents();
  pane.SetSplitting(true);
  EXPECT_EQ(pane.StopLocalRecord()["Code"].asInt(), 0);
  pane.SetSplitting(false);
  EXPECT_EQ(pane.StartLocalRecord()["Code"].asInt(), 0);
  EXPECT_EQ(RecordEvents(), (std::vector<std::pair<int, int>>{{0, 1}}));
  pane.StopLocalRecord();
  // Told once its file is whole.
  ASSERT_EQ(VaVediTestWaitRecordsClosed(kWaitMs), 1);
  EXPECT_EQ(RecordEvents(), (std::vector<std::pair<int, int>>{{0, 0}}));

  VaVediTestFailNext("VaVediStartlocalrecord", 1);
  EXPECT_EQ(pane.StartLocalRecord()["Code"].asInt(), 3);
  EXPECT_FALSE(pane.IsLocalRecording());
  EXPECT_EQ(pane.StopLocalRecord()["Code"].asInt(), 1);
  EXPECT_TRUE(RecordEvents().empty());
  pane.StopPreview();
}

TEST_F(PaneRecord, PlaybackPaneNamedAfterRecordChannelWithoutEvent) {
  g_recordPath = u"D:\\Rec";
  g_recFileType = 2;
  CBasicVideoDlg& pane = MakePane(kPanePlayback, 1);
  ASSERT_EQ(pane.StartPreview(deviceId, 0), 0);  // an instance to record from
  pane.SetRecordChannel(2);                      // an analog channel of the built-in device
  const Json::Value started = pane.StartLocalRecord();
  EXPECT_EQ(started["Code"].asInt(), 0);
  EXPECT_EQ(started["Channel"].asInt(), 1);
  EXPECT_NE(pane.RecordFilePath().find("\\Rec\\Record\\127.0.0.1\\"), std::string::npos);
  EXPECT_NE(pane.RecordFilePath().find("\\CH03"), std::string::npos) << pane.RecordFilePath();
  pane.StopLocalRecord();
  EXPECT_TRUE(RecordEvents().empty());
  pane.StopPreview();
}

TEST_F(PaneRecord, IpChannelLabelsOnClassSixDevices) {
  auto connection = GetDeviceConnectionTable().FindById(deviceId);
  DeviceInfoRecord info = connection->DeviceInfo();
  info.highType = (info.highType & ~0xF00u) | (6u << 8);
  info.analogChNum = 4;
  info.controlBit = 0x40000000u;
  connection->SetDeviceInfo(info);
  g_recordPath = u"D:\\Rec";
  g_recFileType = 1;
  const struct {
    uint8_t channel;
    int32_t wireless;
    const char* name;
  } cases[] = {{5, 0, "\\IP CH02"}, {5, 1, "\\W-CH02"}, {2, 0, "\\CH03"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CBasicVideoDlg& pane = MakePane(kPaneLive, c.channel);
    pane.SetWireless(c.wireless);
    ASSERT_EQ(pane.StartPreview(deviceId, 0), 0);
    ASSERT_EQ(pane.StartLocalRecord()["Code"].asInt(), 0);
    const std::string& path = pane.RecordFilePath();
    EXPECT_NE(path.find(c.name), std::string::npos) << path;
    EXPECT_EQ(path.substr(path.size() - 3), ".rf");
    pane.StopLocalRecord();
    pane.StopPreview();
  }
}

TEST_F(PaneRecord, SnapshotWritesThePicture) {
  g_capturePath = u"D:\\Client\\Capture";
  g_capFileType = 1;
  CBasicVideoDlg& pane = MakePane(kPaneLive, 2);
  EXPECT_EQ(pane.CapturePicture()["Code"].asInt(), 1);  // no stream
  ASSERT_EQ(pane.StartPreview(deviceId, 0), 0);
  EXPECT_EQ(pane.CapturePicture()["Code"].asInt(), 3);  // nothing decoded yet
  StepFrames(pane, 1);
  const Json::Value reply = pane.CapturePicture();
  ASSERT_EQ(reply["Code"].asInt(), 0);
  const std::string url = reply["Url"].asString();
  const std::string prefix = "D:\\Client\\Capture\\Preview\\127.0.0.1\\" + Today() + "\\CH03";
  ASSERT_EQ(url.substr(0, prefix.size()), prefix);
  EXPECT_EQ(url.substr(url.size() - 4), ".png");
  std::ifstream in(Native(url), std::ios::binary);
  char signature[8] = {};
  in.read(signature, sizeof signature);
  EXPECT_EQ(std::string(signature + 1, 3), "PNG");
  EXPECT_TRUE(RecordEvents().empty());
  pane.StopPreview();
}

// Where the folder settings put recordings and snapshots: inside a drive,
// an empty or rooted folder on C:, the Windows drive; a folder no Windows
// program could use gives Code 3 and writes nothing.
TEST_F(PaneRecord, MediaLandsInsideTheDrives) {
  g_recFileType = 2;
  g_capFileType = 0;
  CBasicVideoDlg& pane = MakePane(kPaneLive, 0);
  ASSERT_EQ(pane.StartPreview(deviceId, 0), 0);
  StepFrames(pane, 1);
  const std::string day = "/Preview/127.0.0.1/" + Today();
  struct Case {
    std::u16string folder;
    const char* landsIn;  // the native folder of the file, below its drive; null: Code 3
    char drive;
  };
  const Case cases[] = {
      {u"", "", 'C'},  // before the page sets any folder
      {u"D:\\Cap", "Cap", 'D'},
      {u"d:/a/../Cap/", "Cap", 'D'},
      {u"d:\\CAP. ", "Cap", 'D'},  // the folder there, whatever its case
      {u"D:\\\u9332\u753B", "\xE9\x8C\xB2\xE7\x94\xBB", 'D'},
      // Fullwidth look-alikes are plain characters: one folder, as named.
      {u"D:\\a\uFF3Cb\uFF0E\uFF0E",
       "a\xEF\xBC\xBC"
       "b\xEF\xBC\x8E\xEF\xBC\x8E",
       'D'},
      {u"D:\\..\\..\\Cap", "Cap", 'D'},
      {u"\\Cap", "Cap", 'C'},
      {u"/tmp/x", "tmp/x", 'C'},
      {u"Cap", "Cap", 'C'},
      {u"\\\\127.0.0.1\\share\\x", nullptr, 0},
      {u"//127.0.0.1/share/x", nullptr, 0},
      {u"\\\\?\\C:\\p", nullptr, 0},
      {u"\\\\.\\C:\\p", nullptr, 0},
      {u"D:\\a|b", nullptr, 0},
      {u"D:\\" + std::u16string(230, u'x'), nullptr, 0},  // too long with the file's name
      {u"Z:\\Cap", nullptr, 0},
      {u"D:\\con\\Cap", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.folder).substr(0, 40));
    g_capturePath = c.folder;
    g_recordPath = c.folder;
    const Json::Value shot = pane.CapturePicture();
    const Json::Value record = pane.StartLocalRecord();
    if (!c.landsIn) {
      EXPECT_EQ(shot["Code"].asInt(), 3);
      EXPECT_EQ(record["Code"].asInt(), 3);
      continue;
    }
    ASSERT_EQ(shot["Code"].asInt(), 0);
    ASSERT_EQ(record["Code"].asInt(), 0);
    StepFrames(pane, 1);  // a recording without a frame leaves no file
    pane.StopLocalRecord();
    RecordEvents();
    for (const std::string& url : {shot["Url"].asString(), pane.RecordFilePath()}) {
      const std::filesystem::path file = Native(url);
      EXPECT_TRUE(std::filesystem::is_regular_file(file)) << url;
      const std::string folder = drives.Native(c.landsIn, c.drive) + day;
      EXPECT_EQ(file.parent_path().lexically_normal(),
                std::filesystem::path(folder).lexically_normal())
          << url;
    }
  }
  // No name made holds a backslash.
  for (char letter : {'C', 'D'}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(drives.Folder(letter))) {
      EXPECT_EQ(entry.path().filename().string().find('\\'), std::string::npos) << entry.path();
    }
  }
  pane.StopPreview();
}

// A link inside the drive leads where it points; a folder that leads out of
// the drive answers Code 3 and nothing is written outside.
TEST_F(PaneRecord, FoldersLeadingOutOfTheDriveAreRefused) {
  g_recFileType = 2;
  g_capFileType = 1;
  const TempFolder outside;
  std::filesystem::create_symlink(outside.Path(), drives.Folder('D') / "out");
  std::filesystem::create_directories(drives.Folder('D') / "real");
  std::filesystem::create_symlink("real", drives.Folder('D') / "in");
  CBasicVideoDlg& pane = MakePane(kPaneLive, 0);
  ASSERT_EQ(pane.StartPreview(deviceId, 0), 0);
  StepFrames(pane, 1);
  const struct {
    std::u16string folder;
    int code;
  } cases[] = {{u"D:\\out", 3}, {u"D:\\OUT\\Cap", 3}, {u"D:\\in\\Cap", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.folder));
    g_capturePath = c.folder;
    g_recordPath = c.folder;
    EXPECT_EQ(pane.CapturePicture()["Code"].asInt(), c.code);
    EXPECT_EQ(pane.StartLocalRecord()["Code"].asInt(), c.code);
    StepFrames(pane, 1);  // a recording without a frame leaves no file
    pane.StopLocalRecord();
  }
  RecordEvents();
  EXPECT_TRUE(std::filesystem::is_empty(outside.Path()));
  const std::string day = drives.Native("real/Cap/Preview/127.0.0.1/" + Today());
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(day)) {
    EXPECT_TRUE(entry.is_regular_file()) << entry.path();
    ++files;
  }
  EXPECT_EQ(files, 2u);  // the snapshot and the recording
  pane.StopPreview();
}

// Whatever holds the next names (a link to a file outside the drive, a
// FIFO) stays as it is and nothing waits: the pane moves to the next free
// name and its reply says which.
TEST_F(PaneRecord, PlantedNamesAreNeverWrittenOver) {
  g_capturePath = u"D:\\Cap";
  g_recordPath = u"D:\\Rec";
  g_capFileType = 1;
  g_recFileType = 2;
  const TempFolder outside;
  const std::filesystem::path secret = outside.Write("secret", "secret");
  // The names of this second and the next few, as the pane makes them.
  const std::time_t now = std::time(nullptr);
  for (std::time_t t = now; t < now + 5; ++t) {
    std::tm local{};
    localtime_r(&t, &local);
    char day[64], name[64];
    std::snprintf(day, sizeof day, "%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
    std::snprintf(name, sizeof name, "CH03%02d%02d%02d", local.tm_hour, local.tm_min, local.tm_sec);
    for (const auto& [folder, extension] : {std::pair{"Cap", ".png"}, std::pair{"Rec", ".avi"}}) {
      const std::filesystem::path dir =
          drives.Native(std::string(folder) + "/Preview/127.0.0.1/" + day);
      std::filesystem::create_directories(dir);
      std::filesystem::create_symlink(secret, dir / (name + std::string(extension)));
      ASSERT_EQ(mkfifo((dir / (name + std::string("_1") + extension)).c_str(), 0600), 0);
    }
  }
  CBasicVideoDlg& pane = MakePane(kPaneLive, 2);
  ASSERT_EQ(pane.StartPreview(deviceId, 0), 0);
  StepFrames(pane, 1);
  const Json::Value shot = pane.CapturePicture();
  ASSERT_EQ(shot["Code"].asInt(), 0);
  const std::string url = shot["Url"].asString();
  EXPECT_EQ(url.substr(url.size() - 6), "_2.png") << url;
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(Native(url))));
  ASSERT_EQ(pane.StartLocalRecord()["Code"].asInt(), 0);
  StepFrames(pane, 2);
  const Json::Value stopped = pane.StopLocalRecord();
  EXPECT_EQ(stopped["Code"].asInt(), 0);
  const std::string record = stopped["Url"].asString();
  EXPECT_EQ(record.substr(record.size() - 6), "_2.avi") << record;
  ASSERT_EQ(VaVediTestWaitRecordsClosed(kWaitMs), 1);
  EXPECT_GT(std::filesystem::file_size(Native(record)), 0u);
  EXPECT_EQ(ReadWholeFile(secret.string()), "secret");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(drives.Folder('D'))) {
    const std::string name = entry.path().filename().string();
    if (name.find("_1.") != std::string::npos) {
      EXPECT_TRUE(entry.is_fifo()) << entry.path();
    }
  }
  pane.StopPreview();
}

}  // namespace
