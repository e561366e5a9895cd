/*
 * Runs the device log search. A JSON condition is converted into the library's search structure,
 * and DaDedQueryLog hands the found entries to OnDevlogBlock, which copies them into the page
 * through StoreLogBlock. GetByJson then turns each stored entry into an object: the common fields
 * (time, level, kind, operation), plus that kind's details under "LogInfo" when its kind byte
 * indexes the detail tables. The stored state is reset before each query, so m_stored tells
 * whether a block arrived during this query.
 */
#include "params/system/devlog.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <span>

#include "base/le_bytes.h"
#include "base/record_fields.h"
#include "params/core/param_json.h"
#include "platform/sys/diag_log.h"

namespace {

using namespace fields;

// The search condition: both times field by field in the device's order
// (second first, the year last). Every key is read; absent ones give 0, and
// numbers keep their low bytes.
constexpr FieldDesc kConditionFields[] = {
    U8("second1", 1).Read(FieldRead::kLow32OfReal),
    U8("minute1", 2).Read(FieldRead::kLow32OfReal),
    U8("hour1", 3).Read(FieldRead::kLow32OfReal),
    U8("day1", 4).Read(FieldRead::kLow32OfReal),
    U8("month1", 5).Read(FieldRead::kLow32OfReal),
    U16("year1", 6).Read(FieldRead::kLow32OfReal),
    U8("second2", 9).Read(FieldRead::kLow32OfReal),
    U8("minute2", 10).Read(FieldRead::kLow32OfReal),
    U8("hour2", 11).Read(FieldRead::kLow32OfReal),
    U8("day2", 12).Read(FieldRead::kLow32OfReal),
    U8("month2", 13).Read(FieldRead::kLow32OfReal),
    U16("year2", 14).Read(FieldRead::kLow32OfReal),
    U32("MainType", 16).Read(FieldRead::kLow32OfReal),
    U16("SubType", 20).Read(FieldRead::kLow32OfReal),
};
constexpr RecordTable kCondition = StructOf(kConditionFields, sizeof(DaDedLogSearchCondition));

// A time of an entry: reserved, second, minute, hour, day, month, u16 year.
void LogTimeToJson(const FieldDesc& desc, std::span<const uint8_t> b, Json::Value& object,
                   const FieldContext&) {
  char text[32];
  // For example, bytes 00 1E 0F 0A 05 03 E8 07 give "2024-03-05 10:15:30". Even a year of 65535
  // and bytes of 255 need only 25 characters, so the 32-byte buffer is never cut short.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", LoadLe16(b.data() + 6), b[5],
                b[4], b[3], b[2], b[1]);
  object[desc.key] = text;
}
// No JSON-to-bytes conversion is given, so these times appear only in answers.
constexpr CustomField kLogTime{LogTimeToJson, nullptr};

constexpr FieldDesc kDevlogCommonFields[] = {
    Custom("time", 0, 8, kLogTime),
    U8("Level", 8),
    U8("MainType", 9),
    U16("Operation", 12),
};
constexpr RecordTable kDevlogCommon = StructOf(kDevlogCommonFields, Devlog::kReadEntryBytes);

// The details of each kind, at their offsets from the start of the entry.
constexpr FieldDesc kTimeChangeFields[] = {
    Text("UserName", 16, 12),
    Custom("TimeSrc", 28, 8, kLogTime),
    Custom("TimeDst", 36, 8, kLogTime),
    Text("IPaddr", 44, 20),
};
constexpr FieldDesc kLoginFields[] = {Text("UserName", 16, 16), Text("IPaddr", 32, 32)};
constexpr FieldDesc kRecordFields[] = {U32("ChnID", 16), U8("Record", 20)};
constexpr FieldDesc kUserFields[] = {
    Text("UserName", 16, 12),
    Text("DstUser", 28, 12),
    Text("IPaddr", 40, 24),
};
constexpr FieldDesc kPlaybackFields[] = {
    Text("UserName", 16, 16),
    Custom("StartTime", 32, 8, kLogTime),
    Custom("EndTime", 40, 8, kLogTime),
    Text("IPaddr", 48, 16),
};
constexpr FieldDesc kDevlogDiskFields[] = {
    Text("UserName", 16, 12), U32("HddID", 28),       Text("SeriorNo", 32, 15),
    I8("Result", 47),         Text("IPaddr", 48, 16),
};
constexpr FieldDesc kSetupFields[] = {
    Text("UserName", 16, 16),
    U8("Record", 32),
    Text("IPaddr", 48, 16),
};
// Indexed by the entry's MainType byte, in this order from 0 (time change) to 6 (setup). A kind of
// 7 or more gets an empty "LogInfo".
constexpr RecordTable kDetails[] = {
    StructOf(kTimeChangeFields, Devlog::kReadEntryBytes),
    StructOf(kLoginFields, Devlog::kReadEntryBytes),
    StructOf(kRecordFields, Devlog::kReadEntryBytes),
    StructOf(kUserFields, Devlog::kReadEntryBytes),
    StructOf(kPlaybackFields, Devlog::kReadEntryBytes),
    StructOf(kDevlogDiskFields, Devlog::kReadEntryBytes),
    StructOf(kSetupFields, Devlog::kReadEntryBytes),
};
// The same offset as "MainType" in kDevlogCommonFields.
constexpr size_t kMainTypeAt = 9;

// Inside DaDedQueryLog, on the page's own thread.
void OnDevlogBlock(const void* block, unsigned int size, void* user) {
  try {
    // A null page, null block or empty block leaves the state as GetByJson reset it, so m_stored
    // stays false and the answer is "suc".
    if (user != nullptr && block != nullptr && size != 0) {
      static_cast<Devlog*>(user)->StoreLogBlock(static_cast<const uint8_t*>(block), size);
    }
  } catch (...) {
    kyplat::LogCaught("devlog-callback");
    // Nothing may unwind into the library.
  }
}

}  // namespace

void Devlog::StoreLogBlock(const uint8_t* block, size_t size) {
  m_entries.clear();
  m_count = 0;
  m_size = 0;
  m_stored = false;
  // Under 8 bytes there is no room for the two header words, and m_stored stays false.
  if (block == nullptr || size < 8) return;
  const uint32_t claimed = LoadLe32(block);
  const uint32_t entrySize = LoadLe32(block + 4);
  const size_t available = size - 8;
  // Entries of size 0 carry nothing: none are listed, however many are claimed.
  const size_t fit = entrySize == 0 ? 0 : available / entrySize;
  m_count = static_cast<uint32_t>(std::min<size_t>(claimed, fit));
  m_size = entrySize;
  // Copies exactly m_count times m_size bytes, which never reach past the delivered size.
  m_entries.assign(block + 8, block + 8 + size_t{m_count} * m_size);
  m_stored = true;
}

std::string Devlog::GetByJson(const ParamText& text) {
  try {
    Json::Value condition;
    if (!ParseParamJson(text, condition)) return "err";
    DaDedLogSearchCondition filled{};
    // The conversion writes into a local structure first, so a failure keeps the previous
    // condition and stored entries.
    if (!JsonToFields(kCondition, condition,
                      std::span<uint8_t>(reinterpret_cast<uint8_t*>(&filled), sizeof filled))) {
      return "err";
    }
    // The condition lives in the page because the request passes its address to the library for
    // the query.
    m_condition = filled;
    m_count = 0;
    m_size = 0;
    m_entries.clear();
    m_stored = false;

    DaDedLogQueryRequest request{};
    request.condition = &m_condition;
    request.user = this;
    request.callback = OnDevlogBlock;
    if (DaDedQueryLog(LoginHandle(), &request) == 0) return "err";
    if (!m_stored) return "suc";

    m_scratch = Json::Value(Json::objectValue);
    Json::Value& list = m_scratch["logArr"] = Json::Value(Json::arrayValue);
    std::array<uint8_t, kReadEntryBytes> entry;
    for (uint32_t i = 0; i < m_count; ++i) {
      // The buffer is reused across entries, so it is refilled with zeros each pass. Without that,
      // a short entry would take the tail of the one before it.
      entry.fill(0);
      const uint8_t* at = m_entries.data() + size_t{i} * m_size;
      // With m_size 48, bytes 48 to 63 read 0; with m_size 80, only the first 64 bytes are read.
      std::copy_n(at, std::min<size_t>(m_size, kReadEntryBytes), entry.begin());
      Json::Value object(Json::objectValue);
      // Any entry that fails to convert turns the whole answer into "err", not just that entry.
      if (!FieldsToJson(kDevlogCommon, entry, object)) return "err";
      Json::Value details(Json::objectValue);
      const uint8_t mainType = entry[kMainTypeAt];
      if (mainType < std::size(kDetails) && !FieldsToJson(kDetails[mainType], entry, details)) {
        return "err";
      }
      object["LogInfo"] = details;
      list.append(object);
    }
    return WriteParamJson(m_scratch);
  } catch (...) {
    kyplat::LogCaught("devlog");
    return "err";
  }
}
