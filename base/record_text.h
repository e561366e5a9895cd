// Page records written as JSON text straight from the field tables, without
// building a Json::Value tree: the same text, byte for byte, as FieldsToJson
// followed by Json::FastWriter (keys in the writer's order, numbers and
// strings written the same way). Tables with custom hooks go through the tree.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/record_fields.h"
#include "base/record_list.h"

// An integer member beside the table's keys: a leading one as if set before
// the fields (a field of the same key replaces it), a trailing one as if set
// after them (it replaces the field).
struct ExtraMember {
  const char* key = nullptr;
  int64_t value = 0;
};

// Appends the object of `record` to `out`. False (out unchanged) when the
// record is shorter than the table or a custom hook threw.
bool FieldsToJsonText(const RecordTable& table, std::span<const uint8_t> record,
                      const FieldContext& ctx, std::string& out,
                      std::span<const ExtraMember> leading = {},
                      std::span<const ExtraMember> trailing = {});

// The array of every record's object, each led by its index as "ch" when
// `withChannel`, and the writer's line feed: the array of FieldsToJson's
// objects as Json::FastWriter writes it.
bool RecordsToJsonText(const RecordTable& table, const RecordList& records, const FieldContext& ctx,
                       bool withChannel, std::string& out);

// Test seam: called after each successful FieldsToJsonText with what it
// wrote (nested calls from the observer itself are not observed). Null by
// default; set it before the pages run and clear it after.
using RecordTextObserver = void (*)(const RecordTable& table, std::span<const uint8_t> record,
                                    const FieldContext& ctx, std::span<const ExtraMember> leading,
                                    std::span<const ExtraMember> trailing, std::string_view text);
void SetRecordTextObserver(RecordTextObserver observer);
