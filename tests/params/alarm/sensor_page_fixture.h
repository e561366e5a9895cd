// The alarm page fixture with what the sensor input, exception and PTZ
// linkage pages need beyond it: device-wide blocks and the device class.
#pragma once

#include <cstdint>
#include <map>

#include "tests/support/alarm_page_fixture.h"

namespace alarm_test {

class SensorPageTest : public AlarmPageTest {
 protected:
  struct Device {
    std::map<int, TypeRecords> records;
    std::map<int, Bytes> blocks;  // current values (the defaults follow)
    uint8_t alarmOutputs = 2;
    uint32_t highType = 0x0600;  // device class 6
  };
  // As AlarmPageTest::StartDevice, under the same profile name.
  void StartDevice(const Device& device);

  // The block of the last set of the type the device took; false when the
  // type was never set. A set without a block gives an empty `block`.
  bool LastSetBlock(int type, Bytes& block);
};

}  // namespace alarm_test
