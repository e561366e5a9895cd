/*
 * Drives the control's login commands through TestControl against the simulated DaDed device
 * library, and checks both the text replies and what the library was asked to do. Each test builds
 * MainType 3 requests with LoginRequest and reads the DeviceID from the reply. It then inspects
 * the shared device connection table, the recorded library calls (DaDedTestGetCall) and the events
 * the control queues; EventsAfterLogin collects those events once the login handle is idle. The
 * tests cover input validation and size limits, the start record, stored password forms, failure
 * and status events, logout, save-password logins and the password check command.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "base/device_connection_table.h"
#include "base/json_text.h"
#include "base/password_crypto.h"
#include "platform/daded/DaDedTestControl.h"
#include "tests/support/simulated_device_test.h"

namespace {

// Reply expected for every refused command: Code 1 with the string "null" as Data instead of a
// DeviceID.
constexpr char kRefused[] = "{\"Code\":1,\"Data\":\"null\"}\n";

class LoginTest : public SimulatedDeviceTest {
 protected:
  static std::string LoginRequest(const std::string& fields) {
    // The fields are pasted in as raw JSON text, so each caller must quote keys and string values
    // itself.
    return "{\"MainType\":3,\"Data\":{" + fields + "}}";
  }
  // Waits for the simulated device and pumps until an event arrives.
  static std::vector<std::string> EventsAfterLogin(TestControl& control, int deviceId) {
    // If no connection has this id, for example after a refused login, nothing is waited for and
    // only the events already queued are returned.
    auto connection = GetDeviceConnectionTable().FindById(deviceId);
    if (connection) DaDedTestWaitIdle(connection->LoginHandle(), 5000);
    return control.TakeEvents();
  }
};

// A login that passes validation and that the simulated device accepts, as the 101 event in
// LoginEventCarriesTheDeviceAndTheStoredForm shows.
constexpr char kGood[] =
    R"("IP":"127.0.0.1","Port":9000,"UserName":"admin","Password":"admin123","Lan":1)";

TEST_F(LoginTest, ValidationRefusesWithoutUsingAnId) {
  // Each entry breaks one rule: missing IP, missing Lan, null Lan, a port above 65535 or below
  // zero, an IP, port, user name, password or Lan of the wrong JSON type, and bEncryPsw true with
  // a password that is no stored form.
  const std::string refused[] = {
      R"("Port":9000,"UserName":"admin","Password":"admin123","Lan":1)",
      R"("IP":"127.0.0.1","Port":9000,"UserName":"admin","Password":"admin123")",
      R"("IP":"127.0.0.1","Port":9000,"UserName":"admin","Password":"admin123","Lan":null)",
      R"("IP":"127.0.0.1","Port":65536,"UserName":"admin","Password":"admin123","Lan":1)",
      R"("IP":"127.0.0.1","Port":-1,"UserName":"admin","Password":"admin123","Lan":1)",
      R"("IP":"127.0.0.1","Port":"9000","UserName":"admin","Password":"admin123","Lan":1)",
      R"("IP":5,"Port":9000,"UserName":"admin","Password":"admin123","Lan":1)",
      R"("IP":"127.0.0.1","Port":9000,"UserName":["admin"],"Password":"admin123","Lan":1)",
      R"("IP":"127.0.0.1","Port":9000,"UserName":"admin","Password":{},"Lan":1)",
      R"("IP":"127.0.0.1","Port":9000,"UserName":"admin","Password":"admin123","Lan":"1")",
      R"("IP":"127.0.0.1","Port":9000,"UserName":"admin","Password":"admin123","Lan":1,"bEncryPsw":true)",
  };
  TestControl control;
  for (const std::string& fields : refused) {
    // Streaming the fields names the failing case in the test output.
    EXPECT_EQ(control.Send(LoginRequest(fields)), kRefused) << fields;
  }
  // No refusal may leave a connection behind.
  EXPECT_EQ(GetDeviceConnectionTable().Count(), 0u);
  // No id was used up by the refusals.
  int first = DeviceIdOf(control.Send(LoginRequest(kGood)));
  // Port 65535 and Lan 0 are accepted, and the two ids differ by one, so ids go only to logins
  // that pass validation.
  int second = DeviceIdOf(control.Send(
      LoginRequest(R"("IP":"127.0.0.1","Port":65535,"UserName":"a","Password":"b","Lan":0)")));
  EXPECT_EQ(second, first + 1);
}

// The fault this guards against: a login of a 10 MB address was made.
TEST_F(LoginTest, TextsLongerThanTheLibraryTakesAreRefused) {
  // 256 characters is the longest IP, user name or password accepted; 257 is refused.
  const std::string longest(256, 'a');
  const std::string tooLong(257, 'a');
  auto fields = [](const std::string& ip, const std::string& user, const std::string& password) {
    return "\"IP\":\"" + ip + "\",\"Port\":9000,\"UserName\":\"" + user + "\",\"Password\":\"" +
           password + "\",\"Lan\":1";
  };
  TestControl control;
  for (const std::string& refused :
       {fields(tooLong, "admin", "admin123"), fields("127.0.0.1", tooLong, "admin123"),
        fields("127.0.0.1", "admin", tooLong)}) {
    EXPECT_EQ(control.Send(LoginRequest(refused)), kRefused);
    // The MainType 112 save-password login applies the same limit.
    EXPECT_EQ(control.Send("{\"MainType\":112,\"Data\":{" + refused + "}}"), kRefused);
  }
  EXPECT_EQ(GetDeviceConnectionTable().Count(), 0u);
  // Texts that fit are logins as before.
  const int id = DeviceIdOf(control.Send(LoginRequest(fields(longest, longest, longest))));
  EXPECT_EQ(id, DeviceIdOf(control.Send(LoginRequest(kGood))) - 1);
  // A MainType 112 login with fitting texts still answers kRefused but keeps a connection, so the
  // count below is 3: the two logins plus this one.
  EXPECT_EQ(control.Send("{\"MainType\":112,\"Data\":{" + fields("a", "b", longest) + "}}"),
            kRefused);
  EXPECT_EQ(GetDeviceConnectionTable().Count(), 3u);
}

TEST_F(LoginTest, StartRecordOfADirectLogin) {
  TestControl control;
  // Lan 257 and LoginClientType 770 exceed a byte, so only their low bytes reach the record: 257
  // is 0x101, giving 1, and 770 is 0x302, giving 2.
  std::string reply = control.Send(LoginRequest(
      R"("IP":"10.1.2.3","Port":80,"UserName":"u","Password":"p","Lan":257,"LoginClientType":770)"));
  ASSERT_GT(DeviceIdOf(reply), 0);
  EXPECT_EQ(reply,
            "{\"Code\":1,\"Data\":{\"DeviceID\":" + std::to_string(DeviceIdOf(reply)) + "}}\n");
  DaDedTestCall call{};
  ASSERT_EQ(DaDedTestGetCall("DaDedConnectionStartEx", -1, &call), 1);
  // Checking the recorded size first means the memcpy below copies only bytes that were recorded.
  ASSERT_EQ(call.recordSize, sizeof(DaDedConnectionStartInfo));
  DaDedConnectionStartInfo info;
  std::memcpy(&info, call.record, sizeof(info));
  EXPECT_EQ(info.port, 80u);
  // For this direct login the record has kind 0 and no server host, and both callbacks are turned
  // on.
  EXPECT_EQ(info.kind, 0u);
  EXPECT_EQ(info.serverHost, nullptr);
  EXPECT_EQ(info.lan, 1);         // low byte of 257
  EXPECT_EQ(info.clientType, 2);  // low byte of 770
  EXPECT_EQ(info.messageCallbackOn, 1u);
  EXPECT_EQ(info.statusCallbackOn, 1u);
}

TEST_F(LoginTest, LoginEventCarriesTheDeviceAndTheStoredForm) {
  TestControl control;
  int id = DeviceIdOf(control.Send(LoginRequest(kGood)));
  auto events = EventsAfterLogin(control, id);
  ASSERT_FALSE(events.empty());
  Json::Value login;
  ASSERT_TRUE(Json::Reader().parse(events[0], login));
  // The first event after login is MainType 0, SubType 101, and it carries the password's stored
  // form in EncodePWD.
  EXPECT_EQ(login["MainType"].asInt(), 0);
  EXPECT_EQ(login["SubType"].asInt(), 101);
  std::string encoded = login["Data"]["EncodePWD"].asString();
  // 172 characters is the base64 text of the 128-byte encrypted buffer: 128 bytes make 43 groups
  // of three once padded, and 43 times 4 is 172.
  EXPECT_EQ(encoded.size(), 172u);

  // The stored form logs in again as the same password.
  int again = DeviceIdOf(control.Send(LoginRequest(
      R"("IP":"127.0.0.1","Port":9000,"UserName":"admin","Lan":1,"bEncryPsw":true,"Password":")" +
      encoded + "\"")));
  ASSERT_GT(again, id);
  DaDedTestCall call{};
  ASSERT_EQ(DaDedTestGetCall("DaDedConnectionStartEx", -1, &call), 1);
  bool passwordSeen = false;
  // Scans the text arguments of the recorded DaDedConnectionStartEx call for the plain password,
  // skipping null entries.
  for (int i = 0; i < call.textCount; ++i) {
    passwordSeen |= call.text[i] && std::string(call.text[i]) == "admin123";
  }
  EXPECT_TRUE(passwordSeen);
  auto second = EventsAfterLogin(control, again);
  ASSERT_FALSE(second.empty());
  EXPECT_NE(second[0].find("\"SubType\":101"), std::string::npos) << second[0];
}

// A malformed KYVIDEO_PASSWORD_KEY (once silently replaced by the built-in
// key) is no key: a login with a stored form answers the login's failure,
// and the login event hands out no form. The key is read once per process,
// so this runs in a child (the threadsafe style re-runs the test binary).
TEST_F(LoginTest, WithAMalformedKeyStoredPasswordsAreRefused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::uint8_t key[kAesKeySize];
  ASSERT_EQ(SelectPasswordKey(nullptr, key), PasswordKeySource::kBuiltIn);
  AesKeySchedule builtIn;
  AesExpandKey(key, &builtIn);
  // The form is made with the built-in schedule passed explicitly, so it is valid under the
  // default key yet must still be refused while the module key is malformed.
  const std::string form = EncodeStoredPassword(builtIn, "admin123");
  auto refused = [&form] {
    ::setenv(kPasswordKeyEnv, "0123", 1);
    TestControl control;
    const bool storedRefused =
        control.Send(LoginRequest(
            R"("IP":"127.0.0.1","Port":9000,"UserName":"admin","Lan":1,"bEncryPsw":true,"Password":")" +
            form + "\"")) == kRefused &&
        GetDeviceConnectionTable().Count() == 0;
    // A plain-password login still succeeds, but its 101 event must carry an empty EncodePWD.
    const auto events = EventsAfterLogin(control, DeviceIdOf(control.Send(LoginRequest(kGood))));
    Json::Value login;
    const bool noForm = !events.empty() && Json::Reader().parse(events[0], login) &&
                        login["SubType"] == 101 && login["Data"]["EncodePWD"] == "";
    return storedRefused && noForm;
  };
  // The child exits 0 only if both checks hold; the last argument also requires the key warning in
  // its error output.
  EXPECT_EXIT(std::exit(refused() ? 0 : 1), testing::ExitedWithCode(0),
              "KYVIDEO_PASSWORD_KEY: expected 32 hex digits; stored passwords are refused");
}

TEST_F(LoginTest, WrongPasswordAndUnknownAddressReportLoggedOut) {
  TestControl control;
  // A wrong password still gets an id and a connection, then exactly one event, SubType 104.
  int wrong = DeviceIdOf(control.Send(
      LoginRequest(R"("IP":"127.0.0.1","Port":9000,"UserName":"admin","Password":"x","Lan":1)")));
  auto events = EventsAfterLogin(control, wrong);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], "{\"MainType\":0,\"SubType\":104}\n");
  // An address the simulated device does not serve gives SubType 103 instead.
  int unknown = DeviceIdOf(control.Send(
      LoginRequest(R"("IP":"127.0.0.9","Port":9000,"UserName":"admin","Password":"x","Lan":1)")));
  events = EventsAfterLogin(control, unknown);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], "{\"MainType\":0,\"SubType\":103}\n");
}

TEST_F(LoginTest, LoginTheLibraryCannotStartReportsUnreachable) {
  constexpr char kSaved[] =
      R"({"MainType":112,"Data":{"IP":"127.0.0.1","Port":9000,"UserName":"admin","Password":"admin123"}})";
  TestControl control;
  // Makes the next library thread start fail, so the login gets an id but a login handle of 0.
  DaDedTestFailThreadStarts(1);
  const int id = DeviceIdOf(control.Send(LoginRequest(kGood)));
  ASSERT_GT(id, 0);
  EXPECT_EQ(GetDeviceConnectionTable().FindById(id)->LoginHandle(), 0u);
  // The failure is reported at once as SubType 103, with no wait needed.
  EXPECT_EQ(control.TakeEvents(), std::vector<std::string>{"{\"MainType\":0,\"SubType\":103}\n"});
  DaDedTestFailThreadStarts(1);
  // The save-password login fails the same way, also reports 103, and leaves no library handle
  // open.
  EXPECT_EQ(control.Send(kSaved), kRefused);
  EXPECT_EQ(control.TakeEvents(), std::vector<std::string>{"{\"MainType\":0,\"SubType\":103}\n"});
  EXPECT_EQ(DaDedTestOpenHandleCount(), 0);

  // The page logs out as after any failed login; the next login works.
  EXPECT_EQ(control.Send("{\"MainType\":46,\"Data\":{\"ID\":" + std::to_string(id) + "}}"), "0");
  const int next = DeviceIdOf(control.Send(LoginRequest(kGood)));
  auto events = EventsAfterLogin(control, next);
  ASSERT_FALSE(events.empty());
  EXPECT_NE(events[0].find("\"SubType\":101"), std::string::npos) << events[0];
}

// Reads the second field of /proc/self/statm, the resident page count, and multiplies it by the
// page size; if the file cannot be read, the result is 0.
long ResidentBytes() {
  long pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

TEST_F(LoginTest, FailedLoginsHoldNoLibraryThread) {
  constexpr int kLogins = 4000;
  const std::string wrong =
      LoginRequest(R"("IP":"127.0.0.1","Port":9000,"UserName":"admin","Password":"x","Lan":1)");
  TestControl control;
  [[maybe_unused]] const long before = ResidentBytes();
  // 4000 wrong-password logins, each of which must still get an id.
  for (int i = 0; i < kLogins; ++i) ASSERT_GT(DeviceIdOf(control.Send(wrong)), 0);
  // All library threads must be gone within the wait, so failed logins keep none running.
  EXPECT_EQ(DaDedTestWaitThreads(0, 20000), 1);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // A few kilobytes each (the connection, its device record, the call log);
  // a thread's stack alone would be far more.
  EXPECT_LT((ResidentBytes() - before) / kLogins, 16 * 1024);
#endif
  // Failed logins keep their connection entries, and each reports exactly one 104 event.
  EXPECT_EQ(GetDeviceConnectionTable().Count(), static_cast<size_t>(kLogins));
  size_t reported = 0;
  for (const std::string& e : control.TakeEvents()) {
    reported += e == "{\"MainType\":0,\"SubType\":104}\n";
  }
  EXPECT_EQ(reported, static_cast<size_t>(kLogins));
}

TEST_F(LoginTest, StatusTable) {
  TestControl control;
  int id = DeviceIdOf(control.Send(LoginRequest(kGood)));
  auto connection = GetDeviceConnectionTable().FindById(id);
  ASSERT_TRUE(connection);
  DaDedHandle handle = connection->LoginHandle();
  DaDedTestWaitIdle(handle, 5000);
  // Drops the login's own events so that only injected statuses are counted.
  control.TakeEvents();
  struct Case {
    int code;
    size_t events;
  };
  // Pairs each injected status code with how many events it must produce: most give one, 125 and
  // 126 give two identical ones, and 102, 113, 200 and 0 give none.
  const Case cases[] = {{2, 1},   {103, 1}, {104, 1}, {112, 1}, {125, 2}, {126, 2},
                        {350, 1}, {102, 0}, {113, 0}, {200, 0}, {0, 0}};
  for (const Case& c : cases) {
    ASSERT_EQ(DaDedTestInjectStatus(handle, c.code), 1);
    DaDedTestWaitIdle(handle, 5000);
    auto events = control.TakeEvents();
    ASSERT_EQ(events.size(), c.events) << c.code;
    for (const auto& e : events) {
      // Each event forwards the injected code as SubType under MainType 0.
      EXPECT_EQ(e, "{\"MainType\":0,\"SubType\":" + std::to_string(c.code) + "}\n");
    }
  }
}

TEST_F(LoginTest, LogoutReleasesTheConnection) {
  TestControl control;
  // A logout without Data answers -1; a logout for an id no connection has answers 0.
  EXPECT_EQ(control.Send(R"({"MainType":46})"), "-1");
  EXPECT_EQ(control.Send(R"({"MainType":46,"Data":{"ID":987654}})"), "0");
  int id = DeviceIdOf(control.Send(LoginRequest(kGood)));
  // Logging out a real id removes it from the table and closes its library handle.
  EXPECT_EQ(control.Send("{\"MainType\":46,\"Data\":{\"ID\":" + std::to_string(id) + "}}"), "0");
  EXPECT_EQ(GetDeviceConnectionTable().FindById(id), nullptr);
  EXPECT_EQ(DaDedTestOpenHandleCount(), 0);
}

TEST_F(LoginTest, SavePasswordLoginHandsTheBlockOver) {
  TestControl control;
  // The save-password login answers kRefused yet still hands the library a start record and leaves
  // one connection behind.
  EXPECT_EQ(
      control.Send(
          R"({"MainType":112,"Data":{"IP":"fe80::1","Port":9000,"UserName":"admin","Password":"admin123"}})"),
      kRefused);
  DaDedTestCall call{};
  ASSERT_EQ(DaDedTestGetCall("DaDedStartSavePasword", -1, &call), 1);
  DaDedSavePasswordStartInfo info;
  std::memcpy(&info, call.record, sizeof(info));
  EXPECT_EQ(info.kind, 4u);  // no dot: the prefix rules
  // The password travels in a separate 516-byte block, recorded as the first extra buffer; the
  // block's own size field repeats 516 and its password field holds the plain text.
  EXPECT_EQ(info.passwordBlockSize, 516u);
  ASSERT_GE(call.extraCount, 1);
  ASSERT_EQ(call.extraSize[0], 516u);
  DaDedPasswordBlock block;
  std::memcpy(&block, call.extra[0], sizeof(block));
  EXPECT_EQ(block.size, 516u);
  EXPECT_STREQ(block.password, "admin123");
  EXPECT_EQ(GetDeviceConnectionTable().Count(), 1u);
}

}  // namespace

namespace {

TEST_F(LoginTest, PasswordCheckComparesWithThePlainPassword) {
  TestControl control;
  int id = DeviceIdOf(control.Send(LoginRequest(kGood)));
  const std::string check = "{\"MainType\":127,\"Data\":{\"ID\":" + std::to_string(id);
  // MainType 127 answers retData 1 only for the exact plain password; a shorter one, a missing
  // strMsg or a non-string strMsg give 0.
  EXPECT_EQ(control.Send(check + ",\"strMsg\":\"admin123\"}}"), "{\"Code\":0,\"retData\":1}\n");
  EXPECT_EQ(control.Send(check + ",\"strMsg\":\"admin12\"}}"), "{\"Code\":0,\"retData\":0}\n");
  EXPECT_EQ(control.Send(check + "}}"), "{\"Code\":0,\"retData\":0}\n");
  EXPECT_EQ(control.Send(check + ",\"strMsg\":7}}"), "{\"Code\":0,\"retData\":0}\n");
  control.Send("{\"MainType\":46,\"Data\":{\"ID\":" + std::to_string(id) + "}}");
  // After logout, or for id -1, the answer is Code 3 with no retData.
  EXPECT_EQ(control.Send(check + ",\"strMsg\":\"admin123\"}}"), "{\"Code\":3}\n");
  EXPECT_EQ(control.Send(R"({"MainType":127,"Data":{"ID":-1}})"), "{\"Code\":3}\n");
}

}  // namespace
