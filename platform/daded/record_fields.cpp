/*
 * Maps JSON keys onto byte positions of three device records and writes a profile's values into
 * such a record. Each table entry gives a key, an optional group, an offset, a kind and, for
 * arrays and texts, a count; bit fields add a shift and width. WriteFields walks the object's
 * keys, sends a key that names a group one level down, finds the entry with FindField and hands it
 * to StoreField, which checks that the field fits the record and dispatches to the text, time,
 * array or number writer. Numbers are range-checked by kind and stored little-endian; the first
 * bad key stops the walk, with its name in the error.
 */
#include "platform/daded/record_fields.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/daded/DaDed.h"
#include "platform/daded/refusal.h"

namespace daded_standin {
namespace {

using K = FieldKind;

// Bits fields are one byte with count 1; several may share a byte, and each write changes only its
// own bits.
constexpr FieldDesc Bits(const char* key, std::uint16_t offset, std::uint8_t shift,
                         std::uint8_t width) {
  return {key, nullptr, offset, K::kBits, 1, shift, width};
}
// In takes the group before the key, the reverse of FieldDesc's member order.
constexpr FieldDesc In(const char* group, const char* key, std::uint16_t offset, FieldKind kind) {
  return {key, group, offset, kind, 1, 0, 0};
}

// Entries need not be in offset order: lookup is by key, and the first entry with a matching key
// and group wins. Bytes 228 to 232 hold many bit fields side by side; CloudSGSerSwitch, for
// instance, takes bits 1 to 4 of byte 230.
constexpr FieldDesc kDeviceInfo[] = {
    Num("HighType", 4, K::kU32),
    Num("LowType", 0, K::kU32),
    Many("DevVer", 8, K::kText, 36),
    Many("DeviceName", 44, K::kText, 36),
    Many("MacAddr", 80, K::kText, 36),
    Num("DeviceID", 116, K::kU32),
    Num("UserSetRight", 120, K::kU32),
    Num("PreviewChannel", 124, K::kU32),
    Num("PlayBackChannel", 128, K::kU32),
    Num("BackupChannel", 132, K::kU32),
    Num("PtzControlChannel", 136, K::kU32),
    Num("UserPreview", 140, K::kU8),
    Num("UserPlayBack", 141, K::kU8),
    Num("UserBackup", 142, K::kU8),
    Num("UserPtzControl", 143, K::kU8),
    Num("UserKey", 160, K::kU32),
    Num("TotalFPS", 164, K::kU16),
    Num("ChannelNum", 166, K::kU8),
    Num("VideoFormat", 167, K::kU8),
    Num("AlarmInNum", 168, K::kU8),
    Num("AlarmOutNum", 169, K::kU8),
    Num("AIAnalyzeCap", 170, K::kU8),
    Num("AIAnalyzeChannels", 171, K::kU8),
    Num("SerialNum", 172, K::kU8),
    Num("ISAdmin", 173, K::kU8),
    Num("AudioNum", 174, K::kU8),
    Num("ResolutioFrameFix", 175, K::kU8),
    Num("PreviewOff", 176, K::kU8),
    Num("VideoCoverNum", 177, K::kU8),
    Num("SupportSpot", 178, K::kU8),
    Num("SubStreamMin", 179, K::kU8),
    Num("SubStreamMax", 180, K::kU8),
    Num("PlatformSupport", 181, K::kU8),
    Num("ChnInfoSize", 182, K::kU16),
    Num("SubStreamRestrict", 184, K::kU8),
    Num("DualtalkShowTag", 185, K::kU8),
    Num("RouterShowTag", 186, K::kU8),
    Num("LANShowTag", 187, K::kU8),
    Num("PlatFormShowTag", 188, K::kU32),
    Many("ProductName", 192, K::kText, 24),
    Num("PlatFormSwitch", 216, K::kU32),
    Num("VideoActivateSwitch", 220, K::kU8),
    Num("MotionMode", 221, K::kU8),
    Num("ResolutionMode", 222, K::kU8),
    Num("HidePhonePage", 223, K::kU8),
    Num("UpgradeType", 224, K::kU8),
    Num("ElecLockFlag", 225, K::kU8),
    Num("TotalFPS_960", 226, K::kU16),
    Bits("WifiStatus", 228, 0, 1),
    Bits("RtspPageEnable", 228, 1, 1),
    Bits("FtpPageFlag", 228, 2, 1),
    Bits("c32PasswordFlag", 228, 3, 1),
    Bits("VelmoDevStatusFlag", 228, 4, 1),
    Bits("FileSystemFlag", 228, 5, 1),
    Bits("DorrikP2pUidFlag", 228, 6, 1),
    Bits("EmailFlagSwitch", 228, 7, 1),
    Bits("EmailScheduleFlag", 229, 0, 1),
    Bits("PtzHiddenFlag", 229, 1, 1),
    Bits("c3GFlagSwitch", 229, 2, 1),
    Bits("c3GFlag", 229, 3, 1),
    Bits("RecordTypeFlag", 229, 4, 1),
    Bits("SystemIDCtrl", 229, 5, 1),
    Bits("FtpPcSendFlag", 229, 6, 1),
    Bits("CloudStorageFlag", 229, 7, 1),
    Bits("AutoMaintenance", 230, 0, 1),
    Bits("CloudSGSerSwitch", 230, 1, 4),
    Bits("ShieldColorSetFlag", 230, 5, 1),
    Bits("IntelligentAnalysis", 230, 6, 1),
    Bits("RemoteUpgradeMode", 230, 7, 1),
    Bits("CloudeSGType", 231, 0, 4),
    Bits("CloudeStorageMode", 231, 4, 1),
    Bits("VBRFlag", 231, 5, 1),
    Bits("RemoteFtpUpgradeSupport", 231, 6, 1),
    Bits("MainStreamMutex", 231, 7, 1),
    Bits("NewAapterQTParamFlag", 232, 0, 1),
    Bits("PtzSupported", 232, 1, 1),
    Bits("PasswordSwitch", 232, 2, 2),
    Bits("NvrFlag", 232, 4, 2),
    Bits("MaintainUserEnabled", 232, 6, 1),
    Num("MaxPOENum", 233, K::kU8),
    Num("UiType", 234, K::kU8),
    Num("ChipNum", 235, K::kU8),
    Num("ProtocolType", 236, K::kU32),
    Num("PageControl", 416, K::kU32),
    Num("PreviewNum", 430, K::kU8),
    Num("AnalogChNum", 245, K::kU8),
    Num("RecordSpeedCtrl", 246, K::kU8),  // the device's own; not in the login reply
    Bits("GetAlarmChns", 247, 2, 1),
    Bits("NewEmailTest", 287, 4, 1),
    Bits("UserNameFlag", 287, 5, 1),
    Bits("eSATAEnabled", 247, 4, 4),
    Num("RemoteSearchLogFlag", 286, K::kU8),
    Bits("hybirdDVRFlag", 244, 0, 4),
    Bits("customProtolFlag", 244, 5, 1),
    Bits("showVersionFlag", 240, 5, 1),
    Bits("CoaxialFlag", 247, 3, 1),
    Num("DefualtStream", 431, K::kU8),
    Num("PageControl2", 432, K::kU32),
    Bits("HkDomeFlag", 287, 1, 1),
    Num("PirAreaMode", 461, K::kU8),
    Many("PreviewChannel_EX", 288, K::kU32Array, 8),
    Many("PlayBackChannel_EX", 320, K::kU32Array, 8),
    Many("BackupChannel_EX", 352, K::kU32Array, 8),
    Many("PtzControlChannel_Ex", 384, K::kU32Array, 8),
    In("FishEye", "isFishEye", 420, K::kU8),
    In("FishEye", "isSupportHard_dec", 421, K::kU8),
    In("FishEye", "curShowMode", 422, K::kU8),
    In("FishEye", "curStreamNum", 423, K::kU8),
    In("FishEye", "fishEyeflag", 424, K::kU8),
    In("autoFocus", "PTZVersion", 452, K::kU8),
    In("autoFocus", "mixZoomPosition", 436, K::kU32),
    In("autoFocus", "maxZoomPosition", 440, K::kU32),
    In("autoFocus", "mixFocusPosition", 444, K::kU32),
    In("autoFocus", "maxFocusPosition", 448, K::kU32),
    Bits("ZeroChFlag", 247, 1, 1),
    Num("ControlBit", 464, K::kU32),
    Num("ControlBit2", 500, K::kU32),
};

// The extension arrays lie end to end: MotionStatusExt's eight words fill 384 to 416, IOStatusExt
// 416 to 448, and RecordAllStatusExt's eight rows of 32 bytes fill 448 to 704, where PIRStatusExt
// starts.
constexpr FieldDesc kStatusReport[] = {
    Num("AlarmTime", 0, K::kTime),
    Num("RecordEnable", 8, K::kU32),
    Num("RecordStatus", 12, K::kU32),
    Num("MotionEnable", 16, K::kU32),
    Num("MotionStatus", 20, K::kU32),
    Many("MotionStatusExt", 384, K::kU32Array, 8),
    Num("IOEnable", 24, K::kU32),
    Num("IOStatus", 28, K::kU32),
    Many("IOStatusExt", 416, K::kU32Array, 8),
    Num("VLossStatus", 32, K::kU32),
    Many("HddStatus", 36, K::kU8Array, 8),
    Many("RecordAllStatus", 300, K::kU8Array, 32),
    Many("RecordAllStatusExt", 448, K::kU8Rows, 8),
    Num("PirEnable", 1408, K::kU32),
    Num("PirStatus", 1412, K::kU32),
    Many("PIRStatusExt", 704, K::kU32Array, 8),
    Many("SmokeStatusExt", 736, K::kU32Array, 8),
    Num("FtpNewVersFlag", 332, K::kU8),
    Num("AudioStatus", 336, K::kU32),
    Num("IntelligentStatus", 372, K::kU32),
    Num("CameraCoverSwitch", 376, K::kU32),
    Num("CameraCoverState", 380, K::kU32),
    Many("PageIntelligentChn", 768, K::kU8Array, 128),
    Many("InputNum", 896, K::kU8Array, 256),
    Many("OutputNum", 1152, K::kU8Array, 256),
    Num("IntelligentChnStatus", 344, K::kU32),
    Many("IntelligentChnStatusExt", 348, K::kU32Array, 6),
    Num("zeroChSwitch", 335, K::kU8),
};

// Most state bytes here are signed, so they accept -128 to 255 (see StoreNumber); CurChnName fills
// 16 to 36.
constexpr FieldDesc kChannelReport[] = {
    Num("DevTypeH", 12, K::kU32),         Num("DevTypeL", 8, K::kU32),
    Many("CurChnName", 16, K::kText, 20), Num("CurChnState", 36, K::kS8),
    Num("RecState", 37, K::kS8),          Num("CurRecType", 38, K::kS8),
    Num("MDState", 39, K::kS8),           Num("IOState", 40, K::kS8),
    Num("VLossState", 41, K::kS8),        Num("HddState", 42, K::kS8),
    Num("MDSchedule", 43, K::kS8),        Num("AlarmSchedule", 44, K::kS8),
    Num("ChannelNum", 45, K::kU8),        Num("IPCDevTypeFlag", 46, K::kU8),
    Num("ProtocolType", 48, K::kU32),     Num("Abilities", 52, K::kU32),
    Num("chnMode", 184, K::kS8),
};

// The bytes a field occupies, used by StoreField's bounds check: a kU32Array of 8 takes 32 bytes
// and a kU8Rows of 8 takes 256.
std::size_t FieldBytes(const FieldDesc& f) {
  switch (f.kind) {
    case K::kU8:
    case K::kS8:
    case K::kBits:
      return 1;
    case K::kU16:
      return 2;
    case K::kU32:
    case K::kS32:
      return 4;
    case K::kText:
    case K::kU8Array:
      return f.count;
    case K::kU32Array:
      return 4u * f.count;
    case K::kU8Rows:
      return 32u * f.count;
    case K::kTime:
      return 8;
  }
  return 0;
}

// Numbers may be written as JSON numbers, booleans or texts ("0x600", "42").
bool ReadNumber(const Json::Value& v, std::int64_t* out) {
  // Booleans become 1 or 0, so true written for a number field stores 1.
  if (v.isBool()) {
    *out = v.asBool() ? 1 : 0;
    return true;
  }
  if (v.isInt64()) {
    *out = v.asInt64();
    return true;
  }
  if (v.isUInt64()) {
    // Unsigned values above the int64 maximum are refused rather than wrapped.
    if (v.asUInt64() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return false;
    }
    *out = static_cast<std::int64_t>(v.asUInt64());
    return true;
  }
  if (!v.isString()) return false;
  const std::string s = v.asString();
  const char* first = s.data();
  const char* last = s.data() + s.size();
  int base = 10;
  // A 0x or 0X prefix followed by at least one character switches to base 16, so "0x600" reads as
  // 1536; "0x" alone stays base 10 and fails on the x.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    first += 2;
    base = 16;
  }
  std::int64_t value = 0;
  auto [ptr, ec] = std::from_chars(first, last, value, base);
  // from_chars takes no leading spaces or plus sign, and ptr != last refuses trailing text, so "42
  // " fails; an empty text fails too.
  if (ec != std::errc() || ptr != last || first == last) return false;
  *out = value;
  return true;
}

// Lowest byte first, whatever the host order: 0x1234 with 2 bytes stores 0x34 then 0x12.
void StoreLittle(std::uint8_t* at, std::uint64_t value, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Sets each kind's accepted range, then stores that many bytes little-endian. Array kinds use
// their element's width, so the same routine serves StoreArray's elements; text and time kinds end
// in the default refusal.
bool StoreNumber(const FieldDesc& f, const Json::Value& v, std::uint8_t* at, std::string* error) {
  std::int64_t n = 0;
  if (!ReadNumber(v, &n)) return Fail(error, std::string("not a number: ") + f.key);
  std::int64_t lo = 0;
  std::int64_t hi = 0;
  std::size_t bytes = 1;
  switch (f.kind) {
    case K::kU8:
      hi = 0xFF;
      break;
    case K::kS8:
      lo = -128;
      hi = 0xFF;  // 255 is accepted as the bit pattern of -1
      break;
    case K::kU16:
      hi = 0xFFFF;
      bytes = 2;
      break;
    case K::kU32:
    case K::kU32Array:
      hi = 0xFFFFFFFFll;
      bytes = 4;
      break;
    case K::kS32:
      lo = std::numeric_limits<std::int32_t>::min();
      // A signed word accepts INT32_MIN up to 0xFFFFFFFF; a negative value keeps its
      // two's-complement low bytes, so -1 stores FF FF FF FF.
      hi = 0xFFFFFFFFll;
      bytes = 4;
      break;
    case K::kU8Array:
    case K::kU8Rows:
      hi = 0xFF;
      break;
    case K::kBits: {
      // A width w allows 0 to 2^w - 1, checked here and not by the shared range test below. With
      // shift 1 and width 4 the mask is 0x1E; writing 5 sets those bits to 0x0A and keeps the
      // byte's other bits.
      hi = (1ll << f.width) - 1;
      if (n < 0 || n > hi) return Fail(error, std::string("out of range: ") + f.key);
      const auto mask = static_cast<std::uint8_t>(hi << f.shift);
      *at = static_cast<std::uint8_t>((*at & ~mask) |
                                      (static_cast<std::uint8_t>(n << f.shift) & mask));
      return true;
    }
    default:
      return Fail(error, std::string("not a number field: ") + f.key);
  }
  if (n < lo || n > hi) return Fail(error, std::string("out of range: ") + f.key);
  StoreLittle(at, static_cast<std::uint64_t>(n), bytes);
  return true;
}

bool StoreTime(const FieldDesc& f, const Json::Value& v, std::uint8_t* at, std::string* error) {
  unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char tail = 0;
  // Exactly six numbers are needed: any character after the seconds fills tail and makes sscanf
  // return 7, which is refused. Only upper limits are checked, so a month or day of 0 passes.
  if (!v.isString() ||
      std::sscanf(v.asCString(), "%u-%u-%u %u:%u:%u%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6 ||
      y > 0xFFFF || mo > 12 || d > 31 || h > 23 || mi > 59 || s > 59) {
    return Fail(error, std::string("time must read \"YYYY-MM-DD HH:MM:SS\": ") + f.key);
  }
  DaDedSdkTime t{};
  t.year = static_cast<std::uint16_t>(y);
  t.month = static_cast<std::uint8_t>(mo);
  t.day = static_cast<std::uint8_t>(d);
  t.hour = static_cast<std::uint8_t>(h);
  t.minute = static_cast<std::uint8_t>(mi);
  t.second = static_cast<std::uint8_t>(s);
  // t starts zeroed; its bytes are copied as the struct lies in memory.
  std::memcpy(at, &t, sizeof t);
  return true;
}

bool StoreArray(const FieldDesc& f, const Json::Value& v, std::uint8_t* at, std::string* error) {
  // Element stride: 4 bytes for words, 32 for a row, 1 otherwise.
  const std::size_t elementBytes = f.kind == K::kU32Array ? 4 : (f.kind == K::kU8Rows ? 32 : 1);
  if (!v.isArray() || v.size() > f.count) {
    return Fail(error, std::string("array of at most ") + std::to_string(f.count) + ": " + f.key);
  }
  // A shorter array writes only its first elements and leaves the rest of the field as it was; the
  // row at index 2 of RecordAllStatusExt starts at 448 + 64 = 512.
  for (Json::ArrayIndex i = 0; i < v.size(); ++i) {
    std::uint8_t* element = at + i * elementBytes;
    if (f.kind == K::kU8Rows) {
      const Json::Value& row = v[i];
      // Each row holds at most 32 byte values, each checked to 0..255 by StoreNumber with the row
      // kind.
      if (!row.isArray() || row.size() > 32)
        return Fail(error, std::string("rows of 32: ") + f.key);
      for (Json::ArrayIndex j = 0; j < row.size(); ++j) {
        if (!StoreNumber(f, row[j], element + j, error)) return false;
      }
    } else if (!StoreNumber(f, v[i], element, error)) {
      return false;
    }
  }
  return true;
}

bool StoreField(const FieldDesc& f, const Json::Value& v, std::span<std::uint8_t> record,
                std::string* error) {
  // Every write is bounded by the record span: a record shorter than 504 bytes makes ControlBit2,
  // at 500, an error instead of a write past its end.
  if (f.offset + FieldBytes(f) > record.size())
    return Fail(error, std::string("field outside record: ") + f.key);
  std::uint8_t* at = record.data() + f.offset;
  switch (f.kind) {
    case K::kText: {
      if (!v.isString()) return Fail(error, std::string("not a text: ") + f.key);
      const std::string s = v.asString();
      if (s.size() > f.count) return Fail(error, std::string("text too long: ") + f.key);
      // Unlike arrays, a text clears its whole field first; a text of exactly count bytes fills it
      // with no terminator, and an empty one leaves it all zero.
      std::memset(at, 0, f.count);
      std::memcpy(at, s.data(), s.size());
      return true;
    }
    case K::kTime:
      return StoreTime(f, v, at, error);
    case K::kU8Array:
    case K::kU32Array:
    case K::kU8Rows:
      return StoreArray(f, v, at, error);
    default:
      return StoreNumber(f, v, at, error);
  }
}

const FieldDesc* FindField(std::span<const FieldDesc> fields, const char* group,
                           const std::string& key) {
  // A linear search in which the group must agree too, either both null or equal strings, so a
  // grouped key such as isFishEye is not found at top level.
  for (const FieldDesc& f : fields) {
    const bool sameGroup =
        (group == nullptr && f.group == nullptr) ||
        (group != nullptr && f.group != nullptr && std::strcmp(group, f.group) == 0);
    if (sameGroup && key == f.key) return &f;
  }
  return nullptr;
}

const char* FindGroup(std::span<const FieldDesc> fields, const std::string& key) {
  for (const FieldDesc& f : fields) {
    // Returns the table's own pointer, which FindField then compares by contents.
    if (f.group != nullptr && key == f.group) return f.group;
  }
  return nullptr;
}

}  // namespace

// Spans over static constant tables, valid for the whole run.
std::span<const FieldDesc> DeviceInfoFields() { return kDeviceInfo; }
std::span<const FieldDesc> StatusReportFields() { return kStatusReport; }
std::span<const FieldDesc> ChannelReportFields() { return kChannelReport; }

bool WriteFields(std::span<const FieldDesc> fields, const Json::Value& object,
                 std::span<std::uint8_t> record, std::string* error) {
  // A null object, such as an absent section, writes nothing and succeeds; any other non-object
  // fails.
  if (object.isNull()) return true;
  if (!object.isObject()) return Fail(error, "expected an object");
  for (const std::string& key : object.getMemberNames()) {
    const Json::Value& value = object[key];
    // A key that names a group is taken as a group before any field check, and its value must be
    // an object whose members are all fields of that group.
    if (const char* group = FindGroup(fields, key)) {
      if (!value.isObject()) return Fail(error, "expected an object: " + key);
      for (const std::string& inner : value.getMemberNames()) {
        const FieldDesc* f = FindField(fields, group, inner);
        if (f == nullptr) return Fail(error, "unknown key: " + key + "." + inner);
        if (!StoreField(*f, value[inner], record, error)) return false;
      }
      continue;
    }
    const FieldDesc* f = FindField(fields, nullptr, key);
    if (f == nullptr) return Fail(error, "unknown key: " + key);
    if (!StoreField(*f, value, record, error)) return false;
  }
  return true;
}

}  // namespace daded_standin
