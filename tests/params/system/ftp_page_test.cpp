// The FTP page (549): one block and the last delivered channel record.
#include <gtest/gtest.h>

#include <string>

#include "platform/daded/DaDedTestControl.h"
#include "tests/params/system/net_page_fixture.h"

namespace net_test {
namespace {

Rec FtpRecord() {
  Rec r(8800);
  r.Text(4, "192.168.1.200").Text(20, "ftpuser").Text(84, "ftppw").U32(148, 21).U8(152, 1);
  r.U8(153, 1).U8(154, 0x11).U8(155, 1).U32(156, 4096).Text(160, "/upload/cam");
  r.Fill(256, 32, 0x22).Text(288, "backup").Text(352, "10.0.0.2");
  r.Text(416, "-----BEGIN CERTIFICATE-----").Text(4512, "certpw");
  r.Text(4576, "-----BEGIN PRIVATE KEY-----").Text(8672, "keypw");
  r.U8(8736, 2).U8(8737, 3).U8(8738, 4).U8(8739, 1).U8(8740, 1).U8(8741, 9);
  for (uint8_t i = 0; i < 32; ++i) r.U8(8742 + i, i % 2);
  return r.Fill(8774, 26, 0x33);
}

// Channel c's record: its channel word, then bytes of its own around the mask.
Rec Channel(uint8_t mask, uint8_t c) {
  return Rec(12).U32(4, 1u << c).U8(8, static_cast<uint8_t>(0xA0 + c)).U8(9, mask).U8(11, 0x5E);
}

class FtpPageTest : public NetPageTest {
 protected:
  void SetUp() override {
    NetPageTest::SetUp();
    TypeRecords t;
    t.block = FtpRecord();
    t.items = {Channel(1, 0), Channel(2, 1), Channel(6, 2)};
    StartDevice({{549, t}});
  }
};

TEST_F(FtpPageTest, GoldenRecordBothWays) {
  Json::Value expected = Parse(R"({"FtpIpAddr":"192.168.1.200","FtpLoginName":"ftpuser",
      "FtpLoginPwd":"ftppw","FtpPort":21,"UseFtp":1,"VideoSwitch":1,"useFtpIpAddr2":1,
      "SendFileSize":4096,"FilePath":"/upload/cam","FtpServer2":"backup","FtpIpAddr2":"10.0.0.2",
      "CertPem":"-----BEGIN CERTIFICATE-----","CertPwd":"certpw",
      "PrivateKey":"-----BEGIN PRIVATE KEY-----","PrivateKeyPwd":"keypw","EncMode":2,
      "PicResolution":3,"PicQulity":4,"VideoStreamType":1,"EnNormalVideo":1,"MaxPackInterval":9,
      "ReqTypeMask":6})");
  for (int i = 0; i < 32; ++i) expected["NormalVideoSwitch"].append(i % 2);
  const Json::Value object = GetJson(549);
  EXPECT_EQ(object, expected);
  EXPECT_EQ(object.size(), 23u);
  ASSERT_EQ(Set(549, Compact(object)), 1);
  const SetRecords sent = LastSet(549);
  EXPECT_EQ(sent.block, Bytes(FtpRecord()));
  // Exactly one channel record: the one delivered last.
  ASSERT_EQ(sent.items.size(), 1u);
  EXPECT_EQ(sent.items[0], Bytes(Channel(6, 2)));
}

TEST_F(FtpPageTest, SetCutsTextsFillsShortArraysAndKeepsReservedBytes) {
  Json::Value object = GetJson(549);
  object["FilePath"] = Repeat('p', 120);
  object["CertPem"] = Repeat('c', 5000);
  object["NormalVideoSwitch"] = Parse("[1,1,1,1,1,1,1,1,1,1]");
  object["useFtpIpAddr2"] = 0;
  object["ReqTypeMask"] = 513;
  object["FtpPort"] = -1;
  object.removeMember("FtpLoginPwd");
  ASSERT_EQ(Set(549, Compact(object)), 1);
  const SetRecords sent = LastSet(549);
  const Bytes& b = sent.block;
  EXPECT_EQ(Slice(b, 160, 96), Repeat('p', 96));
  EXPECT_EQ(Slice(b, 256, 32), std::string(32, '\x22'));
  EXPECT_EQ(Slice(b, 416, 4096), Repeat('c', 4096));
  EXPECT_EQ(Slice(b, 4512, 6), "certpw");
  EXPECT_EQ(Slice(b, 8742, 10), std::string(10, '\x01'));
  EXPECT_EQ(Slice(b, 8752, 22), std::string(22, '\0'));
  EXPECT_EQ(Slice(b, 8774, 26), std::string(26, '\x33'));
  EXPECT_EQ(b[155], 1);
  EXPECT_EQ(b[154], 0x11);
  EXPECT_EQ(Le32(b, 148), 0xFFFFFFFFu);
  EXPECT_EQ(Slice(b, 84, 64), std::string(64, '\0'));
  ASSERT_EQ(sent.items.size(), 1u);
  EXPECT_EQ(sent.items[0], Bytes(Channel(1, 2)));
  const Json::Value again = GetJson(549);
  EXPECT_EQ(again["FilePath"].asString(), Repeat('p', 96));
  EXPECT_EQ(again["CertPem"].asString().size(), 4096u);
}

TEST_F(FtpPageTest, RefusedSetsSendNothing) {
  EXPECT_EQ(Set(549, "{}"), 0);  // before the first get
  GetJson(549);
  for (const char* text :
       {"null\n", "null", "[]", R"({"UseFtp":"1"})", R"({"FtpPort":3e9})", R"({"FilePath":["a"]})",
        R"({"CertPem":{}})", R"({"NormalVideoSwitch":3})", R"({"NormalVideoSwitch":[[1]]})",
        R"({"ReqTypeMask":[1]})"}) {
    EXPECT_EQ(Set(549, text), 0) << text;
  }
  EXPECT_EQ(SetCount(549), 0u);
  DaDedTestFailParam(549, 1);
  EXPECT_EQ(Get(549), "err");
  EXPECT_EQ(Set(549, "{}"), 0);
}

}  // namespace
}  // namespace net_test
