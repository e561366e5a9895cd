/*
 * Maps the mobile stream encoding page onto one of two device record layouts. The 572 layout is
 * the common encoding fields at offset 0 plus two extra bytes. The 704 layout places the same
 * fields 20 bytes in and adds a get-only resolution, a picture rectangle and an area switch.
 * GetAll chooses the layout from the device info, remembers the choice in m_areaRecord and fills
 * the matching record list; SetAll writes through that list with the layout of the last get.
 */
#include "params/channel/mobile_encode.h"

#include "base/device_connection.h"
#include "params/channel/encode_fields.h"
#include "params/core/page_patterns.h"
#include "params/core/param_json.h"

namespace {

using namespace fields;

// Offsets are relative to base, so the same pair serves both layouts: with base 20, VideoSwitch
// lands at 136 and AudioEncType at 137.
constexpr std::array<FieldDesc, 2> MobileExtras(uint32_t base) {
  return {U8("AudioEncType", base + 117), U8("VideoSwitch", base + 116)};
}

constexpr auto kMobileEncodeFields =
    JoinFields(encode_fields::CommonEncodeFields(0), MobileExtras(0));
constexpr RecordTable kMobileEncodeRecord =
    RecordOf(kMobileEncodeFields, encode_fields::kEncodeRecordSize);
constexpr ListPageLayout kMobileEncodeLayout{.type = MobileEncode::kPageCode,
                                             .table = kMobileEncodeRecord,
                                             .nullRule = NullTextRule::kAnyNull};

// Negative members are refused: they are read as unsigned.
constexpr FieldDesc kMobileEncodeRectFields[] = {
    U16("x", 0).Read(FieldRead::kAsUInt),
    U16("y", 2).Read(FieldRead::kAsUInt),
    U16("w", 4).Read(FieldRead::kAsUInt),
    U16("h", 6).Read(FieldRead::kAsUInt),
};
constexpr RecordTable kMobileEncodeRect = StructOf(kMobileEncodeRectFields, 8);

// The encoding record lies at 20 (its own size word is left as received);
// 4 to 7 and 153 to 159 are reserved.
constexpr auto kAreaFields = JoinFields(
    JoinFields(encode_fields::CommonEncodeFields(20), MobileExtras(20)),
    std::array<FieldDesc, 4>{U16("res_w", 8).GetOnly(), U16("res_h", 10).GetOnly(),
                             Object("rect", 12, kMobileEncodeRect), U8("areaSwitch", 152)});
constexpr RecordTable kAreaRecord = RecordOf(kAreaFields, MobileEncode::kAreaRecordSize);
constexpr ListPageLayout kAreaLayout{.type = MobileEncode::kAreaType,
                                     .table = kAreaRecord,
                                     .nullRule = NullTextRule::kAnyNull,
                                     .defaults = DefaultsRule::kIgnore};

}  // namespace

MobileEncode::MobileEncode()
    : m_records(encode_fields::kEncodeRecordSize), m_areaRecords(kAreaRecordSize) {}

std::string MobileEncode::GetAll(bool defaults) {
  DeviceInfoRecord info{};
  // Without a connection, info stays zeroed: pageControl 0 selects type 572 and "TvSystem" reads
  // 0. With pageControl 0x14, bit 0x10 is set and type 704 is used.
  if (const CDeviceConnection* connection = Connection()) info = connection->DeviceInfo();
  m_areaRecord = (info.pageControl & kPageControlAreaBit) != 0 ? 1 : 0;
  const ListPageLayout& layout = m_areaRecord != 0 ? kAreaLayout : kMobileEncodeLayout;
  RecordList& records = m_areaRecord != 0 ? m_areaRecords : m_records;

  // The 704 layout says kIgnore, so under it a defaults request still queries the current values.
  const bool askDefaults = defaults && layout.defaults == DefaultsRule::kHonour;
  if (!QueryParamRecords(LoginHandle(), layout.type, records, {},
                         askDefaults ? ParamValues::kFactoryDefaults : ParamValues::kCurrent)) {
    return "err";
  }
  Json::Value all;
  if (!RecordsToJsonArray(layout.table, records, {}, all)) return "err";
  // "TvSystem" is not part of either record; each element gets the device's video format after
  // conversion.
  for (Json::Value& element : all) element["TvSystem"] = static_cast<Json::Int>(info.videoFormat);
  return WriteParamJson(all);
}

int MobileEncode::SetAll(const ParamText& text) {
  // Before any get, m_areaRecord is 0, so the 572 layout and its list are used.
  if (m_areaRecord != 0) return ListSetAll(LoginHandle(), kAreaLayout, m_areaRecords, text);
  return ListSetAll(LoginHandle(), kMobileEncodeLayout, m_records, text);
}
