// The weekly schedule of device records: 7 days x 48 half-hour slots in a slot
// table of bytes or little-endian 32-bit words, day-major, each trigger kind
// owning one bit of every slot. In JSON each day is two unsigned numbers, Lo
// (slots 0 to 31) and Hi (slots 32 to 47 in bits 0 to 15).
#pragma once

#include <json/value.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

constexpr int kScheduleDays = 7;
constexpr int kScheduleDaySlots = 48;
constexpr int kScheduleSlots = kScheduleDays * kScheduleDaySlots;  // 336
// Up to one kind per bit of a word slot.
constexpr int kMaxScheduleKinds = 32;

enum class SlotWidth : uint8_t { kByte = 1, kWord = 4 };

constexpr size_t SlotTableBytes(SlotWidth width) {
  return static_cast<size_t>(kScheduleSlots) * static_cast<size_t>(width);
}

// Bit s of day d is slot s of that day.
using WeekDays = std::array<uint64_t, kScheduleDays>;

// How a set puts a kind's bit n into one slot.
enum class SlotWrite : uint8_t {
  kMerge,    // clear the kind's bit, then set it to n; other bits stay
  kReplace,  // the slot becomes n << bit (first kind of a rebuild)
  kOr,       // OR n << bit in (later kinds of a rebuild)
  kAssign,   // the slot becomes n
};

// Where a set finds a kind's days.
enum class ScheduleForm : uint8_t {
  // Kind key -> array of 7 objects {Lo key: n, Hi key: n}.
  kNested,
  // Lo key -> array of 7 numbers and Hi key -> array of 7 numbers, both in the
  // channel's object itself.
  kFlat,
};

// Write mode of a whole table, over the kinds that a page's set reads.
enum class ScheduleWrite : uint8_t {
  kMerge,    // bits of other kinds stay
  kRebuild,  // only the page's kinds remain: the first set kind replaces, later ones OR
  kAssign,   // slot becomes 0 or 1 (a table with one kind)
};

struct ScheduleKind {
  const char* key;    // nested form: the array's key
  const char* loKey;  // e.g. "MotionLo" (or "IntelligentLow")
  const char* hiKey;
  uint8_t bit;
  bool getOnly = false;  // answered by a get, never read by a set
};

// One slot table of a record and the kinds a page reads from it, in the
// order a set processes them (which matters for kRebuild).
struct ScheduleLayout {
  SlotWidth width;
  const ScheduleKind* kinds;
  uint8_t kindCount;
  ScheduleWrite write;
  ScheduleForm setForm = ScheduleForm::kNested;
};

template <size_t N>
constexpr ScheduleLayout MakeScheduleLayout(SlotWidth width, const ScheduleKind (&kinds)[N],
                                            ScheduleWrite write,
                                            ScheduleForm setForm = ScheduleForm::kNested) {
  static_assert(N > 0 && N <= kMaxScheduleKinds);
  return ScheduleLayout{width, kinds, static_cast<uint8_t>(N), write, setForm};
}

constexpr bool IsValidScheduleLayout(const ScheduleLayout& layout) {
  if (layout.kinds == nullptr || layout.kindCount == 0) return false;
  if (layout.kindCount > kMaxScheduleKinds) return false;
  for (int i = 0; i < layout.kindCount; ++i) {
    const ScheduleKind& k = layout.kinds[i];
    if (k.key == nullptr || k.loKey == nullptr || k.hiKey == nullptr) return false;
    if (k.bit >= 8u * static_cast<unsigned>(layout.width)) return false;
  }
  return true;
}

// ---- one kind ----

// Day values of bit `bit`.
WeekDays ReadWeekDays(std::span<const uint8_t> table, SlotWidth width, unsigned bit);

// Writes bit `bit` of every slot from `days` (slots 0 to 47 of each day; higher
// bits ignored).
void WriteWeekDays(std::span<uint8_t> table, SlotWidth width, unsigned bit, const WeekDays& days,
                   SlotWrite write);

// Nested form of one kind: array of 7 objects {loKey: uint, hiKey: uint}.
Json::Value WeekScheduleToJson(std::span<const uint8_t> table, SlotWidth width, unsigned bit,
                               const char* loKey, const char* hiKey);

// Reads the 7 day values of one kind. `source` is the kind key's value
// (nested) or the channel object (flat). Exactly 7 days are read: missing
// days, null and absent values read 0; entries beyond the seventh are ignored.
// Lo and Hi are read as reals cut to 64 bits, low 32 bits kept (true reads 1).
// False, with `days` untouched, on a JSON type that cannot be read (a
// non-array container, a day that is neither object nor null, a Lo/Hi text,
// array or object, a number outside the 64-bit range).
bool WeekDaysFromJson(const Json::Value& source, ScheduleForm form, const char* loKey,
                      const char* hiKey, WeekDays& days);

// WeekDaysFromJson then WriteWeekDays; the table is untouched on failure.
bool WeekScheduleFromJson(const Json::Value& source, ScheduleForm form, const char* loKey,
                          const char* hiKey, std::span<uint8_t> table, SlotWidth width,
                          unsigned bit, SlotWrite write);

// ---- a whole table ----

// Adds every kind's nested array under its key to `object`.
void ScheduleToJson(std::span<const uint8_t> table, const ScheduleLayout& layout,
                    Json::Value& object);

// Reads every kind that the set reads (get-only kinds are skipped) from the
// channel object, then writes them in layout order under the layout's write
// mode. All kinds are checked before the table is edited; false leaves it
// untouched. An absent kind reads as inactive all week.
bool ScheduleFromJson(const Json::Value& object, const ScheduleLayout& layout,
                      std::span<uint8_t> table);
