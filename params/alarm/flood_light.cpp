/*
 * Describes the flood light record field by field and hands it to the list page base as a layout.
 * The motion area's block form and rectangle form both start at offset 400, and the MbRow byte at
 * 13, which is read only, picks the one a set writes.
 */
#include "params/alarm/flood_light.h"

#include "params/alarm/motion_area.h"

namespace {

using namespace fields;

// Named once because the MbRow field and both region templates must point at the same byte;
// changing it here moves all three.
constexpr uint32_t kMbRowAt = 13;

// One kind in bit 0; a set writes every cell as 0 or 1.
constexpr ScheduleKind kFloodKinds[] = {{"Flood", "FloodLo", "FloodHi", 0}};
constexpr ScheduleLayout kFloodSchedule =
    MakeScheduleLayout(SlotWidth::kByte, kFloodKinds, ScheduleWrite::kAssign);

// 352 to 399 and 607 to 623 are reserved.
constexpr FieldDesc kFields[] = {
    U8("BrightTime", 8),
    U8("FloodLightMode", 9),
    U8("FloodLightValue", 10),
    U8("FloodLightSwitch", 11),
    U8("StrobeFrequency", 12),
    U8("MbRow", kMbRowAt).GetOnly(),
    U8("MbCol", 14).GetOnly(),
    U8("Sensitivity", 15),
    Schedule(16, kFloodSchedule),
    motion_area::BlockRegion<kMbRowAt>(400),
    motion_area::RectRegion<kMbRowAt>(400),
    U8("AlarmOutTime", 600),
    U8("RecordDelayTime", 601),
    U8("EmailLink", 602),
    U8("RecordSwitch", 603),
    U8("AlarmOut", 604),
    U8("SensitivityExNight", 605),
    U8("loudAlarmLink", 606),
};
// Fields reach up to offset 606, inside the 624-byte record.
constexpr RecordTable kRecord = RecordOf(kFields, FloodLight::kRecordSize);
constexpr ListPageLayout kLayout{FloodLight::kPageCode, kRecord, NullTextRule::kExactNullOnly};

}  // namespace

FloodLight::FloodLight() : ListPageBase(kLayout) {}
