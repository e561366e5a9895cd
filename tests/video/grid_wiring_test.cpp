// The live grid's requests reach the pane's real operations: snapshots,
// local recording and one on-screen text item.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "platform/sim/sim_frame.h"

#include "base/globals.h"
#include "base/json_text.h"
#include "platform/win/drives.h"
#include "tests/video/preview_grid_fixture.h"
#include "video/png_resource.h"

namespace {

class GridWiring : public PreviewGridTest {
 protected:
  void SetUp() override {
    PreviewGridTest::SetUp();
    SetPngResourceFolder(std::string(KY_SOURCE_DIR) + "/resources/png/");
    drive = std::filesystem::temp_directory_path() / ("grid_wiring_" + std::to_string(getpid()));
    std::filesystem::create_directories(drive);
    kyplat::SetDriveTable({{u'D', DRIVE_FIXED, drive.string()}});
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
  std::filesystem::path drive;
};

TEST_F(GridWiring, SnapshotRecordAndOsdThroughRequests) {
  g_capturePath = u"D:\\Cap";
  g_capFileType = 1;
  g_recordPath = u"D:\\Rec";
  g_recFileType = 2;
  const int id = Login();
  CreateGrid(R"({"showMode":1,"videoNums":4,"ChannelNum":4})");
  ASSERT_EQ(Open(id, "[0,1]").find("\"Code\":3"), std::string::npos);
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

// The fault this guards against: a recording went on silently on a full disk,
// its stop answering success, while the file had stopped growing.
TEST_F(GridWiring, RecordingOnAFullDiskEndsAtOnceAndSaysSo) {
  g_recordPath = u"D:\\Rec";
  g_recFileType = 2;
  const int id = Login();
  CreateGrid(R"({"showMode":1,"videoNums":4,"ChannelNum":4})");
  ASSERT_EQ(Open(id, "[0]").find("\"Code\":3"), std::string::npos);
  Json::Value reply = Parse(Preview(10, R"({"Record":true,"chArr":[0]})"));
  ASSERT_EQ(reply["Data"][0]["Code"].asInt(), 0);
  const std::string url = Grid().PaneAt(0)->RecordFilePath();
  const std::filesystem::path file = *kyplat::MapWindowsPath(Utf8ToWString(url));
  StepFrames({0}, 2);
  const std::optional<std::vector<size_t>> recorded = FrameSizes(file);
  ASSERT_TRUE(recorded && recorded->size() == 2u);
  control->TakeEvents();

  // Room for one more frame like the last and half of the next.
  const auto frameBytes = static_cast<int64_t>(recorded->back());
  VaVediTestSetRecordSpace(frameBytes + frameBytes / 2);
  StepFrames({0}, 3);
  std::vector<std::string> recordEvents;
  for (const std::string& e : control->TakeEvents()) {
    if (Parse(e)["SubType"].asInt() == 50002) recordEvents.push_back(e);
  }
  EXPECT_EQ(recordEvents,
            std::vector<std::string>{"{\"Data\":{\"Channel\":0,\"Record\":0},\"MainType\":1,"
                                     "\"SubType\":50002}\n"});
  EXPECT_FALSE(Grid().PaneAt(0)->IsLocalRecording());
  // What was written plays: whole frames only, nothing of the frame that
  // did not fit.
  const std::optional<std::vector<size_t>> kept = FrameSizes(file);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->size(), 3u);

  reply = Parse(Preview(10, R"({"Record":false,"chArr":[0]})"));
  EXPECT_EQ(reply["Data"][0]["Code"].asInt(), 3);
  EXPECT_EQ(reply["Data"][0]["Url"].asString(), url);
  EXPECT_EQ(reply["Path"].asString(), "");
  EXPECT_TRUE(control->TakeEvents().empty());
  // Answered once: the pane records nothing now.
  reply = Parse(Preview(10, R"({"Record":false,"chArr":[0]})"));
  EXPECT_EQ(reply["Data"][0]["Code"].asInt(), 1);
  Preview(7, R"({"chnArr":[0]})");
}

}  // namespace
