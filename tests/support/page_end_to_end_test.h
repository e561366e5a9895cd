// Parameter pages through a control, as the web page drives them: a login to
// the built-in simulated device, MainType 33 requests, MainType 5 events.
#pragma once

#include <json/json.h>

#include <string>
#include <vector>

#include "params/core/param_json.h"
#include "params/core/param_manager.h"
#include "tests/support/logged_in_control_test.h"
#include "tests/support/param_test_support.h"

class PageEndToEndTest : public LoggedInControlTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LoggedInControlTest::SetUp());
    ASSERT_NE((*control)->Params()->CurrentConnection(), nullptr);
  }

  void Post(int page, int type, int subType, const std::string& param = "") {
    std::string data = "{\"Page\":" + std::to_string(page) + ",\"Type\":" + std::to_string(type) +
                       ",\"SubType\":" + std::to_string(subType);
    if (!param.empty()) data += ",\"Param\":" + param;
    ASSERT_EQ(control->Send("{\"MainType\":33,\"Data\":" + data + "}}"), "0");
  }
  // The events of everything posted so far.
  std::vector<Json::Value> Events() {
    EXPECT_TRUE((*control)->Params()->WaitIdle(param_test::kWait));
    std::vector<Json::Value> out;
    for (const std::string& e : control->TakeEvents()) out.push_back(param_test::Parse(e));
    return out;
  }
  // The one event of what was posted.
  Json::Value Event() {
    const std::vector<Json::Value> events = Events();
    EXPECT_EQ(events.size(), 1u);
    if (events.empty()) return Json::Value();
    EXPECT_EQ(events[0]["MainType"].asInt(), 5);
    return events[0];
  }
  Json::Value GetAll(int page, int operation = 1000) {
    Post(page, 0, operation);
    const Json::Value event = Event();
    EXPECT_EQ(event["SubType"].asInt(), 34);
    return event["Data"]["ParamData"];
  }
  int SetAll(int page, const Json::Value& param) {
    Post(page, 1, 2000, WriteParamJson(param));
    const Json::Value event = Event();
    EXPECT_EQ(event["SubType"].asInt(), 35);
    return event.isObject() ? event["Data"]["ParamData"]["result"].asInt() : -1;
  }
  // How many sets of a parameter type the default device received.
  static uint32_t DeviceSetCount(int type) {
    DaDedTestParamRecords info{};
    if (DaDedTestGetParamRecords("default", type, 0, &info, nullptr, 0, nullptr, 0) != 1) return 0;
    return info.setCount;
  }
};
