// Record, snapshot, schedule and output pages run through a parameter
// manager against a simulated device whose block and item records a test
// lays down byte by byte.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/page_test_device.h"

namespace rec_test {

using page_test::Bytes;
using page_test::Compact;
using page_test::Le16;
using page_test::Le32;
using page_test::Parse;
using page_test::Rec;
using page_test::Repeat;
using page_test::Sent;
using TypeData = page_test::TypeData;

// Day values of a nested schedule array, as "lo/hi lo/hi ...".
std::string Days(const Json::Value& nested, const char* lo, const char* hi);
// A nested schedule of 7 days, each {lo: l, hi: h}.
Json::Value Nested(const char* lo, const char* hi, uint32_t l, uint32_t h, int days = 7);

class RecordPageTest : public page_test::PageDeviceTest {
 protected:
  // Adds a device holding these records, of device class `deviceClass` and
  // that "UiType", logs in and points a manager at it.
  void StartDevice(const std::map<int, TypeData>& records, int deviceClass = 6, uint8_t uiType = 0);

  using PageDeviceTest::Set;
  int Set(uint32_t page, const Json::Value& value) { return Set(page, Compact(value)); }

  // The last set of the type the device took (empty: none).
  Sent LastSet(int type);
  uint32_t SetCount(int type);
};

}  // namespace rec_test
