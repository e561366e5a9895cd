// Record search on the default device: the month search names the days that
// hold matching recordings, the day search lists a channel's segments and
// ends with a null record; answers come in order on a library thread, and
// the test control makes them late, out of order, failed or any bytes.
#include <cstring>
#include <string>
#include <vector>

#include "tests/platform/daded/records_test_support.h"

namespace daded_test {
namespace {

// Answers come in order: a day search after a month search tells when the
// month search has been answered in full.
std::vector<int> MonthDays(DaDedHandle login, const DaDedRecordQueryInfo& month) {
  // The month query's user is replaced with this recorder; the marker day query on channel 7,
  // which holds nothing, answers with a lone "end".
  SearchRecorder r;
  DaDedRecordQueryInfo q = month;
  q.user = &r;
  EXPECT_EQ(DaDedAsyncQueryRecord(login, &q), 1);
  const DaDedRecordQueryExInfo marker = DayQuery(7, Today(), Today(23, 59, 59), &r);
  EXPECT_EQ(DaDedAsyncQueryRecordEx(login, &marker), 1);
  std::vector<int> days;
  {
    std::unique_lock lock(r.mu);
    // Waits until the marker's "end" is the last event; since answers come in order, every month
    // answer precedes it.
    EXPECT_TRUE(r.changed.wait_for(lock, kWait,
                                   [&] { return !r.events.empty() && r.events.back() == "end"; }));
    // Records hold only month answers, as the marker has none; each becomes month * 100 + day, so
    // 2024-03-04 is 304, and each must lie in the queried year.
    for (const DaDedRecordSegment& s : r.records) {
      EXPECT_EQ(s.begin.year, month.begin.year);
      days.push_back(s.begin.month * 100 + s.begin.day);
    }
  }
  return days;
}

// One month-search case: the query window, type mask and channel, and the days expected in order.
struct MonthCase {
  const char* label;
  DaDedSdkTime begin, end;
  std::uint32_t mask;
  std::uint32_t channel;
  std::vector<int> days;  // month * 100 + day
};

class MonthSearch : public RecordsTest, public ::testing::WithParamInterface<MonthCase> {};

TEST_P(MonthSearch, OneRecordPerDayThatHoldsMatchingRecordings) {
  const MonthCase& c = GetParam();
  // The nullptr user is fine because MonthDays substitutes its own recorder.
  const DaDedRecordQueryInfo q = MonthQuery(c.begin, c.end, nullptr, c.mask, c.channel);
  EXPECT_EQ(MonthDays(login_, q), c.days) << c.label;
}

// February 2024 ends on the 29th, a leap year; mask 0x40000 matches no recorded type, so that case
// finds no day.
INSTANTIATE_TEST_SUITE_P(
    Table, MonthSearch,
    ::testing::Values(
        // Day -2 (03-03) holds nothing; the week before today reaches February.
        MonthCase{"March",
                  Sdk(2024, 3, 1),
                  Sdk(2024, 3, 31, 23, 59, 59),
                  0xFFFFFFFFu,
                  0xFFFFFFFFu,
                  {301, 302, 304, 305}},
        MonthCase{"February",
                  Sdk(2024, 2, 1),
                  Sdk(2024, 2, 29, 23, 59, 59),
                  0xFFFFFFFFu,
                  0xFFFFFFFFu,
                  {228, 229}},
        MonthCase{"ManualOnlyToday",
                  Sdk(2024, 3, 1),
                  Sdk(2024, 3, 31, 23, 59, 59),
                  0x8,
                  0xFFFFFFFFu,
                  {305}},
        MonthCase{"ChannelFourMotion",
                  Sdk(2024, 3, 1),
                  Sdk(2024, 3, 31, 23, 59, 59),
                  0x4,
                  4,
                  {302, 304, 305}},
        MonthCase{"ChannelWithNothing",
                  Sdk(2024, 3, 1),
                  Sdk(2024, 3, 31, 23, 59, 59),
                  0xFFFFFFFFu,
                  7,
                  {}},
        MonthCase{"NoMatchingType",
                  Sdk(2024, 3, 1),
                  Sdk(2024, 3, 31, 23, 59, 59),
                  0x40000,
                  0xFFFFFFFFu,
                  {}}),
    [](const auto& info) { return std::string(info.param.label); });

// One day-search case: the first events expected and the total event count, the closing "end"
// included.
struct DayCase {
  const char* label;
  std::uint32_t channel;
  DaDedSdkTime begin, end;
  std::uint32_t mask;
  std::vector<std::string> first;  // the first events
  std::size_t count;               // events, the end included
};

class DaySearch : public RecordsTest, public ::testing::WithParamInterface<DayCase> {};

TEST_P(DaySearch, SegmentsOfTheChannelThenANullRecord) {
  const DayCase& c = GetParam();
  SearchRecorder r;
  const DaDedRecordQueryExInfo q = DayQuery(c.channel, c.begin, c.end, &r, c.mask);
  ASSERT_EQ(DaDedAsyncQueryRecordEx(login_, &q), 1);
  // Waits for count events, then for the login to go idle, so any surplus event would fail the
  // exact size check.
  ASSERT_TRUE(r.WaitEvents(c.count));
  ASSERT_EQ(DaDedTestWaitIdle(login_, kWaitMs), 1);
  const std::vector<std::string> events = r.Events();
  ASSERT_EQ(events.size(), c.count) << c.label;
  EXPECT_EQ(events.back(), "end");
  for (std::size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(events[i], c.first[i]) << c.label;
  // Each callback ran on a library thread, never the test's own.
  for (const auto& id : r.threads) EXPECT_NE(id, std::this_thread::get_id());
}

// Records come sorted by begin time, and a segment that only overlaps the window counts: in Window
// the continuous one from 00:00 is listed. WholeDay is 2 continuous, 24 motion and 2 alarm records
// plus the end. A missing channel or an end before the begin is not refused here but answered with
// a lone "end".
INSTANTIATE_TEST_SUITE_P(
    Table, DaySearch,
    ::testing::Values(
        // Continuous with a gap, motion every half hour over it, two alarms.
        DayCase{"WholeDay",
                1,
                Today(),
                Today(23, 59, 59),
                0xFFFFFFFFu,
                {"rec 2024-03-05 00:00:00 2024-03-05 11:30:00 1",
                 "rec 2024-03-05 08:00:00 2024-03-05 08:02:00 4",
                 "rec 2024-03-05 08:30:00 2024-03-05 08:32:00 4"},
                2 + 24 + 2 + 1},
        DayCase{"Window",
                1,
                Today(10),
                Today(10, 15),
                0xFFFFFFFFu,
                {"rec 2024-03-05 00:00:00 2024-03-05 11:30:00 1",
                 "rec 2024-03-05 10:00:00 2024-03-05 10:02:00 4",
                 "rec 2024-03-05 10:10:00 2024-03-05 10:12:30 2", "end"},
                4},
        DayCase{"AlarmsOnly",
                1,
                Today(),
                Today(23, 59, 59),
                0x2,
                {"rec 2024-03-05 10:10:00 2024-03-05 10:12:30 2",
                 "rec 2024-03-05 15:31:00 2024-03-05 15:33:00 2"},
                3},
        DayCase{"GapOfChannelTwo",
                2,
                Today(12),
                Today(15),
                0x1,
                {"rec 2024-03-05 11:45:00 2024-03-05 13:00:00 1",
                 "rec 2024-03-05 14:00:00 2024-03-05 23:59:59 1", "end"},
                3},
        DayCase{"ChannelWithNothing", 7, Today(), Today(23, 59, 59), 0xFFFFFFFFu, {"end"}, 1},
        DayCase{"DayWithNothing",
                0,
                Sdk(2024, 3, 3),
                Sdk(2024, 3, 3, 23, 59, 59),
                0xFFFFFFFFu,
                {"end"},
                1},
        DayCase{"NoSuchChannel", 8, Today(), Today(23, 59, 59), 0xFFFFFFFFu, {"end"}, 1},
        DayCase{"EndBeforeBegin", 0, Today(12), Today(11), 0xFFFFFFFFu, {"end"}, 1}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(RecordsTest, SegmentsCarryTheirChannelAndTheirSizeOnTheDisk) {
  SearchRecorder main, sub;
  const DaDedRecordQueryExInfo a = DayQuery(1, Today(), Today(23, 59, 59), &main, 0x2);
  DaDedRecordQueryExInfo b = DayQuery(1, Today(), Today(23, 59, 59), &sub, 0x2);
  // The same query on the sub stream.
  b.streamType = DADED_STREAM_SUB;
  ASSERT_EQ(DaDedAsyncQueryRecordEx(login_, &a), 1);
  ASSERT_EQ(DaDedAsyncQueryRecordEx(login_, &b), 1);
  // Three events each: the two alarms of channel 1 and the end.
  ASSERT_TRUE(sub.WaitEvents(3));
  ASSERT_TRUE(main.WaitEvents(3));
  // 150 s of the main stream (4 Mbit/s) and of the sub stream (512 kbit/s).
  EXPECT_EQ(main.records[0].size, 150u * 500000u);
  EXPECT_EQ(sub.records[0].size, 150u * 64000u);
  // first holds the segment's channel, 1.
  EXPECT_EQ(main.records[0].first, 1u);
  // A whole continuous half day is more than 32 bits of bytes: it saturates.
  SearchRecorder whole;
  // At the main stream's 500000 bytes per second, more than 8589 seconds exceeds 4294967295 bytes,
  // so the size is capped at 0xFFFFFFFF.
  const DaDedRecordQueryExInfo c = DayQuery(0, Today(), Today(1), &whole, 0x1);
  ASSERT_EQ(DaDedAsyncQueryRecordEx(login_, &c), 1);
  ASSERT_TRUE(whole.WaitEvents(2));
  EXPECT_EQ(whole.records[0].size, 0xFFFFFFFFu);
}

TEST_F(RecordsTest, HeldSearchesAnswerLateAndInTheOrderReleased) {
  // Holds every search answer until it is released by its index in the held list.
  DaDedTestHoldSearches(1);
  SearchRecorder first, second;
  const DaDedRecordQueryExInfo a = DayQuery(1, Today(10), Today(10, 15), &first, 0x2);
  const DaDedRecordQueryExInfo b = DayQuery(5, Today(), Today(23, 59, 59), &second);
  ASSERT_EQ(DaDedAsyncQueryRecordEx(login_, &a), 1);
  ASSERT_EQ(DaDedAsyncQueryRecordEx(login_, &b), 1);
  EXPECT_EQ(DaDedTestHeldSearchCount(), 2);
  // The login is idle yet silent: the held searches have not answered.
  ASSERT_EQ(DaDedTestWaitIdle(login_, kWaitMs), 1);
  EXPECT_TRUE(first.Events().empty());  // late: nothing until released

  ASSERT_EQ(DaDedTestReleaseSearch(1), 1);  // the second one answers first
  ASSERT_TRUE(second.WaitEvents(3));
  EXPECT_TRUE(first.Events().empty());
  EXPECT_EQ(DaDedTestReleaseSearch(1), 0);  // only one is left
  // Index 0 is the first search, the only one still held.
  ASSERT_EQ(DaDedTestReleaseSearch(0), 1);
  ASSERT_TRUE(first.WaitEvents(2));
  EXPECT_EQ(first.Events(),
            (std::vector<std::string>{"rec 2024-03-05 10:10:00 2024-03-05 10:12:30 2", "end"}));
  // Channel 5's first record runs from 14:00 to 14:30, type 8.
  EXPECT_EQ(second.Events()[0], "rec 2024-03-05 14:00:00 2024-03-05 14:30:00 8");
}

TEST_F(RecordsTest, AFailedSearchFindsNothingAndTheNextOneWorks) {
  // The next two searches fail: the day search still closes with "end", the month search delivers
  // nothing.
  DaDedTestFailSearches(2);
  SearchRecorder day, month, after;
  const DaDedRecordQueryExInfo d = DayQuery(1, Today(), Today(23, 59, 59), &day);
  const DaDedRecordQueryInfo m = MonthQuery(Sdk(2024, 3, 1), Sdk(2024, 3, 31), &month);
  const DaDedRecordQueryExInfo a = DayQuery(1, Today(10), Today(10, 15), &after, 0x2);
  ASSERT_EQ(DaDedAsyncQueryRecordEx(login_, &d), 1);
  ASSERT_EQ(DaDedAsyncQueryRecord(login_, &m), 1);
  ASSERT_EQ(DaDedAsyncQueryRecordEx(login_, &a), 1);
  // The third search answers normally; since answers come in order, waiting for it covers the two
  // before.
  ASSERT_TRUE(after.WaitEvents(2));
  EXPECT_EQ(day.Events(), std::vector<std::string>{"end"});
  EXPECT_TRUE(month.Events().empty());
  EXPECT_EQ(after.Events().size(), 2u);
}

TEST_F(RecordsTest, PlannedAnswersReplaceTheDevicesRecordsOneSearchEach) {
  // One and a half records of any bytes: the half one is zero past its end.
  std::vector<unsigned char> bytes(sizeof(DaDedRecordSegment) * 3 / 2);
  // Bytes 0xA0, 0xA1 and so on, wrapping past 0xFF.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(0xA0 + i);
  // Plans are used one per search in order: the bytes go to the day search, the empty plan to the
  // month search, and the third search reads the device.
  DaDedTestPlanSearchAnswer(bytes.data(), static_cast<unsigned>(bytes.size()));
  DaDedTestPlanSearchAnswer(nullptr, 0);
  SearchRecorder day, month, after;
  const DaDedRecordQueryExInfo d = DayQuery(1, Today(), Today(23, 59, 59), &day);
  const DaDedRecordQueryInfo m = MonthQuery(Sdk(2024, 3, 1), Sdk(2024, 3, 31), &month);
  const DaDedRecordQueryExInfo a = DayQuery(1, Today(10), Today(10, 15), &after, 0x2);
  ASSERT_EQ(DaDedAsyncQueryRecordEx(login_, &d), 1);
  ASSERT_EQ(DaDedAsyncQueryRecord(login_, &m), 1);
  ASSERT_EQ(DaDedAsyncQueryRecordEx(login_, &a), 1);
  ASSERT_TRUE(after.WaitEvents(2));
  // Two records, the partial one zero-filled, then the end.
  ASSERT_EQ(day.Events().size(), 3u);
  EXPECT_EQ(day.Events().back(), "end");
  std::vector<unsigned char> got(2 * sizeof(DaDedRecordSegment));
  std::memcpy(got.data(), day.records.data(), got.size());
  std::vector<unsigned char> expected = bytes;
  // resize pads with zeros, matching the zero-filled tail of the second record.
  expected.resize(got.size());
  EXPECT_EQ(got, expected);
  EXPECT_TRUE(month.Events().empty());
  EXPECT_EQ(after.Events(),
            (std::vector<std::string>{"rec 2024-03-05 10:10:00 2024-03-05 10:12:30 2", "end"}));
}

TEST_F(RecordsTest, RefusedRequestsAndALogoutEndEveryAnswer) {
  SearchRecorder r;
  DaDedRecordQueryExInfo wrongKind = DayQuery(1, Today(), Today(23, 59, 59), &r);
  // The kind must match the call: a month kind on the Ex call and a day kind on the month call are
  // both refused.
  wrongKind.kind = DADED_QUERY_MONTH;
  EXPECT_EQ(DaDedAsyncQueryRecordEx(login_, &wrongKind), 0);
  DaDedRecordQueryInfo monthAsDay = MonthQuery(Today(), Today(), &r);
  monthAsDay.kind = DADED_QUERY_DAY;
  EXPECT_EQ(DaDedAsyncQueryRecord(login_, &monthAsDay), 0);
  DaDedRecordQueryExInfo noCallback = DayQuery(1, Today(), Today(23, 59, 59), &r);
  noCallback.callback = nullptr;
  EXPECT_EQ(DaDedAsyncQueryRecordEx(login_, &noCallback), 0);
  EXPECT_EQ(DaDedAsyncQueryRecordEx(login_, nullptr), 0);
  EXPECT_EQ(DaDedAsyncQueryRecordEx(0x7777, &wrongKind), 0);

  // Held searches of a login that stops never answer.
  DaDedTestHoldSearches(1);
  const DaDedRecordQueryExInfo q = DayQuery(1, Today(), Today(23, 59, 59), &r);
  // This search is held, then its connection stops.
  ASSERT_EQ(DaDedAsyncQueryRecordEx(login_, &q), 1);
  DaDedHandle login = login_;
  ASSERT_EQ(DaDedConnectionStop(&login), 1);
  // Stopping the login drops its held searches, so none is left to release.
  EXPECT_EQ(DaDedTestHeldSearchCount(), 0);
  EXPECT_EQ(DaDedTestReleaseSearch(0), 0);
  // login_ still holds the stopped handle, which is now refused.
  EXPECT_EQ(DaDedAsyncQueryRecordEx(login_, &q), 0);
  // No callback ran at all, not even a closing "end".
  EXPECT_TRUE(r.Events().empty());
}

}  // namespace
}  // namespace daded_test
