/*
 * Tests crash-dump file naming and the crash clock. CrashDumpFileName and FormatCrashDumpName turn
 * a folder and a broken-down time into a .dmp path. CrashClock turns epoch seconds into calendar
 * fields. Each result is checked against the C library: gmtime_r for CrashClock::Civil, and
 * localtime_r with tm_gmtoff for OffsetAt and LocalTime. The zone tests set TZ through
 * ScopedTimeZone, then build a CrashClock and call Prepare with a start instant, all before the
 * first OffsetAt or LocalTime query.
 */
#include "control/crash_clock.h"
#include "control/crash_dump.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

// Builds a struct tm using the C offsets, where years count from 1900 and months from 0. For
// example, MakeTm(2018, 6, 26, ...) gives tm_year 118 and tm_mon 5. Fields it does not set stay
// zero because of the value-initialisation.
struct tm MakeTm(int year, int month, int day, int hour, int minute, int second) {
  struct tm t {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

// Sets TZ for one test and restores it afterwards.
class ScopedTimeZone {
 public:
  // Saves any existing TZ before overwriting it. tzset makes the C library read the variable
  // again, so localtime_r in the test follows the new zone.
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  // Puts the earlier value back, or removes TZ if there was none. It then calls tzset again so
  // that later tests run in the original zone.
  ~ScopedTimeZone() {
    if (old_)
      setenv("TZ", old_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  // Empty when TZ was unset at construction; this tells the destructor to unset TZ rather than
  // restore a value.
  std::optional<std::string> old_;
};

// Undoes the struct tm offsets so they can be compared with CrashTime's full year and one-based
// month. Each failure message carries the instant, so the failing second can be reproduced.
void ExpectSame(const CrashTime& got, const struct tm& want, time_t at) {
  EXPECT_EQ(got.year, want.tm_year + 1900) << "at " << at;
  EXPECT_EQ(got.month, want.tm_mon + 1) << "at " << at;
  EXPECT_EQ(got.day, want.tm_mday) << "at " << at;
  EXPECT_EQ(got.hour, want.tm_hour) << "at " << at;
  EXPECT_EQ(got.minute, want.tm_min) << "at " << at;
  EXPECT_EQ(got.second, want.tm_sec) << "at " << at;
}

}  // namespace

TEST(CrashDumpFileName, FormatsFolderAndLocalTime) {
  struct Case {
    std::string dir;
    struct tm time;
    std::string name;
  };
  // Month, day and time fields are padded to two digits and the year is printed as it is. So month
  // 1 becomes 01, and year 987 stays 987 instead of becoming 0987.
  const Case cases[] = {
      {"/opt/Client/", MakeTm(2018, 6, 26, 15, 9, 40),
       "/opt/Client/ReVerEve_2018_06_26_15_09_40.dmp"},
      {"/opt/Client/", MakeTm(2019, 1, 5, 8, 4, 3), "/opt/Client/ReVerEve_2019_01_05_08_04_03.dmp"},
      {"", MakeTm(2024, 12, 31, 23, 59, 59), "ReVerEve_2024_12_31_23_59_59.dmp"},
      {"/x/", MakeTm(987, 1, 1, 0, 0, 0), "/x/ReVerEve_987_01_01_00_00_00.dmp"},  // year unpadded
      {"/x/", MakeTm(12345, 10, 10, 10, 10, 10), "/x/ReVerEve_12345_10_10_10_10_10.dmp"},
  };
  for (const Case& c : cases) EXPECT_EQ(CrashDumpFileName(c.dir, c.time), c.name);
  // The names taken when the ones before are.
  EXPECT_EQ(CrashDumpFileName("/opt/", MakeTm(2018, 6, 26, 15, 9, 40), 1),
            "/opt/ReVerEve_2018_06_26_15_09_40_1.dmp");
  // The third argument adds an underscore and that number before .dmp, with no padding, so 99
  // gives _99.
  EXPECT_EQ(CrashDumpFileName("/opt/", MakeTm(2018, 6, 26, 15, 9, 40), 99),
            "/opt/ReVerEve_2018_06_26_15_09_40_99.dmp");
}

// FormatCrashDumpName writes into a buffer the caller provides. It returns the name's length
// without the terminating zero, or 0 when the name and its zero do not both fit. A capacity of
// exactly full.size() is one byte short, and a capacity of 0 also fails.
TEST(CrashDumpFileName, RefusesNamesThatDoNotFit) {
  const CrashTime t{2018, 6, 26, 15, 9, 40};
  const std::string dir = "/opt/";
  const std::string full = "/opt/ReVerEve_2018_06_26_15_09_40.dmp";
  char out[64];
  EXPECT_EQ(FormatCrashDumpName(out, full.size() + 1, dir.data(), dir.size(), t), full.size());
  EXPECT_EQ(std::string(out), full);
  EXPECT_EQ(FormatCrashDumpName(out, full.size(), dir.data(), dir.size(), t),
            0u);  // no room for NUL
  EXPECT_EQ(FormatCrashDumpName(out, 0, dir.data(), dir.size(), t), 0u);
}

TEST(CrashClock, CivilMatchesTheCalendar) {
  // The instants cover the epoch, one second before it, and a leap day with its last second
  // (951782400 + 86399 = 951868799). They also cover a date before 1970 and the last second of
  // year 9999, so Civil is checked across the sign change and far from the epoch.
  const long long instants[] = {0,          -1,          951782400 /* 2000-02-29 */,
                                951868799,  4107542399,  -2208988800 /* 1900-01-01 */,
                                1530025780, 253402300799 /* 9999-12-31 23:59:59 */};
  for (long long at : instants) {
    const time_t t = static_cast<time_t>(at);
    struct tm want {};
    ASSERT_NE(gmtime_r(&t, &want), nullptr);
    ExpectSame(CrashClock::Civil(at), want, t);
  }
  // Every day of several leap cycles, at an odd time of day.
  for (long long at = 946684800 + 12345; at < 946684800 + 9LL * 366 * 86400; at += 86400 + 7) {
    const time_t t = static_cast<time_t>(at);
    struct tm want {};
    gmtime_r(&t, &want);
    ExpectSame(CrashClock::Civil(at), want, t);
    if (HasFailure()) break;
  }
}

TEST(CrashClock, FollowsTheZoneIncludingDaylightSaving) {
  const char* zones[] = {"KYT-5:30", "UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0",
                         "AEST-10AEDT,M10.1.0,M4.1.0/3"};
  const time_t start = 1704067200 + 1234;  // early 2024
  for (const char* zone : zones) {
    SCOPED_TRACE(zone);
    ScopedTimeZone scoped(zone);
    // The clock is built inside each zone's scope, after TZ is set, and is prepared with the same
    // start the loop begins from.
    CrashClock clock;
    clock.Prepare(start);
    // Two years ahead, on a stride that visits every hour of the day.
    for (time_t at = start; at < start + 2 * 365 * 86400; at += 3 * 3600 + 61) {
      struct tm want {};
      localtime_r(&at, &want);
      ASSERT_EQ(clock.OffsetAt(at), want.tm_gmtoff) << "at " << at;
      ExpectSame(clock.LocalTime(at), want, at);
      if (HasFailure()) break;
    }
  }
}

// Uses the CET rule with summer time. The offset must be 3600 until the second before the spring
// instant and 7200 from that instant on. It goes back to 3600 exactly at the autumn instant.
TEST(CrashClock, SwitchesOffsetAtTheExactSecond) {
  ScopedTimeZone scoped("CET-1CEST,M3.5.0,M10.5.0/3");
  CrashClock clock;
  clock.Prepare(1704067200);         // 2024-01-01
  const time_t summer = 1711846800;  // 2024-03-31 01:00:00 UTC
  const time_t winter = 1729990800;  // 2024-10-27 01:00:00 UTC
  EXPECT_EQ(clock.OffsetAt(summer - 1), 3600);
  EXPECT_EQ(clock.OffsetAt(summer), 7200);
  EXPECT_EQ(clock.OffsetAt(winter - 1), 7200);
  EXPECT_EQ(clock.OffsetAt(winter), 3600);
  // At the spring instant the local clock reads 03:00: 01:00 UTC plus 7200 seconds, so local 02:00
  // to 02:59 never appears.
  const CrashTime t = clock.LocalTime(summer);
  EXPECT_EQ(t.hour, 3);
  EXPECT_EQ(t.minute, 0);
}
