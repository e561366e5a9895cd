// The privacy mask page (509): rectangles or a block bitmap by the channel's
// mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/daded/DaDedTestControl.h"
#include "tests/params/channel/channel_page_fixture.h"

namespace chan_test {
namespace video_cover {
namespace {

// Page number used by Get and Set, and also the key under which the device setup and LastSet find
// the page's records.
constexpr uint32_t kPage = 509;
// Every record is 204 bytes: a 12-byte head, then either eight 24-byte areas (12 + 8 × 24 = 204)
// or a 48-byte bitmap followed by 144 bytes that no set writes.
constexpr size_t kSize = 204;

// Area k: reserved word, then switch, x, y, w, h.
Rec& Area(Rec& r, int k, int32_t on, int32_t x, int32_t y, int32_t w, int32_t h) {
  // Area 7 starts at 12 + 24 × 7 = 180 and ends on the record's last byte, 203.
  const size_t at = 12 + 24 * static_cast<size_t>(k);
  // The golden records and every expected record get the same reserved marker, so a set that
  // touched the reserved word would fail the byte comparison.
  r.U32(at, 0xEEEEEEEEu);
  r.U32(at + 4, static_cast<uint32_t>(on)).U32(at + 8, static_cast<uint32_t>(x));
  r.U32(at + 12, static_cast<uint32_t>(y)).U32(at + 16, static_cast<uint32_t>(w));
  return r.U32(at + 20, static_cast<uint32_t>(h));
}

Rec RectChannel() {
  Rec r(kSize);
  // Channel word 1. Byte 8 gives switch 1 from its low two bits and mode 0, byte 9 gives the area
  // count 4, and bytes 10-11 belong to no key.
  r.U32(4, 1).U8(8, 0xF1).U8(9, 4).U8(10, 0xAB).U8(11, 0xAB);  // bits 4-7 are the device's
  // Switches alternate between 0 and 1 and y runs negative, so a read must keep both the per-area
  // switch and the sign.
  for (int k = 0; k < 8; ++k) Area(r, k, k % 2, 10 * k, -20 * k, 100 + k, 80 + k);
  return r;
}

Rec BlockChannel() {
  Rec r(kSize);
  // Mode 1 with switch 1 and count 1. The bitmap at bytes 12-59 holds 0, 5, ..., 235, so each
  // entry's position shows, and bytes 60-203 hold 0xCD.
  r.U32(4, 2).U8(8, 0x05).U8(9, 1);
  for (uint8_t i = 0; i < 48; ++i) r.U8(12 + i, static_cast<uint8_t>(i * 5));
  r.Fill(60, 144, 0xCD);
  return r;
}

// Switch 2 and mode 2 give neither rectangles nor blocks; every byte after the head is 0x77.
Rec NeitherChannel() { return Rec(kSize).U32(4, 4).U8(8, 0x0A).U8(9, 2).Fill(12, 192, 0x77); }

// What the block-mode channel reports as VideoCoverArea: eight areas with every value 0.
std::string ZeroAreas() {
  std::string out = "[";
  for (int k = 0; k < 8; ++k)
    out += std::string(k ? "," : "") + R"({"CoverSwitch":0,"x":0,"y":0,"w":0,"h":0})";
  return out + "]";
}

// The rectangle channel's areas as JSON, built from the same formulas as RectChannel so that the
// two agree.
std::string RectAreas() {
  std::string out = "[";
  for (int k = 0; k < 8; ++k) {
    out += std::string(k ? "," : "") + "{\"CoverSwitch\":" + std::to_string(k % 2) +
           ",\"x\":" + std::to_string(10 * k) + ",\"y\":" + std::to_string(-20 * k) +
           ",\"w\":" + std::to_string(100 + k) + ",\"h\":" + std::to_string(80 + k) + "}";
  }
  return out + "]";
}

class VideoCoverPageTest : public ChannelPageTest {
 protected:
  void SetUp() override {
    ChannelPageTest::SetUp();
    TypeRecords t;
    // Three channels, one per mode, as ch 0, 1 and 2.
    t.current = {RectChannel(), BlockChannel(), NeitherChannel()};
    StartDevice({{kPage, t}});
  }
  // Gets, replaces element i by `element`, sets.
  int SetElement(Json::ArrayIndex i, const std::string& element) {
    // Replacing one element of a fresh list get sends the other elements back as read, so only
    // channel i's record may change.
    Json::Value all = GetJson(kPage);
    all[i] = Parse(element);
    return Set(kPage, Compact(all));
  }
};

TEST_F(VideoCoverPageTest, EachModeListsItsOwnKeys) {
  std::vector<long long> bitmap;
  for (int i = 0; i < 48; ++i) bitmap.push_back(i * 5);
  // Each mode fills its own layout's key: the rectangle channel gives regionSonix from an empty
  // list, and the block channel gives zeroed areas. The neither-mode channel lists only the three
  // head keys.
  const Json::Value expected =
      Parse(R"([{"ch":0,"VideoCoverSwitch":1,"ShelterMode":0,"VideoCoverNum":4,"VideoCoverArea":)" +
            RectAreas() + R"(,"regionSonix":)" + alarm_test::Numbers({}, 48) + R"(},
          {"ch":1,"VideoCoverSwitch":1,"ShelterMode":1,"VideoCoverNum":1,"VideoCoverArea":)" +
            ZeroAreas() + R"(,"regionSonix":)" + alarm_test::Numbers(bitmap, 48) + R"(},
          {"ch":2,"VideoCoverSwitch":2,"ShelterMode":2,"VideoCoverNum":2}])");
  const Json::Value all = GetJson(kPage);
  EXPECT_EQ(Compact(all), Compact(expected));
  // A one-channel get answers exactly the matching element of the list.
  EXPECT_EQ(Compact(Parse(Get(kPage, 1))), Compact(expected[1]));

  // Written back unchanged, every byte is as the device gave it.
  ASSERT_EQ(Set(kPage, Compact(all)), 1);
  const std::vector<Bytes> sent = LastSet(kPage);
  ASSERT_EQ(sent.size(), 3u);
  // Byte-for-byte equality also covers the bytes no key owns: bits 4-7 of byte 8, bytes 10-11, the
  // reserved words, and the 0xCD and 0x77 fills.
  EXPECT_EQ(sent[0], RectChannel().bytes());
  EXPECT_EQ(sent[1], BlockChannel().bytes());
  EXPECT_EQ(sent[2], NeitherChannel().bytes());
}

TEST_F(VideoCoverPageTest, RectangleSetsKeepAreasBeyondTheArrayAndNeverChangeTheMode) {
  // Switch 5 keeps only its low two bits, 5 & 3 = 1, and rectangle mode ignores ShelterMode and
  // regionSonix. The area with only x sets its other four values to 0, the null area is all zeros,
  // and areas 3-7, past the array, stay as read.
  ASSERT_EQ(SetElement(0, R"({"VideoCoverSwitch":5,"ShelterMode":1,"regionSonix":[9,9,9],
      "VideoCoverArea":[{"CoverSwitch":1,"x":-5,"y":6,"w":7,"h":8},{"x":1},null]})"),
            1);
  Rec expected = RectChannel();
  expected.U8(8, 0xF1);  // 5: low two bits 1; mode and high bits kept
  Area(expected, 0, 1, -5, 6, 7, 8);
  Area(expected, 1, 0, 1, 0, 0, 0);
  Area(expected, 2, 0, 0, 0, 0, 0);
  EXPECT_EQ(LastSet(kPage)[0], expected.bytes());

  std::string ten = "[";
  for (int k = 0; k < 10; ++k)
    ten += std::string(k ? "," : "") + "{\"CoverSwitch\":1,\"x\":" + std::to_string(k) + "}";
  // Ten areas meet eight slots, so the last two are dropped; switch 2 turns byte 8 from 0xF1 into
  // 0xF2.
  ASSERT_EQ(SetElement(0, R"({"VideoCoverSwitch":2,"VideoCoverArea":)" + ten + "]}"), 1);
  Rec tenSet = RectChannel();
  tenSet.U8(8, 0xF2);
  for (int k = 0; k < 8; ++k) Area(tenSet, k, 1, k, 0, 0, 0);
  EXPECT_EQ(LastSet(kPage)[0], tenSet.bytes());

  ASSERT_EQ(SetElement(0, R"({"VideoCoverSwitch":2})"), 1);  // no areas: all kept
  // Sets edit the cache left by the set before, so the areas written from the ten-element list are
  // sent again.
  EXPECT_EQ(LastSet(kPage)[0], tenSet.bytes());
}

TEST_F(VideoCoverPageTest, BlockSetsFillTheBitmapFromItsFirstEntries) {
  // Block mode ignores VideoCoverArea. With regionSonix missing, the whole 48-byte bitmap is
  // written as 0 while bytes 60-203 stay 0xCD.
  ASSERT_EQ(SetElement(1, R"({"VideoCoverSwitch":1,"VideoCoverArea":[{"x":5}]})"), 1);
  Rec cleared = BlockChannel();
  cleared.Fill(12, 48, 0);  // no "regionSonix": bitmap cleared, areas ignored
  EXPECT_EQ(LastSet(kPage)[1], cleared.bytes());

  std::vector<long long> many;
  // Sixty entries meet 48 bytes, so only the first 48 are written; 263 keeps its low byte, 263 -
  // 256 = 7, at byte 13.
  for (int i = 0; i < 60; ++i) many.push_back(i == 1 ? 256 + 7 : 200);
  ASSERT_EQ(SetElement(
                1, R"({"VideoCoverSwitch":1,"regionSonix":)" + alarm_test::Numbers(many, 60) + "}"),
            1);
  Rec full = BlockChannel();
  full.Fill(12, 48, 200).U8(13, 7);
  EXPECT_EQ(LastSet(kPage)[1], full.bytes());  // bytes 60-203 untouched

  // A short bitmap fills the rest of its 48 bytes with 0, not with the old values.
  ASSERT_EQ(SetElement(1, R"({"VideoCoverSwitch":1,"regionSonix":[1,2]})"), 1);
  Rec two = BlockChannel();
  two.Fill(12, 48, 0).U8(12, 1).U8(13, 2);
  EXPECT_EQ(LastSet(kPage)[1], two.bytes());

  // A channel of neither mode takes the switch alone.
  ASSERT_EQ(SetElement(2, R"({"VideoCoverSwitch":0,"regionSonix":[1],"VideoCoverArea":[{"x":1}]})"),
            1);
  // Switch 0 clears the low two bits of 0x0A to give 0x08, and the 0x77 bytes ignore regionSonix
  // and VideoCoverArea.
  EXPECT_EQ(LastSet(kPage)[2], NeitherChannel().U8(8, 0x08).bytes());
}

TEST_F(VideoCoverPageTest, RefusedSetsSendNothingAndKeepTheCache) {
  // A set needs the cache that a list get fills, which GetJson does next.
  EXPECT_EQ(Set(kPage, "[]"), 0);  // nothing cached
  GetJson(kPage);
  const uint32_t before = Sets(kPage);
  // Refused: both null forms, broken JSON, a non-array, four elements for three records, a
  // non-object element, a negative or string switch, a negative or non-array bitmap, a bad area,
  // and a width of 2^32, one past the 32-bit range.
  for (const std::string& text :
       {std::string("null\n"), std::string("null"), std::string("[{"), std::string(R"({"ch":0})"),
        std::string("[{},{},{},{}]"), std::string("[[]]"),
        std::string(R"([{"VideoCoverSwitch":-1}])"), std::string(R"([{"VideoCoverSwitch":"1"}])"),
        std::string(R"([{},{"regionSonix":[1,-2]}])"), std::string(R"([{},{"regionSonix":5}])"),
        std::string(R"([{"VideoCoverArea":[{"x":"left"}]}])"),
        std::string(R"([{"VideoCoverArea":{"x":1}}])"), std::string(R"([{"VideoCoverArea":[3]}])"),
        std::string(R"([{"VideoCoverArea":[{"w":4294967296}]}])")}) {
    EXPECT_EQ(Set(kPage, text), 0) << text;
  }
  // The send count has not moved, and the empty list still sends the records as read, so no
  // refused text edited the cache.
  EXPECT_EQ(Sets(kPage), before);
  ASSERT_EQ(Set(kPage, "[]"), 1);
  const std::vector<Bytes> sent = LastSet(kPage);
  EXPECT_EQ(sent[0], RectChannel().bytes());
  EXPECT_EQ(sent[1], BlockChannel().bytes());
}

TEST_F(VideoCoverPageTest, OneChannelGetRefreshesOnlyItsRecord) {
  // A one-channel get also needs the cache from a list get.
  EXPECT_EQ(Get(kPage, 1), "err");
  GetJson(kPage);
  // The device's record for channel 1 now holds rectangle mode and count 8, and the one-channel
  // get reports those values under ch 1.
  StoreOnDevice(kPage, RectChannel().U8(9, 8), 1);
  const Json::Value one = Parse(Get(kPage, 1));
  EXPECT_EQ(one["ch"].asInt(), 1);
  EXPECT_EQ(one["ShelterMode"].asInt(), 0);
  EXPECT_EQ(one["VideoCoverNum"].asInt(), 8);
  // Channel 5 has no cached record among the three.
  EXPECT_EQ(Get(kPage, 5), "err");
  // Records 0 and 2 still hold what the list get read, so the one-channel get refreshed record 1
  // alone.
  ASSERT_EQ(Set(kPage, "[]"), 1);
  EXPECT_EQ(LastSet(kPage)[0], RectChannel().bytes());
  EXPECT_EQ(LastSet(kPage)[2], NeitherChannel().bytes());
}

}  // namespace
}  // namespace video_cover
}  // namespace chan_test
