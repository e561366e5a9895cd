/*
 * Runs a page whose device records are one shared block plus a list of per-channel items, both
 * queried and sent under one parameter type. GetAll answers an array whose element i holds "ch":
 * i, the block's fields and item i's fields. SetAll takes such an array back, rebuilds the block
 * from the element that element 0's "curCh" selects, applies the elements onto the cached items,
 * and sends the block and items together. A set needs the items of a successful get.
 */
#include "params/system/birko_clo_sto.h"

#include "base/record_fields.h"
#include "params/core/list_page.h"
#include "params/core/param_calls.h"
#include "params/core/param_json.h"
#include "platform/sys/diag_log.h"

namespace {

using namespace fields;

constexpr int32_t kBirkoCloStoParamType = 805;

constexpr FieldDesc kBirkoCloStoBlockFields[] = {
    U8("CloudType", 4).Read(FieldRead::kAsUInt),
    Text("Dropboxtoken", 5, 128),
    U8("cloudEnable", 133).Read(FieldRead::kAsUInt),
    U8("HttpsEnable", 134).GetOnly(),
    U8("SupportVideo", 135).GetOnly(),
    U8("MaxChnRecNum", 136).GetOnly(),
    U32("ChnRecordEnable", 164).Array(8).Read(FieldRead::kLow32OfReal),
};
constexpr RecordTable kBirkoCloStoBlock =
    RecordOf(kBirkoCloStoBlockFields, BirkoCloSto::kBlockSize);

constexpr FieldDesc kBirkoCloStoItemFields[] = {
    U32("ChannelMask", 4).Array(8).Read(FieldRead::kLow32OfReal),
    Text("DriveName", 36, 64),
    U8("MotionEnable", 100).Read(FieldRead::kAsUInt),
    U8("VideoBKFormat", 101).Read(FieldRead::kAsUInt),
    U8("StreamType", 102).Read(FieldRead::kAsUInt),
    U8("RecordTime", 103).Read(FieldRead::kAsUInt),
    U8("MotionRecordEnable", 104).Read(FieldRead::kAsUInt),
    U8("IoAlamRecordEnable", 105).Read(FieldRead::kAsUInt),
    U8("PirRecordEnable", 106).Read(FieldRead::kAsUInt),
    U8("IntelRecordEnable", 107).Read(FieldRead::kAsUInt),
};
constexpr RecordTable kBirkoCloStoItem = RecordOf(kBirkoCloStoItemFields, BirkoCloSto::kItemSize);

}  // namespace

BirkoCloSto::BirkoCloSto() : m_items(kItemSize) {}

bool BirkoCloSto::RecordToJson(size_t index) {
  // Reset to a fresh object for each record so no key of the previous one remains; the block's
  // fields repeat in every element.
  m_scratch = Json::Value(Json::objectValue);
  m_scratch["ch"] = static_cast<Json::Int>(index);
  return FieldsToJson(kBirkoCloStoBlock, m_block, m_scratch) &&
         FieldsToJson(kBirkoCloStoItem, m_items.At(index), m_scratch);
}

std::string BirkoCloSto::GetAll(bool defaults) {
  m_block.fill(0);
  const ParamValues values = defaults ? ParamValues::kFactoryDefaults : ParamValues::kCurrent;
  if (!QueryParamRecords(LoginHandle(), kBirkoCloStoParamType, m_items, m_block, values)) {
    m_items.Clear();  // a part-delivered list is no base for a set
    return "err";
  }
  try {
    Json::Value all(Json::arrayValue);
    for (size_t i = 0; i < m_items.Count(); ++i) {
      if (!RecordToJson(i)) return "err";
      all.append(m_scratch);
    }
    return WriteParamJson(all);
  } catch (...) {
    kyplat::LogCaught("cloud-storage");
    return "err";
  }
}

int BirkoCloSto::SetAll(const ParamText& text) {
  Json::Value elements;
  // Refused when no items are cached, when ParseSetText refuses the text, or when the result is
  // not an array, is empty or has more elements than cached items. With 8 items cached, 9 elements
  // give 0.
  if (m_items.Empty() || !ParseSetText(text, NullTextRule::kAnyNull, elements) ||
      !elements.isArray() || elements.size() == 0 || elements.size() > m_items.Count()) {
    return 0;
  }
  // The block comes from the element that element 0's "curCh" names; every
  // conversion is checked before the block or an item changes.
  uint32_t bits = 0;
  // curCh is read as an int: with 3 elements, curCh 2 selects elements[2], while -1 or 3 refuse
  // the set.
  if (!ReadFieldNumber(JsonMember(elements[0], "curCh"), FieldRead::kAsInt, bits)) return 0;
  const int32_t current = static_cast<int32_t>(bits);
  if (current < 0 || static_cast<uint32_t>(current) >= elements.size()) return 0;
  // The block converts into a copy, so a refused conversion leaves m_block as the last get left
  // it.
  std::array<uint8_t, kBlockSize> block = m_block;
  if (!JsonToFields(kBirkoCloStoBlock, elements[static_cast<Json::ArrayIndex>(current)], block))
    return 0;
  if (!ApplyJsonArray(kBirkoCloStoItem, elements, m_items)) return 0;
  m_block = block;
  // m_block keeps the new values even when the send fails.
  return SetParamRecords(LoginHandle(), kBirkoCloStoParamType, m_block, &m_items) ? 1 : 0;
}
