// Network pages run through a parameter manager against a simulated device
// whose block and item records a test lays down byte by byte.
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

namespace net_test {

using Bytes = std::vector<uint8_t>;

// A record under construction: zero bytes with its size word set.
class Rec {
 public:
  explicit Rec(size_t size) : m_bytes(size, 0) { U32(0, static_cast<uint32_t>(size)); }
  Rec& U8(size_t at, uint8_t v);
  Rec& U16(size_t at, uint16_t v);
  Rec& U32(size_t at, uint32_t v);
  Rec& Fill(size_t at, size_t count, uint8_t v);
  // The bytes of `text`, no terminating zero.
  Rec& Text(size_t at, const std::string& text);
  operator Bytes() const { return m_bytes; }

 private:
  Bytes m_bytes;
};

uint32_t Le32(const Bytes& r, size_t at);
// The bytes [at, at + n) as text.
std::string Slice(const Bytes& r, size_t at, size_t n);
std::string Repeat(char c, size_t n);

// What the device holds of one parameter type.
struct TypeRecords {
  Bytes block;                 // empty: none
  std::vector<Bytes> items;
  Bytes defaultBlock;          // empty: the current one
};

struct SetRecords {
  Bytes block;
  std::vector<Bytes> items;
};

Json::Value Parse(const std::string& text);
std::string Compact(const Json::Value& value);

class NetPageTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void StartDevice(const std::map<int, TypeRecords>& records);

  std::string Get(uint32_t page, int operation = 1000, const std::string& param = "null\n");
  Json::Value GetJson(uint32_t page, int operation = 1000);
  int Set(uint32_t page, const std::string& text);
  // The last set of the type the device took; nullopt-like empty block when none.
  SetRecords LastSet(int type);
  Bytes StoredBlock(int type);
  uint32_t SetCount(int type);

  param_test::SimLogin login;
  std::shared_ptr<CDeviceConnection> connection;
  std::unique_ptr<ParamManager> manager;
};

}  // namespace net_test
