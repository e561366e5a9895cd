// Sets whose elements do not map one to one onto cached records: the page
// names, for element k, the record it edits and the table that converts it
// (several blocks of one record shown as separate objects, items shown in
// another order than the device keeps them).
#pragma once

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/record_fields.h"

struct ElementPlace {
  const RecordTable* table = nullptr;  // converts the element
  size_t record = 0;                   // index of the record it edits
};

// Where element k goes when there are `recordCount` records.
using ElementPlacement = ElementPlace (*)(size_t element, size_t recordCount);

// Applies every element of `elements` (an array whose elements are objects or
// null) onto its place in `records` (contiguous records of `recordSize`
// bytes). All or nothing: `records` changes only when every element
// converted. False, with `records` untouched, for a value that is not such an
// array, a place without a table or outside the records, or a table longer
// than a record. Never throws.
bool ApplyPlacedElements(const Json::Value& elements, std::span<uint8_t> records, size_t recordSize,
                         ElementPlacement place, const FieldContext& ctx = {});
