// The detection area of the motion, PIR and flood light records: 200 bytes
// that hold either a grid of cells or up to four rectangles. Both forms are
// answered from the same bytes; a set writes only the form that the record's
// "MbRow" selects (200 to 202: rectangles), which the set never changes.
#pragma once

#include <cstdint>

#include "base/record_fields.h"

// Internal to each file that uses it: a table's address must be a constant
// while tables are checked, which an inline (mergeable) variable is not under
// every build.
namespace motion_area {
namespace {

constexpr uint32_t kBytes = 200;
constexpr uint8_t kFirstRectMbRow = 200;
constexpr uint8_t kLastRectMbRow = 202;

constexpr FieldDesc kRectFields[] = {fields::I16("x", 0), fields::I16("y", 2), fields::I16("w", 4),
                                     fields::I16("h", 6)};
constexpr RecordTable kRect = StructOf(kRectFields, 8);

// Missing entries and values write 0.
constexpr FieldDesc kRectRegionFields[] = {
    fields::U8("MotionNum", 0).Array(4),
    fields::Object("Rect", 4, kRect).Array(4),
    fields::U8("Sensitivities", 36).Array(4),
};
constexpr RecordTable kRectRegion = StructOf(kRectRegionFields, 40);

// "BlockRegion": 200 cells; a set writes as many as its array holds.
template <uint32_t kMbRowOffset>
constexpr FieldDesc BlockRegion(uint32_t offset) {
  return fields::U8("BlockRegion", offset)
      .Array(kBytes)
      .KeepAbsent()
      .SetIf(ByteOutsideRange<kMbRowOffset, kFirstRectMbRow, kLastRectMbRow>);
}

// "RectRegion" over the first 40 of the same bytes.
template <uint32_t kMbRowOffset>
constexpr FieldDesc RectRegion(uint32_t offset) {
  return fields::Object("RectRegion", offset, kRectRegion)
      .SetIf(ByteInRange<kMbRowOffset, kFirstRectMbRow, kLastRectMbRow>);
}

}  // namespace
}  // namespace motion_area
