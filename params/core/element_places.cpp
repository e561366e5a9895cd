/*
 * Applies a JSON array onto fixed-size records through a placement function the page supplies. It
 * edits a copy, so the records change only when every element converts.
 */
#include "params/core/element_places.h"

#include <algorithm>
#include <vector>

#include "platform/sys/diag_log.h"

bool ApplyPlacedElements(const Json::Value& elements, std::span<uint8_t> records, size_t recordSize,
                         ElementPlacement place, const FieldContext& ctx) {
  if (!elements.isArray() || place == nullptr || recordSize == 0) return false;
  // Trailing bytes shorter than a record are not counted: 100 bytes of 48-byte records give a
  // count of 2.
  const size_t count = records.size() / recordSize;
  try {
    std::vector<uint8_t> edited(records.begin(), records.end());
    for (Json::ArrayIndex k = 0; k < elements.size(); ++k) {
      const ElementPlace at = place(k, count);
      // These checks run for each element, so a bad place for a late element fails the whole set
      // before any byte of `records` changes.
      if (at.table == nullptr || at.record >= count || at.table->size > recordSize) return false;
      const std::span<uint8_t> record(edited.data() + at.record * recordSize, recordSize);
      if (!JsonToFieldsInPlace(*at.table, elements[k], record, ctx)) return false;
    }
    std::copy(edited.begin(), edited.end(), records.begin());
    return true;
  } catch (...) {
    kyplat::LogCaught("element-places");
    return false;
  }
}
