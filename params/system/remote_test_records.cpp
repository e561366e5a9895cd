/*
 * Translates remote tests between page JSON and device byte records. BuildRemoteTestPlan finds the
 * test code in kTests, or handles algorithm code 436 apart by its subType. It sizes a zeroed
 * request buffer, fills it from the code's field table with JsonToFields, and records the timeout
 * and which library call to make. RemoteTestResultJson works the other way. A Wi-Fi scan (420) is
 * split into fixed 236-byte entries. Any other code takes its table from kAnswers, or the generic
 * RetVal/RetMsg table, and reads the device bytes from a zeroed copy of that table's size, so a
 * short answer reads as zeros past its end.
 */
#include "params/system/remote_test_records.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "base/le_bytes.h"
#include "base/record_fields.h"

namespace {

using namespace fields;
using Call = RemoteTestPlan::Call;

// ---- request records ----
// Texts take the UTF-8 bytes cut at the field; numbers keep their low bytes,
// 32-bit fields are read unsigned. Only the e-mail record leaves out what is
// not given; the others write 0 for it (the record starts zero either way).

constexpr FieldDesc kEmailFields[] = {
    U16("SSLSwitch", 0).KeepAbsent(),          U16("Port", 2).KeepAbsent(),
    Text("SMTP", 4, 36).KeepAbsent(),          Text("SendEmail", 40, 36).KeepAbsent(),
    Text("RecvEmail", 76, 36).KeepAbsent(),    Text("SendEmailPW", 112, 36).KeepAbsent(),
    U8("TestType", 148).KeepAbsent(),          U8("StopTest", 149).KeepAbsent(),
    Text("RecvEmail", 164, 36).KeepAbsent(),   Text("RecvEmail_1", 200, 36).KeepAbsent(),
    Text("RecvEmail_2", 236, 36).KeepAbsent(), Text("username", 272, 36).KeepAbsent(),
};
// The key RecvEmail is listed at 76 and again at 164, so one value fills both slots. Bytes 150 to
// 163 stay zero.
constexpr RecordTable kEmail = StructOf(kEmailFields, 308);

constexpr FieldDesc kDdnsFields[] = {
    U8("ServerAddr", 0),    Text("HostName", 1, 36),       Text("UserName", 37, 36),
    Text("UserPW", 73, 36), U8("s8C112UseLoginFlag", 110), U8("s8UseDDNS", 111),
};
// ServerAddr comes before the texts. Byte 109 and bytes 112 to 123 stay zero.
constexpr RecordTable kDdns = StructOf(kDdnsFields, 124);

constexpr FieldDesc kRemoteTestRecordsDiskFields[] = {
    U32("HddBitmap", 0).Read(FieldRead::kAsUInt),
    U32("ChBitmap", 4).Read(FieldRead::kAsUInt),
};
// Only the first 8 of the 20 bytes are filled.
constexpr RecordTable kRemoteTestRecordsDisk = StructOf(kRemoteTestRecordsDiskFields, 20);

constexpr FieldDesc kFtpFields[] = {
    Text("FtpIpAddr", 0, 36),
    U32("FtpPort", 36).Read(FieldRead::kAsUInt),
    Text("FtpLoginName", 40, 36),
    Text("FtpLoginPwd", 76, 36),
};
// The login password ends at 112, and bytes 112 to 127 stay zero.
constexpr RecordTable kFtp = StructOf(kFtpFields, 128);

constexpr FieldDesc kChannelMaskFields[] = {U32("ChannelMask", 4).Read(FieldRead::kAsUInt)};
// Codes 329 and 330 share this record: only the u32 at 4 of its 48 bytes is filled.
constexpr RecordTable kChannelMask = RecordOf(kChannelMaskFields, 48);

// The mode byte comes first: the fields after it depend on it.
constexpr auto kCaptionMode = ByteInRange<4, 0, 1>;
constexpr auto kRepairMode = ByteInRange<4, 0, 0>;
constexpr auto kEquipmentMode = ByteInRange<4, 1, 1>;
constexpr auto kChannelMode = ByteInRange<4, 2, 2>;
// Offsets 8, 136 and 137 mean different things by mode. For {"mode":2,"ChannelMask":5,"type":1}, 2
// goes to 4, 5 to 8 through 11, and 1 to 12, while caption, repair and equipment fields are
// skipped.
constexpr FieldDesc kMaintenanceFields[] = {
    U8("mode", 4),
    Text("caption", 8, 128).SetIf(kCaptionMode),
    U8("RepaireType", 136).SetIf(kRepairMode),
    U8("ErrorType", 137).SetIf(kRepairMode),
    U8("EquipMaintain", 136).SetIf(kEquipmentMode),
    U8("MaintainRes", 137).SetIf(kEquipmentMode),
    U32("ChannelMask", 8).Read(FieldRead::kAsUInt).SetIf(kChannelMode),
    U8("type", 12).SetIf(kChannelMode),
};
constexpr RecordTable kMaintenance = RecordOf(kMaintenanceFields, 144);

constexpr FieldDesc kRequestTypeFields[] = {U8("ReqType", 0), U8("ReqSubType", 1)};
constexpr RecordTable kRequestType = StructOf(kRequestTypeFields, 32);

constexpr FieldDesc kAddressFields[] = {Text("IP", 8, 32)};
constexpr RecordTable kAddress = StructOf(kAddressFields, 72);

constexpr FieldDesc kWifiJoinFields[] = {Text("ssid", 0, 36), Text("pskValue", 200, 36)};
// The ssid sits at 0 and the key at 200. Bytes 36 to 199 stay zero.
constexpr RecordTable kWifiJoin = StructOf(kWifiJoinFields, 236);

// Algorithm records: "type" at 8 chooses what follows the header.
constexpr uint32_t kAlgorithmSetSize = 261152;
constexpr uint32_t kAlgorithmQuerySize = 16;
constexpr uint32_t kAlgorithmSubTypeAt = 12;
// The set record holds the length at 16, a name at 24 and the text from 32, so the text can take
// at most 261152 minus 32 bytes.
constexpr uint32_t kMaxAlgorithmParam = 261120;

template <uint32_t kType>
bool AlgorithmTypeIs(std::span<const uint8_t> record, const FieldContext&) {
  // Reads "type" as a little-endian u32 at 8 of the record being filled. A record shorter than 12
  // bytes never matches.
  return record.size() >= 12 && LoadLe32(record.data() + 8) == kType;
}

// "algParam": its length at the field's start, its bytes 16 further on.
bool SetAlgorithmParam(const FieldDesc&, const Json::Value& object, std::span<uint8_t> bytes,
                       const FieldContext&) {
  std::string text;
  if (!ReadFieldText(JsonMember(object, "algParam"), text)) return false;
  // n is the smallest of the text length, the cap and the room after the 16 header bytes. A
  // 10-byte text stores 10 at record offset 16 and its bytes from 32. Longer texts are cut to
  // 261120 bytes.
  const size_t n = std::min<size_t>({text.size(), kMaxAlgorithmParam, bytes.size() - 16});
  StoreLe32(bytes.data(), static_cast<uint32_t>(n));
  std::memcpy(bytes.data() + 16, text.data(), n);
  return true;
}
constexpr CustomField kAlgorithmParam{nullptr, SetAlgorithmParam};

constexpr FieldDesc kModeEntryFields[] = {
    U32("type", 4).Read(FieldRead::kAsUInt),
    Text("param", 8, 512),
};
// Each entry puts its type at 4 and its text at 8. Four entries from 16 end at 2096.
constexpr RecordTable kModeEntry = StructOf(kModeEntryFields, 520);

constexpr FieldDesc kAlgorithmSetFields[] = {
    U32("type", 8).Read(FieldRead::kAsUInt),
    Text("CtrlAlgName", 16, 8).SetIf(AlgorithmTypeIs<0>),
    U8("CtrlAlgEnable", 24).SetIf(AlgorithmTypeIs<0>),
    Object("modeParam", 16, kModeEntry).Array(4).SetIf(AlgorithmTypeIs<1>),
    Custom(nullptr, 16, kAlgorithmSetSize - 16, kAlgorithmParam).SetIf(AlgorithmTypeIs<3>),
    Text("paramAlgName", 24, 8).SetIf(AlgorithmTypeIs<3>),
};
constexpr RecordTable kAlgorithmSet = StructOf(kAlgorithmSetFields, kAlgorithmSetSize);

constexpr FieldDesc kAlgorithmQueryFields[] = {U32("type", 8).Read(FieldRead::kAsUInt)};
constexpr RecordTable kAlgorithmQuery = StructOf(kAlgorithmQueryFields, kAlgorithmQuerySize);

// "startTime" "YYYY-MM-DD": each part read as a decimal number, as far as it
// goes.
bool SetStartDate(const FieldDesc&, const Json::Value& object, std::span<uint8_t> bytes,
                  const FieldContext&) {
  std::string text;
  if (!ReadFieldText(JsonMember(object, "startTime"), text)) return false;
  const size_t first = text.find('-');
  const size_t second = first == std::string::npos ? std::string::npos : text.find('-', first + 1);
  auto number = [&](size_t from, size_t to) {
    if (from == std::string::npos || from > text.size()) return 0L;
    // A npos end is passed as the length, which takes the rest of the text.
    const std::string part = text.substr(from, to == std::string::npos ? to : to - from);
    return std::strtol(part.c_str(), nullptr, 10);
  };
  // For "12-3-9", 12 goes as a u16 at 0, 3 to byte 2 and 9 to byte 3. A text without a dash fills
  // only the first part, and a non-numeric part gives 0.
  StoreLe16(bytes.data(), static_cast<uint16_t>(number(0, first)));
  bytes[2] = static_cast<uint8_t>(number(first == std::string::npos ? first : first + 1, second));
  bytes[3] = static_cast<uint8_t>(
      number(second == std::string::npos ? second : second + 1, std::string::npos));
  return true;
}
constexpr CustomField kStartDate{nullptr, SetStartDate};

constexpr FieldDesc kReportFields[] = {
    Custom(nullptr, 0, 4, kStartDate),
    U8("alarmType", 16),
    U8("reportType", 17),
    U8("censusType", 18),
    U32("channel", 20).Read(FieldRead::kAsUInt),
};
constexpr RecordTable kReport = StructOf(kReportFields, 24);

struct TestKind {
  uint16_t code;
  const RecordTable* table;  // null: no request record (or zeros of `size`)
  uint32_t size;
  uint32_t timeoutMs;
  Call call;
};

// Each code gives its request record, size, timeout and library call. 301 and 413 start a long
// e-mail test whose handle StartTest keeps, and 412 stops it with that handle.
constexpr TestKind kTests[] = {
    {301, &kEmail, 308, 60000, Call::kLongTest},
    {413, &kEmail, 308, 60000, Call::kLongTest},
    {412, &kEmail, 308, 60000, Call::kStopLong},
    {302, &kDdns, 124, 12000, Call::kTest},
    {303, nullptr, 0, 0, Call::kTest},
    {309, &kRemoteTestRecordsDisk, 20, 10000, Call::kTest},
    {312, nullptr, 0, 10000, Call::kTest},
    {321, nullptr, 0, 30000, Call::kTest},
    {323, &kFtp, 128, 60000, Call::kTest},
    {327, nullptr, 0, 6000, Call::kTest},
    {329, &kChannelMask, 48, 10000, Call::kTest},
    {330, &kChannelMask, 48, 10000, Call::kTest},
    {333, nullptr, 0, 10000, Call::kTest},
    {334, &kMaintenance, 144, 6000, Call::kTest},
    {336, nullptr, 32, 10000, Call::kTest},
    {337, &kRequestType, 32, 10000, Call::kTest},
    {365, &kAddress, 72, 10000, Call::kTest},
    {403, nullptr, 0, 60000, Call::kTest},
    {420, nullptr, 0, 60000, Call::kTest},
    {421, &kWifiJoin, 236, 60000, Call::kTest},
    {425, nullptr, 0, 60000, Call::kTest},
    {710, &kReport, 24, 10000, Call::kTest},
};
constexpr uint16_t kAlgorithmCode = 436;
constexpr uint32_t kAlgorithmTimeout = 12000;

// ---- answers ----

constexpr uint32_t kGenericCapacity = 504;
constexpr uint32_t kWifiEntrySize = 236;

constexpr FieldDesc kGenericFields[] = {I32("RetVal", 0), Text("RetMsg", 4, 500)};
// A signed result at 0 and a 500-byte message at 4, used for every code not in kAnswers.
constexpr RecordTable kGeneric = StructOf(kGenericFields, kGenericCapacity);

constexpr FieldDesc kDiskJobFields[] = {U8("HddNO", 0), U8("Process", 1), U8("State", 2)};
constexpr RecordTable kDiskJob = StructOf(kDiskJobFields, 16);

constexpr FieldDesc kCloudFields[] = {I8("InfoFlag", 0), I8("ErrCode", 1), Text("RetMsg", 4, 500)};
constexpr RecordTable kCloud = StructOf(kCloudFields, 504);

constexpr FieldDesc kPreviewFields[] = {
    U8("SplitMode", 4),
    U8("PreviewMode", 5),
    U8("ChnList", 8).Array(32),
};
// Split and preview mode at 4 and 5, then 32 channel bytes from 8 to 39.
constexpr RecordTable kPreview = StructOf(kPreviewFields, 40);

constexpr FieldDesc kRequestAnswerFields[] = {U8("MainType", 0), U8("SubType", 1),
                                              I32("RetValue", 4)};
constexpr RecordTable kRequestAnswer = StructOf(kRequestAnswerFields, 512);

constexpr FieldDesc kAddressAnswerFields[] = {U32("ipValid", 4)};
constexpr RecordTable kAddressAnswer = StructOf(kAddressAnswerFields, 72);

constexpr FieldDesc kDiskCheckFields[] = {Text("RetMsg", 0, 36), I32("ErrCode", 36)};
constexpr RecordTable kDiskCheck = StructOf(kDiskCheckFields, 40);

constexpr FieldDesc kRemoteTestRecordsWifiFields[] = {
    Text("ssid", 0, 36), Text("mac", 36, 32),       Text("security", 68, 128),
    I32("rssi", 196),    Text("pskValue", 200, 36),
};
constexpr RecordTable kRemoteTestRecordsWifi =
    StructOf(kRemoteTestRecordsWifiFields, kWifiEntrySize);

// 64-bit counts as JSON real numbers.
void U64AsReal(const FieldDesc& desc, std::span<const uint8_t> bytes, Json::Value& object,
               const FieldContext&) {
  // Two little-endian halves make the count. Values above 2^53 lose precision as a double.
  const uint64_t v = uint64_t{LoadLe32(bytes.data())} | uint64_t{LoadLe32(bytes.data() + 4)} << 32;
  object[desc.key] = static_cast<double>(v);
}
constexpr CustomField kU64AsReal{U64AsReal, nullptr};
constexpr FieldDesc kBandwidthFields[] = {
    Custom("TotalBandWidth", 8, 8, kU64AsReal),
    Custom("UsedBandWidth", 16, 8, kU64AsReal),
};
constexpr RecordTable kBandwidth = StructOf(kBandwidthFields, 24);

template <uint32_t kType>
bool QueriedType(std::span<const uint8_t> record, const FieldContext& ctx) {
  // Answer fields appear only for query answers, with subType byte 0, of the matching type. An
  // answer to a set shows just type and subType.
  return record.size() > kAlgorithmSubTypeAt && record[kAlgorithmSubTypeAt] == 0 &&
         AlgorithmTypeIs<kType>(record, ctx);
}

// Eight names at 24 and their states at 88, as pairs.
void AlgorithmStates(const FieldDesc& desc, std::span<const uint8_t> bytes, Json::Value& object,
                     const FieldContext&) {
  Json::Value list(Json::arrayValue);
  for (size_t i = 0; i < 8; ++i) {
    // Name i sits at 8*i from the field's start (record offset 24+8i), and state i at 64+4i
    // (record offset 88+4i). strnlen stops an unterminated name at 8 bytes.
    const auto* name = reinterpret_cast<const char*>(bytes.data() + 8 * i);
    Json::Value entry(Json::objectValue);
    entry["alg_list"] = std::string(name, strnlen(name, 8));
    entry["alg_status"] = static_cast<Json::Int>(LoadLe32(bytes.data() + 64 + 4 * i));
    list.append(entry);
  }
  object[desc.key] = list;
}
constexpr CustomField kAlgorithmStates{AlgorithmStates, nullptr};

constexpr FieldDesc kModeAnswerFields[] = {U32("isSet", 0), U32("type", 4), Text("param", 8, 512)};
constexpr RecordTable kModeAnswer = StructOf(kModeAnswerFields, 520);

constexpr FieldDesc kAlgorithmAnswerFields[] = {
    U32("type", 8),
    U8("subType", 12),
    Text("CtrlAlgName", 16, 8).GetIf(QueriedType<0>),
    U8("CtrlAlgEnable", 24).GetIf(QueriedType<0>),
    Object("modeParam", 16, kModeAnswer).Array(4).GetIf(QueriedType<1>),
    I32("alg_num", 16).GetIf(QueriedType<2>),
    Custom("statusParam", 24, 96, kAlgorithmStates).GetIf(QueriedType<2>),
    Text("paramAlgName", 24, 8).GetIf(QueriedType<3>),
    Text("algParam", 32, kAlgorithmSetSize - 32).GetIf(QueriedType<3>),
};
constexpr RecordTable kAlgorithmAnswer = StructOf(kAlgorithmAnswerFields, kAlgorithmSetSize);

void True(const FieldDesc& desc, std::span<const uint8_t>, Json::Value& object,
          const FieldContext&) {
  // Writes true whatever the bytes hold, so every 710 answer carries "filename": true.
  object[desc.key] = true;
}
constexpr CustomField kTrue{True, nullptr};
constexpr FieldDesc kReportAnswerFields[] = {
    U8("alarmType", 0),
    U8("version", 1),
    U32("channel", 4),
    I32("report", 8).Array(32).Items(),
    I32("reportExt", 136).Array(32).Items(),
    Custom("filename", 0, 1, kTrue),
};
// Bytes 264 to 295 are read by no field.
constexpr RecordTable kReportAnswer = StructOf(kReportAnswerFields, 296);

struct AnswerKind {
  uint16_t code;
  const RecordTable* table;
};
constexpr AnswerKind kAnswers[] = {
    {309, &kDiskJob},       {321, &kCloud},           {336, &kPreview},
    {337, &kRequestAnswer}, {365, &kAddressAnswer},   {403, &kDiskCheck},
    {425, &kBandwidth},     {436, &kAlgorithmAnswer}, {710, &kReportAnswer},
};

// Only these codes may answer with no bytes. Every other empty answer is dropped.
bool AcceptsEmptyAnswer(int32_t code) { return code == 333 || code == 420 || code == 425; }

}  // namespace

bool BuildRemoteTestPlan(int32_t testCode, const Json::Value& testData, RemoteTestPlan& plan) {
  plan = RemoteTestPlan{};
  if (!testData.isNull() && !testData.isObject()) return false;
  if (testCode == kAlgorithmCode) {
    uint32_t subType = 0;
    if (!ReadFieldNumber(JsonMember(testData, "subType"), FieldRead::kAsInt, subType)) {
      return false;
    }
    // ReadFieldNumber reads into a uint32_t, so any value other than 0 or 1 ends here.
    if (subType != 0 && subType != 1) return true;  // not a form of the test: all zero
    // subType 1 builds the 261152-byte set record, and 0 the 16-byte query record.
    const RecordTable& table = subType == 1 ? kAlgorithmSet : kAlgorithmQuery;
    plan.data.assign(table.size, 0);
    if (!JsonToFields(table, testData, plan.data)) return false;
    // Neither request table has a field at 12. The byte is written here so the device learns which
    // form it got, and its answer's subType drives QueriedType.
    plan.data[kAlgorithmSubTypeAt] = static_cast<uint8_t>(subType);
    plan.code = kAlgorithmCode;
    plan.timeoutMs = kAlgorithmTimeout;
    return true;
  }
  const auto kind = std::find_if(std::begin(kTests), std::end(kTests),
                                 [&](const TestKind& k) { return k.code == testCode; });
  // An unknown code is not an error. The plan stays default with code 0, so StartTest fills no
  // command fields.
  if (kind == std::end(kTests)) return true;
  // A code with a null table still gets a zeroed buffer of its size: 336 sends 32 zero bytes,
  // while 303 sends none.
  plan.data.assign(kind->size, 0);
  if (kind->table != nullptr && !JsonToFields(*kind->table, testData, plan.data)) return false;
  plan.code = kind->code;
  plan.timeoutMs = kind->timeoutMs;
  plan.call = kind->call;
  return true;
}

bool RemoteTestResultJson(int32_t code, const uint8_t* data, uint32_t size, Json::Value& result) {
  if (data == nullptr) return false;
  // When the answer is empty, the zeroed buffer alone is read, so 425 reports zero bandwidths.
  if (size == 0 && !AcceptsEmptyAnswer(code)) return false;
  result = Json::Value(Json::objectValue);
  if (code == 420) {
    // A scan answers as many whole entries as it found.
    const uint32_t count = size / kWifiEntrySize;
    result["COUNT"] = count;
    // An empty scan has COUNT 0 and no DATA member.
    if (count == 0) return true;
    Json::Value& list = result["DATA"] = Json::Value(Json::arrayValue);
    for (uint32_t i = 0; i < count; ++i) {
      Json::Value entry(Json::objectValue);
      if (!FieldsToJson(kRemoteTestRecordsWifi,
                        std::span(data + size_t{i} * kWifiEntrySize, kWifiEntrySize), entry)) {
        // One unreadable entry drops the whole answer.
        return false;
      }
      list.append(entry);
    }
    return true;
  }
  const auto kind = std::find_if(std::begin(kAnswers), std::end(kAnswers),
                                 [&](const AnswerKind& k) { return k.code == code; });
  // Codes without an answer table, such as 302 or 323, are read as RetVal and RetMsg.
  const RecordTable& table = kind == std::end(kAnswers) ? kGeneric : *kind->table;
  std::vector<uint8_t> buffer(table.size, 0);
  // A long answer is cut to the table's size and a short one is zero-padded: a 3-byte 309 answer
  // fills the three job bytes and nothing else.
  std::memcpy(buffer.data(), data, std::min<size_t>(size, buffer.size()));
  return FieldsToJson(table, buffer, result);
}
