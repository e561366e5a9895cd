// What no page text may do to a rule page: write past a field or past the
// cached records, or send anything when a value cannot be read; and the
// common refusals of a set.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "params/core/param_json.h"
#include "platform/daded/DaDedTestControl.h"
#include "tests/params/alarm/golden_rule_records.h"

namespace rule_test {
namespace {

using alarm_test::Numbers;

class RulePageFaultTest : public alarm_test::AlarmPageTest {
 protected:
  void SetUp() override {
    AlarmPageTest::SetUp();
    StartDevice(AllRuleRecords());
  }
  // The golden answer with the last record's `key` replaced by `value`.
  std::string EditLast(int page, const std::string& key, const std::string& value) {
    Json::Value all = GetJson(page);
    all[all.size() - 1][key] = alarm_test::Parse(value);
    return WriteParamJson(all);
  }
};

std::string Lines(int count, int v) {
  std::string out = "[";
  for (int j = 0; j < count; ++j) {
    if (j != 0) out += ",";
    const std::string n = std::to_string(v);
    out += "{\"x1\":" + n + ",\"y1\":" + n + ",\"x2\":" + n + ",\"y2\":" + n + "}";
  }
  return out + "]";
}

std::string Rows(int rows, int count, int v) {
  std::string out = "[";
  for (int r = 0; r < rows; ++r)
    out += (r != 0 ? "," : "") + Numbers({}, static_cast<size_t>(count), v);
  return out + "]";
}

// Each longer array on the last cached record, whose end is the end of the
// buffer: only the field's own entries change, the rest of the record (and
// the memory after it) stays.
TEST_F(RulePageFaultTest, LongerArraysWriteOnlyWhatFits) {
  for (int page : RulePages()) {
    const Layout& layout = LayoutOf(page);
    struct Case {
      std::string key, value;
      size_t at, bytes;
      uint8_t fill;
    };
    std::vector<Case> cases = {
        {layout.linesKey, Lines(40, 7), layout.linesAt, 256,
         7},  // 7 in the low byte, 0 in the high
        {"AlarmOutManager", Numbers({}, 10, 9), 12, 4, 9},
        {"RecordChannel_EX", Numbers({}, 12, 0x09090909), layout.exAt, 32, 9},
        {"AlarmOutManagerEx", Rows(5, 40, 9), layout.matrixAt, 96, 9},
    };
    if (layout.enablesAt != 0)
      cases.push_back({"RuleRectEnable", Numbers({}, 12, 9), layout.enablesAt, 8, 9});
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(page) + " " + c.key);
      ASSERT_EQ(Set(page, EditLast(page, c.key, c.value)), 1);
      const std::vector<Bytes> sent = LastSet(page);
      ASSERT_EQ(sent.size(), 4u);
      Rec expected = GoldenRuleRecord(layout, 3);
      if (c.key == layout.linesKey) {
        for (int j = 0; j < 32; ++j) PutLine(expected, layout, j, {7, 7, 7, 7});
      } else {
        expected.Fill(c.at, c.bytes, c.fill);
      }
      EXPECT_EQ(sent[3], expected.bytes());
      EXPECT_EQ(sent[2], Bytes(GoldenRuleRecord(layout, 2)));
      ASSERT_EQ(Set(page, GoldenRuleText(layout)), 1);  // back to golden for the next case
    }
  }
}

// A number that a field cannot take, or a value of the wrong JSON type,
// refuses the whole set: nothing is sent and the cached records stay as
// fetched, so a later set sends them unedited.
TEST_F(RulePageFaultTest, UnreadableValuesRefuseTheSet) {
  const char* kElements[] = {
      R"({"AlarmOutManagerEx":[[-1]]})",  // read as unsigned
      R"({"AlarmOutManagerEx":[[4294967296]]})",
      R"({"AlarmOutManagerEx":[5]})",
      R"({"AlarmOutManagerEx":{"0":[1]}})",
      R"({"ChnSwitch":"1"})",
      R"({"ChnSwitch":[1]})",
      R"({"ChnSwitch":2147483648})",  // beyond a signed reading
      R"({"RecordChannel":1e30})",
      R"({"RecordChannel":"all"})",
      R"({"AlarmOutManager":{"a":1}})",
      R"({"RecordChannel_EX":[{}]})",
      R"({"RuleRect":5,"RuleLine":5})",
      R"({"RuleRect":[5],"RuleLine":[5]})",
      R"({"RuleRect":[{"x1":"a"}],"RuleLine":[{"x1":"a"}]})",
      R"({"RuleRect":[{"x1":40000000000}],"RuleLine":[{"x1":40000000000}]})",
  };
  for (int page : RulePages()) {
    SCOPED_TRACE(page);
    ASSERT_NE(Get(page), "err");
    // The first element is good: a refusal must not keep its edit either.
    for (const char* element : kElements) {
      EXPECT_EQ(Set(page, std::string(R"([{"ChnSwitch":9},)") + element + "]"), 0) << element;
    }
    EXPECT_EQ(SetCount(page), 0u);
    ASSERT_EQ(Set(page, "[]"), 1);
    EXPECT_EQ(LastSet(page), GoldenRuleRecords(LayoutOf(page)));
  }
  // Enable bytes read signed: -1 stores 0xFF; a text refuses.
  ASSERT_NE(Get(kGoodsLost), "err");
  EXPECT_EQ(Set(kGoodsLost, R"([{"RuleRectEnable":["on"]}])"), 0);
  EXPECT_EQ(Set(kGoodsLost, R"([{"RuleRectEnable":[-1]}])"), 1);
  EXPECT_EQ(LastSet(kGoodsLost)[0][32], 0xFF);
}

TEST_F(RulePageFaultTest, CommonRefusals) {
  for (int page : RulePages()) {
    SCOPED_TRACE(page);
    EXPECT_EQ(Set(page, "[{}]"), 0);  // nothing cached before a get
    ASSERT_NE(Get(page), "err");
    EXPECT_EQ(Set(page, "null"), 0);
    EXPECT_EQ(Set(page, "[{\"ChnSwitch\":1}"), 0);
    EXPECT_EQ(Set(page, "[{},{},{},{},{}]"), 0);  // more elements than records
    EXPECT_EQ(Set(page, "[3]"), 0);
    EXPECT_EQ(Set(page, R"({"ChnSwitch":1})"), 0);
    EXPECT_EQ(SetCount(page), 0u);
    // No elements: the cached records go back as they are.
    for (const char* text : {"null\n", "[]", "{}", "7"}) {
      EXPECT_EQ(Set(page, text), 1) << text;
      EXPECT_EQ(LastSet(page), GoldenRuleRecords(LayoutOf(page))) << text;
    }
  }
}

TEST_F(RulePageFaultTest, DeviceAnswers) {
  for (int page : RulePages()) {
    SCOPED_TRACE(page);
    DaDedTestFailParam(page, 1);
    EXPECT_EQ(Get(page), "err");
    EXPECT_EQ(Get(page), GoldenRuleText(LayoutOf(page)));
    DaDedTestFailParam(page, 1);
    EXPECT_EQ(Set(page, "[{\"ChnSwitch\":5}]"), 0);  // refused by the device
    EXPECT_EQ(Set(page, "[]"), 1);                   // the edit stayed in the cache and goes now
    EXPECT_EQ(LastSet(page)[0][8], 5);
  }
}

}  // namespace
}  // namespace rule_test
