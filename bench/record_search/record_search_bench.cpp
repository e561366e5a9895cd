// A day search of 64 channels, each with a full day of short recordings
// (50 seconds every minute: 1440 segments, 92160 in all), from the device's
// callbacks to the page's event. Read the two results against each other,
// per segment (items):
//   DaySearchToPageEvent  every segment handed to the search's callback as
//                         the device does, each channel ended, the answers
//                         taken on the dialog's thread, the one event
//                         written and fired to the page
//   JsoncppWrite          the same segment objects, already built as JSON
//                         values, written by the JSON library's writer alone
// ratio_to_jsoncpp_write (on the first) is the first over the second; the
// goal is at most 2.
#include <benchmark/benchmark.h>
#include <json/json.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/device_connection_table.h"
#include "platform/daded/DaDedTestControl.h"
#include "platform/vavedi/VaVediTestControl.h"
#include "tests/support/control_test_support.h"
#include "video/playback_dlg.h"
#include "video/record_search.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

constexpr int kChannels = 64;
constexpr int kSegmentsPerChannel = 24 * 60;

DaDedSdkTime Time(int hour, int minute, int second) {
  DaDedSdkTime t{};
  t.year = 2024;
  t.month = 3;
  t.day = 5;
  t.hour = static_cast<uint8_t>(hour);
  t.minute = static_cast<uint8_t>(minute);
  t.second = static_cast<uint8_t>(second);
  return t;
}

std::vector<DaDedRecordSegment> DayOfSegments(uint32_t channel) {
  std::vector<DaDedRecordSegment> segments;
  for (int m = 0; m < kSegmentsPerChannel; ++m) {
    DaDedRecordSegment s{};
    s.first = channel;
    s.begin = Time(m / 60, m % 60, 0);
    s.end = Time(m / 60, m % 60, 50);
    s.recordType = 0x1;
    s.size = 25000000u + static_cast<uint32_t>(m);
    segments.push_back(s);
  }
  return segments;
}

Json::Value TimeJson(const DaDedSdkTime& t) {
  Json::Value v(Json::objectValue);
  v["Year"] = t.year;
  v["Month"] = t.month;
  v["Day"] = t.day;
  v["Hour"] = t.hour;
  v["Minute"] = t.minute;
  v["Second"] = t.second;
  v["Reserved"] = t.reserved;
  return v;
}

// The event of the search as JSON values: what a bare write starts from.
Json::Value EventJson(const std::vector<std::vector<DaDedRecordSegment>>& channels) {
  Json::Value data(Json::arrayValue);
  for (size_t c = 0; c < channels.size(); ++c) {
    Json::Value entry(Json::objectValue);
    entry["Channel"] = static_cast<Json::UInt>(c);
    entry["Code"] = 0;
    entry["Data"] = Json::Value(Json::arrayValue);
    for (const DaDedRecordSegment& s : channels[c]) {
      Json::Value item(Json::objectValue);
      item["DownloadRecord"] = 0;
      item["Status"] = 101;
      item["Begin"] = TimeJson(s.begin);
      item["End"] = TimeJson(s.end);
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
  return event;
}

double JsoncppWriteNsPerSegment(const Json::Value& event) {
  Json::FastWriter writer;
  constexpr int kRounds = 5;
  size_t bytes = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < kRounds; ++r) bytes += writer.write(event).size();
  const auto ns =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  benchmark::DoNotOptimize(bytes);
  return ns / (kRounds * kChannels * kSegmentsPerChannel);
}

class DaySearch : public benchmark::Fixture {
 public:
  void SetUp(const benchmark::State&) override {
    VaVediTestReset();
    DaDedTestReset();
    VaVediInitPlayLib(0, 0, "/tmp/");
    DaDedInit();
    DaDedTestSetDeviceDate(2024, 3, 5);
    // The device never answers by itself: the benchmark is the device.
    DaDedTestHoldSearches(1);
    DaDedTestAddProfile(R"({"name":"nvr64","address":"127.0.0.64","port":9000,"userName":"admin",)"
                        R"("password":"admin123","deviceInfo":{"ChannelNum":64}})",
                        nullptr, 0);
    control_ = std::make_unique<TestControl>();
    const std::string reply = control_->Send(
        R"({"MainType":3,"Data":{"IP":"127.0.0.64","Port":9000,"UserName":"admin","Password":"admin123","Lan":1}})");
    Json::Value root;
    Json::Reader().parse(reply, root);
    deviceId_ = root["Data"]["DeviceID"].asInt();
    if (auto connection = GetDeviceConnectionTable().FindById(deviceId_))
      DaDedTestWaitIdle(connection->LoginHandle(), 10000);
    control_->Send(
        R"({"MainType":62,"SubType":69,"Data":{"Playback":{"videoNums":64,"showMode":14}}})");
    control_->TakeEvents();
    // The page's handler only takes the text.
    (*control_)->SetEventSink([this](const std::u16string& text) {
      ++events_;
      lastSize_ = text.size();
    });
    for (uint32_t c = 0; c < kChannels; ++c) channels_.push_back(DayOfSegments(c));
  }

  void TearDown(const benchmark::State&) override {
    channels_.clear();
    control_.reset();
    GetDeviceConnectionTable().Clear();
    DaDedRelease();
    VaVediDeinitPlayLib();
    DaDedTestReset();
    VaVediTestReset();
  }

 protected:
  // Sends the page's day search; the device holds it. The user values of
  // its 64 channel searches, in order.
  std::vector<void*> Ask() {
    DaDedTestClearCalls();
    std::string channels = "[";
    for (int c = 0; c < kChannels; ++c) channels += (c ? "," : "") + std::to_string(c);
    control_->Send("{\"MainType\":75,\"SubType\":13,\"Data\":{\"ID\":" + std::to_string(deviceId_) +
                   ",\"RecordTime\":{\"Year\":2024,\"Month\":3,\"Day\":5},\"chnArr\":" + channels +
                   "]}}");
    std::vector<void*> users;
    for (int i = 0; i < DaDedTestCallCount("DaDedAsyncQueryRecordEx"); ++i) {
      DaDedTestCall call{};
      DaDedTestGetCall("DaDedAsyncQueryRecordEx", i, &call);
      DaDedRecordQueryExInfo query{};
      std::memcpy(&query, call.record, sizeof query);
      users.push_back(query.user);
    }
    return users;
  }

  std::unique_ptr<TestControl> control_;
  int deviceId_ = 0;
  std::vector<std::vector<DaDedRecordSegment>> channels_;
  size_t events_ = 0;
  size_t lastSize_ = 0;
};

BENCHMARK_F(DaySearch, DaySearchToPageEvent)(benchmark::State& state) {
  double ns = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::vector<void*> users = Ask();
    const size_t before = events_;
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    for (size_t c = 0; c < users.size(); ++c) {
      for (const DaDedRecordSegment& s : channels_[c]) OnDayRecordFound(&s, users[c]);
      OnDayRecordFound(nullptr, users[c]);
    }
    kyplat::PumpUntilIdle();
    ns +=
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    if (users.size() != kChannels || events_ != before + 1) {
      state.SkipWithError("the search did not end with one event");
      return;
    }
  }
  const double segments = static_cast<double>(state.iterations()) * kChannels * kSegmentsPerChannel;
  const double jsoncpp = JsoncppWriteNsPerSegment(EventJson(channels_));
  state.SetItemsProcessed(static_cast<int64_t>(segments));
  state.counters["event_bytes"] = static_cast<double>(lastSize_);
  state.counters["ns_per_segment"] = ns / segments;
  state.counters["jsoncpp_ns_per_segment"] = jsoncpp;
  state.counters["ratio_to_jsoncpp_write"] = ns / segments / jsoncpp;
}

BENCHMARK_F(DaySearch, JsoncppWrite)(benchmark::State& state) {
  const Json::Value event = EventJson(channels_);
  Json::FastWriter writer;
  for (auto _ : state) benchmark::DoNotOptimize(writer.write(event));
  state.SetItemsProcessed(state.iterations() * kChannels * kSegmentsPerChannel);
}

}  // namespace
