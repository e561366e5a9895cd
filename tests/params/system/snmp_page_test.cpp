// The SNMP page (825): one 296-byte block read with the callback query.
#include <gtest/gtest.h>

#include <string>

#include "platform/daded/DaDedTestControl.h"
#include "tests/params/system/net_page_fixture.h"

namespace net_test {
namespace snmp_page {
namespace {

constexpr uint32_t kPage = 825;

Rec SnmpRecord() {
  // Layout: ports 4 and 8, enable 12, 13-80 reserved, versions 81, MAC 82-87, 16-byte communities
  // at 88 and 104, 32-byte addresses at 120 and 152, then two 56-byte users at 184 and 240:
  // authentication, encryption type, six reserved bytes, then three 16-byte texts.
  return Rec(296)
      .U32(4, 161)
      .U32(8, 162)
      .U8(12, 1)
      .Fill(13, 68, 0x5A)
      .U8(81, 3)
      .U8(82, 0x00)
      .U8(83, 0x1A)
      .U8(84, 0x2B)
      .U8(85, 0x3C)
      .U8(86, 0x4D)
      .U8(87, 0xFE)
      .Text(88, "public")
      .Text(104, "private")
      .Text(120, "10.0.0.5")
      .Text(152, "10.0.0.9")
      .U8(184, 1)
      .U8(185, 255)
      .Fill(186, 6, 0x11)
      .Text(192, "ro")
      .Text(208, "authR")
      .Text(224, "encR")
      .U8(240, 2)
      .U8(241, 1)
      .Fill(242, 6, 0x22)
      .Text(248, "rw")
      .Text(264, "authW")
      .Text(280, "encW");
}

class SnmpPageTest : public NetPageTest {
 protected:
  void SetUp() override {
    NetPageTest::SetUp();
    TypeRecords t;
    t.block = SnmpRecord();
    t.defaultBlock = Rec(296).U32(4, 161).U32(8, 162).Text(88, "public");
    StartDevice({{825, t}});
  }
};

TEST_F(SnmpPageTest, GoldenRecordBothWays) {
  // Encryption type byte 255 reads as -1, and each MAC byte as a number.
  EXPECT_EQ(GetJson(kPage), Parse(R"({"SnmpPort":161,"Trapport":162,"SnmpEnable":1,
      "SnmpVersions":3,"Mac":[0,26,43,60,77,254],"readcommunity":"public",
      "writecommunity":"private","TrapIPAddr":"10.0.0.5","IpcIp":"10.0.0.9",
      "UserR":{"Authentication":1,"EncryptedType":-1,"Username":"ro",
               "AuthenticationPassword":"authR","EncryptedPassword":"encR"},
      "UserRW":{"Authentication":2,"EncryptedType":1,"Username":"rw",
                "AuthenticationPassword":"authW","EncryptedPassword":"encW"}})"));
  ASSERT_EQ(Set(kPage, R"({"SnmpPort":1161,"Trapport":-1,"SnmpEnable":0,"SnmpVersions":258,
      "Mac":[1,2,3,4,5,256],"readcommunity":"r2","writecommunity":"w2","TrapIPAddr":"t2",
      "IpcIp":"i2",
      "UserR":{"Authentication":0,"EncryptedType":-1,"Username":"u1",
               "AuthenticationPassword":"a1","EncryptedPassword":"e1"},
      "UserRW":{"Authentication":1,"EncryptedType":2,"Username":"u2",
                "AuthenticationPassword":"a2","EncryptedPassword":"e2"}})"),
            1);
  // Trapport -1 becomes 0xFFFFFFFF, versions 258 keep 2, and MAC 256 writes 0 to byte 87.
  const Bytes expected = Rec(296)
                             .U32(4, 1161)
                             .U32(8, 0xFFFFFFFFu)
                             .Fill(13, 68, 0x5A)
                             .U8(81, 2)
                             .U8(82, 1)
                             .U8(83, 2)
                             .U8(84, 3)
                             .U8(85, 4)
                             .U8(86, 5)
                             .Text(88, "r2")
                             .Text(104, "w2")
                             .Text(120, "t2")
                             .Text(152, "i2")
                             .U8(185, 255)
                             .Fill(186, 6, 0x11)
                             .Text(192, "u1")
                             .Text(208, "a1")
                             .Text(224, "e1")
                             .U8(240, 1)
                             .U8(241, 2)
                             .Fill(242, 6, 0x22)
                             .Text(248, "u2")
                             .Text(264, "a2")
                             .Text(280, "e2");
  EXPECT_EQ(LastSet(825).block, expected);
}

TEST_F(SnmpPageTest, AbsentKeysClearButTheSwitchIsKept) {
  GetJson(kPage);
  // An absent SnmpEnable and an explicit null both keep byte 12 at the 1 the get read. A
  // three-entry MAC writes bytes 82-84 and leaves 85-87 at 0.
  for (const char* text : {R"({"Mac":[9,8,7]})", R"({"SnmpEnable":null,"Mac":[9,8,7]})"}) {
    SCOPED_TRACE(text);
    ASSERT_EQ(Set(kPage, text), 1);
    // Reserved bytes (13 to 80, and each user's 2 to 7) go back as the get
    // returned them; a missing user object clears the user.
    const Bytes expected = Rec(296)
                               .U8(12, 1)
                               .Fill(13, 68, 0x5A)
                               .U8(82, 9)
                               .U8(83, 8)
                               .U8(84, 7)
                               .Fill(186, 6, 0x11)
                               .Fill(242, 6, 0x22);
    EXPECT_EQ(LastSet(825).block, expected);
  }
}

TEST_F(SnmpPageTest, TextsAreCutAtTheirField) {
  GetJson(kPage);
  // Twenty characters and seventeen characters each fill a 16-byte field exactly.
  ASSERT_EQ(Set(kPage, R"({"readcommunity":")" + Repeat('c', 20) + R"(","UserRW":{"Username":")" +
                           Repeat('u', 17) + R"("}})"),
            1);
  const Bytes sent = LastSet(825).block;
  EXPECT_EQ(Slice(sent, 88, 16), Repeat('c', 16));
  EXPECT_EQ(sent[104], 0);  // the write community that follows is untouched by the cut
  EXPECT_EQ(Slice(sent, 248, 16), Repeat('u', 16));
  // Byte 264 is UserRW's authentication password, which was not given, so it writes 0.
  EXPECT_EQ(sent[264], 0);
  const Json::Value again = GetJson(kPage);
  EXPECT_EQ(again["readcommunity"].asString(), Repeat('c', 16));
  EXPECT_EQ(again["UserRW"]["Username"].asString(), Repeat('u', 16));
}

TEST_F(SnmpPageTest, RefusedSetsSendNothing) {
  EXPECT_EQ(Set(kPage, R"({"SnmpPort":1})"), 0);  // before any get
  GetJson(kPage);
  // Refused: no object, a string or 2^32 port, a non-array or text MAC, a non-text community, a
  // non-object user and a text encryption type.
  for (const char* text :
       {"null\n", "null", "{", "[1]", R"({"SnmpPort":"161"})", R"({"SnmpPort":4294967296})",
        R"({"Mac":5})", R"({"Mac":["a"]})", R"({"readcommunity":{"a":1}})", R"({"UserR":7})",
        R"({"UserRW":{"EncryptedType":"x"}})"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Set(kPage, text), 0);
  }
  EXPECT_EQ(SetCount(825), 0u);
}

TEST_F(SnmpPageTest, FailedQueryAndDefaults) {
  // The 1200 get answers from the default block, whose SnmpEnable is 0.
  EXPECT_EQ(GetJson(kPage, 1200)["SnmpEnable"].asInt(), 0);
  DaDedTestFailParam(825, 1);
  EXPECT_EQ(Get(kPage), "err");
  // The zero-filled record of a failed get never goes back to the device.
  EXPECT_EQ(Set(kPage, R"({"SnmpPort":1})"), 0);
  EXPECT_EQ(SetCount(825), 0u);
}

}  // namespace
}  // namespace snmp_page
}  // namespace net_test
