/*
 * Builds a simulated device for the network page tests and reads back what it received.
 * StartDevice copies each type's block, item and default records into one device profile under a
 * fixed profile name, then connects. LastSet, StoredBlock and SetCount look up sets and stored
 * blocks under that same profile name.
 */
#include "tests/params/system/net_page_fixture.h"

namespace net_test {
namespace {

constexpr char kProfile[] = "netdev";

}  // namespace

std::string Slice(const Bytes& r, size_t at, size_t n) {
  // The caller must keep at + n within r's size, since the iterators are formed without a check.
  return std::string(r.begin() + static_cast<long>(at), r.begin() + static_cast<long>(at + n));
}

std::string Repeat(char c, size_t n) { return std::string(n, c); }

void NetPageTest::StartDevice(const std::map<int, TypeRecords>& records) {
  page_test::DeviceProfile profile(kProfile, "127.0.0.9", 9300, 4);
  for (const auto& [type, set] : records) {
    page_test::TypeData& data = profile.params[type];
    data.block = set.block;
    data.items = set.items;
    data.defaultBlock = set.defaultBlock;
  }
  // These pages keep the connection's own device information.
  Connect(profile, false);
}

SetRecords NetPageTest::LastSet(int type) {
  SetRecords out;
  // When the device has taken no set of this type, the caller gets empty SetRecords.
  if (!LastSetOf(type, out)) return {};
  return out;
}

Bytes NetPageTest::StoredBlock(int type) { return StoredOf(kProfile, type).block; }

uint32_t NetPageTest::SetCount(int type) { return SetCountOf(kProfile, type); }

}  // namespace net_test
