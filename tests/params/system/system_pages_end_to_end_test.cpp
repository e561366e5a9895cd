// The SNMP, user, device information, system ID and disk pages through a
// control against the default simulated device.
#include <gtest/gtest.h>

#include "tests/support/page_end_to_end_test.h"

namespace {

// Adds to the shared end-to-end fixture a read that sends a JSON parameter with the request and
// unpacks the reply event.
class SystemPagesEndToEndTest : public PageEndToEndTest {
 protected:
  // Posts the parameter text for the page with 900 as its third argument and takes the next event.
  // It expects that event's SubType to be 34 and returns only Data.ParamData, so callers index the
  // page's fields directly.
  Json::Value GetByJson(int page, const std::string& param) {
    Post(page, 0, 900, param);
    const Json::Value event = Event();
    EXPECT_EQ(event["SubType"].asInt(), 34);
    return event["Data"]["ParamData"];
  }
};

TEST_F(SystemPagesEndToEndTest, ObjectPagesGetAndSet) {
  struct Case {
    int page;
    const char* key;
    const char* value;
  };
  // Values are JSON text: the community string keeps its quotes and parses to a string, while the
  // system ID parses to a number.
  const Case cases[] = {{825, "readcommunity", "\"kycomm\""}, {558, "systemID", "2024"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    Json::Value object = GetAll(c.page);
    ASSERT_TRUE(object.isMember(c.key));
    // The count taken before the set shows that one accepted set makes exactly one write to the
    // device.
    const uint32_t before = DeviceSetCount(c.page);
    object[c.key] = param_test::Parse(c.value);
    EXPECT_EQ(SetAll(c.page, object), 1);
    EXPECT_EQ(DeviceSetCount(c.page), before + 1);
    EXPECT_EQ(GetAll(c.page)[c.key], param_test::Parse(c.value));
  }
}

TEST_F(SystemPagesEndToEndTest, DeviceInformationRenamesTheDevice) {
  // With bQuerySecondParam true, the reply holds the name, gateway and P2P switch that the default
  // simulated device reports.
  const Json::Value info = GetByJson(502, R"({"bQuerySecondParam":true})");
  EXPECT_EQ(info["DeviceName"].asString(), "KySim NVR");
  EXPECT_EQ(info["GateWay"].asString(), "192.168.001.001");
  EXPECT_EQ(info["P2PSwitch"].asInt(), 1);
  // Only two fields are sent, and the second read shows both changed.
  EXPECT_EQ(SetAll(502, param_test::Parse(R"({"DeviceName":"Front desk","P2PSwitch":0})")), 1);
  const Json::Value again = GetByJson(502, R"({"bQuerySecondParam":true})");
  EXPECT_EQ(again["DeviceName"].asString(), "Front desk");
  EXPECT_EQ(again["P2PSwitch"].asInt(), 0);
}

TEST_F(SystemPagesEndToEndTest, UsersAndDisks) {
  Json::Value users = GetAll(505);
  ASSERT_EQ(users.size(), 2u);
  EXPECT_EQ(users[0]["UserName"].asString(), "admin");
  users[1]["UserName"] = "visitor";
  EXPECT_EQ(SetAll(505, users), 1);
  EXPECT_EQ(GetAll(505)[1]["UserName"].asString(), "visitor");

  // The synchronous save changes the first user's password.
  ASSERT_EQ(control->Send(R"({"MainType":106,"Data":{"saveType":800,"nPage":505,"pswVal":"n3w"}})"),
            R"({"Code":0,"Data":"null"})"
            "\n");
  // A plain read of the user page afterwards shows the saved password in the first user's
  // c32Password.
  EXPECT_EQ(GetAll(505)[0]["c32Password"].asString(), "n3w");

  // The default device has one disk; its OverWrite flag is cleared, written back and read again.
  Json::Value disks = GetAll(503);
  ASSERT_EQ(disks.size(), 1u);
  EXPECT_EQ(disks[0]["HddTotalSize"].asUInt(), 1048576u);
  disks[0]["OverWrite"] = 0;
  EXPECT_EQ(SetAll(503, disks), 1);
  EXPECT_EQ(GetAll(503)[0]["OverWrite"].asInt(), 0);
}

}  // namespace
