// What the diagnostic log holds for requests the control refuses and logins
// that fail: one line each, and never a password.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/daded/DaDedTestControl.h"
#include "tests/support/diag_log_file.h"
#include "tests/support/page_end_to_end_test.h"
#include "tests/support/simulated_device_test.h"
#include "tests/support/temp_drives.h"
#include "tests/support/temp_folder.h"

namespace {

using DiagLogRequestTest = SimulatedDeviceTest;

// A distinctive password, so that a search of the whole log text can show it was never written.
constexpr char kPassword[] = "Pa55-w0rd-never-logged";

// Sends the request and answers the one line it added to the log (empty
// when it added none or several); *reply gets the control's reply.
std::string LineOf(TestControl& control, const DiagLogFile& log, const std::string& request,
                   std::string* reply = nullptr) {
  // Counts the log lines before and after the request. Anything other than exactly one new line
  // answers empty, which then fails the ends_with checks in the callers.
  const size_t before = log.Lines().size();
  const std::string answer = control.Send(request);
  if (reply) *reply = answer;
  const std::vector<std::string> lines = log.Lines();
  return lines.size() == before + 1 ? lines.back() : std::string();
}

// The port is spliced in without quotes, so "70000" is sent as a JSON number, not as text.
std::string Login(const std::string& password, const std::string& port = "9000") {
  return R"({"MainType":3,"Data":{"IP":"127.0.0.1","Port":)" + port +
         R"(,"UserName":"admin","Password":")" + password + R"(","Lan":1}})";
}

// Each refused request says why in words, with its MainType and SubType as
// the page sent them; the reply stays the protocol's.
TEST_F(DiagLogRequestTest, EachRefusedRequestWritesOneLine) {
  // The first two expected lines quote the JSON reader's own parse messages with their character
  // positions. The rest give the refusal, the reply's Code (or -1), and the reason.
  const struct {
    const char* request;
    const char* line;
  } cases[] = {
      {R"({"MainType":1)",
       " I request: request is not JSON: Missing ',' or '}' in object declaration at the end of "
       "the text (character 14)"},
      {R"({"MainType":1,"SubType":x})",
       " I request: request is not JSON: Syntax error: value, object or array expected at "
       "character 25"},
      {R"({"MainType":611,"SubType":4})", " I request: no such request: MainType 611"},
      {R"({"MainType":"5","SubType":6})",
       " I request: no such request: MainType \"5\" is a text, not a number"},
      {R"({"SubType":6})", " I request: no such request: the request has no MainType"},
      {R"([5,6])", " I request: no such request: the request is not a JSON object"},
      {R"({"MainType":106,"Data":{"saveType":"x","pswVal":"secret"}})",
       " I request: MainType 106 refused (Code 1): \"saveType\" is a text, not a whole number, 0 "
       "or more"},
      // A refusal that names no field says what its code means.
      {R"({"MainType":30,"SubType":1,"Data":{"ID":77}})",
       " I request: MainType 30 SubType 1 refused (Code 3): it failed: no such device connection, "
       "a field it cannot use, or a SubType it does not know"},
      {R"({"MainType":5,"SubType":99999})",
       " I request: MainType 5 SubType 99999 refused (Code 3): MainType 5 has no SubType 99999"},
      {R"({"MainType":18,"SubType":"21","Data":{}})",
       " I request: MainType 18 SubType \"21\" refused (Code 3): it failed: no such device "
       "connection, a field it cannot use, or a SubType it does not know; SubType is not a number "
       "and counts as 0"},
      {R"({"MainType":33,"Data":{"Page":"x","Type":0,"SubType":0}})",
       " I request: MainType 33 refused (it answers -1): \"Page\" is a text, not a whole number, "
       "0 or more"},
      {R"({"MainType":46,"Data":{}})",
       " I request: MainType 46 refused (it answers -1): \"ID\" is missing (a whole number)"},
      {R"({"MainType":3,"Data":{"IP":"127.0.0.1","Port":9000,"UserName":"admin","Lan":1}})",
       " I request: MainType 3 refused (Code 1): \"Password\" is missing (a text)"},
  };
  TestControl control;
  DiagLogFile log;
  // Each request must add exactly one line whose tail matches, and the MainType 106 case's pswVal
  // value must appear nowhere in the log.
  for (const auto& c : cases) {
    const std::string line = LineOf(control, log, c.request);
    EXPECT_TRUE(line.ends_with(c.line)) << c.request << "\n" << line;
  }
  EXPECT_EQ(log.Text().find("secret"), std::string::npos);
}

// Every request names the field it needs that is missing or of another
// type, and what that field takes, whatever its reply reads like (both
// logins answer Code 1 in every case, some requests a bare -1); the reply
// stays the protocol's.
TEST_F(DiagLogRequestTest, ARefusedRequestNamesTheFieldItNeeds) {
  // TempDrives provides the drive table that path checks use. The two requests below are sent
  // before DiagLogFile is made, and LineOf counts only the lines added after each of its own
  // requests.
  const TempDrives drives;
  TestControl control;
  control.Send(
      R"({"MainType":62,"SubType":69,"Data":{"Preview":{"showMode":1},"Playback":{"showMode":1}}})");
  control.Send(R"({"MainType":32,"SubType":1})");
  DiagLogFile log;
  // Both constants include the trailing newline that the control's reply text carries.
  constexpr char kCode1[] = "{\"Code\":1,\"Data\":\"null\"}\n";
  constexpr char kCode3[] = "{\"Code\":3,\"Data\":\"null\"}\n";
  // Each case holds a request, its exact reply text and the reason its log line must end with.
  // Port sent as "9000" shows that a quoted number is refused rather than converted.
  const struct {
    const char* request;
    const char* reply;
    const char* line;
  } cases[] = {
      {R"({"MainType":3,"Data":{"IP":"127.0.0.1","UserName":"admin","Password":"s3cret-pw","Lan":1}})",
       kCode1, "MainType 3 refused (Code 1): \"Port\" is missing (a whole number from 0 to 65535)"},
      // What a page's input field gives.
      {R"({"MainType":3,"Data":{"IP":"127.0.0.1","Port":"9000","UserName":"admin",)"
       R"("Password":"s3cret-pw","Lan":1}})",
       kCode1,
       "MainType 3 refused (Code 1): \"Port\" is a text, not a whole number from 0 to 65535"},
      {R"({"MainType":3,"Data":{"IP":"127.0.0.1","Port":9000,"UserName":"admin","Password":"s3cret-pw"}})",
       kCode1, "MainType 3 refused (Code 1): \"Lan\" is missing (a whole number)"},
      {R"({"MainType":112,"Data":{"IP":["127.0.0.1"],"Port":9000}})", kCode1,
       "MainType 112 refused (Code 1): \"IP\" is an array, not a text"},
      {R"({"MainType":5,"SubType":6,"Data":{"chnArr":[0]}})", kCode1,
       "MainType 5 SubType 6 refused (Code 1): \"ID\" is missing (a whole number, 0 or more)"},
      {R"({"MainType":5,"SubType":6,"Data":{"ID":-1,"chnArr":[0]}})", kCode1,
       "MainType 5 SubType 6 refused (Code 1): \"ID\" is -1, not a whole number, 0 or more"},
      {R"({"MainType":5,"SubType":6,"Data":{"ID":1,"chnArr":null}})", kCode1,
       "MainType 5 SubType 6 refused (Code 1): \"chnArr\" is null (an array)"},
      {R"({"MainType":5,"SubType":8,"Data":{"chnArr":[0]}})", "-1",
       "MainType 5 SubType 8 refused (it answers -1): \"ID\" is missing (a whole number, 0 or "
       "more)"},
      {R"({"MainType":5,"SubType":9,"Data":{}})", kCode1,
       "MainType 5 SubType 9 refused (Code 1): \"chArr\" is missing (an array)"},
      {R"({"MainType":5,"SubType":10,"Data":{"chArr":[0]}})", kCode1,
       "MainType 5 SubType 10 refused (Code 1): \"Record\" is missing (true or false)"},
      {R"({"MainType":5,"SubType":58,"Data":{"ShowMode":"4"}})", kCode1,
       "MainType 5 SubType 58 refused (Code 1): \"ShowMode\" is a text, not a whole number, 0 or "
       "more"},
      {R"({"MainType":1,"Data":{"Path":{}}})", kCode1,
       "MainType 1 refused (Code 1): \"ClientName\" is missing (a text)"},
      {R"({"MainType":25,"SubType":26,"Data":{"PicPath":7}})", kCode1,
       "MainType 25 SubType 26 refused (Code 1): \"PicPath\" is 7, not a text"},
      {R"({"MainType":30,"SubType":1,"Data":{"Speed":3}})", kCode3,
       "MainType 30 SubType 1 refused (Code 3): \"ID\" is missing (a whole number, 0 or more)"},
      {R"({"MainType":44,"Data":{"Flag":1,"chnArr":[0]}})", "-1",
       "MainType 44 refused (it answers -1): \"Interval\" is missing (a whole number)"},
      {R"({"MainType":75,"SubType":83,"Data":{"Channel":1.5}})", kCode3,
       "MainType 75 SubType 83 refused (Code 3): \"Channel\" is 1.5, not a whole number, 0 or "
       "more"},
      {R"({"MainType":109,"Data":{"Path":"D:\\x","FileName":"a.xls","FileData":[]}})", kCode1,
       "MainType 109 refused (Code 1): \"FileRow\" is missing (a whole number)"},
      {R"({"MainType":610,"SubType":1,"Data":{"Channel":0,"bshow":true,"r":1,"g":2}})", kCode3,
       "MainType 610 SubType 1 refused (Code 3): \"b\" is missing (a whole number, 0 or more)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    std::string reply;
    const std::string line = LineOf(control, log, c.request, &reply);
    EXPECT_EQ(reply, c.reply);
    EXPECT_TRUE(line.ends_with(std::string(" I request: ") + c.line)) << line;
  }
  // The first three cases send the password s3cret-pw, and it must not appear anywhere in the log.
  EXPECT_EQ(log.Text().find("s3cret"), std::string::npos);
}

// The local settings need all five keys: the line names the first one
// missing or of the wrong type, and lists them.
TEST_F(DiagLogRequestTest, LocalSettingsSayWhichKeyIsWrong) {
  const TempDrives drives;
  // The fixed tail that every MainType 18 SubType 21 refusal here ends with, after the reason for
  // the first bad key.
  constexpr char kNeeds[] =
      "; it needs all five keys: \"RecPath\", \"CapPath\" and \"PlayBackDownloadPath\" "
      "(folders), \"RecFileType\" and \"SwitchTime\" (whole numbers)";
  // Keys are checked in a fixed order. The first case lacks four keys yet names only RecPath. The
  // third lacks only RecFileType, and the fifth, which has RecFileType, names SwitchTime.
  const struct {
    const char* data;
    std::string reason;
  } cases[] = {
      {R"({"CapPath":"D:\\Cap"})", "\"RecPath\" is missing (a text)"},
      {R"({"RecPath":"D:\\Rec","CapPath":5})", "\"CapPath\" is 5, not a text"},
      {R"({"RecPath":"D:\\R","CapPath":"D:\\C","PlayBackDownloadPath":"D:\\D","SwitchTime":1})",
       "\"RecFileType\" is missing (a whole number)"},
      {R"({"RecPath":"D:\\R","CapPath":"D:\\C","PlayBackDownloadPath":"D:\\D","RecFileType":"4",)"
       R"("SwitchTime":1})",
       "\"RecFileType\" is a text, not a whole number"},
      {R"({"RecPath":"D:\\R","CapPath":"D:\\C","PlayBackDownloadPath":"D:\\D","RecFileType":4})",
       "\"SwitchTime\" is missing (a whole number)"},
  };
  TestControl control;
  DiagLogFile log;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    std::string reply;
    const std::string line = LineOf(
        control, log, std::string(R"({"MainType":18,"SubType":21,"Data":)") + c.data + "}", &reply);
    // Every case answers Code 3 with "null" Data, whichever key is wrong.
    EXPECT_EQ(reply, "{\"Code\":3,\"Data\":\"null\"}\n");
    EXPECT_TRUE(
        line.ends_with(" I request: MainType 18 SubType 21 refused (Code 3): " + c.reason + kNeeds))
        << line;
  }
}

// A request that did what was asked is logged as done though its reply,
// the protocol's default, reads like a refusal; one that did not says why.
TEST_F(DiagLogRequestTest, WhatARequestDidIsLoggedWhateverItsReply) {
  TestControl control;
  // These requests run before the log is made, so LineOf does not count their lines.
  control.Send(R"({"MainType":62,"SubType":69,"Data":{"Preview":{"showMode":1}}})");
  control.Send(R"({"MainType":32,"SubType":1})");
  DiagLogFile log;
  // Panes 1 and 40 and SubTypes 71 and 50005 all get the same reply. SubType 50000 on pane 1 and
  // SubType 71 are logged as done, pane 40 is refused with the grid's pane range, and 50005 is
  // refused by the right-click rule.
  const struct {
    const char* request;
    std::string line;
  } cases[] = {
      {R"({"MainType":5,"SubType":50000,"Data":{"Channel":1}})",
       " I request: MainType 5 SubType 50000 done (it answers Code 3 whatever it did)"},
      {R"({"MainType":5,"SubType":71,"Data":{"FullScreen":false}})",
       " I request: MainType 5 SubType 71 done (it answers Code 3 whatever it did)"},
      {R"({"MainType":5,"SubType":50000,"Data":{"Channel":40}})",
       " I request: MainType 5 SubType 50000 refused (Code 3): pane 40 does not exist: the live "
       "grid has panes 0 to 7"},
      {R"({"MainType":5,"SubType":50005,"Data":{"Channel":0}})",
       " I request: MainType 5 SubType 50005 refused (Code 3): the menu opens only in answer to a "
       "person's right click on that pane (within a second, nothing else pressed there since; one "
       "click, one menu)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    std::string reply;
    const std::string line = LineOf(control, log, c.request, &reply);
    // Done and refused requests get the same Code 3 reply here, so only the log line tells them
    // apart.
    EXPECT_EQ(reply, "{\"Code\":3,\"Data\":\"null\"}\n");
    EXPECT_TRUE(line.ends_with(c.line)) << line;
  }
}

// A request refused for a path says which rule the path broke and on which
// drive, on the request's one line; never the path itself.
TEST_F(DiagLogRequestTest, ARefusedPathSaysWhy) {
  const TempDrives drives;
  const TempFolder outside;
  // The link D:\Out leads to a folder outside the drive. The request spells it d:\out, and the
  // line still names drive D: and the link rule, so letters are matched without regard to case.
  std::filesystem::create_symlink(outside.Path(), drives.Folder('D') / "Out");
  // Builds a MainType 18 SubType 21 request in which only RecPath varies; the other four keys stay
  // fixed.
  auto set = [](const std::string& folder) {
    return R"({"MainType":18,"SubType":21,"Data":{"RecPath":")" + folder +
           R"(","CapPath":"D:\\c","PlayBackDownloadPath":"D:\\d","RecFileType":2,"SwitchTime":1}})";
  };
  // The MainType 1 case reaches the same link through its Path keys and is answered Code 4. A path
  // starting with two backslashes is refused as a network path. Every path carries the word
  // Secret, which must not appear in the log.
  const struct {
    std::string request;
    std::string line;
  } cases[] = {
      {set(R"(Q:\\Secret)"),
       " I request: MainType 18 SubType 21 refused (Code 3): the folder of \"RecPath\" is refused: "
       "path on drive Q: refused: the drive is not in the drive table"},
      {set(R"(d:\\out\\Secret)"),
       " I request: MainType 18 SubType 21 refused (Code 3): the folder of \"RecPath\" is refused: "
       "path on drive D: refused: a link leads out of the drive"},
      {set(R"(D:\\Secret\\aux.x)"),
       " I request: MainType 18 SubType 21 refused (Code 3): the folder of \"RecPath\" is refused: "
       "path on drive D: refused: a device name"},
      {R"({"MainType":1,"Data":{"ClientName":"Acme","Path":{"Floder":"OUT","Record":"Secret"}}})",
       " I request: MainType 1 refused (Code 4): path on drive D: refused: a link leads out of the "
       "drive"},
      {R"({"MainType":25,"SubType":26,"Data":{"PicPath":"\\\\srv\\Secret"}})",
       " I request: MainType 25 SubType 26 refused (Code 1): path refused: a network or device "
       "path"},
      // A refusal of another kind says no path's reason: what its code means.
      {R"({"MainType":18,"SubType":22})",
       " I request: MainType 18 SubType 22 refused (Code 3): it failed: no such device connection, "
       "a field it cannot use, or a SubType it does not know"},
  };
  TestControl control;
  DiagLogFile log;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    const std::string line = LineOf(control, log, c.request);
    EXPECT_TRUE(line.ends_with(c.line)) << line;
  }
  EXPECT_EQ(log.Text().find("Secret"), std::string::npos);
}

TEST_F(DiagLogRequestTest, FailedLoginsAreLoggedWithoutTheirPassword) {
  TestControl control;
  DiagLogFile log;
  // Refused by the control: the port is out of range.
  EXPECT_EQ(DeviceIdOf(control.Send(Login(kPassword, "70000"))), -1);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(log.Lines()[0].find(" I request: MainType 3 refused (Code 1): \"Port\" is 70000, not "
                                "a whole number from 0 to 65535"),
            std::string::npos)
      << log.Lines()[0];
  // Refused by the device: the password is wrong.
  const int id = LoginAndWait(control, Login(kPassword));
  ASSERT_GT(id, 0);
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(
      lines[1].find(" W device: login to 127.0.0.1:9000 as admin: user name or password refused "
                    "(104)"),
      std::string::npos)
      << lines[1];
  // Nothing answers at that port.
  ASSERT_GT(LoginAndWait(control, Login("admin123", "9001")), 0);
  ASSERT_EQ(log.Lines().size(), 3u);
  EXPECT_NE(
      log.Lines()[2].find(" W device: login to 127.0.0.1:9001: no device answers there (103)"),
      std::string::npos)
      << log.Lines()[2];
  EXPECT_EQ(log.Text().find(kPassword), std::string::npos);
  // A login that succeeds writes nothing.
  LoginAndWait(control);
  EXPECT_EQ(log.Lines().size(), 3u);
}

// A login to the address of a profile that was refused says that, once,
// not that no device answers there.
TEST_F(DiagLogRequestTest, ALoginToARefusedProfilesAddressSaysWhyOnce) {
  const TempFolder folder;
  const std::string file = folder / "gate.json";
  {
    // The stream closes at the end of its scope, so the file is complete before the folder is
    // loaded.
    std::ofstream out(file);
    out << R"({"name":"gate","address":"127.0.0.9","port":9100,"userName":"admin",)"
           R"("password":"admin123","deviceInfo":{"ChannelNum":0},"rtsp":{"main":"rtsp://x/y"}})";
  }
  // The profile sets ChannelNum to 0, and the login to its address is later answered with a line
  // naming the profile file and the rule it broke.
  ASSERT_EQ(DaDedTestLoadProfileFolder(folder.Path().c_str()), 0);
  TestControl control;
  DiagLogFile log;
  ASSERT_GT(LoginAndWait(control, R"({"MainType":3,"Data":{"IP":"127.0.0.9","Port":9100,)"
                                  R"("UserName":"admin","Password":"admin123","Lan":1}})"),
            0);
  const std::string text = log.Text();
  // TimesSaid counts occurrences, so the reason must be written exactly once for this login.
  EXPECT_EQ(TimesSaid(text, " W device: login to 127.0.0.9:9100: its device profile " + file +
                                " was refused: deviceInfo: a camera's ChannelNum must be 1 or "
                                "more; the login answers 103"),
            1u)
      << text;
  EXPECT_EQ(text.find("no device answers there"), std::string::npos) << text;
}

TEST_F(DiagLogRequestTest, WithTheVariableUnsetNothingIsWritten) {
  TestControl control;
  DiagLogFile log;
  // After TurnOff, a malformed request, an unknown MainType, an out-of-range port and a refused
  // login must all leave the log empty.
  DiagLogFile::TurnOff();
  control.Send(R"({"MainType":1)");
  control.Send(R"({"MainType":611})");
  control.Send(Login("", "70000"));
  LoginAndWait(control, Login(kPassword));
  EXPECT_EQ(log.Text(), "");
}

// A parameter call the device fails, and a page refusing what the page
// sent, through the parameter worker.
using DiagLogPageTest = PageEndToEndTest;

TEST_F(DiagLogPageTest, DeviceFailuresAndRefusedPageTextEachWriteTheirLine) {
  constexpr int kImagePage = 587;
  DiagLogFile log;
  // Makes the simulated device fail parameter calls for page 587. GetAll then answers "err", and
  // two lines appear: the device's failed query and the param-get failure for operation 1000.
  DaDedTestFailParam(kImagePage, 1);
  EXPECT_EQ(GetAll(kImagePage), Json::Value("err"));
  auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find(" W device: DaDedQueryParam type 587 failed"), std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find(" I param-get: page 587 operation 1000 failed"), std::string::npos)
      << lines[1];

  // The next GetAll must answer an array. SetAll with the number 5 in place of that array adds a
  // third line, a param-set failure for operation 2000.
  ASSERT_TRUE(GetAll(kImagePage).isArray());
  EXPECT_EQ(SetAll(kImagePage, Json::Value(5)), 0);
  lines = log.Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[2].find(" I param-set: page 587 operation 2000 failed"), std::string::npos)
      << lines[2];
}

}  // namespace
