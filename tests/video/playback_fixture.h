// A control on the test thread with the simulated device (its date pinned to
// Tuesday 2024-03-05) and player started, record plays stepped by the test
// and the player's clock moved by it, and helpers to create the playback
// window, send it MainType 75 requests and wait for their events.
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/device_connection_table.h"
#include "control/ky_video_ctrl.h"
#include "platform/daded/DaDedTestControl.h"
#include "platform/vavedi/VaVediTestControl.h"
#include "tests/support/logged_in_control_test.h"
#include "video/playback_dlg.h"

// Found by argument lookup: the record is a global one.
bool operator==(const DaDedSdkTime& a, const DaDedSdkTime& b);
std::ostream& operator<<(std::ostream& os, const DaDedSdkTime& t);

namespace playback_test {

constexpr int kYear = 2024, kMonth = 3, kDay = 5;
// Only reached when something is broken.
constexpr unsigned kWaitMs = 10000;

// "Year".."Second" of the pinned day, as the requests carry them.
std::string DayFields(int hour = 0, int minute = 0, int second = 0);
// Milliseconds since 1970 of a time of the pinned day taken as UTC, as the
// recorded frames carry it.
int64_t DayMs(int hour, int minute, int second, int ms = 0);
DaDedSdkTime Sdk(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

// The calls a function made since the last clear, with their records.
std::vector<DaDedTestCall> CallsOf(const char* function);
template <class Record>
Record RecordOf(const DaDedTestCall& call) {
  Record record{};
  if (call.record && call.recordSize >= sizeof record)
    std::memcpy(&record, call.record, sizeof record);
  return record;
}

// The control logs in when a test calls Login().
class PlaybackTest : public LoggedInControlTest {
 protected:
  PlaybackTest() : LoggedInControlTest({.player = true, .streamPacing = true, .login = false}) {}
  void SetUp() override;

  // Logs in to a device (the built-in one by default) and waits for it.
  int Login(const std::string& address = "127.0.0.1");
  // MainType 62 with that "Playback" style, then MainType 32 shows it.
  void CreatePlayback(const std::string& style);

  std::string Send(const std::string& request) { return control->Send(request); }
  std::string Playback(int subType, const std::string& data = "{}");
  // A day search of these channels of the pinned day; waits for its event.
  std::string SearchDay(int deviceId, const std::string& channels, const std::string& more = "");
  // Pumps until an event of that MainType and SubType was fired; returns it
  // (the events before it are kept in `fired`), "" when none came.
  std::string WaitEvent(int mainType, int subType);
  // Starts pane-by-pane play at that time of the pinned day.
  std::string Start(int deviceId, const std::string& panes, int hour, int minute, int second,
                    const std::string& more = "");
  // Logs in, makes that many panes, gives pane i channel i and plays them
  // all from 10:00:00, pane 0 up to its first picture; the device id.
  int PlayAllFromTen(int panes);

  // Sends `frames` more recorded frames to the pane and lets the player
  // show what its clock reached after advancing it by `ms`.
  void Play(size_t pane, int frames, unsigned ms);
  // The played time of a pane as the page reads it (SubType 83).
  std::string PlayedTime(int pane);

  CPlayBackDlg& Dialog() { return *(*control)->PlaybackDlg(); }
  CBasicVideoDlg& Pane(size_t i) { return *Dialog().PaneAt(i); }
  VaVediTestInstanceInfo InfoOf(size_t pane);

  std::vector<std::string> fired;
};

}  // namespace playback_test
