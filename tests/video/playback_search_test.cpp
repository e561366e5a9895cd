// Record search through the page's requests against the default device:
// one event per day of a month search, one event per day search with the
// device's own segments and the pane-to-channel map, the requests the device
// gets, and the faults: failed searches answered at once, late answers of a
// replaced search dropped, too many channels refused, events that reach the
// page while the dialog is full screen.
#include <condition_variable>
#include <mutex>

#include "base/json_text.h"
#include "tests/video/playback_fixture.h"
#include "video/record_search.h"

namespace playback_test {
namespace {

using PlaybackSearch = PlaybackTest;

// The device's own answer to a day search of one channel.
std::vector<DaDedRecordSegment> DeviceSegments(DaDedHandle login, uint32_t channel,
                                               const DaDedSdkTime& begin, const DaDedSdkTime& end,
                                               uint8_t streamType) {
  struct Answer {
    std::mutex mu;
    std::condition_variable done;
    bool ended = false;
    std::vector<DaDedRecordSegment> segments;
  } answer;
  DaDedRecordQueryExInfo query{};
  query.kind = DADED_QUERY_DAY;
  query.channel = channel;
  query.begin = begin;
  query.end = end;
  query.recordTypeMask = 0xFFFFFFFF;
  query.streamType = streamType;
  query.callback = [](const void* record, void* user) {
    auto* a = static_cast<Answer*>(user);
    std::lock_guard lock(a->mu);
    if (!record) {
      a->ended = true;
      a->done.notify_all();
      return;
    }
    DaDedRecordSegment s;
    std::memcpy(&s, record, sizeof s);
    a->segments.push_back(s);
  };
  query.user = &answer;
  EXPECT_EQ(DaDedAsyncQueryRecordEx(login, &query), 1);
  std::unique_lock lock(answer.mu);
  EXPECT_TRUE(
      answer.done.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return answer.ended; }));
  return answer.segments;
}

// The day search's event as the JSON writer writes it.
std::string ExpectedDayEvent(
    const std::vector<std::pair<int, std::vector<DaDedRecordSegment>>>& channels) {
  Json::Value data(Json::arrayValue);
  for (const auto& [channel, segments] : channels) {
    Json::Value entry(Json::objectValue);
    entry["Channel"] = channel;
    entry["Code"] = segments.empty() ? 3 : 0;
    entry["Data"] = Json::Value();
    for (const DaDedRecordSegment& s : segments) {
      Json::Value item(Json::objectValue);
      for (const auto& [key, t] : {std::pair{"Begin", s.begin}, std::pair{"End", s.end}}) {
        item[key]["Year"] = t.year;
        item[key]["Month"] = t.month;
        item[key]["Day"] = t.day;
        item[key]["Hour"] = t.hour;
        item[key]["Minute"] = t.minute;
        item[key]["Second"] = t.second;
        item[key]["Reserved"] = t.reserved;
      }
      item["DownloadRecord"] = 0;
      item["Status"] = 101;
      item["Type"] = s.recordType;
      item["Size"] = s.size;
      entry["Data"].append(item);
    }
    data.append(entry);
  }
  Json::Value event(Json::objectValue);
  event["MainType"] = 2;
  event["SubType"] = 13;
  event["Data"] = data;
  return WideToUtf8(JsonWriteW(event));
}

DaDedHandle LoginHandle(int id) { return GetDeviceConnectionTable().FindById(id)->LoginHandle(); }

std::string MonthSearch(int id, int recordType, int endDay) {
  return "{\"ID\":" + std::to_string(id) + ",\"RecordType\":" + std::to_string(recordType) +
         ",\"RecordTime\":{\"Begin\":{\"Year\":2024,\"Month\":3},\"End\":{\"Year\":2024,"
         "\"Month\":3,\"Day\":" +
         std::to_string(endDay) + "}}}";
}

std::vector<std::string> DayEvents(const std::vector<std::string>& events) {
  std::vector<std::string> days;
  for (const std::string& e : events) {
    if (e.find("\"SubType\":14") != std::string::npos) days.push_back(e);
  }
  return days;
}

std::string MonthDay(int day) {
  return "{\"Data\":{\"Day\":" + std::to_string(day) +
         ",\"Month\":3,\"Year\":2024},\"MainType\":2,\"SubType\":14}\n";
}

TEST_F(PlaybackSearch, MonthSearchPostsOneEventPerDayFound) {
  const int id = Login();
  CreatePlayback(R"({"videoNums":4,"showMode":1})");
  struct Case {
    int recordType;
    uint32_t mask;
    std::vector<int> days;
  };
  // Day -2 (03-03) holds nothing; manual recordings (type 4) only today.
  const Case cases[] = {{0, 0xFFFFFFFF, {1, 2, 4, 5}}, {4, 0x8, {5}}, {14, 0, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recordType);
    DaDedTestClearCalls();
    fired.clear();
    EXPECT_EQ(Playback(14, MonthSearch(id, c.recordType, 31)), "{\"Code\":0,\"Data\":\"null\"}\n");
    // Answers come in order on one thread of the login: once a day search
    // made after it has answered, the month search has too.
    ASSERT_NE(SearchDay(id, "[7]"), "");
    std::vector<std::string> expected;
    for (int day : c.days) expected.push_back(MonthDay(day));
    EXPECT_EQ(DayEvents(fired), expected);
    const auto calls = CallsOf("DaDedAsyncQueryRecord");
    ASSERT_EQ(calls.size(), 1u);
    const auto query = RecordOf<DaDedRecordQueryInfo>(calls[0]);
    EXPECT_EQ(query.kind, 102u);
    EXPECT_EQ(query.channel, 0xFFFFFFFFu);
    EXPECT_EQ(query.begin, Sdk(2024, 3, 1));
    EXPECT_EQ(query.end, Sdk(2024, 3, 31, 23, 59, 59));
    EXPECT_EQ(query.recordTypeMask, c.mask);
  }
  EXPECT_EQ(Playback(14, MonthSearch(id + 1, 0, 31)), "{\"Code\":3,\"Data\":\"null\"}\n");
}

TEST_F(PlaybackSearch, DaySearchIsOneEventWithTheDevicesSegmentsAndThePaneMap) {
  const int id = Login();
  CreatePlayback(R"({"videoNums":4,"showMode":1})");
  DaDedTestClearCalls();
  // Channel 7 records nothing: its pane gets no channel.
  const std::string event = SearchDay(id, "[1,7,0]", ",\"pbStreamType\":1,\"RecordType\":0");
  const DaDedSdkTime begin = Sdk(kYear, kMonth, kDay);
  const DaDedSdkTime end = Sdk(kYear, kMonth, kDay, 23, 59, 59);
  const auto calls = CallsOf("DaDedAsyncQueryRecordEx");
  ASSERT_EQ(calls.size(), 3u);
  const uint32_t channels[] = {1, 7, 0};
  for (size_t i = 0; i < calls.size(); ++i) {
    const auto query = RecordOf<DaDedRecordQueryExInfo>(calls[i]);
    EXPECT_EQ(query.kind, 101u);
    EXPECT_EQ(query.channel, channels[i]);
    EXPECT_EQ(query.begin, begin);
    EXPECT_EQ(query.end, end);
    EXPECT_EQ(query.recordTypeMask, 0xFFFFFFFFu);
    EXPECT_EQ(query.streamType, 1);
  }
  // The sizes are those of the sub stream the search asked for.
  const std::vector<DaDedRecordSegment> one = DeviceSegments(LoginHandle(id), 1, begin, end, 1);
  const std::vector<DaDedRecordSegment> zero = DeviceSegments(LoginHandle(id), 0, begin, end, 1);
  ASSERT_GT(one.size(), 2u);  // continuous, motion and alarm recordings
  EXPECT_EQ(event, ExpectedDayEvent({{1, one}, {7, {}}, {0, zero}}));
  EXPECT_EQ(Dialog().PaneChannels(), (std::vector<int32_t>{1, -1, 0, -1}));
  EXPECT_EQ(Dialog().StreamType(), 1u);
  // Exactly one event, and nothing more arrives later.
  fired.clear();
  EXPECT_EQ(DayEvents(control->TakeEvents()).size(), 0u);

  // Every answer was taken: no ticket is left but the month searches' one.
  EXPECT_EQ(record_search::OpenTicketCount(), 0u);
}

TEST_F(PlaybackSearch, AnswersOutOfOrderLandOnTheirOwnChannels) {
  const int id = Login();
  CreatePlayback(R"({"videoNums":4,"showMode":1})");
  DaDedTestHoldSearches(1);
  ASSERT_EQ(Playback(13, "{\"ID\":" + std::to_string(id) + ",\"RecordTime\":{" + DayFields() +
                             "},\"chnArr\":[1,7,0]}"),
            "{\"Code\":0,\"Data\":\"null\"}\n");
  ASSERT_EQ(DaDedTestHeldSearchCount(), 3);
  // The last channel answers first, the first one last.
  ASSERT_EQ(DaDedTestReleaseSearch(2), 1);
  ASSERT_EQ(DaDedTestReleaseSearch(1), 1);
  ASSERT_EQ(DaDedTestReleaseSearch(0), 1);
  const std::string event = WaitEvent(2, 13);
  DaDedTestHoldSearches(0);
  const DaDedSdkTime begin = Sdk(kYear, kMonth, kDay);
  const DaDedSdkTime end = Sdk(kYear, kMonth, kDay, 23, 59, 59);
  const std::vector<DaDedRecordSegment> one = DeviceSegments(LoginHandle(id), 1, begin, end, 0);
  const std::vector<DaDedRecordSegment> zero = DeviceSegments(LoginHandle(id), 0, begin, end, 0);
  ASSERT_NE(one.size(), zero.size());  // the channels' answers tell apart
  EXPECT_EQ(event, ExpectedDayEvent({{1, one}, {7, {}}, {0, zero}}));
  EXPECT_EQ(Dialog().PaneChannels(), (std::vector<int32_t>{1, -1, 0, -1}));
  EXPECT_EQ(record_search::OpenTicketCount(), 0u);
}

TEST_F(PlaybackSearch, TimesAndMaskOfTheDaySearch) {
  const int id = Login();
  CreatePlayback(R"({"videoNums":2})");
  struct Case {
    std::string fields;
    DaDedSdkTime begin, end;
    uint32_t mask;
  };
  const Case cases[] = {
      {R"("RecordType":3,"RecordTime":{"Year":2024,"Month":3,"Day":5,"Hour":8,"Minute":30,"Second":5,"Hour1":9,"Minute1":15,"Second1":0})",
       Sdk(2024, 3, 5, 8, 30, 5), Sdk(2024, 3, 5, 9, 15, 0), 0x4},
      // Without all three end fields the search ends at 23:59:59.
      {R"("RecMode":1,"RecordType":6,"RecordTime":{"Year":2024,"Month":3,"Day":5,"Hour1":9,"Minute1":15})",
       Sdk(2024, 3, 5), Sdk(2024, 3, 5, 23, 59, 59), 0x3},
      {R"("RecordType":6,"RecordTime":{"Year":2024,"Month":3,"Day":4})", Sdk(2024, 3, 4),
       Sdk(2024, 3, 4, 23, 59, 59), 0x10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    DaDedTestClearCalls();
    fired.clear();
    EXPECT_EQ(Playback(13, "{\"ID\":" + std::to_string(id) + ",\"chnArr\":[4]," + c.fields + "}"),
              "{\"Code\":0,\"Data\":\"null\"}\n");
    ASSERT_NE(WaitEvent(2, 13), "");
    const auto calls = CallsOf("DaDedAsyncQueryRecordEx");
    ASSERT_EQ(calls.size(), 1u);
    const auto query = RecordOf<DaDedRecordQueryExInfo>(calls[0]);
    EXPECT_EQ(query.begin, c.begin);
    EXPECT_EQ(query.end, c.end);
    EXPECT_EQ(query.recordTypeMask, c.mask);
    EXPECT_EQ(query.streamType, 0);  // no "pbStreamType" yet
  }
}

TEST_F(PlaybackSearch, ADeviceOfUiTypeFiftyTakesThePagesTypeAsItsMask) {
  char error[256] = {};
  ASSERT_EQ(
      DaDedTestAddProfile(
          R"({"name":"ui50","address":"127.0.0.50","port":9000,"userName":"admin","password":"admin123",)"
          R"("deviceInfo":{"ChannelNum":4,"UiType":50},"recordings":{"segments":[{"channels":[0],"begin":"08:00:00","end":"09:00:00"}]}})",
          error, sizeof error),
      1)
      << error;
  const int id = Login("127.0.0.50");
  CreatePlayback(R"({"videoNums":2})");
  DaDedTestClearCalls();
  EXPECT_EQ(
      Playback(13,
               "{\"ID\":" + std::to_string(id) +
                   R"(,"RecordType":6,"RecordTime":{"Year":2024,"Month":3,"Day":5},"chnArr":[0]})"),
      "{\"Code\":0,\"Data\":\"null\"}\n");
  ASSERT_NE(WaitEvent(2, 13), "");
  EXPECT_EQ(RecordOf<DaDedRecordQueryExInfo>(CallsOf("DaDedAsyncQueryRecordEx")[0]).recordTypeMask,
            6u);
  // The month search maps the type whatever the device.
  EXPECT_EQ(Playback(14, MonthSearch(id, 6, 31)), "{\"Code\":0,\"Data\":\"null\"}\n");
  EXPECT_EQ(RecordOf<DaDedRecordQueryInfo>(CallsOf("DaDedAsyncQueryRecord")[0]).recordTypeMask,
            0x10u);
}

TEST_F(PlaybackSearch, FailedSearchesAreAnsweredAtOnce) {
  const int id = Login();
  CreatePlayback(R"({"videoNums":4,"showMode":1})");
  const std::string today = ",\"RecordTime\":{" + DayFields() + "}";
  const std::string twoNull =
      "{\"Data\":[{\"Channel\":0,\"Code\":3,\"Data\":null},{\"Channel\":1,\"Code\":3,\"Data\":null}"
      "],"
      "\"MainType\":2,\"SubType\":13}\n";

  // No such connection: the reply says so, and the event still comes, so a
  // page waiting for it is not left waiting.
  EXPECT_EQ(Playback(13, "{\"ID\":99,\"chnArr\":[0,1]" + today + "}"),
            "{\"Code\":3,\"Data\":\"null\"}\n");
  EXPECT_EQ(WaitEvent(2, 13), twoNull);
  EXPECT_EQ(Dialog().PaneChannels(), (std::vector<int32_t>{-1, -1, -1, -1}));

  // The device refuses to search one channel, and fails the other's search.
  DaDedTestFailNext("DaDedAsyncQueryRecordEx", 1);
  DaDedTestFailSearches(1);
  EXPECT_EQ(Playback(13, "{\"ID\":" + std::to_string(id) + ",\"chnArr\":[0,1]" + today + "}"),
            "{\"Code\":0,\"Data\":\"null\"}\n");
  EXPECT_EQ(WaitEvent(2, 13), twoNull);
  // A device that refuses every channel's search (a camera records nothing)
  // is refused in the reply, as its month search is; the event still comes.
  DaDedTestFailNext("DaDedAsyncQueryRecordEx", 2);
  EXPECT_EQ(Playback(13, "{\"ID\":" + std::to_string(id) + ",\"chnArr\":[0,1]" + today + "}"),
            "{\"Code\":3,\"Data\":\"null\"}\n");
  EXPECT_EQ(WaitEvent(2, 13), twoNull);

  // The month search the device refuses.
  DaDedTestFailNext("DaDedAsyncQueryRecord", 1);
  EXPECT_EQ(Playback(14, MonthSearch(id, 0, 31)), "{\"Code\":3,\"Data\":\"null\"}\n");
  EXPECT_EQ(record_search::OpenTicketCount(), 0u);  // a refused search keeps no ticket
}

TEST_F(PlaybackSearch, ChannelListsThePoolCannotTake) {
  const int id = Login();
  const std::string today = ",\"RecordTime\":{" + DayFields() + "}";
  const std::string ok = "{\"Code\":0,\"Data\":\"null\"}\n";
  // Before the window: no panes, no owner for the events.
  EXPECT_EQ(Playback(13, "{\"ID\":" + std::to_string(id) + ",\"chnArr\":[0]" + today + "}"),
            "{\"Code\":2,\"Data\":\"null\"}\n");
  EXPECT_EQ(Playback(14, MonthSearch(id, 0, 31)), "{\"Code\":2,\"Data\":\"null\"}\n");
  CreatePlayback(R"({"videoNums":2})");
  ASSERT_NE(SearchDay(id, "[3]"), "");
  DaDedTestClearCalls();
  struct Case {
    std::string channels, reply;
  };
  const Case cases[] = {
      {"[0,1,2]", "{\"Code\":2,\"Data\":\"null\"}\n"},  // more channels than panes
      {"[0,\"x\"]", "{\"Code\":1,\"Data\":\"null\"}\n"},
      {"[0,-1]", "{\"Code\":1,\"Data\":\"null\"}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channels);
    EXPECT_EQ(
        Playback(13, "{\"ID\":" + std::to_string(id) + ",\"chnArr\":" + c.channels + today + "}"),
        c.reply);
  }
  // Refused before anything changed: the last search's map stands.
  EXPECT_EQ(DaDedTestCallCount("DaDedAsyncQueryRecordEx"), 0);
  EXPECT_EQ(Dialog().PaneChannels(), (std::vector<int32_t>{3, -1}));
  // An empty list asks nothing and posts nothing, and clears the map.
  EXPECT_EQ(Playback(13, "{\"ID\":" + std::to_string(id) + ",\"chnArr\":[]" + today + "}"), ok);
  EXPECT_TRUE(DayEvents(control->TakeEvents()).empty());
  EXPECT_EQ(Dialog().PaneChannels(), (std::vector<int32_t>{-1, -1}));
}

TEST_F(PlaybackSearch, ALateAnswerOfAReplacedSearchIsDropped) {
  const int id = Login();
  CreatePlayback(R"({"videoNums":4,"showMode":1})");
  const std::string today = ",\"RecordTime\":{" + DayFields() + "}";
  DaDedTestHoldSearches(1);
  const std::string ok = "{\"Code\":0,\"Data\":\"null\"}\n";
  ASSERT_EQ(Playback(13, "{\"ID\":" + std::to_string(id) + ",\"chnArr\":[0,1]" + today + "}"), ok);
  ASSERT_EQ(Playback(13, "{\"ID\":" + std::to_string(id) + ",\"chnArr\":[4]" + today + "}"), ok);
  ASSERT_EQ(DaDedTestHeldSearchCount(), 3);
  // The new search's answer first, then the old one's, out of order.
  ASSERT_EQ(DaDedTestReleaseSearch(2), 1);
  const std::string event = WaitEvent(2, 13);
  ASSERT_NE(event, "");
  EXPECT_EQ(event.find("\"Channel\":0"), std::string::npos);
  EXPECT_EQ(event.rfind("{\"Data\":[{\"Channel\":4,\"Code\":0,\"Data\":[", 0), 0u) << event;
  ASSERT_EQ(DaDedTestReleaseSearch(1), 1);
  ASSERT_EQ(DaDedTestReleaseSearch(0), 1);
  // A later search's event tells that the old answers have been delivered.
  DaDedTestHoldSearches(0);
  fired.clear();
  const std::string last = SearchDay(id, "[5]");
  EXPECT_EQ(last.rfind("{\"Data\":[{\"Channel\":5,\"Code\":0", 0), 0u) << last;
  EXPECT_EQ(DayEvents(fired).size(), 0u);
  int dayEvents = 0;
  for (const std::string& e : fired) dayEvents += e.find("\"SubType\":13") != std::string::npos;
  EXPECT_EQ(dayEvents, 1);
  EXPECT_EQ(Dialog().PaneChannels(), (std::vector<int32_t>{5, -1, -1, -1}));
  EXPECT_EQ(record_search::OpenTicketCount(), 0u);
}

TEST_F(PlaybackSearch, AnswersAfterTheControlWentFindNoDialog) {
  const int id = Login();
  CreatePlayback(R"({"videoNums":2})");
  DaDedTestHoldSearches(1);
  const std::string today = ",\"RecordTime\":{" + DayFields() + "}";
  ASSERT_EQ(Playback(13, "{\"ID\":" + std::to_string(id) + ",\"chnArr\":[0,1]" + today + "}"),
            "{\"Code\":0,\"Data\":\"null\"}\n");
  ASSERT_EQ(Playback(14, MonthSearch(id, 0, 31)), "{\"Code\":0,\"Data\":\"null\"}\n");
  const DaDedHandle login = LoginHandle(id);
  // The page is released (the connection stays: another control uses it).
  auto other = std::make_unique<TestControl>();
  GetDeviceConnectionTable().FindById(id)->AddSubscriber(&**other);
  ASSERT_EQ(Send(R"({"MainType":4,"Data":{"ID":0}})"), "0");
  EXPECT_EQ(record_search::OpenTicketCount(), 0u);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(DaDedTestReleaseSearch(0), 1);
  ASSERT_EQ(DaDedTestWaitIdle(login, kWaitMs), 1);
  // A search made now on the same thread ends after the released ones.
  DaDedTestHoldSearches(0);
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  struct Ctx {
    std::mutex* mu;
    std::condition_variable* cv;
    bool* done;
  } ctx{&mu, &cv, &done};
  DaDedRecordQueryExInfo marker{};
  marker.kind = DADED_QUERY_DAY;
  marker.channel = 7;
  marker.begin = Sdk(kYear, kMonth, kDay);
  marker.end = Sdk(kYear, kMonth, kDay, 23, 59, 59);
  marker.callback = [](const void* record, void* user) {
    if (record) return;
    auto* c = static_cast<Ctx*>(user);
    std::lock_guard lock(*c->mu);
    *c->done = true;
    c->cv->notify_all();
  };
  marker.user = &ctx;
  ASSERT_EQ(DaDedAsyncQueryRecordEx(login, &marker), 1);
  {
    std::unique_lock lock(mu);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return done; }));
  }
  EXPECT_TRUE(control->TakeEvents().empty());
  EXPECT_TRUE(other->TakeEvents().empty());
  GetDeviceConnectionTable().FindById(id)->RemoveSubscriber(&**other);
}

TEST_F(PlaybackSearch, EventsReachThePageWhileTheDialogIsFullScreen) {
  const int id = Login();
  CreatePlayback(R"({"videoNums":2})");
  EXPECT_EQ(Playback(71, R"({"FullScreen":true})"), "0");
  kyplat::PumpUntilIdle();
  ASSERT_TRUE(Dialog().IsFullScreen());
  ASSERT_NE(::GetParent(Dialog().GetSafeHwnd()), (*control)->GetSafeHwnd());
  EXPECT_EQ(Playback(14, MonthSearch(id, 4, 31)), "{\"Code\":0,\"Data\":\"null\"}\n");
  EXPECT_EQ(SearchDay(id, "[0]").rfind("{\"Data\":[{\"Channel\":0,\"Code\":0", 0), 0u);
  EXPECT_EQ(DayEvents(fired), std::vector<std::string>{MonthDay(5)});
  EXPECT_EQ(Playback(71, R"({"FullScreen":false})"), "0");
}

TEST_F(PlaybackSearch, AMonthSearchToDayThirtyOneEndsOnTheMonthsLastDay) {
  const int id = Login();
  CreatePlayback(R"({"videoNums":1})");
  struct Case {
    int year, month, day;  // the device's date: it records around it
    int endDay;            // the last day the search reaches
    std::vector<int> days;
  };
  const Case cases[] = {
      {2024, 11, 5, 30, {1, 2, 4, 5}},
      {2024, 4, 5, 30, {1, 2, 4, 5}},
      {2024, 2, 10, 29, {4, 5, 6, 7, 9, 10}},
      {2023, 2, 10, 28, {4, 5, 6, 7, 9, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month));
    DaDedTestSetDeviceDate(c.year, c.month, c.day);
    DaDedTestClearCalls();
    fired.clear();
    const std::string year = std::to_string(c.year), month = std::to_string(c.month);
    EXPECT_EQ(
        Playback(14, "{\"ID\":" + std::to_string(id) +
                         ",\"RecordTime\":{\"Begin\":{\"Year\":" + year + ",\"Month\":" + month +
                         "},\"End\":{\"Year\":" + year + ",\"Month\":" + month + ",\"Day\":31}}}"),
        "{\"Code\":0,\"Data\":\"null\"}\n");
    ASSERT_NE(SearchDay(id, "[7]"), "");  // answered after the month search
    const auto calls = CallsOf("DaDedAsyncQueryRecord");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(RecordOf<DaDedRecordQueryInfo>(calls[0]).end,
              Sdk(c.year, c.month, c.endDay, 23, 59, 59));
    std::vector<std::string> expected;
    for (int day : c.days) {
      expected.push_back("{\"Data\":{\"Day\":" + std::to_string(day) + ",\"Month\":" + month +
                         ",\"Year\":" + year + "},\"MainType\":2,\"SubType\":14}\n");
    }
    EXPECT_EQ(DayEvents(fired), expected);
  }
}

TEST_F(PlaybackSearch, ALogoutEndsTheDaySearchWithWhatItHas) {
  const int id = Login();
  CreatePlayback(R"({"videoNums":8})");
  const DaDedHandle login = LoginHandle(id);
  const std::vector<DaDedRecordSegment> first =
      DeviceSegments(login, 0, Sdk(kYear, kMonth, kDay), Sdk(kYear, kMonth, kDay, 23, 59, 59), 0);
  ASSERT_FALSE(first.empty());
  DaDedTestHoldSearches(1);
  ASSERT_EQ(Playback(13, "{\"ID\":" + std::to_string(id) + ",\"RecordTime\":{" + DayFields() +
                             "},\"chnArr\":[0,1,2,3,4,5,6,7]}"),
            "{\"Code\":0,\"Data\":\"null\"}\n");
  // The device answers the first channel; its answer waits for the page's
  // thread when the page logs out. (Answers come in order: once a search
  // made after it has ended, it has been delivered.)
  DaDedTestHoldSearches(0);
  ASSERT_EQ(DaDedTestReleaseSearch(0), 1);
  DeviceSegments(login, 7, Sdk(kYear, kMonth, kDay), Sdk(kYear, kMonth, kDay, 23, 59, 59), 0);
  EXPECT_EQ(Send("{\"MainType\":46,\"Data\":{\"ID\":" + std::to_string(id) + "}}"), "0");
  std::vector<std::pair<int, std::vector<DaDedRecordSegment>>> expected{{0, first}};
  for (int c = 1; c < 8; ++c) expected.push_back({c, {}});
  EXPECT_EQ(WaitEvent(2, 13), ExpectedDayEvent(expected));
  // The panes of the channels cut off keep them: what they hold is unknown.
  EXPECT_EQ(Dialog().PaneChannels(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(record_search::OpenTicketCount(), 0u);
  // It ended once.
  kyplat::PumpFor(kSearchTimeLimitMs);
  for (const std::string& e : control->TakeEvents())
    EXPECT_EQ(e.find("\"SubType\":13"), std::string::npos) << e;
}

TEST_F(PlaybackSearch, ASearchTheDeviceNeverAnswersEndsAtItsTimeLimit) {
  const int id = Login();
  CreatePlayback(R"({"videoNums":2})");
  DaDedTestHoldSearches(1);
  const std::string ok = "{\"Code\":0,\"Data\":\"null\"}\n";
  ASSERT_EQ(Playback(14, MonthSearch(id, 0, 31)), ok);
  ASSERT_EQ(Playback(13, "{\"ID\":" + std::to_string(id) + ",\"RecordTime\":{" + DayFields() +
                             "},\"chnArr\":[0,1]}"),
            ok);
  ASSERT_EQ(DaDedTestHeldSearchCount(), 3);
  // The window layer's clock, which the control's timers run on.
  kyplat::PumpFor(kSearchTimeLimitMs - 1);
  EXPECT_TRUE(control->TakeEvents().empty());
  kyplat::PumpFor(1);
  EXPECT_EQ(WaitEvent(2, 13),
            "{\"Data\":[{\"Channel\":0,\"Code\":3,\"Data\":null},{\"Channel\":1,\"Code\":3,"
            "\"Data\":null}],\"MainType\":2,\"SubType\":13}\n");
  EXPECT_EQ(Dialog().PaneChannels(), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(record_search::OpenTicketCount(), 0u);
  // What the device says later is dropped: no day of the month, no second
  // end of the day search.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(DaDedTestReleaseSearch(0), 1);
  ASSERT_EQ(DaDedTestWaitIdle(LoginHandle(id), kWaitMs), 1);
  DaDedTestHoldSearches(0);
  fired.clear();
  ASSERT_EQ(SearchDay(id, "[1]").rfind("{\"Data\":[{\"Channel\":1,\"Code\":0", 0), 0u);
  EXPECT_EQ(fired.size(), 1u) << ::testing::PrintToString(fired);
  EXPECT_EQ(Dialog().PaneChannels(), (std::vector<int32_t>{1, -1}));
}

}  // namespace
}  // namespace playback_test
