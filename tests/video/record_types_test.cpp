// The pure pieces of record search and play: the page's record types as the
// device's masks, the device speed of each play mode, the segment objects'
// text against the JSON writer's, and the client-name and address helpers.
#include <gtest/gtest.h>

#include "base/client_name.h"
#include "base/device_connection.h"
#include "base/globals.h"
#include "base/json_text.h"
#include "video/basic_video_dlg.h"
#include "video/record_search.h"

namespace {

// Each input goes through MapRecordTypeBits, and inputs below 1000 also go through the index
// mapping. Index 0 asks for all bits, and some indexes (14, 15, 16, 20) map to 0. Among the bits,
// bit 0 alone asks for everything, while bits 17, 19, 21 and 31 add nothing.
TEST(RecordTypes, IndexAndBitSetMasks) {
  struct Case {
    uint32_t input, index, bits;
  };
  // input: an index for MapRecordType (below 1000) and a bit set for
  // MapRecordTypeBits.
  const Case cases[] = {
      {0, 0xFFFFFFFF, 0},
      {1, 0x1, 0xFFFFFFFF},  // bit 0 asks for everything
      {2, 0x2, 0x1},
      {3, 0x4, 0xFFFFFFFF},
      {5, 0x10, 0xFFFFFFFF},
      {6, 0x10, 0x3},    // bits 1 and 2
      {12, 0x400, 0x2},  // bits 2 and 3 both add 0x2
      {13, 0x800, 0xFFFFFFFF},
      {14, 0, 0x3},
      {15, 0, 0xFFFFFFFF},
      {16, 0, 0x4},
      {17, 0x8000, 0xFFFFFFFF},
      {18, 0x10000, 0x5},
      {19, 0x7FFFFFFF, 0xFFFFFFFF},
      {20, 0, 0x6},
      {64, 0, 0x8},     // bit 6
      {1000, 0, 0xBA},  // bits 3, 5, 6, 7, 8, 9
      {0x1001, 0, 0xFFFFFFFF},
      {1u << 11, 0, 0x40},
      {1u << 16, 0, 0x200},
      {(1u << 17) | (1u << 19) | (1u << 21) | (1u << 31), 0, 0},
      {(1u << 18) | (1u << 20), 0, 0x400 | 0x800},
      {(1u << 9) | (1u << 14) | (1u << 10) | (1u << 15), 0, 0x80 | 0x100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    if (c.input < 1000) {
      EXPECT_EQ(MapRecordType(c.input), c.index);
    }
    EXPECT_EQ(MapRecordTypeBits(c.input), c.bits);
  }
  // A device of UiType 50 takes the page's value itself, in either mode.
  EXPECT_EQ(RecordTypeMask(50, 0, 6), 6u);
  EXPECT_EQ(RecordTypeMask(50, 1, 6), 6u);
  // Outside UiType 50, mode 1 reads 6 as bits 1 and 2 (0x3) and mode 0 reads it as index 6 (0x10).
  EXPECT_EQ(RecordTypeMask(49, 1, 6), 0x3u);
  EXPECT_EQ(RecordTypeMask(49, 0, 6), 0x10u);
  EXPECT_EQ(RecordTypeMask(0, 2, 6), 0x10u);  // only mode 1 is bit-set mode
}

// All 256 play modes are tried. Control kinds none and 3 always give 0. On/off control gives 1
// only for modes 17 and 18. Level control maps 16, 17, 18 and 19 to 1, 2, 4 and 5, and every other
// mode to 0.
TEST(RecordTypes, DeviceSpeedOfEachPlayMode) {
  for (int mode = 0; mode < 256; ++mode) {
    SCOPED_TRACE(mode);
    const auto m = static_cast<uint8_t>(mode);
    EXPECT_EQ(MapDeviceSpeed(kSpeedControlNone, m), 0);
    EXPECT_EQ(MapDeviceSpeed(3, m), 0);
    EXPECT_EQ(MapDeviceSpeed(kSpeedControlOnOff, m), mode == 17 || mode == 18 ? 1 : 0);
    const int levels = mode == 16 ? 1 : mode == 17 ? 2 : mode == 18 ? 4 : mode == 19 ? 5 : 0;
    EXPECT_EQ(MapDeviceSpeed(kSpeedControlLevels, m), levels);
  }
}

Json::Value TimeJson(const DaDedSdkTime& t) {
  Json::Value v(Json::objectValue);
  v["Year"] = t.year;
  v["Month"] = t.month;
  v["Day"] = t.day;
  v["Hour"] = t.hour;
  v["Minute"] = t.minute;
  v["Second"] = t.second;
  v["Reserved"] = t.reserved;
  return v;
}

// Builds the expected segment object. "DownloadRecord" 0 and "Status" 101 are the same in every
// segment, whatever the segment holds.
Json::Value SegmentJson(const DaDedRecordSegment& s) {
  Json::Value v(Json::objectValue);
  v["DownloadRecord"] = 0;
  v["Status"] = 101;
  v["Begin"] = TimeJson(s.begin);
  v["End"] = TimeJson(s.end);
  v["Type"] = s.recordType;
  v["Size"] = s.size;
  return v;
}

// The expected text is built with the JSON writer. An entry whose segment list is null or empty
// gets Code 3 and null Data. Otherwise it gets Code 0 and one object per segment, in order. The
// extremes segment puts each time field and the type and size at the top of its range.
TEST(RecordTypes, DaySearchEventIsWhatTheJsonWriterWrites) {
  DaDedRecordSegment plain{};
  plain.begin = DaDedSdkTime{2024, 3, 5, 10, 0, 0, 0};
  plain.end = DaDedSdkTime{2024, 3, 5, 11, 30, 59, 0};
  plain.recordType = 0x1;
  plain.size = 123456;
  DaDedRecordSegment extremes{};
  extremes.first = 0xDEADBEEF;  // never read
  extremes.begin = DaDedSdkTime{65535, 255, 255, 255, 255, 255, 255};
  extremes.end = DaDedSdkTime{0, 0, 0, 0, 0, 0, 0};
  extremes.recordType = 0xFFFFFFFF;
  extremes.size = 4294967295u;
  const std::vector<DaDedRecordSegment> two{plain, extremes};
  const std::vector<DaDedRecordSegment> none;
  // Channels 255 and 4096 are written as given, and the same list may appear in two entries.
  const std::vector<DaySearchEntry> entries{{0, &two}, {7, &none}, {255, nullptr}, {4096, &two}};

  Json::Value data(Json::arrayValue);
  for (const DaySearchEntry& entry : entries) {
    Json::Value item(Json::objectValue);
    item["Channel"] = entry.channel;
    const bool found = entry.segments && !entry.segments->empty();
    item["Code"] = found ? 0 : 3;
    item["Data"] = Json::Value();
    if (found) {
      item["Data"] = Json::Value(Json::arrayValue);
      for (const DaDedRecordSegment& s : *entry.segments) item["Data"].append(SegmentJson(s));
    }
    data.append(item);
  }
  Json::Value event(Json::objectValue);
  event["MainType"] = 2;
  event["SubType"] = 13;
  event["Data"] = data;
  EXPECT_EQ(DaySearchEventText(entries), JsonWriteW(event));
  // With no entries, Data is still an empty array, not null.
  event["Data"] = Json::Value(Json::arrayValue);
  EXPECT_EQ(DaySearchEventText({}), JsonWriteW(event));
}

// The comparison is exact and case-sensitive. g_clientName is global, so it is saved here and
// restored at the end for the other tests.
TEST(ClientName, ExactAndCaseSensitive) {
  const std::u16string saved = g_clientName;
  g_clientName = u"QOR";
  EXPECT_TRUE(IsClientName("QOR"));
  EXPECT_FALSE(IsClientName("qor"));
  EXPECT_FALSE(IsClientName("QOR "));
  EXPECT_FALSE(IsClientName("QO"));
  EXPECT_FALSE(IsClientName(nullptr));
  g_clientName = u"Caf\u00e9";
  // The char argument is read as UTF-8, so these two bytes match the single UTF-16 unit é.
  EXPECT_TRUE(IsClientName("Caf\xc3\xa9"));  // the name is UTF-8
  g_clientName = u"";
  EXPECT_TRUE(IsClientName(""));
  g_clientName = saved;
}

TEST(DeviceConnectionAddress, IsACopyOfTheLoginAddress) {
  CDeviceConnection connection("cloud-ID-0042", 0, "admin", "pw", 0, 0, 0);
  std::string address = connection.GetAddress();
  EXPECT_EQ(address, "cloud-ID-0042");
  // Changing the returned string leaves the connection's address unchanged, so GetAddress hands
  // back its own string.
  address[0] = 'X';
  EXPECT_EQ(connection.GetAddress(), "cloud-ID-0042");
}

}  // namespace
