// The one toolkit of device records: a record is described as a constant
// table of fields, and one converter turns the record into its JSON object
// (get) and applies a JSON object to it (set). The device reports and the
// login reply (base/) and every parameter page (params/) use it; the text
// writer (record_text.h) and the direct reader (record_reader.h) give the
// same results without a tree. A record is described like this:
//
//   namespace {
//   using namespace fields;
//   constexpr auto IsRectArea = ByteInRange<52, 200, 202>;  // or a function of the page's
//   constexpr FieldDesc kRectFields[] = {I16("x", 0), I16("y", 2), I16("w", 4), I16("h", 6)};
//   constexpr RecordTable kRect = StructOf(kRectFields, 8);
//   constexpr FieldDesc kMotionFields[] = {
//       U8("Sensitivity", 8),  // absent or null writes 0 (the table's rule)
//       U32("RecordChannel", 12).Read(FieldRead::kLow32OfReal),
//       U8("RegionSetting", 20).Array(32).Read(FieldRead::kAsUInt).KeepAbsent(),
//       U8("MbRow", 52).GetOnly(),
//       U8("AlarmOutManager", 56).Array(16).CountFrom(kAlarmOutSlot).OmitEmpty(),
//       Object("Rect", 76, kRect).Array(4).SetIf(IsRectArea),
//   };
//   constexpr RecordTable kMotion = RecordOf(kMotionFields, 440);  // a field past 440 fails the
//   build }  // namespace
//
//   get: FieldContext ctx; ctx.counts[kAlarmOutSlot] = alarmOutputs;
//        Json::Value object; if (!FieldsToJson(kMotion, record, object, ctx)) return "err";
//   set: if (!JsonToFields(kMotion, object, record, ctx)) return 0;
//
// Set rules: the whole object is checked and applied to a copy; the record
// changes only when every field converted. Texts are zero-filled and cut at the
// field; arrays never go past their element count, whatever the page or a
// run-time count says. Nothing throws out of the converter. Custom hooks
// (CustomField) and schedule layouts must be constexpr objects defined before
// the table, as the table is checked at compile time. Parts shared through a
// header need internal linkage (an anonymous namespace): the address of an
// inline variable is no constant under the sanitizer builds.
#pragma once

#include "base/json_read.h"
#include "base/week_schedule.h"
#include "base/with_member.h"

#include <json/value.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

enum class FieldKind : uint8_t {
  kU8,
  kU16,
  kU32,  // get: JSON int (u32: unsigned)
  kI8,
  kI16,
  kI32,       // get: JSON int
  kText,      // fixed-size byte text
  kBits,      // bits under a mask of a u8, u16 or u32 (get: int, u32 storage unsigned)
  kObject,    // a nested JSON object described by a sub-table
  kSchedule,  // a week-schedule slot table with its kinds (no key of its own)
  kCustom,    // a read/write pair of the page's own
};

enum class FieldAccess : uint8_t {
  kGetSet,
  kGetOnly,  // answered by a get, ignored by a set
  kSetOnly,  // read by a set, not answered by a get
};

// What a set does when the key is absent or null (also: array entries beyond
// the page's array).
enum class FieldAbsent : uint8_t {
  kTableRule,  // as the table says
  kWriteZero,  // writes 0 / the empty text
  kKeep,       // leaves the field as cached
};

enum class ArrayForm : uint8_t {
  kPlain,  // [1, 2, 3]
  kItem,   // [{"item": 1}, {"item": 2}]
};

constexpr int kFieldCountSlots = 4;

// Run-time inputs of one conversion.
struct FieldContext {
  // Element counts taken from elsewhere (a device's alarm-output count...),
  // addressed by FieldDesc::CountFrom; clamped to the field's own count.
  std::array<uint32_t, kFieldCountSlots> counts{};
  // For conditions and custom hooks (usually the page).
  const void* page = nullptr;
};

struct FieldDesc;
struct RecordTable;

// Decides whether a field takes part. On a set it sees the record as edited so
// far (fields earlier in the table already written).
using FieldCondition = bool (*)(std::span<const uint8_t> record, const FieldContext& ctx);

// Ready-made conditions on one byte of the record (a mode or layout byte),
// e.g. .SetIf(ByteInRange<52, 200, 202>).
template <uint32_t kOffset, uint8_t kLow, uint8_t kHigh>
bool ByteInRange(std::span<const uint8_t> record, const FieldContext&) {
  return record.size() > kOffset && record[kOffset] >= kLow && record[kOffset] <= kHigh;
}
template <uint32_t kOffset, uint8_t kLow, uint8_t kHigh>
bool ByteOutsideRange(std::span<const uint8_t> record, const FieldContext& ctx) {
  return record.size() > kOffset && !ByteInRange<kOffset, kLow, kHigh>(record, ctx);
}

// The escape hatch. Each hook sees exactly the field's bytes.
struct CustomField {
  // Adds the field's keys to `object`.
  void (*get)(const FieldDesc& desc, std::span<const uint8_t> bytes, Json::Value& object,
              const FieldContext& ctx);
  // Reads the field's keys from `object` (the element: an object or null).
  // False fails the whole set. Either hook may be null: that side is skipped.
  bool (*set)(const FieldDesc& desc, const Json::Value& object, std::span<uint8_t> bytes,
              const FieldContext& ctx);
};

struct FieldDesc {
  const char* key = nullptr;
  uint32_t offset = 0;
  FieldKind kind = FieldKind::kU8;
  FieldRead read = FieldRead::kAsInt;
  FieldAccess access = FieldAccess::kGetSet;
  FieldAbsent absent = FieldAbsent::kTableRule;
  ArrayForm form = ArrayForm::kPlain;
  bool omitEmpty = false;
  int8_t countSlot = -1;
  uint32_t size = 0;       // element bytes of kText, kBits (1, 2 or 4) and kCustom
  uint32_t mask = 0;       // kBits
  uint32_t count = 0;      // 0: one value; n: an array of n elements
  uint32_t stride = 0;     // bytes between elements; 0: packed
  uint32_t rows = 0;       // >0: an array of `rows` arrays of `count` elements
  uint32_t rowStride = 0;  // bytes between rows; 0: packed
  const RecordTable* sub = nullptr;
  const ScheduleLayout* schedule = nullptr;
  const CustomField* custom = nullptr;
  FieldCondition getIf = nullptr;
  FieldCondition setIf = nullptr;

  // An array of n elements, `strideBytes` apart (0: packed).
  constexpr FieldDesc Array(uint32_t n, uint32_t strideBytes = 0) const {
    return WithMember(WithMember(*this, &FieldDesc::count, n), &FieldDesc::stride, strideBytes);
  }
  // An array of r arrays (each of the Array() count), `strideBytes` apart.
  constexpr FieldDesc Rows(uint32_t r, uint32_t strideBytes = 0) const {
    return WithMember(WithMember(*this, &FieldDesc::rows, r), &FieldDesc::rowStride, strideBytes);
  }
  // Elements as {"item": n} objects.
  constexpr FieldDesc Items() const {
    return WithMember(*this, &FieldDesc::form, ArrayForm::kItem);
  }
  constexpr FieldDesc Read(FieldRead rule) const {
    return WithMember(*this, &FieldDesc::read, rule);
  }
  constexpr FieldDesc GetOnly() const {
    return WithMember(*this, &FieldDesc::access, FieldAccess::kGetOnly);
  }
  constexpr FieldDesc SetOnly() const {
    return WithMember(*this, &FieldDesc::access, FieldAccess::kSetOnly);
  }
  // Absent key: field unchanged; shorter array: entries beyond it unchanged.
  constexpr FieldDesc KeepAbsent() const {
    return WithMember(*this, &FieldDesc::absent, FieldAbsent::kKeep);
  }
  // Absent key: 0; shorter array: entries beyond it 0.
  constexpr FieldDesc ZeroAbsent() const {
    return WithMember(*this, &FieldDesc::absent, FieldAbsent::kWriteZero);
  }
  // The array's element count is min(count, ctx.counts[slot]).
  constexpr FieldDesc CountFrom(int slot) const {
    return WithMember(*this, &FieldDesc::countSlot, static_cast<int8_t>(slot));
  }
  // A get leaves the key out when the array has no element.
  constexpr FieldDesc OmitEmpty() const { return WithMember(*this, &FieldDesc::omitEmpty, true); }
  constexpr FieldDesc GetIf(FieldCondition condition) const {
    return WithMember(*this, &FieldDesc::getIf, condition);
  }
  constexpr FieldDesc SetIf(FieldCondition condition) const {
    return WithMember(*this, &FieldDesc::setIf, condition);
  }
};

// The elements a field converts: its own count, or less when it counts from
// a run-time count.
inline uint32_t ElementCount(const FieldDesc& f, const FieldContext& ctx) {
  if (f.countSlot < 0 || f.countSlot >= kFieldCountSlots) return f.count;
  return std::min(f.count, ctx.counts[static_cast<size_t>(f.countSlot)]);
}

struct RecordTable {
  const FieldDesc* fields = nullptr;
  uint32_t fieldCount = 0;
  uint32_t size = 0;                             // bytes the fields may use
  bool writesSize = false;                       // a set writes `size` into the first u32
  FieldAbsent absent = FieldAbsent::kWriteZero;  // rule of kTableRule fields
};

// ---- table checks (compile time) ----

constexpr uint32_t FieldElementSize(const FieldDesc& f) {
  switch (f.kind) {
    case FieldKind::kU8:
    case FieldKind::kI8:
      return 1;
    case FieldKind::kU16:
    case FieldKind::kI16:
      return 2;
    case FieldKind::kU32:
    case FieldKind::kI32:
      return 4;
    case FieldKind::kText:
    case FieldKind::kBits:
    case FieldKind::kCustom:
      return f.size;
    case FieldKind::kObject:
      return f.sub != nullptr ? f.sub->size : 0;
    case FieldKind::kSchedule:
      return f.schedule != nullptr ? static_cast<uint32_t>(SlotTableBytes(f.schedule->width)) : 0;
  }
  return 0;
}

constexpr uint32_t FieldStride(const FieldDesc& f) {
  return f.stride != 0 ? f.stride : FieldElementSize(f);
}

constexpr uint32_t FieldRowStride(const FieldDesc& f) {
  return f.rowStride != 0 ? f.rowStride : f.count * FieldStride(f);
}

// Bytes from the field's offset to the end of its last element.
constexpr uint64_t FieldExtent(const FieldDesc& f) {
  const uint64_t elem = FieldElementSize(f);
  if (f.count == 0) return elem;
  const uint64_t row = uint64_t{f.count - 1} * FieldStride(f) + elem;
  if (f.rows == 0) return row;
  return uint64_t{f.rows - 1} * FieldRowStride(f) + row;
}

constexpr bool IsValidTable(const RecordTable& table);

constexpr bool IsValidField(const FieldDesc& f, uint32_t tableSize) {
  const bool keyless = f.kind == FieldKind::kSchedule || f.kind == FieldKind::kCustom;
  if (f.key == nullptr && !keyless) return false;
  const uint32_t elem = FieldElementSize(f);
  if (elem == 0) return false;
  if (f.count == 0 &&
      (f.rows != 0 || f.countSlot >= 0 || f.omitEmpty || f.form != ArrayForm::kPlain)) {
    return false;
  }
  if (f.count != 0 && FieldStride(f) < elem) return false;
  if (f.rows != 0 && FieldRowStride(f) < uint64_t{f.count - 1} * FieldStride(f) + elem)
    return false;
  if (f.countSlot >= kFieldCountSlots) return false;
  if (uint64_t{f.offset} + FieldExtent(f) > tableSize) return false;
  switch (f.kind) {
    case FieldKind::kBits:
      if (f.size != 1 && f.size != 2 && f.size != 4) return false;
      if (f.mask == 0 || (f.size < 4 && (f.mask >> (8 * f.size)) != 0)) return false;
      break;
    case FieldKind::kObject:
      if (f.form == ArrayForm::kItem || !IsValidTable(*f.sub)) return false;
      break;
    case FieldKind::kSchedule:
      if (f.count != 0 || !IsValidScheduleLayout(*f.schedule)) return false;
      break;
    case FieldKind::kCustom:
      // (Null hooks are skipped at run time: some compilers cannot compare a
      // function's address with null while checking at compile time.)
      if (f.custom == nullptr || f.count != 0) return false;
      break;
    default:
      break;
  }
  return true;
}

constexpr bool IsValidTable(const RecordTable& table) {
  if (table.fields == nullptr || table.fieldCount == 0) return false;
  if (table.absent == FieldAbsent::kTableRule) return false;
  if (table.writesSize && table.size < 4) return false;
  for (uint32_t i = 0; i < table.fieldCount; ++i) {
    if (!IsValidField(table.fields[i], table.size)) return false;
  }
  return true;
}

// A device record: the set writes `size` into its first u32. Being consteval,
// a table whose field overruns the record, or is otherwise malformed, stops
// the build at the "invalid record table" line.
consteval RecordTable CheckedTable(const FieldDesc* fields, size_t count, uint32_t size,
                                   bool writesSize, FieldAbsent absent) {
  const RecordTable table{fields, static_cast<uint32_t>(count), size, writesSize, absent};
  if (!IsValidTable(table)) throw "invalid record table";
  return table;
}

template <size_t N>
consteval RecordTable RecordOf(const FieldDesc (&fields)[N], uint32_t size,
                               FieldAbsent absent = FieldAbsent::kWriteZero) {
  return CheckedTable(fields, N, size, true, absent);
}

// The same for fields made by a constexpr function (one layout repeated at
// several offsets), kept in a constexpr std::array of the page's file: the
// address of a variable template is no constant under the sanitizer builds.
template <size_t N>
consteval RecordTable RecordOf(const std::array<FieldDesc, N>& fields, uint32_t size,
                               FieldAbsent absent = FieldAbsent::kWriteZero) {
  return CheckedTable(fields.data(), N, size, true, absent);
}

// A structure inside a record (a nested object or an array element); no size word.
template <size_t N>
consteval RecordTable StructOf(const FieldDesc (&fields)[N], uint32_t size,
                               FieldAbsent absent = FieldAbsent::kWriteZero) {
  return CheckedTable(fields, N, size, false, absent);
}

// StructOf for fields made by a constexpr function (see RecordOf above).
template <size_t N>
consteval RecordTable StructOf(const std::array<FieldDesc, N>& fields, uint32_t size,
                               FieldAbsent absent = FieldAbsent::kWriteZero) {
  return CheckedTable(fields.data(), N, size, false, absent);
}

// Two constexpr field arrays as one (a shared layout plus a page's own keys).
template <size_t N, size_t M>
constexpr std::array<FieldDesc, N + M> JoinFields(const std::array<FieldDesc, N>& a,
                                                  const std::array<FieldDesc, M>& b) {
  std::array<FieldDesc, N + M> out{};
  for (size_t i = 0; i < N; ++i) out[i] = a[i];
  for (size_t i = 0; i < M; ++i) out[N + i] = b[i];
  return out;
}

// ---- field builders ----

namespace fields {

constexpr FieldDesc Scalar(const char* key, uint32_t offset, FieldKind kind) {
  FieldDesc d;
  d.key = key;
  d.offset = offset;
  d.kind = kind;
  return d;
}

constexpr FieldDesc U8(const char* key, uint32_t offset) {
  return Scalar(key, offset, FieldKind::kU8);
}
constexpr FieldDesc U16(const char* key, uint32_t offset) {
  return Scalar(key, offset, FieldKind::kU16);
}
constexpr FieldDesc U32(const char* key, uint32_t offset) {
  return Scalar(key, offset, FieldKind::kU32);
}
constexpr FieldDesc I8(const char* key, uint32_t offset) {
  return Scalar(key, offset, FieldKind::kI8);
}
constexpr FieldDesc I16(const char* key, uint32_t offset) {
  return Scalar(key, offset, FieldKind::kI16);
}
constexpr FieldDesc I32(const char* key, uint32_t offset) {
  return Scalar(key, offset, FieldKind::kI32);
}

// A text of `size` bytes.
constexpr FieldDesc Text(const char* key, uint32_t offset, uint32_t size) {
  FieldDesc d = Scalar(key, offset, FieldKind::kText);
  d.size = size;
  return d;
}

// The bits under `mask` of the `width`-byte (1, 2 or 4) value at `offset`;
// the shift is the mask's lowest set bit. A set keeps the other bits.
constexpr FieldDesc Bits(const char* key, uint32_t offset, uint32_t width, uint32_t mask) {
  FieldDesc d = Scalar(key, offset, FieldKind::kBits);
  d.size = width;
  d.mask = mask;
  return d;
}

constexpr FieldDesc Object(const char* key, uint32_t offset, const RecordTable& sub) {
  FieldDesc d = Scalar(key, offset, FieldKind::kObject);
  d.sub = &sub;
  return d;
}

// The slot table at `offset`; its kinds carry their own keys.
constexpr FieldDesc Schedule(uint32_t offset, const ScheduleLayout& layout) {
  FieldDesc d = Scalar(nullptr, offset, FieldKind::kSchedule);
  d.schedule = &layout;
  return d;
}

// `size` bytes at `offset` converted by the page's own pair.
constexpr FieldDesc Custom(const char* key, uint32_t offset, uint32_t size,
                           const CustomField& hooks) {
  FieldDesc d = Scalar(key, offset, FieldKind::kCustom);
  d.size = size;
  d.custom = &hooks;
  return d;
}

}  // namespace fields

// ---- the converter ----

// Adds the table's keys (all but set-only) read from `record` to `object`
// (made an object if null; other members kept, so "ch" may come first).
// False when the record is shorter than the table or `object` is neither null
// nor an object (nothing added), or when a custom hook threw (keys added so far
// stay).
bool FieldsToJson(const RecordTable& table, std::span<const uint8_t> record, Json::Value& object,
                  const FieldContext& ctx = {});

// Applies `object` (a JSON object, or null: every key absent) to `record`;
// get-only fields are ignored. All or nothing: on any conversion failure, a
// value that is not an object or null, or a record shorter than the table,
// answers false and leaves the record byte-identical. On success writes the
// size word of a RecordOf table.
bool JsonToFields(const RecordTable& table, const Json::Value& object, std::span<uint8_t> record,
                  const FieldContext& ctx = {});

// JsonToFields without the copy: edits `record` in place and may leave it
// half written on failure. For callers that already work on a scratch copy.
bool JsonToFieldsInPlace(const RecordTable& table, const Json::Value& object,
                         std::span<uint8_t> record, const FieldContext& ctx);
