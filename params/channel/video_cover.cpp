#include "params/channel/video_cover.h"

namespace {

using namespace fields;

constexpr uint32_t kModeAt = 8;  // bits 2-3: 0 rectangles, 1 block bitmap, 2 and 3 neither
constexpr uint32_t kMasksAt = 12;
constexpr uint32_t kAreaCount = 8;
constexpr uint32_t kAreaSize = 24;
constexpr uint32_t kBitmapSize = 48;

uint8_t MaskMode(std::span<const uint8_t> record) {
  return record.size() > kModeAt ? static_cast<uint8_t>((record[kModeAt] >> 2) & 3u) : 0xFF;
}
bool RectangleMode(std::span<const uint8_t> record, const FieldContext&) {
  return MaskMode(record) == 0;
}
bool BlockMode(std::span<const uint8_t> record, const FieldContext&) {
  return MaskMode(record) == 1;
}

// The key of the mode a channel does not use is still answered, all zeros.
void ZeroAreasToJson(const FieldDesc& desc, std::span<const uint8_t>, Json::Value& object,
                     const FieldContext&) {
  Json::Value areas(Json::arrayValue);
  for (uint32_t k = 0; k < kAreaCount; ++k) {
    Json::Value area(Json::objectValue);
    for (const char* key : {"CoverSwitch", "x", "y", "w", "h"}) area[key] = 0;
    areas.append(std::move(area));
  }
  object[desc.key] = std::move(areas);
}
void ZeroBitmapToJson(const FieldDesc& desc, std::span<const uint8_t>, Json::Value& object,
                      const FieldContext&) {
  Json::Value bytes(Json::arrayValue);
  for (uint32_t i = 0; i < kBitmapSize; ++i) bytes.append(0);
  object[desc.key] = std::move(bytes);
}
constexpr CustomField kZeroAreas{ZeroAreasToJson, nullptr};
constexpr CustomField kZeroBitmap{ZeroBitmapToJson, nullptr};

// The first u32 of an area is reserved.
constexpr FieldDesc kAreaFields[] = {
    I32("CoverSwitch", 4), I32("x", 8), I32("y", 12), I32("w", 16), I32("h", 20),
};
constexpr RecordTable kArea = StructOf(kAreaFields, kAreaSize);

// A set never changes the mode: it writes the mask data of the mode the
// channel has. Sizes and channel words go back as delivered.
constexpr FieldDesc kFields[] = {
    Bits("VideoCoverSwitch", kModeAt, 1, 0x03).Read(FieldRead::kAsUInt),
    Bits("ShelterMode", kModeAt, 1, 0x0C).GetOnly(),
    U8("VideoCoverNum", 9).GetOnly(),
    // Areas beyond the given array keep their values.
    Object("VideoCoverArea", kMasksAt, kArea)
        .Array(kAreaCount)
        .KeepAbsent()
        .GetIf(RectangleMode)
        .SetIf(RectangleMode),
    Custom("VideoCoverArea", kMasksAt, kAreaCount* kAreaSize, kZeroAreas).GetIf(BlockMode),
    // Missing entries (and a missing array) clear the bitmap.
    U8("regionSonix", kMasksAt)
        .Array(kBitmapSize)
        .Read(FieldRead::kAsUInt)
        .GetIf(BlockMode)
        .SetIf(BlockMode),
    Custom("regionSonix", kMasksAt, kBitmapSize, kZeroBitmap).GetIf(RectangleMode),
};
constexpr RecordTable kRecord = StructOf(kFields, VideoCover::kRecordSize);
constexpr ListPageLayout kLayout{VideoCover::kPageCode, kRecord, NullTextRule::kAnyNull};

}  // namespace

VideoCover::VideoCover() : ListPageBase(kLayout) {}

std::string VideoCover::GetChannel(int channel) { return GetCachedChannel(channel); }
