// What no page text may do to an alarm page: write past a field (the device's
// alarm output count, arrays longer than their field) or send anything when
// a value cannot be read; and the common refusals of a set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/daded/DaDedTestControl.h"
#include "tests/params/alarm/alarm_records.h"
#include "tests/support/alarm_page_fixture.h"

namespace alarm_test {
namespace {

class AlarmPageFaultTest : public AlarmPageTest {
 protected:
  void StartAll(uint8_t alarmOutputs = 2) { StartDevice(AllAlarmRecords(), alarmOutputs); }
  std::vector<Bytes> Original(int page) { return AllAlarmRecords().at(page).current; }
};

const int kAllPages[] = {kMotion, kPir, kFlood, kSound, kLens};

TEST_F(AlarmPageFaultTest, AlarmOutputCountAboveTheFieldIsBoundedByIt) {
  StartAll(255);
  for (int page : {kMotion, kPir}) {
    SCOPED_TRACE(page);
    const Json::Value all = GetJson(page);
    EXPECT_EQ(Compact(all[0]["AlarmOutManager"]), Numbers({1, 0}, 16, 0x77));
    std::vector<long long> many(40, 9);
    ASSERT_EQ(Set(page, "[{\"AlarmOutManager\":" + Numbers(many, 40) + "}]"), 1);
    const Bytes r = LastSet(page)[0];
    const Bytes before = Original(page)[0];
    EXPECT_EQ(Bytes(r.begin() + 56, r.begin() + 72), Bytes(16, 9));
    EXPECT_EQ(r[72], before[72]);  // the area begins right after
  }
}

TEST_F(AlarmPageFaultTest, LongerArraysWriteOnlyWhatFits) {
  StartAll();
  struct Case {
    int page;
    std::string element;
    size_t stays;  // these bytes beyond the field keep their value
    size_t stayCount;
  };
  const std::string rects =
      R"("RectRegion":{"MotionNum":[1,1,1,1,1,1],"Sensitivities":[1,1,1,1,1,1],)"
      R"("Rect":[{"x":1},{"x":1},{"x":1},{"x":1},{"x":1},{"x":1}]})";
  const Case cases[] = {
      {kMotion, "\"RegionSetting\":" + Numbers({}, 40, 9), 52, 2},
      {kMotion, "\"BlockRegion\":" + Numbers({}, 260, 9), 289, 23},
      {kMotion, "\"AlarmOutManagerEx\":[[1],[1],[1],[1]]", 0,
       0},  // a fourth row would leave the record
      {kPir,
       "\"DetectArea\":[" + std::string(R"({"x":5,"y":5},)") +
           R"({"x":5,"y":5},{"x":5,"y":5},{"x":5,"y":5},)"
           R"({"x":5,"y":5},{"x":5,"y":5},{"x":5,"y":5},{"x":5,"y":5},{"x":5,"y":5},{"x":5,"y":5}])",
       0, 0},
      {kPir, rects, 72, 200},  // the last channel is in grid mode: none of this is written
      {kFlood, "\"BlockRegion\":" + Numbers({}, 260, 9), 607, 17},
      {kSound, "\"RecordChannel\":" + Numbers({}, 12, 9), 442, 222},
      {kLens, "\"RecordChannel\":" + Numbers({}, 12, 9), 56, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element.substr(0, 40));
    ASSERT_NE(Get(c.page), "err");
    // The last record of the cache, so that a write past it leaves the buffer.
    std::string text = "[";
    const size_t count = Original(c.page).size();
    for (size_t i = 0; i + 1 < count; ++i) text += "null,";
    text += "{" + c.element + "}]";
    ASSERT_EQ(Set(c.page, text), 1);
    const std::vector<Bytes> sent = LastSet(c.page);
    ASSERT_EQ(sent.size(), count);
    const Bytes& r = sent.back();
    const Bytes before = Original(c.page).back();
    EXPECT_EQ(Le32(r, 0), before.size());
    for (size_t at = c.stays; at < c.stays + c.stayCount; ++at) EXPECT_EQ(r[at], before[at]) << at;
  }
  // The rectangle form of the one rectangle-mode channel of the PIR page.
  ASSERT_NE(Get(kPir), "err");
  ASSERT_EQ(Set(kPir, "[null,{" + rects + "}]"), 1);
  const Bytes r = LastSet(kPir)[1];
  EXPECT_EQ(Bytes(r.begin() + 72, r.begin() + 76), Bytes(4, 1));
  EXPECT_EQ(Le16(r, 100), 1);  // Rect[3] x
  EXPECT_EQ(Bytes(r.begin() + 108, r.begin() + 112), Bytes(4, 1));
  EXPECT_EQ(r[112], 0x5A);
}

TEST_F(AlarmPageFaultTest, ValuesThatCannotBeReadRefuseTheWholeSet) {
  StartAll();
  const struct {
    int page;
    const char* text;
  } cases[] = {
      // Negative where an unsigned number is read.
      {kMotion, R"([{"Sensitivity":9},{"RegionSetting":[1,-1]}])"},
      {kMotion, R"([{"AlarmOutManagerEx":[[0],[0,-3]]}])"},
      {kPir, R"([{"DetectArea":[{"x":1,"y":1},{"x":-1}]}])"},
      {kPir, R"([{"RegionSetting":[-0.5]}])"},
      // Texts, containers and numbers out of range.
      {kMotion, R"([{"Sensitivity":"3"}])"},
      {kMotion, R"([null,{"RectRegion":5}])"},  // channel 1 is in rectangle mode
      {kMotion, R"([{"RegionSetting":{"a":1}}])"},
      {kMotion, R"([{"Sensitivity":4294967296}])"},
      {kFlood, R"([{"Flood":5}])"},
      {kFlood, R"([{"Flood":[{"FloodLo":"x"}]}])"},
      {kSound, R"([{"Sound":[7]}])"},
      {kSound, R"([{"RecordChannel":[1e300]}])"},
      {kLens, R"([{"RecordChannel":["a"]}])"},
      {kLens, R"([{"Alarmout":[1]}])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_NE(Get(c.page), "err");
    const int sets = DaDedTestCallCount("DaDedSetParam");
    EXPECT_EQ(Set(c.page, c.text), 0);
    EXPECT_EQ(DaDedTestCallCount("DaDedSetParam"), sets);  // nothing sent
    // The cache is as the get left it: an unchanged set sends the originals.
    ASSERT_EQ(Set(c.page, "null\n"), 1);
    EXPECT_EQ(LastSet(c.page), Original(c.page));
  }
}

TEST_F(AlarmPageFaultTest, CommonSetRefusals) {
  StartAll();
  for (int page : kAllPages) {
    SCOPED_TRACE(page);
    EXPECT_EQ(Set(page, "[{}]"), 0);  // no get before
    ASSERT_NE(Get(page), "err");
    const size_t count = Original(page).size();
    std::string tooMany = "[";
    for (size_t i = 0; i <= count; ++i) tooMany += i ? ",{}" : "{}";
    tooMany += "]";
    for (const std::string& text : {std::string("null"), std::string("not json"), tooMany,
                                    std::string("[5]"), std::string(R"({"Sensitivity":1})")}) {
      EXPECT_EQ(Set(page, text), 0) << text;
    }
    EXPECT_EQ(SetCount(page), 0u);
    // A set without "Param" sends the cached records unchanged.
    EXPECT_EQ(Set(page, "null\n"), 1);
    EXPECT_EQ(LastSet(page), Original(page));
    DaDedTestFailParam(page, 1);
    EXPECT_EQ(Set(page, "[]"), 0);  // the device refuses
    DaDedTestFailParam(page, 1);
    EXPECT_EQ(Get(page), "err");
  }
}

}  // namespace
}  // namespace alarm_test
