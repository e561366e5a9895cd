/*
 * Tests the PTZ command queue of a control. A MainType 30 request gets an immediate reply: the
 * queued reply (Code 0) when it names a logged-in connection, or the no-connection reply (Code 3)
 * otherwise. A worker thread later passes each queued command to the simulated DaDedPTZControl,
 * and the fixture reads the library's call log to check the record sent for each SubType, the call
 * order, and what is dropped on overflow, release or teardown. To make commands pile up, a test
 * holds the worker inside its first call, queues more behind it, then lets it go.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/device_connection_table.h"
#include "base/globals.h"
#include "control/ptz_queue.h"
#include "platform/daded/DaDedTestControl.h"
#include "tests/support/simulated_device_test.h"

namespace {

using namespace std::chrono_literals;

// The exact reply text, newline included, for a command taken into the queue; kNoConnection is the
// reply when the request names no usable connection.
constexpr char kQueued[] = "{\"Code\":0,\"Data\":\"null\"}\n";
constexpr char kNoConnection[] = "{\"Code\":3,\"Data\":\"null\"}\n";
// Limit for waiting on the worker, both for going idle and for reaching a held call; past it the
// test fails.
constexpr unsigned kPtzWaitMs = 5000;

// One logged DaDedPTZControl call: its login handle and PTZ type arguments, its return value and a
// copy of the record it was handed, left zero if it had none.
struct PtzCall {
  int64_t login = 0;
  int64_t ptzType = 0;
  int64_t result = 0;
  DaDedPtzInfo record{};
};

class PtzQueueTest : public SimulatedDeviceTest {
 protected:
  void TearDown() override {
    DaDedTestReleasePtz();  // a failed test must not leave a worker held
    // The speed test sets g_clientName; clearing it keeps later tests on the default speed
    // handling.
    g_clientName.clear();
    SimulatedDeviceTest::TearDown();
  }

  // Builds a MainType 30 request whose Data object body is `fields` and returns the control's
  // reply text.
  static std::string Ptz(TestControl& control, int subType, const std::string& fields) {
    return control.Send("{\"MainType\":30,\"SubType\":" + std::to_string(subType) + ",\"Data\":{" +
                        fields + "}}");
  }
  static std::string Id(int id) { return "\"ID\":" + std::to_string(id); }
  // An ASSERT in a void helper only leaves the helper, so the caller goes on after a timeout, but
  // the failure is recorded.
  static void WaitIdle(TestControl& control) {
    ASSERT_TRUE(control->Ptz()->WaitUntilIdle(std::chrono::milliseconds(kPtzWaitMs)));
  }
  // Walks the log by index until DaDedTestGetCall returns false, so the vector is in call order;
  // every logged record must be exactly one DaDedPtzInfo long.
  static std::vector<PtzCall> Calls() {
    std::vector<PtzCall> calls;
    DaDedTestCall call;
    for (int i = 0; DaDedTestGetCall("DaDedPTZControl", i, &call); ++i) {
      PtzCall c{call.args[0], call.args[1], call.result, {}};
      EXPECT_EQ(call.recordSize, sizeof(DaDedPtzInfo));
      if (call.record) std::memcpy(&c.record, call.record, sizeof c.record);
      calls.push_back(c);
    }
    return calls;
  }
  // Parameter word 0 of every call, in call order.
  static std::vector<uint32_t> Words0() {
    std::vector<uint32_t> words;
    for (const PtzCall& c : Calls()) words.push_back(c.record.param[0]);
    return words;
  }
  // Gives 0 when the table has no connection with that ID; callers assert a nonzero handle before
  // using it.
  static DaDedHandle LoginHandleOf(int id) {
    auto connection = GetDeviceConnectionTable().FindById(id);
    return connection ? connection->LoginHandle() : 0;
  }
  // Holds the worker inside its first command (Index first), then queues
  // Index 0 .. count-1 behind it.
  static void HoldAndQueue(TestControl& control, int id, uint32_t first, int count) {
    // With the hold on, the first command blocks inside the library. Waiting until the worker
    // reports it held, before queuing more, makes the first command the running one, and every
    // later command stays waiting until DaDedTestReleasePtz.
    DaDedTestHoldPtz(1);
    ASSERT_EQ(Ptz(control, 2, Id(id) + ",\"Index\":" + std::to_string(first)), kQueued);
    ASSERT_EQ(DaDedTestWaitPtzHeld(kPtzWaitMs), 1);
    for (int i = 0; i < count; ++i) {
      ASSERT_EQ(Ptz(control, 2, Id(id) + ",\"Index\":" + std::to_string(i)), kQueued);
    }
  }
};

// Only a Data object whose ID names the logged-in connection is queued. Missing Data, missing ID,
// 0, 999, -1, a string ID and an array Data all get Code 3 and reach no library call.
TEST_F(PtzQueueTest, RepliesQueueOnlyForAKnownConnection) {
  TestControl control;
  const int id = LoginAndWait(control);
  ASSERT_GT(id, 0);
  const struct {
    std::string request;
    const char* reply;
  } cases[] = {
      {R"({"MainType":30,"SubType":2})", kNoConnection},
      {R"({"MainType":30,"SubType":2,"Data":{"Index":1}})", kNoConnection},
      {R"({"MainType":30,"SubType":2,"Data":{"ID":0}})", kNoConnection},
      {R"({"MainType":30,"SubType":2,"Data":{"ID":999}})", kNoConnection},
      {R"({"MainType":30,"SubType":2,"Data":{"ID":-1}})", kNoConnection},
      {R"({"MainType":30,"SubType":2,"Data":{"ID":"one"}})", kNoConnection},
      {R"({"MainType":30,"SubType":2,"Data":[1,2]})", kNoConnection},
      {R"({"MainType":30,"SubType":2,"Data":{"ID":)" + std::to_string(id) + "}}", kQueued},
      {R"({"MainType":30,"SubType":2,"Data":{"ID":)" + std::to_string(id) + ".7}}", kQueued},
  };
  // The request is printed on failure so the failing case can be told apart.
  for (const auto& c : cases) EXPECT_EQ(control.Send(c.request), c.reply) << c.request;
  WaitIdle(control);
  // Two calls: the integral ID and the ID with a fraction, which is read as the same connection.
  EXPECT_EQ(DaDedTestCallCount("DaDedPTZControl"), 2);
}

// The record each SubType sends, compared byte for byte (zero wherever the
// request sets nothing).
TEST_F(PtzQueueTest, RecordsSentForEachSubType) {
  TestControl control;
  const int id = LoginAndWait(control);
  const DaDedHandle handle = LoginHandleOf(id);
  ASSERT_NE(handle, 0u);

  // A case lists only the nonzero parameter words and raw byte offsets; the rest of the expected
  // record stays zero, and channel, ptzType and loginHandle are filled in below.
  struct Case {
    int subType;
    std::string fields;
    std::map<int, uint32_t> words;  // parameter word -> value
    std::map<int, uint8_t> bytes;   // byte offset -> value (cruise)
  };
  // A JSON array of 35 points, 100 to 134, more than the record can hold.
  std::string thirtyFive = "[";
  for (int i = 0; i < 35; ++i) thirtyFive += (i ? "," : "") + std::to_string(100 + i);
  thirtyFive += "]";
  // For 35 points, the count byte at offset 8 is capped at 32, and bytes 12 to 43 carry the first
  // 32 points, 100 to 131.
  std::map<int, uint8_t> thirtyTwoPoints = {{8, 32}};
  for (int i = 0; i < 32; ++i) thirtyTwoPoints[12 + i] = static_cast<uint8_t>(100 + i);

  // Worked values: PtzType 1 with Speed 5 sends 50 in word 1, types 101 and 104 send the speed as
  // given, and 105 sends 7 as 70. A non-numeric Speed and a null Flag leave both words zero.
  // PresetNum -3 is sent as 0xFFFFFFFD. PauseSecs 266 keeps its low byte 10, and the point 260
  // becomes 4.
  const Case cases[] = {
      {0, R"("PtzType":1,"Flag":2,"Speed":5)", {{0, 2}, {1, 50}}, {}},
      {0, R"("PtzType":101,"Flag":1,"Speed":5)", {{0, 1}, {1, 5}}, {}},
      {0, R"("PtzType":104,"Speed":7)", {{1, 7}}, {}},
      {0, R"("PtzType":105,"Speed":7)", {{1, 70}}, {}},
      {0, R"("PtzType":1,"Speed":"fast","Flag":null)", {}, {}},
      {1,
       R"("PtzType":3,"Flag":1,"No":4,"Time":30,"LineSpeed":6)",
       {{0, 1}, {1, 4}, {2, 30}, {3, 6}},
       {}},
      {1, R"("PtzType":3,"Flag":1,"No":4,"Time":null)", {{0, 1}, {1, 4}}, {}},
      {2, R"("PtzType":9,"Index":12)", {{0, 12}}, {}},
      {3, R"("PtzType":50,"PresetNum":-3)", {{0, 0xFFFFFFFDu}}, {}},
      {4,
       R"("PtzType":60,"CruiseIndex":2,"PpCount":3,"PauseSecs":10,"Speed":4,"Pps":[4,5,6,7])",
       {{0, 2}},
       {{8, 3}, {9, 10}, {10, 4}, {12, 4}, {13, 5}, {14, 6}}},
      // Missing elements give 0; only the low byte of each element is sent.
      {4,
       R"("PpCount":4,"PauseSecs":266,"Pps":[260,-1,"x"])",
       {},
       {{8, 4}, {9, 10}, {12, 4}, {13, 0xFF}}},
      // More points than the record holds: the first 32 are sent and counted.
      {4, R"("PpCount":40,"Pps":)" + thirtyFive, {}, thirtyTwoPoints},
      {5, R"("PtzType":61,"CruiseIndex":3)", {{0, 3}}, {}},
      {6, R"("PtzType":62,"Index":3,"Flag":1)", {}, {}},
      {7, R"("PtzType":70,"x":10,"y":20,"w":30,"h":40)", {{0, 10}, {1, 20}, {2, 30}, {3, 40}}, {}},
      {9, R"("PtzType":71,"Index":3,"x":1)", {}, {}},
  };
  // All cases are queued before any is checked, so call i must match case i only if the worker
  // keeps arrival order.
  for (const Case& c : cases) {
    ASSERT_EQ(Ptz(control, c.subType, Id(id) + ",\"Channel\":1," + c.fields), kQueued) << c.fields;
  }
  WaitIdle(control);
  const std::vector<PtzCall> calls = Calls();
  ASSERT_EQ(calls.size(), std::size(cases));
  for (size_t i = 0; i < calls.size(); ++i) {
    const Case& c = cases[i];
    Json::Value fields;
    // A case without PtzType gives a null value whose asUInt is 0, so the expected ptzType is 0.
    Json::Reader().parse("{" + c.fields + "}", fields);
    DaDedPtzInfo expected{};
    expected.channel = 1;
    expected.ptzType = fields["PtzType"].asUInt();
    expected.loginHandle = handle;
    for (const auto& [w, v] : c.words) expected.param[w] = v;
    // Byte cases are written over the raw record after the words, so they set bytes by offset
    // whatever the struct's field layout.
    for (const auto& [offset, v] : c.bytes) reinterpret_cast<uint8_t*>(&expected)[offset] = v;
    // Compares every byte, so any field the request did not set must be zero in the record sent.
    EXPECT_EQ(std::memcmp(&calls[i].record, &expected, sizeof expected), 0)
        << "SubType " << c.subType << " " << c.fields;
    EXPECT_EQ(calls[i].login, handle);
    EXPECT_EQ(calls[i].ptzType, expected.ptzType);
    // The simulated library accepts each of these records on the logged-in handle.
    EXPECT_EQ(calls[i].result, 1);
  }
}

// Only a client name exactly equal to "QOR" sends Speed 5 as 5; lowercase, a longer name and an
// empty name send 50.
TEST_F(PtzQueueTest, SpeedOfTheClientQorIsSentAsGiven) {
  TestControl control;
  const int id = LoginAndWait(control);
  const struct {
    const char16_t* client;
    uint32_t speedWord;
  } cases[] = {{u"QOR", 5}, {u"qor", 50}, {u"QORX", 50}, {u"", 50}};
  for (const auto& c : cases) {
    // Set before each request and not restored here; TearDown clears it.
    g_clientName = c.client;
    ASSERT_EQ(Ptz(control, 0, Id(id) + R"(,"PtzType":1,"Speed":5)"), kQueued);
  }
  WaitIdle(control);
  const auto calls = Calls();
  ASSERT_EQ(calls.size(), std::size(cases));
  for (size_t i = 0; i < calls.size(); ++i)
    EXPECT_EQ(calls[i].record.param[1], cases[i].speedWord) << i;
}

// Fifteen commands queued with no hold reach the library in the order sent, with Index i in word 0
// of call i.
TEST_F(PtzQueueTest, CommandsRunInArrivalOrder) {
  TestControl control;
  const int id = LoginAndWait(control);
  std::vector<uint32_t> sent;
  for (uint32_t i = 0; i < 15; ++i) {
    ASSERT_EQ(Ptz(control, 2, Id(id) + ",\"Index\":" + std::to_string(i)), kQueued);
    sent.push_back(i);
  }
  WaitIdle(control);
  EXPECT_EQ(Words0(), sent);
}

// While one command runs, 21 may wait; the next finds more than 20 waiting,
// drops them all and waits alone.
TEST_F(PtzQueueTest, OverflowDropsEveryWaitingCommand) {
  TestControl control;
  const int id = LoginAndWait(control);
  // The held command carries Index 100, and 21 commands, Index 0 to 20, wait behind it.
  HoldAndQueue(control, id, 100, 21);
  EXPECT_EQ(control->Ptz()->WaitingCount(), 21u);
  // This arrival finds 21 waiting, more than 20, so all of them are dropped and only Index 999
  // stays; the reply is still the queued reply.
  ASSERT_EQ(Ptz(control, 2, Id(id) + ",\"Index\":999"), kQueued);
  EXPECT_EQ(control->Ptz()->WaitingCount(), 1u);
  // Once the held command finishes, only Index 999 runs, so the library sees 100 then 999.
  ASSERT_EQ(DaDedTestReleasePtz(), 1);
  WaitIdle(control);
  EXPECT_EQ(Words0(), (std::vector<uint32_t>{100, 999}));
}

// The library takes only a record that matches its call, on a logged-in
// connection; every call is logged with the record as handed in.
TEST_F(PtzQueueTest, LibraryChecksHandleAndRecord) {
  TestControl control;
  const DaDedHandle handle = LoginHandleOf(LoginAndWait(control));
  ASSERT_NE(handle, 0u);
  // Builds a record with only channel, type and login handle set.
  auto record = [&](int32_t channel, uint32_t type, DaDedHandle login) {
    DaDedPtzInfo info{};
    info.channel = channel;
    info.ptzType = type;
    info.loginHandle = login;
    return info;
  };
  // Only "good" returns 1. A null record, a type or handle different from the call's arguments, an
  // unknown handle, and channels 8 and -1 each return 0.
  const struct {
    const char* name;
    DaDedHandle login;
    unsigned type;
    DaDedPtzInfo info;
    bool nullRecord;
    int result;
  } cases[] = {
      {"good", handle, 9, record(7, 9, handle), false, 1},
      {"no record", handle, 9, {}, true, 0},
      {"type differs", handle, 9, record(0, 8, handle), false, 0},
      {"handle differs", handle, 9, record(0, 9, handle + 1), false, 0},
      {"unknown handle", handle + 1, 9, record(0, 9, handle + 1), false, 0},
      {"channel past the device", handle, 9, record(8, 9, handle), false, 0},
      {"negative channel", handle, 9, record(-1, 9, handle), false, 0},
  };
  for (const auto& c : cases) {
    DaDedPtzInfo info = c.info;
    // Called directly, not through the queue.
    EXPECT_EQ(DaDedPTZControl(c.login, c.type, c.nullRecord ? nullptr : &info), c.result) << c.name;
  }
  DaDedTestCall call;
  // Entry 0 is the good call; its logged record must equal the one passed in, byte for byte.
  ASSERT_EQ(DaDedTestGetCall("DaDedPTZControl", 0, &call), 1);
  ASSERT_EQ(call.recordSize, sizeof(DaDedPtzInfo));
  EXPECT_EQ(std::memcmp(call.record, &cases[0].info, sizeof(DaDedPtzInfo)), 0);
  // Refused calls are logged too, so the count equals the number of cases.
  EXPECT_EQ(DaDedTestCallCount("DaDedPTZControl"), static_cast<int>(std::size(cases)));
}

class PtzPresetTest : public PtzQueueTest {
 protected:
  // Adds two simulated profiles with four channels each: ptz-cam with the preset table 7, -1, and
  // ptz-broken, whose presets value is not an array.
  void SetUp() override {
    PtzQueueTest::SetUp();
    const char* profiles[] = {
        R"({"name":"ptz-cam","address":"127.0.0.3","port":9100,"userName":"u","password":"p",
            "deviceInfo":{"ChannelNum":4},"ptz":{"presets":[7,-1]}})",
        R"({"name":"ptz-broken","address":"127.0.0.4","port":9100,"userName":"u","password":"p",
            "deviceInfo":{"ChannelNum":4},"ptz":{"presets":"x"}})"};
    for (const char* p : profiles) {
      char error[256] = {};
      // On failure DaDedTestAddProfile writes a reason into `error`, which the message shows.
      ASSERT_EQ(DaDedTestAddProfile(p, error, sizeof error), 1) << error;
    }
  }
  // Logs in to the profile at `address` on port 9100 and returns the connection ID.
  static int Login(TestControl& control, const char* address) {
    return LoginAndWait(control, std::string(R"({"MainType":3,"Data":{"IP":")") + address +
                                     R"(","Port":9100,"UserName":"u","Password":"p","Lan":1}})");
  }
  // The exact MainType 14 event text of a preset read-back answer, newline included.
  static std::string PresetEvent(int n) {
    return "{\"Data\":{\"PresetNum\":" + std::to_string(n) + "},\"MainType\":14,\"SubType\":0}\n";
  }
};

TEST_F(PtzPresetTest, ReadBackAnswersOneEventPerSuccessfulCall) {
  TestControl control;
  const int cam = Login(control, "127.0.0.3");
  const int broken = Login(control, "127.0.0.4");
  const int standard = LoginAndWait(control);
  // Read-back (PtzType 52) on ptz-cam gives 7 for channel 0, -1 for channel 1 and 4 for channel 3.
  // The standard device gives 6 on channel 5. Channel 4 of a four-channel device, a failed call,
  // the broken profile and PtzType 51 give no event.
  const struct {
    int id;
    std::string fields;
    bool failNext;
    std::vector<std::string> events;
  } cases[] = {
      {cam, R"("PtzType":52,"Channel":0)", false, {PresetEvent(7)}},
      {cam, R"("PtzType":52,"Channel":1)", false, {PresetEvent(-1)}},  // param[0] is signed
      {cam, R"("PtzType":52,"Channel":3)", false, {PresetEvent(4)}},   // past the table
      {standard, R"("PtzType":52,"Channel":5)", false, {PresetEvent(6)}},
      {cam, R"("PtzType":52,"Channel":4)", false, {}},  // no such channel: refused
      {cam, R"("PtzType":52,"Channel":0)", true, {}},
      {broken, R"("PtzType":52,"Channel":0)", false, {}},
      {cam, R"("PtzType":51,"Channel":0)", false, {}},  // succeeds, but is no read-back
  };
  for (const auto& c : cases) {
    // Drops events left by login or the previous case, so each case sees only its own.
    control.TakeEvents();
    // Makes the next library call fail, so this read-back takes its failure path.
    if (c.failNext) DaDedTestFailNext("DaDedPTZControl", 1);
    ASSERT_EQ(Ptz(control, 3, Id(c.id) + "," + c.fields), kQueued);
    WaitIdle(control);
    EXPECT_EQ(control.TakeEvents(), c.events) << c.fields << " fail " << c.failNext;
  }
  // Every case reaches the library once, including the refused channel and the failed call.
  EXPECT_EQ(DaDedTestCallCount("DaDedPTZControl"), static_cast<int>(std::size(cases)));
}

// Commands still waiting when their connection goes never reach DaDed with
// its old handle; the one already running finishes.
TEST_F(PtzQueueTest, CommandsOfAReleasedConnectionAreDropped) {
  // Two ways to release: a MainType 46 logout, which replies "0", and stopping the connection
  // object while the table still lists it.
  const struct {
    const char* name;
    std::function<void(TestControl&, int)> release;
  } cases[] = {
      {"logout",
       [](TestControl& c, int id) {
         EXPECT_EQ(c.Send("{\"MainType\":46,\"Data\":{\"ID\":" + std::to_string(id) + "}}"), "0");
       }},
      // Stopped, while the table still holds it.
      {"stopped", [](TestControl&, int id) { GetDeviceConnectionTable().FindById(id)->Stop(); }},
  };
  for (const auto& c : cases) {
    // Each case starts with an empty call log and a new control.
    DaDedTestClearCalls();
    TestControl control;
    const int id = LoginAndWait(control);
    HoldAndQueue(control, id, 100, 5);
    // Released while the worker is held, so the five waiting commands are still queued at this
    // point.
    c.release(control, id);
    ASSERT_EQ(DaDedTestReleasePtz(), 1);
    WaitIdle(control);
    EXPECT_EQ(Words0(), std::vector<uint32_t>{100}) << c.name;
    // New commands for it are refused or dropped as well.
    Ptz(control, 2, Id(id) + ",\"Index\":7");
    WaitIdle(control);
    // The count stays 1, so the later command never reached the library.
    EXPECT_EQ(DaDedTestCallCount("DaDedPTZControl"), 1) << c.name;
    // Empties the table so the next case logs in afresh.
    GetDeviceConnectionTable().Clear();
  }
}

// The stop of a release lets the running command finish and drops the
// waiting ones; the worker is joined before the queue goes. The connection
// belongs to another control, so it outlives the released one.
TEST_F(PtzQueueTest, TeardownWithWaitingCommandsJoinsTheWorker) {
  // Two ways the control goes: a MainType 4 request, which replies "0", and resetting the host's
  // control object.
  const struct {
    const char* name;
    std::function<void(TestControl&)> teardown;
  } cases[] = {
      {"MainType 4", [](TestControl& c) { EXPECT_EQ(c.Send(R"({"MainType":4})"), "0"); }},
      {"dropped by the host", [](TestControl& c) { c.control.reset(); }},
  };
  for (const auto& c : cases) {
    DaDedTestClearCalls();
    TestControl owner;
    TestControl control;
    // The connection is logged in through owner but the commands are queued through control, so
    // tearing down control leaves the connection in the table.
    const int id = LoginAndWait(owner);
    HoldAndQueue(control, id, 100, 5);
    // Taken before teardown. Teardown cannot finish while the worker is held, and only the
    // releaser lets it go, so the queue outlives the polling.
    PtzQueue* queue = control->Ptz();
    // The held command is let go only once the stop flag is set, so nothing
    // that waited can slip through before the stop.
    std::thread releaser([queue] {
      while (!queue->StopRequested()) std::this_thread::yield();
      DaDedTestReleasePtz();
    });
    // Returns only after the worker is joined, which needs the releaser to let the held command
    // finish.
    c.teardown(control);
    releaser.join();
    EXPECT_EQ(Words0(), std::vector<uint32_t>{100}) << c.name;
    // After MainType 4 the control still exists, but it has no PTZ queue and answers Code 3; after
    // a reset there is nothing to ask.
    if (control.control) {
      EXPECT_EQ(control->Ptz(), nullptr);
      EXPECT_EQ(Ptz(control, 2, Id(id)), kNoConnection);
    }
    // The owner's queue still reaches the connection.
    ASSERT_EQ(Ptz(owner, 2, Id(id) + ",\"Index\":8"), kQueued);
    WaitIdle(owner);
    // Index 8 from the owner's queue runs after the held 100.
    EXPECT_EQ(Words0(), (std::vector<uint32_t>{100, 8})) << c.name;
    GetDeviceConnectionTable().Clear();
  }
}

}  // namespace
