// Alarm pages run through a parameter manager against a simulated device
// whose records a test lays down byte by byte.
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
#include "tests/param_service/param_test_support.h"

namespace alarm_test {

using Bytes = std::vector<uint8_t>;

// A record under construction: zero bytes with its size word set.
class Rec {
 public:
  explicit Rec(size_t size, uint8_t fill = 0);
  Rec& U8(size_t at, uint8_t v);
  Rec& U16(size_t at, uint16_t v);
  Rec& U32(size_t at, uint32_t v);
  Rec& Fill(size_t at, size_t count, uint8_t v);
  // The 48 cells of day d of the byte schedule at `table`, active from cell
  // `first` to `last`.
  Rec& Cells(size_t table, int day, int first, int last, uint8_t v = 1);
  operator Bytes() const { return m_bytes; }
  const Bytes& bytes() const { return m_bytes; }

 private:
  Bytes m_bytes;
};

uint32_t Le32(const Bytes& r, size_t at);
uint16_t Le16(const Bytes& r, size_t at);

// The records of one parameter type: current and (when not empty) defaults.
struct TypeRecords {
  std::vector<Bytes> current;
  std::vector<Bytes> defaults;
};

// "[a,b,...]" of `count` numbers: the given ones, then `rest`.
std::string Numbers(std::vector<long long> given, size_t count, long long rest = 0);
// Compact JSON, keys sorted.
std::string Compact(const Json::Value& value);
Json::Value Parse(const std::string& text);

class AlarmPageTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Adds a device holding these records, logs in and points a manager at it.
  void StartDevice(const std::map<int, TypeRecords>& records, uint8_t alarmOutputs = 2);
  // Changes the alarm output count that the connection reports.
  void SetAlarmOutputs(uint8_t count);

  std::string Get(uint32_t page, int operation = 1000);
  Json::Value GetJson(uint32_t page, int operation = 1000);
  int Set(uint32_t page, const std::string& text, int operation = 2000);

  // The records of the last set of the type the device took (empty: none).
  std::vector<Bytes> LastSet(int type);
  // The records the device holds now.
  std::vector<Bytes> Stored(int type);
  uint32_t SetCount(int type);
  // Gets, edits element i with `edit`, sets; answers the set's result.
  int EditAndSet(uint32_t page, size_t i, const std::string& editJson);

  param_test::SimLogin login;
  std::shared_ptr<CDeviceConnection> connection;
  std::unique_ptr<ParamManager> manager;
};

}  // namespace alarm_test
