/*
 * Turns fixed-layout byte records into JSON by walking a table of field descriptions: FieldValue
 * decodes each field by its kind and Target places it under its key, or under a nested group
 * object. Every byte read goes through ReadLittle, which builds little-endian values and gives 0
 * for any read past the span's end. RecordFieldsToJson checks each field's whole extent from
 * record_field::Bytes before decoding it.
 */
#include "base/record_json.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

uint64_t ReadLittle(std::span<const uint8_t> record, size_t offset, size_t bytes) {
  // Offset is tested first so that record.size() - offset cannot wrap; with size 10, offset 8 and
  // 4 bytes, 4 > 2 gives 0.
  if (offset > record.size() || bytes > record.size() - offset) return 0;
  uint64_t value = 0;
  // Byte i lands at bits 8*i, so bytes 0x34, 0x12 read as 0x1234.
  for (size_t i = 0; i < bytes; ++i) value |= uint64_t{record[offset + i]} << (8 * i);
  return value;
}

Json::Value& Target(Json::Value* out, const RecordField& f) {
  // operator[] creates the group object and the key when they are missing.
  return f.group ? (*out)[f.group][f.key] : (*out)[f.key];
}

Json::Value FieldValue(const RecordField& f, std::span<const uint8_t> record) {
  using K = RecordFieldKind;
  const size_t at = f.offset;
  switch (f.kind) {
    case K::kU8:
    case K::kU16:
    case K::kU32:
      return Json::Value(static_cast<Json::UInt>(ReadLittle(record, at, record_field::Bytes(f))));
    case K::kS8:
      // The cast through int8_t sign-extends, so byte 0xFF gives -1.
      return Json::Value(static_cast<Json::Int>(static_cast<int8_t>(ReadLittle(record, at, 1))));
    case K::kS32:
      return Json::Value(static_cast<Json::Int>(static_cast<int32_t>(ReadLittle(record, at, 4))));
    case K::kBits: {
      // Shift 2 and width 3 on byte 0xB4: 0xB4 >> 2 is 45, and 45 & 7 is 5.
      const unsigned mask = (1u << f.width) - 1u;
      return Json::Value(static_cast<Json::UInt>((ReadLittle(record, at, 1) >> f.shift) & mask));
    }
    case K::kText:
      return Json::Value(ReadRecordText(record, at, f.count));
    case K::kTime:
      return Json::Value(SdkTimeText(record, at));
    case K::kU8Array: {
      Json::Value list(Json::arrayValue);
      // With count 3 and total 5, three record bytes are followed by two zeros; only count bytes
      // are checked against the record size.
      const size_t total = f.total ? f.total : f.count;
      for (size_t k = 0; k < total; ++k) {
        list.append(static_cast<Json::UInt>(k < f.count ? ReadLittle(record, at + k, 1) : 0));
      }
      return list;
    }
    case K::kU32Array: {
      Json::Value list(Json::arrayValue);
      for (size_t k = 0; k < f.count; ++k) {
        list.append(static_cast<Json::UInt>(ReadLittle(record, at + 4 * k, 4)));
      }
      return list;
    }
    case K::kU8Rows: {
      Json::Value rows(Json::arrayValue);
      for (size_t r = 0; r < f.count; ++r) {
        Json::Value row(Json::arrayValue);
        // Row r covers bytes at + 32r through at + 32r + 31.
        for (size_t k = 0; k < 32; ++k) {
          row.append(static_cast<Json::UInt>(ReadLittle(record, at + 32 * r + k, 1)));
        }
        rows.append(std::move(row));
      }
      return rows;
    }
  }
  return Json::Value();
}

}  // namespace

void RecordFieldsToJson(std::span<const RecordField> fields, std::span<const uint8_t> record,
                        Json::Value* out) {
  // An existing object keeps its other members; fields only overwrite their own keys.
  if (!out->isObject()) *out = Json::Value(Json::objectValue);
  for (const RecordField& f : fields) {
    // A skipped field leaves any earlier value at its key untouched.
    if (f.offset + record_field::Bytes(f) > record.size()) continue;
    Target(out, f) = FieldValue(f, record);
  }
}

uint32_t ReadRecordU32(std::span<const uint8_t> record, size_t offset) {
  return static_cast<uint32_t>(ReadLittle(record, offset, 4));
}

uint8_t ReadRecordU8(std::span<const uint8_t> record, size_t offset) {
  return static_cast<uint8_t>(ReadLittle(record, offset, 1));
}

std::string ReadRecordText(std::span<const uint8_t> record, size_t offset, size_t width) {
  if (offset >= record.size()) return std::string();
  const size_t limit = std::min(width, record.size() - offset);
  const auto* begin = reinterpret_cast<const char*>(record.data() + offset);
  const void* zero = std::memchr(begin, 0, limit);
  // Without a zero byte, all limit bytes are kept.
  return std::string(begin, zero ? static_cast<const char*>(zero) - begin : limit);
}

std::string SdkTimeText(std::span<const uint8_t> record, size_t offset) {
  char text[40];
  // The year comes from two bytes and the rest from single bytes, so each value is at most 65535
  // or 255 and the text fits in 40 chars.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d-%02d-%02d-%02d",
                static_cast<int>(ReadLittle(record, offset, 2)),
                static_cast<int>(ReadLittle(record, offset + 2, 1)),
                static_cast<int>(ReadLittle(record, offset + 3, 1)),
                static_cast<int>(ReadLittle(record, offset + 4, 1)),
                static_cast<int>(ReadLittle(record, offset + 5, 1)),
                static_cast<int>(ReadLittle(record, offset + 6, 1)));
  return text;
}
