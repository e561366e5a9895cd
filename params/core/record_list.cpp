/*
 * Keeps records of m_recordSize bytes back to back in one vector, so record i starts at byte i
 * times that size.
 */
#include "params/core/record_list.h"

#include "params/core/channel_mask.h"
#include "params/core/le_bytes.h"

#include <cstring>
#include <optional>

void RecordList::Append(const void* record) {
  if (record == nullptr || m_recordSize == 0) return;
  const auto* p = static_cast<const uint8_t*>(record);
  m_bytes.insert(m_bytes.end(), p, p + m_recordSize);
}

std::span<uint8_t> RecordList::At(size_t i) {
  // An index past the end gives an empty span.
  if (i >= Count()) return {};
  return {m_bytes.data() + i * m_recordSize, m_recordSize};
}

std::span<const uint8_t> RecordList::At(size_t i) const {
  if (i >= Count()) return {};
  return {m_bytes.data() + i * m_recordSize, m_recordSize};
}

bool RecordList::OverwriteFromOneChannel(const void* record) {
  if (record == nullptr || m_recordSize < 8) return false;
  const auto* p = static_cast<const uint8_t*>(record);
  // The 32-bit channel word at byte 4 chooses which cached record the single-channel answer
  // replaces; a record under 8 bytes has no such word and is refused.
  const std::optional<size_t> index = OneChannelRecordIndex(LoadLe32(p + 4), Count());
  if (!index) return false;
  std::memcpy(m_bytes.data() + *index * m_recordSize, p, m_recordSize);
  return true;
}
