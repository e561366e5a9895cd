#include "params/channel/analog_ch.h"

#include <algorithm>

#include "base/device_connection.h"
#include "base/record_fields.h"
#include "params/core/list_page.h"
#include "params/core/param_calls.h"
#include "params/core/param_json.h"
#include "platform/sys/diag_log.h"

namespace {

using namespace fields;

constexpr int32_t kAnalogChParamType = 597;

// The status is the only field a set writes; sizes and channel words go
// back as the query delivered them (no size word written).
constexpr FieldDesc kAnalogChFields[] = {
    Text("ChnName", 8, 20).GetOnly(),
    U8("Status", 28),
    U8("NewNameFlag", 31).GetOnly(),
    Text("ExtendChnNameMask", 32, 64).GetOnly(),
};
constexpr RecordTable kAnalogChRecord = StructOf(kAnalogChFields, AnalogCh::kRecordSize);

}  // namespace

AnalogCh::AnalogCh() : m_records(kRecordSize) {}

size_t AnalogCh::AnalogChannels() const {
  const CDeviceConnection* connection = Connection();
  return connection != nullptr ? connection->DeviceInfo().analogChNum : 0;
}

std::string AnalogCh::GetAll(bool defaults) {
  const ParamValues values = defaults ? ParamValues::kFactoryDefaults : ParamValues::kCurrent;
  if (!QueryParamRecords(LoginHandle(), kAnalogChParamType, m_records, {}, values)) return "err";
  const size_t shown = std::min(m_records.Count(), AnalogChannels());
  try {
    Json::Value all(Json::arrayValue);
    for (size_t i = 0; i < shown; ++i) {
      m_scratch = Json::Value(Json::objectValue);
      m_scratch["ch"] = static_cast<Json::Int>(i);
      if (!FieldsToJson(kAnalogChRecord, m_records.At(i), m_scratch)) return "err";
      all.append(m_scratch);
    }
    return WriteParamJson(all);
  } catch (...) {
    kyplat::LogCaught("analog-ch");
    return "err";
  }
}

int AnalogCh::SetAll(const ParamText& text) {
  Json::Value value;
  if (!ParseSetText(text, NullTextRule::kAnyNull, value) || m_records.Empty()) return 0;
  const bool noElements = (value.isArray() || value.isObject()) ? value.empty() : true;
  if (!noElements) {
    if (!value.isArray()) return 0;
    // Elements from the analog channel count on are ignored; one that would
    // address a channel beyond the cached records refuses the set.
    const size_t used = std::min<size_t>(value.size(), AnalogChannels());
    if (used > m_records.Count()) return 0;
    Json::Value elements(Json::arrayValue);
    for (Json::ArrayIndex i = 0; i < used; ++i) elements.append(value[i]);
    if (!ApplyJsonArray(kAnalogChRecord, elements, m_records)) return 0;
  }
  return SetParamRecords(LoginHandle(), kAnalogChParamType, {}, &m_records) ? 1 : 0;
}
