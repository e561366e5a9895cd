/*
 * Sets up and tears down a control logged in to the built-in simulated device. SetUp resets and
 * starts the device library (and the player when asked), turns on manual pacing as asked, and
 * then, unless login is off, calls StartControl, which replaces the control and logs it in through
 * Login. TearDown drops the control before the base class's teardown.
 */
#include "tests/support/logged_in_control_test.h"

#include "base/device_connection_table.h"
#include "platform/daded/DaDedTestControl.h"
#include "platform/vavedi/VaVediTestControl.h"

void LoggedInControlTest::SetUp() {
  DaDedTestReset();
  if (m_options.player) {
    VaVediTestReset();
    ASSERT_EQ(VaVediInitPlayLib(0, 0, "/tmp/"), 0);
  }
  ASSERT_NE(DaDedInit(), 0);
  if (m_options.streamPacing) DaDedTestSetManualPacing(1);
  if (m_options.talkPacing) {
    DaDedTestSetTalkManualPacing(1);
    VaVediTestSetTalkManualPacing(1);
  }
  if (m_options.login) StartControl(m_options.width, m_options.height);
}

void LoggedInControlTest::TearDown() {
  control.reset();
  SimulatedDeviceTest::TearDown();
  if (m_options.player) {
    VaVediDeinitPlayLib();
    DaDedTestReset();
    VaVediTestReset();
  }
}

void LoggedInControlTest::StartControl(int width, int height) {
  control.reset();
  control = std::make_unique<TestControl>(width, height);
  deviceId = Login();
  ASSERT_GT(deviceId, 0);
}

int LoggedInControlTest::Login() {
  // The device id comes from the login answer; the wait on its login handle lets the device's
  // answers arrive before the events are taken.
  const int id = DeviceIdOf(control->Send(kDefaultLogin));
  auto connection = GetDeviceConnectionTable().FindById(id);
  EXPECT_TRUE(connection);
  if (connection) {
    EXPECT_EQ(DaDedTestWaitIdle(connection->LoginHandle(), kWaitMs), 1);
  }
  control->TakeEvents();
  return id;
}
