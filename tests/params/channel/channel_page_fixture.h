// Channel pages run through a parameter manager against a simulated device
// whose records a test lays down byte by byte (the alarm pages' fixture, plus
// the device class and analog channel count these pages read).
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/alarm_page_fixture.h"

namespace chan_test {

using alarm_test::Bytes;
using alarm_test::Compact;
using alarm_test::Le16;
using alarm_test::Le32;
using alarm_test::Parse;
using alarm_test::Rec;
using alarm_test::TypeRecords;
using page_test::Repeat;

// Writes the bytes of `text` (no terminating zero) at `at`.
Rec& PutText(Rec& r, size_t at, const std::string& text);

class ChannelPageTest : public alarm_test::AlarmPageTest {
 protected:
  // The device class and analog channel count the connection reports.
  void SetDevice(int deviceClass, uint8_t analogChannels = 0);
  // Changes the device's own record of channel c behind the page's back.
  void StoreOnDevice(int type, Bytes record, int channel);
  // Whether a set that should be refused left the device alone.
  uint32_t Sets(int type) { return SetCount(type); }
};

}  // namespace chan_test
