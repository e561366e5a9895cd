// The settings file is written by the settings writer, never on the page's
// thread: a disk that stops answering holds no request for long, the newest
// settings reach the file once it answers, and the control's end waits for
// a save in progress while the disk gets on.
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "base/protocol.h"
#include "control/client_settings.h"
#include "control/ky_video_app.h"
#include "platform/daded/DaDedTestControl.h"
#include "platform/sys/settings_writer.h"
#include "platform/vavedi/VaVediTestControl.h"
#include "tests/control/settings_test_support.h"
#include "tests/support/diag_log_file.h"
#include "tests/support/own_mount.h"

namespace {

using SaveClock = std::chrono::steady_clock;

constexpr char kSaveOk[] = "{\"Code\":0,\"Data\":\"null\"}\n";
constexpr char kSaveNotPrepared[] = "{\"Code\":4,\"Data\":\"null\"}\n";
constexpr char kSetUp[] =
    R"({"ClientName":"Acme","Path":{"Floder":"Client","Record":"Record","Capture":"Capture",
        "Download":"Download"}})";

// A set of every setting, its numbers n.
std::string SetData(int n) {
  const std::string d = std::to_string(n);
  return R"({"RecPath":"D:\\r)" + d + R"(","CapPath":"D:\\c)" + d +
         R"(","PlayBackDownloadPath":"D:\\d)" + d + R"(","RecFileType":)" + d +
         R"(,"SwitchTime":)" + d + "}";
}

// The request's reply and how long the page's thread took for it.
struct Timed {
  std::string reply;
  SaveClock::duration took;
};

Timed SetUpClient() {
  const auto start = SaveClock::now();
  std::string reply = WideToUtf8(InitClient({0, ParseJson(kSetUp)}));
  return {reply, SaveClock::now() - start};
}

Timed SetSettings(int n) {
  const auto start = SaveClock::now();
  std::string reply = WideToUtf8(LocalSettingsRequest({kSettingsSet, ParseJson(SetData(n))}));
  return {reply, SaveClock::now() - start};
}

std::size_t RenamesTo(const std::string& calls, const std::string& name) {
  std::size_t count = 0;
  for (size_t at = 0; at < calls.size();) {
    size_t end = calls.find('\n', at);
    if (end == std::string::npos) end = calls.size();
    const std::string line = calls.substr(at, end - at);
    if (line.starts_with("rename ") && line.ends_with(" /" + name)) ++count;
    at = end + 1;
  }
  return count;
}

class SettingsSave : public SettingsTest {
 protected:
  // The module's folder on a disk that stops answering at the test's word,
  // with a settings file made by a client set-up. False: no such disk here.
  bool OnFrozenDisk() {
    if (!disk_.ok()) return false;
    g_moduleDir = Utf8ToWString(disk_.path() + "/");
    EXPECT_EQ(SetUpClient().reply, kSaveOk);
    EXPECT_TRUE(kyplat::WaitSettingsWork(10000));
    disk_.TakeCalls();
    return true;
  }
  std::string File() const { return disk_.path() + "/KyUserCfg.ini"; }
  void TearDown() override {
    disk_.Thaw();
    EXPECT_TRUE(kyplat::WaitSettingsWork(10000));
    SettingsTest::TearDown();
  }

  OwnMount disk_{OwnMount::Kind::kFrozen};
};

TEST_F(SettingsSave, ASetAnswersAtOnceWhileTheDiskHoldsItAndTheNewestReachesTheFile) {
  if (!OnFrozenDisk()) GTEST_SKIP() << "no frozen disk here: " << disk_.why();
  disk_.Freeze();
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    const Timed set = SetSettings(n);
    EXPECT_EQ(set.reply, kSaveOk);
    EXPECT_LT(set.took, std::chrono::seconds(1));
    // The first save is at the disk, the two others wait behind it.
    if (n == 1) {
      ASSERT_TRUE(disk_.WaitHeld(5000));
    }
  }
  // The session holds what was set meanwhile.
  const Json::Value got =
      ParseJson(WideToUtf8(LocalSettingsRequest({kSettingsGet, Json::Value()})));
  EXPECT_EQ(got["Data"]["RecFileType"], 3) << got;
  EXPECT_EQ(got["Data"]["CapPath"], "D:\\c3") << got;
  disk_.Thaw();
  ASSERT_TRUE(kyplat::WaitSettingsWork(10000));
  EXPECT_FALSE(disk_.ThawedByTimeout());
  const std::string after = ReadWholeFile(File());
  for (const char* line : {"RecFileType=3\r\n", "SwitchTime=3\r\n", "RecPath=D:\\r3\r\n",
                           "CapPath=D:\\c3\r\n", "DownPath=D:\\d3\r\n"}) {
    EXPECT_NE(after.find(line), std::string::npos) << line << after;
  }
  // The held save and the newest: the second was superseded before it began.
  EXPECT_EQ(RenamesTo(disk_.TakeCalls(), "KyUserCfg.ini"), 2u);
}

TEST_F(SettingsSave, ASetUpFailsWithinTheBoundWhenTheDiskDoesNotAnswer) {
  if (!OnFrozenDisk()) GTEST_SKIP() << "no frozen disk here: " << disk_.why();
  g_recFileType = 7;
  g_recordPath = u"old";
  DiagLogFile log;
  disk_.Freeze();
  const Timed setUp = SetUpClient();
  EXPECT_EQ(setUp.reply, kSaveNotPrepared);
  EXPECT_LT(setUp.took, std::chrono::milliseconds(kyplat::kSettingsWaitMs + 1000));
  EXPECT_EQ(TimesSaid(log.Text(), "W settings: " + File() + " not written: the disk of folder " +
                                      disk_.path() + " did not answer in time"),
            1u)
      << log.Text();
  // Nothing the file would have given changed the session.
  EXPECT_EQ(g_recFileType, 7);
  EXPECT_EQ(g_recordPath, u"old");
  EXPECT_FALSE(disk_.ThawedByTimeout());
}

TEST_F(SettingsSave, TheEndWaitsForASaveWhileTheDiskGetsOn) {
  if (!OnFrozenDisk()) GTEST_SKIP() << "no frozen disk here: " << disk_.why();
  disk_.Freeze();
  EXPECT_EQ(SetSettings(5).reply, kSaveOk);
  ASSERT_TRUE(disk_.WaitHeld(5000));
  std::thread thaw([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    disk_.Thaw();
  });
  // The control's end, as at the module's unload.
  theApp.ExitInstance();
  thaw.join();
  DaDedTestReset();
  VaVediTestReset();
  EXPECT_NE(ReadWholeFile(File()).find("RecFileType=5\r\n"), std::string::npos);

  // A disk that does not answer holds the end no longer than its wait.
  DiagLogFile log;
  disk_.Freeze();
  EXPECT_EQ(SetSettings(6).reply, kSaveOk);
  ASSERT_TRUE(disk_.WaitHeld(5000));
  const auto start = SaveClock::now();
  kyplat::EndSettingsWriter(300);
  EXPECT_LT(SaveClock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(TimesSaid(log.Text(),
                      "W settings: " + File() + " not written: its disk did not answer in time"),
            1u)
      << log.Text();
  disk_.Thaw();
  ASSERT_TRUE(kyplat::WaitSettingsWork(10000));
  EXPECT_NE(ReadWholeFile(File()).find("RecFileType=6\r\n"), std::string::npos);
  EXPECT_FALSE(disk_.ThawedByTimeout());
}

}  // namespace
