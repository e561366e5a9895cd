// A page's recorded-video flow through the page host, in real time against
// the built-in device: a month search, a day search of four channels, play
// from 10:00:00, a seek and a speed change, read back from the host's
// pictures and from the played time.
#include <gtest/gtest.h>
#include <json/json.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/vavedi/VaVediTestControl.h"
#include "tests/host/host_runner.h"
#include "video/split_layout.h"

namespace {

struct Line {
  std::string kind;  // "reply" or "event"
  Json::Value json;  // the reply or event text parsed; null when it is no JSON
  std::string text;
};

// What the host printed for a script, line by line.
std::vector<Line> RunHost(const std::string& script, int* status) {
  const HostRun run = RunHostScript(script);
  *status = run.status;
  std::vector<Line> lines;
  std::istringstream rows(run.out);
  for (std::string row; std::getline(rows, row);) {
    Json::Value outer;
    if (!Json::Reader().parse(row, outer) || !outer.isObject() || outer.size() != 1) continue;
    Line line;
    line.kind = outer.getMemberNames()[0];
    line.text = outer[line.kind].isString() ? outer[line.kind].asString() : row;
    Json::Reader().parse(line.text, line.json);
    lines.push_back(std::move(line));
  }
  return lines;
}

std::tm Today(int offsetDays = 0) {
  const std::time_t now = std::time(nullptr);
  std::tm day{};
  localtime_r(&now, &day);
  day.tm_mday += offsetDays;
  day.tm_hour = 12;
  std::mktime(&day);
  return day;
}

std::string Fields(const std::tm& day) {
  return "\"Year\":" + std::to_string(day.tm_year + 1900) +
         ",\"Month\":" + std::to_string(day.tm_mon + 1) + ",\"Day\":" + std::to_string(day.tm_mday);
}

// Milliseconds since 1970 of a time of that day taken as UTC, as recorded
// frames carry it.
int64_t Ms(const std::tm& day, int hour, int minute, int second) {
  std::tm t = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return static_cast<int64_t>(timegm(&t)) * 1000;
}

std::string Clock(const Json::Value& time) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", time["Hour"].asInt(), time["Minute"].asInt(),
                time["Second"].asInt());
  return text;
}

// The played time of a SubType 83 reply, in seconds of the day; -1 without one.
int PlayedSeconds(const Line& line) {
  const Json::Value& date = line.json["Data"]["Data"]["date"];
  if (line.json["Code"] != 0 || !date.isObject()) return -1;
  return date["hours"].asInt() * 3600 + date["minutes"].asInt() * 60 + date["seconds"].asInt();
}

// The cards of the four panes in a shot of the host's 1280 x 720 window.
std::vector<VaVediTestCard> CardsOf(const std::string& png) {
  HBITMAP bitmap = kyplat::LoadImagePng(png.c_str());
  if (!bitmap) return {};
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const kyplat::Pixels pixels = kyplat::ReadDcPixels(dc);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
  unlink(png.c_str());
  // The style's padding (10) and margin (3) around and between the panes.
  std::vector<RECT> slots(kMaxPanesPerPage);
  slots.resize(static_cast<size_t>(
      ComputeSplitLayout(slots, 0, RECT{10, 10, pixels.width - 10, pixels.height - 10}, 4, 3, 0)));
  std::vector<VaVediTestCard> cards;
  for (const RECT& r : slots) {
    const int rect[4] = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};  // inside the border
    VaVediTestCard card{};
    if (VaVediTestReadCard(pixels.argb.data(), pixels.width, rect, &card) == 1)
      cards.push_back(card);
  }
  return cards;
}

TEST(PlaybackScript, SearchPlaySeekAndSpeedAsAPageDoes) {
  const std::tm today = Today();
  const int month = today.tm_mon + 1;
  const int year = today.tm_year + 1900;
  // The built-in device records on the days -6 to -3, -1 and 0.
  std::vector<int> days;
  for (int offset : {-6, -5, -4, -3, -1, 0}) {
    const std::tm day = Today(offset);
    if (day.tm_mon + 1 == month) days.push_back(day.tm_mday);
  }
  const std::string shotA =
      ::testing::TempDir() + "playback_a_" + std::to_string(getpid()) + ".png";
  const std::string shotB =
      ::testing::TempDir() + "playback_b_" + std::to_string(getpid()) + ".png";
  const std::string ym = "\"Year\":" + std::to_string(year) + ",\"Month\":" + std::to_string(month);
  const std::string script =
      "{\"MainType\":3,\"Data\":{\"IP\":\"127.0.0.1\",\"Port\":9000,\"UserName\":\"admin\","
      "\"Password\":\"admin123\",\"Lan\":1}}\n"
      ":until 0 101\n"
      "{\"MainType\":62,\"SubType\":69,\"Data\":{\"Playback\":{\"videoNums\":4,\"showMode\":1}}}\n"
      "{\"MainType\":32,\"SubType\":2}\n"
      "{\"MainType\":75,\"SubType\":14,\"Data\":{\"ID\":1,\"RecordTime\":{\"Begin\":{" +
      ym + "},\"End\":{" + ym +
      ",\"Day\":31}}}}\n"
      "{\"MainType\":75,\"SubType\":13,\"Data\":{\"ID\":1,\"RecordType\":1,\"RecordTime\":{" +
      Fields(today) +
      "},\"chnArr\":[0,1,2,3]}}\n"
      ":until 2 13\n"
      "{\"MainType\":75,\"SubType\":76,\"Data\":{\"ID\":1,\"chnArr\":[0,1,2,3],\"date\":{" +
      Fields(today) +
      ",\"Hour\":10,\"Minute\":0,\"Second\":0}}}\n"
      ":wait 1500\n"
      ":shot " +
      shotA +
      "\n"
      "{\"MainType\":75,\"SubType\":83,\"Data\":{\"Channel\":0}}\n"
      "{\"MainType\":75,\"SubType\":84,\"Data\":{" +
      Fields(today) +
      ",\"Hour\":15,\"Minute\":30,\"Second\":0,\"chn\":0}}\n"
      "{\"MainType\":75,\"SubType\":81,\"Data\":{\"chnArr\":[1],\"modeArr\":[18]}}\n"
      ":wait 1500\n"
      ":shot " +
      shotB +
      "\n"
      "{\"MainType\":75,\"SubType\":83,\"Data\":{\"Channel\":0}}\n"
      "{\"MainType\":75,\"SubType\":83,\"Data\":{\"Channel\":1}}\n"
      "{\"MainType\":75,\"SubType\":83,\"Data\":{\"Channel\":2}}\n"
      "{\"MainType\":75,\"SubType\":77,\"Data\":{\"chnArr\":[0,1,2,3]}}\n";
  int status = -1;
  const std::vector<Line> lines = RunHost(script, &status);
  ASSERT_EQ(status, 0);

  std::vector<int> found;
  std::vector<const Line*> daySearches, played;
  for (const Line& line : lines) {
    if (!line.json.isObject()) continue;
    if (line.kind == "event" && line.json["MainType"] == 2 && line.json["SubType"] == 14) {
      EXPECT_EQ(line.json["Data"]["Year"], year);
      EXPECT_EQ(line.json["Data"]["Month"], month);
      found.push_back(line.json["Data"]["Day"].asInt());
    }
    if (line.kind == "event" && line.json["MainType"] == 2 && line.json["SubType"] == 13) {
      daySearches.push_back(&line);
    }
    if (line.kind == "reply" && line.json["Data"].isObject() &&
        line.json["Data"]["Data"].isObject() && line.json["Data"]["Data"].isMember("chn")) {
      played.push_back(&line);
    }
  }
  EXPECT_EQ(found, days);

  // One event for the whole day search, with each channel's recordings.
  ASSERT_EQ(daySearches.size(), 1u);
  const Json::Value& channels = daySearches[0]->json["Data"];
  ASSERT_EQ(channels.size(), 4u);
  for (Json::ArrayIndex c = 0; c < 4; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(channels[c]["Channel"].asUInt(), c);
    EXPECT_EQ(channels[c]["Code"], 0);
    std::vector<std::string> segments;
    for (const Json::Value& s : channels[c]["Data"]) {
      EXPECT_EQ(s["Type"], 1);
      EXPECT_EQ(s["Status"], 101);
      segments.push_back(Clock(s["Begin"]) + "-" + Clock(s["End"]));
    }
    const std::vector<std::string> expected =
        c == 2 ? std::vector<std::string>{"00:00:00-11:30:00", "11:45:00-13:00:00",
                                          "14:00:00-23:59:59"}
               : std::vector<std::string>{"00:00:00-11:30:00", "11:45:00-23:59:59"};
    EXPECT_EQ(segments, expected);
  }

  // Four recorded cards, each of its channel, just after 10:00:00.
  const std::vector<VaVediTestCard> first = CardsOf(shotA);
  ASSERT_EQ(first.size(), 4u);
  for (uint32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(first[i].recorded, 1);
    EXPECT_EQ(first[i].channel, i);
    EXPECT_GE(first[i].recordedTimeMs, static_cast<uint64_t>(Ms(today, 10, 0, 0)));
    EXPECT_LT(first[i].recordedTimeMs, static_cast<uint64_t>(Ms(today, 10, 0, 10)));
  }
  ASSERT_EQ(played.size(), 4u);
  EXPECT_GE(PlayedSeconds(*played[0]), 10 * 3600);
  EXPECT_LT(PlayedSeconds(*played[0]), 10 * 3600 + 10);

  // Pane 0 moved to 15:30:00; pane 1 plays eight times as fast as pane 2.
  const std::vector<VaVediTestCard> second = CardsOf(shotB);
  ASSERT_EQ(second.size(), 4u);
  EXPECT_GE(second[0].recordedTimeMs, static_cast<uint64_t>(Ms(today, 15, 30, 0)));
  EXPECT_LT(second[0].recordedTimeMs, static_cast<uint64_t>(Ms(today, 15, 30, 10)));
  EXPECT_GE(second[1].recordedTimeMs, second[2].recordedTimeMs + 4000);
  EXPECT_GE(PlayedSeconds(*played[1]), 15 * 3600 + 30 * 60);
  EXPECT_LT(PlayedSeconds(*played[1]), 15 * 3600 + 30 * 60 + 10);
  EXPECT_GE(PlayedSeconds(*played[2]), PlayedSeconds(*played[3]) + 4);

  // Stopped, each pane answered.
  EXPECT_EQ(lines.back().text,
            "{\"Code\":0,\"Data\":[{\"Channel\":0,\"Code\":0},{\"Channel\":1,\"Code\":0},"
            "{\"Channel\":2,\"Code\":0},{\"Channel\":3,\"Code\":0}]}\n");
}

}  // namespace
