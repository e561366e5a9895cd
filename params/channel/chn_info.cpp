/*
 * Builds the read-only overview answer of type 701: one JSON object per queried record, holding
 * its index in "ch" and filled from the record's fields only when the record's channel word is
 * non-zero. StreamsToJson renders the stream column bytes as one text per stream, chosen by the
 * low three bits of the flag byte.
 */
#include "params/channel/chn_info.h"

#include <cstdio>

#include "base/le_bytes.h"
#include "base/record_fields.h"
#include "params/core/param_calls.h"
#include "params/core/param_json.h"

namespace {

using namespace fields;

constexpr int32_t kParamType = 701;
// The custom field covers record bytes 10 to 82, 73 bytes, so bytes[0] is the flag byte and the
// mobile frame rate at 82 is the last one.
constexpr uint32_t kStreamsAt = 10;    // the stream flags; the columns follow
constexpr uint32_t kStreamsSize = 73;  // up to the last frame rate (82)

// Offsets inside the stream bytes (record offset - kStreamsAt).
constexpr size_t kWidthsAt = 48 - kStreamsAt;
constexpr size_t kHeightsAt = 56 - kStreamsAt;
constexpr size_t kBitRatesAt = 64 - kStreamsAt;
constexpr size_t kFrameRatesAt = 80 - kStreamsAt;

// "1920 x 1080,25Fps,4096Kbps" for a stream whose flag is set, else 0.
void StreamsToJson(const FieldDesc&, std::span<const uint8_t> bytes, Json::Value& object,
                   const FieldContext&) {
  static const char* const kKeys[] = {"Mainstream", "Substream", "Mobilestream"};
  for (size_t s = 0; s < 3; ++s) {
    // Bit s of the flag byte selects stream s; for example flag 0x05 renders the main and mobile
    // streams and answers 0 for the sub stream.
    if (((bytes[0] >> s) & 1u) == 0) {
      object[kKeys[s]] = 0;
      continue;
    }
    char text[64];
    // For the sub stream (s = 1) the width, height, bit rate and frame rate come from record
    // offsets 50, 58, 68 and 81.
    std::snprintf(
        text, sizeof text, "%u x %u,%uFps,%uKbps", unsigned{LoadLe16(&bytes[kWidthsAt + 2 * s])},
        unsigned{LoadLe16(&bytes[kHeightsAt + 2 * s])}, unsigned{bytes[kFrameRatesAt + s]},
        unsigned{LoadLe32(&bytes[kBitRatesAt + 4 * s])});
    object[kKeys[s]] = text;
  }
}
constexpr CustomField kStreams{StreamsToJson, nullptr};

constexpr FieldDesc kFields[] = {
    U8("ChnStatus", 8),
    Bits("MotionDetection", 9, 1, 0x01),
    Bits("PrivacyZone", 9, 1, 0x02),
    Custom("Streams", kStreamsAt, kStreamsSize, kStreams),
    Text("ChnAlias", 12, 36),
    U8("NewChnAliasFlag", 95),
    Text("ExtendChnAliasMask", 96, 64),
};
constexpr RecordTable kRecord = StructOf(kFields, ChnInfo::kRecordSize);

}  // namespace

ChnInfo::ChnInfo() : m_records(kRecordSize) {}

std::string ChnInfo::GetAll(bool) {
  // Only the type and the record list are passed, so the defaults flag has no effect.
  if (!QueryParamRecords(LoginHandle(), kParamType, m_records)) return "err";
  try {
    Json::Value all(Json::arrayValue);
    for (size_t i = 0; i < m_records.Count(); ++i) {
      const auto record = m_records.At(i);
      m_scratch = Json::Value(Json::objectValue);
      m_scratch["ch"] = static_cast<Json::Int>(i);
      // A channel word of 0 lists the channel by its index alone.
      if (LoadLe32(record.data() + 4) != 0) {
        // ChnNo repeats the index i rather than the channel word itself.
        m_scratch["ChnNo"] = static_cast<Json::Int>(i);
        if (!FieldsToJson(kRecord, record, m_scratch)) return "err";
      }
      all.append(m_scratch);
    }
    return WriteParamJson(all);
  } catch (...) {
    // Any exception from building the JSON answers err.
    return "err";
  }
}
