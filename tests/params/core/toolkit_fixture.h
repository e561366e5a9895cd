// A small record that uses every kind of field the converter knows.
#pragma once

#include "base/record_fields.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace fixture {

constexpr uint32_t kSize = 452;
constexpr int kOutsSlot = 0;

// 0 size, 4 channel word, then:
// 8 U8, 9 I8, 10 U16, 12 I16, 14 Low/High nibbles, 15 RO, 16 U32, 20 I32,
// 24 Name[8], 32 WO, 33 Kept, 34 Mode, 35 Area (only when Mode is 1),
// 36 Plain u8 x 8, 44 Fixed u8 x 4, 48 Items u16 x 4, 56 Grid 3 x 4 u8,
// 68 Outs u8 x 16 (count from slot 0), 84 Pos 2 x {x, y}, 92 Rows 2 x text[4],
// 100 IP (custom), 104 Flag (bit 31 of a u32), 108 schedule bytes x 336,
// 444 Strided: 2 x u16, 4 bytes apart (446-447 not a field), 450 reserved.
bool AreaInUse(std::span<const uint8_t> rec, const FieldContext&);
// "IP" as "a.b.c.d" over 4 bytes.
void GetIp(const FieldDesc& desc, std::span<const uint8_t> bytes, Json::Value& object,
           const FieldContext& ctx);
bool SetIp(const FieldDesc& desc, const Json::Value& object, std::span<uint8_t> bytes,
           const FieldContext& ctx);
// Hooks are read while the table is checked at compile time: constexpr.
constexpr CustomField kIpHooks{GetIp, SetIp};

using namespace fields;

constexpr FieldDesc kPointFields[] = {I16("x", 0), I16("y", 2)};
constexpr RecordTable kPoint = StructOf(kPointFields, 4);

constexpr ScheduleKind kKinds[] = {{"Normal", "NormalLo", "NormalHi", 0},
                                   {"Motion", "MotionLo", "MotionHi", 1}};
constexpr ScheduleLayout kSchedule =
    MakeScheduleLayout(SlotWidth::kByte, kKinds, ScheduleWrite::kMerge);

constexpr FieldDesc kFields[] = {
    U8("U8", 8),
    I8("I8", 9),
    U16("U16", 10),
    I16("I16", 12),
    Bits("Low", 14, 1, 0x0F),
    Bits("High", 14, 1, 0xF0),
    U8("RO", 15).GetOnly(),
    U32("U32", 16).Read(FieldRead::kLow32OfReal),
    I32("I32", 20),
    Text("Name", 24, 8),
    U8("WO", 32).SetOnly(),
    U8("Kept", 33).KeepAbsent(),
    U8("Mode", 34),
    U8("Area", 35).GetIf(AreaInUse).SetIf(AreaInUse),
    U8("Plain", 36).Array(8).Read(FieldRead::kAsUInt).KeepAbsent(),
    U8("Fixed", 44).Array(4),
    U16("Items", 48).Array(4).Items(),
    U8("Grid", 56).Array(4).Rows(3),
    U8("Outs", 68).Array(16).CountFrom(kOutsSlot).OmitEmpty(),
    Object("Pos", 84, kPoint).Array(2),
    Text("Rows", 92, 4).Array(2),
    Custom("IP", 100, 4, kIpHooks),
    Bits("Flag", 104, 4, 0x80000000u),
    Schedule(108, kSchedule),
    U16("Strided", 444).Array(2, 4),
};
constexpr RecordTable kTable = RecordOf(kFields, kSize);

inline std::vector<uint8_t> Pattern(uint8_t seed) {
  std::vector<uint8_t> r(kSize);
  for (size_t i = 0; i < r.size(); ++i) r[i] = static_cast<uint8_t>(i * 7 + seed);
  return r;
}

inline uint32_t Get32(const std::vector<uint8_t>& r, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, r.data() + at, 4);
  return v;
}

inline void Put32(std::vector<uint8_t>& r, size_t at, uint32_t v) {
  std::memcpy(r.data() + at, &v, 4);
}

}  // namespace fixture
