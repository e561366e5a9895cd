// The motion (516) and PIR (723) alarm pages: golden records both ways, the
// area chosen by the cached "MbRow", the device's alarm outputs, partial
// arrays, read-only keys and the one-channel get.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "params/core/param_calls.h"
#include "platform/daded/DaDedTestControl.h"
#include "tests/params/alarm/alarm_records.h"
#include "tests/support/alarm_page_fixture.h"

namespace alarm_test {
namespace {

// The "RectRegion" object both golden answers carry for record 0. It is spliced into CommonHead as
// fixed text, so any change in how that record's area bytes read as rectangles shows up here.
const char kZeroRects[] =
    R"({"MotionNum":[1,2,0,0],"Rect":[{"x":0,"y":0,"w":0,"h":0},{"x":0,"y":0,"w":0,"h":0},)"
    R"({"x":0,"y":0,"w":0,"h":0},{"x":0,"y":0,"w":0,"h":0}],"Sensitivities":[0,0,0,0]})";

// Keys both detector pages answer, ending in a comma so each page's own keys can follow. Key order
// here is free: the golden test parses both the expected and the answered text and compares their
// compact forms.
std::string CommonHead() {
  return R"({"ch":0,"Sensitivity":4,"ChnSwitch":1,"SendEmail":1,"BuzzerMooTime":20,)"
         R"("RecordChannel":2147483649,"RecordDelayTime":30,"Record":1,"ShowMessage":1,"FullScreen":0,)"
         R"("RegionSetting":)" +
         Range(224, 256) +
         R"(,"MbRow":18,"MbCol":22,"AlarmOut":1,"AlarmOutTime":10,"AlarmOutManager":[1,0],)"
         R"("BlockRegion":)" +
         BlockJson() + R"(,"RectRegion":)" + kZeroRects +
         R"(,"FtpLink":1,"PushSwitch":2,"WirelessAlarmSensor":3,"LlluminationRing":4,)"
         R"("AudioAlert":5,"AudioSelect":6,"AlarmDurationTime":7,"CloudNotify":8,)"
         R"("RecordChannel_EX":[4294967295,2,0,0,0,0,0,2147483648],)"
         R"("AlarmOutManagerEx":[)" +
         Range(0, 32) + "," + Range(32, 64) + "," + Range(64, 96) + "],";
}

// The motion page's own keys. Note "Pirflag" here against "PIRFlag" on the PIR page. The values 9
// to 17 are all distinct, so a value answered under the wrong key would show.
std::string MotionGolden() {
  return CommonHead() +
         R"("Pirflag":9,"SensitivityExNight":10,"onlySDexit":11,"sendToFTP":12,"LightLinkage":13,)"
         R"("LoudSpeaker":14,"Distance":15,"PageBit":16,"FtpVideoLink":17})";
}

// The PIR page's own keys: its flag under its own spelling and eight "DetectArea" points. An x of
// 65535 shows that the point coordinates answer as unsigned 16-bit values.
std::string PirGolden() {
  return CommonHead() +
         R"("PIRFlag":9,"LightLinkage":12,"LoudSpeaker":13,"FtpVideoLink":14,"DetectArea":[)"
         R"({"x":0,"y":0},{"x":704,"y":0},{"x":704,"y":576},{"x":0,"y":576},{"x":352,"y":288},)"
         R"({"x":1,"y":2},{"x":65535,"y":7},{"x":9,"y":9}]})";
}

struct PageCase {
  int page;
  Detector kind;
};
// Both pages run through the same loops. The kind picks the records the device was started with,
// which a set must reproduce.
const PageCase kPages[] = {{kMotion, Detector::kMotion}, {kPir, Detector::kPir}};

// One device holds both types.
class DetectionPageTest : public AlarmPageTest {
 protected:
  // Starts one device holding both record sets and no defaults. alarmOutputs is the output count
  // the device reports; it decides how many "AlarmOutManager" entries a get answers and a set
  // writes.
  void StartBoth(uint8_t alarmOutputs = 2) {
    StartDevice({{kMotion, {DetectionRecords(Detector::kMotion), {}}},
                 {kPir, {DetectionRecords(Detector::kPir), {}}}},
                alarmOutputs);
  }
};

TEST_F(DetectionPageTest, GoldenRecordsBothWays) {
  StartBoth();
  for (const PageCase& c : kPages) {
    SCOPED_TRACE(c.page);
    const std::string got = Get(c.page);
    const Json::Value all = Parse(got);
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(Compact(all[0]), Compact(Parse(c.page == kMotion ? MotionGolden() : PirGolden())));
    // The rectangle-mode record: both forms from the same bytes.
    EXPECT_EQ(
        Compact(all[1]["RectRegion"]),
        R"({"MotionNum":[1,1,0,0],"Rect":[{"h":200,"w":300,"x":-5,"y":20},)"
        R"({"h":150,"w":200,"x":400,"y":300},{"h":0,"w":0,"x":0,"y":0},{"h":0,"w":0,"x":0,"y":0}],)"
        R"("Sensitivities":[3,5,0,0]})");
    // Record 1 holds rectangles, yet "BlockRegion" still answers its area bytes raw. Entry 0 is
    // the first "MotionNum" count, and entry 4 is the first byte of the first rectangle.
    EXPECT_EQ(all[1]["BlockRegion"][0].asInt(), 1);
    EXPECT_EQ(all[1]["BlockRegion"][4].asInt(), 0xFB);  // low byte of x = -5
    EXPECT_EQ(all[1]["BlockRegion"][199].asInt(), 0x5A);
    EXPECT_EQ(all[7]["ch"].asInt(), 7);
    EXPECT_EQ(all[7]["Sensitivity"].asInt(), 17);

    // Sending the answer back reproduces every byte of every record.
    EXPECT_EQ(Set(c.page, got), 1);
    // LastSet is what the set sent and Stored is what the device then holds, so both must equal
    // the records the device started with.
    EXPECT_EQ(LastSet(c.page), DetectionRecords(c.kind));
    EXPECT_EQ(Stored(c.page), DetectionRecords(c.kind));
  }
}

// Current and default records differ here, so the request code decides which set is answered. 1200
// reads the defaults from the device and 1000 reads the current records.
TEST_F(DetectionPageTest, DefaultsAreHonoured) {
  StartDevice({{kMotion,
                {DetectionRecords(Detector::kMotion),
                 std::vector<Bytes>(8, DetectionPlainRecord(Detector::kMotion, 90))}},
               {kPir,
                {DetectionRecords(Detector::kPir),
                 std::vector<Bytes>(8, DetectionPlainRecord(Detector::kPir, 80))}}});
  EXPECT_EQ(GetJson(kMotion, 1200)[0]["Sensitivity"].asInt(), 100);
  EXPECT_EQ(GetJson(kPir, 1200)[0]["Sensitivity"].asInt(), 90);
  DaDedTestCall call{};
  ASSERT_EQ(DaDedTestGetCall("DaDedQueryDefaultParam", -1, &call), 1);
  EXPECT_EQ(call.args[1], 217);
  // Reading the defaults leaves the current records in place: 1000 still answers the golden
  // sensitivity 4.
  EXPECT_EQ(GetJson(kMotion, 1000)[0]["Sensitivity"].asInt(), 4);
}

TEST_F(DetectionPageTest, AlarmOutputsFollowTheDeviceCount) {
  // With four outputs the answer grows to four entries: the golden record holds 1 and 0 in the
  // first two output bytes and 0x77 after them.
  StartBoth(4);
  for (const PageCase& c : kPages) {
    SCOPED_TRACE(c.page);
    Json::Value all = GetJson(c.page);
    EXPECT_EQ(Compact(all[0]["AlarmOutManager"]), "[1,0,119,119]");
    // Six values against four outputs: only bytes 56 to 59 change, and the other twelve bytes of
    // the 16-byte field keep 0x77.
    EXPECT_EQ(Set(c.page, R"([{"AlarmOutManager":[5,6,7,8,9,10]},{}])"), 1);
    Bytes r = LastSet(c.page)[0];
    EXPECT_EQ(Bytes(r.begin() + 56, r.begin() + 72),
              Bytes({5, 6, 7, 8, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77,
                     0x77}));
    // Missing entries store 0, within the device's count.
    EXPECT_EQ(Set(c.page, R"([{"AlarmOutManager":[3]}])"), 1);
    r = LastSet(c.page)[0];
    EXPECT_EQ(Bytes(r.begin() + 56, r.begin() + 61), Bytes({3, 0, 0, 0, 0x77}));

    // No outputs: no key, and a set writes none.
    SetAlarmOutputs(0);
    all = GetJson(c.page);
    EXPECT_FALSE(all[0].isMember("AlarmOutManager"));
    EXPECT_EQ(Set(c.page, R"([{"AlarmOutManager":[9,9]}])"), 1);
    r = LastSet(c.page)[0];
    // Byte 56 still holds the 3 and byte 57 the 0 written by the previous set, because the cache
    // keeps each set's edits.
    EXPECT_EQ(r[56], 3);
    EXPECT_EQ(r[57], 0);

    // A set writes as many outputs as the last get answered, whatever the
    // device says meanwhile.
    SetAlarmOutputs(4);
    ASSERT_NE(Get(c.page), "err");
    // The device now reports 16, but the set still writes four entries, the count the get above
    // answered. Byte 60 keeps 0x77.
    SetAlarmOutputs(16);
    EXPECT_EQ(Set(c.page, R"([{"AlarmOutManager":[8,8,8,8,8,8]}])"), 1);
    r = LastSet(c.page)[0];
    EXPECT_EQ(Bytes(r.begin() + 56, r.begin() + 61), Bytes({8, 8, 8, 8, 0x77}));
    // Restored so that the next page in the loop answers the same four entries as the first.
    SetAlarmOutputs(4);
  }
}

// Each element sends an "MbRow" opposite to its record's cached one. The area form follows the
// cached value and "MbRow" itself is not written, so a set cannot switch the form.
TEST_F(DetectionPageTest, CachedMbRowChoosesTheAreaForm) {
  const std::string set =
      R"([{"MbRow":201,"BlockRegion":[7,7],"RectRegion":{"MotionNum":[2],"Rect":[{"x":-2,"y":3}],"Sensitivities":[6]}},)"
      R"({"MbRow":12,"BlockRegion":[7,7],"RectRegion":{"MotionNum":[2],"Rect":[{"x":-2,"y":3}],"Sensitivities":[6]}}])";
  StartBoth();
  for (const PageCase& c : kPages) {
    SCOPED_TRACE(c.page);
    ASSERT_NE(Get(c.page), "err");
    ASSERT_EQ(Set(c.page, set), 1);
    const std::vector<Bytes> sent = LastSet(c.page);
    // Channel 0 ("MbRow" 18): the grid, only as far as the array reaches.
    const Bytes& block = sent[0];
    EXPECT_EQ(block[52], 18);
    EXPECT_EQ(Bytes(block.begin() + 72, block.begin() + 76), Bytes({7, 7, 0, 0}));
    // Byte 112 lies past the two given grid values and keeps the cached 40.
    EXPECT_EQ(block[112], 40);
    // Channel 1 ("MbRow" 201): the rectangles; missing values store 0.
    const Bytes& rect = sent[1];
    EXPECT_EQ(rect[52], 201);
    // Rectangle form: four "MotionNum" bytes at 72, then four rectangles of four 16-bit values
    // from 76 (4 × 8 = 32 bytes, up to 107), then four sensitivities at 108. An x of -2 stores
    // 0xFFFE, and the missing w, h and rectangles store 0.
    EXPECT_EQ(Bytes(rect.begin() + 72, rect.begin() + 76), Bytes({2, 0, 0, 0}));
    EXPECT_EQ(Le16(rect, 76), 0xFFFE);
    EXPECT_EQ(Le16(rect, 78), 3);
    for (size_t at = 80; at < 108; ++at) EXPECT_EQ(rect[at], 0) << at;
    EXPECT_EQ(Bytes(rect.begin() + 108, rect.begin() + 112), Bytes({6, 0, 0, 0}));
    // Bytes from 112 on lie past the rectangle form and keep what the record held.
    EXPECT_EQ(rect[112], 0x5A);
    EXPECT_EQ(rect[271], 0x5A);
  }
}

TEST_F(DetectionPageTest, AbsentKeysAndPartialArrays) {
  StartBoth();
  for (const PageCase& c : kPages) {
    SCOPED_TRACE(c.page);
    ASSERT_NE(Get(c.page), "err");
    const Bytes before = DetectionBlockRecord(c.kind);
    // The one element names three keys and leaves every other key absent, which zeroes some fields
    // and keeps others.
    ASSERT_EQ(
        Set(c.page,
            R"([{"Sensitivity":3,"RegionSetting":[1,1,1,1,1,1,1,1,1,1],"RecordChannel_EX":[7]}])"),
        1);
    Bytes r = LastSet(c.page)[0];
    EXPECT_EQ(r[8], 3);
    EXPECT_EQ(r[10], 0);         // "SendEmail" absent
    EXPECT_EQ(Le32(r, 12), 0u);  // "RecordChannel" absent
    // Ten "RegionSetting" values write bytes 20 to 29; the rest of that field, bytes 30 to 51,
    // keeps the cached bytes.
    for (int at = 20; at < 30; ++at) EXPECT_EQ(r[at], 1) << at;
    for (int at = 30; at < 52; ++at) EXPECT_EQ(r[at], before[at]) << at;
    // Neither area key is given, so the 200 area bytes from 72 to 271 stay as they were.
    EXPECT_EQ(Bytes(r.begin() + 72, r.begin() + 272),
              Bytes(before.begin() + 72, before.begin() + 272));
    EXPECT_EQ(r[272], 0);  // "FtpLink" absent
    // "RecordChannel_EX" starts at 312. Its one given word is written, and the missing words,
    // together with the bytes after them up to 440, store 0.
    EXPECT_EQ(Le32(r, 312), 7u);
    for (int at = 316; at < 440; ++at) EXPECT_EQ(r[at], 0) << at;  // missing entries 0
    // The first word holds the record's size and is kept.
    EXPECT_EQ(Le32(r, 0), before.size());

    // Without "RegionSetting" its bytes stay.
    ASSERT_EQ(Set(c.page, R"([{"Sensitivity":3}])"), 1);
    r = LastSet(c.page)[0];
    for (int at = 20; at < 30; ++at) EXPECT_EQ(r[at], 1) << at;
    for (int at = 30; at < 52; ++at) EXPECT_EQ(r[at], before[at]) << at;
  }
}

// Each value goes to "RecordChannel" at 12 and to the second "RecordChannel_EX" word at 316 (312 +
// 4). A real is cut toward zero and the low 32 bits are kept: -2.9 becomes -2, that is 0xFFFFFFFE,
// and 4294967297 becomes 1.
TEST_F(DetectionPageTest, RecordChannelKeepsTheLow32BitsOfTheNumber) {
  StartBoth();
  ASSERT_NE(Get(kMotion), "err");
  const struct {
    const char* value;
    uint32_t stored;
  } cases[] = {{"4294967295", 0xFFFFFFFFu}, {"-1", 0xFFFFFFFFu}, {"4294967297", 1}, {"2.9", 2},
               {"-2.9", 0xFFFFFFFEu},       {"true", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const std::string v = c.value;
    ASSERT_EQ(Set(kMotion, "[{\"RecordChannel\":" + v + ",\"RecordChannel_EX\":[0," + v + "]}]"),
              1);
    const Bytes r = LastSet(kMotion)[0];
    EXPECT_EQ(Le32(r, 12), c.stored);
    EXPECT_EQ(Le32(r, 316), c.stored);
  }
  // Answered as unsigned numbers.
  ASSERT_EQ(Set(kMotion, R"([{"RecordChannel":-1}])"), 1);
  // The -1 just stored answers as the unsigned 4294967295.
  const Json::Value all = GetJson(kMotion);
  EXPECT_TRUE(all[0]["RecordChannel"].isUInt());
  EXPECT_EQ(all[0]["RecordChannel"].asUInt(), 0xFFFFFFFFu);
}

TEST_F(DetectionPageTest, ReadOnlyKeysAreIgnored) {
  struct Case {
    Detector kind;
    int page;
    const char* set;
    std::vector<int> offsets;
  };
  // The offsets of the fields each set names; all must keep the cached record's bytes. A "ch" key
  // picks no record either, so the motion element still edits record 0.
  const Case cases[] = {
      {Detector::kMotion,
       kMotion,
       R"([{"Pirflag":1,"onlySDexit":1,"PageBit":1,"MbRow":200,"MbCol":1,"ch":5}])",
       {52, 53, 280, 282, 287}},
      // PIR: its flag, and 281, 282 and 286 to 311 are reserved there.
      {Detector::kPir,
       kPir,
       R"([{"PIRFlag":1,"MbRow":200,"MbCol":1,"SensitivityExNight":1,"onlySDexit":1,"Distance":1,"PageBit":1,"sendToFTP":1}])",
       {52, 53, 280, 281, 282, 286, 287, 288, 300, 311}},
  };
  StartBoth();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    ASSERT_NE(Get(c.page), "err");
    ASSERT_EQ(Set(c.page, c.set), 1);
    const Bytes r = LastSet(c.page)[0];
    const Bytes before = DetectionBlockRecord(c.kind);
    for (int at : c.offsets) EXPECT_EQ(r[at], before[at]) << at;
  }
}

// Points are pairs of 16-bit values from 440. Three given points change bytes 440 to 451, and the
// record from 452 on keeps its bytes.
TEST_F(DetectionPageTest, PirDetectAreaChangesOnlyTheGivenPoints) {
  StartBoth();
  ASSERT_NE(Get(kPir), "err");
  ASSERT_EQ(Set(kPir, R"([{"DetectArea":[{"x":11,"y":12},{"x":13},{"x":65535,"y":65535}]}])"), 1);
  Bytes r = LastSet(kPir)[0];
  const Bytes before = DetectionBlockRecord(Detector::kPir);
  EXPECT_EQ(Le16(r, 440), 11);
  EXPECT_EQ(Le16(r, 442), 12);
  EXPECT_EQ(Le16(r, 444), 13);
  EXPECT_EQ(Le16(r, 446), 0);  // a missing value of a given point stores 0
  EXPECT_EQ(Le16(r, 448), 65535);
  EXPECT_EQ(Le16(r, 450), 65535);
  EXPECT_EQ(Bytes(r.begin() + 452, r.end()), Bytes(before.begin() + 452, before.end()));
  // Without the key no point changes.
  ASSERT_EQ(Set(kPir, R"([{}])"), 1);
  r = LastSet(kPir)[0];
  // The values from the previous set are still cached and go back unchanged.
  EXPECT_EQ(Le16(r, 440), 11);
  EXPECT_EQ(Le16(r, 448), 65535);
}

TEST_F(DetectionPageTest, GetChannelRefreshesOneCachedRecord) {
  StartBoth();
  for (const PageCase& c : kPages) {
    SCOPED_TRACE(c.page);
    EXPECT_EQ(Get(c.page, 3), "err");  // nothing cached yet
    ASSERT_NE(Get(c.page), "err");
    // The device's channels 2 and 3 change; only 3 is asked for.
    for (int ch : {2, 3}) {
      // Byte 8 of each changed record becomes 102 or 103, so an answer shows which record was
      // read.
      Bytes changed = DetectionPlainRecord(c.kind, ch);
      changed[8] = static_cast<uint8_t>(100 + ch);
      ASSERT_TRUE(SetParamChannel(login.Handle(), c.page, changed, ch));
    }
    // A channel get answers one object, not an array, and refreshes only that cached record from
    // the device.
    const Json::Value one = Parse(Get(c.page, 3));
    EXPECT_TRUE(one.isObject());
    EXPECT_EQ(one["ch"].asInt(), 3);
    EXPECT_EQ(one["Sensitivity"].asInt(), 103);
    // Two entries: the device count that StartBoth gave.
    EXPECT_EQ(one["AlarmOutManager"].size(), 2u);
    // A set sends the refreshed record 3 and the old cached record 2.
    ASSERT_EQ(Set(c.page, "null\n"), 1);
    const std::vector<Bytes> sent = LastSet(c.page);
    // Record 2's byte 8 is still the cached 12, although the device now holds 102.
    EXPECT_EQ(sent[2][8], 12);
    EXPECT_EQ(sent[3][8], 103);

    EXPECT_EQ(Get(c.page, 8), "err");  // no such cached record
    // The next device read fails once: that get answers "err", and the following get reads again.
    DaDedTestFailParam(c.page, 1);
    EXPECT_EQ(Get(c.page, 3), "err");
    EXPECT_NE(Get(c.page, 3), "err");  // the failure did not spoil the cache
  }
}

}  // namespace
}  // namespace alarm_test
