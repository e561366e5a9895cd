// Remote tests (MainType 41): the request record of each test code, the
// answers as MainType 7 events, and answers that come after their control or
// connection is gone.
#include <gtest/gtest.h>
#include <json/json.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/device_connection_table.h"
#include "control/remote_upgrade_cloud.h"
#include "params/core/param_json.h"
#include "params/system/param_remote_test.h"
#include "params/system/remote_test_records.h"
#include "platform/daded/DaDedTestControl.h"
#include "tests/support/logged_in_control_test.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Parses with the project's parameter reader; bad text is recorded as a test failure, not an
// abort, and the value parsed so far is returned.
Json::Value Parse(const std::string& text) {
  Json::Value value;
  EXPECT_TRUE(ParseParamJson(text, value)) << text;
  return value;
}

// Writes with no indentation, so two values can be compared as strings; Json::Value keeps object
// keys sorted, so key order in the source text does not matter.
std::string Compact(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, value);
}

// Reads a NUL-terminated text field of fixed width; a field filled to its width with no NUL gives
// all `width` bytes.
std::string TextAt(const Bytes& b, size_t at, size_t width) {
  const auto* p = reinterpret_cast<const char*>(b.data() + at);
  return std::string(p, strnlen(p, width));
}

// What one test call handed to the library.
struct Sent {
  // The command record as handed in, copied byte for byte from the log.
  DaDedRemoteTestCommand command{};
  // The request data, taken from the call's first extra buffer.
  Bytes data;
  // Filled only for DaDedRemoteTestStopEx calls, from their second argument.
  int64_t testArg = 0;  // the handle passed to the stop
};

class RemoteTestsTest : public LoggedInControlTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LoggedInControlTest::SetUp());
    // With manual pacing, the simulated device answers a test only when it is stepped with
    // DaDedTestStepRemoteTests, so no answer arrives before a test asks for it.
    DaDedTestSetRemoteTestManualPacing(1);
  }

  // Sends MainType 41 for the logged-in device, with the code as SubType and `data` placed
  // unchanged as RemoteTestData, and returns the reply text.
  std::string Test(int code, const std::string& data) {
    return control->Send(R"({"MainType":41,"SubType":)" + std::to_string(code) +
                         R"(,"Data":{"ID":)" + std::to_string(deviceId) + R"(,"RemoteTestData":)" +
                         data + "}}");
  }
  // The last call of `function`.
  static Sent Last(const char* function) {
    Sent sent;
    DaDedTestCall call{};
    EXPECT_EQ(DaDedTestGetCall(function, -1, &call), 1) << function;
    // With no logged call, the record stays null from the zero init and an empty Sent is returned,
    // after the EXPECT has failed.
    if (call.record == nullptr) return sent;
    std::memcpy(&sent.command, call.record, sizeof sent.command);
    if (call.extraCount > 0) {
      const auto* b = static_cast<const uint8_t*>(call.extra[0]);
      sent.data.assign(b, b + call.extraSize[0]);
    }
    if (std::strcmp(function, "DaDedRemoteTestStopEx") == 0) sent.testArg = call.args[1];
    return sent;
  }
  // Lets the last test answer and collects the MainType 7 events.
  std::vector<Json::Value> Answer() {
    // Steps the most recent remote test, waits up to 10 s for it to finish, and returns the
    // MainType 7 events that arrived.
    const DaDedHandle test = DaDedTestLastRemoteTest();
    DaDedTestStepRemoteTests(test);
    EXPECT_EQ(DaDedTestWaitIdle(test, 10000), 1);
    return Events();
  }
  // Takes every pending event but keeps only MainType 7; the rest are discarded.
  std::vector<Json::Value> Events() {
    std::vector<Json::Value> out;
    for (const std::string& e : control->TakeEvents()) {
      const Json::Value event = Parse(e);
      if (event["MainType"].asInt() == 7) out.push_back(event);
    }
    return out;
  }
};

TEST_F(RemoteTestsTest, EmailRecordTakesOnlyTheKeysGiven) {
  // Code 301 builds a 308-byte record of 36-byte text fields. Port 465 is stored little-endian in
  // bytes 2 and 3. RecvEmail is written at 76 and again at 164, ahead of RecvEmail_1 and
  // RecvEmail_2.
  ASSERT_EQ(Test(301, R"({"SSLSwitch":1,"Port":465,"SMTP":"smtp.example.com",
      "SendEmail":"nvr@example.com","RecvEmail":"me@example.com","SendEmailPW":"pw",
      "TestType":2,"StopTest":0,"RecvEmail_1":"a@example.com","RecvEmail_2":"b@example.com",
      "username":"nvr"})"),
            "1");
  Sent sent = Last("DaDedRemoteTestEx");
  EXPECT_EQ(sent.command.code, 301);
  EXPECT_EQ(sent.command.timeoutMs, 60000u);
  // The long email test passes a callback for its answer.
  EXPECT_NE(sent.command.callback, nullptr);
  ASSERT_EQ(sent.data.size(), 308u);
  EXPECT_EQ(sent.data[0], 1);
  EXPECT_EQ(sent.data[2] | sent.data[3] << 8, 465);
  EXPECT_EQ(TextAt(sent.data, 4, 36), "smtp.example.com");
  EXPECT_EQ(TextAt(sent.data, 40, 36), "nvr@example.com");
  EXPECT_EQ(TextAt(sent.data, 76, 36), "me@example.com");
  EXPECT_EQ(TextAt(sent.data, 112, 36), "pw");
  EXPECT_EQ(sent.data[148], 2);
  EXPECT_EQ(TextAt(sent.data, 164, 36), "me@example.com");  // the receiver twice
  EXPECT_EQ(TextAt(sent.data, 200, 36), "a@example.com");
  EXPECT_EQ(TextAt(sent.data, 236, 36), "b@example.com");
  EXPECT_EQ(TextAt(sent.data, 272, 36), "nvr");

  // With only RecvEmail given, code 413 leaves the SMTP field all zero; nothing is carried over
  // from the previous request.
  ASSERT_EQ(Test(413, R"({"RecvEmail":"me@example.com"})"), "1");
  sent = Last("DaDedRemoteTestEx");
  EXPECT_EQ(sent.command.code, 413);
  EXPECT_EQ(Bytes(sent.data.begin() + 4, sent.data.begin() + 40), Bytes(36, 0));  // no "SMTP"
  EXPECT_EQ(TextAt(sent.data, 164, 36), "me@example.com");
}

// The request record of every other code: its size, timeout and the bytes
// its keys land in.
TEST_F(RemoteTestsTest, EachCodeSendsItsRecord) {
  // The exact bytes expected at an offset; bytes no Field covers are not checked.
  struct Field {
    size_t at;
    std::vector<uint8_t> bytes;
  };
  struct Case {
    int code;
    std::string data;
    size_t size;
    uint32_t timeout;
    std::vector<Field> fields;
  };
  auto text = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  // Worked values: FtpPort 2121 is 0x0849, sent little-endian as 0x49 0x08. HddBitmap 4294967295
  // fills four 0xFF bytes. Codes 329 and 330 open their record with its size, 48, and 334 with
  // 144. A startTime becomes a little-endian 16-bit year, then a month byte and a day byte. Code
  // 436 with subType 1 sends a 261152-byte record.
  const Case cases[] = {
      {302,
       R"({"ServerAddr":3,"HostName":"cam.ddns","UserName":"u","UserPW":"p",
               "s8C112UseLoginFlag":1,"s8UseDDNS":1})",
       124,
       12000,
       {{0, {3}}, {1, text("cam.ddns")}, {37, {'u', 0}}, {73, {'p', 0}}, {110, {1, 1}}}},
      {303, "{}", 0, 0, {}},
      {309,
       R"({"HddBitmap":4294967295,"ChBitmap":5})",
       20,
       10000,
       {{0, {0xFF, 0xFF, 0xFF, 0xFF, 5, 0, 0, 0}}}},
      {312, "null", 0, 10000, {}},
      {321, "{}", 0, 30000, {}},
      {323,
       R"({"FtpIpAddr":"10.0.0.2","FtpPort":2121,"FtpLoginName":"ftp","FtpLoginPwd":"x"})",
       128,
       60000,
       {{0, text("10.0.0.2")}, {36, {0x49, 0x08, 0, 0}}, {40, text("ftp")}, {76, {'x'}}}},
      {327, "{}", 0, 6000, {}},
      {329, R"({"ChannelMask":6})", 48, 10000, {{0, {48, 0, 0, 0, 6, 0, 0, 0}}}},
      {330, "{}", 48, 10000, {{0, {48, 0, 0, 0, 0, 0, 0, 0}}}},
      {333, "{}", 0, 10000, {}},
      {334,
       R"({"mode":0,"caption":"fan","RepaireType":2,"ErrorType":3,"ChannelMask":9})",
       144,
       6000,
       {{0, {144, 0, 0, 0, 0}}, {8, text("fan")}, {12, {0}}, {136, {2, 3}}}},
      {334,
       R"({"mode":1,"caption":"disk","EquipMaintain":4,"MaintainRes":5})",
       144,
       6000,
       {{4, {1}}, {8, text("disk")}, {136, {4, 5}}}},
      {334,
       R"({"mode":2,"caption":"x","ChannelMask":9,"type":7,"RepaireType":2})",
       144,
       6000,
       {{4, {2}}, {8, {9, 0, 0, 0, 7}}, {136, {0, 0}}}},
      {334,
       R"({"mode":5,"caption":"x","ChannelMask":9})",
       144,
       6000,
       {{4, {5, 0, 0, 0, 0, 0, 0, 0, 0}}}},
      {336, R"({"any":1})", 32, 10000, {{0, std::vector<uint8_t>(32, 0)}}},
      {337, R"({"ReqType":3,"ReqSubType":4})", 32, 10000, {{0, {3, 4, 0}}}},
      {365,
       R"({"IP":"192.168.1.99"})",
       72,
       10000,
       {{0, {0, 0, 0, 0, 0, 0, 0, 0}}, {8, text("192.168.1.99")}}},
      {403, "{}", 0, 60000, {}},
      {420, "{}", 0, 60000, {}},
      {421,
       R"({"ssid":"KySim-Office","pskValue":"secret"})",
       236,
       60000,
       {{0, text("KySim-Office")}, {36, {0}}, {200, text("secret")}}},
      {425, "{}", 0, 60000, {}},
      {436, R"({"subType":0,"type":2})", 16, 12000, {{8, {2, 0, 0, 0, 0}}}},
      {436,
       R"({"subType":1,"type":0,"CtrlAlgName":"FACE","CtrlAlgEnable":1})",
       261152,
       12000,
       {{8, {0, 0, 0, 0, 1}}, {16, text("FACE")}, {24, {1}}}},
      {436,
       R"({"subType":1,"type":1,"modeParam":[{"type":5,"param":"a"},{"type":6,"param":"b"}]})",
       261152,
       12000,
       {{16, {0, 0, 0, 0, 5, 0, 0, 0, 'a', 0}}, {536, {0, 0, 0, 0, 6, 0, 0, 0, 'b'}}}},
      {436,
       R"({"subType":1,"type":3,"paramAlgName":"HUMAN","algParam":"k=v"})",
       261152,
       12000,
       {{16, {3, 0, 0, 0}}, {24, text("HUMAN")}, {32, text("k=v")}, {35, {0}}}},
      {710,
       R"({"startTime":"2024-03-05","alarmType":1,"reportType":2,"censusType":3,"channel":7})",
       24,
       10000,
       {{0, {0xE8, 0x07, 3, 5}}, {16, {1, 2, 3, 0, 7, 0, 0, 0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " " + c.data);
    // Clearing the log before each case lets Last see only this case's call.
    DaDedTestClearCalls();
    EXPECT_EQ(Test(c.code, c.data), "1");
    const Sent sent = Last("DaDedRemoteTest");
    EXPECT_EQ(sent.command.code, c.code);
    EXPECT_EQ(sent.command.timeoutMs, c.timeout);
    EXPECT_EQ(sent.command.dataSize, c.size);
    // A size of 0 goes out as a null data pointer, and any other size as a non-null one.
    EXPECT_EQ(sent.command.data == nullptr, c.size == 0);
    ASSERT_EQ(sent.data.size(), c.size);
    for (const Field& f : c.fields) {
      SCOPED_TRACE(f.at);
      // Compares just the slice at f.at with the expected bytes.
      EXPECT_EQ(Bytes(sent.data.begin() + static_cast<long>(f.at),
                      sent.data.begin() + static_cast<long>(f.at + f.bytes.size())),
                f.bytes);
    }
  }
}

TEST_F(RemoteTestsTest, OtherCodesSendAnAllZeroCommand) {
  // Code 999 and code 436 with subType 2 both send an all-zero command record.
  for (const char* test : {R"(999 {})", R"(436 {"subType":2})"}) {
    SCOPED_TRACE(test);
    const std::string text = test;
    DaDedTestClearCalls();
    // The device runs no test of code 0 and says so.
    EXPECT_EQ(Test(std::stoi(text), text.substr(4)), "0");
    const Sent sent = Last("DaDedRemoteTest");
    const DaDedRemoteTestCommand zero{};
    EXPECT_EQ(std::memcmp(&sent.command, &zero, sizeof zero), 0);
  }
}

TEST_F(RemoteTestsTest, UnreadableValuesSendNothing) {
  DaDedTestClearCalls();
  // A wrong JSON type or an out-of-range value makes each request reply "-1". The call count over
  // all functions stays 0, so nothing is sent.
  for (const auto& [code, data] : std::vector<std::pair<int, std::string>>{
           {301, R"({"Port":"25"})"},
           {302, R"({"HostName":["a"]})"},
           {309, R"({"HddBitmap":-1})"},
           {323, R"({"FtpPort":"21"})"},
           {436, R"({"subType":"1"})"},
           {436, R"({"subType":1,"type":-3})"},
           {710, R"({"startTime":{}})"},
           {337, "[3]"},
       }) {
    SCOPED_TRACE(data);
    EXPECT_EQ(Test(code, data), "-1");
  }
  EXPECT_EQ(DaDedTestCallCount(nullptr), 0);
}

TEST_F(RemoteTestsTest, AnswerArrivesAsAMainType7Event) {
  // The 302 answer turns into one MainType 7 event whose Data holds RetMsg and RetVal.
  ASSERT_EQ(Test(302, R"({"HostName":"cam.ddns"})"), "1");
  const std::vector<Json::Value> events = Answer();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(Compact(events[0]), Compact(Parse(R"({"MainType":7,"SubType":302,
      "Data":{"RetMsg":"Registered cam.ddns","RetVal":0}})")));

  // A Wi-Fi scan lists what the device found.
  ASSERT_EQ(Test(420, "{}"), "1");
  const std::vector<Json::Value> scan = Answer();
  ASSERT_EQ(scan.size(), 1u);
  // The simulated scan finds three networks.
  EXPECT_EQ(scan[0]["Data"]["COUNT"].asInt(), 3);
  EXPECT_EQ(scan[0]["Data"]["DATA"][1]["ssid"].asString(), "KySim-Guest");
  EXPECT_EQ(scan[0]["Data"]["DATA"][2]["rssi"].asInt(), -80);
}

TEST_F(RemoteTestsTest, TimedOutAndEmptyAnswersAreDropped) {
  // The planned timeout leaves the test with no answer, so no event is sent.
  DaDedTestPlanRemoteTest(302, DADED_TEST_REMOTE_TIMEOUT);
  ASSERT_EQ(Test(302, "{}"), "1");
  EXPECT_TRUE(Answer().empty());
  // An empty answer to 321 is dropped, while the same empty answer to 333 gives an event with an
  // empty RetMsg and RetVal 0.
  DaDedTestSetRemoteTestAnswer(321, nullptr, 0);
  ASSERT_EQ(Test(321, "{}"), "1");
  EXPECT_TRUE(Answer().empty());
  // An empty answer is an answer for a few codes.
  DaDedTestSetRemoteTestAnswer(333, nullptr, 0);
  ASSERT_EQ(Test(333, "{}"), "1");
  const std::vector<Json::Value> events = Answer();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(Compact(events[0]["Data"]), R"({"RetMsg":"","RetVal":0})");
}

TEST_F(RemoteTestsTest, LongEmailTestKeepsItsHandleForTheStop) {
  // A stop before any long test passes no handle; the device stops nothing.
  ASSERT_EQ(Test(412, "{}"), "1");
  EXPECT_EQ(Last("DaDedRemoteTestStopEx").testArg, 0);
  // The stop uses DaDedRemoteTestStopEx only and starts no plain remote test.
  EXPECT_EQ(DaDedTestCallCount("DaDedRemoteTest"), 0);

  ASSERT_EQ(Test(301, R"({"SMTP":"smtp.example.com","RecvEmail":"me@example.com"})"), "1");
  const DaDedHandle emailTest = DaDedTestLastRemoteTest();
  ASSERT_NE(emailTest, 0u);
  // The tester keeps the running email test's handle, so a later 412 can pass it to the stop.
  EXPECT_EQ(control->control->RemoteTest()->EmailTestHandle(), emailTest);
  ASSERT_EQ(Test(412, "{}"), "1");
  const Sent stop = Last("DaDedRemoteTestStopEx");
  EXPECT_EQ(stop.testArg, static_cast<int64_t>(emailTest));
  EXPECT_EQ(stop.command.code, 412);
  // The stopped test never answers; the stop does.
  DaDedTestStepRemoteTests(0);
  // Only the stop's answer arrives, as SubType 412, and then no remote test remains open.
  const std::vector<Json::Value> events = Answer();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["SubType"].asInt(), 412);
  EXPECT_EQ(events[0]["Data"]["RetMsg"].asString(), "E-mail test stopped");
  EXPECT_EQ(DaDedTestOpenRemoteTestCount(), 0);
}

// A long test the library refuses never answers: the request says so (0),
// not that it started.
TEST_F(RemoteTestsTest, ALongTestTheLibraryRefusesAnswersZero) {
  for (const int code : {301, 413}) {
    // When DaDedRemoteTestEx fails, the reply is "0" and no handle is kept; the next 301, with no
    // forced failure, replies "1".
    DaDedTestFailNext("DaDedRemoteTestEx", 1);
    EXPECT_EQ(Test(code, R"({"RecvEmail":"me@example.com"})"), "0") << code;
    EXPECT_EQ(control->control->RemoteTest()->EmailTestHandle(), 0u) << code;
  }
  EXPECT_EQ(Test(301, R"({"RecvEmail":"me@example.com"})"), "1");
}

// The fault this guards against: a refused request cleared the connection
// that the running test answers to, and its answer never arrived.
TEST_F(RemoteTestsTest, RefusedRequestsLeaveTheRunningTestsAnswer) {
  // The 403 test stays running while three refused requests go out: an unreadable FtpPort, a Data
  // with no ID, and the unknown ID 999.
  ASSERT_EQ(Test(403, "{}"), "1");
  const DaDedHandle test = DaDedTestLastRemoteTest();
  DaDedTestClearCalls();
  const std::string id = std::to_string(deviceId);
  for (const std::string& refused : {
           R"({"MainType":41,"SubType":323,"Data":{"ID":)" + id +
               R"(,"RemoteTestData":{"FtpPort":"21"}}})",
           std::string(R"({"MainType":41,"SubType":403,"Data":{}})"),
           std::string(R"({"MainType":41,"SubType":403,"Data":{"ID":999}})"),
       }) {
    EXPECT_EQ(control->Send(refused), "-1") << refused;
  }
  // None of the refused requests reached the library.
  EXPECT_EQ(DaDedTestCallCount(nullptr), 0);
  DaDedTestStepRemoteTests(test);
  EXPECT_EQ(DaDedTestWaitIdle(test, 10000), 1);
  const std::vector<Json::Value> events = Events();
  ASSERT_EQ(events.size(), 1u);
  // The running test's answer still arrives as a single event.
  EXPECT_EQ(events[0]["SubType"].asInt(), 403);
}

// The fault this guards against: the control frees its tester at release
// while the device still owes an answer.
TEST_F(RemoteTestsTest, AnswerAfterReleaseIsDroppedAndTouchesNothing) {
  // The 302 test is planned to answer late, so it is still open when the release below runs.
  DaDedTestPlanRemoteTest(302, DADED_TEST_REMOTE_LATE);
  ASSERT_EQ(Test(302, R"({"HostName":"cam.ddns"})"), "1");
  const DaDedHandle test = DaDedTestLastRemoteTest();
  EXPECT_EQ(DaDedTestOpenRemoteTestCount(), 1);
  // The release stops the connection; the late answer comes after that.
  EXPECT_EQ(control->Send(R"({"MainType":4,"Data":{"ID":)" + std::to_string(deviceId) + "}}"), "0");
  // Idle, with the open count back to 0, shows the device did deliver the answer, yet the control
  // gets no MainType 7 event.
  EXPECT_EQ(DaDedTestWaitIdle(test, 10000), 1);
  EXPECT_EQ(DaDedTestOpenRemoteTestCount(), 0);  // it did answer
  EXPECT_TRUE(Events().empty());
}

TEST_F(RemoteTestsTest, AnswerToADeletedTesterFindsNothing) {
  // Drives CParamRemoteTest directly, with a notify callback that counts answers.
  auto connection = GetDeviceConnectionTable().FindById(deviceId);
  int notified = 0;
  RemoteDevice device = MakeRemoteDevice(connection);
  device.notify = [&notified](int32_t, int32_t, const Json::Value&) { ++notified; };
  auto tester = std::make_unique<CParamRemoteTest>();
  ASSERT_EQ(tester->StartTest(device, Parse(R"({"HostName":"a"})"), 302), 1);
  const DaDedHandle first = DaDedTestLastRemoteTest();
  // Two tests run on one tester, and each gets its own handle.
  ASSERT_EQ(tester->StartTest(device, Parse(R"({"HostName":"b"})"), 302), 1);
  const DaDedHandle second = DaDedTestLastRemoteTest();
  DaDedTestStepRemoteTests(first);
  ASSERT_EQ(DaDedTestWaitIdle(first, 10000), 1);
  EXPECT_EQ(notified, 1);
  // Destroying the tester before the second answer: the answer still completes in the library, but
  // notify is not called again.
  tester.reset();
  DaDedTestStepRemoteTests(second);
  ASSERT_EQ(DaDedTestWaitIdle(second, 10000), 1);
  EXPECT_EQ(notified, 1);
}

// ---- answers decoded ---------------------------------------------------------------------------

Bytes Le(std::initializer_list<std::pair<size_t, uint32_t>> words, size_t size) {
  // A zeroed buffer of `size` bytes with each 32-bit value copied at its offset in the machine's
  // byte order.
  Bytes b(size, 0);
  for (const auto& [at, v] : words) std::memcpy(b.data() + at, &v, 4);
  return b;
}

TEST(RemoteTestAnswers, EachCodeDecodesItsRecord) {
  struct Case {
    int code;
    Bytes answer;
    const char* json;
  };
  // 500 bytes hold two whole 236-byte entries: ssid at 0, mac at 36, security at 68, rssi at 196
  // and pskValue at 200 of an entry, so the second entry has only its key.
  Bytes wifi(500, 0);
  std::memcpy(wifi.data(), "net", 3);
  std::memcpy(wifi.data() + 36, "aa:bb", 5);
  std::memcpy(wifi.data() + 68, "WPA2", 4);
  const int32_t rssi = -50;
  std::memcpy(wifi.data() + 196, &rssi, 4);
  std::memcpy(wifi.data() + 236 + 200, "key", 3);
  Bytes report = Le({{4, 9}, {8, 1}, {12, 0xFFFFFFFF}, {136, 3}}, 296);
  report[0] = 2;
  report[1] = 1;
  Bytes algorithm = Le({{8, 2}, {16, 2}, {88, 1}, {92, 0xFFFFFFFF}}, 200);
  std::memcpy(algorithm.data() + 24, "FACE", 4);
  std::memcpy(algorithm.data() + 32, "HUMAN", 5);
  Bytes generic = Le({{0, 0xFFFFFFFE}}, 600);
  std::memcpy(generic.data() + 4, "bad", 3);
  Bytes bandwidth = Le({{8, 100}, {12, 1}, {16, 7}}, 30);
  Bytes preview(40, 0);
  preview[4] = 4;
  preview[5] = 1;
  preview[8] = 3;
  preview[39] = 0xFF;
  // Worked values: in 321, bytes 0xFF and 0xFE read as signed -1 (InfoFlag) and -2 (ErrCode). In
  // 425, the word 100 at offset 8 and the word 1 at offset 12 give a total of 1 × 2^32 + 100 =
  // 4294967396. The 436 answer lists eight statusParam entries here, zero-filled past alg_num 2.
  const Case cases[] = {
      {309, {1, 50, 2}, R"({"HddNO":1,"Process":50,"State":2})"},
      {321, {0xFF, 0xFE, 0, 0, 'o', 'k'}, R"({"ErrCode":-2,"InfoFlag":-1,"RetMsg":"ok"})"},
      {337, Le({{0, 0x0201}, {4, 0xFFFFFFFF}}, 8), R"({"MainType":1,"RetValue":-1,"SubType":2})"},
      {365, Le({{4, 1}}, 8), R"({"ipValid":1})"},
      {403, Le({{36, 0xFFFFFFFF}}, 40), R"({"ErrCode":-1,"RetMsg":""})"},
      {425, {}, R"({"TotalBandWidth":0.0,"UsedBandWidth":0.0})"},
      {425, bandwidth, R"({"TotalBandWidth":4294967396.0,"UsedBandWidth":7.0})"},
      {420, {}, R"({"COUNT":0})"},
      {420, wifi, R"({"COUNT":2,"DATA":[{"mac":"aa:bb","pskValue":"","rssi":-50,"security":"WPA2",
                  "ssid":"net"},{"mac":"","pskValue":"key","rssi":0,"security":"","ssid":""}]})"},
      {436, algorithm, R"({"alg_num":2,"statusParam":[{"alg_list":"FACE","alg_status":1},
                        {"alg_list":"HUMAN","alg_status":-1},{"alg_list":"","alg_status":0},
                        {"alg_list":"","alg_status":0},{"alg_list":"","alg_status":0},
                        {"alg_list":"","alg_status":0},{"alg_list":"","alg_status":0},
                        {"alg_list":"","alg_status":0}],"subType":0,"type":2})"},
      {436, Le({{8, 0}, {12, 1}}, 16), R"({"subType":1,"type":0})"},
      {323, generic, R"({"RetMsg":"bad","RetVal":-2})"},
      {333, {}, R"({"RetMsg":"","RetVal":0})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const uint8_t empty = 0;
    Json::Value result;
    // An empty answer is passed as a pointer to one zero byte with size 0, so the decoder never
    // gets null in these cases.
    ASSERT_TRUE(RemoteTestResultJson(c.code, c.answer.empty() ? &empty : c.answer.data(),
                                     static_cast<uint32_t>(c.answer.size()), result));
    EXPECT_EQ(Compact(result), Compact(Parse(c.json)));
  }
  Json::Value result;
  // SplitMode comes from byte 4, and ChnList holds one entry per byte from 8 to 39, so entry 31 is
  // byte 39, 255.
  ASSERT_TRUE(RemoteTestResultJson(336, preview.data(), 40, result));
  EXPECT_EQ(result["SplitMode"].asInt(), 4);
  EXPECT_EQ(result["ChnList"].size(), 32u);
  EXPECT_EQ(result["ChnList"][31].asInt(), 255);
  // alarmType 2 comes from byte 0 and channel 9 from the word at 4. The report has 32 four-byte
  // items from offset 8, so item 1 is the word at 12, read as -1, and reportExt starts at 8 + 32 ×
  // 4 = 136.
  ASSERT_TRUE(RemoteTestResultJson(710, report.data(), 296, result));
  EXPECT_EQ(result["alarmType"].asInt(), 2);
  EXPECT_EQ(result["channel"].asInt(), 9);
  EXPECT_EQ(Compact(result["report"][1]), R"({"item":-1})");
  EXPECT_EQ(result["report"].size(), 32u);
  EXPECT_EQ(Compact(result["reportExt"][0]), R"({"item":3})");
  EXPECT_TRUE(result["filename"].asBool());

  // Dropped: no data at all, and an empty answer where none is expected.
  const uint8_t empty = 0;
  // A null pointer fails even with size 10. An empty answer fails for 321 and 301, unlike 333, 420
  // and 425 above.
  EXPECT_FALSE(RemoteTestResultJson(302, nullptr, 10, result));
  EXPECT_FALSE(RemoteTestResultJson(321, &empty, 0, result));
  EXPECT_FALSE(RemoteTestResultJson(301, &empty, 0, result));
}

}  // namespace
