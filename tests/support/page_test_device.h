// Parameter pages run through a parameter manager against a simulated device
// whose block and item records a test lays down byte by byte.
#pragma once

#include <gtest/gtest.h>
#include <json/value.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/device_connection.h"
#include "params/core/param_manager.h"
#include "tests/support/param_test_support.h"

namespace page_test {

using Bytes = std::vector<uint8_t>;

// A record under construction: zero bytes with its size word set.
class Rec {
 public:
  explicit Rec(size_t size, uint8_t fill = 0);
  Rec& U8(size_t at, uint8_t v);
  Rec& U16(size_t at, uint16_t v);
  Rec& U32(size_t at, uint32_t v);
  Rec& Fill(size_t at, size_t count, uint8_t v);
  // The bytes of `text`, no terminating zero.
  Rec& Text(size_t at, const std::string& text);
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
std::string Hex(const Bytes& bytes);
Json::Value HexItems(const std::vector<Bytes>& records);
// `text` repeated to `length` characters.
std::string Repeat(const std::string& text, size_t length);

// Compact JSON, keys sorted.
std::string Compact(const Json::Value& value);
Json::Value Parse(const std::string& text);

// What the device holds of one parameter type.
struct TypeData {
  Bytes block;  // empty: none
  std::vector<Bytes> items;
  // The factory defaults; both empty: the same as the current records.
  Bytes defaultBlock = {};
  std::vector<Bytes> defaultItems = {};
  // Lists "items" even when there are none.
  bool listItems = false;
};

// What one set sent.
struct Sent {
  Bytes block;
  std::vector<Bytes> items;
};

// The simulated device a test starts: where it answers and what it holds.
struct DeviceProfile {
  DeviceProfile(std::string name, std::string address, uint32_t port, int channels);

  std::string name;
  std::string address;
  uint32_t port = 0;
  Json::Value deviceInfo{Json::objectValue};
  std::map<int, TypeData> params;
  // Further profile sections (IP cameras, log...), copied as they are.
  Json::Value extra{Json::objectValue};

  Json::Value ToJson() const;
};

class PageDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Adds the device, logs in and points a manager at it; with `readInfo`
  // the connection takes the device information the device reports.
  void Connect(const DeviceProfile& profile, bool readInfo = true);

  std::string Get(uint32_t page, int operation = 1000, const std::string& param = "null\n");
  // The answer of a get that must not fail, parsed.
  Json::Value GetJson(uint32_t page, int operation = 1000);
  int Set(uint32_t page, const std::string& text, int operation = 2000);

  // The last set of the type the device took (false: none).
  static bool LastSetOf(int type, Sent& sent);
  // The records device `profile` holds now.
  static Sent StoredOf(const char* profile, int type);
  static uint32_t SetCountOf(const char* profile, int type);

  param_test::SimLogin login;
  std::shared_ptr<CDeviceConnection> connection;
  std::unique_ptr<ParamManager> manager;
};

}  // namespace page_test
