#include "params/system/net_filter.h"

#include <algorithm>

#include "base/json_read.h"
#include "base/le_bytes.h"

namespace {

using namespace fields;

// Offsets within the rows part (record offset 4: the row count, the rows,
// the row types).
constexpr uint32_t kRowsAt = 4;
constexpr uint32_t kRowBytes = 16;
constexpr uint32_t kAddressBytes = 8;
constexpr uint32_t kTypesAt = kRowsAt + NetFilter::kMaxRows * kRowBytes;
constexpr uint32_t kRowsPartSize = kTypesAt + NetFilter::kMaxRows;

void RowsToJson(const FieldDesc&, std::span<const uint8_t> bytes, Json::Value& object,
                const FieldContext&) {
  // The count as the device sent it; only the rows the record holds are listed.
  const auto rowNum = static_cast<int32_t>(LoadLe32(bytes.data()));
  object["RowNum"] = rowNum;
  Json::Value rows(Json::arrayValue);
  const uint32_t listed = rowNum <= 0 ? 0 : std::min<uint32_t>(rowNum, NetFilter::kMaxRows);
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
  if (count > NetFilter::kMaxRows) return false;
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
constexpr FieldDesc kFields[] = {
    Custom("RowsData", 4, kRowsPartSize, kRows),
    U8("FilterEnable", 280).Read(FieldRead::kAsUInt),
    U8("FilterMode", 281).Read(FieldRead::kAsUInt),
};
constexpr RecordTable kRecord = RecordOf(kFields, NetFilter::kRecordSize);

}  // namespace

NetFilter::NetFilter() : BlockPageBase(kPageCode, kRecord, DefaultsRule::kIgnore) {}
