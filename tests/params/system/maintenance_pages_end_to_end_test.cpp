// The time, maintenance, restore, PTZ, cloud, HTTPS, report and protocol pages through a control
// against the default simulated device.
#include <gtest/gtest.h>

#include <tuple>

#include "tests/support/page_end_to_end_test.h"

namespace {

class SystemPages2EndToEndTest : public PageEndToEndTest {};

TEST_F(SystemPages2EndToEndTest, BlockPagesGetAndSetTheDefaultDevice) {
  struct Case {
    int page;
    const char* key;
    const char* value;  // JSON
  };
  const Case cases[] = {
      {524, "NtpServAddr", "\"ntp.example.org\""},
      {525, "IRLed", "0"},
      {563, "DriveName", "\"Drive2\""},
      {810, "ReportIpAddr1", "\"report2.example.com\""},
      {827, "HttpsEnable", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    Json::Value object = GetAll(c.page);
    ASSERT_TRUE(object.isObject());
    ASSERT_TRUE(object.isMember(c.key));
    const uint32_t before = DeviceSetCount(c.page);
    object[c.key] = param_test::Parse(c.value);
    EXPECT_EQ(SetAll(c.page, object), 1);
    EXPECT_EQ(DeviceSetCount(c.page), before + 1);
    EXPECT_EQ(GetAll(c.page)[c.key], param_test::Parse(c.value));
  }
  EXPECT_EQ(GetAll(524)["DSTSet"]["Year"].asInt(), 2026);
}

TEST_F(SystemPages2EndToEndTest, ListPagesAndRestore) {
  Json::Value list = GetAll(510);
  ASSERT_TRUE(list.isArray());
  ASSERT_EQ(list.size(), 8u);
  list[1]["Protocol"] = 6;
  EXPECT_EQ(SetAll(510, list), 1);
  EXPECT_EQ(GetAll(510)[1]["Protocol"].asInt(), 6);

  const Json::Value tours = GetAll(510, 2);  // one channel's tours
  ASSERT_TRUE(tours.isObject());
  EXPECT_EQ(tours["Tour"][0][0]["delay"].asInt(), 10);

  for (const auto& [page, key, value] :
       {std::tuple{805, "DriveName", "\"cloud1\""}, std::tuple{589, "ProtocolName", "\"RTMP\""}}) {
    SCOPED_TRACE(page);
    Json::Value all = GetAll(page);
    ASSERT_TRUE(all.isArray());
    ASSERT_GT(all.size(), 1u);
    all[1][key] = param_test::Parse(value);
    EXPECT_EQ(SetAll(page, all), 1);
    EXPECT_EQ(GetAll(page)[1][key], param_test::Parse(value));
  }

  EXPECT_EQ(SetAll(521, param_test::Parse(R"({"NetworkSet_flag":1})")), 1);
  EXPECT_EQ(DeviceSetCount(521), 1u);
  Post(521, 1, 2000);  // no "Param"
  EXPECT_EQ(Event()["Data"]["ParamData"]["result"].asInt(), 0);
}

}  // namespace
