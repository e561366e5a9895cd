// A control on the test thread logged in to the built-in simulated device:
// the device library (and, when asked, the player) started, the control made
// and logged in, and the events of the login taken. The tests of video panes,
// the live grid, the editors, talk and the parameter pages build on it.
#pragma once

#include <memory>

#include "tests/support/control_test_support.h"
#include "tests/support/simulated_device_test.h"

class LoggedInControlTest : public SimulatedDeviceTest {
 protected:
  static constexpr unsigned kWaitMs = 10000;  // only reached when something is broken

  struct Options {
    bool player = false;        // start the simulated player library too
    bool streamPacing = false;  // streams step only when the test steps them
    bool talkPacing = false;    // talk audio steps only when the test steps it
    bool login = true;          // make the control and log it in during SetUp
    int width = 1280;           // the control's client size
    int height = 720;
  };

  LoggedInControlTest() = default;
  explicit LoggedInControlTest(const Options& options) : m_options(options) {}

  void SetUp() override;
  void TearDown() override;

  // Makes a control of that size (in place of the one there is) and logs it in.
  void StartControl(int width, int height);
  // Logs `control` in to the built-in device, waits until the device's answers
  // were delivered, takes the events and answers the device id (-1: refused).
  int Login();

  std::unique_ptr<TestControl> control;
  int deviceId = 0;

 private:
  Options m_options;
};
