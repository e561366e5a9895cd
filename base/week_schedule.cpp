/*
 * Moves one trigger kind's bit between a slot table and seven 64-bit day masks, and moves those
 * masks to and from JSON; the whole-table functions repeat this for each kind of a layout. The day
 * mask is the shared form: bit s of day d mirrors the kind's bit in slot d*48+s. A table shorter
 * than SlotTableBytes is never touched. Each JSON reader fills a local first, so a failed set
 * leaves both the caller's days and the table as they were.
 */
#include "base/week_schedule.h"

#include "base/json_read.h"
#include "base/le_bytes.h"

namespace {

// The 48 low bits: a Hi value's bits 16 and up, which would be slots 48 and on, are dropped.
constexpr uint64_t kDayMask = (uint64_t{1} << kScheduleDaySlots) - 1;

// A longer table passes and only its first bytes are used: 336 for a byte table, 1344 for a word
// table.
bool TableFits(size_t bytes, SlotWidth width) { return bytes >= SlotTableBytes(width); }

}  // namespace

WeekDays ReadWeekDays(std::span<const uint8_t> table, SlotWidth width, unsigned bit) {
  WeekDays days{};
  if (!TableFits(table.size(), width)) return days;
  const unsigned w = static_cast<unsigned>(width);
  for (int d = 0; d < kScheduleDays; ++d) {
    uint64_t v = 0;
    for (int s = 0; s < kScheduleDaySlots; ++s) {
      // Slot s of day d lies (d*48+s)*w bytes in: day 1, slot 2 of a word table starts at byte
      // 200.
      const uint32_t slot = LoadLe(table.data() + (d * kScheduleDaySlots + s) * w, w);
      if ((slot >> bit) & 1u) v |= uint64_t{1} << s;
    }
    days[d] = v;
  }
  return days;
}

void WriteWeekDays(std::span<uint8_t> table, SlotWidth width, unsigned bit, const WeekDays& days,
                   SlotWrite write) {
  if (!TableFits(table.size(), width)) return;
  const unsigned w = static_cast<unsigned>(width);
  const uint32_t kindBit = uint32_t{1} << bit;
  for (int d = 0; d < kScheduleDays; ++d) {
    for (int s = 0; s < kScheduleDaySlots; ++s) {
      uint8_t* p = table.data() + (d * kScheduleDaySlots + s) * w;
      const uint32_t n = static_cast<uint32_t>((days[d] >> s) & 1u);
      uint32_t slot = LoadLe(p, w);
      // Each slot is read, changed and stored back, so kMerge and kOr keep the bits of other
      // kinds; kAssign stores 0 or 1 whatever bit is.
      switch (write) {
        case SlotWrite::kMerge:
          slot = (slot & ~kindBit) | (n ? kindBit : 0u);
          break;
        case SlotWrite::kReplace:
          slot = n ? kindBit : 0u;
          break;
        case SlotWrite::kOr:
          slot |= n ? kindBit : 0u;
          break;
        case SlotWrite::kAssign:
          slot = n;
          break;
      }
      StoreLe(p, w, slot);
    }
  }
}

Json::Value WeekScheduleToJson(std::span<const uint8_t> table, SlotWidth width, unsigned bit,
                               const char* loKey, const char* hiKey) {
  const WeekDays days = ReadWeekDays(table, width, bit);
  Json::Value array(Json::arrayValue);
  for (const uint64_t v : days) {
    Json::Value day(Json::objectValue);
    // Slots 0 to 31 go to Lo and 32 to 47 go to Hi: slots 0 and 33 set give Lo 1, Hi 2.
    day[loKey] = Json::Value(static_cast<Json::UInt>(v & 0xFFFFFFFFu));
    day[hiKey] = Json::Value(static_cast<Json::UInt>(v >> 32));
    array.append(std::move(day));
  }
  return array;
}

bool WeekDaysFromJson(const Json::Value& source, ScheduleForm form, const char* loKey,
                      const char* hiKey, WeekDays& days) {
  WeekDays read{};
  const Json::Value* loArray = nullptr;
  const Json::Value* hiArray = nullptr;
  // Nested form takes an array or null; flat form takes an object or null whose Lo and Hi keys are
  // arrays or null.
  if (form == ScheduleForm::kNested) {
    if (!source.isNull() && !source.isArray()) return false;
  } else {
    if (!source.isNull() && !source.isObject()) return false;
    loArray = &JsonMember(source, loKey);
    hiArray = &JsonMember(source, hiKey);
    if (!loArray->isNull() && !loArray->isArray()) return false;
    if (!hiArray->isNull() && !hiArray->isArray()) return false;
  }
  for (int d = 0; d < kScheduleDays; ++d) {
    const Json::ArrayIndex i = static_cast<Json::ArrayIndex>(d);
    const Json::Value* lo = nullptr;
    const Json::Value* hi = nullptr;
    if (form == ScheduleForm::kNested) {
      const Json::Value& day = JsonElement(source, i);
      if (!day.isNull() && !day.isObject()) return false;
      lo = &JsonMember(day, loKey);
      hi = &JsonMember(day, hiKey);
    } else {
      lo = &JsonElement(*loArray, i);
      hi = &JsonElement(*hiArray, i);
    }
    uint32_t lo32 = 0;
    uint32_t hi32 = 0;
    if (!ReadFieldNumber(*lo, FieldRead::kLow32OfReal, lo32) ||
        !ReadFieldNumber(*hi, FieldRead::kLow32OfReal, hi32))
      return false;
    // Hi 0xFFFF with Lo 0xFFFFFFFF fills all 48 slots of the day.
    read[d] = ((uint64_t{hi32} << 32) | lo32) & kDayMask;
  }
  // Assigned only once all seven days have been read, so a bad day leaves days untouched.
  days = read;
  return true;
}

bool WeekScheduleFromJson(const Json::Value& source, ScheduleForm form, const char* loKey,
                          const char* hiKey, std::span<uint8_t> table, SlotWidth width,
                          unsigned bit, SlotWrite write) {
  if (!TableFits(table.size(), width)) return false;
  WeekDays days{};
  if (!WeekDaysFromJson(source, form, loKey, hiKey, days)) return false;
  WriteWeekDays(table, width, bit, days, write);
  return true;
}

void ScheduleToJson(std::span<const uint8_t> table, const ScheduleLayout& layout,
                    Json::Value& object) {
  for (int i = 0; i < layout.kindCount; ++i) {
    const ScheduleKind& k = layout.kinds[i];
    object[k.key] = WeekScheduleToJson(table, layout.width, k.bit, k.loKey, k.hiKey);
  }
}

bool ScheduleFromJson(const Json::Value& object, const ScheduleLayout& layout,
                      std::span<uint8_t> table) {
  // The count check keeps each index within perKind's 32 entries.
  if (!TableFits(table.size(), layout.width) || layout.kindCount > kMaxScheduleKinds) return false;
  // Entries of get-only kinds stay unset and are never read, because the write loop skips the same
  // kinds.
  WeekDays perKind[kMaxScheduleKinds];
  for (int i = 0; i < layout.kindCount; ++i) {
    const ScheduleKind& k = layout.kinds[i];
    if (k.getOnly) continue;
    const Json::Value& source =
        layout.setForm == ScheduleForm::kNested ? JsonMember(object, k.key) : object;
    if (!WeekDaysFromJson(source, layout.setForm, k.loKey, k.hiKey, perKind[i])) return false;
  }
  // Marks the first kind actually written, not the first in the layout, since get-only kinds are
  // skipped before it clears. With kinds on bits 0 and 1 both set, a slot holding 0b100 becomes
  // 0b011 under kRebuild.
  bool first = true;
  for (int i = 0; i < layout.kindCount; ++i) {
    const ScheduleKind& k = layout.kinds[i];
    if (k.getOnly) continue;
    SlotWrite write = SlotWrite::kMerge;
    switch (layout.write) {
      case ScheduleWrite::kMerge:
        write = SlotWrite::kMerge;
        break;
      case ScheduleWrite::kRebuild:
        write = first ? SlotWrite::kReplace : SlotWrite::kOr;
        break;
      case ScheduleWrite::kAssign:
        write = SlotWrite::kAssign;
        break;
    }
    WriteWeekDays(table, layout.width, k.bit, perKind[i], write);
    first = false;
  }
  return true;
}
