#include "params/alarm/alarm_ptz.h"

#include <algorithm>

#include "base/record_text.h"
#include "params/core/page_patterns.h"
#include "params/core/param_json.h"

namespace {

using namespace fields;

// Numbers are read as unsigned ones; absent keys and entries write 0. 4 to 7
// and 13 to 15 are reserved and sent back as they came.
constexpr FieldDesc kAlarmPtzItemFields[] = {
    U8("ChnSwitch", 8).Read(FieldRead::kAsUInt),
    U8("MotionLinkage", 9).Read(FieldRead::kAsUInt),
    U8("IOLinkage", 10).Read(FieldRead::kAsUInt),
    U8("PIRLinkage", 11).Read(FieldRead::kAsUInt),
    U8("IntelliLinkage", 12).Read(FieldRead::kAsUInt),
    U8("AlarmLinkagePtzChn", 16).Array(32).Read(FieldRead::kAsUInt),
    U8("LinkagePtzPointIndex", 48).Array(32).Read(FieldRead::kAsUInt),
    U8("AlarmLinkPtzEnable", 80).Array(32).Read(FieldRead::kAsUInt),
};
constexpr RecordTable kAlarmPtzItem = RecordOf(kAlarmPtzItemFields, AlarmPtz::kItemSize);
// A set sends the items only: the page text is the "AllChData" array.
constexpr ListPageLayout kAlarmPtzLayout{AlarmPtz::kPageCode, kAlarmPtzItem,
                                         NullTextRule::kExactNullOnly};

// 256 rows of 256 bytes after an 8-byte header that is not read.
constexpr FieldDesc kAlarmPtzBlockFields[] = {U8("NoChData", 8).Array(256).Rows(256).GetOnly()};
constexpr RecordTable kAlarmPtzBlock = StructOf(kAlarmPtzBlockFields, AlarmPtz::kBlockSize);

}  // namespace

AlarmPtz::AlarmPtz() : m_block(kBlockSize), m_items(kItemSize) {}

std::string AlarmPtz::GetAll(bool defaults) {
  std::fill(m_block.begin(), m_block.end(), uint8_t{0});
  const ParamValues values = defaults ? ParamValues::kFactoryDefaults : ParamValues::kCurrent;
  if (!QueryParamRecords(LoginHandle(), kPageCode, m_items, m_block, values)) return "err";
  // Written straight as text: the block alone is 65,536 numbers, too many
  // for a tree of values on every get. Keys in the writer's order.
  std::string text = R"({"AllChData":)";
  if (!RecordsToJsonText(kAlarmPtzItem, m_items, {}, true, text)) return "err";
  text.pop_back();    // the array's line feed
  std::string block;  // {"NoChData":[...]}
  if (!FieldsToJsonText(kAlarmPtzBlock, m_block, {}, block) || block.size() < 2) return "err";
  text += ',';
  text.append(block, 1);
  text += '\n';
  return text;
}

int AlarmPtz::SetAll(const ParamText& text) {
  return ListSetAll(LoginHandle(), kAlarmPtzLayout, m_items, text);
}
