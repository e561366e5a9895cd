/*
 * Runs ComputeConnectionKind over a table of addresses and client indexes, once for each login
 * path, and then checks the host and zero-port flags that come with some kinds. Each row gives one
 * expected kind for Connect and one for SavePassword, so a rule that differs between the two paths
 * shows up as two different columns.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/connection_kind.h"

namespace {

// Puts k at bit 16 and 0xA5 in the low bits, so A5(2) is 0x200A5 (131237); for the k values used
// here the result stays positive as an int32_t.
constexpr int32_t A5(uint32_t k) { return static_cast<int32_t>((k << 16) | 0xA5u); }

TEST(ConnectionKind, TableForBothLoginPaths) {
  struct Case {
    std::string address;
    int32_t clientIndex;
    uint32_t connectKind;  // MainType 3
    uint32_t saveKind;     // MainType 112 (no client-index step)
  };
  const Case cases[] = {
      {"192.168.1.10", -1, 0, 0},
      {"camera.example.com", -1, 0, 0},
      {"fe80::1", -1, 0, 4},  // IPv6 without a dot
      {"SN12345678", -1, 1, 1},
      {"sn", -1, 1, 1},
      {"s", -1, 4, 4},  // shorter than any prefix
      {"ai00000001", -1, 3, 3},
      {"cha4567890", -1, 5, 5},
      {std::string("CHA") + std::string(16, 'x'), -1, 5, 5},  // 19 long
      {std::string("CHA") + std::string(17, 'x'), -1, 4, 4},  // 20 long
      {std::string("KyV") + std::string(17, 'x'), -1, 4, 4},
      {"kyv123", -1, 7, 7},
      {"bsc0001", -1, 13, 4},
      {std::string("BSC") + std::string(40, 'x'), -1, 13, 4},
      {std::string("zcc") + std::string(16, 'x'), -1, 18, 18},
      {std::string("ZCC") + std::string(17, 'x'), -1, 4, 4},
      {"XYZ000", -1, 4, 4},
      {"", -1, 4, 4},
      // Client index: 0xA5 in the low 16 bits and k in bits 16..23.
      {"SN12345678", A5(2), 2, 1},
      {"anything", A5(1), 1, 4},
      {"anything", A5(3), 3, 4},
      {"anything", A5(4), 4, 4},
      {"anything", A5(5), 5, 4},
      {"anything", A5(6), 0, 4},
      {"anything", A5(7), 7, 4},
      {"anything", A5(8), 0, 4},
      {"anything", A5(10), 10, 4},
      {"anything", A5(255), 0, 4},
      {"SN12345678", A5(0), 1, 1},  // k = 0: the prefix rules
      {"SN12345678", 0x1A5, 1, 1},  // low 16 bits not 0xA5
      {"10.0.0.1", A5(2), 0, 0},    // a dotted address is always direct
  };
  // Both calls get the same address and index, and the failure messages carry them so a mismatch
  // points to its row.
  for (const Case& c : cases) {
    EXPECT_EQ(ComputeConnectionKind(c.address, c.clientIndex, LoginPath::Connect).kind,
              c.connectKind)
        << c.address << " " << c.clientIndex;
    EXPECT_EQ(ComputeConnectionKind(c.address, c.clientIndex, LoginPath::SavePassword).kind,
              c.saveKind)
        << c.address;
  }
}

// Checks only the cases that carry a host or port rule: an sn address gets the relay host and a
// zero port, ai gets a zero port and no host, a client index with k = 10 gets the partner DDNS
// host and keeps its port, and a dotted address gets neither.
TEST(ConnectionKind, HostAndPortRules) {
  auto sn = ComputeConnectionKind("sn00000001", -1, LoginPath::Connect);
  EXPECT_STREQ(sn.serverHost, kP2pRelayHost);
  EXPECT_TRUE(sn.zeroPort);
  auto ai = ComputeConnectionKind("ai00000001", -1, LoginPath::Connect);
  EXPECT_EQ(ai.serverHost, nullptr);
  EXPECT_TRUE(ai.zeroPort);
  auto ddns = ComputeConnectionKind("id", A5(10), LoginPath::Connect);
  EXPECT_STREQ(ddns.serverHost, kPartnerDdnsHost);
  EXPECT_FALSE(ddns.zeroPort);
  auto direct = ComputeConnectionKind("1.2.3.4", -1, LoginPath::Connect);
  EXPECT_EQ(direct.serverHost, nullptr);
  EXPECT_FALSE(direct.zeroPort);
}

}  // namespace
