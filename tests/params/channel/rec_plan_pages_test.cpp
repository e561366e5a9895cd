/*
 * Checks three pages that share one 2268-byte record per channel of type 520: the record-plan
 * page, its IPC form and the intelligent-plan page. The record holds smart-schedule and hour
 * fields from byte 136, a table of 336 slot bytes at 348 and a table of 336 little-endian words at
 * 732, with 48 slots for each of 7 days. Each schedule kind is one bit of a slot byte or word, and
 * a page shows it per day as a Lo mask for slots 0-31 and a Hi mask for slots 32-47. Each page
 * writes only its own bits and fields back into the cached record, so the tests check golden round
 * trips, which bits each page owns, the smart-switch rules and the refused inputs.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "params/channel/intelligent_plan.h"
#include "params/channel/rec_plan.h"
#include "params/core/page_table.h"
#include "platform/daded/DaDedTestControl.h"
#include "tests/params/channel/record_page_fixture.h"

namespace rec_test {
namespace {

constexpr int kType = 520;
constexpr size_t kSize = 2268;
constexpr size_t kBytes = 348;  // slot byte table
constexpr size_t kWords = 732;  // slot word table

// Builds the compact JSON for an array of {"item": n} objects, the shape the pages use for per-day
// fields; for example, {1, 2} gives [{"item":1},{"item":2}].
std::string Items(std::vector<long long> values) {
  std::string out = "[";
  for (size_t i = 0; i < values.size(); ++i) {
    out += (i ? "," : "") + std::string("{\"item\":") + std::to_string(values[i]) + "}";
  }
  return out + "]";
}

// Smart schedule on, every field distinct; schedules on day 0 and 1 and
// bits that the record schedule page does not show (byte bit 3, word bit 6).
Bytes Golden(uint8_t smart = 1) {
  // Starts all zero; the leading bytes from 4 are filled with 0xA5, and single bytes at 147, 216
  // and 2267 are set, so a set must carry the unshown bytes through.
  Rec r(kSize, 0);
  r.Fill(4, 132, 0xA5).U8(147, 0x11).U8(216, 0x22).U8(2267, 0x33);
  // Byte 136 reads as SmartScheduleEnable, 137 as ScheduleMode, 138 as onlySDexit and 139 as
  // PageBit.
  r.U8(136, smart).U8(137, 1).U8(138, 4).U8(139, 5);
  for (int d = 0; d < 7; ++d) {
    // For each day d: SmartNormalResolution is at byte 140+d and SmartAlarmResolution at 148+d,
    // skipping reserved byte 147. SmartNormalHour is -d at 156+4d and reads back negative, so it
    // is signed. SmartAlarmHour is at 188+4d, SubNormalHour at 220+4d and SubMotionHour at 252+4d.
    r.U8(140 + d, static_cast<uint8_t>(d + 1)).U8(148 + d, static_cast<uint8_t>(10 + d));
    r.U32(156 + 4 * d, static_cast<uint32_t>(-d)).U32(188 + 4 * d, 100 + d);
    r.U32(220 + 4 * d, d).U32(252 + 4 * d, 2 * d);
  }
  // Day 0's Normal therefore reads as Lo 4294967295, all 32 low slots set.
  r.Cells(kBytes, 0, 0, 31, 0x01);  // Normal day 0, slots 0-31
  // Slot 47 is Hi bit 15, so Motion and Pir read 32768 on day 1; 0x82 sets bits 7 and 1, and the
  // IPC test shows bit 7 is Pir.
  r.U8(kBytes + 48 + 47, 0x82);     // Motion + Pir day 1, slot 47
  // This is day 2, slot 0; only a device that keeps its intelligent schedule in the slot bytes
  // shows it.
  r.U8(kBytes + 96, 0x08);          // intelligent in bit 3, day 2
  // Word bit 0 is the intelligent bit the record-plan page shows, and bit 6 is the Sound bit that
  // only the IPC page shows.
  r.U32(kWords, 0x41);              // Intelligent + Sound day 0 slot 0
  return r;
}

class RecPlanTest : public RecordPageTest {};

TEST_F(RecPlanTest, GoldenRecordBothWays) {
  StartDevice({{kType, {{}, {Golden()}}}});
  const Json::Value all = GetJson(RecPlan::kPageCode);
  ASSERT_EQ(all.size(), 1u);
  const Json::Value& e = all[0];
  EXPECT_EQ(e["ch"].asInt(), 0);
  EXPECT_EQ(e["SmartScheduleEnable"].asInt(), 1);
  EXPECT_EQ(e["ScheduleMode"].asInt(), 1);
  EXPECT_EQ(e["onlySDexit"].asInt(), 4);
  EXPECT_EQ(e["PageBit"].asInt(), 5);
  EXPECT_EQ(Compact(e["SmartNormalResolution"]), Items({1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(Compact(e["SmartAlarmResolution"]), Items({10, 11, 12, 13, 14, 15, 16}));
  EXPECT_EQ(Compact(e["SmartNormalHour"]), Items({0, -1, -2, -3, -4, -5, -6}));
  EXPECT_EQ(Compact(e["SmartAlarmHour"]), Items({100, 101, 102, 103, 104, 105, 106}));
  EXPECT_EQ(Compact(e["SubNormalHour"]), Items({0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(Compact(e["SubMotionHour"]), Items({0, 2, 4, 6, 8, 10, 12}));
  EXPECT_EQ(Days(e["Normal"], "NormalLo", "NormalHi"), "4294967295/0 0/0 0/0 0/0 0/0 0/0 0/0");
  EXPECT_EQ(Days(e["Motion"], "MotionLo", "MotionHi"), "0/0 0/32768 0/0 0/0 0/0 0/0 0/0");
  EXPECT_EQ(Days(e["Pir"], "PirLo", "PirHi"), "0/0 0/32768 0/0 0/0 0/0 0/0 0/0");
  EXPECT_EQ(Days(e["Alarm"], "AlarmLo", "AlarmHi"), "0/0 0/0 0/0 0/0 0/0 0/0 0/0");
  // The record-plan page reads Intelligent from word bit 0 (day 0, slot 0), not from byte bit 3 on
  // day 2.
  EXPECT_EQ(Days(e["Intelligent"], "IntelligentLo", "IntelligentHi"),
            "1/0 0/0 0/0 0/0 0/0 0/0 0/0");
  EXPECT_FALSE(e.isMember("Sound"));
  // Masks are JSON unsigned values, so 4294967295 keeps its value.
  EXPECT_TRUE(e["Normal"][0]["NormalLo"].isUInt());

  // Sending the answer back sends the record unchanged, reserved bytes and
  // the bits the page does not show included.
  ASSERT_EQ(Set(RecPlan::kPageCode, all), 1);
  const Sent sent = LastSet(kType);
  ASSERT_EQ(sent.items.size(), 1u);
  EXPECT_EQ(sent.items[0], Golden());
}

TEST_F(RecPlanTest, SmartArraysFollowTheSwitchAndTheMode) {
  // Without a smart switch seen: no smart keys, smart bytes kept, byte 136 0.
  Bytes off = Golden(0);
  StartDevice({{kType, {{}, {off, off}}}});
  Json::Value all = GetJson(RecPlan::kPageCode);
  EXPECT_FALSE(all[0].isMember("SmartNormalResolution"));
  EXPECT_FALSE(all[0].isMember("SmartAlarmHour"));
  // With the switch never seen on, even an explicit smart array is dropped and the record goes
  // back unchanged.
  all[0]["SmartNormalResolution"] = Parse(Items({9, 9, 9, 9, 9, 9, 9}));
  ASSERT_EQ(Set(RecPlan::kPageCode, all), 1);
  EXPECT_EQ(LastSet(kType).items[0], off);
}

TEST_F(RecPlanTest, SmartFlagOnceSeenRulesEverySet) {
  Bytes on = Golden(1);
  Bytes off = Golden(0);
  // Only record 0 has the switch on; seeing it once makes every set write 1 into byte 136 of every
  // record.
  StartDevice({{kType, {{}, {on, off, off}}}});
  Json::Value all = GetJson(RecPlan::kPageCode);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_TRUE(all[0].isMember("SmartNormalHour"));
  EXPECT_FALSE(all[1].isMember("SmartNormalHour"));
  // Element 1: mode 1, no smart arrays -> zeros; element 2: mode 2 -> kept.
  all[2]["ScheduleMode"] = 2;
  // A three-entry array fills days 0-2 and writes 0 for the rest, while the untouched
  // SmartNormalHour keeps -1 on day 1.
  all[0]["SmartAlarmHour"] = Parse(Items({7, 7, 7}));
  ASSERT_EQ(Set(RecPlan::kPageCode, all), 1);
  const Sent sent = LastSet(kType);
  ASSERT_EQ(sent.items.size(), 3u);
  for (const Bytes& r : sent.items) EXPECT_EQ(r[136], 1);
  EXPECT_EQ(Le32(sent.items[0], 188), 7u);
  EXPECT_EQ(Le32(sent.items[0], 188 + 3 * 4), 0u);  // shorter array: rest 0
  EXPECT_EQ(Le32(sent.items[0], 156 + 4), static_cast<uint32_t>(-1));
  // Element 1 has mode 1 and no smart arrays, so bytes 140-215 are written as 0; the loop skips
  // reserved byte 147 and bytes 184-187, which lie between the two hour arrays.
  for (size_t at = 140; at < 216; ++at) {
    if (at == 147 || (at >= 184 && at < 188)) continue;
    EXPECT_EQ(sent.items[1][at], 0) << at;
  }
  EXPECT_EQ(sent.items[1][147], 0x11);  // reserved stays
  // Element 2's mode 2 keeps its cached smart bytes as they were.
  EXPECT_EQ(sent.items[2][137], 2);
  EXPECT_EQ(Bytes(sent.items[2].begin() + 140, sent.items[2].begin() + 216),
            Bytes(off.begin() + 140, off.begin() + 216));

  // The device turns the switch off everywhere: the flag stays set.
  Bytes offAll(3 * kSize);
  for (size_t i = 0; i < 3; ++i) std::copy(off.begin(), off.end(), offAll.begin() + i * kSize);
  DaDedSetParamRequest request{};
  request.type = kType;
  request.items = offAll.data();
  request.itemCount = 3;
  ASSERT_NE(DaDedSetParam(login.Handle(), &request), 0);
  all = GetJson(RecPlan::kPageCode);
  EXPECT_FALSE(all[0].isMember("SmartNormalHour"));
  ASSERT_EQ(Set(RecPlan::kPageCode, all), 1);
  for (const Bytes& r : LastSet(kType).items) EXPECT_EQ(r[136], 1);
}

TEST_F(RecPlanTest, DefaultsOperationReadsTheFactoryRecords) {
  // The fourth entry, Golden(0), is the factory record, so the defaults read shows no smart keys
  // while the current read does.
  StartDevice({{kType, {{}, {Golden()}, {}, {Golden(0)}}}});
  EXPECT_FALSE(GetJson(RecPlan::kPageCode, 1200)[0].isMember("SmartNormalHour"));
  EXPECT_TRUE(GetJson(RecPlan::kPageCode)[0].isMember("SmartNormalHour"));
}

TEST_F(RecPlanTest, SubHoursAndSchedulesAlwaysWrittenOthersMerged) {
  StartDevice({{kType, {{}, {Golden()}}}});
  ASSERT_NE(Get(RecPlan::kPageCode), "err");
  // An element with nothing but the mode: hours and the five kinds become 0,
  // byte bit 3 and the word's sound bit stay.
  ASSERT_EQ(Set(RecPlan::kPageCode, std::string(R"([{"ScheduleMode":1}])")), 1);
  const Bytes r = LastSet(kType).items.at(0);
  for (int d = 0; d < 7; ++d) {
    EXPECT_EQ(Le32(r, 220 + 4 * d), 0u);
    EXPECT_EQ(Le32(r, 252 + 4 * d), 0u);
  }
  // The kinds this page owns are cleared: the Normal bit on day 0, and Motion and Pir at day 1,
  // slot 47.
  EXPECT_EQ(r[kBytes], 0);
  EXPECT_EQ(r[kBytes + 48 + 47], 0);
  // Byte bit 3 is not this page's and stays.
  EXPECT_EQ(r[kBytes + 96], 0x08);
  // 0x41 loses intelligent bit 0 and keeps Sound bit 6, giving 0x40.
  EXPECT_EQ(Le32(r, kWords), 0x40u);
  EXPECT_EQ(r[248], 0);  // the reserved gap after the hours is not written
}

TEST_F(RecPlanTest, WeekValuesAreReadAsTheSchedulesSay) {
  StartDevice({{kType, {{}, {Golden()}}}});
  Json::Value all = GetJson(RecPlan::kPageCode);
  Json::Value normal = Nested("NormalLo", "NormalHi", 0, 0, 9);  // 9 days: 2 ignored
  // Hi keeps only its low 16 bits, so 4294967295 reads back as 65535.
  normal[0]["NormalHi"] = 4294967295u;
  // -1 is taken as the 32-bit pattern 4294967295.
  normal[1]["NormalLo"] = -1;
  // 3.9 is truncated to 3.
  normal[2]["NormalLo"] = 3.9;
  // true becomes 1.
  normal[3]["NormalLo"] = true;
  // Day index 7 lies past the 7 days and is ignored.
  normal[7]["NormalLo"] = 1;
  all[0]["Normal"] = normal;
  // Only 5 days are given, so Motion on days 5 and 6 comes back 0.
  all[0]["Motion"] = Nested("MotionLo", "MotionHi", 1, 0, 5);  // days 5, 6 cleared
  ASSERT_EQ(Set(RecPlan::kPageCode, all), 1);
  const Json::Value again = GetJson(RecPlan::kPageCode);
  EXPECT_EQ(Days(again[0]["Normal"], "NormalLo", "NormalHi"),
            "0/65535 4294967295/0 3/0 1/0 0/0 0/0 0/0");
  EXPECT_EQ(Days(again[0]["Motion"], "MotionLo", "MotionHi"), "1/0 1/0 1/0 1/0 1/0 0/0 0/0");
}

TEST_F(RecPlanTest, RefusedSetsSendNothing) {
  StartDevice({{kType, {{}, {Golden(), Golden()}}}});
  EXPECT_EQ(Set(RecPlan::kPageCode, std::string("[{}]")), 0);  // no get yet
  ASSERT_NE(Get(RecPlan::kPageCode), "err");
  // Each must be refused: unparsable text, too many elements, a non-array body or non-object
  // element, a mode that is a string or exceeds 32 bits, an hour field that is not an array of
  // {"item": n} objects, and schedules that are not arrays of objects with numeric masks.
  const char* refused[] = {
      "null\n",
      "null",
      "[{",
      R"([{},{},{}])",
      R"({"ScheduleMode":1})",
      R"([5])",
      R"([{"ScheduleMode":"1"}])",
      R"([{"ScheduleMode":4294967296}])",
      R"([{"SubNormalHour":[[1]]}])",
      R"([{"SubNormalHour":{"item":1}}])",
      R"([{"Normal":"x"}])",
      R"([{"Normal":[5]}])",
      R"([{"Normal":[{"NormalLo":"1"}]}])",
      R"([{}, {"Intelligent":{"IntelligentLo":1}}])",
  };
  for (const char* text : refused) EXPECT_EQ(Set(RecPlan::kPageCode, std::string(text)), 0) << text;
  EXPECT_EQ(SetCount(kType), 0u);
  // More entries than the field: only 7 written.
  ASSERT_EQ(
      Set(RecPlan::kPageCode,
          std::string(
              R"([{"SubNormalHour":[{"item":1},{"item":1},{"item":1},{"item":1},{"item":1},{"item":1},{"item":1},{"item":9},{"item":9}]}])")),
      1);
  const Bytes r = LastSet(kType).items.at(0);
  // Only 7 of the 9 entries are written: the 7th, at byte 244, is 1, and the reserved byte 248
  // after it stays 0.
  EXPECT_EQ(Le32(r, 220 + 24), 1u);
  EXPECT_EQ(r[248], 0x00);
  // SubMotionHour, absent from the element, is written as 0.
  EXPECT_EQ(Le32(r, 252), 0u);
}

TEST_F(RecPlanTest, QueryFailureAnswersErrAndForgetsTheRecords) {
  StartDevice({{kType, {{}, {Golden()}}}});
  ASSERT_NE(Get(RecPlan::kPageCode), "err");
  // A failed query makes the get answer "err" and drops the cached records, so the set that
  // follows is refused.
  DaDedTestFailParam(kType, 1);
  EXPECT_EQ(Get(RecPlan::kPageCode), "err");
  EXPECT_EQ(Set(RecPlan::kPageCode, std::string("[{}]")), 0);
  EXPECT_EQ(SetCount(kType), 0u);
}

class RecPlanIpcTest : public RecordPageTest {};

TEST_F(RecPlanIpcTest, NestedGetFlatSetRebuildsBothTables) {
  StartDevice({{kType, {{}, {Golden()}}}});
  const Json::Value all = GetJson(RecPlanIPC::kPageCode);
  const Json::Value& e = all[0];
  EXPECT_EQ(e["ch"].asInt(), 0);
  EXPECT_EQ(Days(e["Normal"], "NormalLo", "NormalHi"), "4294967295/0 0/0 0/0 0/0 0/0 0/0 0/0");
  // Sound comes from word bit 6 on day 0, slot 0.
  EXPECT_EQ(Days(e["Sound"], "SoundLo", "SoundHi"), "1/0 0/0 0/0 0/0 0/0 0/0 0/0");
  EXPECT_EQ(Days(e["Pir"], "PirLo", "PirHi"), "0/0 0/32768 0/0 0/0 0/0 0/0 0/0");
  EXPECT_FALSE(e.isMember("Intelligent"));
  EXPECT_FALSE(e.isMember("SmartScheduleEnable"));
  EXPECT_FALSE(e.isMember("SubNormalHour"));

  // Flat form: Lo and Hi arrays of 7 numbers in the element itself.
  const std::string flat = R"([{"NormalLo":[1,0,0,0,0,0,0],"NormalHi":[0],"PirLo":[2],
      "PirHi":[0,65536,1],"SoundLo":[0,4],"SoundHi":[]}])";
  ASSERT_EQ(Set(RecPlanIPC::kPageCode, flat), 1);
  const Bytes r = LastSet(kType).items.at(0);
  EXPECT_EQ(r[kBytes], 0x01);
  // PirLo 2 on day 0 is slot 1, and Pir is byte bit 7, giving 0x80.
  EXPECT_EQ(r[kBytes + 1], 0x80);
  // Motion and Pir at day 1, slot 47 are cleared; PirHi 65536 on day 1 is bit 16, past the 16 Hi
  // slots, and does not spill into day 2, slot 0.
  EXPECT_EQ(r[kBytes + 48 + 47], 0x00);
  EXPECT_EQ(r[kBytes + 96], 0x00);           // bit 3 cleared
  // PirHi 1 on day 2 is slot 32.
  EXPECT_EQ(r[kBytes + 2 * 48 + 32], 0x80);  // Hi 1 of day 2
  EXPECT_EQ(Le32(r, kWords), 0u);            // intelligent bit cleared
  // SoundLo 4 on day 1 is slot 2, word 48+2, which gets bit 6.
  EXPECT_EQ(Le32(r, kWords + 4 * (48 + 2)), 0x40u);
  // The smart fields and byte 136 are not touched.
  const Bytes golden = Golden();
  EXPECT_EQ(Bytes(r.begin() + 136, r.begin() + 280),
            Bytes(golden.begin() + 136, golden.begin() + 280));
}

TEST_F(RecPlanIpcTest, TheNestedFormItGotClearsEverySchedule) {
  StartDevice({{kType, {{}, {Golden()}}}});
  // The nested answer carries no flat Lo/Hi arrays, so sending it back clears every slot byte and
  // word, including the bits no page shows.
  ASSERT_EQ(Set(RecPlanIPC::kPageCode, GetJson(RecPlanIPC::kPageCode)), 1);
  const Bytes r = LastSet(kType).items.at(0);
  for (size_t s = 0; s < 336; ++s) {
    ASSERT_EQ(r[kBytes + s], 0) << s;
    ASSERT_EQ(Le32(r, kWords + 4 * s), 0u) << s;
  }
}

TEST_F(RecPlanIpcTest, WrongFlatTypesAreRefused) {
  StartDevice({{kType, {{}, {Golden()}}}});
  ASSERT_NE(Get(RecPlanIPC::kPageCode), "err");
  for (const char* text :
       {R"([{"NormalLo":5}])", R"([{"SoundHi":{"a":1}}])", R"([{"PirLo":["1"]}])", "null\n"}) {
    EXPECT_EQ(Set(RecPlanIPC::kPageCode, std::string(text)), 0) << text;
  }
  EXPECT_EQ(SetCount(kType), 0u);
}

// inBytes tells whether this device keeps the intelligent schedule in slot-byte bit 3 or in word
// bit 0.
struct PlaceCase {
  int deviceClass;
  uint8_t uiType;
  bool inBytes;
};

class IntelligentPlanTest : public RecordPageTest,
                            public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(IntelligentPlanTest, ReadsAndMergesTheDevicesTable) {
  const PlaceCase c = GetParam();
  StartDevice({{kType, {{}, {Golden()}}}}, c.deviceClass, c.uiType);
  const Json::Value all = GetJson(IntelligentPlan::kPageCode);
  const Json::Value& e = all[0];
  // The element holds only "ch" and "Intelligent", whose keys are IntelligentLow and
  // IntelligentHi.
  EXPECT_EQ(e.getMemberNames().size(), 2u);
  EXPECT_EQ(Days(e["Intelligent"], "IntelligentLow", "IntelligentHi"),
            c.inBytes ? "0/0 0/0 1/0 0/0 0/0 0/0 0/0" : "1/0 0/0 0/0 0/0 0/0 0/0 0/0");

  Json::Value edit = all;
  // Hi 0x8000 is bit 15, slot 47 of each day, and Lo 0 clears slots 0-31.
  edit[0]["Intelligent"] = Nested("IntelligentLow", "IntelligentHi", 0, 0x8000);
  edit[0]["Normal"] = Json::Value(Json::arrayValue);  // not this page's: ignored
  ASSERT_EQ(Set(IntelligentPlan::kPageCode, edit), 1);
  const Bytes r = LastSet(kType).items.at(0);
  Bytes expected = Golden();
  // Expected result: slot 47 of each day gains the intelligent bit in the table this device uses,
  // the golden's one intelligent bit there is cleared, and the other table stays as it was.
  for (int d = 0; d < 7; ++d) {
    const size_t slot = static_cast<size_t>(d * 48 + 47);
    if (c.inBytes) {
      expected[kBytes + slot] |= 0x08;
    } else {
      expected[kWords + 4 * slot] |= 0x01;
    }
  }
  if (c.inBytes) {
    expected[kBytes + 96] &= static_cast<uint8_t>(~0x08);
  } else {
    expected[kWords] &= static_cast<uint8_t>(~0x01);
  }
  EXPECT_EQ(r, expected);
}

// Class 6 with UiType 0 keeps the bit in the slot bytes; class 6 with UiType '2', and class 5 with
// either UiType, keep it in the words.
INSTANTIATE_TEST_SUITE_P(Places, IntelligentPlanTest,
                         ::testing::Values(PlaceCase{6, 0, true}, PlaceCase{6, '2', false},
                                           PlaceCase{5, 0, false}, PlaceCase{5, '2', false}));

}  // namespace
}  // namespace rec_test
