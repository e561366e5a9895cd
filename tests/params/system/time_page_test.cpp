// The time, NTP and daylight-saving page (524).
#include <gtest/gtest.h>

#include <string>

#include "platform/daded/DaDedTestControl.h"
#include "tests/params/system/net_page_fixture.h"

namespace net_test {
namespace time_page {
namespace {

constexpr uint32_t kPage = 524;

// Reserved bytes carry marks that every set must send back untouched.
Rec TimeRecord() {
  // The offsets follow the JSON that the golden test reads. Offset 8 holds DSTSet.Year as 16 bits,
  // 10 to 14 its month to second, 16 to 28 the rest of DSTSet, and 32, 36, 40 and 44 the
  // three-byte date and hour arrays. Then come 52 to 57 for NtpSet, 68 LanguageMask, 72 to 82 the
  // small top-level fields, 88 a 64-byte NtpServAddr, 152 TimeZone_EX and 154 WaterMark. Each
  // reserved run gets its own mark, so a changed byte shows which run was overwritten.
  return Rec(160)
      .U32(4, 44)
      .U16(8, 2026)
      .U8(10, 12)
      .U8(11, 14)
      .U8(12, 9)
      .U8(13, 30)
      .U8(14, 15)
      .U8(15, 0xA1)
      .U8(16, 1)
      .U8(17, 2)
      .U8(18, 1)
      .U8(19, 60)
      .U8(20, 1)
      .U8(21, 3)
      .U8(22, 2)
      .U8(23, 0)
      .U8(24, 11)
      .U8(25, 1)
      .U8(26, 0)
      .U8(27, 5)
      .U8(28, 6)
      .Fill(29, 3, 0xA2)
      .U8(32, 26)
      .U8(33, 3)
      .U8(34, 8)
      .U8(35, 0xA3)
      .U8(36, 2)
      .U8(37, 0)
      .U8(38, 0)
      .U8(39, 0xA4)
      .U8(40, 26)
      .U8(41, 11)
      .U8(42, 1)
      .U8(43, 0xA5)
      .U8(44, 3)
      .U8(45, 0)
      .U8(46, 0)
      .U8(47, 0xA6)
      .U32(48, 20)
      .U8(52, 7)
      .Fill(53, 3, 0xA7)
      .U8(56, 1)
      .U8(57, 8)
      .Fill(58, 10, 0xA8)
      .U32(68, 0x80000003u)
      .U8(72, 1)
      .U8(73, 2)
      .U8(74, 5)
      .U8(75, 0xA9)
      .U8(76, 1)
      .U8(77, 0)
      .U8(78, 0xAA)
      .U8(79, 1)
      .U8(80, 1)
      .U8(81, 4)
      .U8(82, 0)
      .U8(83, 0xAB)
      .U32(84, 0xF0000001u)
      .Text(88, "pool.ntp.org")
      .U16(152, 300)
      .U8(154, 1)
      .Fill(155, 5, 0xAC);
}

class TimePageTest : public NetPageTest {
 protected:
  // Starts the simulated device with this page only. The golden record is the current block, and a
  // sparser record is the default block that GetJson(kPage, 1200) reads.
  void SetUp() override {
    NetPageTest::SetUp();
    TypeRecords t;
    t.block = TimeRecord();
    t.defaultBlock = Rec(160).U32(4, 44).U16(8, 2000).U32(48, 20).Text(88, "time.example");
    StartDevice({{static_cast<int>(kPage), t}});
  }
};

TEST_F(TimePageTest, GoldenRecordBothWays) {
  EXPECT_EQ(GetJson(kPage), Parse(R"({"TimeMode":0,"DateMode":1,"AutoLogout":5,"Language":1,
      "LanguageMask":2147483651,"VideoFormat":2,"ShowWizard":1,"NtpServAddr":"pool.ntp.org",
      "vgaresolution":4,"hybirdEnable":1,"ExtendLanguageMask":4026531841,"TimeZone_EX":300,
      "WaterMark":1,
      "DSTSet":{"Year":2026,"Month":12,"Day":14,"Hour":9,"Minute":30,"Second":15,"TimeMode":1,
        "DateMode":2,"Dst":1,"Offset":60,"DstMode":1,"StartMonth":3,"StartWeek":2,
        "StartWeekDay":0,"EndMonth":11,"EndWeek":1,"EndWeekDay":0,"StartSecond":5,"EndSecond":6,
        "StartDate":[26,3,8],"StartHour":[2,0,0],"EndDate":[26,11,1],"EndHour":[3,0,0]},
      "NtpSet":{"NtpIPAddr":7,"UseNtp":1,"TimeZone":8}})"));

  // Every field gets a new value, and several exercise conversions. LanguageMask -1 is written as
  // 0xFFFFFFFF, and the four-digit StartDate year 2027 as 27. TimeZone_EX 70000 keeps its low 16
  // bits, 4464. bIEChangeTime, which a get never returns, lands at byte 82.
  ASSERT_EQ(Set(kPage, R"({"TimeMode":1,"DateMode":2,"AutoLogout":10,"Language":3,
      "LanguageMask":-1,"VideoFormat":1,"ShowWizard":0,"NtpServAddr":"ntp.example.org",
      "vgaresolution":2,"hybirdEnable":0,"ExtendLanguageMask":0,"bIEChangeTime":1,
      "TimeZone_EX":70000,"WaterMark":0,
      "DSTSet":{"Year":2027,"Month":1,"Day":2,"Hour":3,"Minute":4,"Second":5,"TimeMode":0,
        "DateMode":1,"Dst":0,"Offset":30,"DstMode":2,"StartMonth":4,"StartWeek":1,
        "StartWeekDay":6,"EndMonth":10,"EndWeek":5,"EndWeekDay":6,"StartSecond":1,"EndSecond":2,
        "StartDate":[2027,4,1],"StartHour":[1,2,3],"EndDate":[27,10,31],"EndHour":[4,5,6]},
      "NtpSet":{"NtpIPAddr":9,"UseNtp":0,"TimeZone":12}})"),
            1);
  // Byte 80 and bytes 84 to 87 keep their stored values, although every JSON field was sent with a
  // new value. Each reserved mark also comes through unchanged.
  const Bytes expected = Rec(160)
                             .U32(4, 44)
                             .U16(8, 2027)
                             .U8(10, 1)
                             .U8(11, 2)
                             .U8(12, 3)
                             .U8(13, 4)
                             .U8(14, 5)
                             .U8(15, 0xA1)
                             .U8(16, 0)
                             .U8(17, 1)
                             .U8(18, 0)
                             .U8(19, 30)
                             .U8(20, 2)
                             .U8(21, 4)
                             .U8(22, 1)
                             .U8(23, 6)
                             .U8(24, 10)
                             .U8(25, 5)
                             .U8(26, 6)
                             .U8(27, 1)
                             .U8(28, 2)
                             .Fill(29, 3, 0xA2)
                             .U8(32, 27)
                             .U8(33, 4)
                             .U8(34, 1)
                             .U8(35, 0xA3)
                             .U8(36, 1)
                             .U8(37, 2)
                             .U8(38, 3)
                             .U8(39, 0xA4)
                             .U8(40, 27)
                             .U8(41, 10)
                             .U8(42, 31)
                             .U8(43, 0xA5)
                             .U8(44, 4)
                             .U8(45, 5)
                             .U8(46, 6)
                             .U8(47, 0xA6)
                             .U32(48, 20)
                             .U8(52, 9)
                             .Fill(53, 3, 0xA7)
                             .U8(56, 0)
                             .U8(57, 12)
                             .Fill(58, 10, 0xA8)
                             .U32(68, 0xFFFFFFFFu)
                             .U8(72, 3)
                             .U8(73, 1)
                             .U8(74, 10)
                             .U8(75, 0xA9)
                             .U8(76, 2)
                             .U8(77, 1)
                             .U8(78, 0xAA)
                             .U8(79, 0)
                             .U8(80, 1)
                             .U8(81, 2)
                             .U8(82, 1)
                             .U8(83, 0xAB)
                             .U32(84, 0xF0000001u)
                             .Text(88, "ntp.example.org")
                             .U16(152, 70000 & 0xFFFF)
                             .U8(154, 0)
                             .Fill(155, 5, 0xAC);
  // The device received exactly this record and keeps it as its stored block.
  EXPECT_EQ(LastSet(static_cast<int>(kPage)).block, expected);
  EXPECT_EQ(StoredBlock(static_cast<int>(kPage)), expected);
  // bIEChangeTime is written but never read back.
  EXPECT_FALSE(GetJson(kPage).isMember("bIEChangeTime"));
}

TEST_F(TimePageTest, DateArraysKeepTwoDigitYears) {
  struct Case {
    const char* dst;
    size_t at;
    uint8_t b0, b1, b2;
  };
  // For date arrays, years above 255 lose 2000 before the low byte is kept. So 2024 gives 24, and
  // 256 gives -1744, whose low byte is 48. Both 255 and -1 come out as 255. Hour arrays only keep
  // the low byte, so 300 gives 44 and 2024 gives 0xE8.
  const Case cases[] = {
      {R"("StartDate":[2024,3,10])", 32, 24, 3, 10},
      {R"("StartDate":[24,3,10])", 32, 24, 3, 10},
      {R"("EndDate":[255,1,1])", 40, 255, 1, 1},
      {R"("EndDate":[256,1,1])", 40, 48, 1, 1},    // 256 - 2000, low byte
      {R"("EndDate":[-1,2])", 40, 255, 2, 0},      // a missing element writes 0
      {R"("StartHour":[300,0,0])", 36, 44, 0, 0},  // no year rule for times
      {R"("EndHour":[2024,1,1])", 44, 0xE8, 1, 1},
  };
  // A get must come first, because a set before any get is refused, as RefusedSetsSendNothing
  // shows.
  GetJson(kPage);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dst);
    // Each fragment becomes the only member of DSTSet. Only the three array bytes and the reserved
    // byte after them are checked.
    ASSERT_EQ(Set(kPage, std::string(R"({"DSTSet":{)") + c.dst + "}}"), 1);
    const Bytes sent = LastSet(static_cast<int>(kPage)).block;
    EXPECT_EQ(sent[c.at], c.b0);
    EXPECT_EQ(sent[c.at + 1], c.b1);
    EXPECT_EQ(sent[c.at + 2], c.b2);
    // The byte after each array holds a reserved mark from TimeRecord, which must survive the
    // write.
    EXPECT_EQ(sent[c.at + 3], TimeRecord().operator Bytes()[c.at + 3]);  // reserved kept
  }
  ASSERT_EQ(Set(kPage, R"({"DSTSet":{"StartDate":[2024,3,10]}})"), 1);
  // The stored four-digit year reads back as two digits.
  EXPECT_EQ(GetJson(kPage)["DSTSet"]["StartDate"], Parse("[24,3,10]"));
}

TEST_F(TimePageTest, EmptyObjectWritesZerosAndSizes) {
  GetJson(kPage);
  // An empty object is accepted and writes zero into every field it does not name.
  ASSERT_EQ(Set(kPage, "{}"), 1);
  const Bytes base = TimeRecord();
  Bytes expected(160, 0);
  // Kept: the size word, reserved bytes and the two read-only fields.
  for (size_t at : {0u,  1u,  2u,  3u,  15u, 29u, 30u, 31u, 35u, 39u,  43u,  47u,  53u,  54u,
                    55u, 75u, 78u, 80u, 83u, 84u, 85u, 86u, 87u, 155u, 156u, 157u, 158u, 159u}) {
    expected[at] = base[at];
  }
  // Bytes 58 to 67 are the reserved run inside NtpSet.
  for (size_t at = 58; at < 68; ++at) expected[at] = base[at];
  // Offsets 4 and 48 keep 44 and 20 as in the delivered record, so they are not zeroed either.
  expected[4] = 44;
  expected[48] = 20;
  EXPECT_EQ(LastSet(static_cast<int>(kPage)).block, expected);
}

TEST_F(TimePageTest, ServerNameIsCutAtItsField) {
  GetJson(kPage);
  // A 70-character name goes into the 64-byte field at offset 88.
  ASSERT_EQ(Set(kPage, R"({"NtpServAddr":")" + Repeat('s', 70) + R"("})"), 1);
  const Bytes sent = LastSet(static_cast<int>(kPage)).block;
  // The field is filled to its end with no terminating zero, and the get reads all 64 characters
  // back without one.
  EXPECT_EQ(Slice(sent, 88, 64), Repeat('s', 64));
  EXPECT_EQ(sent[152], 0);  // the next field is not touched by the text
  EXPECT_EQ(GetJson(kPage)["NtpServAddr"].asString(), Repeat('s', 64));
}

TEST_F(TimePageTest, ModesAreWrittenFromTheirOwnPlace) {
  GetJson(kPage);
  // The top-level TimeMode and DateMode go to bytes 77 and 76, in that reverse order. The DSTSet
  // ones go to 16 and 17, so each byte is taken from its own JSON member.
  ASSERT_EQ(Set(kPage, R"({"TimeMode":1,"DateMode":2,"DSTSet":{"TimeMode":3,"DateMode":4}})"), 1);
  const Bytes sent = LastSet(static_cast<int>(kPage)).block;
  EXPECT_EQ(sent[77], 1);
  EXPECT_EQ(sent[76], 2);
  EXPECT_EQ(sent[16], 3);
  EXPECT_EQ(sent[17], 4);
}

TEST_F(TimePageTest, DefaultsAreReadWithoutChangingTheDevice) {
  // 1200 reads the default block, whose values differ from the golden record. No set reaches the
  // device.
  const Json::Value defaults = GetJson(kPage, 1200);
  EXPECT_EQ(defaults["NtpServAddr"].asString(), "time.example");
  EXPECT_EQ(defaults["DSTSet"]["Year"].asInt(), 2000);
  EXPECT_EQ(SetCount(static_cast<int>(kPage)), 0u);
}

TEST_F(TimePageTest, RefusedSetsSendNothing) {
  // No get has loaded the page yet, so the set is refused.
  EXPECT_EQ(Set(kPage, "{}"), 0);  // before the first get
  // Makes the following get fail, and a set after that failed get is refused as well. The get
  // after it succeeds, as the final round trip shows.
  DaDedTestFailParam(static_cast<int>(kPage), 1);
  EXPECT_EQ(Get(kPage), "err");
  EXPECT_EQ(Set(kPage, "{}"), 0);
  const std::string got = Get(kPage);
  // Each text is malformed or has a mismatched type. The cases include a body that is not an
  // object and a string where a number belongs. Others are an object or array for the server name,
  // a DSTSet or date array of the wrong kind, and an integer above 2147483647.
  for (const char* text :
       {"null\n", "null", "{\"a\":", "[]", "7", R"({"Language":"1"})", R"({"LanguageMask":"1"})",
        R"({"Year":1,"AutoLogout":2147483648})", R"({"NtpServAddr":{"a":1}})",
        R"({"NtpServAddr":["x"]})", R"({"DSTSet":7})", R"({"DSTSet":{"StartDate":["2024"]}})",
        R"({"DSTSet":{"EndDate":5}})", R"({"DSTSet":{"StartHour":[[1]]}})",
        R"({"NtpSet":{"UseNtp":[]}})", R"({"TimeMode":1,"NtpSet":{"TimeZone":2147483648}})"}) {
    EXPECT_EQ(Set(kPage, text), 0) << text;
  }
  // None of the refused sets reached the device or changed its stored record.
  EXPECT_EQ(SetCount(static_cast<int>(kPage)), 0u);
  EXPECT_EQ(StoredBlock(static_cast<int>(kPage)), TimeRecord().operator Bytes());
  // The refused sets left the page's record as the get delivered it.
  ASSERT_EQ(Set(kPage, got), 1);
  // Sending back the JSON of the last good get reproduces the record byte for byte, reserved marks
  // included.
  EXPECT_EQ(LastSet(static_cast<int>(kPage)).block, TimeRecord().operator Bytes());
}

}  // namespace
}  // namespace time_page
}  // namespace net_test
