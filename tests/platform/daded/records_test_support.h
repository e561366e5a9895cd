// Shared helpers of the recorded-video tests: a logged-in connection to the
// default device with its date pinned, recorders of search answers, record
// play data and download notices, and the times of the pinned days.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sim/sim_frame.h"
#include "tests/platform/daded/daded_test_support.h"

namespace daded_test {

// The default device's "today" in these tests: Tuesday 2024-03-05.
constexpr int kYear = 2024, kMonth = 3, kDay = 5;

inline DaDedSdkTime Sdk(int year, int month, int day, int h = 0, int m = 0, int s = 0) {
  DaDedSdkTime t{};
  t.year = static_cast<std::uint16_t>(year);
  t.month = static_cast<std::uint8_t>(month);
  t.day = static_cast<std::uint8_t>(day);
  t.hour = static_cast<std::uint8_t>(h);
  t.minute = static_cast<std::uint8_t>(m);
  t.second = static_cast<std::uint8_t>(s);
  return t;
}
inline DaDedSdkTime Today(int h = 0, int m = 0, int s = 0) {
  return Sdk(kYear, kMonth, kDay, h, m, s);
}

// Milliseconds since 1970 of a wall-clock time taken as UTC, as recorded
// frames carry it.
inline std::int64_t Ms(const DaDedSdkTime& t) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  return static_cast<std::int64_t>(timegm(&tm)) * 1000;
}
inline std::string Text(const DaDedSdkTime& t) {
  char b[32];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return b;
}

// What a search delivered: records, and null records (ends of day searches).
struct SearchRecorder {
  std::mutex mu;
  std::condition_variable changed;
  std::vector<DaDedRecordSegment> records;
  std::vector<std::string> events;  // "rec <begin> <end> <type>" or "end"
  std::vector<std::thread::id> threads;

  bool WaitEvents(std::size_t n) {
    std::unique_lock lock(mu);
    return changed.wait_for(lock, kWait, [&] { return events.size() >= n; });
  }
  std::vector<std::string> Events() {
    std::lock_guard lock(mu);
    return events;
  }
};

inline void RecordFound(const void* record, void* user) {
  auto* r = static_cast<SearchRecorder*>(user);
  std::lock_guard lock(r->mu);
  r->threads.push_back(std::this_thread::get_id());
  if (record == nullptr) {
    r->events.push_back("end");
  } else {
    DaDedRecordSegment s;
    std::memcpy(&s, record, sizeof s);
    r->records.push_back(s);
    r->events.push_back("rec " + Text(s.begin) + " " + Text(s.end) + " " +
                        std::to_string(s.recordType));
  }
  r->changed.notify_all();
}

inline DaDedRecordQueryExInfo DayQuery(std::uint32_t channel, DaDedSdkTime begin, DaDedSdkTime end,
                                       void* user, std::uint32_t mask = 0xFFFFFFFFu) {
  DaDedRecordQueryExInfo q{};
  q.kind = DADED_QUERY_DAY;
  q.channel = channel;
  q.begin = begin;
  q.end = end;
  q.recordTypeMask = mask;
  q.callback = RecordFound;
  q.user = user;
  return q;
}

inline DaDedRecordQueryInfo MonthQuery(DaDedSdkTime begin, DaDedSdkTime end, void* user,
                                       std::uint32_t mask = 0xFFFFFFFFu,
                                       std::uint32_t channel = 0xFFFFFFFFu) {
  DaDedRecordQueryInfo q{};
  q.kind = DADED_QUERY_MONTH;
  q.channel = channel;
  q.begin = begin;
  q.end = end;
  q.recordTypeMask = mask;
  q.callback = RecordFound;
  q.user = user;
  return q;
}

// A started library, the device date pinned, a login to the default device.
class RecordsTest : public DaDedTest {
 protected:
  void SetUp() override {
    DaDedTest::SetUp();
    DaDedTestSetDeviceDate(kYear, kMonth, kDay);
    login_ = Login(&rec);
    ASSERT_NE(login_, 0u);
    ASSERT_EQ(DaDedTestWaitIdle(login_, kWaitMs), 1);
  }
  DaDedHandle login_ = 0;
};

}  // namespace daded_test
