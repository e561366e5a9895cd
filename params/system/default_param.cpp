/*
 * Builds one record of restore flags from a JSON object and sends it as parameter type 521, with
 * no earlier get; each flag is one byte at its own offset, and a key the text leaves out goes to
 * the device as 0.
 */
#include "params/system/default_param.h"

#include <array>

#include "base/record_fields.h"
#include "params/core/list_page.h"
#include "params/core/param_calls.h"

namespace {

using namespace fields;

constexpr FieldDesc kFields[] = {
    U8("DisplaySet_flag", 4),  U8("RecordSet_flag", 5),       U8("NetworkSet_flag", 6),
    U8("AlarmSet_flag", 7),    U8("DeviceSet_flag", 8),       U8("SystemSet_flag", 9),
    U8("AdvanceSet_flag", 10), U8("IntelligentSet_flag", 11), U8("Pairing_flag", 12),
};
// Only offsets 4 to 12 of the 24-byte record carry a flag.
constexpr RecordTable kRecord = RecordOf(kFields, Defaultparam::kRecordSize);

}  // namespace

int Defaultparam::SetAll(const ParamText& text) {
  // Every set starts from zero: only the flags the text names are sent.
  Json::Value object;
  if (!ParseSetText(text, NullTextRule::kAnyNull, object) || !object.isObject()) return 0;
  std::array<uint8_t, kRecordSize> record{};
  if (!JsonToFields(kRecord, object, record)) return 0;
  return SetParamRecords(LoginHandle(), static_cast<int32_t>(kPageCode), record, nullptr) ? 1 : 0;
}
