// Alarm pages run through a parameter manager against a simulated device
// whose records a test lays down byte by byte.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/page_test_device.h"

namespace alarm_test {

using page_test::Bytes;
using page_test::Compact;
using page_test::Le16;
using page_test::Le32;
using page_test::Parse;
using page_test::Rec;

// The records of one parameter type: current and (when not empty) defaults.
struct TypeRecords {
  std::vector<Bytes> current;
  std::vector<Bytes> defaults;
};

// What the golden records' reserved bytes hold.
inline constexpr uint8_t kReserved = 0xEE;

// "[a,b,...]" of `count` numbers: the given ones, then `rest`.
std::string Numbers(std::vector<long long> given, size_t count, long long rest = 0);

class AlarmPageTest : public page_test::PageDeviceTest {
 protected:
  // Adds a device holding these records, logs in and points a manager at it.
  void StartDevice(const std::map<int, TypeRecords>& records, uint8_t alarmOutputs = 2);
  // Changes the alarm output count that the connection reports.
  void SetAlarmOutputs(uint8_t count);

  // The records of the last set of the type the device took (empty: none).
  std::vector<Bytes> LastSet(int type);
  // The records the device holds now.
  std::vector<Bytes> Stored(int type);
  uint32_t SetCount(int type);
  // Gets, edits element i with `edit`, sets; answers the set's result.
  int EditAndSet(uint32_t page, size_t i, const std::string& editJson);

  // The device all alarm page tests talk to, holding `records`.
  static page_test::DeviceProfile Profile(const std::map<int, TypeRecords>& records,
                                          uint8_t alarmOutputs);
  static constexpr char kProfile[] = "alarmdev";
};

}  // namespace alarm_test
