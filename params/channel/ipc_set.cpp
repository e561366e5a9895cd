/*
 * Manages the recorder's IP-camera channels. GetAll queries the type 530 records into m_channels,
 * and GetExtra renders them and rebuilds m_bound with the "a.b.c.d:port" of each enabled channel.
 * SetAll reads "type" and dispatches to Bind, EditOne, Unbind or Readdress. The first three patch
 * cached channel records and send them as type 530 items, so a successful GetAll must come first.
 * Readdress builds a fresh 768-byte record and sends it as type 848. The ipc_fields helpers format
 * IPv4 octets for both the list and the search.
 */
#include "params/channel/ipc_set.h"

#include <cstdio>
#include <string>
#include <vector>

#include "base/le_bytes.h"
#include "base/record_fields.h"
#include "params/channel/ipc_set_fields.h"
#include "params/core/channel_mask.h"
#include "params/core/param_calls.h"
#include "params/core/param_json.h"
#include "platform/sys/diag_log.h"

namespace {

using namespace fields;

constexpr int32_t kChannelType = 530;
constexpr int32_t kReaddressType = 848;
// The channel word is rewritten after Bind and EditOne convert a record, since neither table
// covers offset 4.
constexpr uint32_t kChannelWordAt = 4;
// Address octets at 8 and the port at 12 are the same bytes that kList shows as IP0 to IP3 and
// Port.
constexpr uint32_t kIpcSetAddressAt = 8;
constexpr uint32_t kIpcSetPortAt = 12;
// Only channels whose byte here is non-zero enter m_bound; Unbind clears it.
constexpr uint32_t kEnableAt = 90;

// The hooks of the bind: groups of keys that the page sends together.

// Both halves of the 64-bit device type, or neither.
bool SetDeviceTypePair(const FieldDesc&, const Json::Value& object, std::span<uint8_t> bytes,
                       const FieldContext&) {
  const Json::Value& low = JsonMember(object, "DevTypeULLlo");
  const Json::Value& high = JsonMember(object, "DevTypeULLhi");
  // If only one half is given, the hook succeeds without writing, so both halves keep their old
  // bytes.
  if (low.isNull() || high.isNull()) return true;
  uint32_t lowBits = 0;
  uint32_t highBits = 0;
  // If either half fails to read, the element is refused before any byte is written.
  if (!ReadFieldNumber(low, FieldRead::kLow32OfReal, lowBits) ||
      !ReadFieldNumber(high, FieldRead::kLow32OfReal, highBits)) {
    return false;
  }
  StoreLe32(bytes.data(), lowBits);
  StoreLe32(bytes.data() + 4, highBits);
  return true;
}
constexpr CustomField kDeviceTypePair{nullptr, SetDeviceTypePair};

// Four octets under "<prefix>0" to "<prefix>3", written only when `trigger`
// is given; the octets not given write 0.
bool SetOctets(const char* trigger, const char* prefix, const Json::Value& object,
               std::span<uint8_t> bytes) {
  // Without the trigger key the four bytes stay as they were. Each octet keeps only its low 8
  // bits, so 300 writes 44, and a value that is not a number refuses the element.
  if (JsonMember(object, trigger).isNull()) return true;
  for (size_t k = 0; k < 4; ++k) {
    const std::string key = prefix + std::to_string(k);
    uint32_t bits = 0;
    if (!ReadFieldNumber(JsonMember(object, key.c_str()), FieldRead::kAsInt, bits)) return false;
    bytes[k] = static_cast<uint8_t>(bits);
  }
  return true;
}
// The mask comes from "mask_0" ... only when the search's "Netmask_0" is there.
bool SetMaskOctets(const FieldDesc&, const Json::Value& object, std::span<uint8_t> bytes,
                   const FieldContext&) {
  // The trigger and the octets use different keys, for example {"Netmask_0": 255, "mask_0": 255,
  // ...}.
  return SetOctets("Netmask_0", "mask_", object, bytes);
}
// The key of the field names the group: "GateWay_" reads "GateWay_0" ... when
// "GateWay_0" is there.
bool SetPrefixedOctets(const FieldDesc& desc, const Json::Value& object, std::span<uint8_t> bytes,
                       const FieldContext&) {
  // For "Dns1_" the trigger is "Dns1_0", which is also the first octet read.
  const std::string trigger = std::string(desc.key) + "0";
  return SetOctets(trigger.c_str(), desc.key, object, bytes);
}
constexpr CustomField kMaskOctets{nullptr, SetMaskOctets};
constexpr CustomField kPrefixedOctets{nullptr, SetPrefixedOctets};

// Bind (type 0): "ip", "port", "protocol", "username" and "password" always,
// the rest only when given ("Enable" is given 1 before the table runs).
constexpr FieldDesc kBindFields[] = {
    U32("port", 12),
    Text("username", 16, 36),
    Text("password", 52, 36),
    U8("protocol", 89),
    U8("Enable", 90).KeepAbsent(),
    U8("chnmax", 91).KeepAbsent(),
    U8("Version", 93).KeepAbsent(),
    Custom(nullptr, 96, 8, kDeviceTypePair),
    Text("mac", 104, 36).KeepAbsent(),
    Text("devtype", 176, 36).KeepAbsent(),
    Text("manufacturer", 212, 36).KeepAbsent(),
    Text("softversion", 248, 36).KeepAbsent(),
    Custom(nullptr, 284, 4, kMaskOctets),
    Text("ip", 328, 64),
    Custom("GateWay_", 392, 4, kPrefixedOctets),
    Custom("Dns1_", 396, 4, kPrefixedOctets),
    Custom("Dns2_", 400, 4, kPrefixedOctets),
    U32("WebPort", 404).KeepAbsent(),
    U8("switchflag", 408).KeepAbsent(),
    U8("portnum", 409).KeepAbsent(),
    U8("MulChannel", 448).Array(8).KeepAbsent(),
};
// Applied over the cached 456-byte record, so bytes the table does not write keep the recorder's
// values.
constexpr RecordTable kBind = RecordOf(kBindFields, IPCSet::kChannelRecordSize);

// Edit one (type 1): everything always but "mac", "ChnNo" and "chnmax".
constexpr FieldDesc kEditFields[] = {
    U32("port", 12),
    Text("username", 16, 36),
    Text("password", 52, 36),
    U8("ChnNo", 88).KeepAbsent(),
    U8("protocol", 89),
    U8("chnmax", 91).KeepAbsent(),
    Text("mac", 104, 36).KeepAbsent(),
    U8("netmask_0", 284),
    U8("netmask_1", 285),
    U8("netmask_2", 286),
    U8("netmask_3", 287),
    Text("devalias", 288, 36),
    U8("aliaspos", 324),
    Text("ip", 328, 64),
    U8("poeflag", 442),
};
constexpr RecordTable kEdit = RecordOf(kEditFields, IPCSet::kChannelRecordSize);

// Re-address (type 3): built from zero; every key is read, absent ones
// write 0. The address blocks are 64 bytes of which the octets take four.
constexpr FieldDesc kReaddressFields[] = {
    U32("ChannelMask", 4).Read(FieldRead::kLow32OfReal),
    U32("DevTypeULL_Low", 8).Read(FieldRead::kLow32OfReal),
    U32("DevTypeULL_High", 12).Read(FieldRead::kLow32OfReal),
    U32("httpPort", 16),
    U32("mediaPort", 20),
    U32("Protocol", 24),
    U8("Version", 28),
    U8("netMode", 29),
    Text("DevType", 60, 64),
    Text("Manufacturer", 124, 64),
    Text("DevVersion", 188, 64),
    U8("oldIPAddr", 252).Array(4).Read(FieldRead::kAsUInt),
    U8("ipaddr", 316).Array(4).Read(FieldRead::kAsUInt),
    U8("submask", 380).Array(4).Read(FieldRead::kAsUInt),
    U8("gateway", 444).Array(4).Read(FieldRead::kAsUInt),
    Text("macaddr", 508, 64),
    U8("dns1", 572).Array(4).Read(FieldRead::kAsUInt),
    U8("dns2", 636).Array(4).Read(FieldRead::kAsUInt),
    Text("UserName", 700, 32),
    Text("Password", 732, 32),
};
// Password ends at 732 + 32 = 764, so the last four bytes stay zero in the record that Readdress
// builds from zero.
constexpr RecordTable kReaddress = RecordOf(kReaddressFields, IPCSet::kReaddressRecordSize);

constexpr CustomField kIpcSetDotted{ipc_fields::DottedToJson, nullptr};

// The list: every key as the recorder holds it ("ch" comes first).
constexpr FieldDesc kListFields[] = {
    U8("IP0", 8),
    U8("IP1", 9),
    U8("IP2", 10),
    U8("IP3", 11),
    U32("Port", 12),
    Text("UserName", 16, 36),
    Text("UserPW", 52, 36),
    U8("ChnNo", 88),
    U8("Protocol", 89),
    U8("Enable", 90),
    U8("ChnMax", 91),
    U8("IPChnStatus", 92),
    U8("Version", 93),
    U8("switchmode", 94),
    I32("u64devType_Low", 96),
    I32("u64devType_High", 100),
    Text("macAddr", 104, 36),
    Text("IpcName", 140, 36),
    Text("DevType2", 176, 36),
    Text("Manufacturer", 212, 36),
    Text("SoftVersion", 248, 36),
    Custom("mask", 284, 4, kIpcSetDotted),
    Text("DevAlias", 288, 36),
    U8("AliasPos", 324),
    Text("sIPAddr", 328, 64),
    U8("GateWay", 392).Array(4),
    U8("dns1", 396).Array(4),
    U8("dns2", 400).Array(4),
    U32("IEport", 404),
    Text("P2pUID", 410, 32),
    U8("poeflag", 442),
};
// Rendered after "ch", so every list element starts with the channel's position.
constexpr RecordTable kList = RecordOf(kListFields, IPCSet::kChannelRecordSize);

// A channel index read from `key` of an element; false when it is no number.
bool ReadIndex(const Json::Value& element, const char* key, int64_t& index) {
  uint32_t bits = 0;
  if (!ReadFieldNumber(JsonMember(element, key), FieldRead::kAsInt, bits)) return false;
  // Bits of 2^31 and above become negative here, and InPortRange then rejects them.
  index = static_cast<int32_t>(bits);
  return true;
}

bool InPortRange(int64_t index, size_t count) {
  // The index is checked for a negative value before the cast to unsigned, so the cast cannot
  // wrap.
  return index >= 0 && static_cast<uint64_t>(index) < count;
}

}  // namespace

namespace ipc_fields {

std::string DottedAddress(const uint8_t* octets) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", octets[0], octets[1], octets[2], octets[3]);
  return text;
}

std::string AddressAndPort(const uint8_t* octets, uint32_t port) {
  return DottedAddress(octets) + ":" + std::to_string(port);
}

void DottedToJson(const FieldDesc& desc, std::span<const uint8_t> bytes, Json::Value& object,
                  const FieldContext&) {
  // Reads the first four bytes of the field and writes them under the field's own key.
  object[desc.key] = DottedAddress(bytes.data());
}

}  // namespace ipc_fields

IPCSet::IPCSet() : m_channels(kChannelRecordSize), m_found(kSearchRecordSize) {}

std::string IPCSet::GetAll(bool /*defaults*/) {
  // On failure ListText() reads "err", and m_bound keeps its earlier contents because GetExtra is
  // not run.
  if (!QueryParamRecords(LoginHandle(), kChannelType, m_channels)) {
    m_listText = "err";
    return m_listText;
  }
  return GetExtra();
}

std::string IPCSet::GetExtra() {
  // Cleared first, so the set holds only channels of this list; an exception partway leaves it
  // partly filled while m_listText keeps its earlier text.
  m_bound.clear();
  try {
    Json::Value list(Json::arrayValue);
    for (size_t i = 0; i < m_channels.Count(); ++i) {
      const auto record = m_channels.At(i);
      m_scratch = Json::Value(Json::objectValue);
      m_scratch["ch"] = static_cast<Json::Int>(i);
      if (!FieldsToJson(kList, record, m_scratch)) return "err";
      list.append(m_scratch);
      // Only enabled channels are recorded, so GetAux hides only cameras bound to enabled
      // channels.
      if (record[kEnableAt] != 0) {
        m_bound.insert(ipc_fields::AddressAndPort(record.data() + kIpcSetAddressAt,
                                                  LoadLe32(record.data() + kIpcSetPortAt)));
      }
    }
    m_listText = WriteParamJson(list);
    return m_listText;
  } catch (...) {
    kyplat::LogCaught("ipc-set");
    return "err";
  }
}

int IPCSet::SetAll(const ParamText& text) {
  try {
    Json::Value value;
    if (!ParseParamJson(text, value)) return 0;
    uint32_t type = 0;
    if (!ReadFieldNumber(JsonMember(value, "type"), FieldRead::kAsInt, type)) return 0;
    const Json::Value& data = JsonMember(value, "data");
    // Read into 32 bits and compared as int32_t; anything other than 0 to 3 returns 0 without
    // sending.
    switch (static_cast<int32_t>(type)) {
      case 0:
        return Bind(data);
      case 1:
        return EditOne(data);
      case 2:
        return Unbind(data);
      case 3:
        return Readdress(data);
      default:
        return 0;
    }
  } catch (...) {
    kyplat::LogCaught("ipc-set");
    return 0;
  }
}

int IPCSet::Bind(const Json::Value& data) {
  // An empty array, or more elements than cached channels, is refused; with no list cached every
  // Bind fails here.
  if (!data.isArray() || data.empty() || data.size() > m_channels.Count()) return 0;
  // Every element converts before anything is kept or sent.
  RecordList edited = m_channels;
  std::vector<uint8_t> outgoing;
  for (const Json::Value& given : data) {
    if (!given.isObject()) return 0;
    int64_t k = 0;
    // "boundchannel" must name a cached channel; naming the same channel twice edits that record
    // twice and sends it twice.
    if (!ReadIndex(given, "boundchannel", k) || !InPortRange(k, edited.Count())) return 0;
    Json::Value element = given;
    // "Enable" is KeepAbsent in kBind, so without this default a new binding would keep the old
    // enable byte.
    if (JsonMember(element, "Enable").isNull()) element["Enable"] = 1;
    const auto record = edited.At(static_cast<size_t>(k));
    if (!JsonToFields(kBind, element, record)) return 0;
    StoreLe32(record.data() + kChannelWordAt, MakeChannelMaskWord(static_cast<int>(k)));
    // Records are concatenated in element order; two elements send 2 * 456 = 912 bytes.
    outgoing.insert(outgoing.end(), record.begin(), record.end());
  }
  // The cache takes the edits before the send, so it holds them whatever the recorder answers.
  m_channels = std::move(edited);
  return SetParamItems(LoginHandle(), kChannelType, outgoing, kChannelRecordSize) ? 1 : 0;
}

int IPCSet::EditOne(const Json::Value& data) {
  if (!data.isObject()) return 0;
  int64_t k = 0;
  if (!ReadIndex(data, "boundchannel", k) || !InPortRange(k, m_channels.Count())) return 0;
  const auto record = m_channels.At(static_cast<size_t>(k));
  // Writes straight into the cached record, which is then sent alone.
  if (!JsonToFields(kEdit, data, record)) return 0;
  StoreLe32(record.data() + kChannelWordAt, MakeChannelMaskWord(static_cast<int>(k)));
  return SetParamItems(LoginHandle(), kChannelType, record, kChannelRecordSize) ? 1 : 0;
}

int IPCSet::Unbind(const Json::Value& data) {
  if (!data.isArray() || data.empty()) return 0;
  RecordList edited = m_channels;
  std::vector<uint8_t> outgoing;
  int32_t count = 0;
  // An unbind naming more channels than are cached takes as many as there are.
  for (Json::ArrayIndex i = 0; i < data.size() && i < edited.Count(); ++i) {
    if (!data[i].isObject()) return 0;
    int64_t k = 0;
    if (!ReadIndex(data[i], "deleteindex", k) || !InPortRange(k, edited.Count())) return 0;
    // Sent with the channel word the recorder delivered (the set writes the
    // record's own size).
    const auto record = edited.At(static_cast<size_t>(k));
    // Only the enable byte changes; the rest of the record goes back as the recorder delivered it.
    record[kEnableAt] = 0;
    outgoing.insert(outgoing.end(), record.begin(), record.end());
    ++count;
  }
  // Reached when no channel is cached: nothing is sent and 0 is returned.
  if (count == 0) return 0;
  m_channels = std::move(edited);
  return SetParamItems(LoginHandle(), kChannelType, outgoing, kChannelRecordSize) ? 1 : 0;
}

int IPCSet::Readdress(const Json::Value& data) {
  if (!data.isNull() && !data.isObject()) return 0;
  // Starts from zero, so any byte the table does not write is sent as 0.
  std::array<uint8_t, kReaddressRecordSize> record{};
  if (!JsonToFields(kReaddress, data, record)) return 0;
  // The last re-address record is kept in m_readdress, and that copy is what is sent.
  m_readdress = record;
  return SetParamItems(LoginHandle(), kReaddressType, m_readdress, kReaddressRecordSize) ? 1 : 0;
}
