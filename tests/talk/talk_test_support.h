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
#include "tests/control/control_test_support.h"

class TalkTest : public ::testing::Test {
 protected:
  // Both libraries' test state is reset before they start, pacing is made manual before the login,
  // and events and call logs are cleared after it, so each test sees only what it causes.
  void SetUp() override {
    DaDedTestReset();
    VaVediTestReset();
    ASSERT_EQ(VaVediInitPlayLib(0, 0, "/tmp/"), 0);
    ASSERT_NE(DaDedInit(), 0);
    DaDedTestSetTalkManualPacing(1);
    VaVediTestSetTalkManualPacing(1);
    control = std::make_unique<TestControl>();
    deviceId = Login(*control);
    ASSERT_GT(deviceId, 0);
    connection = GetDeviceConnectionTable().FindById(deviceId);
    ASSERT_TRUE(connection);
    control->TakeEvents();
    DaDedTestClearCalls();
    VaVediTestClearCalls();
  }
  // The connection and control are dropped before the table is cleared and the libraries released.
  void TearDown() override {
    connection.reset();
    control.reset();
    GetDeviceConnectionTable().Clear();
    DaDedRelease();
    VaVediDeinitPlayLib();
    DaDedTestReset();
    VaVediTestReset();
  }

  // Answers -1 when the reply is not JSON or has no Data object; an id missing from the table is
  // still returned, but without waiting for its handle to go idle.
  static int Login(TestControl& c) {
    Json::Value root;
    const std::string reply = c.Send(
        R"({"MainType":3,"Data":{"IP":"127.0.0.1","Port":9000,"UserName":"admin","Password":"admin123","Lan":1}})");
    if (!Json::Reader().parse(reply, root) || !root["Data"].isObject()) return -1;
    const int id = root["Data"]["DeviceID"].asInt();
    if (auto found = GetDeviceConnectionTable().FindById(id)) {
      DaDedTestWaitIdle(found->LoginHandle(), 5000);
    }
    return id;
  }
  // The data is spliced in as raw JSON, not quoted.
  std::string Talk(int subType, const std::string& data) {
    return control->Send(R"({"MainType":101,"SubType":)" + std::to_string(subType) + R"(,"Data":)" +
                         data + "}");
  }
  // Switch(1) sends {"MainType":101,"SubType":0,"Data":{"ID":<deviceId>,"Switch":1}}; a negative
  // id means the fixture's own device.
  std::string Switch(int on, int id = -1) {
    return Talk(0, R"({"ID":)" + std::to_string(id < 0 ? deviceId : id) + R"(,"Switch":)" +
                       std::to_string(on) + "}");
  }
  // Position of a call in the log both libraries share; 0 when absent.
  static uint64_t Seq(const char* function, bool daded, int index = -1) {
    if (daded) {
      DaDedTestCall call{};
      return DaDedTestGetCall(function, index, &call) ? call.sequence : 0;
    }
    VaVediTestCall call{};
    return VaVediTestGetCall(function, index, &call) ? call.sequence : 0;
  }

  // Whole replies as the control sends them, each ending in a newline.
  static constexpr char kCode0[] = "{\"Code\":0,\"Data\":\"null\"}\n";
  static constexpr char kCode3[] = "{\"Code\":3,\"Data\":\"null\"}\n";

  std::unique_ptr<TestControl> control;
  int deviceId = 0;
  std::shared_ptr<CDeviceConnection> connection;
};
