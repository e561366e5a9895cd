// Image control page: channel records (type 587) and profile records (712).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/daded/DaDedTestControl.h"
#include "tests/params/channel/encode_page_fixture.h"

namespace channel_test {
namespace {

// Channel image records come in as type 587; RunGet with 900 on this same page reads the profile
// records of type 712 instead, and the profile set in ProfileGetAndSet, whose elements carry
// "mode" and "item", reaches 712 alone.
constexpr uint32_t kPage = 587;
// Declared int so it can key StartDevice and LastSet directly, where kPage needs a static_cast.
constexpr int kProfiles = 712;

// The documented layout: every key at its offset.
const std::vector<std::pair<const char*, size_t>> kImageKeys = {{"IRCutMode", 8},
                                                                {"IRCutDelay", 9},
                                                                {"IRCutSensitive", 10},
                                                                {"Mirror", 11},
                                                                {"Flip", 12},
                                                                {"Rotate", 13},
                                                                {"BackLightMode", 14},
                                                                {"BackLightLevel", 15},
                                                                {"R3dnrMode", 16},
                                                                {"R3dnrThreshTarget", 17},
                                                                {"DwdrMode", 18},
                                                                {"DwdrStrength", 19},
                                                                {"GainControlMode", 20},
                                                                {"WBMode", 21},
                                                                {"Rgain", 22},
                                                                {"Ggain", 23},
                                                                {"Bgain", 24},
                                                                {"ShutterMode", 25},
                                                                {"FlickerCtrl", 32},
                                                                {"DefogMode", 33},
                                                                {"DefogStrength", 34},
                                                                {"IRISMode", 35},
                                                                {"autoFocus", 36},
                                                                {"LEDEnable", 37},
                                                                {"GainSwitch", 47},
                                                                {"ColorGain", 48},
                                                                {"BrightGain", 49},
                                                                {"R2dnrMode", 50},
                                                                {"DefogFakeLottery", 51},
                                                                {"BackLightZone", 54}};
// Set fields beside the bytes of kImageKeys: eShutterSpeed, hours and minutes.
const std::vector<size_t> kMoreSetBytes = {28, 29, 30, 31, 38, 39, 42, 43};

// Byte o holds o (+ tag); eShutterSpeed is -1 - tag.
Rec GoldenImage(int ch, uint8_t tag = 0) {
  // A 104-byte record whose bytes 8..103 each hold their own offset plus tag, so a key's expected
  // value is its offset: IRCutMode at 8 reads 8, or 11 with tag 3.
  Rec r(104);
  for (size_t o = 8; o < 104; ++o) r.U8(o, static_cast<uint8_t>(o + tag));
  // Word 4 carries the channel bit (channel 5 gives 0x20), and word 28 overwrites bytes 28..31
  // with 0xFFFFFFFF - tag, which as a signed 32-bit value is -1 - tag: with tag 3, 0xFFFFFFFC
  // reads -4.
  r.U32(4, 1u << ch).U32(28, 0xFFFFFFFFu - tag);
  return r;
}

// The get element that GoldenImage(ch, tag) must produce: every kImageKeys key at its offset plus
// tag, then the keys whose bytes lie outside that table.
Json::Value ImageJson(int ch, uint8_t tag = 0) {
  Json::Value v(Json::objectValue);
  v["ch"] = ch;
  for (const auto& [key, at] : kImageKeys) v[key] = static_cast<int>(at + tag);
  // AgcMode at byte 27 is only reported: the one-element set gives it 99 yet expects byte 27
  // untouched, while HideRotate at 46 is zeroed when absent and so is written.
  v["AgcMode"] = 27 + tag;
  v["HideRotate"] = 46 + tag;
  v["eShutterSpeed"] = -1 - tag;
  // Each time takes three bytes, hour, minute and second, at 38..40 and 42..44.
  v["StartTime"]["Hour"] = 38 + tag;
  v["StartTime"]["Minute"] = 39 + tag;
  v["StartTime"]["Second"] = 40 + tag;
  v["EndTime"]["Hour"] = 42 + tag;
  v["EndTime"]["Minute"] = 43 + tag;
  v["EndTime"]["Second"] = 44 + tag;
  return v;
}

// Profile k of a profile record: its bytes o hold o + k + tag.
// Its word at 4, which the page sends back as received, names its channel.
Rec GoldenProfile(uint8_t tag = 0, int ch = 0) {
  // A 336-byte record: word 4 is the channel bit, byte 8 the mode (2 + tag), bytes 9..23 filled
  // with 0x11, then three 104-byte profiles at 24, 128 and 232, since 24 + 3 * 104 = 336.
  Rec r(336);
  r.U32(4, 1u << ch).U8(8, 2 + tag).Fill(9, 15, 0x11);
  for (size_t k = 0; k < 3; ++k) {
    // Within profile k, byte o holds o + k + tag, so profile 1 of a tag-2 record has IRCutMode 8 +
    // 1 + 2 = 11 at absolute byte 136.
    for (size_t o = 0; o < 104; ++o) r.U8(24 + 104 * k + o, static_cast<uint8_t>(o + k + tag));
    // As in GoldenImage, bytes 28..31 of each profile form a word; here 1000 + k + tag, which the
    // answer reports as eShutterSpeed.
    r.U32(24 + 104 * k + 28, static_cast<uint32_t>(1000 + k + tag));
  }
  return r;
}

// Unlike ImageJson, each profile item has no AgcMode, HideRotate or seconds, and ProfileGetAndSet
// shows a profile's Second and HideRotate are not written either.
Json::Value ProfileJson(int ch, uint8_t tag = 0) {
  Json::Value v(Json::objectValue);
  v["ch"] = ch;
  v["mode"] = 2 + tag;
  for (int k = 0; k < 3; ++k) {
    Json::Value item(Json::objectValue);
    for (const auto& [key, at] : kImageKeys) item[key] = static_cast<int>(at + k + tag);
    item["eShutterSpeed"] = 1000 + k + tag;
    item["StartTime"]["Hour"] = 38 + k + tag;
    item["StartTime"]["Minute"] = 39 + k + tag;
    item["EndTime"]["Hour"] = 42 + k + tag;
    item["EndTime"]["Minute"] = 43 + k + tag;
    v["item"].append(item);
  }
  return v;
}

class ImgCtrlTest : public ChannelPageTest {
 protected:
  // Eight channel records, current untagged and defaults tagged 3; four current profile records
  // where record c has both tag c and channel c, so all[3] equals ProfileJson(3, 3); one default
  // profile record, tagged 50, for channel 0.
  void SetUp() override {
    ChannelPageTest::SetUp();
    TypeRecords images;
    for (int c = 0; c < 8; ++c) images.current.push_back(GoldenImage(c));
    for (int c = 0; c < 8; ++c) images.defaults.push_back(GoldenImage(c, 3));
    TypeRecords profiles;
    for (uint8_t c = 0; c < 4; ++c) profiles.current.push_back(GoldenProfile(c, c));
    profiles.defaults.push_back(GoldenProfile(50));
    StartDevice({{static_cast<int>(kPage), images}, {kProfiles, profiles}});
  }
};

TEST_F(ImgCtrlTest, GetAllAnswersEveryKeyAndTheSetSendsItBackUnchanged) {
  const std::string text = Get(kPage);
  const Json::Value all = Parse(text);
  ASSERT_EQ(all.size(), 8u);
  EXPECT_EQ(all[0], ImageJson(0)) << text;
  EXPECT_EQ(all[7], ImageJson(7));
  // Get 1200 answers the default records: element 1 of the defaults is GoldenImage(1, 3).
  EXPECT_EQ(GetJson(kPage, 1200)[1], ImageJson(1, 3));

  // A fresh plain get before the set, so the records it sends are the current ones expected below
  // rather than the defaults just read.
  ASSERT_NE(Get(kPage), "err");
  ASSERT_EQ(Set(kPage, text), 1);  // several elements: all records
  std::vector<Bytes> want;
  for (int c = 0; c < 8; ++c) want.push_back(GoldenImage(c));
  EXPECT_EQ(LastSet(static_cast<int>(kPage)), want);
}

TEST_F(ImgCtrlTest, OneElementSendsItsChannelAloneAndZeroesWhatItLacks) {
  ASSERT_NE(Get(kPage), "err");
  // Channel 5 alone is sent: IRCutMode writes byte 8, eShutterSpeed -7 becomes the word 0xFFFFFFF9
  // at 28, and AgcMode's 99 is dropped.
  ASSERT_EQ(Set(kPage, R"([{"ch":5,"IRCutMode":1,"eShutterSpeed":-7,"AgcMode":99}])"), 1);
  Rec want = GoldenImage(5);
  // Every set key the element leaves out is zeroed, times included; the bytes outside the set keys
  // keep GoldenImage's values.
  for (const auto& [key, at] : kImageKeys) want.U8(at, 0);
  for (size_t at : kMoreSetBytes) want.U8(at, 0);
  want.U8(40, 0).U8(44, 0).U8(46, 0);  // seconds and HideRotate are set keys too
  want.U8(8, 1).U32(28, static_cast<uint32_t>(-7));
  EXPECT_EQ(LastSet(static_cast<int>(kPage)), std::vector<Bytes>{want});
  // The recorder keeps the sent record as channel 5, the bit in its word at 4.
  EXPECT_EQ(Stored(static_cast<int>(kPage))[5], static_cast<Bytes>(want));
}

TEST_F(ImgCtrlTest, ProfileGetAndSet) {
  // Request text with isDefault false selects the current profile records and true the defaults;
  // the trailing newline is accepted.
  const std::string text = manager->RunGet(kPage, 900, "{\"isDefault\":false}\n");
  const Json::Value all = Parse(text);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0], ProfileJson(0)) << text;
  EXPECT_EQ(all[3], ProfileJson(3, 3));
  EXPECT_EQ(Parse(manager->RunGet(kPage, 900, "{\"isDefault\":true}"))[0], ProfileJson(0, 50));
  ASSERT_NE(manager->RunGet(kPage, 900, "null\n"), "err");  // null: current values

  // Two elements, yet the send is expected to hold one record, channel 2's; its items are profiles
  // 0, 1 and 2 in turn, the third null.
  ASSERT_EQ(Set(kPage, R"([{"ch":2,"mode":1,"item":[{"IRCutMode":10},{"IRCutMode":11,
      "StartTime":{"Hour":5,"Minute":6,"Second":7},"HideRotate":9},null]},{"ch":0,"mode":3}])"),
            1);
  Rec want = GoldenProfile(2, 2);
  // Header: the mode byte takes 1, while word 4 and bytes 9..23 keep what was read.
  want.U8(8, 1);
  for (size_t k = 0; k < 3; ++k) {
    const size_t base = 24 + 104 * k;
    for (const auto& [key, at] : kImageKeys) want.U8(base + at, 0);
    for (size_t at : kMoreSetBytes) want.U8(base + at, 0);
  }
  // Profile 0 starts at 24 and profile 1 at 128, so IRCutMode 11 lands at 136 and hour 5 and
  // minute 6 at 166 and 167; profile 1's Second 7 and HideRotate 9 leave bytes 168 and 174 at
  // their read values.
  want.U8(24 + 8, 10).U8(128 + 8, 11).U8(128 + 38, 5).U8(128 + 39, 6);
  EXPECT_EQ(LastSet(kProfiles), std::vector<Bytes>{want});
  EXPECT_EQ(SetCount(static_cast<int>(kPage)), 0u);
}

TEST_F(ImgCtrlTest, AnItemArrayLongerThanThreeStopsAtTheRecordsEnd) {
  // An empty request object counts as a request for the current records.
  ASSERT_NE(manager->RunGet(kPage, 900, "{}"), "err");
  // Record 3 is the last of the list: a fourth profile would lie past it.
  ASSERT_EQ(Set(kPage, R"([{"ch":3,"mode":4,"item":[{},{},{},{"IRCutMode":9},{"IRCutMode":9}]}])"),
            1);
  // The fourth and fifth items are dropped; the three profiles get zeroed set keys from their
  // empty items, and the mode byte takes 4.
  Rec want = GoldenProfile(3, 3);
  want.U8(8, 4);
  for (size_t k = 0; k < 3; ++k) {
    for (const auto& [key, at] : kImageKeys) want.U8(24 + 104 * k + at, 0);
    for (size_t at : kMoreSetBytes) want.U8(24 + 104 * k + at, 0);
  }
  EXPECT_EQ(LastSet(kProfiles), std::vector<Bytes>{want});
}

TEST_F(ImgCtrlTest, ProfileGetRefusesRequestsItCannotRead) {
  // Refused: a request that is an array, an isDefault that is no boolean, and text that is not
  // JSON.
  for (const char* text : {"[1]", "{\"isDefault\":\"yes\"}", "{\"isDefault\":[true]}", "{"}) {
    EXPECT_EQ(manager->RunGet(kPage, 900, text), "err") << text;
  }
  // The failed request left no profile to set.
  ExpectRefused(kPage, R"([{"ch":0,"mode":1}])", kProfiles);
}

TEST_F(ImgCtrlTest, GetChannelRereadsItsRecordIntoTheList) {
  EXPECT_EQ(Get(kPage, 3), "err");  // before GetAll: no cached record 3
  ASSERT_NE(Get(kPage), "err");
  // Channel 3's bytes change behind the page: a set straight to the simulated recorder with one
  // item whose word 4 is 1 << 3, leaving the page's cache as GetAll filled it.
  Bytes changed = GoldenImage(3, 20);
  DaDedSetParamRequest request{};
  request.type = static_cast<int32_t>(kPage);
  request.items = changed.data();
  request.itemCount = 1;
  // Nonzero means the recorder took it.
  ASSERT_NE(DaDedSetParam(login.Handle(), &request), 0);

  // Get with channel 3 rereads that record from the recorder and answers it.
  EXPECT_EQ(GetJson(kPage, 3), ImageJson(3, 20));
  ASSERT_EQ(Set(kPage, "[{},{}]"), 1);  // sends every cached record
  // Index 3 of the send carries the reread bytes, so the channel get wrote them into the cached
  // list; index 2 still holds what GetAll read.
  EXPECT_EQ(LastSet(static_cast<int>(kPage))[3], changed);
  EXPECT_EQ(LastSet(static_cast<int>(kPage))[2], static_cast<Bytes>(GoldenImage(2)));
  DaDedTestFailParam(static_cast<int>(kPage), 1);
  // A failed reread answers err.
  EXPECT_EQ(Get(kPage, 3), "err");
}

TEST_F(ImgCtrlTest, SetsThatMustSendNothing) {
  // Before any get the set is refused and sends nothing.
  ExpectRefused(kPage, R"([{"ch":0}])", static_cast<int>(kPage));  // no get yet
  ASSERT_NE(Get(kPage), "err");
  // Both caches are filled, so each text below is refused for itself and not for want of a cached
  // record.
  ASSERT_NE(manager->RunGet(kPage, 900, "{}"), "err");
  // Unlike the encode pages, "[]" and "{}" are refused here; channels run 0..7 for the eight
  // records and profile channels 0..3 for the four profile records, so ch 8 and a profile for ch 4
  // fail, and eShutterSpeed 4294967295 and Rgain -2147483649 lie outside the signed 32-bit range.
  const std::vector<std::string> refused = {
      "null",
      "null\n",
      "{}",
      "[]",
      "[5]",
      "{\"ch\":1}",
      "[{",
      R"([{"ch":8}])",
      R"([{"ch":-1}])",
      R"([{"ch":"1"}])",
      R"([{},{},{},{},{},{},{},{},{}])",
      R"([{"ch":0,"eShutterSpeed":4294967295}])",
      R"([{"ch":0,"StartTime":3}])",
      R"([{},{"Flip":[1]}])",
      R"([{"ch":4,"mode":1}])",
      R"([{"ch":0,"mode":"1"}])",
      R"([{"ch":0,"mode":1,"item":[5]}])",
      R"([{"ch":0,"mode":1,"item":{"a":1}}])",
      R"([{"ch":0,"mode":1,"item":[{"Rgain":-2147483649}]}])",
  };
  // Each refusal must also send nothing to the profile type.
  for (const std::string& text : refused) {
    ExpectRefused(kPage, text, static_cast<int>(kPage));
    EXPECT_EQ(SetCount(kProfiles), 0u) << text;
  }
}

}  // namespace
}  // namespace channel_test
