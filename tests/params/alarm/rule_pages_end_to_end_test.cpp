// The analytics rule pages and the display options page through a control,
// as the web page drives them: MainType 33 requests against the built-in
// simulated device, answered as MainType 5 events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/device_connection.h"
#include "base/device_connection_table.h"
#include "params/core/param_json.h"
#include "params/core/param_manager.h"
#include "platform/daded/DaDedTestControl.h"
#include "tests/support/control_test_support.h"
#include "tests/support/page_end_to_end_test.h"

namespace {

using param_test::Parse;

using RulePagesEndToEndTest = PageEndToEndTest;

// Joins an entry's four coordinates as "x1,y1,x2,y2" so that a failed line check prints one
// readable value.
std::string Line(const Json::Value& entry) {
  return std::to_string(entry["x1"].asInt()) + "," + std::to_string(entry["y1"].asInt()) + "," +
         std::to_string(entry["x2"].asInt()) + "," + std::to_string(entry["y2"].asInt());
}

// The values are those the built-in simulated device starts with; each page answers eight
// channels.
TEST_F(RulePagesEndToEndTest, GetsAnswerTheDevicesRules) {
  const Json::Value human = GetAll(705);
  ASSERT_EQ(human.size(), 8u);
  EXPECT_EQ(human[7]["ch"].asInt(), 7);
  EXPECT_EQ(human[0]["Sensitive"].asInt(), 3);
  EXPECT_EQ(human[0]["RecordDelayTime"].asInt(), 30);
  EXPECT_EQ(human[0]["RuleRect"].size(), 32u);
  EXPECT_EQ(Line(human[0]["RuleRect"][0]), "100,80,600,500");
  EXPECT_EQ(Line(human[0]["RuleRect"][1]), "0,0,0,0");  // x1 -1: an unset entry
  EXPECT_EQ(human[1]["Sensitive"].asInt(), 2);

  const Json::Value face = GetAll(706);
  ASSERT_EQ(face.size(), 8u);
  EXPECT_EQ(Line(face[0]["RuleRect"][0]), "200,100,500,450");

  const Json::Value counting = GetAll(707);
  ASSERT_EQ(counting.size(), 8u);
  EXPECT_EQ(counting[0]["RuleTypeAdd"].asInt(), 2);
  EXPECT_EQ(Line(counting[0]["RuleLine"][0]), "0,288,704,288");

  const Json::Value line = GetAll(566);
  ASSERT_EQ(line.size(), 8u);
  // "AIChannel" reads as a signed byte, so -1 is answered rather than 255.
  EXPECT_EQ(line[0]["AIChannel"].asInt(), -1);
  EXPECT_EQ(line[0]["LineTwoWay"].asInt(), 1);
  EXPECT_EQ(Line(line[0]["RuleLine"][1]), "352,0,352,576");

  const Json::Value zone = GetAll(703);
  ASSERT_EQ(zone.size(), 8u);
  EXPECT_EQ(zone[0]["NewRuleType"].asInt(), 2);
  EXPECT_EQ(Line(zone[0]["RuleLine"][3]), "100,500,100,100");

  const Json::Value goods = GetAll(568);
  ASSERT_EQ(goods.size(), 8u);
  EXPECT_EQ(goods[0]["DetonateTime"].asInt(), 30);
  EXPECT_EQ(goods[0]["RuleRectEnable"][0].asInt(), 1);
  EXPECT_EQ(Line(goods[0]["RuleRect"][1]), "0,20,30,0");  // each negative value alone
  EXPECT_EQ(goods[5]["DetonateTime"].asInt(), 10);

  const Json::Value display = GetAll(708);
  ASSERT_EQ(display.size(), 8u);
  EXPECT_EQ(display[0]["InCountDisplay"].asUInt(), 120u);
  EXPECT_EQ(display[0]["OutCountDisplay"].asUInt(), 95u);
  EXPECT_EQ(display[0]["SceneDisplay"].asInt(), 2);
  EXPECT_EQ(GetAll(708, 1200), display);  // no defaults of its own

  // The defaults request reads the device's default records: the same sensitivity, but the first
  // rule entry unset.
  const Json::Value defaults = GetAll(705, 1200);
  ASSERT_EQ(defaults.size(), 8u);
  EXPECT_EQ(defaults[0]["Sensitive"].asInt(), 3);
  EXPECT_EQ(Line(defaults[0]["RuleRect"][0]), "0,0,0,0");
}

// Edits a scalar, a line and one matrix entry on record 2 of each rule page. Reading the whole
// array back shows that the set changed only those values and resent every other record unchanged.
TEST_F(RulePagesEndToEndTest, AnEditedRuleIsReadBackChanged) {
  const struct {
    int page;
    const char* linesKey;
  } pages[] = {{705, "RuleRect"}, {706, "RuleRect"}, {707, "RuleLine"},
               {566, "RuleLine"}, {703, "RuleLine"}, {568, "RuleRect"}};
  for (const auto& p : pages) {
    SCOPED_TRACE(p.page);
    Json::Value all = GetAll(p.page);
    ASSERT_EQ(all.size(), 8u);
    all[2]["Sensitive"] = 5;
    all[2][p.linesKey][0] = Parse(R"({"x1":10,"y1":20,"x2":694,"y2":556})");
    all[2]["AlarmOutManagerEx"][1][31] = 1;
    EXPECT_EQ(SetAll(p.page, all), 1);
    EXPECT_EQ(GetAll(p.page), all);  // nothing else changed
  }
}

TEST_F(RulePagesEndToEndTest, RefusedSetsLeaveTheDeviceAlone) {
  Json::Value all = GetAll(566);
  // The matrix reads as unsigned, so -1 refuses the whole set and nothing reaches the device.
  all[0]["AlarmOutManagerEx"][0][0] = -1;
  EXPECT_EQ(SetAll(566, all), 0);
  EXPECT_EQ(DeviceSetCount(566), 0u);

  Json::Value display = GetAll(708);
  display[0]["SceneDisplay"] = 9;
  EXPECT_EQ(SetAll(708, display), 1);  // read only: answered, never sent
  EXPECT_EQ(DeviceSetCount(708), 0u);
  // The device keeps 2, so the next get answers 2, not the 9 that was set.
  EXPECT_EQ(GetAll(708)[0]["SceneDisplay"].asInt(), 2);
}

}  // namespace
