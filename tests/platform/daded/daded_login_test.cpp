// Logins against the simulated devices: the outcome arrives on the
// library's own thread, with the codes the profile README documents.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/platform/daded/daded_test_support.h"
#include "tests/support/diag_log_file.h"
#include "tests/support/temp_folder.h"

namespace daded_test {
namespace {

// One row of the login table: the label that names the test instance, the fields handed to Login
// (empty braces take every LoginFields default) and the single status code the callback must
// report.
struct LoginCase {
  const char* label;
  LoginFields fields;
  int expected;
};

// Each row runs in the DaDedTest fixture, which resets and starts the library before the case and
// resets it again after.
class LoginOutcome : public DaDedTest, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(LoginOutcome, ReportsOneStatusOnTheLibraryThread) {
  const LoginCase& c = GetParam();
  // A login returns its handle at once and its outcome only later, through RecordStatus, so even a
  // refused or unreachable login must yield a nonzero handle here.
  DaDedHandle handle = Login(&rec, c.fields);
  ASSERT_NE(handle, 0u);
  ASSERT_TRUE(rec.WaitStatuses(1));
  // Waiting for the connection to go idle after the first status lets any further callback land
  // before the exact one-element comparison below, which would then fail.
  ASSERT_EQ(DaDedTestWaitIdle(handle, kWaitMs), 1);
  EXPECT_EQ(rec.Statuses(), std::vector<int>{c.expected});
  // RecordStatus stored the id of the thread it ran on; it must differ from the test thread's, so
  // no status is delivered from inside DaDedConnectionStartEx itself.
  EXPECT_NE(rec.statusThreads[0], std::this_thread::get_id());

  DaDedDeviceInfoRecord info{};
  // Device info is readable only while logged in: 1 for the rows reporting 101, 0 for refused or
  // unreachable rows, although their handle still exists.
  EXPECT_EQ(DaDedGetDevInfo(handle, &info, sizeof info), c.expected == 101 ? 1 : 0);
  // Stop succeeds whatever the outcome and clears the caller's handle through the pointer it is
  // given.
  EXPECT_EQ(DaDedConnectionStop(&handle), 1);
  EXPECT_EQ(handle, 0u);
}

// The user name is compared with its case ("Admin" is refused), and port 0 at the built-in address
// logs in while port 9001 is unreachable; the lambda names each instance after its label, such as
// .../WrongPassword.
INSTANTIATE_TEST_SUITE_P(
    Table, LoginOutcome,
    ::testing::Values(
        LoginCase{"Accepted", {}, DADED_STATUS_LOGGED_IN},
        LoginCase{
            "WrongPassword", {"127.0.0.1", 9000, "admin", "admin124"}, DADED_STATUS_LOGIN_REFUSED},
        LoginCase{
            "WrongUser", {"127.0.0.1", 9000, "Admin", "admin123"}, DADED_STATUS_LOGIN_REFUSED},
        LoginCase{
            "UnknownAddress", {"10.1.2.3", 9000, "admin", "admin123"}, DADED_STATUS_UNREACHABLE},
        LoginCase{"WrongPort", {"127.0.0.1", 9001, "admin", "admin123"}, DADED_STATUS_UNREACHABLE},
        LoginCase{
            "CloudKindPortZero", {"127.0.0.1", 0, "admin", "admin123"}, DADED_STATUS_LOGGED_IN}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DaDedTest, AddedProfileAnswersAtItsDomainWhateverTheCase) {
  // Receives the library's reason if the profile is refused, printed by the streamed message
  // below.
  char error[256] = {};
  ASSERT_EQ(DaDedTestAddProfile(R"({"name":"cam","address":"Cam.Example.net","port":8000,
      "userName":"op","password":"pw","deviceInfo":{"ChannelNum":1}})",
                                error, sizeof error),
            1)
      << error;
  // The profile says "Cam.Example.net" and the login asks for "cam.example.NET": only an address
  // comparison that ignores case lets this log in.
  DaDedHandle handle = Login(&rec, {"cam.example.NET", 8000, "op", "pw"});
  ASSERT_TRUE(rec.WaitStatuses(1));
  EXPECT_EQ(rec.Statuses()[0], DADED_STATUS_LOGGED_IN);
  DaDedConnectionStop(&handle);

  ASSERT_EQ(DaDedTestRemoveProfile("cam"), 1);
  // A fresh Recorder, so index 0 below is the status of the second login, not of the first.
  Recorder again;
  handle = Login(&again, {"cam.example.net", 8000, "op", "pw"});
  ASSERT_TRUE(again.WaitStatuses(1));
  // A removed profile answers as if no device were there: unreachable, not refused.
  EXPECT_EQ(again.Statuses()[0], DADED_STATUS_UNREACHABLE);
  DaDedConnectionStop(&handle);
}

TEST_F(DaDedTest, SavePasswordLoginComparesOnlyThePasswordBlock) {
  // The second password is a prefix of the first; refusing it shows that the whole password is
  // compared, not just its first characters.
  for (const auto& [password, expected] : {std::pair{"admin123", DADED_STATUS_LOGGED_IN},
                                           std::pair{"admin", DADED_STATUS_LOGIN_REFUSED}}) {
    Recorder r;
    DaDedPasswordBlock block{};
    block.size = DADED_PASSWORD_BLOCK_SIZE;
    // snprintf bounds the copy by the block's buffer and always ends it with a terminator.
    std::snprintf(block.password, sizeof block.password, "%s", password);
    DaDedSavePasswordStartInfo info{};
    info.address = "127.0.0.1";
    info.port = 9000;
    info.user = &r;
    info.statusCallback = RecordStatus;
    info.passwordBlock = &block;
    info.passwordBlockSize = sizeof block;
    // No user name is set in info, yet the right password logs in: the outcome rests on the
    // password block.
    DaDedHandle handle = DaDedStartSavePasword(&info);
    ASSERT_NE(handle, 0u);
    ASSERT_TRUE(r.WaitStatuses(1));
    EXPECT_EQ(r.Statuses()[0], expected) << password;
    DaDedConnectionStop(&handle);
  }
}

TEST_F(DaDedTest, NothingStartsBeforeInitOrAfterRelease) {
  ASSERT_EQ(DaDedRelease(), 1);
  // After DaDedRelease, and after a reset that no DaDedInit follows, a start returns 0, leaves no
  // handle and calls no callback.
  EXPECT_EQ(Login(&rec), 0u);
  DaDedTestReset();  // not started
  EXPECT_EQ(Login(&rec), 0u);
  EXPECT_EQ(DaDedTestOpenHandleCount(), 0);
  EXPECT_TRUE(rec.Statuses().empty());
}

TEST_F(DaDedTest, ReleaseStopsOpenConnections) {
  Login(&rec);
  Login(&rec, {"127.0.0.1", 9000, "admin", "nope"});
  ASSERT_TRUE(rec.WaitStatuses(2));
  // A refused login still holds its handle until it is stopped or the library is released.
  EXPECT_EQ(DaDedTestOpenHandleCount(), 2);
  // Release stops both connections itself; the test never calls DaDedConnectionStop.
  EXPECT_EQ(DaDedRelease(), 1);
  EXPECT_EQ(DaDedTestOpenHandleCount(), 0);
}

TEST_F(DaDedTest, ProfilesFolderFromTheEnvironment) {
  const auto folder = std::filesystem::path(::testing::TempDir()) / "daded_profiles_env";
  // Clearing first drops anything left in the folder, so only the three files written below are
  // there to read.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "lab.json")
      << R"({"address":"lab-nvr","port":7000,"userName":"u","password":"p"})";
  std::ofstream(folder / "broken.json") << R"({"address":"x", "port": "many"})";
  std::ofstream(folder / "notes.txt") << "not a profile";
  setenv("KYVIDEO_DEVICES", folder.c_str(), 1);
  DaDedTestReset();
  // Only DaDedTestReset has to see the variable: it is unset before DaDedInit, and the lab profile
  // is still found below.
  unsetenv("KYVIDEO_DEVICES");
  ASSERT_EQ(DaDedInit(), 1);

  EXPECT_GT(DaDedTestGetProfileJson("lab", nullptr, 0), 0);  // named after its file
  // A file whose port is a string yields no profile under its name, while the built-in "default"
  // profile stays beside the folder's.
  EXPECT_EQ(DaDedTestGetProfileJson("broken", nullptr, 0), -1);
  EXPECT_GT(DaDedTestGetProfileJson("default", nullptr, 0), 0);
  DaDedHandle handle = Login(&rec, {"lab-nvr", 7000, "u", "p"});
  ASSERT_TRUE(rec.WaitStatuses(1));
  EXPECT_EQ(rec.Statuses()[0], DADED_STATUS_LOGGED_IN);
  DaDedConnectionStop(&handle);
  std::filesystem::remove_all(folder);
}

// Every profile of the folder that the library refuses is said, on standard
// error and in the diagnostic log, with its file and what is wrong: it was
// once skipped without a word, its logins answering 103 as if no device
// were there.
TEST_F(DaDedTest, RefusedProfilesOfTheFolderAreSaid) {
  TempFolder folder;
  // The login keys without braces, so each case can add one key or break the syntax around them.
  const std::string login = R"("address":"lab-nvr","port":7000,"userName":"u","password":"p")";
  struct Case {
    const char* file;
    std::string text;
    const char* reason;
  };
  const Case cases[] = {
      {"a.json", "{" + login + R"(,"deviceInfo":{"ChannelNumber":4}})",
       "deviceInfo: unknown key: ChannelNumber"},
      {"b.json", "{" + login + R"(,"deviceInfo":{"ChannelNum":"four"}})",
       "deviceInfo: not a number: ChannelNum"},
      {"c.json", "{" + login + R"(,"deviceInfo":{"ChannelNum":256}})",
       "deviceInfo: out of range: ChannelNum"},
      {"d.json", R"({"address":"lab-nvr","port":"7000","userName":"u","password":"p"})",
       "\"port\" must be an integer from 0 to 65535"},
      {"e.json", "{" + login + R"(,"colour":1})", "unknown key: colour"},
      {"f.json", "{" + login, "not JSON: line 1, column"},
      {"g.json", std::string(1001, '[') + std::string(1001, ']'), "not JSON: "},
      // What some JSON readers let through is refused with its place.
      {"g1.json", "{" + login + ",\n\"name\":\"lab2\",\n}",
       "not JSON: line 3, column 1: Missing '}' or object member name"},
      {"g2.json", "{" + login + ",\n// the lab's recorder\n\"name\":\"lab3\"}",
       "not JSON: line 2, column 1: a comment (JSON has none)"},
      {"g3.json", "{" + login + ",\"name\":\"a\",\"name\":\"b\"}",
       "not JSON: line 1, column 75: Duplicate key: 'name'"},
      // Said in words, not in the reader's.
      {"g4.json", "{" + login + "}\n}\n",
       "not JSON: line 2, column 1: text after the end of the value"},
  };
  for (const Case& c : cases) folder.Write(c.file, c.text);
  // A folder named like a profile; it is refused only on standard error, so the log check below
  // counts it with the cases.
  ASSERT_EQ(mkdir((folder / "h.json").c_str(), 0700), 0);
  folder.Write("lab.json", "{" + login + "}");
  DiagLogFile log;
  setenv("KYVIDEO_DEVICES", folder.Path().c_str(), 1);
  ::testing::internal::CaptureStderr();
  DaDedTestReset();
  const std::string said = ::testing::internal::GetCapturedStderr();
  unsetenv("KYVIDEO_DEVICES");

  const auto lines = log.Lines();
  // lines[i] is matched to cases[i]: files are reported in name order ("g.json" before "g1.json",
  // as '.' sorts before '1'), and the good lab.json adds no line.
  ASSERT_EQ(lines.size(), std::size(cases) + 1) << log.Text();
  // One stderr line per refused entry: the eleven cases plus h.json.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), std::ssize(cases) + 1) << said;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string refused = (folder / cases[i].file) + " refused: " + cases[i].reason;
    // Standard error and the log word the same refusal with different prefixes.
    EXPECT_NE(said.find("kyvideo: device profile " + refused), std::string::npos) << said;
    EXPECT_NE(lines[i].find(" W device-profile: " + refused), std::string::npos) << lines[i];
  }
  EXPECT_NE(said.find((folder / "h.json") + " refused: not a regular file"), std::string::npos)
      << said;
  // The good profile of the folder is in, and says nothing.
  ASSERT_EQ(DaDedInit(), 1);
  EXPECT_GT(DaDedTestGetProfileJson("lab", nullptr, 0), 0);
  EXPECT_EQ(said.find("lab.json"), std::string::npos) << said;
}

// A KYVIDEO_DEVICES that names no folder the library can read is said once,
// on standard error and in the diagnostic log, with its value, however many
// logins follow: it was once silent, its devices' logins answering 103 as
// if nothing were there.
TEST_F(DaDedTest, AProfileFolderThatCannotBeReadIsSaidOnce) {
  TempFolder folder;
  folder.Write("lab.json", R"({"address":"lab-nvr","port":7000,"userName":"u","password":"p"})");
  struct Case {
    std::string value;
    const char* reason;
  };
  // Two values no folder can be read from: a path that does not exist and a regular file.
  const Case cases[] = {{folder / "missing", "no such folder"},
                        {folder / "lab.json", "not a folder"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    DiagLogFile log;
    // Each case resets the library itself, so its single report is counted afresh.
    setenv("KYVIDEO_DEVICES", c.value.c_str(), 1);
    ::testing::internal::CaptureStderr();
    DaDedTestReset();
    ASSERT_EQ(DaDedInit(), 1);
    Recorder logins;
    // Two logins to the same device: both answer unreachable, and the exact stderr match below
    // shows the folder was reported once, not once per login.
    DaDedHandle handles[] = {Login(&logins, {"lab-nvr", 7000, "u", "p"}),
                             Login(&logins, {"lab-nvr", 7000, "u", "p"})};
    ASSERT_TRUE(logins.WaitStatuses(2));
    for (DaDedHandle& handle : handles) DaDedConnectionStop(&handle);
    const std::string said = ::testing::internal::GetCapturedStderr();
    unsetenv("KYVIDEO_DEVICES");
    EXPECT_EQ(logins.Statuses(),
              (std::vector<int>{DADED_STATUS_UNREACHABLE, DADED_STATUS_UNREACHABLE}));
    EXPECT_EQ(said, "kyvideo: KYVIDEO_DEVICES=" + c.value + ": " + c.reason +
                        ": no device profiles read from it\n");
    // The log line ends at the reason; only standard error adds what it means for the profiles.
    EXPECT_EQ(TimesSaid(log.Text(),
                        " W device-profile: KYVIDEO_DEVICES=" + c.value + ": " + c.reason + "\n"),
              1u)
        << log.Text();
  }
}

}  // namespace
}  // namespace daded_test
