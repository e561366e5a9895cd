// The network pages through a control against the default simulated device.
#include <gtest/gtest.h>

#include "tests/support/page_end_to_end_test.h"

namespace {

// Each case names the page to get and set, the type whose set count must grow, and one key whose
// value is replaced.
struct PageCase {
  int page;
  int type;  // the parameter type the set must reach
  const char* key;
  const char* value;  // JSON
};

class NetworkPagesEndToEndTest : public PageEndToEndTest {};

TEST_F(NetworkPagesEndToEndTest, EachPageGetsAndSetsTheDefaultDevice) {
  // Page 511 appears twice: its second case counts the set on type 600, so one page's set can land
  // on a type other than its own number.
  const PageCase cases[] = {
      {511, 511, "WebPort", "8080"},
      {511, 600, "Global_ipv6_addr", "\"2001:db8::7\""},
      {548, 548, "RtspUserName", "\"viewer\""},
      {512, 512, "HostName", "\"kysim2\""},
      {514, 514, "RecvEmail_0", "\"ops@example.com\""},
      {813, 813, "SMTP", "\"mail.example.com\""},
      {547, 547, "FilterSwitch", "0"},
      {809, 809, "FilterMode", "2"},
      {549, 549, "FilePath", "\"/kysim/up\""},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.page);
    Json::Value object = GetAll(c.page);
    ASSERT_TRUE(object.isObject());
    ASSERT_TRUE(object.isMember(c.key));
    // The count is read just before the set, so the check below needs exactly one new device set
    // per case, whatever earlier cases sent.
    const uint32_t before = DeviceSetCount(c.type);
    object[c.key] = param_test::Parse(c.value);
    EXPECT_EQ(SetAll(c.page, object), 1);
    EXPECT_EQ(DeviceSetCount(c.type), before + 1);
    // A fresh get must give back the same parsed JSON value that was set.
    EXPECT_EQ(GetAll(c.page)[c.key], param_test::Parse(c.value));
  }
}

TEST_F(NetworkPagesEndToEndTest, SetWithoutParamIsRefused) {
  for (int page : {511, 548, 512, 514, 813, 547, 809, 549}) {
    SCOPED_TRACE(page);
    // The get comes first, so the refusal below cannot come from a set made before any get.
    GetAll(page);
    Post(page, 1, 2000);
    const Json::Value event = Event();
    // A refused post shows as result 0 under the event's Data.ParamData.
    EXPECT_EQ(event["Data"]["ParamData"]["result"].asInt(), 0);
  }
}

}  // namespace
