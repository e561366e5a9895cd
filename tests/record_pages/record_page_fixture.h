// Record, snapshot, schedule and output pages run through a parameter
// manager against a simulated device whose block and item records a test
// lays down byte by byte.
#pragma once

#include <gtest/gtest.h>
#include <json/value.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "control/device_connection.h"
#include "params/core/param_manager.h"
#include "tests/alarm_pages/alarm_page_fixture.h"
#include "tests/param_service/param_test_support.h"

namespace rec_test {

using alarm_test::Bytes;
using alarm_test::Compact;
using alarm_test::Le16;
using alarm_test::Le32;
using alarm_test::Parse;
using alarm_test::Rec;

// The records of one parameter type.
struct TypeData {
  Bytes block;  // empty: none
  std::vector<Bytes> items;
  // The factory defaults; both empty: the same as the current records.
  Bytes defaultBlock = {};
  std::vector<Bytes> defaultItems = {};
};

// What one set sent.
struct Sent {
  Bytes block;
  std::vector<Bytes> items;
};

// `text` repeated to `length` characters.
std::string Repeat(const std::string& text, size_t length);
// Day values of a nested schedule array, as "lo/hi lo/hi ...".
std::string Days(const Json::Value& nested, const char* lo, const char* hi);
// A nested schedule of 7 days, each {lo: l, hi: h}.
Json::Value Nested(const char* lo, const char* hi, uint32_t l, uint32_t h, int days = 7);

class RecordPageTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Adds a device holding these records, of device class `deviceClass` and
  // that "UiType", logs in and points a manager at it.
  void StartDevice(const std::map<int, TypeData>& records, int deviceClass = 6,
                   uint8_t uiType = 0);

  std::string Get(uint32_t page, int operation = 1000);
  Json::Value GetJson(uint32_t page, int operation = 1000);
  int Set(uint32_t page, const std::string& text);
  int Set(uint32_t page, const Json::Value& value) { return Set(page, Compact(value)); }

  // The last set of the type the device took (empty: none).
  Sent LastSet(int type);
  uint32_t SetCount(int type);

  param_test::SimLogin login;
  std::shared_ptr<CDeviceConnection> connection;
  std::unique_ptr<ParamManager> manager;
};

}  // namespace rec_test
