/*
 * Reads and writes region-of-interest records for a fixed set of three channels. GetAll queries
 * the device with a mask of channels 0 to 2, collects the records through the shared item callback
 * into m_records, and answers them under "data" in an object. SetAll edits a copy of the cached
 * records element by element and rewrites each region's index byte from its position. Only when
 * every record converted does it replace the cache and send all records, so a set needs an earlier
 * get that delivered at least one record.
 */
#include "params/channel/video_roi.h"

#include "base/json_read.h"
#include "params/core/channel_mask.h"
#include "params/core/list_page.h"
#include "params/core/param_calls.h"
#include "params/core/param_json.h"

namespace {

using namespace fields;

constexpr int32_t kVideoRoiParamType = 591;
constexpr uint32_t kRegionsAt = 8;
constexpr uint32_t kRegionSize = 24;
// Eight regions of 24 bytes from offset 8 end at 8 + 8 × 24 = 200, where "Maxfps" lies.
constexpr uint32_t kRegionCount = 8;

// 5 to 7 are reserved. The index is the entry's position: a set never reads it.
constexpr FieldDesc kRegionFields[] = {
    U8("RoiIndex", 0).GetOnly(),
    U8("RoiSwitch", 1),
    U8("IsAbsQp", 2),
    U8("ROILevel", 3),
    U8("ROIBgFrameRate", 4),
    U32("Rect_x", 8).Read(FieldRead::kLow32OfReal),
    U32("Rect_y", 12).Read(FieldRead::kLow32OfReal),
    U32("Rect_w", 16).Read(FieldRead::kLow32OfReal),
    U32("Rect_h", 20).Read(FieldRead::kLow32OfReal),
};
constexpr RecordTable kRegion = StructOf(kRegionFields, kRegionSize);

// 201 to 207 are reserved and go back as received.
constexpr FieldDesc kVideoRoiFields[] = {
    U32("StreamType", 4).Read(FieldRead::kLow32OfReal),
    Object("roi", kRegionsAt, kRegion).Array(kRegionCount),
    U8("Maxfps", 200),
};
constexpr RecordTable kVideoRoiRecord = RecordOf(kVideoRoiFields, VideoRoi::kRecordSize);

}  // namespace

VideoRoi::VideoRoi() : m_records(kRecordSize) {}

std::string VideoRoi::GetAll(bool) {
  m_records.Clear();
  ChannelMask mask{};
  mask.size = kChannelMaskSize;
  mask.bits[0] = 0x07;  // channels 0, 1 and 2
  // The sink appends each delivered record to m_records.
  ParamSink sink{&m_records, {}, false};
  QueryParamRequest request{};
  request.type = kVideoRoiParamType;
  request.channelMask = &mask;
  request.itemSize = static_cast<int32_t>(kRecordSize);
  request.itemCallback = ParamItemCallback;
  request.user = &sink;
  if (DaDedQueryParam(LoginHandle(), &request) == 0 || m_records.Empty()) {
    m_records.Clear();
    return "err";
  }
  // The object is rebuilt on each get, so no "data" from an earlier answer remains.
  m_scratch = Json::Value(Json::objectValue);
  Json::Value& data = m_scratch["data"];
  data = Json::Value(Json::arrayValue);
  for (size_t i = 0; i < m_records.Count(); ++i) {
    Json::Value element(Json::objectValue);
    if (!FieldsToJson(kVideoRoiRecord, m_records.At(i), element)) return "err";
    data.append(element);
  }
  return WriteParamJson(m_scratch);
}

int VideoRoi::SetAll(const ParamText& text) {
  if (m_records.Empty()) return 0;
  Json::Value value;
  if (!ParseSetText(text, NullTextRule::kAnyNull, value) || !value.isObject()) return 0;
  const Json::Value& data = JsonMember(value, "data");
  // A missing "data" is allowed; any other non-array value refuses the text.
  if (!data.isNull() && !data.isArray()) return 0;
  static const Json::Value kNone;
  RecordList edited = m_records;
  for (size_t i = 0; i < edited.Count(); ++i) {
    // With three cached records and a "data" of two elements, record 2 is converted from a null
    // value.
    const bool present = data.isArray() && i < data.size();
    const Json::Value& element = present ? data[static_cast<Json::ArrayIndex>(i)] : kNone;
    if (!JsonToFields(kVideoRoiRecord, element, edited.At(i))) return 0;
    for (uint32_t k = 0; k < kRegionCount; ++k) {
      // Region k's index byte lies at 8 + 24k (region 3 at 80); since "RoiIndex" is get-only, this
      // is the only place it is written.
      edited.At(i)[kRegionsAt + k * kRegionSize] = static_cast<uint8_t>(k);
    }
  }
  // The cache changes only after every record converted.
  m_records = edited;
  // No block accompanies these records.
  return SetParamRecords(LoginHandle(), kVideoRoiParamType, {}, &m_records) ? 1 : 0;
}
