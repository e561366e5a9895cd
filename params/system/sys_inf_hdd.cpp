/*
 * Shows the disk settings of type 503 as a JSON array with one object per disk. Each object joins
 * the shared settings block with that disk's status record. Only the block's switches, taken from
 * the first element, are written back. GetAll resets the block and the disk list, queries both,
 * and marks the cache loaded only when every element converts. SetAll needs that mark and sends
 * the block alone.
 */
#include "params/system/sys_inf_hdd.h"

#include <algorithm>

#include "base/le_bytes.h"
#include "base/record_fields.h"
#include "params/core/list_page.h"
#include "params/core/param_calls.h"
#include "params/core/param_json.h"

namespace {

using namespace fields;

// Capacities are shown in units of 1024, cut to 32 bits.
void SizeInKToJson(const FieldDesc& desc, std::span<const uint8_t> bytes, Json::Value& object,
                   const FieldContext&) {
  // Eight little-endian bytes; shifting right by 10 divides by 1024, and the cast keeps the low 32
  // bits. A size of 2^42 bytes gives 2^32, which the cast turns into 0.
  const uint64_t value = LoadLe32(bytes.data()) | (uint64_t{LoadLe32(bytes.data() + 4)} << 32);
  object[desc.key] = Json::UInt(static_cast<uint32_t>(value >> 10));
}
constexpr CustomField kSizeInK{SizeInKToJson, nullptr};

// Offset 6 and 8 on are reserved; "RecordState" is never written.
constexpr FieldDesc kSysInfHddBlockFields[] = {
    U8("OverWrite", 4),
    U8("RecordState", 5).GetOnly(),
    U8("ESataRecEnable", 7),
};
constexpr RecordTable kSysInfHddBlock = RecordOf(kSysInfHddBlockFields, SysInfHdd::kBlockSize);

// Disk records are only shown.
constexpr FieldDesc kSysInfHddDiskFields[] = {
    U32("HddState", 8),
    Custom("HddTotalSize", 16, 8, kSizeInK),
    Custom("HddFreeSize", 24, 8, kSizeInK),
    U32("HddFreeRecord", 32),
    U8("HddType", 40),
    U8("HddNo", 41),
    U8("HddFreeRecord_Min", 42),
};
constexpr RecordTable kSysInfHddDisk = StructOf(kSysInfHddDiskFields, SysInfHdd::kDiskRecordSize);

}  // namespace

SysInfHdd::SysInfHdd() : m_block(kBlockSize, 0), m_disks(kDiskRecordSize) {}

std::string SysInfHdd::GetAll(bool defaults) {
  m_loaded = false;
  m_disks.Clear();
  std::fill(m_block.begin(), m_block.end(), uint8_t{0});
  StoreLe32(m_block.data(), kBlockSize);
  const ParamValues values = defaults ? ParamValues::kFactoryDefaults : ParamValues::kCurrent;
  // One query fills the disk list and the shared block.
  if (!QueryParamRecords(LoginHandle(), static_cast<int32_t>(kPageCode), m_disks, m_block,
                         values)) {
    m_disks.Clear();
    std::fill(m_block.begin(), m_block.end(), uint8_t{0});
    StoreLe32(m_block.data(), kBlockSize);
    return "err";
  }
  Json::Value array(Json::arrayValue);
  // With no disks the answer is an empty array, yet m_loaded still becomes true.
  for (size_t i = 0; i < m_disks.Count(); ++i) {
    Json::Value object(Json::objectValue);
    if (!FieldsToJson(kSysInfHddBlock, m_block, object) ||
        !FieldsToJson(kSysInfHddDisk, m_disks.At(i), object)) {
      return "err";
    }
    array.append(std::move(object));
  }
  m_loaded = true;
  return WriteParamJson(array);
}

int SysInfHdd::SetAll(const ParamText& text) {
  Json::Value value;
  if (!m_loaded || !ParseSetText(text, NullTextRule::kAnyNull, value) || !value.isArray() ||
      value.empty()) {
    return 0;
  }
  // Only the first element counts; the table writes the size word.
  if (!JsonToFields(kSysInfHddBlock, value[0u], m_block)) return 0;
  // Only the block is passed; the disk records are not sent.
  return SetParamRecords(LoginHandle(), static_cast<int32_t>(kPageCode), m_block, nullptr) ? 1 : 0;
}
