// The read-only display options page (708).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/daded/DaDedTestControl.h"
#include "tests/params/alarm/golden_rule_records.h"

namespace rule_test {
namespace {

class ShowIntellTest : public alarm_test::AlarmPageTest {
 protected:
  void SetUp() override {
    AlarmPageTest::SetUp();
    std::map<int, alarm_test::TypeRecords> records;
    records[kShowIntell].current = {ShowIntellRecord(0), ShowIntellRecord(1)};
    // The defaults are blank records; since a get with 1200 must still show the golden values,
    // they are never seen.
    records[kShowIntell].defaults = {Rec(288), Rec(288)};
    StartDevice(records);
  }
};

// Every field of record v steps by 10 v, so for v = 1 RecordDisplay is 11 and SceneDisplay 255 - 1
// = 254; FunSwitchDisplay is 4294967295 for every record.
std::string Expected(int v) {
  auto n = [v](int k) { return std::to_string(k + 10 * v); };
  return R"({"AlarmOutDisplay":)" + n(3) + R"(,"AlramDisplay":)" + n(4) + R"(,"EmailDisplay":)" +
         n(2) + R"(,"FunSwitchDisplay":4294967295,"InCountDisplay":)" + n(5) +
         R"(,"OutCountDisplay":)" + n(6) + R"(,"RecordDisplay":)" + n(1) + R"(,"SceneDisplay":)" +
         std::to_string(255 - v) + R"(,"ch":)" + std::to_string(v) + "}";
}

TEST_F(ShowIntellTest, GoldenRecords) {
  EXPECT_EQ(Get(kShowIntell), "[" + Expected(0) + "," + Expected(1) + "]\n");
}

TEST_F(ShowIntellTest, DefaultsRequestAnswersTheCurrentValues) {
  const std::string current = Get(kShowIntell, 1000);
  EXPECT_EQ(Get(kShowIntell, 1200), current);
  EXPECT_EQ(DaDedTestCallCount("DaDedQueryDefaultParam"), 0);
  // Once the device fails the query for this type, the page answers err.
  DaDedTestFailParam(kShowIntell, 1);
  EXPECT_EQ(Get(kShowIntell), "err");
}

TEST_F(ShowIntellTest, SetsAnswerOneAndLeaveTheDeviceAlone) {
  ASSERT_NE(Get(kShowIntell), "err");
  // Whatever the operation code, the set answers result 1, yet no DaDedSetParam call happens and
  // the stored records stay the golden ones.
  for (int operation : {2000, 800, 0}) {
    EXPECT_EQ(manager->RunSet(kShowIntell, operation, "[{\"SceneDisplay\":1}]\n"),
              "{\"result\":1}\n");
  }
  EXPECT_EQ(DaDedTestCallCount("DaDedSetParam"), 0);
  EXPECT_EQ(Stored(kShowIntell), (std::vector<Bytes>{ShowIntellRecord(0), ShowIntellRecord(1)}));
}

}  // namespace
}  // namespace rule_test
