/*
 * Reads and writes one channel's live-view control record as JSON, with the 64-byte m_record
 * shared between the two calls. GetChannel zeroes that record and queries the device for the one
 * channel; OnLiveParamRecord copies each delivered record into it. The described fields are then
 * converted into an object that also carries "chn". SetChannel converts the text's keys onto the
 * cached record and sends it for the given channel, so a set is refused until a get has reached
 * the device.
 */
#include "params/channel/live_param.h"

#include <cstring>

#include "base/record_fields.h"
#include "params/core/channel_mask.h"
#include "params/core/list_page.h"
#include "params/core/param_calls.h"
#include "params/core/param_json.h"
#include "platform/sys/diag_log.h"

namespace {

using namespace fields;

constexpr int32_t kLiveParamParamType = 715;

// 18-63 are reserved and sent as held.
constexpr FieldDesc kLiveParamFields[] = {
    // Answered unsigned: read so that every answered value goes back.
    U32("IntCrossSwitch", 8).Read(FieldRead::kLow32OfReal),
    U8("PreviewAudioEnable", 12).GetOnly(),
    U8("FloodLightMode", 13),
    U8("FloodLightValue", 14),
    U8("AudioAlarmSwitch", 15),
    U8("FlashLight", 16),
    U8("LineOutVolume", 17),
};
constexpr RecordTable kLiveParamRecord = RecordOf(kLiveParamFields, LiveParam::kRecordSize);

}  // namespace

void LiveParam::OnLiveParamRecord(const void* record, void* user) {
  auto* page = static_cast<LiveParam*>(user);
  // The user pointer is the page passed by GetChannel; each delivery overwrites all 64 bytes.
  if (page != nullptr && record != nullptr) {
    std::memcpy(page->m_record.data(), record, kRecordSize);
  }
}

std::string LiveParam::GetChannel(int channel) {
  if (channel < 0) return "err";
  // Zeroed first, so a query that succeeds without delivering a record answers all fields as 0.
  m_record.fill(0);
  const ChannelMask mask = MakeChannelMask(channel);
  QueryParamRequest request{};
  request.type = kLiveParamParamType;
  request.channelMask = &mask;
  request.itemSize = static_cast<int32_t>(kRecordSize);
  request.itemCallback = OnLiveParamRecord;
  request.user = this;
  if (DaDedQueryParam(LoginHandle(), &request) == 0) return "err";
  // Marked before the JSON conversion, so a get whose conversion fails still enables SetChannel on
  // the received bytes.
  m_haveRecord = true;
  try {
    m_scratch = Json::Value(Json::objectValue);
    m_scratch["chn"] = channel;
    if (!FieldsToJson(kLiveParamRecord, m_record, m_scratch)) return "err";
    return WriteParamJson(m_scratch);
  } catch (...) {
    kyplat::LogCaught("live-param");
    return "err";
  }
}

int LiveParam::SetChannel(int channel, const ParamText& text) {
  Json::Value value;
  if (channel < 0 || !ParseSetText(text, NullTextRule::kAnyNull, value)) return 0;
  // A JSON array or number is refused here even though it parsed.
  if (!m_haveRecord || !value.isObject()) return 0;
  // All or nothing: the record changes only when every key converted.
  if (!JsonToFields(kLiveParamRecord, value, m_record)) return 0;
  return SetParamChannel(LoginHandle(), kLiveParamParamType, m_record, channel) ? 1 : 0;
}
