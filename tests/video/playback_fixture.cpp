/*
 * Provides the shared fixture behind the playback tests. It builds MainType 75 requests and sends
 * them through the control, logs in to the simulated device, and creates the playback dialog from
 * a style. It collects the events the device threads post, and steps a pane's stream and the
 * player's manual clock. SetUp fixes the device date and the manual clock before any test runs. A
 * test logs in before SearchDay or Start, and creates the dialog before any pane command. Play
 * expects a pane that already holds a stream. Every event WaitEvent takes is kept in fired, in the
 * order it arrived.
 */
#include "tests/video/playback_fixture.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include "base/json_text.h"

// Compares every byte of the two structs, including the reserved field.
bool operator==(const DaDedSdkTime& a, const DaDedSdkTime& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Prints the date and time, then the reserved field after a slash, so a failed comparison shows
// every field.
std::ostream& operator<<(std::ostream& os, const DaDedSdkTime& t) {
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d/%d", t.year, t.month, t.day,
                t.hour, t.minute, t.second, t.reserved);
  return os << text;
}

namespace playback_test {

// Builds the JSON fields of the fixture's fixed day at the given time. For example, hour 10 gives
// ..."Hour":10,"Minute":0,"Second":0.
std::string DayFields(int hour, int minute, int second) {
  return "\"Year\":" + std::to_string(kYear) + ",\"Month\":" + std::to_string(kMonth) +
         ",\"Day\":" + std::to_string(kDay) + ",\"Hour\":" + std::to_string(hour) +
         ",\"Minute\":" + std::to_string(minute) + ",\"Second\":" + std::to_string(second);
}

// timegm reads the fields as UTC, so the result is milliseconds since the epoch, whatever the
// machine's time zone.
int64_t DayMs(int hour, int minute, int second, int ms) {
  std::tm tm{};
  tm.tm_year = kYear - 1900;
  tm.tm_mon = kMonth - 1;
  tm.tm_mday = kDay;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return static_cast<int64_t>(timegm(&tm)) * 1000 + ms;
}

DaDedSdkTime Sdk(int year, int month, int day, int hour, int minute, int second) {
  // Value-initialised, so the reserved field and any unset member stay 0. Each argument is
  // narrowed to the struct's field type.
  DaDedSdkTime t{};
  t.year = static_cast<uint16_t>(year);
  t.month = static_cast<uint8_t>(month);
  t.day = static_cast<uint8_t>(day);
  t.hour = static_cast<uint8_t>(hour);
  t.minute = static_cast<uint8_t>(minute);
  t.second = static_cast<uint8_t>(second);
  return t;
}

std::vector<DaDedTestCall> CallsOf(const char* function) {
  // Sized from the recorded call count. Each call is then fetched by index, and a failed fetch
  // shows as a test failure.
  std::vector<DaDedTestCall> calls(static_cast<size_t>(DaDedTestCallCount(function)));
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(DaDedTestGetCall(function, static_cast<int>(i), &calls[i]), 1);
  }
  return calls;
}

void PlaybackTest::SetUp() {
  // If the base set-up fails fatally, nothing below runs.
  ASSERT_NO_FATAL_FAILURE(LoggedInControlTest::SetUp());
  DaDedTestSetDeviceDate(kYear, kMonth, kDay);
  // The player's clock moves only when Play advances it, so every test sees the same timing.
  VaVediTestSetManualClock(1);
  control = std::make_unique<TestControl>();
}

int PlaybackTest::Login(const std::string& address) {
  const std::string reply =
      Send(R"({"MainType":3,"Data":{"IP":")" + address +
           R"(","Port":9000,"UserName":"admin","Password":"admin123","Lan":1}})");
  Json::Value root;
  EXPECT_TRUE(Json::Reader().parse(reply, root));
  // The device ID from the login reply is looked up in the connection table, and the test waits
  // until the simulated login has gone idle.
  const int id = root["Data"]["DeviceID"].asInt();
  auto connection = GetDeviceConnectionTable().FindById(id);
  EXPECT_TRUE(connection);
  if (connection) {
    EXPECT_EQ(DaDedTestWaitIdle(connection->LoginHandle(), kWaitMs), 1);
  }
  // Drops the events the login posted, so a later WaitEvent never matches on them.
  control->TakeEvents();
  return id;
}

void PlaybackTest::CreatePlayback(const std::string& style) {
  // The style goes under Playback next to an empty Preview. The pump afterwards handles the
  // messages both requests posted before the test looks at panes.
  ASSERT_EQ(Send(R"({"MainType":62,"SubType":69,"Data":{"Preview":{},"Playback":)" + style + "}}"),
            "0");
  ASSERT_EQ(Send(R"({"MainType":32,"SubType":2})"), "0");
  kyplat::PumpUntilIdle();
}

std::string PlaybackTest::Playback(int subType, const std::string& data) {
  return Send("{\"MainType\":75,\"SubType\":" + std::to_string(subType) + ",\"Data\":" + data +
              "}");
}

std::string PlaybackTest::SearchDay(int deviceId, const std::string& channels,
                                    const std::string& more) {
  const std::string reply =
      Playback(13, "{\"ID\":" + std::to_string(deviceId) + ",\"RecordTime\":{" + DayFields() +
                       "},\"chnArr\":" + channels + more + "}");
  // The search is expected to be accepted at once. Its result arrives later as event 2/13, or as
  // "" on timeout.
  EXPECT_EQ(reply, "{\"Code\":0,\"Data\":\"null\"}\n");
  return WaitEvent(2, 13);
}

std::string PlaybackTest::WaitEvent(int mainType, int subType) {
  // The MainType and SubType keys end the serialised event, so the match is made on this closing
  // text.
  const std::string envelope =
      "\"MainType\":" + std::to_string(mainType) + ",\"SubType\":" + std::to_string(subType) + "}";
  // The answers come from the device's threads as posted messages: pump
  // until the event is there (the deadline is only reached when broken).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  for (;;) {
    for (std::string& event : control->TakeEvents()) {
      const bool match = event.find(envelope) != std::string::npos;
      fired.push_back(std::move(event));
      if (match) return fired.back();
    }
    // Past kWaitMs without a match, the answer is "".
    if (std::chrono::steady_clock::now() > deadline) return "";
    std::this_thread::yield();
  }
}

std::string PlaybackTest::Start(int deviceId, const std::string& panes, int hour, int minute,
                                int second, const std::string& more) {
  return Playback(76, "{\"ID\":" + std::to_string(deviceId) + ",\"chnArr\":" + panes +
                          ",\"date\":{" + DayFields(hour, minute, second) + "}" + more + "}");
}

// Builds the channel list 0 to panes-1, so 3 panes give "[0,1,2]". Only pane 0 is then played: 3
// frames and 200 ms of clock.
int PlaybackTest::PlayAllFromTen(int panes) {
  const int id = Login();
  CreatePlayback("{\"videoNums\":" + std::to_string(panes) + "}");
  std::string channels = "[0";
  for (int i = 1; i < panes; ++i) channels += "," + std::to_string(i);
  channels += "]";
  EXPECT_NE(SearchDay(id, channels), "");
  EXPECT_EQ(Start(id, channels, 10, 0, 0).find("\"Code\":3"), std::string::npos);
  Play(0, 3, 200);
  return id;
}

void PlaybackTest::Play(size_t pane, int frames, unsigned ms) {
  CBasicVideoDlg& p = Pane(pane);
  ASSERT_TRUE(p.HasStream()) << pane;
  kyplat::PumpUntilIdle();
  if (frames > 0) {
    // Steps the pane's record-play stream and waits until the device side is idle.
    ASSERT_EQ(DaDedTestStepStreams(p.RecordPlayHandle(), frames), 1);
    ASSERT_EQ(DaDedTestWaitIdle(p.RecordPlayHandle(), kWaitMs), 1);
  }
  // The player's clock takes the time of the frames that came first, then
  // moves on.
  ASSERT_EQ(VaVediTestWaitCaughtUp(p.PlayInstance(), kWaitMs), 1);
  // In slices, as a real clock moves: frames a whole second behind the
  // clock would read as a jump back to an earlier position.
  for (unsigned done = 0; done < ms; done += 40) {
    VaVediTestAdvanceClock(std::min(40u, ms - done));
    ASSERT_EQ(VaVediTestWaitCaughtUp(p.PlayInstance(), kWaitMs), 1);
  }
  kyplat::PumpUntilIdle();
}

std::string PlaybackTest::PlayedTime(int pane) {
  // SubType 83 asks for the time played so far on the given pane.
  return Playback(83, "{\"Channel\":" + std::to_string(pane) + "}");
}

VaVediTestInstanceInfo PlaybackTest::InfoOf(size_t pane) {
  VaVediTestInstanceInfo info{};
  // Reads the pane's player instance as it is now. A failed read leaves the zeroed info and marks
  // the test failed.
  EXPECT_EQ(VaVediTestGetInstanceInfo(Pane(pane).PlayInstance(), &info), 1);
  return info;
}

}  // namespace playback_test
