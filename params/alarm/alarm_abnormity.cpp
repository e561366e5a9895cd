#include "params/alarm/alarm_abnormity.h"

#include <span>

#include "params/alarm/alarm_outputs.h"
#include "params/core/element_places.h"
#include "params/core/list_page.h"
#include "params/core/param_calls.h"
#include "params/core/param_json.h"

namespace {

using namespace fields;

// The six settings are read as signed integers, the alarm output entries as
// unsigned ones; absent keys and entries write 0. 4 to 7 and 14 to 15 are
// reserved and sent back as they came.
constexpr FieldDesc kAlarmAbnormityFields[] = {
    U32("StructSize", 0).GetOnly(),
    U8("AlarmOut", 12),
    U8("AlarmOutTime", 13),
    U8("BuzzerMooTime", 9),
    U8("Enable", 8),
    U8("SendEmail", 11),
    U8("ShowMessage", 10),
    // Shown and written only for more than one output, with the output count
    // of the operation's connection.
    U8("AlarmOutManager", 16)
        .Array(16)
        .Items()
        .Read(FieldRead::kAsUInt)
        .CountFrom(kAlarmOutSlot)
        .GetIf(MoreThanOneAlarmOutput)
        .SetIf(MoreThanOneAlarmOutput),
    U8("AlarmOutManagerEx", 32).Array(32).Rows(3).Read(FieldRead::kAsUInt),
};
constexpr RecordTable kAlarmAbnormityItem =
    RecordOf(kAlarmAbnormityFields, AlarmAbnormity::kItemSize);

// Element e shows item m(e): 0 and 2 swap places, the others keep theirs.
constexpr size_t ShownItem(size_t element) { return element == 0 ? 2 : element == 2 ? 0 : element; }

ElementPlace PlaceItem(size_t element, size_t itemCount) {
  if (element >= itemCount) return {};
  return {&kAlarmAbnormityItem, ShownItem(element)};
}

}  // namespace

std::string AlarmAbnormity::GetAll(bool defaults) {
  m_haveDeviceItems = false;
  const ParamValues values = defaults ? ParamValues::kFactoryDefaults : ParamValues::kCurrent;
  if (!QueryParamBuffers(LoginHandle(), kPageCode, {}, BlockSizeWord::kZero, m_items, kItemSize,
                         values)) {
    return "err";
  }
  const FieldContext ctx = AlarmOutputContext(*this);
  Json::Value all(Json::arrayValue);
  for (size_t e = 0; e < kItemCount; ++e) {
    const std::span<const uint8_t> item(m_items.data() + ShownItem(e) * kItemSize, kItemSize);
    m_scratch = Json::Value(Json::objectValue);
    m_scratch["ch"] = static_cast<Json::Int>(e);
    if (!FieldsToJson(kAlarmAbnormityItem, item, m_scratch, ctx)) return "err";
    all.append(m_scratch);
  }
  m_haveDeviceItems = true;
  return WriteParamJson(all);
}

int AlarmAbnormity::SetAll(const ParamText& text) {
  if (!m_haveDeviceItems) return 0;
  const SetPlan plan = CheckSetText(text, kItemCount, NullTextRule::kExactNullOnly);
  if (plan.action == SetAction::kReject) return 0;
  if (plan.action == SetAction::kApply &&
      !ApplyPlacedElements(plan.elements, m_items, kItemSize, PlaceItem,
                           AlarmOutputContext(*this))) {
    return 0;
  }
  return SetParamItems(LoginHandle(), kPageCode, m_items, kItemSize) ? 1 : 0;
}
