/*
 * Checks three record pages against golden bytes: the capture settings page (type 598), the
 * capture schedule page (599) and the email schedule page (578), which also carries a device-wide
 * block. Each test starts the simulated device with records built here, compares the get answer,
 * sets it back and compares what reached the device byte by byte, including bytes no key names,
 * which must return untouched. Refusal tests expect a bad text to answer 0 and send nothing; a set
 * made before any get is refused too.
 */
#include <gtest/gtest.h>

#include "params/channel/email_plan.h"
#include "params/core/page_table.h"
#include "platform/daded/DaDedTestControl.h"
#include "tests/params/channel/record_page_fixture.h"

namespace rec_test {
namespace {

// Device record types; the pages themselves are reached through their kPageCode.
constexpr int kSetType = 598;
constexpr int kJhType = 599;
constexpr int kEmailType = 578;

// Bytes 13 and 16, the 0x99 at 24, 36 and 48 and byte 343 appear in no key, so a byte-exact round
// trip shows the set carries them back.
Bytes CaptureRecord() {
  Rec r(344);
  r.U32(4, 0x01020304)
      .U8(8, 1)
      .U8(9, 1)
      .U8(10, 2)
      .U8(11, 5)
      .U8(12, 6)
      .U8(13, 0x55)
      .U8(14, 3)
      .U8(15, 4)
      .U8(16, 0x44);
  for (int k = 0; k < 3; ++k) {
    r.U16(20 + 12 * k, static_cast<uint16_t>(1920 - k))
        .U16(22 + 12 * k, static_cast<uint16_t>(1080 - k));
    r.U16(56 + 12 * k, static_cast<uint16_t>(704 - k))
        .U16(58 + 12 * k, static_cast<uint16_t>(576 - k));
    r.U8(24 + 12 * k, 0x99);
  }
  return r.U8(343, 0x42);
}

class CaptureSetTest : public RecordPageTest {};

TEST_F(CaptureSetTest, GoldenRecordBothWaysAndKeptBytes) {
  StartDevice({{kSetType, {{}, {CaptureRecord()}}}});
  const Json::Value all = GetJson(CaptureSet::kPageCode);
  EXPECT_EQ(Compact(all),
            R"([{"AlarmCapEncIndex":3,"AlarmCapInterv":6,"AlarmCapQuality":4,"ChnEnable":1,)"
            R"("MainResolutionHeight":[1080,1079,1078],"MainResolutionWidth":[1920,1919,1918],)"
            R"("ManualEnable":1,"NormalCapInterv":5,"StreamType":2,)"
            R"("SubResolutionHeight":[576,575,574],"SubResolutionWidth":[704,703,702],"ch":0}])");
  ASSERT_EQ(Set(CaptureSet::kPageCode, all), 1);
  EXPECT_EQ(LastSet(kSetType).items.at(0), CaptureRecord());

  // Absent quality and index stay; absent switches write 0; 300 keeps 44;
  // the resolutions are never written.
  ASSERT_EQ(
      Set(CaptureSet::kPageCode,
          std::string(
              R"([{"NormalCapInterv":300,"MainResolutionWidth":[1,2,3,4],"AlarmCapEncIndex":null}])")),
      1);
  Bytes expected = CaptureRecord();
  // The switches live in bytes 8, 9, 10 and 12; 300 - 256 = 44 lands in byte 11, and the
  // four-entry width array is dropped.
  for (size_t at : {8, 9, 10, 12}) expected[at] = 0;
  expected[11] = 44;
  EXPECT_EQ(LastSet(kSetType).items.at(0), expected);
}

TEST_F(CaptureSetTest, RefusedSetsSendNothing) {
  StartDevice({{kSetType, {{}, {CaptureRecord()}}}});
  // Before any get even an empty element is refused.
  EXPECT_EQ(Set(CaptureSet::kPageCode, std::string("[{}]")), 0);
  ASSERT_NE(Get(CaptureSet::kPageCode), "err");
  for (const char* text :
       {"null\n", "null", "x", R"([{},{}])", R"([{"ChnEnable":"1"}])",
        R"([{"AlarmCapQuality":[1]}])", R"([{"StreamType":-2147483649}])", R"({"ChnEnable":1})"}) {
    EXPECT_EQ(Set(CaptureSet::kPageCode, std::string(text)), 0) << text;
  }
  EXPECT_EQ(SetCount(kSetType), 0u);
}

Bytes JhRecord() {
  Rec r(392);
  // The 336 slot bytes from 8 are seven days of 48, and each bit of a slot byte belongs to one
  // schedule: 0x01 in slots 0 to 47 is day 0 of Normal, 0x0E at 8 + 48 is day 1 slot 0 of bits 1
  // to 3.
  r.U32(4, 0xAABBCCDD).Cells(8, 0, 0, 47, 0x01).U8(8 + 48, 0x0E).U8(8 + 96 + 40, 0xF0);
  return r.U8(391, 0x31).U8(344, 0x32);
}

class CaptureJhTest : public RecordPageTest {};

TEST_F(CaptureJhTest, GoldenRecordAndRebuild) {
  StartDevice({{kJhType, {{}, {JhRecord()}}}});
  const Json::Value all = GetJson(CaptureJh::kPageCode);
  const Json::Value& e = all[0];
  EXPECT_EQ(e.getMemberNames().size(), 6u);
  // Each day splits its 48 slots into Lo (0 to 31) and Hi (32 to 47), so all 48 Normal slots give
  // 4294967295/65535.
  EXPECT_EQ(Days(e["Normal"], "NormalLo", "NormalHi"), "4294967295/65535 0/0 0/0 0/0 0/0 0/0 0/0");
  EXPECT_EQ(Days(e["Motion"], "MotionLo", "MotionHi"), "0/0 1/0 0/0 0/0 0/0 0/0 0/0");
  EXPECT_EQ(Days(e["Alarm"], "AlarmLo", "AlarmHi"), "0/0 1/0 0/0 0/0 0/0 0/0 0/0");
  EXPECT_EQ(Days(e["Intelligent"], "IntelligentLo", "IntelligentHi"),
            "0/0 1/0 0/0 0/0 0/0 0/0 0/0");
  // Byte 8 + 96 + 40 is day 2 slot 40, which is Hi bit 8, so Pir reports 256 from bit 7 of 0xF0.
  EXPECT_EQ(Days(e["Pir"], "PirLo", "PirHi"), "0/0 0/0 0/256 0/0 0/0 0/0 0/0");

  // Back unchanged: only bits 4 to 6 of the slot byte 0xF0 are lost.
  ASSERT_EQ(Set(CaptureJh::kPageCode, all), 1);
  Bytes expected = JhRecord();
  // Of 0xF0 only bit 7, the Pir bit, survives: 0x80.
  expected[8 + 96 + 40] = 0x80;
  EXPECT_EQ(LastSet(kJhType).items.at(0), expected);

  // {} clears the whole schedule.
  ASSERT_EQ(Set(CaptureJh::kPageCode, std::string("[{}]")), 1);
  const Bytes cleared = LastSet(kJhType).items.at(0);
  // All 336 slots clear, while the header word and byte 344 keep their values.
  for (size_t s = 0; s < 336; ++s) ASSERT_EQ(cleared[8 + s], 0) << s;
  EXPECT_EQ(Le32(cleared, 4), 0xAABBCCDDu);
  EXPECT_EQ(cleared[344], 0x32);
}

TEST_F(CaptureJhTest, RefusedSetsSendNothing) {
  StartDevice({{kJhType, {{}, {JhRecord()}}}});
  ASSERT_NE(Get(CaptureJh::kPageCode), "err");
  for (const char* text : {"null\n", R"([{"Pir":{}}])", R"([{"Normal":[1]}])",
                           R"([{"Motion":[{"MotionHi":[1]}]}])", R"([{},{}])"}) {
    EXPECT_EQ(Set(CaptureJh::kPageCode, std::string(text)), 0) << text;
  }
  EXPECT_EQ(SetCount(kJhType), 0u);
}

Bytes EmailBlock() {
  Rec r(1924);
  // Only slots 0 and 1 carry bit 0 in the block table, which is why Event reads 3/0 for day 0.
  r.Cells(4, 0, 0, 1, 0x01).U8(4 + 2, 0xFE);  // bit 0 alone counts
  // Everything from byte 340 to the end is a pattern the set must return byte for byte.
  for (size_t at = 340; at < 1924; ++at) r.U8(at, static_cast<uint8_t>(at * 7));
  return r;
}

Bytes EmailRecord(uint8_t slot0) {
  // Slot 0 holds the given bits, and the last slot, day 6 slot 47 at 8 + 335, holds bit 7 alone.
  return Rec(392).U32(4, 0x12345678).U8(8, slot0).U8(8 + 335, 0x80).U8(345, 0x5A);
}

class EmailPlanTest : public RecordPageTest {};

TEST_F(EmailPlanTest, GoldenRecordsBothWays) {
  StartDevice({{kEmailType, {EmailBlock(), {EmailRecord(0x7F), EmailRecord(0x20)}}}});
  const Json::Value all = GetJson(EmailPlan::kPageCode);
  ASSERT_EQ(all.size(), 2u);
  const Json::Value& e = all[0];
  EXPECT_EQ(e.getMemberNames().size(), 10u);
  const std::string one = "1/0 0/0 0/0 0/0 0/0 0/0 0/0";
  EXPECT_EQ(Days(e["Motion"], "MotionLo", "MotionHi"), one);
  EXPECT_EQ(Days(e["Alarm"], "AlarmLo", "AlarmHi"), one);
  EXPECT_EQ(Days(e["QOREvent"], "EventLo", "EventHi"), one);
  EXPECT_EQ(Days(e["Intelli"], "IntelliLo", "IntelliHi"), one);
  EXPECT_EQ(Days(e["QORAlarm1"], "AlarmLo", "AlarmHi"), one);
  EXPECT_EQ(Days(e["QORAlarm2"], "AlarmLo", "AlarmHi"), one);
  EXPECT_EQ(Days(e["QORAlarm3"], "AlarmLo", "AlarmHi"), one);
  EXPECT_EQ(Days(e["Pir"], "PirLo", "PirHi"), one);  // bit 5 twice
  EXPECT_EQ(Days(e["Event"], "EventLo", "EventHi"), "3/0 0/0 0/0 0/0 0/0 0/0 0/0");
  // Bit 7 is never reported; "Event" is the same in every element.
  EXPECT_EQ(Days(all[1]["Pir"], "PirLo", "PirHi"), one);
  EXPECT_EQ(Days(all[1]["Motion"], "MotionLo", "MotionHi"), "0/0 0/0 0/0 0/0 0/0 0/0 0/0");
  EXPECT_EQ(Compact(all[1]["Event"]), Compact(e["Event"]));

  ASSERT_EQ(Set(EmailPlan::kPageCode, all), 1);
  const Sent sent = LastSet(kEmailType);
  Bytes block = EmailBlock();
  block[6] = 0;  // written as 0 or 1 from bit 0
  EXPECT_EQ(sent.block, block);
  ASSERT_EQ(sent.items.size(), 2u);
  Bytes r0 = EmailRecord(0x7F);
  r0[8 + 335] = 0;  // bit 7 cleared
  EXPECT_EQ(sent.items[0], r0);
  Bytes r1 = EmailRecord(0x20);
  r1[8 + 335] = 0;
  EXPECT_EQ(sent.items[1], r1);
}

TEST_F(EmailPlanTest, PirAloneWritesBitFiveAndEventComesFromTheFirstElement) {
  StartDevice({{kEmailType, {EmailBlock(), {EmailRecord(0x20), EmailRecord(0x20)}}}});
  Json::Value all = GetJson(EmailPlan::kPageCode);
  // QORAlarm2 is filled in every slot and Pir is removed, so bit 5 must come out clear in every
  // slot: only Pir writes it.
  all[0]["QORAlarm2"] = Nested("AlarmLo", "AlarmHi", 4294967295u, 65535);
  all[0].removeMember("Pir");
  all[1]["Event"] = Nested("EventLo", "EventHi", 4294967295u, 65535);  // ignored
  all[0].removeMember("Event");                                        // clears the table
  ASSERT_EQ(Set(EmailPlan::kPageCode, all), 1);
  const Sent sent = LastSet(kEmailType);
  // Slot bytes start at 8 in a record and at 4 in the block; both are checked over all 336.
  for (size_t s = 0; s < 336; ++s) {
    ASSERT_EQ(sent.items[0][8 + s] & 0x20, 0) << s;
    ASSERT_EQ(sent.block[4 + s], 0) << s;
  }
  // Record 1 keeps its 0x20, since element 1's Pir is still as answered.
  EXPECT_EQ(sent.items[1][8], 0x20);
  // The block bytes from 340 on go back exactly as received.
  const Bytes received = EmailBlock();
  EXPECT_EQ(Bytes(sent.block.begin() + 340, sent.block.end()),
            Bytes(received.begin() + 340, received.end()));

  // Without elements the table and the records go back as they are.
  ASSERT_EQ(Set(EmailPlan::kPageCode, std::string("[]")), 1);
  EXPECT_EQ(LastSet(kEmailType).block, sent.block);
}

TEST_F(EmailPlanTest, RefusedSetsSendNothing) {
  StartDevice({{kEmailType, {EmailBlock(), {EmailRecord(1)}}}});
  EXPECT_EQ(Set(EmailPlan::kPageCode, std::string("[{}]")), 0);
  ASSERT_NE(Get(EmailPlan::kPageCode), "err");
  for (const char* text :
       {"null\n", "null", "{", R"([{"Event":5}])", R"([{"Pir":[[]]}])", R"([{},{}])",
        R"({"Motion":[]})", R"([{"QORAlarm1":[{"AlarmLo":"a"}]}])"}) {
    EXPECT_EQ(Set(EmailPlan::kPageCode, std::string(text)), 0) << text;
  }
  EXPECT_EQ(SetCount(kEmailType), 0u);
  // Once the device fails the query for this type, the get answers err and a later set is refused
  // without sending anything.
  DaDedTestFailParam(kEmailType, 1);
  EXPECT_EQ(Get(EmailPlan::kPageCode), "err");
  EXPECT_EQ(Set(EmailPlan::kPageCode, std::string("[{}]")), 0);
  EXPECT_EQ(SetCount(kEmailType), 0u);
}

}  // namespace
}  // namespace rec_test
