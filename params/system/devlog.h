// The device's own log (page code 160608, no parameter type): a search by time
// range and kind, answered as {"logArr": [...]}, "suc" when the device has
// nothing, or "err".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "params/core/param_base.h"
#include "platform/daded/DaDed.h"

class Devlog : public CParamBase {
 public:
  static constexpr uint32_t kPageCode = 160608;
  // The bytes of an entry that are read; shorter entries read 0 beyond theirs.
  static constexpr size_t kReadEntryBytes = 64;

  std::string GetByJson(const ParamText& text) override;

  // The callback's work: the entry count and size from the block's first two
  // words, and a copy of the entries. Only whole entries within the `size`
  // bytes delivered count, whatever the words claim.
  void StoreLogBlock(const uint8_t* block, size_t size);

  uint32_t EntryCount() const { return m_count; }
  uint32_t EntrySize() const { return m_size; }
  const DaDedLogSearchCondition& Condition() const { return m_condition; }

 private:
  bool m_stored = false;
  uint32_t m_count = 0;
  uint32_t m_size = 0;
  std::vector<uint8_t> m_entries;
  DaDedLogSearchCondition m_condition{};
};
