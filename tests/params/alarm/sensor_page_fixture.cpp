/*
 * Builds a simulated device from a Device description (records, alarm output count, device class
 * and per-type blocks), connects to it and checks the answered output count.
 */
#include "tests/params/alarm/sensor_page_fixture.h"

namespace alarm_test {

void SensorPageTest::StartDevice(const Device& device) {
  page_test::DeviceProfile profile = Profile(device.records, device.alarmOutputs);
  profile.deviceInfo["HighType"] = device.highType;
  // Blocks go onto the profile after Profile has built the records, so each type keeps its records
  // and gains its block.
  for (const auto& [type, block] : device.blocks) profile.params[type].block = block;
  Connect(profile);
  ASSERT_TRUE(connection);
  ASSERT_EQ(connection->DeviceInfo().alarmOutNum, device.alarmOutputs);
}

bool SensorPageTest::LastSetBlock(int type, Bytes& block) {
  page_test::Sent sent;
  if (!LastSetOf(type, sent)) return false;
  block = sent.block;
  return true;
}

}  // namespace alarm_test
