// The cached item records of a page's last query: fixed-size records, kept
// contiguous in arrival order so that all of them can be sent back at once.
// Index i is what the page calls record (or channel) i.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class RecordList {
 public:
  explicit RecordList(size_t recordSize) : m_recordSize(recordSize) {}

  size_t RecordSize() const { return m_recordSize; }
  size_t Count() const { return m_recordSize == 0 ? 0 : m_bytes.size() / m_recordSize; }
  bool Empty() const { return m_bytes.empty(); }
  void Clear() { m_bytes.clear(); }

  // Item callback: copies RecordSize() bytes (the device's memory is valid only
  // during the callback).
  void Append(const void* record);

  // Record i; an empty span when there is none.
  std::span<uint8_t> At(size_t i);
  std::span<const uint8_t> At(size_t i) const;

  // The first record of the contiguous block, null when empty.
  uint8_t* Data() { return m_bytes.empty() ? nullptr : m_bytes.data(); }
  const uint8_t* Data() const { return m_bytes.empty() ? nullptr : m_bytes.data(); }

  // The answer to a one-channel query for `channel`: copies the delivered
  // record over the cached record of that channel and, for a channel below
  // 32, over every cached record k below 32 whose bit k the record's channel
  // word (offset 4) carries. From 32 on the word is no bit field (0xFFFF0000
  // + c, or whatever the device wrote), so no other record is touched.
  // Appends nothing; answers the number of records overwritten.
  size_t OverwriteFromOneChannel(const void* record, int channel);

 private:
  size_t m_recordSize;
  std::vector<uint8_t> m_bytes;
};
