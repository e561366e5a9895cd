/*
 * Reads the recording status of every channel and answers a JSON array with one object per record,
 * each carrying its position as "ch". A record whose 32-bit word at offset 4 is zero gives only
 * "ch"; otherwise "ChnNo" and the described fields are added, with the resolution joined into one
 * text. A failed query clears the cached records.
 */
#include "params/channel/rec_info.h"

#include <cstdio>

#include "base/le_bytes.h"
#include "params/core/page_patterns.h"
#include "params/core/param_json.h"

namespace {

using namespace fields;

constexpr int32_t kParamType = 702;
constexpr uint32_t kPresentAt = 4;

// Width and height as one text, "1920 x 1080".
void GetResolution(const FieldDesc& desc, std::span<const uint8_t> bytes, Json::Value& object,
                   const FieldContext&) {
  char text[32];
  // Two little-endian 16-bit values at the field's offset: bytes holding 1280 and 720 give "1280 x
  // 720".
  std::snprintf(text, sizeof text, "%d x %d", static_cast<int>(LoadLe16(bytes.data())),
                static_cast<int>(LoadLe16(bytes.data() + 2)));
  object[desc.key] = text;
}
constexpr CustomField kResolution{GetResolution, nullptr};

constexpr FieldDesc kFields[] = {
    U8("RecStatus", 8),
    U8("RecType", 9),
    U8("Fps", 10),
    U32("Bitrate", 12),
    Custom("Resolution", 16, 4, kResolution),
    U8("RecStreamMode", 20),
    U8("RecordSwitch", 21),
};
constexpr RecordTable kRecord = RecordOf(kFields, RecInfo::kRecordSize);

}  // namespace

RecInfo::RecInfo() : m_records(kRecordSize) {}

std::string RecInfo::GetAll(bool) {
  if (!QueryParamRecords(LoginHandle(), kParamType, m_records)) {
    m_records.Clear();
    return "err";
  }
  Json::Value all(Json::arrayValue);
  for (size_t i = 0; i < m_records.Count(); ++i) {
    const auto record = m_records.At(i);
    Json::Value element(Json::objectValue);
    element["ch"] = static_cast<int>(i);
    // A record without status reports its position alone.
    if (LoadLe32(record.data() + kPresentAt) != 0) {
      element["ChnNo"] = static_cast<int>(i);
      if (!FieldsToJson(kRecord, record, element)) return "err";
    }
    all.append(element);
  }
  return WriteParamJson(all);
}
