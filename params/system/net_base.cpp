#include "params/system/net_base.h"

#include <array>
#include <cstring>

#include "base/json_read.h"
#include "base/record_fields.h"
#include "params/core/list_page.h"
#include "params/core/param_calls.h"
#include "params/core/param_json.h"

namespace {

using namespace fields;

constexpr uint32_t kModeOffset = 24;
constexpr uint32_t kUseIpv6Offset = 265;
constexpr uint32_t kCredential = 36;

// Everything but the credentials and the switch-port addresses, which a set
// reads only under their conditions. 253, 260, 261, 264, 278, 279, 364 to
// 367, 385 to 399 and 420 on are reserved.
constexpr FieldDesc kNetBaseFields[] = {
    U8("IPAddr", 4).Array(4).Items(),
    U8("NetMask", 8).Array(4).Items(),
    U8("GateWay", 12).Array(4).Items(),
    U32("Port", 16),
    U32("WebPort", 20),
    U8("NetworkMode", kModeOffset),
    U8("UseUPNP", 25),
    U16("MobilePort", 26),
    U8("dns1", 28).Array(4).Items(),
    U8("dns2", 32).Array(4).Items(),
    U8("EncodeFlag", 252),
    U8("PPPoEState", 254).GetOnly(),
    U8("PPPoEIPaddr", 255).Array(4).Items().GetOnly(),
    U8("BandWidth", 259),
    U16("IpKBPort", 262),
    U8("UseIPV6", kUseIpv6Offset).GetOnly(),
    U8("EnablePPPOE", 266),
    U8("Enable3G", 267),
    U8("EnableDHCP", 268),
    U8("DownloadSpeed", 269),
    U8("P2Pswitch", 270).KeepAbsent(),
    U8("Connect_Procotol", 271),
    U8("WifiStation", 272).GetOnly(),
    U8("EnableWifi", 273),
    U8("WifiIPAdrr", 274).Array(4).Items(),
    U8("TransmissionMode", 368).Array(16).GetOnly(),
    U8("SwitchMode", 384).Read(FieldRead::kAsUInt),
    Text("ExternIP", 400, 16).GetOnly(),
    U8("ExternPortStatus", 416).GetOnly(),
    U8("ExternWebPortStatus", 417).GetOnly(),
    U8("ExternMobilePortStatus", 418).GetOnly(),
    U8("ExternRtspPortStatus", 419).GetOnly(),
};
constexpr RecordTable kMain = RecordOf(kNetBaseFields, NetBase::kRecordSize);

constexpr FieldDesc kSwitchFields[] = {
    U8("switchIPAddr", 352).Array(4).Read(FieldRead::kAsUInt),
    U8("switchNetMask", 356).Array(4).Read(FieldRead::kAsUInt),
    U8("switchGateWay", 360).Array(4).Read(FieldRead::kAsUInt),
};
constexpr RecordTable kSwitch = StructOf(kSwitchFields, NetBase::kRecordSize);

// The credentials of each connection mode.
constexpr FieldDesc kPppoeFields[] = {
    Text("Password", 72, kCredential),
    Text("PPPOEuser", 36, kCredential),
};
constexpr RecordTable kPppoe = StructOf(kPppoeFields, NetBase::kRecordSize);
constexpr FieldDesc k3gFields[] = {
    Text("APN", 108, kCredential),          Text("DialCode", 144, kCredential),
    Text("WirelessUser", 180, kCredential), Text("WirelessPwd", 216, kCredential),
    Text("User3G", 280, kCredential),       Text("Pwd3G", 316, kCredential),
};
constexpr RecordTable k3g = StructOf(k3gFields, NetBase::kRecordSize);
constexpr FieldDesc kNetBaseWifiFields[] = {
    Text("WirelessUser", 180, kCredential),
    Text("WirelessPwd", 216, kCredential),
};
constexpr RecordTable kNetBaseWifi = StructOf(kNetBaseWifiFields, NetBase::kRecordSize);

// Only what a get shows; a set adds the credentials and switch addresses.
constexpr FieldDesc kShownFields[] = {
    Text("PPPOEuser", 36, kCredential),     Text("Password", 72, kCredential),
    Text("APN", 108, kCredential),          Text("DialCode", 144, kCredential),
    Text("WirelessUser", 180, kCredential), Text("WirelessPwd", 216, kCredential),
    Text("User3G", 280, kCredential),       Text("Pwd3G", 316, kCredential),
    U8("switchIPAddr", 352).Array(4),       U8("switchNetMask", 356).Array(4),
    U8("switchGateWay", 360).Array(4),
};
constexpr RecordTable kShown = StructOf(kShownFields, NetBase::kRecordSize);

constexpr FieldDesc kIpv6Fields[] = {
    I32("prefixlen", 4),
    Text("Local_ipv6_addr", 8, 40),
    Text("Global_ipv6_addr", 48, 40),
    Text("ipv6_dns_addr", 88, 40),
};
constexpr RecordTable kIpv6 = RecordOf(kIpv6Fields, NetBase::kIpv6Size);

// The rest of the RTSP record belongs to the RTSP page.
constexpr FieldDesc kNetBaseRtspFields[] = {U32("RtspPort", 4)};
constexpr RecordTable kRtsp = RecordOf(kNetBaseRtspFields, NetBase::kRtspSize);

ParamValues NetValuesOf(bool defaults) {
  return defaults ? ParamValues::kFactoryDefaults : ParamValues::kCurrent;
}

bool QueryEx(DaDedHandle login, int32_t type, std::span<uint8_t> record, ParamValues values) {
  return QueryParamBuffers(login, type, record, BlockSizeWord::kWrite, {}, 0, values);
}

// The credentials that the stored mode byte, or else "curPage", selects;
// null for none. False when "curPage" had to be read and could not be.
bool CredentialsOf(uint8_t mode, const Json::Value& object, const RecordTable*& table) {
  table = nullptr;
  int32_t page = 0;
  if (mode != 1 && mode != 3 && mode != 4) {
    uint32_t bits = 0;
    if (!ReadFieldNumber(JsonMember(object, "curPage"), FieldRead::kAsInt, bits)) return false;
    page = static_cast<int32_t>(bits);
  }
  if (mode == 1 || page == 1) {
    table = &kPppoe;
  } else if (mode == 3 || page == 2) {
    table = &k3g;
  } else if (mode == 4 || page == 3) {
    table = &kNetBaseWifi;
  }
  return true;
}

}  // namespace

std::string NetBase::GetAll(bool defaults) {
  const DaDedHandle login = LoginHandle();
  m_loaded = false;
  m_rtspLoaded = false;
  if (!QueryEx(login, static_cast<int32_t>(kPageCode), m_netBase, NetValuesOf(defaults))) {
    return "err";
  }
  Json::Value object(Json::objectValue);
  if (!FieldsToJson(kMain, m_netBase, object) || !FieldsToJson(kShown, m_netBase, object)) {
    return "err";
  }
  m_loaded = true;
  // IPv6 and RTSP always show the current values, and their absence is no failure.
  if (QueryEx(login, kIpv6Type, m_ipv6, ParamValues::kCurrent)) FieldsToJson(kIpv6, m_ipv6, object);
  if (QueryEx(login, kRtspType, m_rtsp, ParamValues::kCurrent)) {
    m_rtspLoaded = FieldsToJson(kRtsp, m_rtsp, object);
  }
  return WriteParamJson(object);
}

int NetBase::SetAll(const ParamText& text) {
  Json::Value object;
  if (!m_loaded || !ParseSetText(text, NullTextRule::kAnyNull, object) || !object.isObject()) {
    return 0;
  }
  // Every record is edited on a copy: nothing changes unless all converted.
  std::array<uint8_t, kRecordSize> netBase;
  std::array<uint8_t, kIpv6Size> ipv6;
  std::array<uint8_t, kRtspSize> rtsp;
  std::memcpy(netBase.data(), m_netBase, kRecordSize);
  std::memcpy(ipv6.data(), m_ipv6, kIpv6Size);
  std::memcpy(rtsp.data(), m_rtsp, kRtspSize);

  if (!JsonToFieldsInPlace(kMain, object, netBase, {})) return 0;
  const RecordTable* credentials = nullptr;
  if (!CredentialsOf(netBase[kModeOffset], object, credentials)) return 0;
  if (credentials != nullptr && !JsonToFieldsInPlace(*credentials, object, netBase, {})) return 0;
  if (!JsonMember(object, "switchIPAddr").isNull() &&
      !JsonToFieldsInPlace(kSwitch, object, netBase, {})) {
    return 0;
  }
  // The cached flag decides; a "UseIPV6" in the text is get-only.
  const bool useIpv6 = m_netBase[kUseIpv6Offset] != 0;
  if (useIpv6 && !JsonToFieldsInPlace(kIpv6, object, ipv6, {})) return 0;
  if (!JsonToFieldsInPlace(kRtsp, object, rtsp, {})) return 0;

  std::memcpy(m_netBase, netBase.data(), kRecordSize);
  std::memcpy(m_rtsp, rtsp.data(), kRtspSize);
  if (useIpv6) std::memcpy(m_ipv6, ipv6.data(), kIpv6Size);

  const DaDedHandle login = LoginHandle();
  // Without a read RTSP record the send would blank the RTSP login on the
  // device, so it is left out and does not count.
  const bool rtspSent = !m_rtspLoaded || SetParamRecords(login, kRtspType, m_rtsp, nullptr);
  const bool netSent = SetParamRecords(login, static_cast<int32_t>(kPageCode), m_netBase, nullptr);
  if (useIpv6) {
    const bool ipv6Sent = SetParamRecords(login, kIpv6Type, m_ipv6, nullptr);
    return netSent && ipv6Sent ? 1 : 0;
  }
  return netSent && rtspSent ? 1 : 0;
}
