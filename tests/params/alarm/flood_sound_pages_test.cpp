// The flood light (838) and sound alarm (861) pages: golden records both
// ways and their week schedules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/daded/DaDedTestControl.h"
#include "tests/params/alarm/alarm_records.h"
#include "tests/support/alarm_page_fixture.h"

namespace alarm_test {
namespace {

// Channel 0 of FloodBlockRecord as JSON. Day 0's cells 36 to 47 become FloodHi 0xFFF0, day 1's
// cells 0 and 47 become Lo 1 and Hi 0x8000, and day 2 sets every bit of both words.
const std::string kFloodGolden =
    R"({"ch":0,"BrightTime":60,"FloodLightMode":1,"FloodLightValue":80,"FloodLightSwitch":1,)"
    R"("StrobeFrequency":2,"MbRow":18,"MbCol":22,"Sensitivity":4,"Flood":[)"
    R"({"FloodLo":0,"FloodHi":65520},{"FloodLo":1,"FloodHi":32768},)"
    R"({"FloodLo":4294967295,"FloodHi":65535},{"FloodLo":0,"FloodHi":0},{"FloodLo":0,"FloodHi":0},)"
    R"({"FloodLo":0,"FloodHi":0},{"FloodLo":0,"FloodHi":0}],"BlockRegion":)" +
    BlockJson() +
    R"(,"RectRegion":{"MotionNum":[1,2,0,0],"Rect":[{"x":0,"y":0,"w":0,"h":0},{"x":0,"y":0,"w":0,"h":0},)"
    R"({"x":0,"y":0,"w":0,"h":0},{"x":0,"y":0,"w":0,"h":0}],"Sensitivities":[0,0,0,0]},)"
    R"("AlarmOutTime":10,"RecordDelayTime":30,"EmailLink":1,"RecordSwitch":1,"AlarmOut":1,)"
    R"("SensitivityExNight":6,"loudAlarmLink":1})";

// Channel 0 of SoundRecords(50): the fields take 1 to 13 in byte order, with 50 in third place.
// Each day's cells 16 to 39 become Lo 0xFFFF0000 and Hi 0xFF.
std::string SoundGolden() {
  std::string days;
  for (int d = 0; d < 7; ++d)
    days += std::string(d ? "," : "") + R"({"SoundLo":4294901760,"SoundHi":255})";
  return R"({"ch":0,"AudioAlarmSwitch":1,"RiseSwitch":2,"SoundIntensity":50,"RiseSensitivity":4,)"
         R"("DeclineSensitivity":5,"DeclineSwitch":6,"AlarmOut":7,"AlarmOutTime":8,"RecordSwitch":9,)"
         R"("RecordDelayTime":10,"EmailLink":11,"FtpUploadSwitch":12,"AudioInputEnable":13,)"
         R"("Sound":[)" +
         days +
         R"(],"RecordChannel":[4294967295,1,0,0,0,0,0,2147483648],)"
         R"("ShowMessage":1,"FullScreen":1})";
}

// The 48 cells of a day in a byte schedule.
Bytes DayCells(const Bytes& r, size_t table, int day) {
  // Day d's cells start at table + 48d, so flood day 3 takes bytes 160 to 207.
  const auto begin = r.begin() + static_cast<long>(table + 48 * day);
  return Bytes(begin, begin + 48);
}

// The cells first to last are 1 and the rest are 0; first > last marks none.
Bytes Active(int first, int last) {
  Bytes cells(48, 0);
  for (int k = first; k <= last; ++k) cells[k] = 1;
  return cells;
}

// Lets one test loop cover both pages: the page, the offset of its schedule table, and the key
// names of the week and its two words.
struct Schedule {
  int page;
  size_t table;
  const char* kind;
  const char* lo;
  const char* hi;
};
const Schedule kSchedules[] = {{kFlood, 16, "Flood", "FloodLo", "FloodHi"},
                               {kSound, 24, "Sound", "SoundLo", "SoundHi"}};

class FloodSoundTest : public AlarmPageTest {
 protected:
  void SetUp() override {
    AlarmPageTest::SetUp();
    // The dirty ninth record holds day 3 cells 0x03, 0x80 and 0xFE. Bit 0 gives 1, 0 and 0, so
    // FloodLo reads 1.
    Rec dirty = FloodBlockRecord();
    // Cells holding bits other than the kind's own.
    dirty.U8(16 + 3 * 48 + 0, 0x03).U8(16 + 3 * 48 + 1, 0x80).U8(16 + 3 * 48 + 2, 0xFE);
    floodRecords = FloodRecords();
    floodRecords.push_back(dirty);
    // The flood defaults are nine plain records with byte 8 = 99, which is the "BrightTime" the
    // defaults test expects.
    StartDevice({{kFlood, {floodRecords, std::vector<Bytes>(9, Rec(624).U8(8, 99))}},
                 {kSound, {SoundRecords(50), SoundRecords(20)}}});
  }
  std::vector<Bytes> floodRecords;
};

TEST_F(FloodSoundTest, GoldenRecordsBothWays) {
  const std::string flood = Get(kFlood);
  Json::Value all = Parse(flood);
  ASSERT_EQ(all.size(), 9u);
  // Both sides go through Compact, which lists keys sorted, so key order does not affect the
  // comparison.
  EXPECT_EQ(Compact(all[0]), Compact(Parse(kFloodGolden)));
  EXPECT_EQ(
      Compact(all[1]["RectRegion"]),
      R"({"MotionNum":[1,1,0,0],"Rect":[{"h":150,"w":200,"x":100,"y":50},{"h":4,"w":3,"x":-1,"y":-2},)"
      R"({"h":0,"w":0,"x":0,"y":0},{"h":0,"w":0,"x":0,"y":0}],"Sensitivities":[4,2,0,0]})");
  EXPECT_EQ(Compact(all[1]["Flood"][6]), R"({"FloodHi":255,"FloodLo":4294901760})");
  EXPECT_EQ(all[1]["BlockRegion"][199].asInt(), 0x5A);
  floodRecords.pop_back();  // the dirty record is checked on its own below
  // Sending the unchanged answer back must reproduce all eight golden records byte for byte. The
  // dirty record comes back with its cells reduced to 0 and 1, so it is dropped before the
  // comparison.
  ASSERT_EQ(Set(kFlood, flood), 1);
  std::vector<Bytes> sent = LastSet(kFlood);
  ASSERT_EQ(sent.size(), 9u);
  sent.pop_back();
  EXPECT_EQ(sent, floodRecords);

  const std::string sound = Get(kSound);
  all = Parse(sound);
  ASSERT_EQ(all.size(), 8u);
  EXPECT_EQ(Compact(all[0]), Compact(Parse(SoundGolden())));
  EXPECT_EQ(all[7]["SoundIntensity"].asInt(), 57);
  ASSERT_EQ(Set(kSound, sound), 1);
  EXPECT_EQ(LastSet(kSound), SoundRecords(50));
  // Both the bytes sent and the device's stored records must equal the golden records.
  EXPECT_EQ(Stored(kSound), SoundRecords(50));
}

TEST_F(FloodSoundTest, ScheduleDaysBothWays) {
  const struct {
    int day;
    long long lo;
    long long hi;
    int first;  // active cells first to last (-1: none)
    int last;
  } days[] = {
      {0, 0, 65520, 36, 47},            // 18:00 to 24:00
      {1, 4294901760LL, 255, 16, 39},   // 08:00 to 20:00
      {2, 4294967295LL, 65535, 0, 47},  // all day
      {3, 3, 0, 0, 1},
  };
  // The page is read before each set; the area test below shows the set uses the "MbRow" the get
  // left behind.
  for (const Schedule& s : kSchedules) {
    SCOPED_TRACE(s.page);
    ASSERT_NE(Get(s.page), "err");
    Json::Value week(Json::arrayValue);
    for (const auto& d : days) {
      Json::Value day(Json::objectValue);
      // The cast keeps 4294967295 unsigned in the JSON.
      day[s.lo] = static_cast<Json::UInt64>(d.lo);
      day[s.hi] = static_cast<Json::UInt64>(d.hi);
      week.append(day);
    }
    Json::Value element(Json::objectValue);
    element[s.kind] = week;  // days 4 to 6 absent: cleared
    ASSERT_EQ(Set(s.page, "[" + Compact(element) + "]"), 1);
    const Bytes r = LastSet(s.page)[0];
    for (const auto& d : days)
      EXPECT_EQ(DayCells(r, s.table, d.day), Active(d.first, d.last)) << d.day;
    // Days 4 to 6 are missing from the week and are sent as 48 zero cells each.
    for (int day = 4; day < 7; ++day) EXPECT_EQ(DayCells(r, s.table, day), Bytes(48, 0)) << day;
    // And the get answers the same numbers.
    const Json::Value back = GetJson(s.page)[0][s.kind];
    for (const auto& d : days) {
      // asLargestUInt reads the full width, so 4294967295 compares exactly.
      EXPECT_EQ(back[d.day][s.lo].asLargestUInt(), static_cast<Json::UInt64>(d.lo));
      EXPECT_EQ(back[d.day][s.hi].asLargestUInt(), static_cast<Json::UInt64>(d.hi));
    }
  }
}

TEST_F(FloodSoundTest, AbsentKeysClearTheirFields) {
  ASSERT_NE(Get(kFlood), "err");
  ASSERT_EQ(Set(kFlood, R"([{"FloodLightMode":2}])"), 1);
  Bytes r = LastSet(kFlood)[0];
  // The missing "BrightTime" is sent as 0, while the given mode 2 lands in byte 9.
  EXPECT_EQ(r[8], 0);  // "BrightTime"
  EXPECT_EQ(r[9], 2);
  EXPECT_EQ(Bytes(r.begin() + 16, r.begin() + 352), Bytes(336, 0));     // the whole schedule
  EXPECT_EQ(r[13], 18);                                                 // "MbRow" is never written
  EXPECT_EQ(Bytes(r.begin() + 352, r.begin() + 400), Bytes(48, 0xEE));  // reserved
  EXPECT_EQ(r[400], 1);  // "BlockRegion" absent: cells stay
  // Bytes 607 to 623 are reserved and keep 0xEE, as does the gap at 352.
  EXPECT_EQ(Bytes(r.begin() + 607, r.end()), Bytes(17, 0xEE));

  ASSERT_NE(Get(kSound), "err");
  ASSERT_EQ(Set(kSound, R"([{"SoundIntensity":9}])"), 1);
  r = LastSet(kSound)[0];
  // Byte 8 is cleared and the given intensity 9 lands in byte 10.
  EXPECT_EQ(r[8], 0);
  EXPECT_EQ(r[10], 9);
  EXPECT_EQ(Bytes(r.begin() + 24, r.begin() + 360), Bytes(336, 0));
  EXPECT_EQ(Bytes(r.begin() + 408, r.begin() + 440), Bytes(32, 0));  // all 256 channel bits
  EXPECT_EQ(Bytes(r.begin() + 21, r.begin() + 24), Bytes(3, 0xEE));
  // The 222 bytes after the last field keep the reserved value.
  EXPECT_EQ(Bytes(r.begin() + 442, r.end()), Bytes(222, 0xEE));
}

// Two channels go in one set, where -1 and 4294967295 both must store 0xFFFFFFFF.
TEST_F(FloodSoundTest, RecordChannelIsNotCutToASignedNumber) {
  ASSERT_NE(Get(kSound), "err");
  ASSERT_EQ(
      Set(kSound,
          R"([{"RecordChannel":[4294967295,0,0,0,0,0,0,0]},{"RecordChannel":[-1,2147483648]}])"),
      1);
  const std::vector<Bytes> sent = LastSet(kSound);
  EXPECT_EQ(Le32(sent[0], 408), 0xFFFFFFFFu);
  EXPECT_EQ(Le32(sent[1], 408), 0xFFFFFFFFu);
  EXPECT_EQ(Le32(sent[1], 412), 0x80000000u);
  // Channel 1 gave only two words, so its third word is written as 0.
  EXPECT_EQ(Le32(sent[1], 416), 0u);
}

TEST_F(FloodSoundTest, EveryWrittenCellIsZeroOrOne) {
  const Json::Value all = GetJson(kFlood);
  EXPECT_EQ(all[8]["Flood"][3]["FloodLo"].asUInt(), 1u);  // only bit 0 of each cell counts
  ASSERT_EQ(Set(kFlood, Compact(all)), 1);
  const Bytes r = LastSet(kFlood)[8];
  // Record 8 is the dirty one, and only cell 0 of its day 3 survives.
  EXPECT_EQ(DayCells(r, 16, 3), Active(0, 0));
  // Every schedule byte from 16 to 351 is written as 0 or 1.
  for (size_t at = 16; at < 352; ++at) EXPECT_LE(r[at], 1) << at;
}

TEST_F(FloodSoundTest, FloodAreaFollowsTheCachedMbRow) {
  ASSERT_NE(Get(kFlood), "err");
  const std::string area =
      R"("BlockRegion":[9,9,9],"RectRegion":{"MotionNum":[3],"Rect":[{"w":-7}],"Sensitivities":[1,2]})";
  // The same area JSON goes to both channels, and each record's mode byte decides how it is read.
  ASSERT_EQ(Set(kFlood, "[{" + area + "},{" + area + "}]"), 1);
  const std::vector<Bytes> sent = LastSet(kFlood);
  // "MbRow" 18: the grid.
  EXPECT_EQ(Bytes(sent[0].begin() + 400, sent[0].begin() + 404), Bytes({9, 9, 9, 0}));
  EXPECT_EQ(sent[0][436], 0);  // cell 36, untouched
  // "MbRow" 202: the rectangles.
  EXPECT_EQ(Bytes(sent[1].begin() + 400, sent[1].begin() + 404), Bytes({3, 0, 0, 0}));
  EXPECT_EQ(Le16(sent[1], 404), 0);
  // Rect[0] "w" -7 is stored at 408 as 0xFFF9, and its missing x at 404 is stored as 0.
  EXPECT_EQ(Le16(sent[1], 408), 0xFFF9);
  EXPECT_EQ(Le16(sent[1], 412), 0);  // Rect[1] x: missing values store 0
  EXPECT_EQ(Bytes(sent[1].begin() + 436, sent[1].begin() + 440), Bytes({1, 2, 0, 0}));
  // Byte 440 lies past the rectangle fields and keeps its 0x5A.
  EXPECT_EQ(sent[1][440], 0x5A);
}

TEST_F(FloodSoundTest, DefaultsAreHonouredAndASetSendsThem) {
  // The second argument 1200 reads the default records, which hold "BrightTime" 99.
  EXPECT_EQ(GetJson(kFlood, 1200)[0]["BrightTime"].asInt(), 99);
  Json::Value defaults = GetJson(kSound, 1200);
  EXPECT_EQ(defaults[0]["SoundIntensity"].asInt(), 20);
  DaDedTestCall call{};
  ASSERT_EQ(DaDedTestGetCall("DaDedQueryDefaultParam", -1, &call), 1);
  EXPECT_EQ(call.args[1], 217);
  defaults[0]["SoundIntensity"] = 33;
  // The set's base is the default records: the expected bytes are SoundRecords(20) with only
  // channel 0's intensity changed.
  ASSERT_EQ(Set(kSound, Compact(defaults)), 1);
  std::vector<Bytes> expected = SoundRecords(20);
  expected[0][10] = 33;
  EXPECT_EQ(LastSet(kSound), expected);
  EXPECT_EQ(GetJson(kSound, 1000)[0]["SoundIntensity"].asInt(), 33);
}

TEST_F(FloodSoundTest, NoOneChannelGet) {
  for (int page : {kFlood, kSound}) {
    ASSERT_NE(Get(page), "err");
    const int queries = DaDedTestCallCount("DaDedQueryParam");
    // A one-channel get on these pages answers "err" without querying the device.
    EXPECT_EQ(Get(page, 0), "err");
    EXPECT_EQ(DaDedTestCallCount("DaDedQueryParam"), queries);
  }
}

}  // namespace
}  // namespace alarm_test
