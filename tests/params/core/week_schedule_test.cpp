/*
 * Tests the week schedule: a slot table of 7 days of 48 slots, one byte or one 32-bit word per
 * slot, in which each kind owns one bit. Each day is answered as a Lo/Hi pair, with slots 0-31 in
 * Lo and slots 32-47 in the low 16 bits of Hi. WeekScheduleToJson and WeekScheduleFromJson convert
 * a single kind. ReadWeekDays and WriteWeekDays move the 48-bit day masks. ScheduleToJson and
 * ScheduleFromJson apply a whole layout with its write mode and its nested or flat form.
 */
#include "base/week_schedule.h"

#include "tests/params/core/toolkit_test_json.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Table = std::vector<uint8_t>;

// One byte per slot, with every slot set to fill.
Table ByteTable(uint8_t fill = 0) { return Table(SlotTableBytes(SlotWidth::kByte), fill); }
// Copies the 32-bit fill into each four-byte slot in host byte order, the order that Word reads
// back.
Table WordTable(uint32_t fill = 0) {
  Table t(SlotTableBytes(SlotWidth::kWord));
  for (size_t i = 0; i < t.size(); i += 4) std::memcpy(t.data() + i, &fill, 4);
  return t;
}
uint32_t Word(const Table& t, int slot) {
  uint32_t v = 0;
  std::memcpy(&v, t.data() + slot * 4, 4);
  return v;
}

// Seven copies of one day object.
std::string Week(const std::string& day, int days = 7) {
  // Joins the copies with commas; days below 7 or above 7 test how many days are read.
  std::string s = "[";
  for (int d = 0; d < days; ++d) s += (d ? "," : "") + day;
  return s + "]";
}

TEST(WeekSchedule, GetDayValuesFromSlotBits) {
  Table t = ByteTable();
  t[0] = 0x02;            // day 0 slot 0
  t[47] = 0x02;           // day 0 slot 47
  t[48 * 6 + 31] = 0x02;  // day 6 slot 31
  t[48 * 3] = 0x01;       // another kind's bit
  // Kind 1 reads bit 0x02, and slot s of day d is byte 48 * d + s. Slot 47 therefore gives Hi bit
  // 15 (32768), and day 6 slot 31 gives Lo bit 31. The 0x01 in day 3 belongs to kind 0, so day 3
  // answers zero.
  const Json::Value days = WeekScheduleToJson(t, SlotWidth::kByte, 1, "MotionLo", "MotionHi");
  ASSERT_EQ(days.size(), 7u);
  EXPECT_EQ(Compact(days[0]), R"({"MotionHi":32768,"MotionLo":1})");
  EXPECT_EQ(Compact(days[3]), R"({"MotionHi":0,"MotionLo":0})");
  EXPECT_EQ(Compact(days[6]), R"({"MotionHi":0,"MotionLo":2147483648})");
  // Lo is written as an unsigned jsoncpp value.
  EXPECT_TRUE(days[0]["MotionLo"].isUInt());
  EXPECT_EQ(days[0]["MotionLo"].type(), Json::uintValue);

  const Table all = ByteTable(0xFF);
  // With every bit set, every slot of kind 7 is active, giving a full Lo of 32 bits and a Hi of 16
  // bits.
  const Json::Value full = WeekScheduleToJson(all, SlotWidth::kByte, 7, "PirLo", "PirHi");
  for (const Json::Value& day : full)
    EXPECT_EQ(Compact(day), R"({"PirHi":65535,"PirLo":4294967295})");
}

TEST(WeekSchedule, SetReadsLoAndHiByTheRealTruncationRule) {
  // Slots written for day 0 from one {Lo, Hi} pair; the other days are zero.
  const struct {
    const char* lo;
    const char* hi;
    uint64_t slots;
  } cases[] = {
      {"1", "32768", (uint64_t{1} << 47) | 1},
      {"4294967295", "65535", (uint64_t{1} << 48) - 1},
      {"3", "0", 3},
      {"0", "4294967295",
       ((uint64_t{1} << 48) - 1) & ~uint64_t{0xFFFFFFFF}},  // bits 16-31 of Hi dropped
      {"-1", "0", 0xFFFFFFFF},
      {"3.9", "0", 3},
      {"true", "false", 1},
      {"null", "null", 0},
      {"4294967297", "0", 1},
  };
  // Traced: Lo -1 becomes 0xFFFFFFFF, 3.9 becomes 3, true becomes 1, and 4294967297 keeps its low
  // 32 bits, which is 1. For Hi only the low 16 bits reach slots 32-47.
  for (const auto& c : cases) {
    // The table starts at 0xFF, so a cleared bit 0 shows, and merge must leave bits 1-7 set.
    Table t = ByteTable(0xFF);
    const Json::Value source =
        ParseJson(std::string("[{\"ALo\":") + c.lo + ",\"AHi\":" + c.hi + "}]");
    ASSERT_TRUE(WeekScheduleFromJson(source, ScheduleForm::kNested, "ALo", "AHi", t,
                                     SlotWidth::kByte, 0, SlotWrite::kMerge))
        << c.lo;
    const WeekDays days = ReadWeekDays(t, SlotWidth::kByte, 0);
    EXPECT_EQ(days[0], c.slots) << c.lo << " " << c.hi;
    for (int d = 1; d < 7; ++d) EXPECT_EQ(days[d], 0u) << "missing days clear the kind";
    for (uint8_t slot : t) EXPECT_EQ(slot & 0xFE, 0xFE) << "merge keeps the other bits";
  }
}

TEST(WeekSchedule, GetAfterSetOfOversizedHiAnswers65535) {
  Table t = ByteTable();
  ASSERT_TRUE(WeekScheduleFromJson(ParseJson(Week(R"({"ALo":0,"AHi":4294967295})")),
                                   ScheduleForm::kNested, "ALo", "AHi", t, SlotWidth::kByte, 3,
                                   SlotWrite::kMerge));
  // The 32-bit Hi written above is answered as 65535, because only 16 slots exist above slot 31.
  const Json::Value days = WeekScheduleToJson(t, SlotWidth::kByte, 3, "ALo", "AHi");
  for (const Json::Value& day : days) EXPECT_EQ(Compact(day), R"({"AHi":65535,"ALo":0})");
}

TEST(WeekSchedule, ExactlySevenDaysAreRead) {
  // The 0x01 fill makes kind 0 active everywhere, so zeros in days 5 and 6 show that days missing
  // from the text are cleared.
  Table t = ByteTable(0x01);
  const std::string day = R"({"ALo":4294967295,"AHi":65535})";
  ASSERT_TRUE(WeekScheduleFromJson(ParseJson(Week(day, 5)), ScheduleForm::kNested, "ALo", "AHi", t,
                                   SlotWidth::kByte, 0, SlotWrite::kMerge));
  WeekDays days = ReadWeekDays(t, SlotWidth::kByte, 0);
  for (int d = 0; d < 7; ++d) EXPECT_EQ(days[d], d < 5 ? (uint64_t{1} << 48) - 1 : 0u) << d;

  t = ByteTable();
  // Nine days are accepted; the two beyond day 6 change nothing.
  ASSERT_TRUE(WeekScheduleFromJson(ParseJson(Week(day, 9)), ScheduleForm::kNested, "ALo", "AHi", t,
                                   SlotWidth::kByte, 0, SlotWrite::kMerge));
  days = ReadWeekDays(t, SlotWidth::kByte, 0);
  for (int d = 0; d < 7; ++d) EXPECT_EQ(days[d], (uint64_t{1} << 48) - 1);
}

TEST(WeekSchedule, WrongJsonTypesFailAndLeaveTheTableAlone) {
  const char* bad[] = {
      R"({"ALo":1})",               // kind value an object
      R"("x")",                     // kind value a text
      R"([5])",                     // day a number
      R"([[1]])",                   // day an array
      R"([{"ALo":"1"}])",           // Lo a text
      R"([null,{"AHi":[1]}])",      // Hi an array
      R"([null,null,{"ALo":{}}])",  // Lo an object
      R"([{"ALo":1e300}])",         // outside the 64-bit range
  };
  for (const char* json : bad) {
    // kReplace would rewrite every slot on success, so an unchanged 0x5A table shows that nothing
    // was written before the failure.
    Table t = ByteTable(0x5A);
    EXPECT_FALSE(WeekScheduleFromJson(ParseJson(json), ScheduleForm::kNested, "ALo", "AHi", t,
                                      SlotWidth::kByte, 0, SlotWrite::kReplace))
        << json;
    EXPECT_EQ(t, ByteTable(0x5A)) << json;
  }
  // Null kind, null day and null values read as inactive.
  Table t = ByteTable(0xFF);
  // A null value in place of the whole week is accepted and clears kind 0 from every slot.
  EXPECT_TRUE(WeekScheduleFromJson(Json::Value(), ScheduleForm::kNested, "ALo", "AHi", t,
                                   SlotWidth::kByte, 0, SlotWrite::kMerge));
  EXPECT_EQ(ReadWeekDays(t, SlotWidth::kByte, 0), WeekDays{});
}

TEST(WeekSchedule, SlotWriteModes) {
  const struct {
    SlotWrite write;
    uint32_t before;
    uint32_t activeAfter;
    uint32_t inactiveAfter;
  } cases[] = {
      {SlotWrite::kMerge, 0xA1, 0xA5, 0xA1},  // bit 2: others kept
      {SlotWrite::kMerge, 0xA5, 0xA5, 0xA1}, {SlotWrite::kReplace, 0xA1, 0x04, 0x00},
      {SlotWrite::kOr, 0xA1, 0xA5, 0xA1},    {SlotWrite::kAssign, 0xA1, 0x01, 0x00},
  };
  for (const auto& c : cases) {
    Table t = ByteTable(static_cast<uint8_t>(c.before));
    WeekDays days{};
    days[0] = 1;  // slot 0 active, all others inactive
    // Kind 2 is bit 0x04. Merge sets or clears only that bit (0xA5 becomes 0xA1 when inactive).
    // Replace leaves only the bit or zero. Or, starting from 0xA1, matches merge. Assign writes
    // the value 1 or 0 whatever the kind's bit.
    WriteWeekDays(t, SlotWidth::kByte, 2, days, c.write);
    EXPECT_EQ(t[0], c.activeAfter) << static_cast<int>(c.write);
    EXPECT_EQ(t[1], c.inactiveAfter) << static_cast<int>(c.write);
    EXPECT_EQ(t[335], c.inactiveAfter) << static_cast<int>(c.write);
  }
}

// The record schedule's kinds (slot byte table, merge) and its word table.
constexpr ScheduleKind kRecKinds[] = {{"Normal", "NormalLo", "NormalHi", 0},
                                      {"Motion", "MotionLo", "MotionHi", 1},
                                      {"Alarm", "AlarmLo", "AlarmHi", 2},
                                      {"Pir", "PirLo", "PirHi", 7}};
// Kinds on bits 0, 1, 2 and 7 of a byte table; merge keeps bits 3-6.
constexpr ScheduleLayout kRecPlan =
    MakeScheduleLayout(SlotWidth::kByte, kRecKinds, ScheduleWrite::kMerge);
constexpr ScheduleKind kIntelligentKinds[] = {
    {"Intelligent", "IntelligentLow", "IntelligentHi", 0}};
// The only kind of the word table is bit 0, answered under the key "IntelligentLow".
constexpr ScheduleLayout kIntelligentWord =
    MakeScheduleLayout(SlotWidth::kWord, kIntelligentKinds, ScheduleWrite::kMerge);
// Snapshot schedule: rebuild in the order Normal, Motion, Intelligent, Alarm, Pir.
constexpr ScheduleKind kCaptureKinds[] = {{"Normal", "NormalLo", "NormalHi", 0},
                                          {"Motion", "MotionLo", "MotionHi", 1},
                                          {"Intelligent", "IntelligentLo", "IntelligentHi", 3},
                                          {"Alarm", "AlarmLo", "AlarmHi", 2},
                                          {"Pir", "PirLo", "PirHi", 7}};
// Rebuild writes kinds on bits 0, 1, 3, 2 and 7; the other bits of every slot are dropped.
constexpr ScheduleLayout kCapture =
    MakeScheduleLayout(SlotWidth::kByte, kCaptureKinds, ScheduleWrite::kRebuild);
// E-mail schedule: bit 5 is answered as "QORAlarm2" and "Pir", written from "Pir" only.
constexpr ScheduleKind kEmailKinds[] = {
    {"Motion", "MotionLo", "MotionHi", 0},  {"Alarm", "AlarmLo", "AlarmHi", 1},
    {"QOREvent", "EventLo", "EventHi", 2},  {"Intelli", "IntelliLo", "IntelliHi", 3},
    {"QORAlarm1", "AlarmLo", "AlarmHi", 4}, {"QORAlarm2", "AlarmLo", "AlarmHi", 5, true},
    {"QORAlarm3", "AlarmLo", "AlarmHi", 6}, {"Pir", "PirLo", "PirHi", 5}};
// Alarm and QORAlarm1-3 also share the AlarmLo and AlarmHi key names.
constexpr ScheduleLayout kEmail =
    MakeScheduleLayout(SlotWidth::kByte, kEmailKinds, ScheduleWrite::kRebuild);
constexpr ScheduleKind kEventKind[] = {{"Event", "EventLo", "EventHi", 0}};
// Assign writes each slot whole, as 1 or 0.
constexpr ScheduleLayout kEvent =
    MakeScheduleLayout(SlotWidth::kByte, kEventKind, ScheduleWrite::kAssign);
// IP-channel record schedule: set in the flat form; Sound alone in the word table.
constexpr ScheduleLayout kRecPlanIpc =
    MakeScheduleLayout(SlotWidth::kByte, kRecKinds, ScheduleWrite::kRebuild, ScheduleForm::kFlat);
constexpr ScheduleKind kSoundKind[] = {{"Sound", "SoundLo", "SoundHi", 6}};
// Sound is bit 6 of a word table.
constexpr ScheduleLayout kSoundFlat =
    MakeScheduleLayout(SlotWidth::kWord, kSoundKind, ScheduleWrite::kRebuild, ScheduleForm::kFlat);
static_assert(IsValidScheduleLayout(kRecPlan) && IsValidScheduleLayout(kEmail) &&
              IsValidScheduleLayout(kSoundFlat));
// Bit 8 does not fit a byte slot but does fit a 32-bit word slot, as the two assertions check at
// compile time.
constexpr ScheduleKind kBadBit[] = {{"X", "XLo", "XHi", 8}};
static_assert(!IsValidScheduleLayout(MakeScheduleLayout(SlotWidth::kByte, kBadBit,
                                                        ScheduleWrite::kMerge)));
static_assert(IsValidScheduleLayout(MakeScheduleLayout(SlotWidth::kWord, kBadBit,
                                                       ScheduleWrite::kMerge)));

// A week in which every slot is active; AllWeek puts in a kind's key names.
const std::string kAllWeek = Week(R"({"%Lo":4294967295,"%Hi":65535})");

std::string AllWeek(const std::string& kindLo, const std::string& kindHi) {
  std::string s = kAllWeek;
  // Every placeholder is replaced, seven of each.
  for (size_t at; (at = s.find("%Lo")) != std::string::npos;) s.replace(at, 3, kindLo);
  for (size_t at; (at = s.find("%Hi")) != std::string::npos;) s.replace(at, 3, kindHi);
  return s;
}

TEST(WeekScheduleLayout, MergeKeepsBitsOfKindsThePageDoesNotRead) {
  Table bytes = ByteTable(0x78);  // bits 3-6 belong to no kind of the layout
  const Json::Value obj = ParseJson(R"({"Normal":)" + AllWeek("NormalLo", "NormalHi") + "}");
  // Kinds missing from the object count as inactive, so bits 1, 2 and 7 are cleared. Since 0x78
  // has none of those bits set, only bit 0 is added, giving 0x79.
  ASSERT_TRUE(ScheduleFromJson(obj, kRecPlan, bytes));
  for (uint8_t slot : bytes) EXPECT_EQ(slot, 0x79);  // Normal on, Motion/Alarm/Pir absent: off

  Table words = WordTable(0x40);  // "Sound" bit 6 of the word table
  const Json::Value intel =
      ParseJson(R"({"Intelligent":)" + AllWeek("IntelligentLow", "IntelligentHi") + "}");
  ASSERT_TRUE(ScheduleFromJson(intel, kIntelligentWord, words));
  // Bit 6 of the word survives and bit 0 is added: 0x41.
  for (int s = 0; s < kScheduleSlots; ++s) ASSERT_EQ(Word(words, s), 0x41u);

  Json::Value out(Json::objectValue);
  ScheduleToJson(words, kIntelligentWord, out);
  EXPECT_EQ(Compact(out["Intelligent"][6]),
            R"({"IntelligentHi":65535,"IntelligentLow":4294967295})");
}

TEST(WeekScheduleLayout, RebuildClearsBitsOfOtherKinds) {
  Table t = ByteTable(0x70);  // bits 4-6 are no kind of the snapshot schedule
  const Json::Value obj = ParseJson(R"({"Pir":)" + AllWeek("PirLo", "PirHi") + "}");
  ASSERT_TRUE(ScheduleFromJson(obj, kCapture, t));
  // Bits 4-6 go and Pir's bit 7 is set; Normal, Motion, Intelligent and Alarm are absent and so
  // stay off.
  for (uint8_t slot : t) EXPECT_EQ(slot, 0x80);

  // One kind alone: every slot becomes exactly bit 6 or 0.
  Table words = WordTable(0xFFFFFFFF);
  // Only day 0 slot 0 is active; word 1 is day 0 slot 1, and word 48 is day 1 slot 0.
  ASSERT_TRUE(ScheduleFromJson(ParseJson(R"({"SoundLo":[1],"SoundHi":[0]})"), kSoundFlat, words));
  EXPECT_EQ(Word(words, 0), 0x40u);
  EXPECT_EQ(Word(words, 1), 0u);
  EXPECT_EQ(Word(words, 48), 0u);
}

TEST(WeekScheduleLayout, SharedBitIsAnsweredTwiceAndWrittenFromOneKind) {
  Table t = ByteTable(0x20);
  Json::Value out(Json::objectValue);
  ScheduleToJson(t, kEmail, out);
  EXPECT_EQ(out["QORAlarm2"][0]["AlarmLo"].asUInt(), 4294967295u);
  EXPECT_EQ(out["Pir"][0]["PirLo"].asUInt(), 4294967295u);

  const Json::Value set = ParseJson(R"({"QORAlarm2":)" + AllWeek("AlarmLo", "AlarmHi") + "}");
  // Pir is absent and QORAlarm2 is not written, so rebuild clears bit 5 and every other bit.
  ASSERT_TRUE(ScheduleFromJson(set, kEmail, t));
  for (uint8_t slot : t) EXPECT_EQ(slot, 0);
}

TEST(WeekScheduleLayout, AssignWritesZeroOrOne) {
  Table t = ByteTable(0xF0);
  // EventLo 2 makes only slot 1 active, and assign overwrites the 0xF0 fill everywhere.
  ASSERT_TRUE(ScheduleFromJson(ParseJson(R"({"Event":[{"EventLo":2}]})"), kEvent, t));
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[1], 1);
  EXPECT_EQ(t[2], 0);
}

TEST(WeekScheduleLayout, FlatFormReadsArraysOfSevenNumbers) {
  Table t = ByteTable(0xFF);
  const Json::Value obj = ParseJson(
      R"({"NormalLo":[1,2,3,4,5,6,7,8],"NormalHi":[0,0,0,0,0,0,1],"MotionLo":[4294967295],)"
      R"("Motion":[{"MotionLo":0}]})");
  ASSERT_TRUE(ScheduleFromJson(obj, kRecPlanIpc, t));
  // NormalLo and NormalHi index days by position; Hi 1 on day 6 sets slot 32, so day 6 is 7 |
  // 2^32. An eighth NormalLo value does not make the call fail.
  const WeekDays normal = ReadWeekDays(t, SlotWidth::kByte, 0);
  EXPECT_EQ(normal[0], 1u);
  EXPECT_EQ(normal[2], 3u);
  EXPECT_EQ(normal[6], 7u | (uint64_t{1} << 32));
  const WeekDays motion = ReadWeekDays(t, SlotWidth::kByte, 1);  // the nested key is not read
  EXPECT_EQ(motion[0], 0xFFFFFFFFu);
  EXPECT_EQ(motion[1], 0u);
  EXPECT_EQ(ReadWeekDays(t, SlotWidth::kByte, 7), WeekDays{});  // Pir absent: inactive
  EXPECT_EQ(t[0] & 0x70, 0);  // rebuild dropped the bits of no kind

  Table bad = ByteTable(0x11);
  // A flat key that is not an array, or an array of objects, is refused, and neither call writes
  // to the table.
  EXPECT_FALSE(ScheduleFromJson(ParseJson(R"({"NormalLo":5})"), kRecPlanIpc, bad));
  EXPECT_FALSE(ScheduleFromJson(ParseJson(R"({"NormalLo":[{"a":1}]})"), kRecPlanIpc, bad));
  EXPECT_EQ(bad, ByteTable(0x11));
}

TEST(WeekScheduleLayout, OneBadKindLeavesEveryKindUnwritten) {
  Table t = ByteTable(0x33);
  const Json::Value obj =
      ParseJson(R"({"Normal":)" + AllWeek("NormalLo", "NormalHi") + R"(,"Pir":[{"PirHi":"x"}]})");
  // The bad Pir value refuses the call before Normal, though valid, is written.
  EXPECT_FALSE(ScheduleFromJson(obj, kRecPlan, t));
  EXPECT_EQ(t, ByteTable(0x33));
  Table shortTable(100, 0x33);
  // A table shorter than the layout's slot table is refused even for a null value.
  EXPECT_FALSE(ScheduleFromJson(Json::Value(), kRecPlan, shortTable));
}

}  // namespace
