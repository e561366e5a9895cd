// Stress under real threads, each case bounded to a few seconds: what must
// hold is no race (ThreadSanitizer), no hang, no callback after a stop, no
// event to a control that has gone, and every request that is not dropped
// by its queue's overflow rule answered exactly once, in order. Each case
// also runs with the device dropping in the middle.
#include <gtest/gtest.h>
#include <json/json.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/device_connection_table.h"
#include "base/event_path.h"
#include "control/ptz_queue.h"
#include "params/core/param_base.h"
#include "params/core/param_manager.h"
#include "platform/daded/DaDedTestControl.h"
#include "platform/vavedi/VaVediTestControl.h"
#include "tests/support/heap_in_use.h"
#include "tests/support/simulated_device_test.h"
#include "video/basic_video_dlg.h"
#include "video/playback_dlg.h"
#include "video/preview_dlg.h"

namespace {

using namespace std::chrono_literals;

constexpr unsigned kWaitMs = 20000;  // a guard against a hang, not a speed goal
constexpr char kGoodLogin[] =
    R"({"MainType":3,"Data":{"IP":"127.0.0.1","Port":9000,"UserName":"admin","Password":"admin123","Lan":1}})";
constexpr char kWrongLogin[] =
    R"({"MainType":3,"Data":{"IP":"127.0.0.1","Port":9000,"UserName":"admin","Password":"wrong","Lan":1}})";
// The status a dropping device reports (one the control passes to the page).
constexpr int kDropped = 107;

Json::Value ParseEvent(const std::string& text) {
  Json::Value root;
  Json::Reader().parse(text, root);
  return root;
}

DaDedHandle LoginHandleOf(int id) {
  auto connection = GetDeviceConnectionTable().FindById(id);
  return connection ? connection->LoginHandle() : 0;
}

// Runs `step` on its own thread until stopped; the handles it may use are
// handed over under a lock.
class Background {
 public:
  explicit Background(std::function<void(const std::vector<DaDedHandle>&)> step)
      : m_thread([this, step = std::move(step)] {
          while (!m_stop.load()) {
            std::vector<DaDedHandle> handles;
            {
              std::lock_guard lock(m_lock);
              handles = m_handles;
            }
            step(handles);
            std::this_thread::yield();
          }
        }) {}
  ~Background() { Stop(); }
  void SetHandles(std::vector<DaDedHandle> handles) {
    std::lock_guard lock(m_lock);
    m_handles = std::move(handles);
  }
  void Stop() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
  }

 private:
  std::mutex m_lock;
  std::vector<DaDedHandle> m_handles;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

class StressTest : public SimulatedDeviceTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    VaVediTestReset();
    ASSERT_EQ(VaVediInitPlayLib(0, 0, "/tmp/"), 0);
    SimulatedDeviceTest::SetUp();
  }
  void TearDown() override {
    SimulatedDeviceTest::TearDown();
    VaVediDeinitPlayLib();
    DaDedTestReset();
    VaVediTestReset();
  }
  bool Drops() const { return GetParam(); }

  // Nothing may be left: no connection, handle, stream, library thread or
  // queued event.
  static void ExpectNothingLeft() {
    EXPECT_EQ(GetDeviceConnectionTable().Count(), 0u);
    EXPECT_EQ(DaDedTestOpenHandleCount(), 0);
    EXPECT_EQ(DaDedTestOpenStreamCount(), 0);
    EXPECT_EQ(DaDedTestWaitThreads(0, kWaitMs), 1);
    EXPECT_EQ(PendingWebEventCount(), 0u);
  }
};

// Four controls log in and out over and over, good and wrong logins alike;
// some leave before the device answered. A login whose answer is waited for
// gets exactly one login event; one left at once gets at most one.
TEST_P(StressTest, LoginAndLogoutChurnFromSeveralControls) {
  constexpr int kControls = 4;
  constexpr int kRounds = 30;
  std::vector<std::unique_ptr<TestControl>> controls;
  for (int c = 0; c < kControls; ++c) controls.push_back(std::make_unique<TestControl>(320, 240));
  std::vector<int> waited(kControls, 0), leftAtOnce(kControls, 0), results(kControls, 0);
  std::vector<int> dropEvents(kControls, 0);
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::pair<int, int>> logins;  // control, device id
    std::vector<DaDedHandle> handles;
    for (int c = 0; c < kControls; ++c) {
      const int id = DeviceIdOf(controls[c]->Send((round + c) % 2 ? kWrongLogin : kGoodLogin));
      ASSERT_GT(id, 0);
      logins.emplace_back(c, id);
      handles.push_back(LoginHandleOf(id));
    }
    // The device drops each connection once while the controls wait and leave.
    std::thread dropper([&, handles] {
      if (Drops()) {
        for (DaDedHandle h : handles) DaDedTestInjectStatus(h, kDropped);
      }
    });
    for (auto [c, id] : logins) {
      if ((round + c) % 3 == 0) {
        ++leftAtOnce[c];  // may race the device's answer
      } else {
        ASSERT_EQ(DaDedTestWaitIdle(LoginHandleOf(id), kWaitMs), 1);
        ++waited[c];
      }
      controls[c]->Send("{\"MainType\":46,\"Data\":{\"ID\":" + std::to_string(id) + "}}");
    }
    dropper.join();
    for (int c = 0; c < kControls; ++c) {
      for (const std::string& e : controls[c]->TakeEvents()) {
        const Json::Value event = ParseEvent(e);
        if (event["MainType"].asInt() == 3) continue;  // the device's reports after a login
        ASSERT_EQ(event["MainType"].asInt(), 0) << e;
        const int code = event["SubType"].asInt();
        if (code == kDropped) {
          ++dropEvents[c];
        } else {
          ASSERT_TRUE(code == 101 || code == 104) << e;
          ++results[c];
        }
      }
    }
  }
  for (int c = 0; c < kControls; ++c) {
    EXPECT_GE(results[c], waited[c]) << c;
    EXPECT_LE(results[c], waited[c] + leftAtOnce[c]) << c;
    EXPECT_LE(dropEvents[c], Drops() ? kRounds : 0) << c;
  }
  controls.clear();
  kyplat::PumpUntilIdle();
  ExpectNothingLeft();
}

// A 64-pane grid on a 64-channel device starts and stops every pane's live
// video over and over while another thread pushes frames into the streams.
TEST_P(StressTest, SixtyFourLivePreviewsStartedAndStopped) {
  char error[256] = {};
  ASSERT_EQ(DaDedTestAddProfile(R"({"name":"nvr64","address":"127.0.0.64","port":9000,
      "userName":"admin","password":"admin123","deviceInfo":{"ChannelNum":64}})",
                                error, sizeof error),
            1)
      << error;
  DaDedTestSetManualPacing(1);
  VaVediTestSetRenderOff(1);  // the frame path without drawing: 64 panes stay cheap
  {
    TestControl control(640, 480);
    ASSERT_EQ(
        control.Send(
            R"({"MainType":62,"SubType":69,"Data":{"Preview":{"videoNums":64},"Playback":{}}})"),
        "0");
    control.Send(R"({"MainType":32,"SubType":1})");
    const int id = DeviceIdOf(control.Send(
        R"({"MainType":3,"Data":{"IP":"127.0.0.64","Port":9000,"UserName":"admin","Password":"admin123","Lan":1}})"));
    const DaDedHandle login = LoginHandleOf(id);
    ASSERT_EQ(DaDedTestWaitIdle(login, kWaitMs), 1);
    CPreViewDlg& grid = *control->PreviewDlg();
    ASSERT_EQ(grid.PoolSize(), 64u);
    std::string all = "[0";
    for (int c = 1; c < 64; ++c) all += "," + std::to_string(c);
    all += "]";

    Background frames([&](const std::vector<DaDedHandle>& handles) {
      for (DaDedHandle h : handles) DaDedTestStepStreams(h, 1);
    });
    constexpr int kRounds = 4;
    for (int round = 0; round < kRounds; ++round) {
      const Json::Value opened = ParseEvent(
          control.Send("{\"MainType\":5,\"SubType\":6,\"Data\":{\"ID\":" + std::to_string(id) +
                       ",\"chnArr\":" + all + "}}"));
      ASSERT_EQ(opened["Data"].size(), 64u);
      std::vector<DaDedHandle> streams;
      for (size_t c = 0; c < 64; ++c) {
        ASSERT_EQ(opened["Data"][static_cast<int>(c)]["Code"].asInt(), 0) << c;
        streams.push_back(grid.PaneAt(c)->PreviewHandle());
      }
      EXPECT_EQ(DaDedTestOpenStreamCount(), 64);
      frames.SetHandles(streams);
      // In the last round the device drops while the frames flow: every
      // stream reports trouble, then the login is lost.
      std::thread dropper([&] {
        if (!Drops() || round != kRounds - 1) return;
        for (DaDedHandle h : streams) DaDedTestInjectStatus(h, 203);
        DaDedTestInjectStatus(login, kDropped);
      });
      control.TakeEvents();
      dropper.join();
      frames.SetHandles({});
      control.Send("{\"MainType\":5,\"SubType\":7,\"Data\":{\"chnArr\":" + all + "}}");
      // Stopped means gone: no stream, no player, nothing delivered later.
      EXPECT_EQ(DaDedTestOpenStreamCount(), 0);
      for (size_t c = 0; c < 64; ++c) EXPECT_FALSE(grid.PaneAt(c)->HasStream()) << c;
      EXPECT_EQ(VaVediTestInstanceCount(), 0);
      control.TakeEvents();
    }
    frames.Stop();
    control.Send("{\"MainType\":46,\"Data\":{\"ID\":" + std::to_string(id) + "}}");
  }
  kyplat::PumpUntilIdle();
  ExpectNothingLeft();
}

// A page that answers its text back, so that each answer names its request.
// Its first get waits until the gate opens.
class EchoPage : public CParamBase {
 public:
  std::string GetByJson(const ParamText& text) override {
    std::unique_lock lock(m_lock);
    m_entered = true;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_open; });
    return text.Text();
  }
  bool WaitEntered() {
    std::unique_lock lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return m_entered; });
  }
  void Open() {
    std::lock_guard lock(m_lock);
    m_open = true;
    m_changed.notify_all();
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_entered = false;
  bool m_open = false;
};

constexpr uint32_t kEchoPage = 4242;

// More parameter requests than may wait: those not dropped by the overflow
// rule are answered once each, in the order they were posted, and the last
// one always is.
TEST_P(StressTest, ParameterRequestsBeyondTheOverflow) {
  TestControl control(320, 240);
  const int id = DeviceIdOf(control.Send(kGoodLogin));
  const DaDedHandle login = LoginHandleOf(id);
  ASSERT_EQ(DaDedTestWaitIdle(login, kWaitMs), 1);
  auto echo = std::make_unique<EchoPage>();
  EchoPage& page = *echo;
  control->Params()->RegisterPage(kEchoPage, std::move(echo));
  control.TakeEvents();
  constexpr int kRequests = 400;
  std::vector<int> answered;
  for (int n = 0; n < kRequests; ++n) {
    // The first request holds the worker until a hundred more have come:
    // the queue overflows, then the two run free.
    if (n == 1) {
      ASSERT_TRUE(page.WaitEntered());
    }
    if (n == 100) page.Open();
    if (Drops() && n == kRequests / 2) DaDedTestInjectStatus(login, kDropped);
    ASSERT_EQ(control.Send("{\"MainType\":33,\"Data\":{\"Page\":4242,\"Type\":0,\"SubType\":900,"
                           "\"Param\":{\"n\":" +
                           std::to_string(n) + "}}}"),
              "0");
    if (n % 50 == 0) {
      for (const std::string& e : control.TakeEvents()) {
        const Json::Value event = ParseEvent(e);
        if (event["MainType"].asInt() == 5)
          answered.push_back(event["Data"]["ParamData"]["n"].asInt());
      }
    }
  }
  ASSERT_TRUE(control->Params()->WaitIdle(std::chrono::milliseconds(kWaitMs)));
  for (const std::string& e : control.TakeEvents()) {
    const Json::Value event = ParseEvent(e);
    if (event["MainType"].asInt() == 5) answered.push_back(event["Data"]["ParamData"]["n"].asInt());
  }
  ASSERT_FALSE(answered.empty());
  EXPECT_LT(answered.size(), static_cast<size_t>(kRequests));  // some were dropped
  EXPECT_EQ(answered.front(), 0);
  for (size_t i = 1; i < answered.size(); ++i) ASSERT_LT(answered[i - 1], answered[i]) << i;
  EXPECT_EQ(answered.back(), kRequests - 1);
  EXPECT_EQ(control->Params()->WaitingCount(), 0u);
  control.Send("{\"MainType\":46,\"Data\":{\"ID\":" + std::to_string(id) + "}}");
  control.control.reset();
  kyplat::PumpUntilIdle();
  control.TakeEvents();
  ExpectNothingLeft();
}

// More PTZ commands than may wait: those that reach the device do so once
// each, in order, and the last one always does.
TEST_P(StressTest, PtzCommandsBeyondTheOverflow) {
  TestControl control(320, 240);
  const int id = DeviceIdOf(control.Send(kGoodLogin));
  const DaDedHandle login = LoginHandleOf(id);
  ASSERT_EQ(DaDedTestWaitIdle(login, kWaitMs), 1);
  constexpr uint32_t kCommands = 600;
  DaDedTestHoldPtz(1);  // the first command holds the worker, as in the test above
  for (uint32_t i = 0; i < kCommands; ++i) {
    if (i == 1) {
      ASSERT_EQ(DaDedTestWaitPtzHeld(kWaitMs), 1);
    }
    if (i == 100) {
      ASSERT_EQ(DaDedTestReleasePtz(), 1);
    }
    if (Drops() && i == kCommands / 2) DaDedTestInjectStatus(login, kDropped);
    ASSERT_EQ(control.Send("{\"MainType\":30,\"SubType\":2,\"Data\":{\"ID\":" + std::to_string(id) +
                           ",\"Index\":" + std::to_string(i) + "}}"),
              "{\"Code\":0,\"Data\":\"null\"}\n");
  }
  ASSERT_TRUE(control->Ptz()->WaitUntilIdle(std::chrono::milliseconds(kWaitMs)));
  std::vector<uint32_t> sent;
  DaDedTestCall call;
  for (int i = 0; DaDedTestGetCall("DaDedPTZControl", i, &call); ++i) {
    DaDedPtzInfo record{};
    std::memcpy(&record, call.record, sizeof record);
    sent.push_back(record.param[0]);
  }
  ASSERT_FALSE(sent.empty());
  EXPECT_LT(sent.size(), static_cast<size_t>(kCommands));  // some were dropped
  EXPECT_EQ(sent.front(), 0u);
  for (size_t i = 1; i < sent.size(); ++i) ASSERT_LT(sent[i - 1], sent[i]) << i;
  EXPECT_EQ(sent.back(), kCommands - 1);
  control.Send("{\"MainType\":46,\"Data\":{\"ID\":" + std::to_string(id) + "}}");
  control.control.reset();
  kyplat::PumpUntilIdle();
  control.TakeEvents();
  ExpectNothingLeft();
}

// A control released (MainType 4) and dropped while device reports, stream
// frames with their drawing, parameter results and PTZ commands are all in
// flight: nothing reaches it afterwards and nothing is left behind.
TEST_P(StressTest, ControlReleasedWhileCallbacksAreInFlight) {
  DaDedTestSetManualPacing(1);
  auto control = std::make_unique<TestControl>(640, 480);
  std::atomic<bool> released{false};
  std::atomic<int> lateEvents{0};
  control->control->SetEventSink([&](const std::u16string&) {
    if (released.load()) ++lateEvents;
  });
  control->Send(R"({"MainType":62,"SubType":69,"Data":{"Preview":{"videoNums":4},"Playback":{}}})");
  control->Send(R"({"MainType":32,"SubType":1})");
  const int id = DeviceIdOf(control->Send(kGoodLogin));
  const DaDedHandle login = LoginHandleOf(id);
  ASSERT_EQ(DaDedTestWaitIdle(login, kWaitMs), 1);
  auto echo = std::make_unique<EchoPage>();
  echo->Open();
  control->control->Params()->RegisterPage(kEchoPage, std::move(echo));
  ASSERT_EQ(control
                ->Send("{\"MainType\":5,\"SubType\":6,\"Data\":{\"ID\":" + std::to_string(id) +
                       ",\"chnArr\":[0,1,2,3]}}")
                .find("\"Code\":3"),
            std::string::npos);
  std::vector<DaDedHandle> streams;
  for (size_t c = 0; c < 4; ++c)
    streams.push_back((*control)->PreviewDlg()->PaneAt(c)->PreviewHandle());

  Background frames([&](const std::vector<DaDedHandle>& handles) {
    for (DaDedHandle h : handles) DaDedTestStepStreams(h, 1);
  });
  frames.SetHandles(streams);
  std::atomic<int> reported{0};
  Background reports([&](const std::vector<DaDedHandle>& handles) {
    const uint8_t report[16] = {16};
    for (DaDedHandle h : handles) {
      reported += DaDedTestInjectReport(h, 610, report, sizeof report);
      if (Drops()) DaDedTestInjectStatus(h, kDropped);
    }
  });
  reports.SetHandles({login});
  while (reported.load() < 20) std::this_thread::yield();
  // Frames are being drawn, with the panes' draw callbacks.
  const VaVediHandle player = (*control)->PreviewDlg()->PaneAt(0)->PlayInstance();
  ASSERT_EQ(VaVediTestWaitFramesDone(player, 3, kWaitMs), 1);
  VaVediTestInstanceInfo info{};
  ASSERT_EQ(VaVediTestGetInstanceInfo(player, &info), 1);
  EXPECT_GT(info.drawCalls, 0u);
  for (int n = 0; n < 30; ++n) {
    control->Send("{\"MainType\":33,\"Data\":{\"Page\":4242,\"Type\":0,\"SubType\":900,\"Param\":" +
                  std::to_string(n) + "}}");
    control->Send("{\"MainType\":30,\"SubType\":2,\"Data\":{\"ID\":" + std::to_string(id) +
                  ",\"Index\":" + std::to_string(n) + "}}");
  }
  control->TakeEvents();
  // Release with everything still running.
  EXPECT_EQ(control->Send("{\"MainType\":4,\"Data\":{\"ID\":" + std::to_string(id) + "}}"), "0");
  released = true;
  const size_t queuedAtRelease = PendingWebEventCount();
  // The release stopped the connection: the device's reports from now on
  // find no handle, and nothing more is queued for the control.
  EXPECT_EQ(DaDedTestOpenHandleCount(), 0);
  EXPECT_EQ(DaDedTestOpenStreamCount(), 0);
  EXPECT_LE(PendingWebEventCount(), queuedAtRelease);
  frames.Stop();
  reports.Stop();
  control.reset();  // its window goes, with what was still queued for it
  kyplat::PumpUntilIdle();
  EXPECT_EQ(lateEvents.load(), 0);
  ExpectNothingLeft();
}

using GroupPlaySoak = StressTest;

// A two-pane synchronised play started, fed and stopped over and over: each
// cycle gives back what it took, so the heap stays where it was once the
// first half of the cycles has filled what is kept at a bounded size (the
// simulated libraries' call logs among it).
TEST_F(GroupPlaySoak, EachCycleReturnsWhatItTook) {
  constexpr int kCycles = 500;
  constexpr size_t kBound = 16 * 1024;  // some 5 KB a cycle were held before
  DaDedTestSetDeviceDate(2024, 3, 5);
  DaDedTestSetManualPacing(1);
  VaVediTestSetManualClock(1);
  VaVediTestSetRenderOff(1);
  size_t half = 0;
  {
    TestControl control(320, 240);
    const int id = DeviceIdOf(control.Send(kGoodLogin));
    ASSERT_EQ(DaDedTestWaitIdle(LoginHandleOf(id), kWaitMs), 1);
    ASSERT_EQ(control.Send(R"({"MainType":62,"SubType":69,"Data":{"Playback":{"videoNums":2}}})"),
              "0");
    ASSERT_EQ(control.Send(R"({"MainType":32,"SubType":2})"), "0");
    control.Send("{\"MainType\":75,\"SubType\":13,\"Data\":{\"ID\":" + std::to_string(id) +
                 ",\"RecordTime\":{\"Year\":2024,\"Month\":3,\"Day\":5},\"chnArr\":[0,1]}}");
    bool searched = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!searched && std::chrono::steady_clock::now() < deadline) {
      for (const std::string& e : control.TakeEvents())
        searched = searched || e.find("\"SubType\":13}") != std::string::npos;
    }
    ASSERT_TRUE(searched);
    CPlayBackDlg& dialog = *control->PlaybackDlg();
    const std::string start =
        "{\"MainType\":75,\"SubType\":76,\"Data\":{\"ID\":" + std::to_string(id) +
        ",\"synchronous\":true,\"chnArr\":[0,1],\"date\":{\"Year\":2024,"
        "\"Month\":3,\"Day\":5,\"Hour\":10}}}";
    for (int cycle = 1; cycle <= kCycles; ++cycle) {
      ASSERT_EQ(control.Send(start),
                "{\"Code\":0,\"Data\":[{\"Channel\":0,\"Code\":0},{\"Channel\":1,\"Code\":0}]}\n")
          << cycle;
      for (size_t pane = 0; pane < 2; ++pane) {
        const DaDedHandle play = dialog.PaneAt(pane)->RecordPlayHandle();
        ASSERT_EQ(DaDedTestStepStreams(play, 3), 1);
        ASSERT_EQ(DaDedTestWaitIdle(play, kWaitMs), 1);
      }
      VaVediTestAdvanceClock(120);
      ASSERT_EQ(VaVediTestWaitCaughtUp(dialog.GroupInstance(), kWaitMs), 1);
      control.TakeEvents();
      ASSERT_EQ(control.Send(R"({"MainType":75,"SubType":77,"Data":{}})"),
                "{\"Code\":0,\"Data\":\"null\"}\n");
      control.TakeEvents();
      if (cycle == kCycles / 2) half = HeapInUse();
    }
    const size_t end = HeapInUse();
    EXPECT_LE(end, half + kBound) << "half-way " << half << ", at the end " << end;
    EXPECT_EQ(VaVediTestInstanceCount(), 0);
    EXPECT_EQ(DaDedTestOpenRecordPlayCount(), 0);
    control.Send("{\"MainType\":46,\"Data\":{\"ID\":" + std::to_string(id) + "}}");
  }
  kyplat::PumpUntilIdle();
  ExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Device, StressTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Drops" : "Stays"; });

}  // namespace
