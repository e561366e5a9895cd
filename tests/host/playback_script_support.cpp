/*
 * Turns the page host's printed output into parsed lines, and reads back the pictures and video
 * files a script leaves. RunHost and RunHostUntil run the host and pass its output through
 * ParseLines. Today, Fields and Ms build the dates that requests carry and the frame times that
 * checks compare against.
 */
#include "tests/host/playback_script_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <sstream>

#include "platform/gdi/wingdi.h"
#include "tests/host/host_runner.h"
#include "tests/support/video_reader.h"
#include "video/split_layout.h"

namespace playback_script {

// Only rows that are a JSON object with exactly one member are kept. That member's name is the
// kind, and a string value is parsed again, so escaped reply text ends up in json; a non-string
// value keeps the whole row as text.
std::vector<Line> ParseLines(const std::string& out) {
  std::vector<Line> lines;
  std::istringstream rows(out);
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

std::vector<Line> RunHost(const std::string& script, int* status) {
  const HostRun run = RunHostScript(script);
  *status = run.status;
  return ParseLines(run.out);
}

std::vector<Line> RunHostUntil(const std::string& script,
                               const std::function<bool(const std::vector<Line>&)>& done,
                               unsigned maxMs, int* status, const std::string& env) {
  // Each check parses the output it is handed from its start.
  const HostRun run = RunHostScriptUntil(
      script, [&](const std::string& out) { return done(ParseLines(out)); }, maxMs, env);
  *status = run.status;
  return ParseLines(run.out);
}

std::tm Today(int offsetDays) {
  const std::time_t now = std::time(nullptr);
  std::tm day{};
  localtime_r(&now, &day);
  day.tm_mday += offsetDays;
  day.tm_hour = 12;
  // mktime carries an out-of-range tm_mday into the next or previous month; the 2nd with offset -3
  // becomes the last day but one of the month before. Noon keeps a daylight-saving change from
  // moving the date.
  std::mktime(&day);
  return day;
}

std::string Fields(const std::tm& day) {
  // tm_year counts from 1900 and tm_mon from 0, so tm_mon 0 gives Month 1.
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
  // timegm reads the fields as UTC whatever the machine's zone, so 10:00:00 gives the day's UTC
  // midnight plus 36,000,000.
  return static_cast<int64_t>(timegm(&t)) * 1000;
}

// The played time of a SubType 83 reply, in seconds of the day; -1 without one.
int PlayedSeconds(const Line& line) {
  const Json::Value& date = line.json["Data"]["Data"]["date"];
  if (line.json["Code"] != 0 || !date.isObject()) return -1;
  // Hours 15, minutes 30 and seconds 0 give 55800.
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
  // The file is removed only after a successful load.
  unlink(png.c_str());
  // The style's padding (10) and margin (3) around and between the panes.
  std::vector<RECT> slots(kMaxPanesPerPage);
  // The returned count trims slots to the panes actually laid out.
  slots.resize(static_cast<size_t>(
      ComputeSplitLayout(slots, 0, RECT{10, 10, pixels.width - 10, pixels.height - 10}, 4, 3, 0)));
  std::vector<VaVediTestCard> cards;
  for (const RECT& r : slots) {
    const int rect[4] = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};  // inside the border
    VaVediTestCard card{};
    // Unreadable cards are skipped, so later indices can shift from their panes.
    if (VaVediTestReadCard(pixels.argb.data(), pixels.width, rect, &card) == 1)
      cards.push_back(card);
  }
  return cards;
}

double PlayerDuration(const std::string& file) {
  const std::optional<video_reader::File> read = video_reader::Read(file);
  // -1 also covers a file with other than one stream.
  return read && read->streams == 1 ? read->seconds : -1;
}

}  // namespace playback_script
