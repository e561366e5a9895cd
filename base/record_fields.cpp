/*
 * Converts device records to JSON objects and back by walking a RecordTable field by field,
 * recursing through ObjectToJson and ObjectFromJson for nested tables. Get and set each handle
 * schedule and custom fields before the element and array logic. The set edits the record in
 * place, and JsonToFields runs it on a scratch copy, so the caller's record changes only after
 * every field converted. The public entry points catch exceptions, log them and answer false.
 */
#include "base/record_fields.h"

#include "base/le_bytes.h"
#include "platform/sys/diag_log.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Tables themselves can never hold kTableRule (IsValidTable rejects it), so the result is always
// kWriteZero or kKeep.
FieldAbsent AbsentRule(const FieldDesc& f, const RecordTable& table) {
  return f.absent == FieldAbsent::kTableRule ? table.absent : f.absent;
}

// Declared ahead because element conversion recurses into the sub-tables of kObject fields.
bool ObjectToJson(const RecordTable& table, const uint8_t* record, Json::Value& object,
                  const FieldContext& ctx);
bool ObjectFromJson(const RecordTable& table, const Json::Value& object, uint8_t* record,
                    const FieldContext& ctx);

// ---- get ----

Json::Value ElementToJson(const FieldDesc& f, const uint8_t* p, const FieldContext& ctx) {
  // I8 and I16 sign-extend through the narrower signed type. U32 is given as an unsigned JSON
  // value, so bytes FF FF FF FF read 4294967295 as U32 but -1 as I32.
  switch (f.kind) {
    case FieldKind::kU8:
      return Json::Value(static_cast<Json::Int>(p[0]));
    case FieldKind::kU16:
      return Json::Value(static_cast<Json::Int>(LoadLe16(p)));
    case FieldKind::kU32:
      return Json::Value(static_cast<Json::UInt>(LoadLe32(p)));
    case FieldKind::kI8:
      return Json::Value(static_cast<Json::Int>(static_cast<int8_t>(p[0])));
    case FieldKind::kI16:
      return Json::Value(static_cast<Json::Int>(static_cast<int16_t>(LoadLe16(p))));
    case FieldKind::kI32:
      return Json::Value(static_cast<Json::Int>(LoadLe32(p)));
    case FieldKind::kText: {
      // Up to the first zero, never past the field.
      const char* begin = reinterpret_cast<const char*>(p);
      const void* zero = std::memchr(p, 0, f.size);
      const char* end = zero != nullptr ? static_cast<const char*>(zero) : begin + f.size;
      return Json::Value(begin, end);
    }
    case FieldKind::kBits: {
      // Masks, then shifts down by the mask's lowest set bit: mask 0x0C over byte 0x0B gives 0x08
      // >> 2 = 2.
      const uint32_t v = (LoadLe(p, f.size) & f.mask) >> std::countr_zero(f.mask);
      return f.size == 4 ? Json::Value(static_cast<Json::UInt>(v))
                         : Json::Value(static_cast<Json::Int>(v));
    }
    case FieldKind::kObject: {
      Json::Value obj(Json::objectValue);
      ObjectToJson(*f.sub, p, obj, ctx);
      return obj;
    }
    case FieldKind::kSchedule:
    case FieldKind::kCustom:
      // FieldToJson dispatches these kinds before calling here, so the null result below is not
      // reached from a field.
      break;  // handled by the caller
  }
  return Json::Value();
}

// Converts n elements spaced by the field's stride. The kItem form wraps each value as {"item":
// v}.
Json::Value RowToJson(const FieldDesc& f, const uint8_t* p, uint32_t n, const FieldContext& ctx) {
  Json::Value row(Json::arrayValue);
  const uint32_t stride = FieldStride(f);
  for (uint32_t j = 0; j < n; ++j) {
    Json::Value v = ElementToJson(f, p + size_t{j} * stride, ctx);
    if (f.form == ArrayForm::kItem) {
      Json::Value item(Json::objectValue);
      item["item"] = std::move(v);
      row.append(std::move(item));
    } else {
      row.append(std::move(v));
    }
  }
  return row;
}

bool FieldToJson(const FieldDesc& f, const uint8_t* record, Json::Value& object,
                 const FieldContext& ctx, std::span<const uint8_t> whole) {
  // Skipped fields answer true so the remaining fields are still converted; getIf sees the whole
  // record.
  if (f.access == FieldAccess::kSetOnly) return true;
  if (f.getIf != nullptr && !f.getIf(whole, ctx)) return true;
  const uint8_t* p = record + f.offset;
  switch (f.kind) {
    case FieldKind::kSchedule:
      ScheduleToJson({p, SlotTableBytes(f.schedule->width)}, *f.schedule, object);
      return true;
    case FieldKind::kCustom:
      if (f.custom->get != nullptr) f.custom->get(f, {p, f.size}, object, ctx);
      return true;
    default:
      break;
  }
  // A field with a count gives an array of ElementCount entries. With rows, each row sits
  // rowStride apart and holds the same n entries, while the number of rows stays fixed.
  if (f.count == 0) {
    object[f.key] = ElementToJson(f, p, ctx);
    return true;
  }
  const uint32_t n = ElementCount(f, ctx);
  if (n == 0 && f.omitEmpty) return true;
  if (f.rows == 0) {
    object[f.key] = RowToJson(f, p, n, ctx);
    return true;
  }
  Json::Value rows(Json::arrayValue);
  const uint32_t rowStride = FieldRowStride(f);
  for (uint32_t r = 0; r < f.rows; ++r)
    rows.append(RowToJson(f, p + size_t{r} * rowStride, n, ctx));
  object[f.key] = std::move(rows);
  return true;
}

bool ObjectToJson(const RecordTable& table, const uint8_t* record, Json::Value& object,
                  const FieldContext& ctx) {
  const std::span<const uint8_t> whole(record, table.size);
  for (uint32_t i = 0; i < table.fieldCount; ++i) {
    if (!FieldToJson(table.fields[i], record, object, ctx, whole)) return false;
  }
  return true;
}

// ---- set ----

bool ElementFromJson(const FieldDesc& f, const Json::Value& given, uint8_t* p,
                     const FieldContext& ctx) {
  // In item form the element must be an object or null, and the value is read from its "item"
  // member.
  const Json::Value* v = &given;
  if (f.form == ArrayForm::kItem) {
    if (!given.isNull() && !given.isObject()) return false;
    v = &JsonMember(given, "item");
  }
  switch (f.kind) {
    case FieldKind::kU8:
    case FieldKind::kU16:
    case FieldKind::kU32:
    case FieldKind::kI8:
    case FieldKind::kI16:
    case FieldKind::kI32: {
      uint32_t bits = 0;
      if (!ReadFieldNumber(*v, f.read, bits)) return false;
      // Whether out-of-range numbers are refused depends on ReadFieldNumber under f.read. A value
      // that passes is truncated to the element size, e.g. 300 in a U8 stores 44.
      StoreLe(p, FieldElementSize(f), bits);  // the field keeps the low bytes
      return true;
    }
    case FieldKind::kBits: {
      uint32_t bits = 0;
      if (!ReadFieldNumber(*v, f.read, bits)) return false;
      // Only the masked bits are replaced: mask 0x0C, value 2 and byte 0xF3 give 0xFB. Value bits
      // beyond the mask are dropped, so 5 stores 1.
      const uint32_t shifted = bits << std::countr_zero(f.mask);
      StoreLe(p, f.size, (LoadLe(p, f.size) & ~f.mask) | (shifted & f.mask));
      return true;
    }
    case FieldKind::kText: {
      const char* begin = nullptr;
      const char* end = nullptr;
      // A text of exactly f.size bytes keeps no terminating zero; the get side stops at the
      // field's end in that case.
      if (v->isString() && v->getString(&begin, &end)) {
        // Most texts are strings: no copy on the way.
        std::memset(p, 0, f.size);
        std::memcpy(p, begin, std::min<size_t>(static_cast<size_t>(end - begin), f.size));
        return true;
      }
      std::string text;
      if (!ReadFieldText(*v, text)) return false;
      std::memset(p, 0, f.size);
      std::memcpy(p, text.data(), std::min<size_t>(text.size(), f.size));
      return true;
    }
    case FieldKind::kObject:
      // Null is accepted, so each field of the sub-table then follows its own absent rule.
      if (!v->isNull() && !v->isObject()) return false;
      return ObjectFromJson(*f.sub, *v, p, ctx);
    case FieldKind::kSchedule:
    case FieldKind::kCustom:
      break;
  }
  return false;
}

// Entries present in `row` are written; those beyond it follow the absent rule.
bool RowFromJson(const FieldDesc& f, const Json::Value& row, uint8_t* p, uint32_t n, bool keep,
                 const FieldContext& ctx) {
  // A null row counts as an empty array. With keep, converting stops at the page's length, e.g.
  // count 4 with two entries given leaves entries 2 and 3 as cached.
  if (!row.isNull() && !row.isArray()) return false;
  const uint32_t given = row.isArray() ? row.size() : 0;
  const uint32_t stride = FieldStride(f);
  for (uint32_t j = 0; j < n; ++j) {
    if (j >= given && keep) break;
    if (!ElementFromJson(f, JsonElement(row, j), p + size_t{j} * stride, ctx)) return false;
  }
  return true;
}

bool FieldFromJson(const FieldDesc& f, const RecordTable& table, const Json::Value& object,
                   uint8_t* record, const FieldContext& ctx) {
  if (f.access == FieldAccess::kGetOnly) return true;
  // Earlier table fields are already written here, so a condition on a mode byte sees the page's
  // new mode only if that mode field comes earlier in the table.
  if (f.setIf != nullptr && !f.setIf({record, table.size}, ctx)) return true;
  uint8_t* p = record + f.offset;
  switch (f.kind) {
    case FieldKind::kSchedule:
      return ScheduleFromJson(object, *f.schedule, {p, SlotTableBytes(f.schedule->width)});
    case FieldKind::kCustom:
      // Custom and schedule fields read from the whole object, not from a member under f.key. A
      // null set hook counts as success.
      return f.custom->set == nullptr || f.custom->set(f, object, {p, f.size}, ctx);
    default:
      break;
  }
  const Json::Value& value = JsonMember(object, f.key);
  const bool keep = AbsentRule(f, table) == FieldAbsent::kKeep;
  // With keep, an absent or null key leaves the bytes untouched; under the zero rule the null
  // value is converted like any other.
  if (value.isNull() && keep) return true;
  if (f.count == 0) return ElementFromJson(f, value, p, ctx);
  const uint32_t n = ElementCount(f, ctx);
  if (f.rows == 0) return RowFromJson(f, value, p, n, keep, ctx);
  if (!value.isNull() && !value.isArray()) return false;
  const uint32_t given = value.isArray() ? value.size() : 0;
  const uint32_t rowStride = FieldRowStride(f);
  for (uint32_t r = 0; r < f.rows; ++r) {
    if (r >= given && keep) break;
    if (!RowFromJson(f, JsonElement(value, r), p + size_t{r} * rowStride, n, keep, ctx))
      return false;
  }
  return true;
}

bool ObjectFromJson(const RecordTable& table, const Json::Value& object, uint8_t* record,
                    const FieldContext& ctx) {
  // Stops at the first failing field with the earlier fields already written; JsonToFields relies
  // on its copy for the all-or-nothing result.
  for (uint32_t i = 0; i < table.fieldCount; ++i) {
    if (!FieldFromJson(table.fields[i], table, object, record, ctx)) return false;
  }
  return true;
}

}  // namespace

bool FieldsToJson(const RecordTable& table, std::span<const uint8_t> record, Json::Value& object,
                  const FieldContext& ctx) {
  // Both checks run before any byte or key is touched. After a caught exception, the keys added so
  // far stay in the object.
  if (record.size() < table.size) return false;
  if (!object.isNull() && !object.isObject()) return false;
  try {
    if (object.isNull()) object = Json::Value(Json::objectValue);
    return ObjectToJson(table, record.data(), object, ctx);
  } catch (...) {
    kyplat::LogCaught("record-fields");
    return false;
  }
}

bool JsonToFieldsInPlace(const RecordTable& table, const Json::Value& object,
                         std::span<uint8_t> record, const FieldContext& ctx) {
  if (record.size() < table.size) return false;
  if (!object.isNull() && !object.isObject()) return false;
  try {
    if (!ObjectFromJson(table, object, record.data(), ctx)) return false;
  } catch (...) {
    kyplat::LogCaught("record-fields");
    return false;
  }
  // Written only after every field converted, at offset 0, so it overrides whatever a field wrote
  // into the first four bytes.
  if (table.writesSize) StoreLe32(record.data(), table.size);
  return true;
}

bool JsonToFields(const RecordTable& table, const Json::Value& object, std::span<uint8_t> record,
                  const FieldContext& ctx) {
  if (record.size() < table.size) return false;
  try {
    // Copies the whole span, including bytes past table.size, and copies it back only on success.
    // A failed allocation is caught like a converter exception.
    std::vector<uint8_t> scratch(record.begin(), record.end());
    if (!JsonToFieldsInPlace(table, object, scratch, ctx)) return false;
    std::memcpy(record.data(), scratch.data(), scratch.size());
    return true;
  } catch (...) {
    kyplat::LogCaught("record-fields");
    return false;
  }
}
