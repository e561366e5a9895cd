// What the diagnostic log holds for requests the control refuses and logins
// that fail: one line each, and never a password.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/daded/DaDedTestControl.h"
#include "tests/support/diag_log_file.h"
#include "tests/support/page_end_to_end_test.h"
#include "tests/support/simulated_device_test.h"
#include "tests/support/temp_drives.h"

namespace {

using DiagLogRequestTest = SimulatedDeviceTest;

constexpr char kPassword[] = "Pa55-w0rd-never-logged";

std::string Login(const std::string& password, const std::string& port = "9000") {
  return R"({"MainType":3,"Data":{"IP":"127.0.0.1","Port":)" + port +
         R"(,"UserName":"admin","Password":")" + password + R"(","Lan":1}})";
}

TEST_F(DiagLogRequestTest, EachRefusedRequestWritesOneLine) {
  const struct {
    const char* request;
    const char* line;
  } cases[] = {
      {R"({"MainType":1)", " I request: refused: not JSON"},
      {R"({"MainType":611,"SubType":4})",
       " I request: MainType 611 SubType 4 refused: no such request"},
      {R"({"MainType":106,"Data":{"saveType":"x","pswVal":"secret"}})",
       " I request: MainType 106 SubType 0 refused: Code 1"},
      {R"({"MainType":33,"Data":{"Page":"x","Type":0,"SubType":0}})",
       " I param-request: refused: Page, Type or SubType missing or unusable"},
      {R"({"MainType":46,"Data":{}})", " I logout: refused: no ID"},
      {R"({"MainType":3,"Data":{"IP":"127.0.0.1","Port":9000,"UserName":"admin","Lan":1}})",
       " I login: refused: address, port, user, password or Lan missing or unusable"},
  };
  TestControl control;
  DiagLogFile log;
  for (const auto& c : cases) {
    const size_t before = log.Lines().size();
    control.Send(c.request);
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), before + 1) << c.request;
    EXPECT_NE(lines.back().find(c.line), std::string::npos) << lines.back();
  }
  EXPECT_EQ(log.Text().find("secret"), std::string::npos);
}

// A request refused for a path says which rule the path broke and on which
// drive, on the request's one line; never the path itself.
TEST_F(DiagLogRequestTest, ARefusedPathSaysWhy) {
  const TempDrives drives;
  const TempFolder outside;
  std::filesystem::create_symlink(outside.Path(), drives.Folder('D') / "Out");
  auto set = [](const std::string& folder) {
    return R"({"MainType":18,"SubType":21,"Data":{"RecPath":")" + folder +
           R"(","CapPath":"D:\\c","PlayBackDownloadPath":"D:\\d","RecFileType":2,"SwitchTime":1}})";
  };
  const struct {
    std::string request;
    std::string line;
  } cases[] = {
      {set(R"(Q:\\Secret)"),
       " I request: MainType 18 SubType 21 refused: Code 3: path on drive Q: refused: the drive is "
       "not in the drive table"},
      {set(R"(d:\\out\\Secret)"),
       " I request: MainType 18 SubType 21 refused: Code 3: path on drive D: refused: a link leads "
       "out of the drive"},
      {set(R"(D:\\Secret\\aux.x)"),
       " I request: MainType 18 SubType 21 refused: Code 3: path on drive D: refused: a device "
       "name"},
      {R"({"MainType":1,"Data":{"ClientName":"Acme","Path":{"Floder":"OUT","Record":"Secret"}}})",
       " I request: MainType 1 SubType 0 refused: Code 4: path on drive D: refused: a link leads "
       "out of the drive"},
      {R"({"MainType":25,"SubType":26,"Data":{"PicPath":"\\\\srv\\Secret"}})",
       " I request: MainType 25 SubType 26 refused: Code 1: path refused: a network or device "
       "path"},
      // A refusal of another kind says no path's reason.
      {R"({"MainType":18,"SubType":22})", " I request: MainType 18 SubType 22 refused: Code 3"},
  };
  TestControl control;
  DiagLogFile log;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    const size_t before = log.Lines().size();
    control.Send(c.request);
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), before + 1);
    const size_t at = lines.back().find(c.line);
    ASSERT_NE(at, std::string::npos) << lines.back();
    EXPECT_EQ(at + c.line.size(), lines.back().size()) << lines.back();
  }
  EXPECT_EQ(log.Text().find("Secret"), std::string::npos);
}

TEST_F(DiagLogRequestTest, FailedLoginsAreLoggedWithoutTheirPassword) {
  TestControl control;
  DiagLogFile log;
  // Refused by the control: the port is out of range.
  EXPECT_EQ(DeviceIdOf(control.Send(Login(kPassword, "70000"))), -1);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(log.Lines()[0].find(" I login: refused:"), std::string::npos);
  // Refused by the device: the password is wrong.
  const int id = LoginAndWait(control, Login(kPassword));
  ASSERT_GT(id, 0);
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find(" W device: device " + std::to_string(id) + ": connection status 104"),
            std::string::npos)
      << lines[1];
  EXPECT_EQ(log.Text().find(kPassword), std::string::npos);
  // A login that succeeds writes nothing.
  LoginAndWait(control);
  EXPECT_EQ(log.Lines().size(), 2u);
}

TEST_F(DiagLogRequestTest, WithTheVariableUnsetNothingIsWritten) {
  TestControl control;
  DiagLogFile log;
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
  DaDedTestFailParam(kImagePage, 1);
  EXPECT_EQ(GetAll(kImagePage), Json::Value("err"));
  auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find(" W device: DaDedQueryParam type 587 failed"), std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find(" I param-get: page 587 operation 1000 failed"), std::string::npos)
      << lines[1];

  ASSERT_TRUE(GetAll(kImagePage).isArray());
  EXPECT_EQ(SetAll(kImagePage, Json::Value(5)), 0);
  lines = log.Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[2].find(" I param-set: page 587 operation 2000 failed"), std::string::npos)
      << lines[2];
}

}  // namespace
