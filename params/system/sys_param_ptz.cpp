/*
 * Handles the 1300-byte serial PTZ record of type 510 in two views: the serial settings of every
 * channel as a list, and the cruise tours of one channel. GetAll and SetAll work on the cached
 * list in m_records. A set edits that list, refuses equal addresses among enabled analog channels
 * and sends the whole list. GetChannel fills m_channel through a query callback, and SetChannel
 * edits and sends that record, so it needs a one-channel get first.
 */
#include "params/system/sys_param_ptz.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/device_connection.h"
#include "base/le_bytes.h"
#include "base/record_fields.h"
#include "params/core/channel_mask.h"
#include "params/core/list_page.h"
#include "params/core/page_patterns.h"
#include "params/core/param_calls.h"
#include "params/core/param_json.h"

namespace {

using namespace fields;

constexpr int32_t kSysParamPtzParamType = 510;
// These offsets are used both by the table and by HasDuplicateAddress, so the two read the same
// bytes.
constexpr uint32_t kAddressOffset = 16;
constexpr uint32_t kEnableOffset = 13;
// Devices of this interface type allow shared addresses.
constexpr uint8_t kUiTypeSharedAddress = 50;

// The serial settings; the size, channel word, cruise times and tours go back
// as the get left them.
constexpr FieldDesc kSerialFields[] = {
    U32("StructSize", 0).GetOnly(),
    U8("Protocol", 8),
    U8("Baudrate", 9),
    U8("DataBit", 10),
    U8("StopBit", 11),
    U8("Check", 12),
    U8("EnablePtzCruise", kEnableOffset),
    Bits("SignalType", 15, 1, 0xC0),
    Bits("FocusMode", 15, 1, 0x20),
    // Shown unsigned: an address with bit 31 set must go back as shown.
    U32("Number", kAddressOffset).Read(FieldRead::kLow32OfReal),
};
constexpr RecordTable kSerial = StructOf(kSerialFields, SysParamPTZ::kRecordSize);
constexpr ListPageLayout kSysParamPtzLayout{kSysParamPtzParamType, kSerial, NullTextRule::kAnyNull};

constexpr FieldDesc kSysParamPtzPointFields[] = {
    U8("preset", 0).Read(FieldRead::kAsUInt),
    U8("speed", 1).Read(FieldRead::kAsUInt),
    U8("delay", 2).Read(FieldRead::kAsUInt),
    U8("reservel", 3).Read(FieldRead::kAsUInt),
};
constexpr RecordTable kSysParamPtzPoint = StructOf(kSysParamPtzPointFields, 4);

constexpr FieldDesc kCruiseFields[] = {
    U8("ChnCruiseTime", 20).Array(256).GetOnly(),
    Object("Tour", 276, kSysParamPtzPoint).Array(32).Rows(8),
};
constexpr RecordTable kCruise = StructOf(kCruiseFields, SysParamPTZ::kRecordSize);

}  // namespace

SysParamPTZ::SysParamPTZ() : m_records(kRecordSize) {}

std::string SysParamPTZ::GetAll(bool defaults) {
  return ListGetAll(LoginHandle(), kSysParamPtzLayout, m_records, defaults);
}

bool SysParamPTZ::HasDuplicateAddress() const {
  const CDeviceConnection* connection = Connection();
  // Without a connection no check is made and the set goes ahead.
  if (connection == nullptr) return false;
  const DeviceInfoRecord info = connection->DeviceInfo();
  if (info.uiType == kUiTypeSharedAddress) return false;
  // Only the first analogChNum records are checked, and never more than the list holds.
  const size_t n = std::min<size_t>(info.analogChNum, m_records.Count());
  std::vector<uint32_t> addresses;
  for (size_t i = 0; i < n; ++i) {
    const std::span<const uint8_t> r = m_records.At(i);
    // Disabled channels and address 0 are skipped, so two enabled channels both at 0 pass.
    if (r[kEnableOffset] != 1) continue;
    const uint32_t address = LoadLe32(r.data() + kAddressOffset);
    if (address == 0) continue;
    // A linear search over the earlier addresses: enabled channels at 3, 5 and 3 return true at
    // the third.
    if (std::find(addresses.begin(), addresses.end(), address) != addresses.end()) return true;
    addresses.push_back(address);
  }
  return false;
}

int SysParamPTZ::SetAll(const ParamText& text) {
  Json::Value elements;
  if (m_records.Empty() || !ParseSetText(text, NullTextRule::kAnyNull, elements) ||
      !elements.isArray() || elements.size() > m_records.Count()) {
    return 0;
  }
  if (!ApplyJsonArray(kSerial, elements, m_records)) return 0;
  // The list keeps the edit even when refused: the next set starts from it.
  if (HasDuplicateAddress()) return kDuplicateAddress;
  // The edited list goes out as the records, with no single block.
  return SetParamRecords(LoginHandle(), kSysParamPtzParamType, {}, &m_records) ? 1 : 0;
}

void SysParamPTZ::OnPtzChannelRecord(const void* record, void* user) {
  auto* page = static_cast<SysParamPTZ*>(user);
  if (page == nullptr || record == nullptr) return;
  // Copies kRecordSize bytes, the item size the request asks for; a later callback overwrites an
  // earlier one.
  std::memcpy(page->m_channel.data(), record, kRecordSize);
}

std::string SysParamPTZ::GetChannel(int channel) {
  m_channel.fill(0);
  // The buffer is reset to zeros and its size word before each query.
  StoreLe32(m_channel.data(), kRecordSize);
  const ChannelMask mask = MakeChannelMask(channel);
  DaDedQueryParamRequest request{};
  request.type = kSysParamPtzParamType;
  request.channelMask = &mask;
  request.itemSize = static_cast<int32_t>(kRecordSize);
  request.itemCallback = OnPtzChannelRecord;
  request.user = this;
  // A failed query returns "err" with the buffer left zeroed.
  if (DaDedQueryParam(LoginHandle(), &request) == 0) return "err";
  m_channelLoaded = true;
  Json::Value object;
  if (!FieldsToJson(kCruise, m_channel, object)) return "err";
  return WriteParamJson(object);
}

int SysParamPTZ::SetChannel(int channel, const ParamText& text) {
  // Without a one-channel get the buffer holds no device values to send.
  Json::Value object;
  if (!m_channelLoaded || !ParseSetText(text, NullTextRule::kAnyNull, object) ||
      !object.isObject()) {
    return 0;
  }
  if (!JsonToFields(kCruise, object, m_channel)) return 0;
  // kCruise does not cover bytes 0 to 3, so the size word is rewritten after the edit.
  StoreLe32(m_channel.data(), kRecordSize);
  // 1 when the channel's record was accepted, 0 otherwise.
  return SetParamChannel(LoginHandle(), kSysParamPtzParamType, m_channel, channel) ? 1 : 0;
}
