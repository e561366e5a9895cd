/*
 * Answers and sets the alarm-stream encode page by pairing each channel's main-stream record
 * (kMainType) with its alarm-stream record (kPageCode), both described by the same main-stream
 * field table. GetAll queries both lists again each time and nests each alarm record under its
 * main element as AlarmStream. SetAll converts into copies of the cached lists, so it edits
 * whatever the last GetAll read, and then sends the alarm list before the main list.
 */
#include "params/channel/alarm_encode.h"

#include <algorithm>

#include "base/json_read.h"
#include "params/channel/encode_fields.h"
#include "params/core/list_page.h"
#include "params/core/param_calls.h"
#include "params/core/param_json.h"

namespace {

constexpr auto kAlarmEncodeFields = encode_fields::MainStreamFields();
constexpr RecordTable kAlarmEncodeRecord =
    RecordOf(kAlarmEncodeFields, encode_fields::kEncodeRecordSize);

}  // namespace

AlarmEncode::AlarmEncode()
    : m_mainRecords(encode_fields::kEncodeRecordSize),
      m_alarmRecords(encode_fields::kEncodeRecordSize) {}

std::string AlarmEncode::GetAll(bool defaults) {
  const ParamValues values = defaults ? ParamValues::kFactoryDefaults : ParamValues::kCurrent;
  if (!QueryParamRecords(LoginHandle(), static_cast<int32_t>(kPageCode), m_alarmRecords, {},
                         values)) {
    return "err";
  }
  if (!QueryParamRecords(LoginHandle(), kMainType, m_mainRecords, {}, values)) return "err";

  Json::Value all(Json::arrayValue);
  // The main list sets the element count, so alarm records beyond it are never answered; "ch" is
  // the list index.
  for (size_t i = 0; i < m_mainRecords.Count(); ++i) {
    Json::Value element(Json::objectValue);
    element["ch"] = static_cast<Json::Int>(i);
    if (!FieldsToJson(kAlarmEncodeRecord, m_mainRecords.At(i), element)) return "err";
    // A device that delivers fewer alarm-stream records leaves the element
    // without one rather than answering another channel's or made-up values.
    if (i < m_alarmRecords.Count()) {
      Json::Value& alarm = element["AlarmStream"];
      alarm = Json::Value(Json::objectValue);
      alarm["ch"] = static_cast<Json::Int>(i);
      if (!FieldsToJson(kAlarmEncodeRecord, m_alarmRecords.At(i), alarm)) return "err";
    }
    all.append(element);
  }
  return WriteParamJson(all);
}

int AlarmEncode::SetAll(const ParamText& text) {
  // Every element needs both records of its index.
  const size_t editable = std::min(m_mainRecords.Count(), m_alarmRecords.Count());
  // The text may hold at most this many elements; with 4 main and 3 alarm records, that is 3.
  const SetPlan plan = CheckSetText(text, editable, NullTextRule::kAnyNull);
  if (plan.action == SetAction::kReject) return 0;
  if (plan.action == SetAction::kApply) {
    // Both lists change only when every element of both converted.
    RecordList main = m_mainRecords;
    RecordList alarm = m_alarmRecords;
    for (Json::ArrayIndex i = 0; i < plan.elements.size(); ++i) {
      const Json::Value& element = plan.elements[i];
      if (!JsonToFields(kAlarmEncodeRecord, element, main.At(i))) return 0;
      // A missing or null "AlarmStream" zeroes the alarm record's fields.
      if (!JsonToFields(kAlarmEncodeRecord, JsonMember(element, "AlarmStream"), alarm.At(i)))
        return 0;
    }
    m_mainRecords = std::move(main);
    m_alarmRecords = std::move(alarm);
  }
  // This is reached for any plan that is not rejected, so the lists go out as cached even without
  // kApply. The alarm list goes first, and if it fails the main list is not sent.
  if (!SetParamRecords(LoginHandle(), static_cast<int32_t>(kPageCode), {}, &m_alarmRecords)) {
    return 0;
  }
  return SetParamRecords(LoginHandle(), kMainType, {}, &m_mainRecords) ? 1 : 0;
}
