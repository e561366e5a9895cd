// A control logged in to the simulated device, both libraries started, talk
// audio paced by the test.
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <string>

#include "base/device_connection_table.h"
#include "platform/daded/DaDedTestControl.h"
#include "platform/vavedi/VaVediTestControl.h"
#include "tests/support/logged_in_control_test.h"

// Fixture for talk tests. The base logs a control in with the player and test-paced talk enabled.
// SetUp then takes this device's connection from the table and clears both libraries' call logs,
// so each test sees only its own calls.
class TalkTest : public LoggedInControlTest {
 protected:
  TalkTest() : LoggedInControlTest({.player = true, .talkPacing = true}) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LoggedInControlTest::SetUp());
    connection = GetDeviceConnectionTable().FindById(deviceId);
    ASSERT_TRUE(connection);
    DaDedTestClearCalls();
    VaVediTestClearCalls();
  }
  void TearDown() override {
    // Drops the test's reference to the connection before the base tears down, so that reference
    // does not keep the connection alive through teardown.
    connection.reset();
    LoggedInControlTest::TearDown();
  }
  std::string Talk(int subType, const std::string& data) {
    return control->Send(R"({"MainType":101,"SubType":)" + std::to_string(subType) + R"(,"Data":)" +
                         data + "}");
  }
  // An id below 0 stands for the fixture's deviceId. For example, Switch(1) sends SubType 0 with
  // {"ID":deviceId,"Switch":1}.
  std::string Switch(int on, int id = -1) {
    return Talk(0, R"({"ID":)" + std::to_string(id < 0 ? deviceId : id) + R"(,"Switch":)" +
                       std::to_string(on) + "}");
  }
  // Position of a call in the log both libraries share; 0 when absent.
  static uint64_t Seq(const char* function, bool daded, int index = -1) {
    if (daded) {
      DaDedTestCall call{};
      // The same 0 means "absent" for both libraries, so callers must check for non-zero before
      // comparing two positions.
      return DaDedTestGetCall(function, index, &call) ? call.sequence : 0;
    }
    VaVediTestCall call{};
    return VaVediTestGetCall(function, index, &call) ? call.sequence : 0;
  }

  // Replies are compared as whole strings, including the trailing newline.
  static constexpr char kCode0[] = "{\"Code\":0,\"Data\":\"null\"}\n";
  static constexpr char kCode3[] = "{\"Code\":3,\"Data\":\"null\"}\n";

  std::shared_ptr<CDeviceConnection> connection;
};
