/*
 * Shows the device information record (type 502) and, when the request asks for it, the second
 * record (type 803), merged into one JSON object. It writes back the name, the device number and
 * the P2P switch. GetByJson caches both records and the request's second-record flag. SetAll edits
 * copies of the cached records and sends each one only when one of its writable keys is given. A
 * set needs a successful get first, and the P2P switch is sent only when the last get asked for
 * the second record.
 */
#include "params/system/sys_inf_base.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "base/json_read.h"
#include "base/record_fields.h"
#include "params/core/list_page.h"
#include "params/core/param_calls.h"
#include "params/core/param_json.h"

namespace {

using namespace fields;

// The same bytes as the "P2pUID" field; GetByJson checks and clears them here.
constexpr uint32_t kP2pIdOffset = 340;
constexpr uint32_t kP2pIdSize = 40;

// The last byte of the DDNS host status marks a QOR DDNS host.
void QorDdnsToJson(const FieldDesc& desc, std::span<const uint8_t> bytes, Json::Value& object,
                   const FieldContext&) {
  // True only when byte 291 is 0xAA; any other value gives false. With no set function the key
  // only shows.
  object[desc.key] = bytes[0] == 0xAA;
}
constexpr CustomField kQorDdns{QorDdnsToJson, nullptr};

void GatewayToJson(const FieldDesc& desc, std::span<const uint8_t> bytes, Json::Value& object,
                   const FieldContext&) {
  char text[16];
  std::snprintf(text, sizeof text, "%03d.%03d.%03d.%03d", bytes[0], bytes[1], bytes[2], bytes[3]);
  object[desc.key] = text;
}
constexpr CustomField kGateway{GatewayToJson, nullptr};

// Only the name and the device number are written, and only when given.
constexpr FieldDesc kInfoFields[] = {
    U32("StructSize", 0).GetOnly(),
    Text("DeviceName", 4, 36).KeepAbsent(),
    U32("DeviceID", 40).KeepAbsent(),
    U8("TvSystem", 44).GetOnly(),
    Text("DeviceType", 45, 36).GetOnly(),
    Text("MacAddr", 81, 36).GetOnly(),
    Text("SoftwareVer", 117, 36).GetOnly(),
    Text("HardwareVer", 153, 36).GetOnly(),
    Text("IEVer", 189, 36).GetOnly(),
    Text("IpAddr", 225, 19).GetOnly(),
    U32("MobilePort", 244).GetOnly(),
    U32("Port", 248).GetOnly(),
    U32("WebPort", 252).GetOnly(),
    Text("DdnsHostStatus", 256, 36).GetOnly(),
    U8("DdnsHostStatusFirst", 256).GetOnly(),
    Custom("IsQORDDNS", 291, 1, kQorDdns),
    Text("HddStatus", 292, 36).GetOnly(),
    Text("P2pKeyID", 328, 12).GetOnly(),
    Text("P2pUID", kP2pIdOffset, kP2pIdSize).GetOnly(),
    Text("AgentVer", 385, 16).GetOnly(),
    Text("DongleVer", 401, 49).GetOnly(),
    U8("DdnsEnabled", 450).GetOnly(),
    U8("DhcpEnabled", 451).GetOnly(),
    U8("UpnpEnabled", 452).GetOnly(),
    Text("WifiIPAddr", 453, 16).GetOnly(),
    U8("EnableWifi", 469).GetOnly(),
    U8("UseIPV6", 470).GetOnly(),
    U8("P2PSwitchFlag", 471).GetOnly(),
    Text("DomainName", 473, 36).GetOnly(),
    Text("AgentType", 509, 8).GetOnly(),
    Text("SerialNumberEX", 517, 32).GetOnly(),
    Text("WifiVer", 549, 36).GetOnly(),
    Text("NetMask", 585, 16).GetOnly(),
    Custom("GateWay", 601, 4, kGateway),
    Text("IPv6Addr", 617, 43).GetOnly(),
};
constexpr RecordTable kInfo = StructOf(kInfoFields, CSysInfBase::kRecordSize);

constexpr FieldDesc kInfoExFields[] = {
    Text("DeviceIDEx", 8, 32).GetOnly(),  Text("AFVersion", 40, 16).GetOnly(),
    U8("P2PSwitch", 56).KeepAbsent(),     Text("c0Model", 57, 15).GetOnly(),
    Text("NVRVersion", 72, 64).GetOnly(), Text("INTModelVersion", 136, 64).GetOnly(),
};
constexpr RecordTable kInfoEx = StructOf(kInfoExFields, CSysInfBase::kExRecordSize);

// Digits, ASCII letters and the hyphen are the only characters a P2P ID may hold.
bool IsP2pIdChar(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

}  // namespace

CSysInfBase::CSysInfBase() : m_info(kRecordSize, 0), m_infoEx(kExRecordSize, 0) {}

std::string CSysInfBase::GetByJson(const ParamText& text) {
  m_infoLoaded = QueryParamBuffers(LoginHandle(), static_cast<int32_t>(kPageCode), m_info,
                                   BlockSizeWord::kWrite, {}, 0);
  // After a failure m_infoLoaded is false, so SetAll refuses until a get succeeds.
  if (!m_infoLoaded) return "err";
  Json::Value object(Json::objectValue);
  if (!FieldsToJson(kInfo, m_info, object)) return "err";
  // A P2P ID with other characters is cleared in the cached record only, so
  // the next set sends it empty; this answer still shows it. Done before the
  // request text is read, so no refused text lets the raw ID go back.
  const std::span<uint8_t> id = std::span(m_info).subspan(kP2pIdOffset, kP2pIdSize);
  // Only the bytes before the first zero are checked; an ID that fills all 40 bytes is checked
  // whole. "AB-12" passes, while "AB_12" clears all 40 bytes.
  const auto end = std::find(id.begin(), id.end(), uint8_t{0});
  if (!std::all_of(id.begin(), end, IsP2pIdChar)) std::fill(id.begin(), id.end(), uint8_t{0});

  Json::Value request;
  // A null request counts as one with no members; an array, a number or text is refused.
  if (!ParseParamJson(text, request) || (!request.isNull() && !request.isObject())) return "err";
  bool querySecond = false;
  if (!ReadFieldBool(JsonMember(request, "bQuerySecondParam"), querySecond)) return "err";
  // Stored only after the flag has been read, so a refused request keeps the previous value.
  m_querySecond = querySecond;

  if (m_querySecond) {
    // If this query fails, the answer still goes out with the first record's fields, and
    // m_infoExLoaded stays false.
    m_infoExLoaded =
        QueryParamBuffers(LoginHandle(), kExType, m_infoEx, BlockSizeWord::kWrite, {}, 0);
    if (m_infoExLoaded && !FieldsToJson(kInfoEx, m_infoEx, object)) return "err";
  }

  return WriteParamJson(object);
}

int CSysInfBase::SetAll(const ParamText& text) {
  Json::Value object;
  if (!m_infoLoaded || !ParseSetText(text, NullTextRule::kAnyNull, object) || !object.isObject()) {
    return 0;
  }
  // Both records are converted before either is sent.
  std::vector<uint8_t> info = m_info;
  std::vector<uint8_t> infoEx = m_infoEx;
  if (!JsonToFields(kInfo, object, info) || !JsonToFields(kInfoEx, object, infoEx)) return 0;
  m_info = std::move(info);
  m_infoEx = std::move(infoEx);

  bool ok = true;
  // The 502 record goes out only when the name or the number is given, because all its other keys
  // are get-only.
  if (JsonIsPresent(object, "DeviceID") || JsonIsPresent(object, "DeviceName")) {
    ok = SetParamRecords(LoginHandle(), static_cast<int32_t>(kPageCode), m_info, nullptr);
  }
  if (JsonIsPresent(object, "P2PSwitch") && m_querySecond) {
    // A second record that never arrived is not sent: it would wipe the
    // device's; the switch is then not applied.
    const bool sent = m_infoExLoaded && SetParamRecords(LoginHandle(), kExType, m_infoEx, nullptr);
    // Stays 0 once either send has failed.
    ok = sent && ok;
  }
  return ok ? 1 : 0;
}
