// Fixed-layout device records turned into JSON by tables of field
// descriptions: one description per key (offset, width, kind, bits) and one
// converter, so a record's JSON form reads like its layout table.
#pragma once

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

enum class RecordFieldKind : uint8_t {
  kU8,
  kS8,
  kU16,
  kU32,
  kS32,
  kBits,      // bits [shift, shift + width) of one byte, shifted down
  kText,      // count bytes, up to the first zero byte
  kU8Array,   // count bytes, then zeros up to total elements
  kU32Array,  // count words
  kU8Rows,    // count arrays of 32 bytes
  kTime,      // SdkTime as "%04d-%02d-%02d-%02d-%02d-%02d"
};

struct RecordField {
  const char* key;
  const char* group;  // nested object that holds the key, or null
  uint16_t offset;
  RecordFieldKind kind;
  uint16_t count = 1;
  uint8_t shift = 0;
  uint8_t width = 0;
  uint16_t total = 0;  // kU8Array: elements written (0 = count)
};

namespace record_field {

constexpr RecordField Num(const char* key, uint16_t offset, RecordFieldKind kind) {
  return {key, nullptr, offset, kind};
}
constexpr RecordField Bits(const char* key, uint16_t offset, uint8_t shift, uint8_t width) {
  return {key, nullptr, offset, RecordFieldKind::kBits, 1, shift, width};
}
constexpr RecordField Many(const char* key, uint16_t offset, RecordFieldKind kind, uint16_t count,
                           uint16_t total = 0) {
  return {key, nullptr, offset, kind, count, 0, 0, total};
}
constexpr RecordField In(const char* group, const char* key, uint16_t offset,
                         RecordFieldKind kind) {
  return {key, group, offset, kind};
}

constexpr size_t Bytes(const RecordField& f) {
  switch (f.kind) {
    case RecordFieldKind::kU8:
    case RecordFieldKind::kS8:
    case RecordFieldKind::kBits:
      return 1;
    case RecordFieldKind::kU16:
      return 2;
    case RecordFieldKind::kU32:
    case RecordFieldKind::kS32:
      return 4;
    case RecordFieldKind::kText:
    case RecordFieldKind::kU8Array:
      return f.count;
    case RecordFieldKind::kU32Array:
      return 4u * f.count;
    case RecordFieldKind::kU8Rows:
      return 32u * f.count;
    case RecordFieldKind::kTime:
      return 8;
  }
  return 0;
}

// For static_assert: every field lies inside a record of that size and every
// bit field inside its byte.
template <size_t N>
constexpr bool FitRecord(const RecordField (&fields)[N], size_t recordSize) {
  for (const RecordField& f : fields) {
    if (f.offset + Bytes(f) > recordSize) return false;
    if (f.kind == RecordFieldKind::kBits && (f.width == 0 || f.shift + f.width > 8)) return false;
  }
  return true;
}

}  // namespace record_field

// Fills out (made an object) with every field, in table order; a field that
// would reach past the record's end is skipped.
void RecordFieldsToJson(std::span<const RecordField> fields, std::span<const uint8_t> record,
                        Json::Value* out);

// Little-endian reads; a read past the span's end gives 0.
uint32_t ReadRecordU32(std::span<const uint8_t> record, size_t offset);
uint8_t ReadRecordU8(std::span<const uint8_t> record, size_t offset);
// The bytes up to the first zero byte, never past width or the span's end.
std::string ReadRecordText(std::span<const uint8_t> record, size_t offset, size_t width);
// "%04d-%02d-%02d-%02d-%02d-%02d" of the SdkTime at offset.
std::string SdkTimeText(std::span<const uint8_t> record, size_t offset);
