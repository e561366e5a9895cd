/*
 * Stores records back to back in one byte vector of RecordSize() slots: Append copies a record in,
 * At hands out spans into the vector, and OverwriteFromOneChannel copies a delivered record over
 * selected slots.
 */
#include "base/record_list.h"

#include "base/le_bytes.h"

#include <cstring>

void RecordList::Append(const void* record) {
  // With size 0, nothing is appended and Count() stays 0.
  if (record == nullptr || m_recordSize == 0) return;
  const auto* p = static_cast<const uint8_t*>(record);
  m_bytes.insert(m_bytes.end(), p, p + m_recordSize);
}

std::span<uint8_t> RecordList::At(size_t i) {
  if (i >= Count()) return {};
  return {m_bytes.data() + i * m_recordSize, m_recordSize};
}

std::span<const uint8_t> RecordList::At(size_t i) const {
  if (i >= Count()) return {};
  return {m_bytes.data() + i * m_recordSize, m_recordSize};
}

size_t RecordList::OverwriteFromOneChannel(const void* record, int channel) {
  // The channel word is at bytes 4 to 7, so shorter records are refused.
  if (record == nullptr || m_recordSize < 8 || channel < 0) return 0;
  const auto* p = static_cast<const uint8_t*>(record);
  const uint32_t word = channel < 32 ? LoadLe32(p + 4) : 0;
  size_t overwritten = 0;
  for (size_t k = 0; k < Count(); ++k) {
    // Word 0b101 with channel 2 overwrites records 0 and 2; a record both named and equal to
    // channel is copied once.
    const bool named = k < 32 && ((word >> k) & 1u) != 0;
    if (!named && k != static_cast<size_t>(channel)) continue;
    std::memcpy(m_bytes.data() + k * m_recordSize, p, m_recordSize);
    ++overwritten;
  }
  return overwritten;
}
