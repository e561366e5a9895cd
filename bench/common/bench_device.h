// Both simulated libraries started for a benchmark that drives the control
// as the page does: a device of the benchmark's own (a profile) and drive D:
// on a fresh temporary folder. Everything is stopped, reset and removed when
// it goes.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "base/device_connection_table.h"
#include "platform/daded/DaDedTestControl.h"
#include "platform/sys/drives.h"
#include "platform/vavedi/VaVediTestControl.h"
#include "tests/support/control_test_support.h"

namespace bench {

class BenchDevice {
 public:
  // name: the temporary folder's, unique with the process id.
  BenchDevice(const char* profile, const std::string& name)
      : drive_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
    DaDedTestReset();
    VaVediTestReset();
    VaVediInitPlayLib(0, 0, "/tmp/");
    DaDedInit();
    DaDedTestAddProfile(profile, nullptr, 0);
    std::filesystem::create_directories(drive_);
    kyplat::SetDriveTable({{u'D', DRIVE_FIXED, drive_.string()}});
  }
  ~BenchDevice() {
    GetDeviceConnectionTable().Clear();
    kyplat::ResetDriveTable();
    std::error_code ignored;
    std::filesystem::remove_all(drive_, ignored);
    DaDedRelease();
    VaVediDeinitPlayLib();
    DaDedTestReset();
    VaVediTestReset();
  }
  BenchDevice(const BenchDevice&) = delete;
  BenchDevice& operator=(const BenchDevice&) = delete;

  const std::filesystem::path& drive() const { return drive_; }

  // Logs the control in with the login request and waits until the
  // device's answers were handled: the device id, or 0.
  static int LogIn(TestControl& control, const std::string& request) {
    const std::string reply = control.Send(request);
    const std::size_t at = reply.find("\"DeviceID\":");
    const int id = at == std::string::npos ? 0 : std::atoi(reply.c_str() + at + 11);
    auto connection = GetDeviceConnectionTable().FindById(id);
    if (!connection || DaDedTestWaitIdle(connection->LoginHandle(), 10000) != 1) return 0;
    kyplat::PumpUntilIdle();
    return id;
  }

 private:
  std::filesystem::path drive_;
};

}  // namespace bench
