// The motion alarm record's trickier rules written with the toolkit, as a
// page would: area layout chosen by the cached "MbRow", outputs counted by the
// device, variable-length arrays.
#include "params/core/list_page.h"

#include "tests/params/core/toolkit_test_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace motion_example {
namespace {

using namespace fields;

// The slot of FieldContext::counts that gives AlarmOutManager its element count.
constexpr int kAlarmOutSlot = 0;

// MbRow values 200-202 choose the rectangle layout; any other value chooses the block bitmap.
bool IsRectArea(std::span<const uint8_t> rec, const FieldContext&) {
  return rec[52] >= 200 && rec[52] <= 202;
}
bool IsBlockArea(std::span<const uint8_t> rec, const FieldContext& ctx) {
  return !IsRectArea(rec, ctx);
}

// Four signed 16-bit values in an 8-byte rectangle.
constexpr FieldDesc kRectFields[] = {I16("x", 0), I16("y", 2), I16("w", 4), I16("h", 6)};
constexpr RecordTable kRect = StructOf(kRectFields, 8);
// MotionNum sits at 0-3, four rectangles at 4-35 and Sensitivities at 36-39; placed at byte 72,
// this fills bytes 72-111.
constexpr FieldDesc kRectRegionFields[] = {U8("MotionNum", 0).Array(4),
                                           Object("Rect", 4, kRect).Array(4),
                                           U8("Sensitivities", 36).Array(4)};
constexpr RecordTable kRectRegion = StructOf(kRectRegionFields, 40);

// RegionSetting is 32 bytes at 20-51 and keeps the entries the array leaves out, and MbRow is only
// read. AlarmOutManager has up to 16 bytes at 56-71, counted by the context and left out of a get
// when the count is 0. BlockRegion and RectRegion both start at 72, and their SetIf conditions let
// only one of them be written per record.
constexpr FieldDesc kMotionFields[] = {
    U8("Sensitivity", 8),
    U8("SendEmail", 10),
    U32("RecordChannel", 12).Read(FieldRead::kLow32OfReal),
    U8("RegionSetting", 20).Array(32).Read(FieldRead::kAsUInt).KeepAbsent(),
    U8("MbRow", 52).GetOnly(),
    U8("AlarmOutManager", 56).Array(16).CountFrom(kAlarmOutSlot).OmitEmpty(),
    U8("BlockRegion", 72).Array(200).KeepAbsent().SetIf(IsBlockArea),
    Object("RectRegion", 72, kRectRegion).SetIf(IsRectArea),
};
constexpr RecordTable kMotion = RecordOf(kMotionFields, 440);

std::vector<uint8_t> MotionRecord(uint8_t mbRow) {
  // Every byte is 0x11 so kept bytes show; only MbRow is set.
  std::vector<uint8_t> r(440, 0x11);
  r[52] = mbRow;
  return r;
}

FieldContext Outputs(uint32_t n) {
  FieldContext ctx;
  ctx.counts[kAlarmOutSlot] = n;
  return ctx;
}

TEST(MotionExample, AlarmOutputsFollowTheDeviceCount) {
  RecordList records(440);
  records.Append(MotionRecord(12).data());
  Json::Value all;
  ASSERT_TRUE(RecordsToJsonArray(kMotion, records, Outputs(4), all));
  // A count of 4 gives four entries read from the 0x11 bytes, 17 each; a count of 0 leaves the key
  // out.
  EXPECT_EQ(Compact(all[0]["AlarmOutManager"]), "[17,17,17,17]");
  ASSERT_TRUE(RecordsToJsonArray(kMotion, records, Outputs(0), all));
  EXPECT_FALSE(all[0].isMember("AlarmOutManager"));

  // Six values meet a count of 4, so bytes 56-59 get 1-4 and the rest of the 16 slots keep 0x11.
  ASSERT_TRUE(ApplySetText(R"([{"AlarmOutManager":[1,2,3,4,5,6]}])", kMotion, records, Outputs(4),
                           NullTextRule::kExactNullOnly));
  const auto r = records.At(0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r[56 + i], i + 1);
  for (int i = 60; i < 72; ++i) EXPECT_EQ(r[i], 0x11) << i;

  // A count of 0 does not make the set fail.
  ASSERT_TRUE(ApplySetText(R"([{"AlarmOutManager":[9]}])", kMotion, records, Outputs(0),
                           NullTextRule::kExactNullOnly));
  EXPECT_EQ(records.At(0)[56], 1);  // no outputs: nothing written
}

TEST(MotionExample, CachedMbRowChoosesTheAreaLayout) {
  // The text gives both layouts, and the cached MbRow decides which one is written.
  const std::string set =
      R"([{"BlockRegion":[7,7],"RectRegion":{"MotionNum":[1],"Rect":[{"x":-2,"y":3}],"Sensitivities":[5]}}])";
  for (uint8_t mbRow : {uint8_t{201}, uint8_t{12}}) {
    RecordList records(440);
    records.Append(MotionRecord(mbRow).data());
    ASSERT_TRUE(ApplySetText(set, kMotion, records, {}, NullTextRule::kExactNullOnly));
    const auto r = records.At(0);
    if (mbRow == 201) {
      EXPECT_EQ(r[72], 1);  // MotionNum[0]
      EXPECT_EQ(r[73], 0);  // missing entries 0
      // x = -2 is stored little-endian as 0xFE 0xFF at bytes 76-77, the first rectangle's start at
      // 72 + 4, and y at offset 2 lands at byte 78.
      EXPECT_EQ(r[76], 0xFE);
      EXPECT_EQ(r[77], 0xFF);
      EXPECT_EQ(r[78], 3);
      EXPECT_EQ(r[108], 5);
      EXPECT_EQ(r[112], 0x11);  // past the rectangle layout
    } else {
      // BlockRegion keeps absent entries, so only bytes 72-73 change.
      EXPECT_EQ(r[72], 7);
      EXPECT_EQ(r[73], 7);
      EXPECT_EQ(r[74], 0x11);  // only as many as the array holds
    }
    EXPECT_EQ(r[52], mbRow);  // "MbRow" is never written
  }
}

TEST(MotionExample, ScalarsAndVariableLengthArrays) {
  RecordList records(440);
  records.Append(MotionRecord(12).data());
  std::string set =
      R"([{"Sensitivity":3,"RecordChannel":4294967295,"RegionSetting":[1,1,1,1,1,1,1,1,1,1]}])";
  // RecordChannel 4294967295 passes kLow32OfReal as all ones. RegionSetting's ten entries fill
  // bytes 20-29, and bytes 30-51 stay 0x11.
  ASSERT_TRUE(ApplySetText(set, kMotion, records, {}, NullTextRule::kExactNullOnly));
  auto r = records.At(0);
  EXPECT_EQ(r[8], 3);
  EXPECT_EQ(r[10], 0);  // "SendEmail" absent
  EXPECT_EQ(r[12] & r[13] & r[14] & r[15], 0xFF);
  for (int i = 20; i < 30; ++i) EXPECT_EQ(r[i], 1) << i;
  for (int i = 30; i < 52; ++i) EXPECT_EQ(r[i], 0x11) << i;

  const std::vector<uint8_t> before(r.begin(), r.end());
  // RegionSetting reads with kAsUInt, so -1 fails and the whole set fails with it: Sensitivity 9
  // is not written either.
  ASSERT_FALSE(ApplySetText(R"([{"Sensitivity":9,"RegionSetting":[-1]}])", kMotion, records, {},
                            NullTextRule::kExactNullOnly));
  EXPECT_TRUE(std::equal(before.begin(), before.end(), records.At(0).begin()));
}

}  // namespace
}  // namespace motion_example
