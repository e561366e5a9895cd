// Page sets read straight from their text into the records, without building
// a Json::Value tree. The reader decides only texts it is sure of: plain JSON
// (no comments, integers of up to 18 digits, no surrogate pairs, no
// trailing commas or text after the value) whose every field converts. For
// anything else it answers false with nothing changed and the caller takes
// the tree path, which stays the one judge of refusals; so a set is accepted,
// refused and written exactly as through jsoncpp. Tables with schedules or
// custom hooks always take the tree (their readers need the object).
#pragma once

#include "base/record_fields.h"
#include "base/record_list.h"

#include <cstdint>
#include <span>
#include <string_view>

// A list page's set: a non-empty array of objects (or nulls), element i onto
// record i, all of them or none. True when applied.
bool ApplyArrayTextDirect(std::string_view text, const RecordTable& table, RecordList& records,
                          const FieldContext& ctx = {});

// A one-record set: an object with members applied onto `record` (all or
// nothing; the size word written as JsonToFields does). True when applied.
bool ApplyObjectTextDirect(std::string_view text, const RecordTable& table,
                           std::span<uint8_t> record, const FieldContext& ctx = {});
