/*
 * Reads and writes the on-screen text record of each channel (type 573) through one cached record
 * list. GetAll and GetChannel query the device into m_records and render records as JSON text with
 * their "ch" index through AppendRecordText. SetAll merges the set text into those same cached
 * records and sends the whole list back, so a set works on what the last query left there. On
 * class 6 devices the preview-time switch is one value for all channels, taken from channel 0 both
 * when answering and when setting.
 */
#include "params/channel/ch_live.h"

#include "base/record_text.h"

#include "base/device_connection.h"
#include "base/record_fields.h"
#include "params/core/list_page.h"
#include "params/core/param_calls.h"
#include "params/core/param_json.h"
#include "platform/sys/diag_log.h"

namespace {

using namespace fields;

constexpr int32_t kChLiveParamType = 573;
constexpr int kSharedPreviewTimeClass = 6;
// Byte offset of the preview-time switch, also read directly in AppendRecordText to answer channel
// 0's value for every record.
constexpr uint32_t kPreviewTimeAt = 57;
constexpr char kPreviewTimeKey[] = "PreviewTimeFlag";

// Numbers are read as signed integers and cut to the field; a missing key
// writes 0 or clears the text. 69-71, 204-207, 209-215, 971-975 and
// 1568-1695 are reserved and go back as they came.
constexpr FieldDesc kChLiveFields[] = {
    U16("ChnNamePos_X", 8),
    U16("ChnNamePos_Y", 10),
    U16("DateTimePos_X", 12),
    U16("DateTimePos_Y", 14),
    Text("ChnName", 16, 40),
    U8("ChnNameFlag", 56),
    U8(kPreviewTimeKey, kPreviewTimeAt),
    Bits("TimeMode", 58, 1, 0x0F),
    Bits("DateMode", 58, 1, 0xF0),
    U8("FlickerCtrl", 59),
    U8("DisplayRule", 60),
    U8("Covert", 61),
    U8("Transparent", 62),
    U8("RecTimeFlag", 63),
    U8("AHD_QESwitch", 64),
    U8("NewNameFlag", 65).GetOnly(),
    U8("ChnName2Enable", 66).GetOnly(),
    U8("NewOsdLenEnable", 67).GetOnly(),
    U8("NewChNameStrlen", 68).GetOnly(),
    Text("NewChName", 72, 128),
    U16("ChnNamePosX2", 200),
    U16("ChnNamePosY2", 202),
    U8("ShowChnNameFlag2", 208),
    Text("ChnName2", 216, 40),
    // Answered unsigned: read so that every answered value goes back.
    U32("MulitRowOsdPosX", 256).Read(FieldRead::kLow32OfReal),
    U32("MulitRowOsdPosY", 260).Read(FieldRead::kLow32OfReal),
    Text("MulitRowOsdContent", 264, 64).Array(11),
    U8("ShowMulitRowOsdEnable", 968).GetOnly(),
    U8("ShowMulitRowOsdFlag", 969),
    U8("TypeAlignment", 970),
    Text("MulitRowOsdContent2", 976, 64).Array(9),
    // Four colours of four bytes, in record order.
    U8("ColorArr", 1552).Array(4).Rows(4),
};
constexpr RecordTable kChLiveRecord = RecordOf(kChLiveFields, ChLive::kRecordSize);

// Every element takes element 0's preview-time switch (absent in element 0:
// absent everywhere, which writes 0).
void SharePreviewTime(Json::Value& elements) {
  // Taken once from element 0, which is left as given; the loop starts at 1. For example
  // [{"PreviewTimeFlag":1},{"PreviewTimeFlag":0}] ends with 1 in both elements.
  const Json::Value first = JsonMember(elements[0], kPreviewTimeKey);
  for (Json::ArrayIndex i = 1; i < elements.size(); ++i) {
    Json::Value& element = elements[i];
    // A null element becomes an empty object, so it still receives the shared switch.
    if (element.isNull()) element = Json::Value(Json::objectValue);
    if (!element.isObject()) continue;  // refused by the converter
    if (first.isNull()) {
      element.removeMember(kPreviewTimeKey);
    } else {
      element[kPreviewTimeKey] = first;
    }
  }
}

}  // namespace

ChLive::ChLive() : m_records(kRecordSize) {}

bool ChLive::SharesPreviewTime() const {
  const CDeviceConnection* connection = Connection();
  return connection != nullptr && connection->DeviceClass() == kSharedPreviewTimeClass;
}

bool ChLive::AppendRecordText(size_t i, std::string& out) {
  const auto record = m_records.At(i);
  // An empty record answers false, which makes both callers answer err.
  if (record.empty()) return false;
  const ExtraMember ch{"ch", static_cast<int64_t>(i)};
  // A shared preview time answers the first channel's.
  const ExtraMember preview{kPreviewTimeKey, m_records.At(0)[kPreviewTimeAt]};
  // The "ch" member carries the list index i, not a channel word read from the record.
  return FieldsToJsonText(kChLiveRecord, record, {}, out, {&ch, 1},
                          SharesPreviewTime() ? std::span<const ExtraMember>(&preview, 1)
                                              : std::span<const ExtraMember>());
}

std::string ChLive::GetAll(bool defaults) {
  const ParamValues values = defaults ? ParamValues::kFactoryDefaults : ParamValues::kCurrent;
  if (!QueryParamRecords(LoginHandle(), kChLiveParamType, m_records, {}, values)) return "err";
  try {
    std::string answer = "[";
    // Records are joined by commas into one array text; any record that fails to render discards
    // the whole answer as err.
    for (size_t i = 0; i < m_records.Count(); ++i) {
      if (i != 0) answer += ',';
      if (!AppendRecordText(i, answer)) return "err";
    }
    answer += "]\n";
    return answer;
  } catch (...) {
    kyplat::LogCaught("ch-live");
    return "err";
  }
}

std::string ChLive::GetChannel(int channel) {
  // A negative channel is refused before any query; otherwise the query refreshes m_records and
  // the record at the channel's index is answered.
  if (channel < 0 || !QueryParamChannel(LoginHandle(), kChLiveParamType, channel, m_records)) {
    return "err";
  }
  try {
    std::string answer;
    if (!AppendRecordText(static_cast<size_t>(channel), answer)) return "err";
    answer += '\n';
    return answer;
  } catch (...) {
    kyplat::LogCaught("ch-live");
    return "err";
  }
}

int ChLive::SetAll(const ParamText& text) {
  // The plan is checked against the cached record count; besides reject and apply, any other
  // action sends the cached records unchanged.
  SetPlan plan = CheckSetText(text, m_records.Count(), NullTextRule::kAnyNull);
  if (plan.action == SetAction::kReject) return 0;
  if (plan.action == SetAction::kApply) {
    try {
      // Sharing runs before conversion, so ApplyJsonArray writes channel 0's switch into every
      // given element; a JSON exception here refuses the set.
      if (SharesPreviewTime()) SharePreviewTime(plan.elements);
    } catch (...) {
      kyplat::LogCaught("ch-live");
      return 0;
    }
    if (!ApplyJsonArray(kChLiveRecord, plan.elements, m_records)) return 0;
  }
  // The whole cached list is sent, not only the records the set text names.
  return SetParamRecords(LoginHandle(), kChLiveParamType, {}, &m_records) ? 1 : 0;
}
