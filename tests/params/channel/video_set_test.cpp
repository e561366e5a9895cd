// Colour settings page: the list operations and the one-channel operations
// with their "key" numbers and the local player's volume.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/device_connection.h"
#include "platform/daded/DaDedTestControl.h"
#include "platform/vavedi/VaVedi.h"
#include "platform/vavedi/VaVediTestControl.h"
#include "tests/params/channel/encode_page_fixture.h"

namespace channel_test {
namespace video_set {
namespace {

// Get and Set address the page as 508, while the device setup, LastSet and Stored address its
// records as type 508.
constexpr uint32_t kPage = 508;
constexpr int kType = 508;

// Colour values 100 + offset; flag bytes with every bit around the fields.
Rec GoldenColour(int ch, uint8_t tag = 0) {
  // A 96-byte record. The colour bytes at 8-11, 13 and 16-21 hold 92 + offset + tag, so byte 8
  // gives 100 for Chroma and byte 21 gives 113 for Sharpness2.
  Rec r(96);
  for (size_t at : {8, 9, 10, 11, 13, 16, 17, 18, 19, 20, 21}) {
    r.U8(at, static_cast<uint8_t>(92 + at + tag));
  }
  // The channel word is 1 << ch. Bytes 12, 14 and 15 are flag bytes, and bytes 22-87 are a 0x77
  // fill that no key owns.
  r.U32(4, 1u << ch).U8(12, 0x33).U8(14, 0xD6).U8(15, 0xF1).Fill(22, 66, 0x77);
  // Sunrise 6:30:15 sits at bytes 88-90 and sunset 18:45:50 at bytes 92-94, with markers at 91 and
  // 95.
  r.U8(88, 6).U8(89, 30).U8(90, 15).U8(91, 0x99).U8(92, 18).U8(93, 45).U8(94, 50).U8(95, 0x98);
  return r;
}

constexpr char kGoldenJson[] =
    R"({"Chroma":100,"Brightness":101,"contrast":102,"saturation":103,"DisplayRule":5,
        "ShowDefault":1,"Sharpness":105,"Gamma":108,"Chroma2":109,"Brightness2":110,
        "contrast2":111,"saturation2":112,"Sharpness2":113,
        "SunRiseTime":{"Hour":6,"Minute":30,"Second":15},
        "SunSetTime":{"Hour":18,"Minute":45,"Second":50}})";

class VideoSetTest : public ChannelPageTest {
 protected:
  void SetUp() override {
    ChannelPageTest::SetUp();
    VaVediTestReset();
    // The play library must be running for the volume; 35 is the value the one-channel get reports
    // as sound.
    ASSERT_EQ(VaVediInitPlayLib(0, 0, "/tmp/"), 0);
    ASSERT_NE(VaVediSetPlayVolume(35), -1);
    TypeRecords records;
    // c % 32 keeps the shift of the 32-bit word below 32, so in the 41-channel test channels 32-40
    // carry the words of channels 0-8.
    for (int c = 0; c < Channels(); ++c) records.current.push_back(GoldenColour(c % 32));
    // The defaults record differs by tag 5, so reading it in place of the current records would
    // change every colour value.
    records.defaults = {GoldenColour(0, 5)};
    StartDevice({{kType, records}});
  }
  void TearDown() override {
    VaVediDeinitPlayLib();
    ChannelPageTest::TearDown();
  }
  // Channel count for the device setup; the wide test raises it to 41.
  virtual int Channels() const { return 4; }
  // The record the device holds now for channel c.
  Bytes StoredChannel(int c) { return Stored(kType).at(static_cast<size_t>(c)); }
};

TEST_F(VideoSetTest, GetAllAnswersTheGoldenRecordAndTheSetKeepsWhatItDoesNotName) {
  const std::string text = Get(kPage, 1200);  // defaults are not asked for
  const Json::Value all = Parse(text);
  ASSERT_EQ(all.size(), 4u);
  // The list element has no ColorMode or sound key, unlike the one-channel answer.
  EXPECT_EQ(all[0], Parse(kGoldenJson)) << text;

  // Writing the list back unchanged sends each golden record byte for byte.
  ASSERT_EQ(Set(kPage, text), 1);
  std::vector<Bytes> want;
  for (int c = 0; c < 4; ++c) want.push_back(GoldenColour(c));
  EXPECT_EQ(LastSet(kType), want);

  // Element 0 is empty and element 1 is partial; elements 2 and 3 are not in the text.
  ASSERT_EQ(Set(kPage, R"([{}, {"Chroma":300,"SunRiseTime":{"Hour":7,"Second":9},
      "DisplayRule":0,"ColorMode":0,"Brightness2":-1}])"),
            1);
  Rec zeroed = GoldenColour(0);
  // A list set writes every colour byte and the hours and minutes of both times, with absent keys
  // as 0. Bytes 12, 14 and 15 and the seconds keep their values, so DisplayRule 0 and ColorMode 0
  // change nothing here.
  for (size_t at : {8, 9, 10, 11, 13, 16, 17, 18, 19, 20, 21, 88, 89, 92, 93}) zeroed.U8(at, 0);
  Rec edited = zeroed;
  // Chroma 300 keeps its low byte, 300 - 256 = 44, and Brightness2 -1 becomes 255. Sunrise hour 7
  // lands at byte 88, the missing minute becomes 0, and Second 9 is ignored. The channel word is
  // record 1's.
  edited.U32(4, 1u << 1).U8(8, 44).U8(18, 255).U8(88, 7);
  EXPECT_EQ(LastSet(kType)[0], zeroed.bytes());
  EXPECT_EQ(LastSet(kType)[1], edited.bytes());
}

TEST_F(VideoSetTest, ListSetsThatMustSendNothing) {
  // With nothing cached, even the empty list is refused.
  ExpectRefused(kPage, "[]", kType);
  ASSERT_NE(Get(kPage), "err");
  // Refused: both null forms, broken JSON, an object, five elements for four records, a non-object
  // element, a string Gamma, a non-object time, and a minute one past the signed 32-bit range.
  for (const char* text :
       {"null", "null\n", "[{", R"({"Chroma":1})", "[{},{},{},{},{}]", "[3]", R"([{"Gamma":"1"}])",
        R"([{"SunSetTime":[1]}])", R"([{"SunSetTime":{"Minute":2147483648}}])"}) {
    ExpectRefused(kPage, text, kType);
  }
}

TEST_F(VideoSetTest, GetChannelAnswersItsOwnKeysAndTheVolume) {
  // The one-channel answer lists the first set of colour keys with ColorMode and the player volume
  // as sound, but no second colour set and no times.
  const Json::Value one = GetJson(kPage, 2);
  const Json::Value want = Parse(
      R"({"Chroma":100,"Brightness":101,"contrast":102,"saturation":103,"sound":35,
          "DisplayRule":5,"ShowDefault":1,"Sharpness":105,"ColorMode":2,"Gamma":108})");
  EXPECT_EQ(one, want);
  // Once the device fails reads of this type, the one-channel get answers err.
  DaDedTestFailParam(kType, 1);
  EXPECT_EQ(Get(kPage, 2), "err");
}

// One key set, the byte it changes, and the value that byte must hold afterwards.
struct KeyCase {
  const char* text;
  size_t at;      // the byte changed
  uint8_t value;  // its new value
};

TEST_F(VideoSetTest, EachKeyChangesItsOneByteAndTheTimes) {
  // Key 4 keeps 300's low byte, 44, at byte 8. Key 6 writes Brightness to byte 12, not byte 9, and
  // key 7 stores -1 as 255. Key 8 sets byte 15's low two bits from 7 to give 0xF3. Key 10 reads
  // ColorBright2, so Brightness2 writes 0 to byte 18. An unknown or missing key changes no colour
  // byte.
  const KeyCase cases[] = {
      {R"({"key":1,"Brightness":40})", 9, 40},      {R"({"key":2,"contrast":41})", 10, 41},
      {R"({"key":3,"saturation":42})", 11, 42},     {R"({"key":4,"Chroma":300})", 8, 44},
      {R"({"key":6,"Brightness":1})", 12, 1},       {R"({"key":7,"Sharpness":-1})", 13, 255},
      {R"({"key":8,"LoadBalancing":7})", 15, 0xF3}, {R"({"key":9,"Gamma":45})", 16, 45},
      {R"({"key":10,"ColorBright2":46})", 18, 46},  {R"({"key":10,"Brightness2":46})", 18, 0},
      {R"({"key":11,"contrast2":47})", 19, 47},     {R"({"key":12,"saturation2":48})", 20, 48},
      {R"({"key":13,"Chroma2":49})", 17, 49},       {R"({"key":14,"Sharpness2":50})", 21, 50},
      {R"({"key":99,"Gamma":1})", 12, 0},           {R"({"Gamma":1})", 12, 0},
  };
  // Each set edits what the device holds after the one before.
  Rec want = GoldenColour(3);
  for (const KeyCase& c : cases) {
    // A one-channel get must come before each one-channel set.
    ASSERT_NE(Get(kPage, 3), "err");
    ASSERT_EQ(Set(kPage, c.text, 3), 1) << c.text;
    // No times in the text: hours and minutes become 0, seconds stay.
    want.U8(12, 0).U8(88, 0).U8(89, 0).U8(92, 0).U8(93, 0).U8(c.at, c.value);
    // Byte 12 returns to 0 on every set except key 6, which sets it to 1.
    EXPECT_EQ(LastSet(kType), std::vector<Bytes>{want}) << c.text;
    // The device keeps what was sent, so the next get reads it back and the edits build up from
    // case to case.
    EXPECT_EQ(StoredChannel(3), want.bytes()) << c.text;
  }
}

TEST_F(VideoSetTest, KeyFiveSetsTheVolumeAndStillSendsTheRecord) {
  ASSERT_NE(Get(kPage, 1), "err");
  // Key 5 sends Chroma 80 to the player as the volume rather than to byte 8, which keeps 100.
  ASSERT_EQ(Set(kPage, R"({"key":5,"Chroma":80,"SunSetTime":{"Hour":20,"Minute":5}})", 1), 1);
  EXPECT_EQ(VaVediGetPlayVolume(), 80);
  Rec want = GoldenColour(1);
  // Sunset hour 20 and minute 5 land at bytes 92-93; the sunrise hour and minute and byte 12
  // become 0.
  want.U8(12, 0).U8(88, 0).U8(89, 0).U8(92, 20).U8(93, 5);
  EXPECT_EQ(LastSet(kType), std::vector<Bytes>{want});
}

TEST_F(VideoSetTest, SetsAccumulateAndTakeTheChannelWordOfTheirChannel) {
  ASSERT_NE(Get(kPage, 0), "err");
  // Both sets edit the one buffer filled by the get, so the second send still carries the first
  // set's Brightness.
  ASSERT_EQ(Set(kPage, R"({"key":1,"Brightness":1})", 0), 1);
  ASSERT_EQ(Set(kPage, R"({"key":2,"contrast":2})", 0), 1);
  EXPECT_EQ(LastSet(kType)[0][9], 1);
  EXPECT_EQ(LastSet(kType)[0][10], 2);
  // Channel 2's set sends channel 0's edited values under channel 2's word.
  ASSERT_EQ(Set(kPage, R"({"key":3,"saturation":3})", 2), 1);
  // No get of channel 2 came first; the buffer from channel 0's get is enough.
  const Bytes sent = LastSet(kType).at(0);
  // The channel word is rebuilt from the channel named in the set: 1 << 2 = 4.
  EXPECT_EQ(Le32(sent, 4), 1u << 2);
  EXPECT_EQ(sent[9], 1);
  EXPECT_EQ(sent[11], 3);
  EXPECT_EQ(StoredChannel(2), sent);
}

TEST_F(VideoSetTest, ChannelSetsThatMustSendNothing) {
  // Before any one-channel get; a list get does not count.
  ASSERT_NE(Get(kPage), "err");
  // The set is refused before any one-channel get, and refused again after a one-channel get that
  // failed.
  ExpectRefused(kPage, R"({"key":1,"Brightness":1})", kType, 1);
  DaDedTestFailParam(kType, 1);
  EXPECT_EQ(Get(kPage, 1), "err");
  ExpectRefused(kPage, R"({"key":1,"Brightness":1})", kType, 1);

  ASSERT_NE(Get(kPage, 1), "err");
  // Refused: both null forms, non-objects, broken JSON, a string key, a string value, an array for
  // key 5, an object for LoadBalancing, and a time that is not an object or that holds a string
  // hour.
  for (const char* text :
       {"null", "null\n", "[1]", "5", "{", R"({"key":"1","Brightness":1})",
        R"({"key":1,"Brightness":"40"})", R"({"key":5,"Chroma":[80]})",
        R"({"key":8,"LoadBalancing":{}})", R"({"key":1,"Brightness":1,"SunRiseTime":7})",
        R"({"key":1,"SunRiseTime":{"Hour":"6"}})"}) {
    ExpectRefused(kPage, text, kType, 1);
  }
  EXPECT_EQ(VaVediGetPlayVolume(), 35);  // the refused key 5 did not reach the player
  // Nothing of the refused texts reached the record.
  ASSERT_EQ(Set(kPage, R"({"key":0})", 1), 1);
  Rec want = GoldenColour(1);
  want.U8(12, 0).U8(88, 0).U8(89, 0).U8(92, 0).U8(93, 0);
  EXPECT_EQ(LastSet(kType), std::vector<Bytes>{want});
}

class VideoSetWideTest : public VideoSetTest {
 protected:
  // Forty-one channels allow a set on channel 40, past the 32 channels that fit one bit each.
  int Channels() const override { return 41; }
};

TEST_F(VideoSetWideTest, AHighChannelTakesTheWideChannelWord) {
  ASSERT_NE(Get(kPage, 1), "err");
  // The set names channel 40 but edits the buffer from channel 1's get.
  ASSERT_EQ(Set(kPage, R"({"key":1,"Brightness":7})", 40), 1);
  const Bytes sent = LastSet(kType).at(0);
  // From 32 on, the word is 0xFFFF0000 plus the channel: 0xFFFF0000 + 40 = 0xFFFF0028.
  EXPECT_EQ(Le32(sent, 4), 0xFFFF0000u + 40);
  EXPECT_EQ(sent[9], 7);
  EXPECT_EQ(StoredChannel(40), sent);
}

}  // namespace
}  // namespace video_set
}  // namespace channel_test
