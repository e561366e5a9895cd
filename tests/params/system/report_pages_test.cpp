// The report server page (810) and the custom protocol page (589).
#include <gtest/gtest.h>

#include <string>

#include "platform/daded/DaDedTestControl.h"
#include "tests/params/system/net_page_fixture.h"

namespace net_test {
namespace {

constexpr uint32_t kReport = 810;
constexpr uint32_t kProtocol = 589;

// Layout: two 64-byte server names at 4 and 68, ports at 132 and 136, type mask 140, type 144,
// period 148, enable 149, and 150-159 kept as got.
Rec ReportRecord() {
  return Rec(160)
      .Text(4, "report1.example")
      .Text(68, Repeat('r', 64))
      .U32(132, 7000)
      .U32(136, 7001)
      .U32(140, 0x80000005u)
      .U32(144, 2)
      .U8(148, 30)
      .U8(149, 1)
      .Fill(150, 10, 0x4D);
}

// Layout: mask 4, sub-stream switch 8, 16-byte name at 12, main port, type and transmission at 28,
// 32, 33 with path 36, sub ones at 156, 160, 161 with path 164; 9-11, 34-35 and 162-163 are kept
// as got.
Rec ProtocolItem(uint8_t i) {
  return Rec(284)
      .U32(4, 1u << i)
      .U8(8, 1)
      .Fill(9, 3, 0x11)
      .Text(12, "proto" + std::to_string(i))
      .U32(28, 554)
      .U8(32, 1)
      .U8(33, 0)
      .Fill(34, 2, 0x22)
      .Text(36, "/main")
      .U32(156, 555)
      .U8(160, 2)
      .U8(161, 1)
      .Fill(162, 2, 0x33)
      .Text(164, "/sub");
}

class ReportPagesTest : public NetPageTest {
 protected:
  void SetUp() override {
    NetPageTest::SetUp();
    TypeRecords report;
    report.block = ReportRecord();
    report.defaultBlock = Rec(160);
    TypeRecords protocol;
    for (uint8_t i = 0; i < 3; ++i) protocol.items.push_back(ProtocolItem(i));
    StartDevice({{static_cast<int>(kReport), report}, {static_cast<int>(kProtocol), protocol}});
  }
};

TEST_F(ReportPagesTest, ReportServersBothWays) {
  const Json::Value expected = Parse(R"({"ReportIpAddr1":"report1.example",
      "ReportIpAddr2":")" + Repeat('r', 64) +
                                     R"(","Port1":7000,"Port2":7001,
      "ReportTypeMask":2147483653,"ReportType":2,"ReportPeriod":30,"EnableReport":1})");
  EXPECT_EQ(GetJson(kReport), expected);
  EXPECT_EQ(GetJson(kReport, 1200), expected);  // no factory values: the current ones
  // A 70-character name is cut to the 64-byte field, Port1 -1 becomes 0xFFFFFFFF and period 300
  // keeps its low byte 44.
  ASSERT_EQ(Set(kReport, R"({"ReportIpAddr1":")" + Repeat('a', 70) + R"(","Port1":-1,
      "ReportTypeMask":0,"ReportType":3,"ReportPeriod":300,"EnableReport":0})"),
            1);
  // The type mask stays 0x80000005 although 0 was given, keys left out write 0, and the ten kept
  // bytes at 150 go back unchanged.
  const Bytes want = Rec(160)
                         .Text(4, Repeat('a', 64))
                         .U32(132, 0xFFFFFFFFu)
                         .U32(140, 0x80000005u)
                         .U32(144, 3)
                         .U8(148, 44)
                         .Fill(150, 10, 0x4D);
  EXPECT_EQ(LastSet(static_cast<int>(kReport)).block, want);
  // The full 64-byte field has no terminator, yet the get reads back all 64 characters.
  EXPECT_EQ(GetJson(kReport)["ReportIpAddr1"].asString(), Repeat('a', 64));
}

TEST_F(ReportPagesTest, ProtocolsBothWays) {
  const Json::Value all = GetJson(kProtocol);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[1], Parse(R"({"ch":1,"ProtocolMask":2,"EnableSubStream":1,
      "ProtocolName":"proto1","MainPort":554,"MainType":1,"MainTransmisson":0,
      "MainSourcePath":"/main","SubPort":555,"SubType":2,"SubTransmisson":1,
      "SubSourcePath":"/sub"})"));
  // Twenty characters fill the 16-byte name and SubType 258 keeps its low byte 2.
  ASSERT_EQ(Set(kProtocol, R"([{"ProtocolName":")" + Repeat('p', 20) + R"(","MainPort":8554,
      "SubType":258,"ProtocolMask":4294967295}])"),
            1);
  const SetRecords sent = LastSet(static_cast<int>(kProtocol));
  ASSERT_EQ(sent.items.size(), 3u);
  // Keys the item leaves out write 0, while the filler bytes stay as got.
  EXPECT_EQ(sent.items[0], Rec(284)
                               .U32(4, 0xFFFFFFFFu)
                               .Fill(9, 3, 0x11)
                               .Text(12, Repeat('p', 16))
                               .U32(28, 8554)
                               .Fill(34, 2, 0x22)
                               .U8(160, 2)
                               .Fill(162, 2, 0x33)
                               .
                               operator Bytes());
  // The list gave one item, so items 1 and 2 go back unchanged.
  EXPECT_EQ(sent.items[1], ProtocolItem(1).operator Bytes());
  EXPECT_EQ(sent.items[2], ProtocolItem(2).operator Bytes());
}

TEST_F(ReportPagesTest, RefusedSetsSendNothing) {
  // Sets before any get are refused.
  EXPECT_EQ(Set(kReport, "{}"), 0);
  EXPECT_EQ(Set(kProtocol, "[{}]"), 0);
  DaDedTestFailParam(static_cast<int>(kReport), 1);
  EXPECT_EQ(Get(kReport), "err");
  // A failed get does not count as a get for the set that follows.
  EXPECT_EQ(Set(kReport, "{}"), 0);
  GetJson(kReport);
  GetJson(kProtocol);
  // Refused: no object, a string port, an array text and an enable switch of 2^31.
  for (const char* text : {"null\n", "null", "{", "[]", "5", R"({"Port1":"1"})",
                           R"({"ReportIpAddr2":[]})", R"({"EnableReport":2147483648})"}) {
    EXPECT_EQ(Set(kReport, text), 0) << text;
  }
  // Refused: four items for three records, MainPort -1 (unlike Port1 -1 above), and values of the
  // wrong type.
  for (const char* text : {"null\n", "null", "[", "[{},{},{},{}]", R"([{"MainPort":-1}])",
                           R"([{},{"ProtocolName":{}}])", R"([{"SubType":"1"}])", "[3]"}) {
    EXPECT_EQ(Set(kProtocol, text), 0) << text;
  }
  EXPECT_EQ(SetCount(static_cast<int>(kReport)), 0u);
  EXPECT_EQ(SetCount(static_cast<int>(kProtocol)), 0u);
}

}  // namespace
}  // namespace net_test
