#include "params/system/sys_param_dst.h"

#include <span>

#include "base/le_bytes.h"

namespace {

using namespace fields;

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
constexpr FieldDesc kFields[] = {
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
constexpr RecordTable kRecord = StructOf(kFields, SysParamDst::kRecordSize);

}  // namespace

SysParamDst::SysParamDst() : BlockPageBase(kPageCode, kRecord) {}
