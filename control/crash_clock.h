#pragma once
// Local time for the crash handler. localtime_r may take the time-zone lock and
// read files, so it is not async-signal-safe; the UTC offsets of the coming two
// years (daylight-saving changes included) are sampled in advance instead.

#include <ctime>

struct CrashTime {
  int year = 0;   // full year, e.g. 2018
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

class CrashClock {
 public:
  // Samples the offsets from `now` on; not signal-safe (uses localtime_r).
  void Prepare(time_t now);

  // Async-signal-safe from here on.
  long OffsetAt(time_t utc) const noexcept;
  CrashTime LocalTime(time_t utc) const noexcept;

  // Calendar fields of a count of seconds since 1970-01-01 00:00:00 (no zone).
  static CrashTime Civil(long long seconds) noexcept;

 private:
  static constexpr int kMaxChanges = 16;
  static constexpr int kDaysAhead = 800;

  long offset_ = 0;  // offset in force at Prepare time
  int changes_ = 0;
  time_t changeAt_[kMaxChanges] = {};
  long offsetAfter_[kMaxChanges] = {};
};
