/*
 * Converts the record configuration between the device's form and a JSON array. The device holds
 * one shared 8-byte block plus a 116-byte record per channel. GetAll queries block and records
 * together, converts each record and then writes the block's four fields into every element, so
 * all elements repeat the same block values. SetAll checks the text against the cached record
 * count, takes the block from one chosen element, applies every element to the records and sends
 * block and records together.
 */
#include "params/channel/rec_config.h"

#include "base/json_read.h"
#include "params/core/page_patterns.h"
#include "params/core/param_json.h"

namespace {

using namespace fields;

constexpr int32_t kRecConfigParamType = 519;

constexpr FieldDesc kRecConfigBlockFields[] = {
    U8("RecordMode", 4),
    U8("PackTime", 5),
    U8("PreRecordTime", 6),
    U8("RedundanceRec", 7),
};
constexpr RecordTable kRecConfigBlock = RecordOf(kRecConfigBlockFields, RecConfig::kBlockSize);

// Eight 12-byte resolution capabilities from 12; 4 to 7, 110 and 112 to 115
// are reserved and go back as received.
constexpr uint32_t kCapsAt = 12;
// Capability k starts at 12 + 12k: the eighth (k = 7) spans 96 to 107, just before "Num" at 108.
constexpr uint32_t kCapStride = 12;
constexpr FieldDesc kRecConfigItemFields[] = {
    U8("ChnCloseOrOpen", 8),
    U8("RecordStreamMode", 9),
    U8("PreRecSwitch", 10),
    U8("RecordAudioEnable", 11),
    U8("FrameRateMin", kCapsAt).Array(8, kCapStride).Items().GetOnly(),
    U8("FrameRateMax", kCapsAt + 1).Array(8, kCapStride).Items().GetOnly(),
    U16("ResolutionWidth", kCapsAt + 4).Array(8, kCapStride).Items().GetOnly(),
    U16("ResolutionHight", kCapsAt + 6).Array(8, kCapStride).Items().GetOnly(),
    U32("BitrateRange", kCapsAt + 8).Array(8, kCapStride).Items().GetOnly(),
    U8("Num", 108).GetOnly(),
    U8("ResolutionIndex", 109),
    U8("OffLineRecSwitch", 111),
};
constexpr RecordTable kRecConfigItem = RecordOf(kRecConfigItemFields, RecConfig::kRecordSize);

}  // namespace

RecConfig::RecConfig() : m_records(kRecordSize) {}

std::string RecConfig::GetAll(bool defaults) {
  m_block.fill(0);
  const ParamValues values = defaults ? ParamValues::kFactoryDefaults : ParamValues::kCurrent;
  if (!QueryParamRecords(LoginHandle(), kRecConfigParamType, m_records, m_block, values)) {
    // Cleared again after a failure so no partly delivered block or records stay cached for a
    // later set.
    m_block.fill(0);
    m_records.Clear();
    return "err";
  }
  Json::Value all;
  if (!RecordsToJsonArray(kRecConfigItem, m_records, {}, all)) return "err";
  for (Json::Value& element : all) {
    // The block fields are added after the record fields, into each element.
    if (!FieldsToJson(kRecConfigBlock, m_block, element)) return "err";
  }
  return WriteParamJson(all);
}

int RecConfig::SetAll(const ParamText& text) {
  SetPlan plan = CheckSetText(text, m_records.Count(), NullTextRule::kAnyNull);
  // Without elements there is no element to take the block from.
  if (plan.action != SetAction::kApply) return 0;
  uint32_t blockFrom = 0;
  const Json::Value& chosen = JsonMember(plan.elements[0], "curCh");
  // "curCh" must read as an unsigned number; with four elements, curCh 2 takes the block from
  // elements[2], while curCh 4 is refused on the next line.
  if (!ReadFieldNumber(chosen, FieldRead::kAsUInt, blockFrom)) return 0;
  if (blockFrom >= plan.elements.size()) return 0;
  // Edited on a copy, so a refused block conversion leaves m_block as the last get left it.
  std::array<uint8_t, kBlockSize> block = m_block;
  if (!JsonToFields(kRecConfigBlock, plan.elements[static_cast<Json::ArrayIndex>(blockFrom)],
                    block)) {
    return 0;
  }
  if (!ApplyJsonArray(kRecConfigItem, plan.elements, m_records)) return 0;
  // The block is committed only after the elements were applied to the records.
  m_block = block;
  return SetParamRecords(LoginHandle(), kRecConfigParamType, m_block, &m_records) ? 1 : 0;
}
