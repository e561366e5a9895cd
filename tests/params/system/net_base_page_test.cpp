// The network page (511): one object from the 511, 600 and 548 records.
#include <gtest/gtest.h>

#include <string>

#include "platform/daded/DaDedTestControl.h"
#include "tests/params/system/net_page_fixture.h"

namespace net_test {
namespace net_base_page {
namespace {

constexpr uint32_t kPage = 511;

Rec NetRecord(uint8_t useIpv6) {
  Rec r(424);
  r.U8(4, 192).U8(5, 168).U8(6, 1).U8(7, 10);
  r.U8(8, 255).U8(9, 255).U8(10, 255).U8(11, 0);
  r.U8(12, 192).U8(13, 168).U8(14, 1).U8(15, 1);
  r.U32(16, 9000).U32(20, 80).U8(24, 1).U8(25, 1).U16(26, 6000);
  r.U8(28, 8).U8(29, 8).U8(30, 8).U8(31, 8).U8(32, 1).U8(33, 1).U8(34, 1).U8(35, 1);
  r.Text(36, "pppuser").Text(72, "ppppass").Text(108, "apn").Text(144, "*99#");
  r.Text(180, "wuser").Text(216, "wpass");
  r.U8(252, 3).U8(253, 0xAA).U8(254, 2).U8(255, 10).U8(256, 0).U8(257, 0).U8(258, 7);
  r.U8(259, 5).U8(260, 0xBB).U8(261, 0xBC).U16(262, 7000).U8(264, 0xCC).U8(265, useIpv6);
  r.U8(266, 1).U8(267, 0).U8(268, 1).U8(269, 4).U8(270, 1).U8(271, 2).U8(272, 6).U8(273, 1);
  r.U8(274, 10).U8(275, 0).U8(276, 0).U8(277, 2).U8(278, 0xDD);
  r.Text(280, "user3g").Text(316, "pwd3g");
  r.U8(352, 192).U8(353, 168).U8(354, 2).U8(355, 1);
  r.U8(356, 255).U8(357, 255).U8(358, 255).U8(359, 0);
  r.U8(360, 192).U8(361, 168).U8(362, 2).U8(363, 254).U8(364, 0xEE);
  for (uint8_t i = 0; i < 16; ++i) r.U8(368 + i, i);
  r.U8(384, 2).U8(385, 0xF0).Text(400, "203.0.113.5").U8(416, 1).U8(417, 2).U8(418, 3).U8(419, 4);
  r.U8(420, 0xF1);
  return r;
}

Rec Ipv6Record() {
  return Rec(136)
      .U32(4, 64)
      .Text(8, "fe80::1")
      .Text(48, "2001:db8::10")
      .Text(88, "2001:db8::53")
      .U8(128, 0x99);
}

Rec RtspRecord() {
  return Rec(84).U32(4, 554).U32(8, 1).U32(12, 1).Text(16, "rtsp").Text(48, "rtsppw");
}

constexpr char kGolden[] = R"({
  "IPAddr":[{"item":192},{"item":168},{"item":1},{"item":10}],
  "NetMask":[{"item":255},{"item":255},{"item":255},{"item":0}],
  "GateWay":[{"item":192},{"item":168},{"item":1},{"item":1}],
  "Port":9000,"WebPort":80,"NetworkMode":1,"UseUPNP":1,"MobilePort":6000,
  "dns1":[{"item":8},{"item":8},{"item":8},{"item":8}],
  "dns2":[{"item":1},{"item":1},{"item":1},{"item":1}],
  "PPPOEuser":"pppuser","Password":"ppppass","APN":"apn","DialCode":"*99#",
  "WirelessUser":"wuser","WirelessPwd":"wpass","EncodeFlag":3,"PPPoEState":2,
  "PPPoEIPaddr":[{"item":10},{"item":0},{"item":0},{"item":7}],
  "BandWidth":5,"IpKBPort":7000,"UseIPV6":1,"EnablePPPOE":1,"Enable3G":0,"EnableDHCP":1,
  "DownloadSpeed":4,"P2Pswitch":1,"Connect_Procotol":2,"WifiStation":6,"EnableWifi":1,
  "WifiIPAdrr":[{"item":10},{"item":0},{"item":0},{"item":2}],
  "User3G":"user3g","Pwd3G":"pwd3g",
  "switchIPAddr":[192,168,2,1],"switchNetMask":[255,255,255,0],"switchGateWay":[192,168,2,254],
  "TransmissionMode":[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15],"SwitchMode":2,
  "ExternIP":"203.0.113.5","ExternPortStatus":1,"ExternWebPortStatus":2,
  "ExternMobilePortStatus":3,"ExternRtspPortStatus":4,
  "prefixlen":64,"Local_ipv6_addr":"fe80::1","Global_ipv6_addr":"2001:db8::10",
  "ipv6_dns_addr":"2001:db8::53","RtspPort":554})";

class NetBasePageTest : public NetPageTest {
 protected:
  void Start(uint8_t useIpv6) {
    TypeRecords net;
    net.block = NetRecord(useIpv6);
    net.defaultBlock = Rec(424).U32(16, 34567).U8(24, 4);
    TypeRecords ipv6;
    ipv6.block = Ipv6Record();
    TypeRecords rtsp;
    rtsp.block = RtspRecord();
    StartDevice({{511, net}, {600, ipv6}, {548, rtsp}});
  }
  // Gets, changes the keys of `edit`, sets.
  int Edit(const std::string& edit) {
    Json::Value all = GetJson(kPage);
    const Json::Value changes = Parse(edit);
    for (const std::string& key : changes.getMemberNames()) all[key] = changes[key];
    return Set(kPage, Compact(all));
  }
};

TEST_F(NetBasePageTest, GetJoinsTheThreeRecords) {
  Start(1);
  EXPECT_EQ(GetJson(kPage), Parse(kGolden));
}

TEST_F(NetBasePageTest, UnchangedRoundTripSendsTheRecordsAsTheyCame) {
  Start(1);
  ASSERT_EQ(Set(kPage, Compact(GetJson(kPage))), 1);
  EXPECT_EQ(LastSet(511).block, Bytes(NetRecord(1)));
  EXPECT_EQ(LastSet(600).block, Bytes(Ipv6Record()));
  EXPECT_EQ(LastSet(548).block, Bytes(RtspRecord()));
}

TEST_F(NetBasePageTest, SetWritesEveryReadKeyAndKeepsGetOnlyFields) {
  Start(1);
  ASSERT_EQ(Edit(R"({"IPAddr":[{"item":10},{"item":1},{"item":2},{"item":3}],"Port":-1,
      "MobilePort":70000,"RtspPort":8554,"prefixlen":-5,"Global_ipv6_addr":"2001:db8::99",
      "switchIPAddr":[10,0,0,1],"UseIPV6":0,"PPPoEState":9,"ExternIP":"x","SwitchMode":300})"),
            1);
  const Bytes net = LastSet(511).block;
  EXPECT_EQ(Slice(net, 4, 4), std::string("\x0a\x01\x02\x03", 4));
  EXPECT_EQ(Le32(net, 16), 0xFFFFFFFFu);
  EXPECT_EQ(net[26] | (net[27] << 8), 70000 & 0xFFFF);
  EXPECT_EQ(Slice(net, 352, 4), std::string("\x0a\x00\x00\x01", 4));
  EXPECT_EQ(net[384], 300 & 0xFF);
  EXPECT_EQ(net[254], 2);
  EXPECT_EQ(net[265], 1);
  EXPECT_EQ(Slice(net, 400, 11), "203.0.113.5");
  EXPECT_EQ(net[253], 0xAA);
  EXPECT_EQ(net[420], 0xF1);
  const Bytes ipv6 = LastSet(600).block;
  EXPECT_EQ(static_cast<int32_t>(Le32(ipv6, 4)), -5);
  EXPECT_EQ(Slice(ipv6, 48, 14), std::string("2001:db8::99\0\0", 14));
  const Bytes rtsp = LastSet(548).block;
  EXPECT_EQ(Le32(rtsp, 4), 8554u);
  EXPECT_EQ(Slice(rtsp, 16, 4), "rtsp");  // the RTSP page's fields stay
}

struct ModeCase {
  const char* edit;
  uint8_t storedMode;
  bool pppoe, g3, wifi;
};

TEST_F(NetBasePageTest, ModeByteOrCurPageChoosesTheCredentials) {
  const ModeCase cases[] = {
      {R"({"NetworkMode":257})", 1, true, false, false},
      {R"({"NetworkMode":0,"curPage":2})", 0, false, true, true},
      {R"({"NetworkMode":3,"curPage":1})", 3, false, true, true},
      {R"({"NetworkMode":4})", 4, false, false, true},
      {R"({"NetworkMode":0,"curPage":3})", 0, false, false, true},
      {R"({"NetworkMode":1,"curPage":"not read"})", 1, true, false, false},
      {R"({"NetworkMode":7})", 7, false, false, false},
  };
  Start(0);
  int round = 0;
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.edit);
    // A value of this round only, so fields of earlier rounds do not count.
    const std::string value = "v" + std::to_string(round++);
    const std::string stored = value + std::string(1, '\0');
    Json::Value edit = Parse(c.edit);
    for (const char* key : {"PPPOEuser", "Password", "APN", "DialCode", "WirelessUser",
                            "WirelessPwd", "User3G", "Pwd3G"}) {
      edit[key] = value;
    }
    ASSERT_EQ(Edit(Compact(edit)), 1);
    const Bytes net = LastSet(511).block;
    EXPECT_EQ(net[24], c.storedMode);
    EXPECT_EQ(Slice(net, 36, 3) == stored, c.pppoe);
    EXPECT_EQ(Slice(net, 72, 3) == stored, c.pppoe);
    EXPECT_EQ(Slice(net, 108, 3) == stored, c.g3);
    EXPECT_EQ(Slice(net, 144, 3) == stored, c.g3);
    EXPECT_EQ(Slice(net, 280, 3) == stored, c.g3);
    EXPECT_EQ(Slice(net, 316, 3) == stored, c.g3);
    EXPECT_EQ(Slice(net, 180, 3) == stored, c.wifi);
    EXPECT_EQ(Slice(net, 216, 3) == stored, c.wifi);
  }
}

TEST_F(NetBasePageTest, LongCredentialFillsItsFieldWithoutSpillingIntoTheNext) {
  Start(0);
  ASSERT_EQ(Edit(R"({"NetworkMode":1,"PPPOEuser":")" + Repeat('u', 40) + R"(","Password":"pw"})"),
            1);
  const Bytes net = LastSet(511).block;
  EXPECT_EQ(Slice(net, 36, 36), Repeat('u', 36));
  EXPECT_EQ(Slice(net, 72, 3), std::string("pw\0", 3));
  const Json::Value again = GetJson(kPage);
  EXPECT_EQ(again["PPPOEuser"].asString(), Repeat('u', 36));
  EXPECT_EQ(again["Password"].asString(), "pw");
}

TEST_F(NetBasePageTest, ArraysAreCutAtTheirFieldAndShortOnesFillWithZero) {
  Start(0);
  ASSERT_EQ(Edit(R"({"IPAddr":[{"item":1},{"item":2},{"item":3},{"item":4},{"item":5},{"item":6}],
      "dns1":[{"item":9}],"dns2":[null,{}],"switchIPAddr":[1,2,3,4,5,6],"switchNetMask":[7]})"),
            1);
  const Bytes net = LastSet(511).block;
  EXPECT_EQ(Slice(net, 4, 8), std::string("\x01\x02\x03\x04\xff\xff\xff\x00", 8));
  EXPECT_EQ(Slice(net, 28, 8), std::string("\x09\x00\x00\x00\x00\x00\x00\x00", 8));
  EXPECT_EQ(Slice(net, 352, 8), std::string("\x01\x02\x03\x04\x07\x00\x00\x00", 8));
}

TEST_F(NetBasePageTest, AbsentOptionalKeysKeepTheirFields) {
  Start(0);
  Json::Value all = GetJson(kPage);
  all.removeMember("P2Pswitch");
  all["switchIPAddr"] = Json::Value();
  all["switchNetMask"] = Json::Value(Json::arrayValue);
  ASSERT_EQ(Set(kPage, Compact(all)), 1);
  const Bytes net = LastSet(511).block;
  EXPECT_EQ(net[270], 1);
  EXPECT_EQ(Slice(net, 352, 12), Slice(NetRecord(0), 352, 12));
}

TEST_F(NetBasePageTest, Ipv6IsSentOnlyWhenTheLastGetReportedIt) {
  Start(0);
  ASSERT_EQ(Edit(R"({"UseIPV6":1,"prefixlen":"bad type is never read"})"), 1);
  EXPECT_EQ(SetCount(600), 0u);
  EXPECT_EQ(SetCount(548), 1u);
  // Without IPv6 the answer follows the 511 and 548 sends.
  GetJson(kPage);
  DaDedTestFailParam(548, 1);
  EXPECT_EQ(Set(kPage, Compact(Parse(kGolden))), 0);
  EXPECT_EQ(SetCount(511), 2u);
}

TEST_F(NetBasePageTest, WithIpv6AFailedRtspSendDoesNotChangeTheAnswer) {
  Start(1);
  GetJson(kPage);
  DaDedTestFailParam(548, 1);
  EXPECT_EQ(Set(kPage, Compact(Parse(kGolden))), 1);
  EXPECT_EQ(SetCount(511), 1u);
  EXPECT_EQ(SetCount(600), 1u);
  DaDedTestFailParam(600, 1);
  EXPECT_EQ(Set(kPage, Compact(Parse(kGolden))), 0);
}

TEST_F(NetBasePageTest, FailedSideQueriesLeaveTheirKeysOut) {
  Start(0);
  DaDedTestFailParam(600, 1);
  DaDedTestFailParam(548, 1);
  const Json::Value object = GetJson(kPage);
  EXPECT_EQ(object["Port"].asUInt(), 9000u);
  for (const char* key :
       {"prefixlen", "Local_ipv6_addr", "Global_ipv6_addr", "ipv6_dns_addr", "RtspPort"}) {
    EXPECT_FALSE(object.isMember(key)) << key;
  }
  // The unread RTSP record is not sent: it would blank the RTSP login.
  EXPECT_EQ(Set(kPage, Compact(object)), 1);
  EXPECT_EQ(SetCount(548), 0u);
  EXPECT_EQ(SetCount(511), 1u);
  DaDedTestFailParam(511, 1);
  EXPECT_EQ(Get(kPage), "err");
  EXPECT_EQ(Set(kPage, Compact(object)), 0);  // nothing read to send back
}

TEST_F(NetBasePageTest, DefaultsShowFactoryNetworkBesideCurrentIpv6AndRtsp) {
  Start(1);
  const Json::Value object = GetJson(kPage, 1200);
  EXPECT_EQ(object["Port"].asUInt(), 34567u);
  EXPECT_EQ(object["NetworkMode"].asInt(), 4);
  EXPECT_EQ(object["UseIPV6"].asInt(), 0);
  EXPECT_EQ(object["RtspPort"].asUInt(), 554u);
  EXPECT_EQ(object["Global_ipv6_addr"].asString(), "2001:db8::10");
}

TEST_F(NetBasePageTest, RefusedSetsSendNothing) {
  Start(1);
  EXPECT_EQ(Set(kPage, Compact(Parse(kGolden))), 0);  // before any get
  GetJson(kPage);
  const char* refused[] = {
      "null\n",
      "null",
      "{",
      "[]",
      "5",
      R"({"Port":"9000"})",
      R"({"Port":4294967295})",
      R"({"IPAddr":5})",
      R"({"IPAddr":[5]})",
      R"({"IPAddr":[{"item":[1]}]})",
      R"({"PPPOEuser":[1],"NetworkMode":1})",
      R"({"NetworkMode":0,"curPage":"2"})",
      R"({"P2Pswitch":{}})",
      R"({"switchIPAddr":[-1]})",
      R"({"switchIPAddr":[1],"switchGateWay":7})",
      R"({"RtspPort":"554"})",
      R"({"prefixlen":1e12})",
      R"({"Local_ipv6_addr":{}})",
  };
  for (const char* text : refused) {
    EXPECT_EQ(Set(kPage, text), 0) << text;
  }
  EXPECT_EQ(SetCount(511), 0u);
  EXPECT_EQ(SetCount(600), 0u);
  EXPECT_EQ(SetCount(548), 0u);
  // A refused set left the cache alone: the next set sends the device's record.
  ASSERT_EQ(Set(kPage, Compact(Parse(kGolden))), 1);
  EXPECT_EQ(LastSet(511).block, Bytes(NetRecord(1)));
}

}  // namespace
}  // namespace net_base_page
}  // namespace net_test
