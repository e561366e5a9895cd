// The one-record network pages: RTSP (548), DDNS (512) and the two e-mail
// pages (514, 813).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/daded/DaDedTestControl.h"
#include "tests/params/system/net_page_fixture.h"

namespace net_test {
namespace {

// ---- RTSP ----

Rec RtspRecord() {
  // The 84-byte RTSP record: port at 4, auth mode at 8, enable at 12, user name and password in
  // 32-byte fields at 16 and 48, three flag bytes at 80 to 82, and a reserved byte 0x5A at 83 that
  // the set must send back unchanged.
  return Rec(84)
      .U32(4, 554)
      .U32(8, 2)
      .U32(12, 1)
      .Text(16, "viewer")
      .Text(48, "s3cret")
      .U8(80, 1)
      .U8(81, 0)
      .U8(82, 1)
      .U8(83, 0x5A);
}

class RtspPageTest : public NetPageTest {
 protected:
  void SetUp() override {
    NetPageTest::SetUp();
    TypeRecords t;
    t.block = RtspRecord();
    // The factory record differs from the current one in user name and auth mode, so a default
    // read can be told apart from a current one.
    t.defaultBlock = Rec(84).U32(4, 554).U32(12, 1).Text(16, "admin");
    StartDevice({{548, t}});
  }
};

TEST_F(RtspPageTest, GoldenRecordBothWays) {
  EXPECT_EQ(GetJson(548), Parse(R"({"RtspPort":554,"enAuthMode":2,"RtspEnable":1,
      "RtspUserName":"viewer","RtspPassword":"s3cret","Checkflag":1,"anonymousLogin":0,
      "IpEyeEnable":1})"));
  // The set records each conversion: -1 for a 4-byte field becomes 0xFFFFFFFF, and 257 for a
  // 1-byte flag keeps its low byte 1. A 0 leaves its offset zero.
  ASSERT_EQ(Set(548, R"({"RtspPort":8554,"enAuthMode":-1,"RtspEnable":0,"RtspUserName":"u2",
      "RtspPassword":"p2","Checkflag":257,"anonymousLogin":1,"IpEyeEnable":0})"),
            1);
  const Bytes sent = LastSet(548).block;
  const Bytes expected = Rec(84)
                             .U32(4, 8554)
                             .U32(8, 0xFFFFFFFFu)
                             .Text(16, "u2")
                             .Text(48, "p2")
                             .U8(80, 1)
                             .U8(81, 1)
                             .U8(83, 0x5A);
  EXPECT_EQ(sent, expected);
  // The record also reaches the simulated device's store, not only the recorded call.
  EXPECT_EQ(StoredBlock(548), expected);
}

TEST_F(RtspPageTest, TextsAndNumbersFollowTheirFields) {
  GetJson(548);
  // 554.9 is truncated to 554. The 40-character name fills all 32 bytes of its field with no
  // terminator.
  ASSERT_EQ(Set(548, R"({"RtspPort":554.9,"RtspUserName":")" + Repeat('n', 40) + R"("})"), 1);
  const Bytes sent = LastSet(548).block;
  EXPECT_EQ(Le32(sent, 4), 554u);
  EXPECT_EQ(Slice(sent, 16, 32), Repeat('n', 32));
  EXPECT_EQ(Slice(sent, 48, 32), std::string(32, '\0'));  // left out: empty password
  // The first word of every sent record is its size, 84.
  EXPECT_EQ(Le32(sent, 0), 84u);
  // A get after the set shows the cut name in full and the password left out as empty.
  const Json::Value again = GetJson(548);
  EXPECT_EQ(again["RtspUserName"].asString(), Repeat('n', 32));
  EXPECT_EQ(again["RtspPassword"].asString(), "");
}

TEST_F(RtspPageTest, DefaultsAreReadWithoutChangingTheDevice) {
  // The second argument reads the factory values. This sends nothing, and the next plain get still
  // shows the current record.
  const Json::Value defaults = GetJson(548, 1200);
  EXPECT_EQ(defaults["RtspUserName"].asString(), "admin");
  EXPECT_EQ(defaults["enAuthMode"].asUInt(), 0u);
  EXPECT_EQ(SetCount(548), 0u);
  EXPECT_EQ(GetJson(548)["RtspUserName"].asString(), "viewer");
}

// ---- the refusals every one-record page shares ----

struct RefusalCase {
  // Page number; it is also the key under which the records are started.
  uint32_t page;
  TypeRecords records;
  const char* wrongType;  // one key of the page given a value it cannot take
};

// The int parameter indexes the case table, so the suite's range must match its length.
class BlockRefusalTest : public NetPageTest, public ::testing::WithParamInterface<int> {};

TEST_P(BlockRefusalTest, RefusedSetsSendNothing) {
  // Each wrong value breaks a field's type: an array or an object for a text, a string for a
  // number, and a number past 2147483647 for the e-mail port.
  const RefusalCase cases[] = {
      {548, {RtspRecord(), {}, {}}, R"({"RtspUserName":["a"]})"},
      {512, {Rec(176).Text(4, "host"), {}, {}}, R"({"ServerAddr":"1"})"},
      {514, {Rec(264).Text(4, "smtp"), {}, {}}, R"({"SMTP":{"a":1}})"},
      {813, {Rec(912).Text(8, "smtp"), {}, {}}, R"({"Port":2147483648})"},
  };
  const RefusalCase& c = cases[GetParam()];
  StartDevice({{static_cast<int>(c.page), c.records}});
  EXPECT_EQ(Set(c.page, "{}"), 0);  // before the first get
  // Makes the device's next read of this page fail, so the following get answers "err".
  DaDedTestFailParam(static_cast<int>(c.page), 1);
  EXPECT_EQ(Get(c.page), "err");
  EXPECT_EQ(Set(c.page, "{}"), 0);  // after a failed get: nothing read to send back
  GetJson(c.page);
  // Unparsable, non-object or wrongly typed input is refused even after a good get.
  for (const char* text : {"null\n", "null", "{\"a\":", "[]", "7", c.wrongType}) {
    EXPECT_EQ(Set(c.page, text), 0) << text;
  }
  // None of the refused sets reached the device.
  EXPECT_EQ(SetCount(static_cast<int>(c.page)), 0u);
  DaDedTestFailParam(static_cast<int>(c.page), 1);
  EXPECT_EQ(Set(c.page, "{}"), 0);  // a failed send answers 0
  // With no failure armed, an empty object is accepted once a get has succeeded.
  EXPECT_EQ(Set(c.page, "{}"), 1);
}

INSTANTIATE_TEST_SUITE_P(Pages, BlockRefusalTest, ::testing::Range(0, 4));

// ---- DDNS ----

Rec DdnsRecord() {
  // The 176-byte DDNS record. DDNSID fills all 12 bytes at 120 with no terminator, and the bytes
  // at 118 and 172 are reserved.
  return Rec(176)
      .Text(4, "cam.example.org")
      .Text(40, "acct")
      .Text(76, "ddnspw")
      .U32(112, 3)
      .U8(116, 5)
      .U8(117, 1)
      .U8(118, 0x77)
      .U8(119, 1)
      .Text(120, "ID12345678AB")
      .Text(132, "p2p-key")
      .U32(168, 0x80000001u)
      .U8(172, 0x66);
}

class DdnsPageTest : public NetPageTest {
 protected:
  void SetUp() override {
    NetPageTest::SetUp();
    TypeRecords t;
    t.block = DdnsRecord();
    StartDevice({{512, t}});
  }
};

TEST_F(DdnsPageTest, GoldenRecordBothWays) {
  // "DDNSID" fills its 12 bytes: read no further than the field.
  EXPECT_EQ(GetJson(512), Parse(R"({"HostName":"cam.example.org","UserName":"acct",
      "UserPW":"ddnspw","DDNSUseFlag":3,"ServerAddr":5,"UseDDNS":1,"c112UseLoginFlag":1,
      "DDNSID":"ID12345678AB","P2pKeyID":"p2p-key","extendDDNS":2147483649})"));
  // ServerAddr 300 keeps its low byte 44 (300 - 256). DDNSID is cut to its 12 bytes. P2pKeyID,
  // DDNSUseFlag and extendDDNS are get-only, so their stored values are sent rather than the given
  // ones.
  ASSERT_EQ(Set(512, R"({"UserName":"a2","UserPW":"p2","ServerAddr":300,"UseDDNS":0,
      "c112UseLoginFlag":0,"DDNSID":"ABCDEFGHIJKLMNOPQRST","P2pKeyID":"changed",
      "DDNSUseFlag":9,"extendDDNS":9})"),
            1);
  const Bytes sent = LastSet(512).block;
  const Bytes expected = Rec(176)
                             .Text(40, "a2")
                             .Text(76, "p2")
                             .U32(112, 3)
                             .U8(116, 44)
                             .U8(118, 0x77)
                             .Text(120, "ABCDEFGHIJKL")
                             .Text(132, "p2p-key")
                             .U32(168, 0x80000001u)
                             .U8(172, 0x66);
  EXPECT_EQ(sent, expected);  // left-out "HostName" is empty; get-only fields stay
  // The cut DDNSID is what a later get shows.
  EXPECT_EQ(GetJson(512)["DDNSID"].asString(), "ABCDEFGHIJKL");
}

// ---- e-mail ----

struct EmailLayout {
  uint32_t page;
  uint32_t size;
  uint32_t text;  // text field size
  // Byte offsets of the text fields and of the 4-byte port; the switch bytes follow the port at
  // port + 4 to port + 7.
  uint32_t smtp, send, sendPw, recv0, recv1, recv2, port, user;
  uint32_t reservedAt;  // a reserved byte that must go back as it came
};

// Old layout, 36-byte texts; here the reserved byte 227 is port + 7.
constexpr EmailLayout kOld{514, 264, 36, 4, 40, 76, 112, 148, 184, 220, 228, 227};
// New layout, 128-byte texts, with its reserved byte at 5 before the first text.
constexpr EmailLayout kNew{813, 912, 128, 8, 136, 264, 392, 520, 648, 776, 784, 5};

Rec EmailRecord(const EmailLayout& l) {
  Rec r(l.size);
  r.Text(l.smtp, "smtp.example.org").Text(l.send, "cam@example.org").Text(l.sendPw, "mailpw");
  r.Text(l.recv0, "a@example.org").Text(l.recv1, "b@example.org").Text(l.recv2, "c@example.org");
  // After the port come EmailSwitch, SSLSwitch, intervaltime and a reserved 0x42.
  r.U32(l.port, 465).U8(l.port + 4, 1).U8(l.port + 5, 1).U8(l.port + 6, 30).U8(l.port + 7, 0x42);
  r.Text(l.user, "cam").U8(l.reservedAt, 0x42);
  return r;
}

class EmailPageTest : public NetPageTest, public ::testing::WithParamInterface<EmailLayout> {
 protected:
  void SetUp() override {
    NetPageTest::SetUp();
    TypeRecords t;
    t.block = EmailRecord(GetParam());
    StartDevice({{static_cast<int>(GetParam().page), t}});
  }
};

TEST_P(EmailPageTest, GoldenRecordBothWays) {
  const EmailLayout& l = GetParam();
  EXPECT_EQ(GetJson(l.page), Parse(R"({"SMTP":"smtp.example.org","SendEmail":"cam@example.org",
      "SendEmailPW":"mailpw","RecvEmail_0":"a@example.org","RecvEmail_1":"b@example.org",
      "RecvEmail_2":"c@example.org","Port":465,"EmailSwitch":1,"SSLSwitch":1,
      "intervaltime":30,"username":"cam"})"));
  // Sending back exactly what the get showed rebuilds the record byte for byte, reserved bytes
  // included.
  ASSERT_EQ(Set(l.page, Compact(GetJson(l.page))), 1);
  EXPECT_EQ(LastSet(static_cast<int>(l.page)).block, Bytes(EmailRecord(l)));
}

TEST_P(EmailPageTest, TextsAreCutAtTheirFieldAndLeftOutKeysClear) {
  const EmailLayout& l = GetParam();
  Json::Value all = GetJson(l.page);
  const std::string smtp = Repeat('s', 40);
  all["SMTP"] = smtp;
  // 300 does not fit the 1-byte intervaltime and keeps its low byte 44.
  all["intervaltime"] = 300;
  all.removeMember("RecvEmail_2");
  ASSERT_EQ(Set(l.page, Compact(all)), 1);
  const Bytes sent = LastSet(static_cast<int>(l.page)).block;
  EXPECT_EQ(sent[l.port + 6], 44);
  EXPECT_EQ(Slice(sent, l.recv2, l.text), std::string(l.text, '\0'));
  EXPECT_EQ(sent[l.reservedAt], 0x42);
  EXPECT_EQ(sent[l.port + 7], 0x42);
  // 40 on the new layout; 36 on the old one, where the text is cut to its field.
  const size_t kept = std::min<size_t>(40, l.text);
  EXPECT_EQ(Slice(sent, l.smtp, kept), smtp.substr(0, kept));
  if (l.text > 40) {
    EXPECT_EQ(sent[l.smtp + 40], 0);
  } else {
    EXPECT_EQ(Slice(sent, l.send, 3), "cam");  // the next field is untouched
  }
  EXPECT_EQ(GetJson(l.page)["SMTP"].asString(), smtp.substr(0, kept));
}

// Names each instance by its page, as Page514 and Page813.
INSTANTIATE_TEST_SUITE_P(Records, EmailPageTest, ::testing::Values(kOld, kNew),
                         [](const auto& info) { return "Page" + std::to_string(info.param.page); });

}  // namespace
}  // namespace net_test
