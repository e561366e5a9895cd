#include "control/crash_clock.h"

namespace {

long OffsetOf(time_t t) {
  struct tm parts {};
  if (!localtime_r(&t, &parts)) return 0;
  return parts.tm_gmtoff;
}

long long FloorDiv(long long a, long long b) {
  long long q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

void CrashClock::Prepare(time_t now) {
  offset_ = OffsetOf(now);
  changes_ = 0;
  long current = offset_;
  time_t from = now;
  // Offsets change at most a few times a year, never twice within a day, so a
  // daily probe finds every change; a bisection then pins it to the second.
  for (int day = 1; day <= kDaysAhead && changes_ < kMaxChanges;) {
    const time_t probe = now + static_cast<time_t>(day) * 86400;
    if (OffsetOf(probe) == current) {
      from = probe;
      ++day;
      continue;
    }
    time_t same = from, changed = probe;
    while (changed - same > 1) {
      const time_t mid = same + (changed - same) / 2;
      if (OffsetOf(mid) == current)
        same = mid;
      else
        changed = mid;
    }
    current = OffsetOf(changed);
    changeAt_[changes_] = changed;
    offsetAfter_[changes_] = current;
    ++changes_;
    from = changed;  // probe the same day again from the change on
  }
}

long CrashClock::OffsetAt(time_t utc) const noexcept {
  long offset = offset_;
  for (int i = 0; i < changes_ && utc >= changeAt_[i]; ++i) offset = offsetAfter_[i];
  return offset;
}

CrashTime CrashClock::LocalTime(time_t utc) const noexcept {
  return Civil(static_cast<long long>(utc) + OffsetAt(utc));
}

CrashTime CrashClock::Civil(long long seconds) noexcept {
  // Days to year/month/day in the proleptic Gregorian calendar, with years
  // starting on 1 March so the leap day comes last.
  long long days = FloorDiv(seconds, 86400);
  const long long rest = seconds - days * 86400;
  days += 719468;  // shift the epoch to 0000-03-01
  const long long era = FloorDiv(days, 146097);
  const long long dayOfEra = days - era * 146097;
  const long long yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long monthIndex = (5 * dayOfYear + 2) / 153;
  CrashTime t;
  t.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  t.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  t.year = static_cast<int>(yearOfEra + era * 400 + (t.month <= 2 ? 1 : 0));
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest % 3600 / 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}
