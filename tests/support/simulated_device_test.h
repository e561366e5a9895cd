// Tests that log in through a control to the simulated device library.
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

#include "base/device_connection_table.h"
#include "platform/daded/DaDedTestControl.h"
#include "tests/support/control_test_support.h"

class SimulatedDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DaDedTestReset();
    ASSERT_NE(DaDedInit(), 0);
  }
  void TearDown() override {
    GetDeviceConnectionTable().Clear();
    DaDedRelease();
  }

  static constexpr char kDefaultLogin[] =
      R"({"MainType":3,"Data":{"IP":"127.0.0.1","Port":9000,"UserName":"admin","Password":"admin123","Lan":1}})";

  // The device id of a login reply, or -1.
  static int DeviceIdOf(const std::string& reply) {
    Json::Value root;
    if (!Json::Reader().parse(reply, root)) return -1;
    return root["Data"].isObject() ? root["Data"]["DeviceID"].asInt() : -1;
  }
  // Logs in (the default device unless another request is given), waits
  // until the device's answers were delivered and returns the device id.
  static int LoginAndWait(TestControl& control, const std::string& request = kDefaultLogin) {
    const int id = DeviceIdOf(control.Send(request));
    if (auto connection = GetDeviceConnectionTable().FindById(id)) {
      DaDedTestWaitIdle(connection->LoginHandle(), 5000);
    }
    return id;
  }
};
