#include "tests/host/playback_script_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>

#include "platform/gdi/wingdi.h"
#include "video/split_layout.h"

namespace playback_script {

namespace {

// One printed line as a Line; false when it is none of the host's lines.
bool ParseLine(const std::string& row, Line* line) {
  Json::Value outer;
  if (!Json::Reader().parse(row, outer) || !outer.isObject() || outer.size() != 1) return false;
  line->kind = outer.getMemberNames()[0];
  line->text = outer[line->kind].isString() ? outer[line->kind].asString() : row;
  Json::Reader().parse(line->text, line->json);
  return true;
}

// Takes the whole lines of `out` into lines, keeping a partial last line.
void TakeLines(std::string& out, std::vector<Line>& lines) {
  size_t at = 0;
  for (size_t end = out.find('\n'); end != std::string::npos; end = out.find('\n', at)) {
    Line line;
    if (ParseLine(out.substr(at, end - at), &line)) lines.push_back(std::move(line));
    at = end + 1;
  }
  out.erase(0, at);
}

std::string HostCommand(const std::string& input, const std::string& env) {
  return env + " KYVIDEO_REGISTRY=" + input + ".registry.json " + std::string(KY_BIN_DIR) +
         "/kyvideo-host < " + input + " 2>/dev/null";
}

void RemoveFiles(const std::string& input) {
  for (const char* suffix : {"", ".registry.json", ".registry.json.lock"}) {
    unlink((input + suffix).c_str());
  }
}

}  // namespace

std::vector<Line> RunHost(const std::string& script, int* status, const std::string& env) {
  std::string input = ::testing::TempDir() + "playback_script_XXXXXX";
  const int fd = mkstemp(input.data());
  if (fd < 0) return {};
  close(fd);
  std::ofstream(input) << script;
  std::string out;
  FILE* pipe = popen(HostCommand(input, env).c_str(), "r");
  if (!pipe) return {};
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  const int result = pclose(pipe);
  *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
  RemoveFiles(input);
  out += '\n';
  std::vector<Line> lines;
  TakeLines(out, lines);
  return lines;
}

std::vector<Line> RunHostUntil(const std::string& script,
                               const std::function<bool(const std::vector<Line>&)>& done,
                               unsigned maxMs, int* status, const std::string& env) {
  const std::string input = ::testing::TempDir() + "playback_fifo_" + std::to_string(getpid()) +
                            "_" + std::to_string(reinterpret_cast<uintptr_t>(&script));
  unlink(input.c_str());
  if (mkfifo(input.c_str(), 0600) != 0) return {};
  FILE* pipe = popen(HostCommand(input, env).c_str(), "r");
  if (!pipe) return {};
  // Blocks until the host's shell opened its end.
  const int writer = open(input.c_str(), O_WRONLY);
  if (writer >= 0 && write(writer, script.data(), script.size()) < 0) {
    // the host went away: its output says what it did
  }
  std::vector<Line> lines;
  std::string out;
  std::array<char, 4096> buffer;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
  bool open = true;
  while (open && !done(lines) && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fileno(pipe), POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = read(fileno(pipe), buffer.data(), buffer.size());
    if (n <= 0) open = false;
    if (n > 0) out.append(buffer.data(), static_cast<size_t>(n));
    TakeLines(out, lines);
  }
  if (writer >= 0) {
    const char quit[] = ":quit\n";
    if (write(writer, quit, sizeof quit - 1) < 0) {
      // already gone
    }
    close(writer);
  }
  ssize_t n;
  while ((n = read(fileno(pipe), buffer.data(), buffer.size())) > 0)
    out.append(buffer.data(), static_cast<size_t>(n));
  out += '\n';
  TakeLines(out, lines);
  const int result = pclose(pipe);
  *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
  RemoveFiles(input);
  return lines;
}

std::tm Today(int offsetDays) {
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

}  // namespace playback_script
