/*
 * Packs a MainType 30 request into the device's PTZ record by zeroing it, reading channel and
 * type, then filling the SubType's parameter words; cruises write raw bytes through FillCruise.
 */
#include "control/ptz_record.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/client_name.h"
#include "base/json_text.h"
#include "base/protocol.h"

namespace {

// The low byte of a number as the device reads it; anything else gives 0.
uint8_t LowByteOf(const Json::Value& v) {
  // Integers keep their low eight bits by wrap-around: 300 gives 44, and -1 gives 255.
  if (v.isInt64()) return static_cast<uint8_t>(v.asInt64());
  if (v.isUInt64()) return static_cast<uint8_t>(v.asUInt64());
  if (v.isBool()) return v.asBool() ? 1 : 0;
  if (v.isDouble()) {
    // Doubles are truncated toward zero first, so 2.9 gives 2; NaN, infinities and huge magnitudes
    // give 0, which keeps the int64 conversion in range.
    const double d = std::trunc(v.asDouble());
    if (std::isfinite(d) && std::fabs(d) < 9.0e18)
      return static_cast<uint8_t>(static_cast<int64_t>(d));
  }
  return 0;
}

// Types 101 to 104, and any type for the QOR client, take the page's speed unscaled.
bool SpeedIsRaw(uint32_t ptzType) {
  return (ptzType >= 101 && ptzType <= 104) || IsClientName("QOR");
}

void FillCruise(const Json::Value& data, DaDedPtzInfo* record) {
  auto* bytes = reinterpret_cast<uint8_t*>(record);
  record->param[0] = JsonReadUInt(data, "CruiseIndex", 0);
  // More points than the record holds: the extra ones are dropped and the
  // count says what was kept, so the device never reads past the points.
  const uint32_t count = std::min(JsonReadUInt(data, "PpCount", 0), kPtzMaxCruisePoints);
  // Count, pause and speed each keep only their low byte; a PpCount of 40 is first capped to 32.
  bytes[8] = static_cast<uint8_t>(count);
  bytes[9] = static_cast<uint8_t>(JsonReadUInt(data, "PauseSecs", 0));
  bytes[10] = static_cast<uint8_t>(JsonReadUInt(data, "Speed", 0));
  bytes[11] = 0;
  const Json::Value& points = JsonMember(data, "Pps");
  for (uint32_t i = 0; i < count; ++i) {
    // A point that is neither a number nor a bool is written as 0.
    bytes[12 + i] = LowByteOf(JsonElement(points, i));
  }
}

}  // namespace

DaDedPtzInfo BuildPtzRecord(const Json::Value& data, int32_t subType) {
  DaDedPtzInfo record;
  std::memset(&record, 0, sizeof record);
  record.channel = JsonReadInt(data, "Channel", 0);
  record.ptzType = JsonReadUInt(data, "PtzType", 0);
  uint32_t* word = record.param;
  switch (subType) {
    case kPtzFlagSpeed: {
      word[0] = JsonReadUInt(data, "Flag", 0);
      const uint32_t speed = JsonReadUInt(data, "Speed", 0);
      // Other types scale by ten, so a speed of 5 becomes 50.
      word[1] = SpeedIsRaw(record.ptzType) ? speed : speed * 10u;
      break;
    }
    case kPtzFlagLine:
      word[0] = JsonReadUInt(data, "Flag", 0);
      word[1] = JsonReadUInt(data, "No", 0);
      word[2] = JsonReadUInt(data, "Time", 0);
      word[3] = JsonReadUInt(data, "LineSpeed", 0);
      break;
    case kPtzIndex:
      word[0] = JsonReadUInt(data, "Index", 0);
      break;
    case kPtzPreset:
      // The value is read as signed and stored as its bit pattern, so -1 becomes 0xFFFFFFFF.
      word[0] = static_cast<uint32_t>(JsonReadInt(data, "PresetNum", 0));
      break;
    case kPtzCruisePoints:
      FillCruise(data, &record);
      break;
    case kPtzCruise:
      word[0] = JsonReadUInt(data, "CruiseIndex", 0);
      break;
    case kPtzArea:
      word[0] = JsonReadUInt(data, "x", 0);
      word[1] = JsonReadUInt(data, "y", 0);
      word[2] = JsonReadUInt(data, "w", 0);
      word[3] = JsonReadUInt(data, "h", 0);
      break;
    default:
      break;  // 6 and unknown SubTypes: channel, type and handle only
  }
  return record;
}
