/*
 * Queries the address filter page with a channel mask, keeping the 8-byte block and the entry
 * records the callbacks deliver, and answers the switch, the count and the used entries. SetAll
 * works on what the last query left in m_entries: listed JSON elements overwrite entries in order,
 * every further entry is marked free, and the block and all entries are sent together. GetAll asks
 * for all channels; GetByJson narrows the mask when "ch" reads as 0.
 */
#include "params/system/ip_filter.h"

#include <cstring>
#include <vector>

#include "base/json_read.h"
#include "base/le_bytes.h"
#include "base/record_fields.h"
#include "params/core/list_page.h"
#include "params/core/param_calls.h"
#include "params/core/param_json.h"

namespace {

using namespace fields;

// An entry whose first octet is 0 counts as free.
constexpr uint32_t kFirstOctet = 8;
constexpr uint32_t kSwitchAt = 4;

// 4 to 7 and 13 on are reserved.
constexpr FieldDesc kEntryFields[] = {
    U8("IPAddr_0", kFirstOctet), U8("IPAddr_1", 9), U8("IPAddr_2", 10),
    U8("IPAddr_3", 11),          U8("Enable", 12),
};
constexpr RecordTable kEntry = StructOf(kEntryFields, IPFilter::kEntrySize);

// The listed entries: those before the first free one (first octet 0).
size_t CountUsed(const RecordList& entries) {
  size_t n = 0;
  while (n < entries.Count() && entries.At(n)[kFirstOctet] != 0) ++n;
  return n;
}

}  // namespace

IPFilter::IPFilter() = default;

std::string IPFilter::Query(const ChannelMask& mask) {
  // Cleared first so the callbacks fill fresh state. A failed query clears it again, leaving
  // SetAll no entries, so it refuses.
  std::memset(m_block, 0, sizeof m_block);
  m_entries.Clear();
  // The sink points at this page's list and block, and the callbacks write into them through it
  // during DaDedQueryParam.
  ParamSink sink{&m_entries, m_block, false};
  QueryParamRequest request{};
  request.type = static_cast<int32_t>(kPageCode);
  request.channelMask = &mask;
  request.blockSize = kBlockSize;
  request.blockCallback = ParamBlockCallback;
  request.itemSize = kEntrySize;
  request.itemCallback = ParamItemCallback;
  request.user = &sink;
  if (DaDedQueryParam(LoginHandle(), &request) == 0) {
    std::memset(m_block, 0, sizeof m_block);
    m_entries.Clear();
    return "err";
  }
  const size_t count = CountUsed(m_entries);
  Json::Value object(Json::objectValue);
  object["Count"] = static_cast<Json::UInt>(count);
  object["FilterSwitch"] = m_block[kSwitchAt];
  if (count != 0) {
    Json::Value list(Json::arrayValue);
    for (size_t i = 0; i < count; ++i) {
      Json::Value entry(Json::objectValue);
      if (!FieldsToJson(kEntry, m_entries.At(i), entry)) return "err";
      list.append(std::move(entry));
    }
    object["IpInfo"] = std::move(list);
  }
  return WriteParamJson(object);
}

std::string IPFilter::GetAll(bool) { return Query(MakeAllChannelsMask()); }

std::string IPFilter::GetByJson(const ParamText& text) {
  // The literal text "null" is refused here, although a parsed null value is accepted below as an
  // object with no members.
  if (text.Text() == "null") return "err";
  Json::Value value;
  if (!ParseParamJson(text, value) || (!value.isNull() && !value.isObject())) return "err";
  uint32_t ch = 0;
  if (!ReadFieldNumber(JsonMember(value, "ch"), FieldRead::kAsInt, ch)) return "err";
  ChannelMask mask = MakeAllChannelsMask();
  // Any nonzero ch keeps the all-channels mask.
  if (ch == 0) {
    std::memset(mask.bits, 0, sizeof mask.bits);
    mask.bits[0] = 0xFF;  // channels 0 to 7
  }
  return Query(mask);
}

int IPFilter::SetAll(const ParamText& text) {
  Json::Value object;
  if (!ParseSetText(text, NullTextRule::kAnyNull, object) || !object.isObject()) return 0;
  const size_t n = m_entries.Count();
  // With no entries from a query there is nothing to edit, so the set is refused.
  if (n == 0) return 0;
  const Json::Value& list = JsonMember(object, "IpInfo");
  if (!list.isNull() && !list.isArray()) return 0;
  // For example, with 8 entries and 3 JSON elements, entries 0 to 2 take the elements and entries
  // 3 to 7 get first octet 0 and become free.
  const size_t m = list.isArray() ? list.size() : 0;

  // Edited on copies: nothing changes unless every element converted.
  std::vector<uint8_t> entries(m_entries.Data(), m_entries.Data() + n * kEntrySize);
  for (size_t i = 0; i < n; ++i) {
    const std::span<uint8_t> entry(entries.data() + i * kEntrySize, kEntrySize);
    if (i < m) {
      // In place: keys an element leaves out keep the bytes from the query.
      if (!JsonToFieldsInPlace(kEntry, list[static_cast<Json::ArrayIndex>(i)], entry, {})) return 0;
    } else {
      entry[kFirstOctet] = 0;  // not listed: free
    }
    // Each entry's first four bytes are set to the entry size, 16, before sending; the block gets
    // 8 the same way below.
    StoreLe32(entry.data(), kEntrySize);
  }
  uint32_t filterSwitch = 0;
  // Read before anything is stored, so a switch that cannot be read also leaves the cached entries
  // untouched.
  if (!ReadFieldNumber(JsonMember(object, "FilterSwitch"), FieldRead::kAsInt, filterSwitch)) {
    return 0;
  }
  std::memcpy(m_entries.Data(), entries.data(), entries.size());
  // Only the low byte of the switch is kept: 257 becomes 1.
  m_block[kSwitchAt] = static_cast<uint8_t>(filterSwitch);
  StoreLe32(m_block, kBlockSize);
  return SetParamRecords(LoginHandle(), static_cast<int32_t>(kPageCode), m_block, &m_entries) ? 1
                                                                                              : 0;
}
