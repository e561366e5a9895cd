// A page's synchronised playback and downloads through the page host, in
// real time against the built-in device: four channels started as one group
// at 09:00:00, their played time and pictures read in step, the group moved
// to 12:00:00, then three segments downloaded into video files that a
// player opens, each as long as its segment.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/host/playback_script_support.h"

namespace {

using namespace playback_script;
namespace fs = std::filesystem;

constexpr uint64_t kLagMs = 500;

std::string Time(const std::tm& day, int hour, int minute, int second) {
  return "{" + Fields(day) + ",\"Hour\":" + std::to_string(hour) +
         ",\"Minute\":" + std::to_string(minute) + ",\"Second\":" + std::to_string(second) + "}";
}

// The four cards show one moment. Each pane's render thread draws when it
// gets to run: on a busy machine a picture may lag the group's clock by a few
// frames (the frame interval between the members themselves is checked with
// the player's manual clock in the group tests).
void ExpectInStep(const std::vector<VaVediTestCard>& cards, uint64_t from) {
  ASSERT_EQ(cards.size(), 4u);
  uint64_t low = UINT64_MAX, high = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(cards[i].recorded, 1) << i;
    EXPECT_EQ(cards[i].channel, i);
    low = std::min(low, cards[i].recordedTimeMs);
    high = std::max(high, cards[i].recordedTimeMs);
  }
  EXPECT_LE(high - low, kLagMs);
  EXPECT_GE(low, from);
  EXPECT_LT(high, from + 10000);
}

TEST(SyncDownloadScript, GroupPlaySeekAndThreeDownloadsAsAPageDoes) {
  const std::tm today = Today();
  const std::string tag = std::to_string(getpid());
  const fs::path drive = fs::path(::testing::TempDir()) / ("sync_download_" + tag);
  fs::remove_all(drive);
  fs::create_directories(drive);
  struct Cleanup {
    fs::path folder;
    ~Cleanup() {
      std::error_code error;
      fs::remove_all(folder, error);
    }
  } cleanup{drive};
  const std::string shotA = ::testing::TempDir() + "sync_a_" + tag + ".png";
  const std::string shotB = ::testing::TempDir() + "sync_b_" + tag + ".png";
  std::string played;
  for (int c = 0; c < 4; ++c)
    played += "{\"MainType\":75,\"SubType\":83,\"Data\":{\"Channel\":" + std::to_string(c) + "}}\n";
  auto segment = [&](int index, int chn, int endMinute, int endSecond) {
    return "{\"Index\":" + std::to_string(index) + ",\"Chn\":" + std::to_string(chn) +
           ",\"Begin\":" + Time(today, 10, 0, 0) +
           ",\"End\":" + Time(today, 10, endMinute, endSecond) + "}";
  };
  const std::string script =
      "{\"MainType\":18,\"SubType\":21,\"Data\":{\"RecPath\":\"D:\\\\Rec\",\"CapPath\":"
      "\"D:\\\\Cap\",\"PlayBackDownloadPath\":\"D:\\\\Down\",\"RecFileType\":2,"
      "\"SwitchTime\":0}}\n"
      "{\"MainType\":3,\"Data\":{\"IP\":\"127.0.0.1\",\"Port\":9000,\"UserName\":\"admin\","
      "\"Password\":\"admin123\",\"Lan\":1}}\n"
      ":until 0 101\n"
      "{\"MainType\":62,\"SubType\":69,\"Data\":{\"Playback\":{\"videoNums\":4,\"showMode\":1}}}\n"
      "{\"MainType\":32,\"SubType\":2}\n"
      "{\"MainType\":75,\"SubType\":13,\"Data\":{\"ID\":1,\"RecordType\":1,\"RecordTime\":{" +
      Fields(today) +
      "},\"chnArr\":[0,1,2,3]}}\n"
      ":until 2 13\n"
      "{\"MainType\":75,\"SubType\":76,\"Data\":{\"ID\":1,\"synchronous\":true,"
      "\"chnArr\":[0,1,2,3],\"date\":" +
      Time(today, 9, 0, 0) +
      "}}\n"
      ":wait 1500\n"
      ":shot " +
      shotA + "\n" + played + "{\"MainType\":75,\"SubType\":84,\"Data\":" + Time(today, 12, 0, 0) +
      "}\n"
      ":wait 1500\n"
      ":shot " +
      shotB + "\n" + played +
      "{\"MainType\":75,\"SubType\":77,\"Data\":{}}\n"
      "{\"MainType\":75,\"SubType\":87,\"Data\":{\"ID\":1,\"startArr\":[" +
      segment(0, 0, 1, 0) + "," + segment(1, 1, 0, 30) + "," + segment(2, 3, 2, 0) + "]}}\n";
  // Runs until every segment reported 100 %.
  auto downloaded = [](const std::vector<Line>& lines) {
    int complete = 0;
    for (const Line& line : lines) {
      if (line.kind == "event" && line.json.isObject() && line.json["SubType"] == 89) {
        for (const Json::Value& s : line.json["Data"]) complete += s["Status"] == 100 ? 1 : 0;
      }
    }
    return complete == 3;
  };
  int status = -1;
  const std::vector<Line> lines = RunHostUntil(script, downloaded, 60000, &status,
                                               "KYVIDEO_DRIVES='D:=fixed:" + drive.string() + "'");
  ASSERT_EQ(status, 0);
  ASSERT_TRUE(downloaded(lines));

  std::vector<int> playedSeconds;
  std::map<int, std::vector<int>> statuses;  // by Index
  for (const Line& line : lines) {
    if (!line.json.isObject()) continue;
    if (line.kind == "reply" && line.json["Data"].isObject() &&
        line.json["Data"]["Data"].isObject() && line.json["Data"]["Data"].isMember("chn"))
      playedSeconds.push_back(PlayedSeconds(line));
    if (line.kind == "event" && line.json["MainType"] == 2 && line.json["SubType"] == 89) {
      for (const Json::Value& s : line.json["Data"])
        statuses[s["Index"].asInt()].push_back(s["Status"].asInt());
    }
  }
  // One time for the group, whichever pane is asked (the four asked one
  // after another while it plays on): after 09:00:00, then after 12:00:00;
  // the four pictures in step each time.
  ASSERT_EQ(playedSeconds.size(), 8u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_LE(playedSeconds[i] - playedSeconds[0], 1);
    EXPECT_LE(playedSeconds[4 + i] - playedSeconds[4], 1);
  }
  EXPECT_GE(playedSeconds[0], 9 * 3600);
  EXPECT_LT(playedSeconds[0], 9 * 3600 + 10);
  EXPECT_GE(playedSeconds[4], 12 * 3600);
  EXPECT_LT(playedSeconds[4], 12 * 3600 + 10);
  ExpectInStep(CardsOf(shotA), static_cast<uint64_t>(Ms(today, 9, 0, 0)));
  ExpectInStep(CardsOf(shotB), static_cast<uint64_t>(Ms(today, 12, 0, 0)));

  // Each segment queued (102), started (103), then its progress up to 100.
  for (int index = 0; index < 3; ++index) {
    SCOPED_TRACE(index);
    const std::vector<int>& s = statuses[index];
    ASSERT_GE(s.size(), 3u);
    EXPECT_EQ(s[0], 102);
    EXPECT_EQ(s[1], 103);
    EXPECT_EQ(s.back(), 100);
  }
  // The files: "CH{nn}_{local start time}.avi" in the device's folder.
  const fs::path folder = drive / "Down" / "127.0.0.1";
  std::map<std::string, double> durations;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    ASSERT_EQ(name.size(), 4u + 1 + 14 + 4) << name;
    EXPECT_EQ(name.substr(4, 1), "_");
    EXPECT_EQ(name.substr(name.size() - 4), ".avi");
    durations[name.substr(0, 4)] = PlayerDuration(entry.path().string());
  }
  ASSERT_EQ(durations.size(), 3u);
  EXPECT_NEAR(durations["CH01"], 60, 1);
  EXPECT_NEAR(durations["CH02"], 30, 1);
  EXPECT_NEAR(durations["CH04"], 120, 1);
}

}  // namespace
