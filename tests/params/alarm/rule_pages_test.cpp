// The analytics rule pages (705, 706, 707, 566, 703, 568) against records a
// test lays down: golden records both ways, how lines with negative
// coordinates are answered, and the set's reading rules.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "params/core/param_json.h"
#include "platform/daded/DaDedTestControl.h"
#include "tests/params/alarm/golden_rule_records.h"

namespace rule_test {
namespace {

using alarm_test::Compact;
using alarm_test::Le32;
using alarm_test::Parse;

class RulePageTest : public alarm_test::AlarmPageTest {
 protected:
  // Four golden records of every rule type, the display options, and the
  // human detection page's defaults in another order.
  void StartGolden() {
    auto records = AllRuleRecords();
    const Layout& human = LayoutOf(kHuman);
    for (int v : {2, 3, 0, 1}) records[kHuman].defaults.push_back(GoldenRuleRecord(human, v));
    StartDevice(records);
  }
  // One record per rule type, made by `make`.
  template <typename Make>
  void StartOne(Make make) {
    std::map<int, alarm_test::TypeRecords> records;
    for (int page : RulePages()) records[page].current = {make(page)};
    StartDevice(records);
  }
  // Sets one element on record 0 (after a get) and answers the record sent.
  Bytes SetFirst(int page, const std::string& element) {
    EXPECT_NE(Get(page), "err");
    EXPECT_EQ(Set(page, "[" + element + "]"), 1) << element;
    const std::vector<Bytes> sent = LastSet(page);
    return sent.empty() ? Bytes() : sent[0];
  }
};

TEST_F(RulePageTest, GoldenRecordsBothWays) {
  StartGolden();
  for (int page : RulePages()) {
    SCOPED_TRACE(page);
    const Layout& layout = LayoutOf(page);
    const std::string got = Get(page);
    EXPECT_EQ(got, GoldenRuleText(layout));
    ASSERT_EQ(Set(page, got), 1);
    EXPECT_EQ(LastSet(page), GoldenRuleRecords(layout));  // reserved bytes as delivered
    EXPECT_EQ(Le32(LastSet(page)[0], 0), layout.size);
  }
}

TEST_F(RulePageTest, TwinsAnswerTheSameTextAndDifferOnlyInTheirType) {
  StartGolden();
  EXPECT_EQ(Get(kHuman), Get(kFace));
  EXPECT_EQ(Get(kLine), Get(kZone));
  ASSERT_EQ(Set(kFace, "[]"), 1);
  EXPECT_EQ(SetCount(kFace), 1u);
  EXPECT_EQ(SetCount(kHuman), 0u);

  const std::string counting = Get(kCounting);
  EXPECT_NE(counting.find("\"RuleTypeAdd\":"), std::string::npos);
  EXPECT_NE(counting.find("\"RuleLine\":"), std::string::npos);
  for (const char* absent : {"LineTwoWay", "NewRuleType", "AIChannel", "RuleRect\""}) {
    EXPECT_EQ(counting.find(absent), std::string::npos) << absent;
  }
  const std::string line = Get(kLine);
  EXPECT_NE(line.find("\"AIChannel\":-16,"), std::string::npos);
  EXPECT_EQ(line.find("RuleTypeAdd"), std::string::npos);
}

TEST_F(RulePageTest, DefaultsAreReadFromTheDevice) {
  StartGolden();
  const Json::Value defaults = GetJson(kHuman, 1200);
  ASSERT_EQ(defaults.size(), 4u);
  Json::Value expected = GoldenRuleJson(LayoutOf(kHuman), 2);
  expected["ch"] = 0;
  EXPECT_EQ(Compact(defaults[0]), Compact(expected));
  EXPECT_EQ(DaDedTestCallCount("DaDedQueryDefaultParam"), 1);
  // A set now sends the defaults as the new settings.
  ASSERT_EQ(Set(kHuman, WriteParamJson(defaults)), 1);
  const Layout& human = LayoutOf(kHuman);
  EXPECT_EQ(LastSet(kHuman),
            (std::vector<Bytes>{GoldenRuleRecord(human, 2), GoldenRuleRecord(human, 3),
                                GoldenRuleRecord(human, 0), GoldenRuleRecord(human, 1)}));
}

// Line entries as the device stores them and as each page answers them.
TEST_F(RulePageTest, NegativeCoordinatesOnOutput) {
  const struct {
    Line stored;
    Line entryRule;  // 424-byte pages: x1 < 0 zeroes the whole entry
    Line eachRule;   // object left/lost page: each negative value alone
  } cases[] = {
      {{-1, 200, 300, 400}, {0, 0, 0, 0}, {0, 200, 300, 400}},
      {{-1, 200, 300, -7}, {0, 0, 0, 0}, {0, 200, 300, 0}},
      {{10, -5, 20, 30}, {10, -5, 20, 30}, {10, 0, 20, 30}},
      {{0, -1, 5, 5}, {0, -1, 5, 5}, {0, 0, 5, 5}},
      {{-32768, 0, -32768, 32767}, {0, 0, 0, 0}, {0, 0, 0, 32767}},
  };
  StartOne([&](int page) {
    Rec r = GoldenRuleRecord(LayoutOf(page));
    for (int j = 0; j < 5; ++j) PutLine(r, LayoutOf(page), j, cases[j].stored);
    return r;
  });
  for (int page : RulePages()) {
    SCOPED_TRACE(page);
    const Layout& layout = LayoutOf(page);
    const Json::Value lines = GetJson(page)[0][layout.linesKey];
    ASSERT_EQ(lines.size(), 32u);
    for (int j = 0; j < 5; ++j) {
      const Line want =
          layout.negatives == Negatives::kZeroEachNegative ? cases[j].eachRule : cases[j].entryRule;
      const Json::Value& e = lines[j];
      EXPECT_EQ(
          (std::vector<int>{e["x1"].asInt(), e["y1"].asInt(), e["x2"].asInt(), e["y2"].asInt()}),
          (std::vector<int>{want.x1, want.y1, want.x2, want.y2}))
          << j;
    }
  }
}

TEST_F(RulePageTest, ASetStoresNegativeCoordinatesThatTheNextGetHides) {
  StartGolden();
  for (int page : RulePages()) {
    SCOPED_TRACE(page);
    const Layout& layout = LayoutOf(page);
    const Bytes r =
        SetFirst(page, "{\"" + layout.linesKey + R"(":[{"x1":-1,"y1":-2,"x2":30,"y2":-32768}]})");
    const Line stored = LineAt(r, layout, 0);
    EXPECT_EQ((std::vector<int>{stored.x1, stored.y1, stored.x2, stored.y2}),
              (std::vector<int>{-1, -2, 30, -32768}));
    const Json::Value e = GetJson(page)[0][layout.linesKey][0];
    const int x2 = layout.negatives == Negatives::kZeroEachNegative ? 30 : 0;
    EXPECT_EQ(Compact(e), "{\"x1\":0,\"x2\":" + std::to_string(x2) + ",\"y1\":0,\"y2\":0}");
  }
}

// An element with one key: every other scalar writes 0, and so does the
// whole alarm output matrix; the arrays a set writes entry by entry and the
// reserved bytes keep what the device delivered.
TEST_F(RulePageTest, AbsentKeys) {
  StartGolden();
  for (int page : RulePages()) {
    SCOPED_TRACE(page);
    const Layout& layout = LayoutOf(page);
    const Bytes golden = GoldenRuleRecord(layout);
    const Bytes r = SetFirst(page, R"({"ChnSwitch":7})");
    ASSERT_EQ(r.size(), layout.size);
    Bytes expected = golden;
    for (const auto& [key, at] : layout.bytes) expected[at] = key == "ChnSwitch" ? 7 : 0;
    if (!layout.signedByte.first.empty()) expected[layout.signedByte.second] = 0;
    for (size_t k = 16; k < 20; ++k) expected[k] = 0;  // "RecordChannel"
    for (size_t k = layout.matrixAt; k < layout.matrixAt + 96; ++k) expected[k] = 0;
    EXPECT_EQ(r, expected);
    EXPECT_EQ(LastSet(page)[1], Bytes(GoldenRuleRecord(layout, 1)));  // untouched records go back
  }
  // The cases the pages name, in their own terms.
  const Bytes perimeter = SetFirst(kZone, "{}");
  EXPECT_EQ(Bytes(perimeter.begin() + 328, perimeter.end()), Bytes(96, 0));
  EXPECT_EQ(Bytes(perimeter.begin() + 326, perimeter.begin() + 328), Bytes(2, kReserved));
  const Bytes goods = SetFirst(kGoodsLost, "{}");
  EXPECT_EQ(goods[428], 0);  // "DetonateTime"
  EXPECT_EQ(Bytes(goods.begin() + 430, goods.end()), Bytes(2, kReserved));
  EXPECT_EQ(goods[30], kReserved);
}

// Arrays shorter than their field write the entries they hold; the element
// names no scalar, so those write 0.
TEST_F(RulePageTest, PartialArrays) {
  StartGolden();
  for (int page : RulePages()) {
    SCOPED_TRACE(page);
    const Layout& layout = LayoutOf(page);
    std::string element = "{\"" + layout.linesKey +
                          R"(":[{"x1":1,"y1":2,"x2":3,"y2":4},{"x1":5}],"AlarmOutManager":[9],)"
                          R"("RecordChannel_EX":[7,8],"AlarmOutManagerEx":[[1,2],null,[3]])";
    if (layout.enablesAt != 0) element += R"(,"RuleRectEnable":[6,6,6])";
    const Bytes r = SetFirst(page, element + "}");

    Rec expected = GoldenRuleRecord(layout);
    for (const auto& [key, at] : layout.bytes) expected.U8(at, 0);
    if (!layout.signedByte.first.empty()) expected.U8(layout.signedByte.second, 0);
    expected.U32(16, 0);
    PutLine(expected, layout, 0, {1, 2, 3, 4});
    PutLine(expected, layout, 1, {5, 0, 0, 0});  // a missing coordinate writes 0
    expected.U8(12, 9);
    expected.U32(layout.exAt, 7).U32(layout.exAt + 4, 8);
    expected.Fill(layout.matrixAt, 96, 0).U8(layout.matrixAt, 1).U8(layout.matrixAt + 1, 2);
    expected.U8(layout.matrixAt + 64, 3);
    if (layout.enablesAt != 0) expected.Fill(layout.enablesAt, 3, 6);
    EXPECT_EQ(r, expected.bytes());
  }
}

// The conversion kinds: bytes and signed bytes keep the low 8 bits of a
// signed reading, words the low 32 bits of a real cut toward zero.
TEST_F(RulePageTest, ConversionKinds) {
  StartGolden();
  const struct {
    int page;
    const char* element;
    size_t at;
    uint32_t stored;
    size_t width;
  } cases[] = {
      {kHuman, R"({"RecordChannel":-1})", 16, 0xFFFFFFFFu, 4},
      {kHuman, R"({"RecordChannel":4294967295})", 16, 0xFFFFFFFFu, 4},
      {kHuman, R"({"RecordChannel":4294967296})", 16, 0, 4},
      {kHuman, R"({"RecordChannel":2.9})", 16, 2, 4},
      {kHuman, R"({"RecordChannel_EX":[-2]})", 288, 0xFFFFFFFEu, 4},
      {kHuman, R"({"Sensitive":-1})", 26, 255, 1},
      {kHuman, R"({"Sensitive":300})", 26, 44, 1},
      {kHuman, R"({"RuleSwitch":true})", 24, 1, 1},
      {kHuman, R"({"AlarmOutManagerEx":[[255.9]]})", 320, 255, 1},
      {kCounting, R"({"RuleTypeAdd":3})", 28, 3, 1},
      {kLine, R"({"AIChannel":-1})", 30, 0xFF, 1},
      {kLine, R"({"AIChannel":255})", 30, 0xFF, 1},
      {kZone, R"({"LineTwoWay":1})", 26, 1, 1},
      {kGoodsLost, R"({"AIChannel":-128})", 29, 0x80, 1},
      {kGoodsLost, R"({"RuleRect":[{"x1":70000}]})", 40, 70000 & 0xFFFF, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.element);
    const Bytes r = SetFirst(c.page, c.element);
    ASSERT_FALSE(r.empty());
    uint32_t v = 0;
    for (size_t k = 0; k < c.width; ++k) v |= uint32_t{r[c.at + k]} << (8 * k);
    EXPECT_EQ(v, c.stored);
  }
}

TEST_F(RulePageTest, SignedBytesAndWordsOnOutput) {
  StartOne([](int page) {
    Rec r = GoldenRuleRecord(LayoutOf(page));
    if (page == kGoodsLost) r.U8(29, 0x80);
    if (page == kLine || page == kZone) r.U8(30, 0xFF);
    return r.U32(16, 0xFFFFFFFFu).U32(LayoutOf(page).exAt + 28, 0x80000000u);
  });
  EXPECT_EQ(GetJson(kGoodsLost)[0]["AIChannel"].asInt(), -128);
  for (int page : RulePages()) {
    SCOPED_TRACE(page);
    const std::string text = Get(page);
    EXPECT_NE(text.find("\"RecordChannel\":4294967295,"), std::string::npos);
    EXPECT_NE(text.find(",2147483648]"), std::string::npos);  // last word of "RecordChannel_EX"
    if (page == kLine || page == kZone) {
      EXPECT_NE(text.find("\"AIChannel\":-1,"), std::string::npos);
    }
  }
}

TEST_F(RulePageTest, ADeviceWithoutRecordsAnswersAnEmptyArray) {
  std::map<int, alarm_test::TypeRecords> none;
  for (int page : RulePages()) none[page] = {};
  none[kShowIntell] = {};
  StartDevice(none);
  for (int page : RulePages()) {
    SCOPED_TRACE(page);
    EXPECT_EQ(Get(page), "[]\n");
    EXPECT_EQ(Set(page, "[]"), 0);  // nothing to send back
  }
  EXPECT_EQ(Get(kShowIntell), "[]\n");
}

}  // namespace
}  // namespace rule_test
