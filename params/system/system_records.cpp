// The field tables of the network, system and maintenance records that are
// rows of the page table (system_records.h), with the hooks only they use.
#include "params/system/system_records.h"

#include <algorithm>
#include <array>
#include <span>

#include "base/json_read.h"
#include "base/le_bytes.h"

namespace {

using namespace fields;

// ---- restoring factory values (521) ----

constexpr FieldDesc kDefaultParamFields[] = {
    U8("DisplaySet_flag", 4),  U8("RecordSet_flag", 5),       U8("NetworkSet_flag", 6),
    U8("AlarmSet_flag", 7),    U8("DeviceSet_flag", 8),       U8("SystemSet_flag", 9),
    U8("AdvanceSet_flag", 10), U8("IntelligentSet_flag", 11), U8("Pairing_flag", 12),
};

// ---- dynamic DNS (512) ----

// The size word goes back as the get left it; 118 and 172 to 175 are
// reserved.
constexpr FieldDesc kNetDnsFields[] = {
    Text("HostName", 4, 36),
    Text("UserName", 40, 36),
    Text("UserPW", 76, 36),
    U32("DDNSUseFlag", 112).GetOnly(),
    U8("ServerAddr", 116),
    U8("UseDDNS", 117),
    U8("c112UseLoginFlag", 119),
    Text("DDNSID", 120, 12),
    Text("P2pKeyID", 132, 36).GetOnly(),
    U32("extendDDNS", 168).GetOnly(),
};

// ---- e-mail (514 with 36-byte texts, 813 with 128-byte texts) ----

// The one layout of both sizes: six texts from `at`, the port, three
// switches and the user name. The size word goes back as the get left it;
// the byte after the switches, 4 to 7 of 813, and what follows the user name
// are reserved.
constexpr std::array<FieldDesc, 11> EmailFields(uint32_t at, uint32_t text) {
  const uint32_t port = at + 6 * text;
  return {Text("SMTP", at, text),
          Text("SendEmail", at + text, text),
          Text("SendEmailPW", at + 2 * text, text),
          Text("RecvEmail_0", at + 3 * text, text),
          Text("RecvEmail_1", at + 4 * text, text),
          Text("RecvEmail_2", at + 5 * text, text),
          U32("Port", port),
          U8("EmailSwitch", port + 4),
          U8("SSLSwitch", port + 5),
          U8("intervaltime", port + 6),
          Text("username", port + 8, text)};
}
constexpr auto kNetEmailFields = EmailFields(4, 36);
constexpr auto kNewNetEmailFields = EmailFields(8, 128);

// ---- RTSP service (548) ----

// 83 is reserved and goes back as it came.
constexpr FieldDesc kSystemRecordsRtspFields[] = {
    U32("RtspPort", 4),           U32("enAuthMode", 8),         U32("RtspEnable", 12),
    Text("RtspUserName", 16, 32), Text("RtspPassword", 48, 32), U8("Checkflag", 80),
    U8("anonymousLogin", 81),     U8("IpEyeEnable", 82),
};

// ---- cloud drive upload (563) ----

// The size word goes back as the get left it; the third key and secret slots
// are reserved.
constexpr FieldDesc kNormalCloStoFields[] = {
    Text("key_0", 4, 64),
    Text("key_1", 68, 64),
    Text("secret_0", 196, 64),
    Text("secret_1", 260, 64),
    U8("Enable", 388).Read(FieldRead::kAsUInt),
    U8("CloudType", 389).Read(FieldRead::kAsUInt),
    U8("TimeTrigger", 390).Read(FieldRead::kAsUInt),
    U8("MotionEnable", 391).Read(FieldRead::kAsUInt),
    Text("DriveName", 392, 32),
    U32("Channel", 424).Read(FieldRead::kLow32OfReal),
    Text("FTPPATH", 428, 36),
    U32("Channel_EX", 464).Array(8).Read(FieldRead::kLow32OfReal),
};

// ---- time, date and daylight saving (524) ----

// A set-only hook that writes a sub-record's own size word.
template <uint32_t kSize>
bool WriteSubSize(const FieldDesc&, const Json::Value&, std::span<uint8_t> bytes,
                  const FieldContext&) {
  StoreLe32(bytes.data(), kSize);
  return true;
}
constexpr CustomField kDstSize{nullptr, WriteSubSize<44>};
constexpr CustomField kNtpSize{nullptr, WriteSubSize<20>};

// Three bytes shown as an array; the page may send a four-digit year, which
// the device keeps as its last two digits.
void DateToJson(const FieldDesc& desc, std::span<const uint8_t> bytes, Json::Value& object,
                const FieldContext&) {
  Json::Value array(Json::arrayValue);
  for (uint8_t b : bytes) array.append(Json::UInt(b));
  object[desc.key] = array;
}

bool DateFromJson(const FieldDesc& desc, const Json::Value& object, std::span<uint8_t> bytes,
                  const FieldContext&) {
  const Json::Value& value = JsonMember(object, desc.key);
  if (!value.isNull() && !value.isArray()) return false;
  for (uint32_t k = 0; k < bytes.size(); ++k) {
    const Json::Value& entry = JsonElement(value, k);
    uint32_t bits = 0;
    if (!ReadFieldNumber(entry, FieldRead::kAsInt, bits)) return false;
    int32_t n = static_cast<int32_t>(bits);
    if (n > 255) n -= 2000;
    bytes[k] = static_cast<uint8_t>(n);
  }
  return true;
}
constexpr CustomField kDate{DateToJson, DateFromJson};

// Offsets within each sub-record; they sit at 4 and 48 of the record.
constexpr FieldDesc kDstFields[] = {
    Custom(nullptr, 0, 4, kDstSize),
    U16("Year", 4),
    U8("Month", 6),
    U8("Day", 7),
    U8("Hour", 8),
    U8("Minute", 9),
    U8("Second", 10),
    U8("TimeMode", 12),
    U8("DateMode", 13),
    U8("Dst", 14),
    U8("Offset", 15),
    U8("DstMode", 16),
    U8("StartMonth", 17),
    U8("StartWeek", 18),
    U8("StartWeekDay", 19),
    U8("EndMonth", 20),
    U8("EndWeek", 21),
    U8("EndWeekDay", 22),
    U8("StartSecond", 23),
    U8("EndSecond", 24),
    Custom("StartDate", 28, 3, kDate),
    U8("StartHour", 32).Array(3),
    Custom("EndDate", 36, 3, kDate),
    U8("EndHour", 40).Array(3),
};
constexpr RecordTable kDst = StructOf(kDstFields, 44);

constexpr FieldDesc kNtpFields[] = {
    Custom(nullptr, 0, 4, kNtpSize),
    U8("NtpIPAddr", 4),
    U8("UseNtp", 8),
    U8("TimeZone", 9),
};
constexpr RecordTable kNtp = StructOf(kNtpFields, 20);

// The size word goes back as the get left it; reserved bytes as delivered.
constexpr FieldDesc kSysParamDstFields[] = {
    U8("TimeMode", 77),
    U8("DateMode", 76),
    U8("AutoLogout", 74),
    U8("Language", 72),
    // Shown unsigned: a mask with bit 31 set must go back as the get showed it.
    U32("LanguageMask", 68).Read(FieldRead::kLow32OfReal),
    U8("VideoFormat", 73),
    U8("ShowWizard", 79),
    Text("NtpServAddr", 88, 64),
    U8("vgaresolution", 81),
    U8("hybirdEnable", 80).GetOnly(),
    U32("ExtendLanguageMask", 84).GetOnly(),
    U8("bIEChangeTime", 82).SetOnly(),
    U16("TimeZone_EX", 152),
    U8("WaterMark", 154),
    Object("DSTSet", 4, kDst),
    Object("NtpSet", 48, kNtp),
};

// ---- automatic maintenance (525) ----

// The size word goes back as the get left it; reserved bytes as delivered.
constexpr FieldDesc kSysMaintainFields[] = {
    U8("time_0", 4),
    U8("time_1", 5),
    U8("time_2", 6),
    U8("automaintain", 8),
    U8("maintainperiod1", 9),
    U8("maintainperiod2", 10),
    U8("defaultuserid", 11),
    U8("EnabledUserList", 12).GetOnly(),
    U8("EnableUser", 13).GetOnly(),
    U8("TimeFormat", 14).GetOnly(),
    Text("UserName_0", 16, 32).GetOnly(),
    Text("UserName_1", 48, 32).GetOnly(),
    Text("UserName_2", 80, 32).GetOnly(),
    Text("UserName_3", 112, 32).GetOnly(),
    Text("UserName_4", 144, 32).GetOnly(),
    Text("UserName_5", 176, 32).GetOnly(),
    Text("UserName_6", 208, 32).GetOnly(),
    U8("IRLed", 272),
};

// ---- custom stream protocols (589) ----

constexpr FieldDesc kProManageFields[] = {
    U32("ProtocolMask", 4).Read(FieldRead::kAsUInt),
    U8("EnableSubStream", 8).Read(FieldRead::kAsUInt),
    Text("ProtocolName", 12, 16),
    U32("MainPort", 28).Read(FieldRead::kAsUInt),
    U8("MainType", 32).Read(FieldRead::kAsUInt),
    U8("MainTransmisson", 33).Read(FieldRead::kAsUInt),
    Text("MainSourcePath", 36, 120),
    U32("SubPort", 156).Read(FieldRead::kAsUInt),
    U8("SubType", 160).Read(FieldRead::kAsUInt),
    U8("SubTransmisson", 161).Read(FieldRead::kAsUInt),
    Text("SubSourcePath", 164, 120),
};

// ---- address filter (809) ----

// Offsets within the rows part (record offset 4: the row count, the rows,
// the row types).
constexpr uint32_t kFilterMaxRows = 16;
constexpr uint32_t kRowsAt = 4;
constexpr uint32_t kRowBytes = 16;
constexpr uint32_t kAddressBytes = 8;
constexpr uint32_t kTypesAt = kRowsAt + kFilterMaxRows * kRowBytes;
constexpr uint32_t kRowsPartSize = kTypesAt + kFilterMaxRows;

void RowsToJson(const FieldDesc&, std::span<const uint8_t> bytes, Json::Value& object,
                const FieldContext&) {
  // The count as the device sent it; only the rows the record holds are listed.
  const auto rowNum = static_cast<int32_t>(LoadLe32(bytes.data()));
  object["RowNum"] = rowNum;
  Json::Value rows(Json::arrayValue);
  const uint32_t listed = rowNum <= 0 ? 0 : std::min<uint32_t>(rowNum, kFilterMaxRows);
  for (uint32_t r = 0; r < listed; ++r) {
    Json::Value row(Json::objectValue);
    row["Type"] = bytes[kTypesAt + r];
    Json::Value address(Json::arrayValue);
    for (uint32_t i = 0; i < kAddressBytes; ++i) address.append(bytes[kRowsAt + r * kRowBytes + i]);
    row["AddressArr"] = std::move(address);
    rows.append(std::move(row));
  }
  object["RowsData"] = std::move(rows);
}

bool ReadByte(const Json::Value& value, uint8_t& out) {
  uint32_t bits = 0;
  if (!ReadFieldNumber(value, FieldRead::kAsUInt, bits)) return false;
  out = static_cast<uint8_t>(bits);
  return true;
}

// The count is the array's size ("RowNum" in the text is ignored); rows
// beyond the array keep their bytes.
bool RowsFromJson(const FieldDesc&, const Json::Value& object, std::span<uint8_t> bytes,
                  const FieldContext&) {
  const Json::Value& rows = JsonMember(object, "RowsData");
  if (!rows.isNull() && !rows.isArray()) return false;
  const uint32_t count = rows.isArray() ? rows.size() : 0;
  if (count > kFilterMaxRows) return false;
  StoreLe32(bytes.data(), count);
  for (uint32_t r = 0; r < count; ++r) {
    const Json::Value& row = rows[r];
    if (!row.isNull() && !row.isObject()) return false;
    if (!ReadByte(JsonMember(row, "Type"), bytes[kTypesAt + r])) return false;
    const Json::Value& address = JsonMember(row, "AddressArr");
    if (!address.isNull() && !address.isArray()) return false;
    for (uint32_t i = 0; i < kAddressBytes; ++i) {
      if (!ReadByte(JsonElement(address, i), bytes[kRowsAt + r * kRowBytes + i])) return false;
    }
  }
  return true;
}

constexpr CustomField kRows{RowsToJson, RowsFromJson};

// 282 on is reserved.
constexpr FieldDesc kNetFilterFields[] = {
    Custom("RowsData", 4, kRowsPartSize, kRows),
    U8("FilterEnable", 280).Read(FieldRead::kAsUInt),
    U8("FilterMode", 281).Read(FieldRead::kAsUInt),
};

// ---- report servers (810) ----

constexpr FieldDesc kVendReportFields[] = {
    Text("ReportIpAddr1", 4, 64),
    Text("ReportIpAddr2", 68, 64),
    U32("Port1", 132),
    U32("Port2", 136),
    U32("ReportTypeMask", 140).GetOnly(),
    U32("ReportType", 144),
    U8("ReportPeriod", 148),
    U8("EnableReport", 149),
};

// ---- SNMP agent (825) ----

constexpr FieldDesc kSnmpUserFields[] = {
    U8("Authentication", 0),           I8("EncryptedType", 1),
    Text("Username", 8, 16),           Text("AuthenticationPassword", 24, 16),
    Text("EncryptedPassword", 40, 16),
};
constexpr RecordTable kSnmpUser = StructOf(kSnmpUserFields, 56);

// The size word goes back as the get left it; 13 to 80 and 2 to 7 of each
// user are reserved.
constexpr FieldDesc kSnmpFields[] = {
    U32("SnmpPort", 4),
    U32("Trapport", 8),
    U8("SnmpEnable", 12).KeepAbsent(),
    U8("SnmpVersions", 81),
    U8("Mac", 82).Array(6).Read(FieldRead::kAsUInt),
    Text("readcommunity", 88, 16),
    Text("writecommunity", 104, 16),
    Text("TrapIPAddr", 120, 32),
    Text("IpcIp", 152, 32),
    Object("UserR", 184, kSnmpUser),
    Object("UserRW", 240, kSnmpUser),
};

// ---- system ID (558) ----

// 8 to 23 are reserved; the set writes the size word.
constexpr FieldDesc kSystemIdFields[] = {U32("systemID", 4).Read(FieldRead::kAsUInt)};

}  // namespace

const RecordTable kDefaultParamRecord = RecordOf(kDefaultParamFields, 24);
const RecordTable kNetDnsBlock = StructOf(kNetDnsFields, 176);
const RecordTable kNetEmailBlock = StructOf(kNetEmailFields, 264);
const RecordTable kNewNetEmailBlock = StructOf(kNewNetEmailFields, 912);
const RecordTable kRtspBlock = RecordOf(kSystemRecordsRtspFields, 84);
const RecordTable kNormalCloStoBlock = StructOf(kNormalCloStoFields, 496);
const RecordTable kSysParamDstBlock = StructOf(kSysParamDstFields, 160);
const RecordTable kSysMaintainBlock = StructOf(kSysMaintainFields, 400);
const RecordTable kProManageRecord = RecordOf(kProManageFields, 284);
const RecordTable kNetFilterBlock = RecordOf(kNetFilterFields, 304);
const RecordTable kVendReportBlock = RecordOf(kVendReportFields, 160);
const RecordTable kSnmpBlock = StructOf(kSnmpFields, 296);
const RecordTable kSystemIdBlock = RecordOf(kSystemIdFields, 24);
