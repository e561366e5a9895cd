// The exception alarm page (517: five items held in the page, the first and
// third shown swapped) and the alarm PTZ linkage page (814: a device-wide
// table shown only, one item per channel shown and written back).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "params/alarm/alarm_pages.h"
#include "params/core/param_json.h"
#include "platform/daded/DaDedTestControl.h"
#include "tests/params/alarm/sensor_page_fixture.h"
#include "tests/params/alarm/sensor_records.h"

namespace alarm_test {
namespace {

// "[from, from + 1, ...]" of n numbers.
std::string Series(int from, int n) {
  // For example, Series(102, 3) gives "[102,103,104]"; every number except the first gets a
  // leading comma.
  std::string out = "[";
  for (int k = 0; k < n; ++k) out += (k ? "," : "") + std::to_string(from + k);
  return out + "]";
}

// "[first, 1 - first, first, ...]" of n flags.
std::string Alternating(int first, int n) {
  std::string out = "[";
  // For example, Alternating(1, 4) gives "[1,0,1,0]".
  for (int k = 0; k < n; ++k) out += (k ? "," : "") + std::to_string((first + k) % 2);
  return out + "]";
}

class AbnormityTest : public SensorPageTest {
 protected:
  void StartAbnormity(uint8_t alarmOutputs) {
    Device device;
    // Five default items, each with byte 8 set to 1 and byte 9 set to 99; the defaults test reads
    // the 99 back as BuzzerMooTime.
    std::vector<Bytes> defaults(5, Rec(kAbnormitySize).U8(8, 1).U8(9, 99));
    device.records[kAbnormity] = {AbnormityItems(), defaults};
    // The output count decides how many AlarmOutManager entries are shown and written.
    device.alarmOutputs = alarmOutputs;
    StartDevice(device);
  }
};

TEST_F(AbnormityTest, GoldenItemsBothWaysWithTheFirstAndThirdSwapped) {
  StartAbnormity(3);
  const std::string got = Get(AlarmAbnormity::kPageCode);
  const Json::Value all = Parse(got);
  ASSERT_EQ(all.size(), 5u);
  // Element 0 shows the third item the device returned.
  EXPECT_EQ(all[0],
            Parse(R"({"ch":0,"StructSize":128,"Enable":2,"BuzzerMooTime":12,"ShowMessage":22,
      "SendEmail":32,"AlarmOut":42,"AlarmOutTime":52,
      "AlarmOutManager":[{"item":92},{"item":93},{"item":94}],
      "AlarmOutManagerEx":[)" +
                  Series(102, 32) + "," + Series(134, 32) + "," + Series(166, 32) + "]}"));
  // For each element, the item it shows. The items' Enable values match their index, so this
  // checks the swap while "ch" stays the element index.
  const int shownItem[] = {2, 1, 0, 3, 4};
  for (Json::ArrayIndex e = 0; e < 5; ++e) {
    EXPECT_EQ(all[e]["ch"].asInt(), static_cast<int>(e));
    EXPECT_EQ(all[e]["Enable"].asInt(), shownItem[e]);
  }
  // Sent back, each element goes to the item it came from; the outputs past
  // the third and the reserved bytes stay.
  ASSERT_EQ(Set(AlarmAbnormity::kPageCode, got), 1);
  // The unchanged answer reproduces every item byte for byte.
  EXPECT_EQ(LastSet(kAbnormity), AbnormityItems());
}

TEST_F(AbnormityTest, DefaultsComeFromTheDefaultsQuery) {
  StartAbnormity(2);
  // Operation 1200 answers from the defaults, reached through exactly one default query.
  const Json::Value all = GetJson(AlarmAbnormity::kPageCode, 1200);
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[4]["BuzzerMooTime"].asInt(), 99);
  EXPECT_EQ(DaDedTestCallCount("DaDedQueryDefaultParamEx"), 1);
}

TEST_F(AbnormityTest, ASingleElementEditsTheThirdItemAndAllFiveAreSent) {
  StartAbnormity(3);
  ASSERT_NE(Get(AlarmAbnormity::kPageCode), "err");
  // A lone element is element 0, which is item 2. Its keys that are absent are written as zero,
  // while bytes outside those fields keep their value.
  ASSERT_EQ(Set(AlarmAbnormity::kPageCode, R"([{"Enable":1}])"), 1);
  std::vector<Bytes> expected = AbnormityItems();
  Bytes& item = expected[2];
  item[8] = 1;
  for (size_t at = 9; at <= 13; ++at) item[at] = 0;
  // Three bytes because the device reports three outputs.
  for (size_t at = 16; at <= 18; ++at) item[at] = 0;  // the three outputs
  for (size_t at = 32; at < 128; ++at) item[at] = 0;
  EXPECT_EQ(LastSet(kAbnormity), expected);
}

TEST_F(AbnormityTest, AlarmOutputsShownAndWrittenOnlyAboveOne) {
  StartAbnormity(2);
  const Bytes original = AbnormityItem(2);
  // Forty entries, more than the 16-byte field at 16..31 can hold.
  const std::string many = [] {
    std::string s = "[";
    for (int j = 0; j < 40; ++j) s += std::string(j ? "," : "") + R"({"item":9})";
    return s + "]";
  }();
  const struct {
    uint8_t outputs;
    size_t written;
  } cases[] = {{0, 0}, {1, 0}, {2, 2}, {3, 3}, {16, 16}, {255, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.outputs));
    SetAlarmOutputs(c.outputs);
    const Json::Value all = GetJson(AlarmAbnormity::kPageCode);
    EXPECT_EQ(all[0].isMember("AlarmOutManager"), c.written != 0);
    if (c.written != 0) {
      EXPECT_EQ(all[0]["AlarmOutManager"].size(), c.written);
    }
    ASSERT_EQ(Set(AlarmAbnormity::kPageCode,
                  R"([{"AlarmOutManagerEx":[[7]],"AlarmOutManager":)" + many + "}]"),
              1);
    const Bytes r = LastSet(kAbnormity).at(2);
    // Entries past the written count keep the device's bytes.
    for (size_t j = 0; j < 16; ++j) EXPECT_EQ(r[16 + j], j < c.written ? 9 : original[16 + j]) << j;
    EXPECT_EQ(r[32], 7);  // the extended outputs right after the field
    EXPECT_EQ(r[33], 0);
    // Sends back the first get so the next case starts from the original items.
    ASSERT_EQ(Set(AlarmAbnormity::kPageCode, Compact(all)), 1);  // restore
  }
}

TEST_F(AbnormityTest, NoSetWithoutItemsFromTheDevice) {
  StartAbnormity(2);
  // Without items from a successful get, the set is refused and nothing reaches the device.
  EXPECT_EQ(Set(AlarmAbnormity::kPageCode, R"([{"Enable":1}])"), 0);  // before any get
  DaDedTestFailParam(kAbnormity, 1);
  EXPECT_EQ(Get(AlarmAbnormity::kPageCode), "err");
  EXPECT_EQ(Set(AlarmAbnormity::kPageCode, R"([{"Enable":1}])"), 0);  // after a failed one
  EXPECT_EQ(SetCount(kAbnormity), 0u);
  ASSERT_NE(Get(AlarmAbnormity::kPageCode), "err");
  // "null\n" sends the cached items unchanged.
  EXPECT_EQ(Set(AlarmAbnormity::kPageCode, "null\n"), 1);  // unchanged
  EXPECT_EQ(LastSet(kAbnormity), AbnormityItems());
}

class AlarmPtzTest : public SensorPageTest {
 protected:
  void StartPtz(bool withBlock) {
    Device device;
    // Four items and no defaults; the device-wide block exists only when asked for.
    device.records[kAlarmPtz] = {PtzItems(4), {}};
    if (withBlock) device.blocks[kAlarmPtz] = PtzBlock();
    StartDevice(device);
  }
};

TEST_F(AlarmPtzTest, GoldenTableAndItemsBothWays) {
  StartPtz(true);
  const std::string got = Get(AlarmPtz::kPageCode);
  EXPECT_EQ(got.rfind(R"({"AllChData":[{)", 0), 0u);  // keys sorted: "AllChData" first
  const Json::Value answer = Parse(got);
  // The answer text must equal what WriteParamJson makes of it.
  EXPECT_EQ(got, WriteParamJson(answer));  // written as text, byte for byte the writer's
  ASSERT_EQ(answer.size(), 2u);
  const Json::Value& items = answer["AllChData"];
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[1], Parse(R"({"ch":1,"ChnSwitch":2,"MotionLinkage":3,"IOLinkage":4,"PIRLinkage":5,
      "IntelliLinkage":6,"AlarmLinkagePtzChn":)" +
                            Series(32, 32) + R"(,"LinkagePtzPointIndex":)" + Series(200, 32) +
                            R"(,"AlarmLinkPtzEnable":)" + Alternating(1, 32) + "}"));
  const Json::Value& table = answer["NoChData"];
  ASSERT_EQ(table.size(), 256u);
  // The block gives (r + 2c) mod 256 at row r, column c; for example, r = 3 and c = 200 gives 403
  // mod 256 = 147.
  for (Json::ArrayIndex r = 0; r < 256; ++r) {
    ASSERT_EQ(table[r].size(), 256u) << r;
    for (Json::ArrayIndex c = 0; c < 256; ++c) {
      ASSERT_EQ(table[r][c].asUInt(), (r + 2 * c) % 256) << r << "," << c;
    }
  }
  // The items go back unchanged; the table is never sent.
  ASSERT_EQ(Set(AlarmPtz::kPageCode, Compact(items)), 1);
  EXPECT_EQ(LastSet(kAlarmPtz), PtzItems(4));
  Bytes block;
  ASSERT_TRUE(LastSetBlock(kAlarmPtz, block));
  EXPECT_TRUE(block.empty());
}

TEST_F(AlarmPtzTest, AllZeroTableIsStillShownWhole) {
  StartPtz(false);
  const Json::Value answer = GetJson(AlarmPtz::kPageCode);
  EXPECT_EQ(answer["AllChData"].size(), 4u);
  const Json::Value& table = answer["NoChData"];
  ASSERT_EQ(table.size(), 256u);
  // Even with no block on the device, all 256 rows are present.
  for (const Json::Value& row : table) EXPECT_EQ(Compact(row), Numbers({}, 256));
}

TEST_F(AlarmPtzTest, AnElementWithOnlyTheSwitchZeroesTheRestOfItsItem) {
  StartPtz(true);
  ASSERT_NE(Get(AlarmPtz::kPageCode), "err");
  // Element 1 goes to item 1 whatever its "ch" says. Both it and the null element 0 zero their
  // items except bytes 4..7 and 13..15; items 2 and 3 are unchanged.
  ASSERT_EQ(Set(AlarmPtz::kPageCode, R"([null,{"ChnSwitch":1,"ch":0}])"), 1);
  std::vector<Bytes> expected = PtzItems(4);
  expected[0] = Rec(kPtzItemSize, 0).Fill(4, 4, 0xEE).Fill(13, 3, 0xEE);
  expected[1] = Rec(kPtzItemSize, 0).Fill(4, 4, 0xEE).Fill(13, 3, 0xEE).U8(8, 1);
  EXPECT_EQ(LastSet(kAlarmPtz), expected);
}

TEST_F(AlarmPtzTest, TheWholeAnswerIsNoSetText) {
  StartPtz(true);
  const std::string got = Get(AlarmPtz::kPageCode);
  // The full get answer, an object rather than an array of items, is refused, and the device sees
  // no set.
  EXPECT_EQ(Set(AlarmPtz::kPageCode, got), 0);
  EXPECT_EQ(SetCount(kAlarmPtz), 0u);
}

}  // namespace
}  // namespace alarm_test
