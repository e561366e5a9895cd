// The remote firmware upgrade (MainType 36 SubTypes 38 and 39): the status
// events to the end, failures at each stage, and reports that come after the
// control or the connection is gone.
#include <gtest/gtest.h>
#include <json/json.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/device_connection_table.h"
#include "control/remote_upgrade_cloud.h"
#include "params/core/param_json.h"
#include "params/system/param_remote_upgrade.h"
#include "platform/daded/DaDedTestControl.h"
#include "tests/support/logged_in_control_test.h"
#include "tests/support/temp_drives.h"

namespace {

// Device upgrades of the default device: its "UpgradeType" makes file type 0
// upgrade type 3.
const std::vector<int> kDeviceReports = {390, 10, 20, 30,  40,  50,  60,
                                         70,  80, 90, 100, 391, 392, 393};

class RemoteUpgradeTest : public LoggedInControlTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LoggedInControlTest::SetUp());
    DaDedTestSetUpgradeManualPacing(1);
  }

  // The Windows path of a new file in drive D:.
  std::string File(const std::string& name, const std::string& bytes) {
    return drives_.Write(name, bytes);
  }
  // A firmware file of another version than the device runs; 100 bytes, so
  // that the upload goes in steps of ten per cent.
  std::string Firmware() { return File("fw.sw", "KYFW V9.3.0.20240601\n" + std::string(79, 'x')); }

  std::string Start(const std::string& path, int fileType = 0, int channelMask = 0) {
    return StartOn(deviceId, path, fileType, channelMask);
  }
  std::string StartOn(int id, const std::string& path, int fileType = 0, int channelMask = 0) {
    Json::Value data(Json::objectValue);
    data["ID"] = id;
    data["FilePath"] = path;
    data["Filetype"] = fileType;
    data["Channelmask"] = channelMask;
    return control->Send(R"({"MainType":36,"SubType":38,"Data":)" + WriteParamJson(data) + "}");
  }
  // Lets the last upgrade send up to `reports` reports and answers the
  // statuses of the MainType 6 events.
  std::vector<int> Run(int reports = 40) {
    const DaDedHandle upgrade = DaDedTestLastUpgrade();
    DaDedTestStepUpgrade(upgrade, reports);
    EXPECT_EQ(DaDedTestWaitIdle(upgrade, 10000), 1);
    return Statuses();
  }
  std::vector<int> Statuses() {
    std::vector<int> out;
    for (const std::string& text : control->TakeEvents()) {
      Json::Value event;
      EXPECT_TRUE(ParseParamJson(text, event));
      if (event["MainType"].asInt() != 6) continue;
      EXPECT_EQ(event["SubType"].asInt(), 0);
      EXPECT_EQ(event["Data"]["upgradetype"].asInt(), ipcFlag_) << text;
      out.push_back(event["Data"]["status"].asInt());
    }
    return out;
  }
  DaDedTestUpgradeInfo Info() {
    DaDedTestUpgradeInfo info{};
    EXPECT_EQ(DaDedTestGetUpgradeInfo(DaDedTestLastUpgrade(), &info), 1);
    return info;
  }

  int ipcFlag_ = 0;
  TempDrives drives_;
};

// Whether a descriptor of this process names the file.
bool IsOpenInProcess(const std::string& path) {
  const std::filesystem::path target = std::filesystem::canonical(path);
  std::error_code ec;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    std::error_code linkError;
    if (std::filesystem::read_symlink(fd.path(), linkError) == target) return true;
  }
  return false;
}

TEST_F(RemoteUpgradeTest, DeviceUpgradeReportsToTheEnd) {
  const std::string firmware = Firmware();
  ASSERT_EQ(Start(firmware), "{\"Code\":0}\n");
  EXPECT_EQ(Run(), kDeviceReports);
  const DaDedTestUpgradeInfo info = Info();
  EXPECT_EQ(info.upgradeType, 3u);
  EXPECT_EQ(info.bytesRead, std::filesystem::file_size(drives_.Native("fw.sw")));
  EXPECT_EQ(info.finished, 1);
  // The upload is over: the device holds the file no longer, though the
  // upgrade waits for its stop.
  EXPECT_FALSE(IsOpenInProcess(drives_.Native("fw.sw")));
  // Finished but not stopped: another start waits for the stop request.
  EXPECT_EQ(Start(firmware), "{\"Code\":3}\n");
  EXPECT_EQ(control->Send(R"({"MainType":36,"SubType":39})"), "{\"Code\":0}\n");
  EXPECT_EQ(DaDedTestOpenUpgradeCount(), 0);
  EXPECT_EQ(Start(firmware, 7), "{\"Code\":0}\n");
  EXPECT_EQ(Run(), kDeviceReports);
  EXPECT_EQ(Info().upgradeType, 7u);
}

TEST_F(RemoteUpgradeTest, CameraUpgradeReportsEachCameraWithItsChannel) {
  ipcFlag_ = 1;
  ASSERT_EQ(Start(Firmware(), 5, 0x6), "{\"Code\":0}\n");
  const std::vector<int> expected = {390, 10,  20,    30,    40,    50,     60,     70,     80, 90,
                                     100, 391, 65536, 65586, 65636, 131072, 131122, 131172, 398};
  EXPECT_EQ(Run(), expected);
  EXPECT_EQ(Info().channelMask, 6u);
  EXPECT_EQ(Info().upgradeType, 5u);
}

TEST_F(RemoteUpgradeTest, EachStageCanFail) {
  struct Case {
    const char* name;
    int planned;
    std::string bytes;
    int fileType;
    std::vector<int> reports;
  };
  const std::string good = "KYFW V9.3.0\n" + std::string(88, 'x');
  const Case cases[] = {
      {"upload", DADED_TEST_UPGRADE_FAIL_UPLOAD, good, 0, {390, 10, 20, 30, 40, 396}},
      {"writing",
       DADED_TEST_UPGRADE_FAIL_WRITE,
       good,
       0,
       {390, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 391, 392, 397}},
      {"not a firmware",
       0,
       std::string(100, 'x'),
       0,
       {390, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 391, 395}},
      {"installed already",
       0,
       "KYFW V9.2.1.20240301\n" + std::string(79, 'x'),
       0,
       {390, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 391, 764}},
      {"a camera",
       DADED_TEST_UPGRADE_FAIL_CAMERA,
       good,
       5,
       {390, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 391, 65536, 399, 131072, 131122, 131172,
        398}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ipcFlag_ = c.fileType == 0 ? 0 : 1;
    DaDedTestPlanUpgradeFailure(c.planned);
    ASSERT_EQ(Start(File("f.sw", c.bytes), c.fileType, 0x6), "{\"Code\":0}\n");
    EXPECT_EQ(Run(), c.reports);
    EXPECT_EQ(control->Send(R"({"MainType":36,"SubType":39})"), "{\"Code\":0}\n");
  }
}

// The fault this guards against: a refused start named its connection first,
// so the running upgrade's reports went nowhere, or to another device's
// controls, while the device went on writing its firmware.
TEST_F(RemoteUpgradeTest, RefusedStartLeavesTheRunningUpgradeReporting) {
  TestControl other(320, 240);
  const int otherId = LoginAndWait(other);
  ASSERT_GT(otherId, 0);
  other.TakeEvents();
  const std::string firmware = File("fw.sw", "KYFW V9.3.0.20240601\n" + std::string(79, 'x'));
  ASSERT_EQ(Start(firmware), "{\"Code\":0}\n");
  EXPECT_EQ(Run(1), std::vector<int>{390});
  for (int id : {99, otherId}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(StartOn(id, firmware), "{\"Code\":3}\n");
  }
  EXPECT_EQ(Run(), std::vector<int>(kDeviceReports.begin() + 1, kDeviceReports.end()));
  for (const std::string& text : other.TakeEvents()) {
    Json::Value event;
    ASSERT_TRUE(ParseParamJson(text, event));
    EXPECT_NE(event["MainType"].asInt(), 6) << text;
  }
}

// A file that begins with the magic but names no version is not a firmware:
// the device takes the upload and refuses to write it.
TEST_F(RemoteUpgradeTest, FileWithoutAVersionIsNotAFirmware) {
  const struct {
    const char* bytes;
    std::vector<int> reports;
  } cases[] = {
      {"KYFW", {390, 25, 50, 75, 100, 391, 395}},
      {"KYFW  \r\nxx", {390, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 391, 395}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    ASSERT_EQ(Start(File("nover.sw", c.bytes)), "{\"Code\":0}\n");
    EXPECT_EQ(Run(), c.reports);
    EXPECT_EQ(control->Send(R"({"MainType":36,"SubType":39})"), "{\"Code\":0}\n");
  }
}

TEST_F(RemoteUpgradeTest, RefusedStartsAnswerCode3) {
  const std::string big = File("big.sw", "KYFW");
  ASSERT_EQ(truncate(drives_.Native("big.sw").c_str(), (64ll << 20) + 1), 0);
  DaDedTestFailNext("DaDedStartRemoteUpgradeEx", 1);
  for (const std::string& path : {Firmware(), TempDrives::Windows("missing.sw"),
                                  TempDrives::Windows(""), File("empty.sw", ""), big}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(Start(path), "{\"Code\":3}\n");
    EXPECT_EQ(control->control->RemoteUpgrade()->m_upgradeHandle, 0u);
  }
  // A camera upgrade of no camera the device has.
  EXPECT_EQ(Start(Firmware(), 5, 1 << 20), "{\"Code\":3}\n");
  EXPECT_EQ(DaDedTestOpenUpgradeCount(), 0);
  EXPECT_TRUE(Statuses().empty());
}

TEST_F(RemoteUpgradeTest, StoppedUpgradeReportsNothingMore) {
  ASSERT_EQ(Start(Firmware()), "{\"Code\":0}\n");
  EXPECT_EQ(Run(3), (std::vector<int>{390, 10, 20}));
  const DaDedHandle upgrade = DaDedTestLastUpgrade();
  EXPECT_EQ(control->Send(R"({"MainType":36,"SubType":39})"), "{\"Code\":0}\n");
  EXPECT_EQ(DaDedTestStepUpgrade(upgrade, 10), 0);
  EXPECT_TRUE(Statuses().empty());
  EXPECT_EQ(Info().open, 0);
}

// The faults this guards against: reports that reach a released control's
// upgrade object, or a released connection.
TEST_F(RemoteUpgradeTest, ReportsAfterTheControlIsReleasedAreDropped) {
  ASSERT_EQ(Start(Firmware()), "{\"Code\":0}\n");
  EXPECT_EQ(Run(2), (std::vector<int>{390, 10}));
  // Released mid-upload: the connection goes with it and the upload fails,
  // reported to an upgrade object that no longer exists.
  EXPECT_EQ(control->Send(R"({"MainType":4,"Data":{"ID":)" + std::to_string(deviceId) + "}}"), "0");
  EXPECT_TRUE(Run().empty());
  EXPECT_EQ(Info().reports, 3);
  EXPECT_EQ(Info().finished, 1);
}

TEST_F(RemoteUpgradeTest, ReportsAfterTheConnectionIsReleasedAreDropped) {
  const std::string firmware = Firmware();
  ASSERT_EQ(Start(firmware), "{\"Code\":0}\n");
  EXPECT_EQ(Run(13), std::vector<int>(kDeviceReports.begin(), kDeviceReports.begin() + 13));
  // Logged out while writing: the device finishes alone and tells nobody.
  EXPECT_EQ(control->Send(R"({"MainType":46,"Data":{"ID":)" + std::to_string(deviceId) + "}}"),
            "0");
  EXPECT_TRUE(Run().empty());
  EXPECT_EQ(Info().reports, 13);
  EXPECT_EQ(Info().finished, 1);
  EXPECT_FALSE(control->control->RemoteUpgrade()->HasConnection());
}

TEST_F(RemoteUpgradeTest, ReportToADeletedUpgradeObjectFindsNothing) {
  int notified = 0;
  RemoteDevice device = MakeRemoteDevice(GetDeviceConnectionTable().FindById(deviceId));
  device.notify = [&notified](int32_t, int32_t, const Json::Value&) { ++notified; };
  auto upgrade = std::make_unique<CParamRemoteUpgrade>();
  ASSERT_EQ(upgrade->Start(device, Firmware(), 0, 0, 0), 0);
  const DaDedHandle handle = upgrade->m_upgradeHandle;
  DaDedTestStepUpgrade(handle, 1);
  ASSERT_EQ(DaDedTestWaitIdle(handle, 10000), 1);
  EXPECT_EQ(notified, 1);
  // Held inside the library while the object goes away.
  ASSERT_EQ(DaDedTestHoldCallbacks(handle, 1), 1);
  DaDedTestStepUpgrade(handle, 1);
  ASSERT_EQ(DaDedTestWaitHeld(handle, 10000), 1);
  upgrade.reset();
  ASSERT_EQ(DaDedTestReleaseHeld(handle), 1);
  ASSERT_EQ(DaDedTestWaitIdle(handle, 10000), 1);
  EXPECT_EQ(notified, 1);
  DaDedHandle slot = handle;
  EXPECT_EQ(DaDedStopRemoteUpgrade(&slot), 1);
}

TEST_F(RemoteUpgradeTest, StatusMapsEveryCode) {
  std::vector<Json::Value> sent;
  RemoteDevice device = MakeRemoteDevice(GetDeviceConnectionTable().FindById(deviceId));
  device.notify = [&sent](int32_t subType, int32_t mainType, const Json::Value& data) {
    EXPECT_EQ(subType, 0);
    EXPECT_EQ(mainType, 6);
    sent.push_back(data);
  };
  CParamRemoteUpgrade upgrade;
  upgrade.SetConnection(device);
  const std::pair<int, int> cases[][2] = {
      {{390, 7}, {390, 0}}, {{393, 7}, {393, 0}}, {{394, 37}, {37, 0}}, {{399, 1}, {399, 0}},
      {{402, 55}, {55, 0}}, {{764, 0}, {764, 0}}, {{400, 1}, {-1, 0}},  {{401, 1}, {-1, 0}},
      {{0, 5}, {-1, 0}},    {{395, 9}, {395, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0].first);
    sent.clear();
    EXPECT_EQ(upgrade.OnStatus(c[0].first, c[0].second), 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["status"].asInt(), c[1].first);
    EXPECT_EQ(sent[0]["upgradetype"].asInt(), 0);
  }
  // Without a connection nothing is sent.
  upgrade.SetConnection(RemoteDevice{});
  sent.clear();
  EXPECT_EQ(upgrade.OnStatus(390, 0), 1);
  EXPECT_TRUE(sent.empty());
}

}  // namespace
