// Logging in to simulated devices through a control: the report
// subscriptions by device class, the login reply's device information and
// the device reports that follow, all on the simulated library's threads.
#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/device_connection_table.h"
#include "platform/daded/DaDedTestControl.h"
#include "tests/support/simulated_device_test.h"

namespace {

// Upper bound in milliseconds for DaDedTestWaitIdle. A device still busy after this fails the
// check in Settle.
constexpr unsigned kReportWaitMs = 10000;

// A text that is not JSON fails the test but still adds a null value, so the indexes of events
// stay aligned with the texts.
std::vector<Json::Value> Parse(const std::vector<std::string>& texts) {
  std::vector<Json::Value> events;
  for (const auto& text : texts) {
    Json::Value event;
    EXPECT_TRUE(Json::Reader().parse(text, event)) << text;
    events.push_back(event);
  }
  return events;
}

// A missing SubType reads as 0 through asInt.
std::vector<int> SubTypes(const std::vector<Json::Value>& events) {
  std::vector<int> types;
  for (const auto& e : events) types.push_back(e["SubType"].asInt());
  return types;
}

class DeviceReportsLogin : public SimulatedDeviceTest {
 protected:
  // Registers a simulated device profile. When the profile is rejected, the error buffer gets the
  // library's reason, which is printed with the failure.
  static void AddProfile(const std::string& json) {
    char error[256] = {};
    ASSERT_EQ(DaDedTestAddProfile(json.c_str(), error, sizeof error), 1) << error;
  }

  // Logs in and returns the login handle once the device has gone quiet.
  static DaDedHandle LogIn(TestControl& control, const std::string& address, int port,
                           const std::string& user, const std::string& password) {
    // The login request is built as text with the address, port, user and password spliced in.
    // LoginAndWait answers the device id, which is then looked up in the connection table.
    const int id =
        LoginAndWait(control, R"({"MainType":3,"Data":{"IP":")" + address + R"(","Port":)" +
                                  std::to_string(port) + R"(,"UserName":")" + user +
                                  R"(","Password":")" + password + R"(","Lan":1}})");
    auto connection = GetDeviceConnectionTable().FindById(id);
    // A login with no connection yields 0, which the tests reject with ASSERT_NE.
    return connection ? connection->LoginHandle() : 0;
  }

  static std::vector<Json::Value> Settle(TestControl& control, DaDedHandle handle) {
    // Waits until the simulated device is idle before reading the events. This way the reports it
    // sends in answer to subscriptions are included.
    EXPECT_EQ(DaDedTestWaitIdle(handle, kReportWaitMs), 1);
    return Parse(control.TakeEvents());
  }

  // The reports the control asked this login for, in order.
  static std::vector<int> Subscriptions(DaDedHandle handle) {
    std::vector<int> reports;
    // Looks at every recorded DaDedSimpleCmd but keeps only calls on this login's handle whose
    // record is at least 8 bytes. It copies at most the request struct's size, so a short record
    // cannot be read past its end. Every kept call must be command 890 with no payload.
    for (int i = 0; i < DaDedTestCallCount("DaDedSimpleCmd"); ++i) {
      DaDedTestCall call{};
      if (DaDedTestGetCall("DaDedSimpleCmd", i, &call) != 1) continue;
      if (call.args[0] != static_cast<int64_t>(handle) || call.recordSize < 8) continue;
      DaDedSimpleCmdRequest cmd{};
      std::memcpy(&cmd, call.record, std::min<size_t>(call.recordSize, sizeof cmd));
      EXPECT_EQ(cmd.mainCmd, 890u);
      EXPECT_EQ(cmd.payloadLength, 0u);
      reports.push_back(static_cast<int>(cmd.subCmd));
    }
    return reports;
  }
};

TEST_F(DeviceReportsLogin, SubscriptionsFollowTheDeviceClassAndTheAnalyticsFlag) {
  struct Case {
    const char* highType;
    int analytics;
    std::vector<int> reports;
  };
  // HighType is sent as hex text. Classes 0x0300, 0x0600 and 0xF3FF ask for 611 and then 610,
  // class 0x0400 asks only for 610, and class 0x0500 asks for nothing. The analytics flag appends
  // 612 and 613 to whatever the class asks for.
  const Case cases[] = {
      {"0x0300", 0, {611, 610}},
      {"0x0400", 0, {610}},
      {"0x0500", 0, {}},
      {"0x0600", 0, {611, 610}},
      {"0xF3FF", 0, {611, 610}},
      {"0x0000", 1, {612, 613}},
      {"0x0400", 1, {610, 612, 613}},
      {"0x0600", 1, {611, 610, 612, 613}},
  };
  TestControl control;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.highType) + " analytics " + std::to_string(c.analytics));
    const std::string address = "10.9.0." + std::to_string(++n);
    AddProfile(R"({"name":"dev)" + std::to_string(n) + R"(","address":")" + address +
               R"(","port":9000,"userName":"u","password":"p","deviceInfo":{"HighType":")" +
               c.highType + R"(","ChannelNum":2,"IntelligentAnalysis":)" +
               std::to_string(c.analytics) + "}}");
    const DaDedHandle handle = LogIn(control, address, 9000, "u", "p");
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(Subscriptions(handle), c.reports);
    // The login event first, then one event per report the device answered.
    std::vector<int> expected{101};
    expected.insert(expected.end(), c.reports.begin(), c.reports.end());
    EXPECT_EQ(SubTypes(Settle(control, handle)), expected);
  }
}

// Every key of the profile's device information comes back under
// "LoginRsp" with the profile's value; every other key is zero or empty.
void ExpectSameValues(const Json::Value& profile, const Json::Value& reply, const std::string& at) {
  // Walks the reply's keys, not the profile's, so a key the profile leaves out is compared with
  // null. For such a key, objects recurse into an empty object, arrays must have 8 elements
  // compared with 0, texts are compared with "" and numbers with 0.
  for (const auto& key : reply.getMemberNames()) {
    const Json::Value& got = reply[key];
    const Json::Value& want = profile[key];
    const std::string where = at + key;
    if (got.isObject()) {
      ExpectSameValues(want.isNull() ? Json::Value(Json::objectValue) : want, got, where + ".");
    } else if (got.isArray()) {
      ASSERT_EQ(got.size(), 8u) << where;
      for (Json::ArrayIndex i = 0; i < 8; ++i) {
        EXPECT_EQ(got[i].asUInt(), i < want.size() ? want[i].asUInt() : 0u) << where << i;
      }
    } else if (got.isString()) {
      EXPECT_EQ(got.asString(), want.isNull() ? "" : want.asString()) << where;
    } else {
      uint64_t value = 0;
      if (want.isString()) {
        // A number written as text in the profile is read with base 0, so "0x0300" becomes 768.
        value = std::stoull(want.asString(), nullptr, 0);
      } else if (!want.isNull()) {
        value = want.asUInt64();
      }
      EXPECT_EQ(got.asUInt64(), value) << where;
    }
  }
}

TEST_F(DeviceReportsLogin, DefaultDeviceLoginReplyAndStatusReports) {
  // The profile grows with every page the device holds: ask for its size first.
  const int size = DaDedTestGetProfileJson("default", nullptr, 0);
  ASSERT_GT(size, 0);
  // The buffer has room for the size plus a terminating zero. The second call must return the same
  // size, and the string is then trimmed back to it.
  std::string text(static_cast<size_t>(size) + 1, '\0');
  ASSERT_EQ(DaDedTestGetProfileJson("default", text.data(), static_cast<unsigned>(text.size())),
            size);
  text.resize(static_cast<size_t>(size));
  Json::Value profile;
  ASSERT_TRUE(Json::Reader().parse(text, profile));

  TestControl control;
  const DaDedHandle handle = LogIn(control, "127.0.0.1", 9000, "admin", "admin123");
  ASSERT_NE(handle, 0u);
  const auto events = Settle(control, handle);
  // The default device answers 611, 610, 612 and 613 after the login event 101, in the order the
  // subscriptions were sent.
  ASSERT_EQ(SubTypes(events), (std::vector<int>{101, 611, 610, 612, 613}));

  const Json::Value& login = events[0];
  EXPECT_EQ(login["MainType"].asInt(), 0);
  // Only the length of EncodePWD is checked: 172 characters.
  EXPECT_EQ(login["Data"]["EncodePWD"].asString().size(), 172u);
  const Json::Value& reply = login["Data"]["LoginRsp"];
  EXPECT_EQ(reply.size(), 108u);
  ExpectSameValues(profile["deviceInfo"], reply, "");
  EXPECT_EQ(reply["DevVer"].asString(), "V9.2.1.20240301");
  EXPECT_EQ(reply["UserSetRight"].asUInt(), 0xFFFFFFFFu);
  EXPECT_EQ(reply["autoFocus"]["maxZoomPosition"].asUInt(), 3000u);

  for (size_t i = 1; i < events.size(); ++i) EXPECT_EQ(events[i]["MainType"].asInt(), 3);
  const Json::Value& channels = events[1]["Data"];
  ASSERT_TRUE(channels.isArray());
  ASSERT_EQ(channels.size(), 8u);
  EXPECT_EQ(channels[0]["CurChnName"].asString(), "Front door");
  EXPECT_EQ(channels[1]["CurChnName"].asString(), "Yard");
  EXPECT_EQ(channels[1]["MDState"].asInt(), 1);
  EXPECT_EQ(channels[7]["CurChnName"].asString(), "CH8");
  EXPECT_EQ(channels[7]["CurChnState"].asInt(), 1);

  const Json::Value& status = events[2]["Data"];
  EXPECT_EQ(status["AlarmTime"].asString(), "2024-03-01-08-30-00");
  EXPECT_EQ(status["RecordEnable"].asUInt(), 255u);
  EXPECT_EQ(status["VLossStatus"].asUInt(), 128u);
  EXPECT_EQ(status["HddStatus"][0].asUInt(), 1u);
  EXPECT_EQ(status["OutputNum"][1].asUInt(), 1u);
  EXPECT_EQ(status["OldVer"], Json::Value(true));  // class 6
  EXPECT_TRUE(events[3]["Data"].isNull());
  EXPECT_TRUE(events[4]["Data"].isNull());
}

TEST_F(DeviceReportsLogin, InjectedReportsArriveInOrderAndChannelStatesAskForStatus) {
  TestControl control;
  const DaDedHandle handle = LogIn(control, "127.0.0.1", 9000, "admin", "admin123");
  ASSERT_NE(handle, 0u);
  Settle(control, handle);
  const int commandsBefore = DaDedTestCallCount("DaDedSimpleCmd");

  DaDedAlarmReportRecord states{};
  // Channel 0x3 marks channels 0 and 1, and status 0x2 sets only bit 1. The event therefore lists
  // channel 0 in state 0 and channel 1 in state 1.
  states.channel = 0x3;
  states.status = 0x2;
  ASSERT_EQ(DaDedTestInjectReport(handle, 189, &states, sizeof states), 1);
  auto events = Settle(control, handle);
  // The device answers the control's request with a fresh status report.
  ASSERT_EQ(SubTypes(events), (std::vector<int>{189, 610}));
  EXPECT_EQ(Json::FastWriter().write(events[0]["Data"]),
            "[{\"ch\":0,\"state\":0},{\"ch\":1,\"state\":1}]\n");
  // Exactly one more simple command goes out, and it is a 610 request.
  ASSERT_EQ(DaDedTestCallCount("DaDedSimpleCmd"), commandsBefore + 1);
  EXPECT_EQ(Subscriptions(handle).back(), 610);

  // Alarm 187 is dropped on a class-6 device; garbage channel reports stay
  // inside what was delivered.
  DaDedAlarmReportRecord alarm{};
  alarm.channel = 4;
  alarm.alarmType = 2;
  const std::vector<uint8_t> huge(10000, 0xFF);
  const uint8_t tiny[3] = {1, 1, 1};
  ASSERT_EQ(DaDedTestInjectReport(handle, 187, &alarm, sizeof alarm), 1);
  ASSERT_EQ(DaDedTestInjectReport(handle, 272, &alarm, sizeof alarm), 1);
  ASSERT_EQ(DaDedTestInjectReport(handle, 611, huge.data(), static_cast<unsigned>(huge.size())), 1);
  ASSERT_EQ(DaDedTestInjectReport(handle, 611, tiny, sizeof tiny), 1);
  // 65536 * 3 + 300 = 196908. The event comes back with SubType 300, the value's low 16 bits.
  ASSERT_EQ(DaDedTestInjectReport(handle, 65536 * 3 + 300, nullptr, 0), 1);
  events = Settle(control, handle);
  // Report 187 yields no event. The 10000-byte 611 report yields a single channel whose state is
  // -1, and the 3-byte one also yields a single channel.
  ASSERT_EQ(SubTypes(events), (std::vector<int>{272, 611, 611, 300}));
  EXPECT_EQ(events[0]["Data"]["Channel"].asUInt(), 4u);
  EXPECT_EQ(events[0]["Data"]["AlarmType"].asUInt(), 2u);
  EXPECT_EQ(events[1]["Data"].size(), 1u);
  EXPECT_EQ(events[1]["Data"][0]["CurChnState"].asInt(), -1);
  EXPECT_EQ(events[2]["Data"].size(), 1u);
  EXPECT_TRUE(events[3]["Data"].isNull());
}

}  // namespace
