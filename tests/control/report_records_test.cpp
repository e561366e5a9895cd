/*
 * Checks that StatusReportToJson and ChannelReportToJson turn raw report records into JSON
 * objects. A pattern-filled record is compared with a golden file, and a zeroed record is checked
 * for its key count and array lengths. Single bytes written at raw offsets with Put pin down where
 * one field ends and the next begins, and whether a byte is printed as signed or unsigned.
 */
#include "base/report_records.h"

#include <gtest/gtest.h>

#include "tests/control/records_test_support.h"

namespace {

using report_test::Put;

TEST(StatusReportToJson, PatternRecordGivesTheGoldenObject) {
  auto record = report_test::Pattern<DaDedStatusReportRecord>(29, 5);
  record.alarmTime = DaDedSdkTime{2024, 12, 31, 23, 59, 58, 0};
  EXPECT_EQ(report_test::Write(StatusReportToJson(record)),
            report_test::Golden("status_report_golden.json"));
}

// Even when every value is zero, each array keeps its full length, and the zeroed alarm time still
// prints in its dashed digit form.
TEST(StatusReportToJson, ZeroRecordHasEveryArrayAtItsLength) {
  const Json::Value o = StatusReportToJson(DaDedStatusReportRecord{});
  EXPECT_EQ(o.size(), 28u);
  EXPECT_EQ(o["AlarmTime"].asString(), "0000-00-00-00-00-00");
  EXPECT_EQ(o["HddStatus"].size(), 8u);
  ASSERT_EQ(o["RecordAllStatusExt"].size(), 8u);
  for (const auto& row : o["RecordAllStatusExt"]) EXPECT_EQ(row.size(), 32u);
  for (const char* key : {"PageIntelligentChn", "InputNum", "OutputNum"}) {
    ASSERT_EQ(o[key].size(), 256u) << key;
    for (const auto& v : o[key]) EXPECT_EQ(v.asUInt(), 0u) << key;
  }
  EXPECT_EQ(o["IntelligentChnStatusExt"].size(), 6u);
}

// The byte at offset 768+127 shows up as PageIntelligentChn[127], and the byte at 768+128 shows up
// as InputNum[0]. So the raw field is 128 bytes wide, while the JSON array holds 256 entries and
// reads 0 past the field.
TEST(StatusReportToJson, PageIntelligentChnEndsWhereInputNumBegins) {
  DaDedStatusReportRecord record{};
  const uint8_t five = 5, seven = 7;
  Put(&record, 768 + 127, &five, 1);
  Put(&record, 768 + 128, &seven, 1);
  const Json::Value o = StatusReportToJson(record);
  EXPECT_EQ(o["PageIntelligentChn"][127].asUInt(), 5u);
  EXPECT_EQ(o["PageIntelligentChn"][128].asUInt(), 0u);
  EXPECT_EQ(o["InputNum"][0].asUInt(), 7u);
}

TEST(ChannelReportToJson, PatternRecordGivesTheGoldenObject) {
  auto record = report_test::Pattern<DaDedChannelReportRecord>(53, 200);
  // Because the name fills all 20 bytes, the golden output shows the converter bounding the name
  // by the field's width.
  Put(&record, 16, "Channel-name-20bytes", 20);  // no zero inside the field
  EXPECT_EQ(report_test::Write(ChannelReportToJson(record)),
            report_test::Golden("channel_report_golden.json"));
}

// A state of -1 must print as -1, while the 0xFF bytes at offsets 45 and 46 must print as 255. A
// zeroed name gives an empty string.
TEST(ChannelReportToJson, SignedStatesAndUnsignedCounts) {
  DaDedChannelReportRecord record{};
  record.curChnState = -1;
  const uint8_t all = 0xFF;
  Put(&record, 45, &all, 1);
  Put(&record, 46, &all, 1);
  const std::string text = report_test::Write(ChannelReportToJson(record));
  EXPECT_NE(text.find("\"CurChnState\":-1"), std::string::npos) << text;
  EXPECT_NE(text.find("\"ChannelNum\":255"), std::string::npos) << text;
  EXPECT_NE(text.find("\"IPCDevTypeFlag\":255"), std::string::npos) << text;
  EXPECT_NE(text.find("\"CurChnName\":\"\""), std::string::npos) << text;
}

}  // namespace
