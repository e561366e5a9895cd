// Running the page host on a script of the recorded-video flows, and reading
// what it printed and the pictures it took.
#pragma once

#include <json/json.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "platform/vavedi/VaVediTestControl.h"

namespace playback_script {

struct Line {
  std::string kind;  // "reply" or "event"
  Json::Value json;  // the reply or event text parsed; null when it is no JSON
  std::string text;
};

// The host's printed lines.
std::vector<Line> ParseLines(const std::string& out);
// Runs kyvideo-host on the script; its exit status in *status.
std::vector<Line> RunHost(const std::string& script, int* status);

// Runs kyvideo-host on the script with these environment assignments
// ("NAME=value ...") until done() holds for the lines printed so far, or
// maxMs passed (RunHostScriptUntil).
std::vector<Line> RunHostUntil(const std::string& script,
                               const std::function<bool(const std::vector<Line>&)>& done,
                               unsigned maxMs, int* status, const std::string& env = "");

// Noon of today (local time), offsetDays away.
std::tm Today(int offsetDays = 0);
// "Year", "Month" and "Day" of the day, as the requests carry them.
std::string Fields(const std::tm& day);
// Milliseconds since 1970 of a time of that day taken as UTC, as recorded
// frames carry it.
int64_t Ms(const std::tm& day, int hour, int minute, int second);
// The played time of a SubType 83 reply, in seconds of the day; -1 without one.
int PlayedSeconds(const Line& line);
// The cards of the four panes in a shot of the host's 1280 x 720 window
// (the file is removed).
std::vector<VaVediTestCard> CardsOf(const std::string& png);
// The duration a player reads from a video file with one video stream, in
// seconds; -1 when it cannot open it.
double PlayerDuration(const std::string& file);

}  // namespace playback_script
