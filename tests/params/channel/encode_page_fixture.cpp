/*
 * Shared builders for the encoding page tests: Items writes JSON arrays of capability entries,
 * GoldenEncode lays down a 132-byte encoding record whose fields all differ, and
 * GoldenEncodeCommonJson gives the keys every encoding page must read back from it. Merge layers
 * page-specific keys over that common JSON, and the fixture methods adjust device information
 * words or check that a refused set left the device as it was.
 */
#include "tests/params/channel/encode_page_fixture.h"

namespace channel_test {

std::string Items(std::initializer_list<long long> given, size_t count) {
  std::string out = "[";
  auto it = given.begin();
  for (size_t i = 0; i < count; ++i) {
    if (i != 0) out += ",";
    // Once `given` runs out the remaining entries are 0; values beyond `count` are never read.
    out += "{\"item\":" + std::to_string(it != given.end() ? *it++ : 0) + "}";
  }
  return out + "]";
}

Rec GoldenEncode(uint8_t tag) {
  Rec r(132);
  // Capability entries start at 20 and are 12 bytes apart, entry 1 at 32, so eight of them end at
  // 116; 0xEE, 0xEF and 0x77 sit in the entries' reserved pairs.
  r.U32(4, 0xDEADBEEF)
      .U8(8, 1 + tag)
      .U8(9, 2 + tag)
      .U16(10, 3000 + tag)
      .U8(12, 4 + tag)
      .U8(13, 5 + tag)
      .U8(14, 1)
      .U8(15, 8)
      .U8(16, 50 + tag)
      .U8(17, 25 + tag)
      .U8(18, 2 + tag)
      .U8(19, 1)
      // capability entries 0 and 1; their reserved pairs are not zero
      .U8(20, 1)
      .U8(21, 25)
      .U8(22, 0xEE)
      .U8(23, 0xEF)
      .U16(24, 1920)
      .U16(26, 1080)
      .U32(28, 0x90000000u)
      .U8(32, 2)
      .U8(33, 30)
      .U16(36, 1280)
      .U16(38, 720)
      .U32(40, 4096)
      .U8(35, 0x77)
      .U8(116, 1)
      .U8(117, 3 + tag)
      .U8(118, 4 + tag)
      .U8(119, 5 + tag)
      .U8(120, 6 + tag)
      .U8(121, 7 + tag)
      .U8(122, 9)
      .U8(123, 0xF1)
      .Fill(124, 8, 0xA5);
  return r;
}

std::string GoldenEncodeCommonJson(uint8_t tag) {
  auto n = [tag](int v) { return std::to_string(v + tag); };
  // Every tagged field adds `tag` to its base value, matching the same additions in GoldenEncode.
  return "{\"BitRateMode\":" + n(1) + ",\"Bitrate\":" + n(2) + ",\"CustomBitrate\":" + n(3000) +
         ",\"BitrateType\":" + n(4) + ",\"VideoQuality\":" + n(5) +
         ",\"AudioSwitch\":1,\"Num\":8,\"IFrameInterval\":" + n(50) + ",\"Fps\":" + n(25) +
         ",\"ResolutionsetIndex\":" + n(2) + ",\"HaveAudio\":1,\"VideoEncType\":" + n(4) +
         ",\"ProfileLevel\":" + n(5) + ",\"UsedEncType\":" + n(6) +
         ",\"UseJPEG\":1,\"HideEncType\":0" + ",\"FrameRateMin\":" + Items({1, 2}) +
         ",\"FrameRateMax\":" + Items({25, 30}) + ",\"ResolutionWidth\":" + Items({1920, 1280}) +
         ",\"ResolutionHight\":" + Items({1080, 720}) +
         ",\"BitrateRange\":" + Items({2415919104LL, 4096}) + "}";
}

Json::Value Merge(const std::string& base, const std::string& extra) {
  Json::Value out = Parse(base);
  const Json::Value add = Parse(extra);
  // A key in `extra` replaces the same key in `base`; other keys of `base` stay.
  for (const std::string& key : add.getMemberNames()) out[key] = add[key];
  return out;
}

void ChannelPageTest::SetDeviceWords(uint32_t pageControl, uint8_t videoFormat) {
  DeviceInfoRecord info = connection->DeviceInfo();
  info.pageControl = pageControl;
  info.videoFormat = videoFormat;
  connection->SetDeviceInfo(info);
}

void ChannelPageTest::ExpectRefused(uint32_t page, const std::string& text, int type,
                                    int operation) {
  // Snapshots the set count and stored records first, so a refused set must change neither.
  const uint32_t before = SetCount(type);
  const std::vector<Bytes> stored = Stored(type);
  EXPECT_EQ(Set(page, text, operation), 0) << text;
  EXPECT_EQ(SetCount(type), before) << text;
  EXPECT_EQ(Stored(type), stored) << text;
}

}  // namespace channel_test
