// Field tables of the device records that a profile describes by JSON keys
// (the same keys under which the control later shows them to the page).
// The simulated library keeps tables of its own on purpose, apart from the
// control's record toolkit (base/record_fields.h): it stands for the maker's
// separate library, and tests that compare the two catch layout mistakes on
// either side. So do param_records and param_store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include <json/value.h>

namespace daded_standin {

enum class FieldKind : std::uint8_t {
  kU8,
  kS8,
  kU16,
  kU32,
  kS32,
  kBits,      // bit field inside one byte: shift, width
  kText,      // fixed-width text: count bytes, no terminator needed
  kU8Array,   // count bytes
  kU32Array,  // count words
  kU8Rows,    // count rows of 32 bytes
  kTime,      // DaDedSdkTime, JSON text "YYYY-MM-DD HH:MM:SS"
};

struct FieldDesc {
  const char* key;
  const char* group;  // nested JSON object holding the key, or null
  std::uint16_t offset;
  FieldKind kind;
  std::uint16_t count;
  std::uint8_t shift;
  std::uint8_t width;
};

// A field of one number, and one of `count` elements.
constexpr FieldDesc Num(const char* key, std::uint16_t offset, FieldKind kind) {
  return {key, nullptr, offset, kind, 1, 0, 0};
}
constexpr FieldDesc Many(const char* key, std::uint16_t offset, FieldKind kind,
                         std::uint16_t count) {
  return {key, nullptr, offset, kind, count, 0, 0};
}

std::span<const FieldDesc> DeviceInfoFields();
std::span<const FieldDesc> StatusReportFields();
std::span<const FieldDesc> ChannelReportFields();

// Stores every key of the object into the record. Unknown keys, values of the
// wrong type and numbers that do not fit their field are errors; the record
// may then be partly written.
bool WriteFields(std::span<const FieldDesc> fields, const Json::Value& object,
                 std::span<std::uint8_t> record, std::string* error);

}  // namespace daded_standin
