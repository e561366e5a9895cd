// The device information page (502, with type 803) and the system ID page
// (558): block records read into the page's own buffers.
#include <gtest/gtest.h>

#include <string>

#include "platform/daded/DaDedTestControl.h"
#include "tests/params/system/net_page_fixture.h"

namespace net_test {
namespace {

constexpr uint32_t kInfoPage = 502;
constexpr uint32_t kIdPage = 558;

Rec InfoRecord(const std::string& p2pId = "AB-12") {
  // Layout: name 4-39, ID 40, texts in 36-byte fields from 45, ports 244-255, P2P UID 340-379,
  // gateway octets 601-604, IPv6 address 617; filler at 380 and 605 is kept.
  return Rec(660)
      .Text(4, "Lobby NVR")
      .U32(40, 7)
      .U8(44, 1)
      .Text(45, "NVR8")
      .Text(81, "00:11")
      .Text(117, "V1")
      .Text(153, "H1")
      .Text(189, "IE1")
      .Text(225, "192.168.1.10")
      .U32(244, 6001)
      .U32(248, 6000)
      .U32(252, 80)
      .Text(256, "online")
      .U8(291, 0xAA)
      .Text(292, "ok")
      .Text(328, "key")
      .Text(340, p2pId)
      .Fill(380, 5, 0x77)
      .Text(385, "ag")
      .Text(401, "dg")
      .U8(450, 1)
      .U8(451, 2)
      .U8(452, 3)
      .Text(453, "10.1.1.1")
      .U8(469, 4)
      .U8(470, 5)
      .U8(471, 6)
      .U8(472, 0x78)
      .Text(473, "dom")
      .Text(509, "agt")
      .Text(517, "SN1")
      .Text(549, "wv")
      .Text(585, "255.255.255.0")
      .U8(601, 10)
      .U8(602, 0)
      .U8(603, 0)
      .U8(604, 1)
      .Fill(605, 12, 0x79)
      .Text(617, "fe80::1");
}

Rec InfoExRecord() {
  // The second record (type 803): P2PSwitch is byte 56, and texts at 8, 40, 57, 72 and 136 give
  // DeviceIDEx, AFVersion, c0Model, NVRVersion and INTModelVersion.
  return Rec(200)
      .Fill(4, 4, 0x70)
      .Text(8, "EXID")
      .Text(40, "AF2")
      .U8(56, 1)
      .Text(57, "m0")
      .Text(72, "nvr")
      .Text(136, "int");
}

class SysInfoPageTest : public NetPageTest {
 protected:
  // Types 502 and 803 feed the information page; 558 feeds the ID page, whose 24-byte block holds
  // systemID at 4.
  void Start(const std::string& p2pId = "AB-12") {
    TypeRecords info;
    info.block = InfoRecord(p2pId);
    TypeRecords ex;
    ex.block = InfoExRecord();
    TypeRecords id;
    id.block = Rec(24).U32(4, 42).Fill(8, 16, 0x7A);
    StartDevice({{502, info}, {803, ex}, {558, id}});
  }
  // Page 502 answers only request 900 with a JSON param. A failed get is recorded by EXPECT_NE,
  // but the text is still parsed.
  Json::Value GetInfo(const std::string& param) {
    const std::string text = Get(kInfoPage, 900, param);
    EXPECT_NE(text, "err");
    return Parse(text);
  }
};

TEST_F(SysInfoPageTest, GoldenRecordBothWays) {
  Start();
  Json::Value expected = Parse(R"({"StructSize":660,"DeviceName":"Lobby NVR","DeviceID":7,
      "TvSystem":1,"DeviceType":"NVR8","MacAddr":"00:11","SoftwareVer":"V1","HardwareVer":"H1",
      "IEVer":"IE1","IpAddr":"192.168.1.10","MobilePort":6001,"Port":6000,"WebPort":80,
      "DdnsHostStatus":"online","DdnsHostStatusFirst":111,"IsQORDDNS":true,"HddStatus":"ok",
      "P2pKeyID":"key","P2pUID":"AB-12","AgentVer":"ag","DongleVer":"dg","DdnsEnabled":1,
      "DhcpEnabled":2,"UpnpEnabled":3,"WifiIPAddr":"10.1.1.1","EnableWifi":4,"UseIPV6":5,
      "P2PSwitchFlag":6,"DomainName":"dom","AgentType":"agt","SerialNumberEX":"SN1",
      "WifiVer":"wv","NetMask":"255.255.255.0","GateWay":"010.000.000.001",
      "IPv6Addr":"fe80::1"})");
  EXPECT_EQ(GetInfo("{}"), expected);
  EXPECT_EQ(GetInfo(R"({"bQuerySecondParam":false})"), expected);
  // Only bQuerySecondParam true merges the second record's keys into the answer.
  expected["P2PSwitch"] = 1;
  expected["DeviceIDEx"] = "EXID";
  expected["AFVersion"] = "AF2";
  expected["c0Model"] = "m0";
  expected["NVRVersion"] = "nvr";
  expected["INTModelVersion"] = "int";
  EXPECT_EQ(GetInfo(R"({"bQuerySecondParam":true})"), expected);

  // P2PSwitch 256 keeps its low byte, 0, and DeviceType is not written.
  ASSERT_EQ(Set(kInfoPage, R"({"DeviceName":"Hall","DeviceID":-1,"P2PSwitch":256,
      "DeviceType":"ignored"})"),
            1);
  Bytes info = InfoRecord();
  const Bytes name = Rec(660).Text(4, "Hall");
  // The whole 36-byte name field is copied, so zeros replace the rest of "Lobby NVR".
  std::copy(name.begin() + 4, name.begin() + 40, info.begin() + 4);
  // DeviceID -1 becomes 0xFFFFFFFF.
  info[40] = info[41] = info[42] = info[43] = 0xFF;
  EXPECT_EQ(LastSet(502).block, info);
  EXPECT_EQ(LastSet(803).block, Bytes(Rec(200)
                                          .Fill(4, 4, 0x70)
                                          .Text(8, "EXID")
                                          .Text(40, "AF2")
                                          .Text(57, "m0")
                                          .Text(72, "nvr")
                                          .Text(136, "int")));
}

TEST_F(SysInfoPageTest, OnlyGivenValuesAreSent) {
  Start();
  GetInfo("null\n");
  // Neither set sends anything: without the second record P2PSwitch has nowhere to go, and a null
  // name gives no value.
  ASSERT_EQ(Set(kInfoPage, R"({"P2PSwitch":0})"), 1);  // without the second record: kept only
  ASSERT_EQ(Set(kInfoPage, R"({"DeviceName":null})"), 1);
  EXPECT_EQ(SetCount(502), 0u);
  EXPECT_EQ(SetCount(803), 0u);
  ASSERT_EQ(Set(kInfoPage, R"({"DeviceName":")" + Repeat('n', 40) + R"("})"), 1);
  const Bytes sent = LastSet(502).block;
  // Forty characters are cut to the 36-byte field, and DeviceID stays 7 as got.
  EXPECT_EQ(Slice(sent, 4, 36), Repeat('n', 36));
  EXPECT_EQ(Le32(sent, 40), 7u);
  EXPECT_EQ(SetCount(803), 0u);
}

struct P2pCase {
  std::string id;
  bool kept;
};

class P2pIdTest : public SysInfoPageTest, public ::testing::WithParamInterface<P2pCase> {};

TEST_P(P2pIdTest, TheAnswerShowsTheIdAndTheNextSetSendsItCleaned) {
  const P2pCase& c = GetParam();
  Start(c.id);
  EXPECT_EQ(GetInfo("{}")["P2pUID"].asString(), c.id);
  ASSERT_EQ(Set(kInfoPage, R"({"DeviceID":7})"), 1);
  // Forms with a space or an underscore go out as forty zero bytes on the next set; kept forms go
  // back as read, even one filling all 40 bytes.
  EXPECT_EQ(Slice(LastSet(502).block, 340, 40),
            c.kept ? Slice(InfoRecord(c.id), 340, 40) : std::string(40, '\0'));
}

INSTANTIATE_TEST_SUITE_P(Ids, P2pIdTest,
                         ::testing::Values(P2pCase{"AB-12", true}, P2pCase{"AB 12", false},
                                           P2pCase{"AB_12", false},
                                           P2pCase{std::string(40, 'Z'), true}));

TEST_F(SysInfoPageTest, RefusalsAndFailures) {
  Start();
  // Every request but 900 answers "err".
  EXPECT_EQ(Get(kInfoPage, 1000), "err");             // only the 900 get is offered
  EXPECT_EQ(Set(kInfoPage, R"({"DeviceID":1})"), 0);  // before any get
  for (const char* param : {"{", "[1]", R"({"bQuerySecondParam":"yes"})"}) {
    SCOPED_TRACE(param);
    EXPECT_EQ(Get(kInfoPage, 900, param), "err");
  }
  // A number 1 is taken as a query flag, while the text "yes" above was refused.
  GetInfo(R"({"bQuerySecondParam":1})");
  for (const char* text :
       {"null\n", "null", "{", "[]", R"({"DeviceID":"7"})", R"({"DeviceName":["a"]})",
        R"({"DeviceName":"ok","P2PSwitch":"1"})", R"({"DeviceID":4294967296})"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Set(kInfoPage, text), 0);
  }
  EXPECT_EQ(SetCount(502), 0u);
  EXPECT_EQ(SetCount(803), 0u);

  // The second record's query fails: the answer lacks its keys, and its
  // zero-filled buffer is never sent.
  DaDedTestFailParam(803, 1);
  const Json::Value info = GetInfo(R"({"bQuerySecondParam":true})");
  EXPECT_FALSE(info.isMember("P2PSwitch"));
  EXPECT_TRUE(info.isMember("DeviceName"));
  // The answer is 0, yet the 502 record still went out with DeviceID 9.
  EXPECT_EQ(Set(kInfoPage, R"({"P2PSwitch":1,"DeviceID":9})"), 0);
  EXPECT_EQ(SetCount(803), 0u);
  EXPECT_EQ(Le32(LastSet(502).block, 40), 9u);

  DaDedTestFailParam(502, 1);
  EXPECT_EQ(Get(kInfoPage, 900, "{}"), "err");
  // After a failed get, a set is refused.
  EXPECT_EQ(Set(kInfoPage, R"({"DeviceID":1})"), 0);
}

TEST_F(SysInfoPageTest, SystemIdBothWays) {
  Start();
  // The ID page also refuses a set before any get.
  EXPECT_EQ(Set(kIdPage, R"({"systemID":1})"), 0);  // before any get
  EXPECT_EQ(GetJson(kIdPage), Parse(R"({"systemID":42})"));
  EXPECT_EQ(GetJson(kIdPage, 1200), Parse(R"({"systemID":42})"));
  // 4294967295 fills all four bytes, while -1 below is refused, unlike DeviceID -1 on page 502.
  ASSERT_EQ(Set(kIdPage, R"({"systemID":4294967295})"), 1);
  EXPECT_EQ(LastSet(558).block, Bytes(Rec(24).U32(4, 0xFFFFFFFFu).Fill(8, 16, 0x7A)));
  ASSERT_EQ(Set(kIdPage, "{}"), 1);  // absent writes 0, and is sent
  EXPECT_EQ(Le32(LastSet(558).block, 4), 0u);
  // The count is taken here, so the loop can show that no refused text reaches the device.
  const uint32_t sets = SetCount(558);
  for (const char* text :
       {"null\n", "null", "{", "[1]", R"({"systemID":-1})", R"({"systemID":"5"})"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Set(kIdPage, text), 0);
  }
  EXPECT_EQ(SetCount(558), sets);
  DaDedTestFailParam(558, 1);
  EXPECT_EQ(Get(kIdPage), "err");
}

}  // namespace
}  // namespace net_test
