// Soak runs of the device services: what a page does over and over (logging
// in and out, asking for a test again) must leave the process as it found it:
// no thread and no memory kept per round. Each round waits for the library, so
// the figures are exact counts, not timings.
#include <gtest/gtest.h>
#include <json/json.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/daded/DaDedTestControl.h"
#include "platform/win/win32.h"
#include "tests/support/heap_in_use.h"
#include "tests/support/simulated_device_test.h"

namespace {

constexpr unsigned kSoakWaitMs = 20000;  // a guard against a hang, not a speed goal

// The device library's threads alive now.
int LibraryThreads() {
  int count = 0;
  while (DaDedTestWaitThreads(count, 0) != 1) ++count;
  return count;
}

std::vector<Json::Value> EventsOf(TestControl& control, int mainType) {
  std::vector<Json::Value> out;
  for (const std::string& text : control.TakeEvents()) {
    Json::Value event;
    if (Json::Reader().parse(text, event) && event["MainType"].asInt() == mainType) {
      out.push_back(event);
    }
  }
  return out;
}

using SoakTest = SimulatedDeviceTest;

// The fault this guards against: every login and logout kept about 1.8 KB
// until the process ended.
TEST_F(SoakTest, LoginLogoutCyclesReturnTheirMemory) {
  // As in the page's process, which never uses the test control.
  DaDedTestKeepCallLog(0);
  TestControl control(320, 240);
  auto cycle = [&control] {
    const int id = LoginAndWait(control);
    ASSERT_GT(id, 0);
    ASSERT_EQ(control.Send("{\"MainType\":46,\"Data\":{\"ID\":" + std::to_string(id) + "}}"), "0");
    control.TakeEvents();
  };
  auto settled = [] {
    EXPECT_EQ(DaDedTestWaitThreads(0, kSoakWaitMs), 1);
    kyplat::PumpUntilIdle();
    return HeapInUse();
  };
  // The first rounds fill what is made once (tables, caches).
  for (int i = 0; i < 10; ++i) ASSERT_NO_FATAL_FAILURE(cycle());
  const size_t before = settled();
  for (int i = 0; i < 100; ++i) ASSERT_NO_FATAL_FAILURE(cycle());
  const size_t after = settled();
  EXPECT_LT(after, before + 16 * 1024) << before << " -> " << after;
}

// The fault this guards against: each e-mail test kept a thread of the device
// library until logout, however often the page asked again.
TEST_F(SoakTest, RetriedEmailTestsKeepNoThreads) {
  DaDedTestSetRemoteTestManualPacing(1);
  TestControl control(320, 240);
  const int id = LoginAndWait(control);
  ASSERT_GT(id, 0);
  control.TakeEvents();
  const int before = LibraryThreads();
  const std::string data = "\"Data\":{\"ID\":" + std::to_string(id) +
                           ",\"RemoteTestData\":{\"SMTP\":\"smtp.example.com\","
                           "\"RecvEmail\":\"me@example.com\"}}";
  constexpr int kTests = 60;
  for (int i = 0; i < kTests; ++i) {
    ASSERT_EQ(control.Send("{\"MainType\":41,\"SubType\":301," + data + "}"), "1");
    // Every other test answers before the page asks again; the others are
    // asked again while they run.
    if (i % 2 == 1) {
      const DaDedHandle test = DaDedTestLastRemoteTest();
      ASSERT_EQ(DaDedTestStepRemoteTests(test), 1);
      ASSERT_EQ(DaDedTestWaitIdle(test, kSoakWaitMs), 1);
    }
  }
  EXPECT_EQ(DaDedTestWaitThreads(before + 1, kSoakWaitMs), 1);
  ASSERT_EQ(control.Send("{\"MainType\":41,\"SubType\":412," + data + "}"), "1");
  const DaDedHandle stop = DaDedTestLastRemoteTest();
  ASSERT_EQ(DaDedTestStepRemoteTests(stop), 1);
  ASSERT_EQ(DaDedTestWaitIdle(stop, kSoakWaitMs), 1);
  EXPECT_EQ(DaDedTestWaitThreads(before, kSoakWaitMs), 1);
  EXPECT_EQ(DaDedTestOpenRemoteTestCount(), 0);
  // The tests that answered reached the page, and so did the stop.
  int answers = 0;
  int stops = 0;
  for (const Json::Value& event : EventsOf(control, 7)) {
    answers += event["SubType"].asInt() == 301 ? 1 : 0;
    stops += event["SubType"].asInt() == 412 ? 1 : 0;
  }
  EXPECT_EQ(answers, kTests / 2);
  EXPECT_EQ(stops, 1);
}

}  // namespace
