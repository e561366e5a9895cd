// The lens cover alarm page (592): no "ch" key, defaults never read, and the
// common set rules on its small record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/daded/DaDedTestControl.h"
#include "tests/params/alarm/alarm_records.h"
#include "tests/support/alarm_page_fixture.h"

namespace alarm_test {
namespace {

class LensShadeTest : public AlarmPageTest {
 protected:
  void SetUp() override {
    AlarmPageTest::SetUp();
    std::vector<Bytes> defaults(4, Rec(72).U8(9, 77));
    StartDevice({{kLens, {LensRecords(4), defaults}}});
  }
};

// Record i as the page answers it (keys sorted by the writer).
std::string LensJson(int i) {
  auto n = [i](int k) { return std::to_string(10 * i + k); };
  std::string channels = "[4294967295";
  for (int k = 1; k < 8; ++k) channels += "," + std::to_string(k * i);
  return R"({"Alarmout":)" + n(5) + R"(,"EmailLink":)" + n(3) + R"(,"FtpLink":)" + n(4) +
         R"(,"FullScreen":)" + n(10) + R"(,"LatchTime":)" + n(6) + R"(,"ODSwitch":)" + n(1) +
         R"(,"RecordChannel":)" + channels + R"(],"RecordDelayTime":)" + n(8) +
         R"(,"Sensitivity":)" + n(2) + R"(,"ShowMessage":)" + n(9) + R"(,"sendToFTP":)" + n(7) +
         "}";
}

TEST_F(LensShadeTest, GoldenRecordsBothWaysWithoutChannelKeys) {
  const std::string got = Get(kLens);
  EXPECT_EQ(got,
            "[" + LensJson(0) + "," + LensJson(1) + "," + LensJson(2) + "," + LensJson(3) + "]\n");
  ASSERT_EQ(Set(kLens, got), 1);
  EXPECT_EQ(LastSet(kLens), LensRecords(4));  // reserved bytes as the device gave them
}

TEST_F(LensShadeTest, DefaultsRequestAnswersTheCurrentValues) {
  const std::string current = Get(kLens, 1000);
  EXPECT_EQ(Get(kLens, 1200), current);
  EXPECT_EQ(DaDedTestCallCount("DaDedQueryDefaultParam"), 0);
}

TEST_F(LensShadeTest, SetRules) {
  ASSERT_NE(Get(kLens), "err");
  const struct {
    const char* element;
    size_t at;
    uint8_t stored;
  } cases[] = {
      {R"({"AlarmOut":1})", 12, 0},  // the key is "Alarmout"
      {R"({"Alarmout":1})", 12, 1},      {R"({"Sensitivity":300})", 9, 44},  // the low byte
      {R"({"Sensitivity":-1})", 9, 255}, {R"({"Sensitivity":2.7})", 9, 2},
      {R"({"ODSwitch":true})", 8, 1},    {R"({"ch":3})", 8, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.element);
    ASSERT_EQ(Set(kLens, std::string("[") + c.element + "]"), 1);
    EXPECT_EQ(LastSet(kLens)[0][c.at], c.stored);
  }
  // Without "RecordChannel" all 256 bits clear; the reserved tail stays.
  const Bytes r = LastSet(kLens)[0];
  EXPECT_EQ(Bytes(r.begin() + 24, r.begin() + 56), Bytes(32, 0));
  EXPECT_EQ(Bytes(r.begin() + 56, r.end()), Bytes(16, 0xEE));
  EXPECT_EQ(Bytes(r.begin() + 18, r.begin() + 24), Bytes(6, 0xEE));
  EXPECT_EQ(LastSet(kLens)[1], Bytes(LensRecord(1)));  // elements match records by position
}

}  // namespace
}  // namespace alarm_test
