// Network pages run through a parameter manager against a simulated device
// whose block and item records a test lays down byte by byte.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/page_test_device.h"

namespace net_test {

using page_test::Bytes;
using page_test::Compact;
using page_test::Le32;
using page_test::Parse;
using page_test::Rec;

// The bytes [at, at + n) as text.
std::string Slice(const Bytes& r, size_t at, size_t n);
std::string Repeat(char c, size_t n);

// What the device holds of one parameter type.
struct TypeRecords {
  Bytes block;  // empty: none
  std::vector<Bytes> items;
  Bytes defaultBlock;  // empty: the current one
};

using SetRecords = page_test::Sent;

class NetPageTest : public page_test::PageDeviceTest {
 protected:
  void StartDevice(const std::map<int, TypeRecords>& records);

  // The last set of the type the device took; nullopt-like empty block when none.
  SetRecords LastSet(int type);
  Bytes StoredBlock(int type);
  uint32_t SetCount(int type);
};

}  // namespace net_test
