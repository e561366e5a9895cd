// The user page (505): a 48-byte block and one 272-byte record per user.
#include <gtest/gtest.h>

#include <string>

#include "platform/daded/DaDedTestControl.h"
#include "tests/params/system/net_page_fixture.h"

namespace net_test {
namespace user_page {
namespace {

constexpr uint32_t kPage = 505;

// The 0x33 fill lets the tests see that the page block goes back unchanged.
Rec Block() { return Rec(48).Fill(4, 44, 0x33); }

// Offsets match the JSON that the golden test reads. Offsets 8 and 16 hold the 8-byte Password and
// Password2, and 24 the 10-byte UserName. Bytes 34 to 36 hold HaveSwitch, HaveUser and UserStatus,
// and 40 to 56 five 32-bit rights and channel words. Bytes 60 to 63 are the four User flags, and
// bit 0x10 of byte 64 is UserRtsp. Offset 80 holds the 32-byte c32Password, 112 the 32-byte
// UserName2, and 144, 176, 208 and 240 the four eight-word _EX arrays.
Rec User(const std::string& name, const std::string& longPassword) {
  return Rec(272)
      .Fill(4, 4, 0x44)
      .Text(8, "pw")
      .Text(16, "pw2")
      .Text(24, name)
      .U8(34, 1)
      .U8(35, 1)
      .U8(36, 2)
      .Fill(37, 3, 0x55)
      .U32(40, 0x0F0F)
      .U32(44, 3)
      .U32(48, 5)
      .U32(52, 6)
      .U32(56, 7)
      .U8(60, 1)
      .U8(61, 2)
      .U8(62, 3)
      .U8(63, 4)
      .U8(64, 0x10 | 0x81)
      .Fill(65, 15, 0x66)
      .Text(80, longPassword)
      .Text(112, name + "-long")
      .U32(144, 1)
      .U32(176 + 4, 2)
      .U32(208 + 28, 3)
      .U32(240, 0xFFFFFFFFu);
}

class UserPageTest : public NetPageTest {
 protected:
  // The device has three users, so the arrays the tests send have three elements; an array with a
  // fourth is refused.
  void SetUp() override {
    NetPageTest::SetUp();
    TypeRecords t;
    t.block = Block();
    t.items = {User("admin", "secretA"), User("guest", ""), User("op", "secretC")};
    StartDevice({{505, t}});
  }
  // Sends the array as compact JSON text.
  int SetJson(const Json::Value& array) { return Set(kPage, Compact(array)); }
  // Reads with 900 and a parameter, the form whose nClient value turns password masking on or off
  // for later reads.
  std::string GetByJson(const std::string& param) { return Get(kPage, 900, param); }
};

// Builds an eight-element _EX array in which words 0, 1 and 7 take the given values and the rest
// are 0.
Json::Value ExArray(uint32_t w0, uint32_t w1 = 0, uint32_t w7 = 0) {
  Json::Value a(Json::arrayValue);
  for (int k = 0; k < 8; ++k) {
    Json::Value item(Json::objectValue);
    const uint32_t w = k == 0 ? w0 : k == 1 ? w1 : k == 7 ? w7 : 0;
    // As the parser types it: ints where they fit.
    item["item"] = w <= 0x7FFFFFFFu ? Json::Value(static_cast<int>(w)) : Json::Value(w);
    a.append(item);
  }
  return a;
}

TEST_F(UserPageTest, GoldenRecordBothWays) {
  const Json::Value all = GetJson(kPage);
  ASSERT_EQ(all.size(), 3u);
  Json::Value expected = Parse(R"({"ch":1,"Password":"pw","Password2":"pw2","c32Password":"",
      "UserName":"guest","UserName2":"guest-long","HaveSwitch":1,"HaveUser":1,"UserStatus":2,
      "UserSetRight":3855,"PreviewChannel":3,"PlayBackChannel":5,"BackupChannel":6,
      "PtzControlChannel":7,"UserPreview":1,"UserPlayBack":2,"UserBackup":3,"UserPtzControl":4,
      "UserRtsp":1})");
  expected["PreviewChannel_EX"] = ExArray(1);
  expected["PlayBackChannel_EX"] = ExArray(0, 2);
  expected["BackupChannel_EX"] = ExArray(0, 0, 3);
  expected["PtzControlChannel_EX"] = ExArray(0xFFFFFFFFu);
  // The compact text of the element goes into the failure message.
  EXPECT_EQ(all[1], expected) << Compact(all[1]);
  EXPECT_EQ(all[0]["c32Password"].asString(), "secretA");

  Json::Value edit = all;
  // HaveSwitch 257 keeps only its low byte, 1. UserStatus 9 is not written, and the byte stays 2.
  edit[1] = Parse(R"({"Password":"n1","Password2":"n2","c32Password":"newlong","UserName":"g2",
      "UserName2":"g2-long","HaveSwitch":257,"HaveUser":0,"UserStatus":9,"UserSetRight":1,
      "PreviewChannel":2,"PlayBackChannel":4,"BackupChannel":8,"PtzControlChannel":16,
      "UserPreview":0,"UserPlayBack":1,"UserBackup":0,"UserPtzControl":1,"UserRtsp":2})");
  edit[1]["PreviewChannel_EX"] = ExArray(7, 0, 9);
  // -1 wraps to 0xFFFFFFFF, and 4294967297.5 loses its fraction and wraps to 1. The six missing
  // elements write 0.
  edit[1]["PlayBackChannel_EX"] = Parse(R"([{"item":-1},{"item":4294967297.5}])");
  edit[1]["BackupChannel_EX"] = ExArray(0);
  edit[1]["PtzControlChannel_EX"] = ExArray(0);
  ASSERT_EQ(SetJson(edit), 1);
  const SetRecords sent = LastSet(505);
  EXPECT_EQ(sent.block, Bytes(Block()));
  ASSERT_EQ(sent.items.size(), 3u);
  // The first user's record goes back unchanged.
  EXPECT_EQ(sent.items[0], Bytes(User("admin", "secretA")));
  // UserStatus and every reserved byte stay; RTSP bit 0 of 2 is clear, the
  // other flag bits stay.
  const Bytes user1 = Rec(272)
                          .Fill(4, 4, 0x44)
                          .Text(8, "n1")
                          .Text(16, "n2")
                          .Text(24, "g2")
                          .U8(34, 1)
                          .U8(35, 0)
                          .U8(36, 2)
                          .Fill(37, 3, 0x55)
                          .U32(40, 1)
                          .U32(44, 2)
                          .U32(48, 4)
                          .U32(52, 8)
                          .U32(56, 16)
                          .U8(60, 0)
                          .U8(61, 1)
                          .U8(62, 0)
                          .U8(63, 1)
                          .U8(64, 0x81)
                          .Fill(65, 15, 0x66)
                          .Text(80, "newlong")
                          .Text(112, "g2-long")
                          .U32(144, 7)
                          .U32(144 + 28, 9)
                          .U32(176, 0xFFFFFFFFu)
                          .U32(180, 1);
  // Byte 64 was 0x91, and writing UserRtsp 2 leaves 0x81.
  EXPECT_EQ(sent.items[1], user1);
}

TEST_F(UserPageTest, MaskedClientSeesNoPasswordsAndCannotChangeTheShortOnes) {
  // Before any GetByJson the texts are shown as they are.
  EXPECT_EQ(GetJson(kPage)[0]["Password"].asString(), "pw");
  // nClient 165 turns masking on. Short passwords show as eight asterisks and c32Password as
  // thirteen, IsHavePsw tells whether a password exists, and bChangedPsw is 0.
  const Json::Value masked = Parse(GetByJson(R"({"nClient":165})"));
  EXPECT_EQ(masked[0]["Password"].asString(), "********");
  EXPECT_EQ(masked[0]["Password2"].asString(), "********");
  EXPECT_EQ(masked[0]["c32Password"].asString(), "*************");
  EXPECT_EQ(masked[0]["IsHavePsw"].asInt(), 1);
  EXPECT_EQ(masked[0]["bChangedPsw"].asInt(), 0);
  // guest has no long password, so it shows empty and IsHavePsw is 0.
  EXPECT_EQ(masked[1]["IsHavePsw"].asInt(), 0);
  EXPECT_EQ(masked[1]["c32Password"].asString(), "");
  // The masked form stays for later plain gets.
  EXPECT_EQ(GetJson(kPage)[2]["c32Password"].asString(), "*************");

  // An unchanged masked password goes back as stored; short ones are never
  // written for this client.
  Json::Value edit = masked;
  edit[0]["Password"] = "hacked";
  // Only an element with bChangedPsw 1 has its c32Password written from the text.
  edit[2]["bChangedPsw"] = 1;
  edit[2]["c32Password"] = "fresh";
  ASSERT_EQ(SetJson(edit), 1);
  const SetRecords sent = LastSet(505);
  // Password keeps pw, padded with zeros to its 8 bytes, and user 0's masked c32Password goes out
  // as secretA.
  EXPECT_EQ(Slice(sent.items[0], 8, 8), std::string("pw") + std::string(6, '\0'));
  EXPECT_EQ(Slice(sent.items[0], 80, 7), "secretA");
  EXPECT_EQ(Slice(sent.items[2], 80, 6), std::string("fresh") + '\0');

  EXPECT_EQ(GetByJson("null\n").find("*"), std::string::npos);  // client code 0: plain again
}

TEST_F(UserPageTest, SamePasswordCheck) {
  const Json::Value all = GetJson(kPage);
  struct Case {
    const char* name;
    bool checkInFirst;
    bool checkInLater;
    int changed;  // element changed to "secretC"
    int expected;
  };
  // The check starts when the first element has the needCheckPswSame key, even set to false. A key
  // that appears only in a later element does not start it. So changing user 1 to user 2's stored
  // secretC is refused with 21 only in the first case.
  const Case cases[] = {
      {"changed to another's stored password", true, false, 1, 21},
      {"check key only in a later element", false, true, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GetJson(kPage);
    const uint32_t before = SetCount(505);
    Json::Value edit = all;
    if (c.checkInFirst) edit[0]["needCheckPswSame"] = false;
    if (c.checkInLater) edit[2]["needCheckPswSame"] = true;
    // Clearing every bChangedPsw leaves the one chosen element as the only changed password.
    for (Json::Value& e : edit) e["bChangedPsw"] = 0;
    edit[c.changed]["bChangedPsw"] = 1;
    edit[c.changed]["c32Password"] = "secretC";
    EXPECT_EQ(SetJson(edit), c.expected);
    // A refused set writes nothing to the device.
    EXPECT_EQ(SetCount(505), before + (c.expected == 1 ? 1u : 0u));
  }
  // Two users changed to the same new password; nothing of the cache changes.
  GetJson(kPage);
  Json::Value edit = all;
  // A value of 0 in the first element still starts the check, and two new passwords equal to each
  // other are refused.
  edit[0]["needCheckPswSame"] = 0;
  for (int i : {0, 1}) {
    edit[i]["bChangedPsw"] = 1;
    edit[i]["c32Password"] = "same";
  }
  edit[2]["bChangedPsw"] = 0;
  edit[0]["UserName"] = "changed";
  EXPECT_EQ(SetJson(edit), 21);
  EXPECT_EQ(SetJson(all), 1);  // the cache was not edited by the refused set
  // The UserName change in the refused edit never reached the cache, so admin goes out again.
  EXPECT_EQ(Slice(LastSet(505).items[0], 24, 5), "admin");
}

TEST_F(UserPageTest, FirstUserRightsAndCutTexts) {
  const Json::Value all = GetJson(kPage);
  Json::Value edit = all;
  edit[0]["UserSetRight"] = 0;
  // The checks below show the first element's rights and its null PreviewChannel_EX left as
  // stored.
  edit[0]["PreviewChannel_EX"] = Json::Value();
  edit[0]["UserName"] = "abcdefghij";    // exactly the field
  edit[1]["UserName"] = "abcdefghijkl";  // cut to 10
  edit[1].removeMember("PreviewChannel_EX");
  edit[2]["bChangedPsw"] = 0;
  edit[2]["c32Password"] = "*************";
  edit[1].removeMember("bChangedPsw");
  edit[1]["c32Password"] = Repeat('p', 40);
  ASSERT_EQ(SetJson(edit), 1);
  const SetRecords sent = LastSet(505);
  EXPECT_EQ(Le32(sent.items[0], 40), 0x0F0Fu);  // the first user's rights are never written
  // Word 144 stays 1 for the first element. The second element, whose member was removed, gets 32
  // zero bytes.
  EXPECT_EQ(Le32(sent.items[0], 144), 1u);
  EXPECT_EQ(Slice(sent.items[0], 24, 10), "abcdefghij");
  EXPECT_EQ(sent.items[0][34], 1);  // the field ends without a zero; the next byte is its own
  EXPECT_EQ(Slice(sent.items[1], 24, 10), "abcdefghij");
  EXPECT_EQ(Slice(sent.items[1], 144, 32), std::string(32, '\0'));
  // Without bChangedPsw, this plain-client set writes the 40-character password cut to its 32-byte
  // field. The masked text with bChangedPsw 0 leaves secretC in place.
  EXPECT_EQ(Slice(sent.items[1], 80, 32), Repeat('p', 32));
  EXPECT_EQ(Slice(sent.items[2], 80, 7), "secretC");
  const Json::Value again = GetJson(kPage);
  EXPECT_EQ(again[0]["UserName"].asString(), "abcdefghij");
  EXPECT_EQ(again[1]["c32Password"].asString(), Repeat('p', 32));
}

TEST_F(UserPageTest, RefusedSetsSendNothing) {
  EXPECT_EQ(Set(kPage, R"([{"UserName":"x"}])"), 0);  // before any get
  GetJson(kPage);
  // The refused texts are bodies that are not arrays, an empty array, more elements than users,
  // mismatched types, a negative HaveUser and an element that is not an object.
  for (const char* text :
       {"null\n", "null", "[", "[]", "{}", R"([{},{},{},{}])", R"([{"UserName":["x"]}])",
        R"([{"HaveUser":-1}])", R"([{},{"PreviewChannel":"1"}])",
        R"([{},{"PlayBackChannel_EX":5}])", R"([{"bChangedPsw":"1"}])", R"([5])",
        R"([{"needCheckPswSame":1,"bChangedPsw":1,"c32Password":{}}])"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Set(kPage, text), 0);
  }
  EXPECT_EQ(SetCount(505), 0u);
  // GetByJson refuses a parameter that is not an object, an nClient given as a string, and broken
  // JSON.
  EXPECT_EQ(GetByJson("[1]"), "err");
  EXPECT_EQ(GetByJson(R"({"nClient":"165"})"), "err");
  EXPECT_EQ(GetByJson("{"), "err");
}

TEST_F(UserPageTest, PasswordChangeFromPlainText) {
  // RunSetResult with 800 sets all three password fields of the first user to the plain text, with
  // no get before it. The other users go out unchanged.
  ASSERT_EQ(manager->RunSetResult(kPage, 800, "newpass"), 1);
  SetRecords sent = LastSet(505);
  ASSERT_EQ(sent.items.size(), 3u);
  EXPECT_EQ(Slice(sent.items[0], 8, 8), std::string("newpass") + '\0');
  EXPECT_EQ(Slice(sent.items[0], 16, 8), std::string("newpass") + '\0');
  EXPECT_EQ(Slice(sent.items[0], 80, 8), std::string("newpass") + '\0');
  EXPECT_EQ(sent.items[1], Bytes(User("guest", "")));

  // An empty text zeroes all three fields.
  ASSERT_EQ(manager->RunSetResult(kPage, 800, ""), 1);
  sent = LastSet(505);
  EXPECT_EQ(Slice(sent.items[0], 8, 16), std::string(16, '\0'));
  EXPECT_EQ(Slice(sent.items[0], 80, 32), std::string(32, '\0'));

  // With the page's get failing, the password change fails too.
  DaDedTestFailParam(505, 1);
  EXPECT_EQ(manager->RunSetResult(kPage, 800, "x"), 0);
  EXPECT_EQ(Set(kPage, "[{}]"), 0);  // the failed get left no users to edit
}

}  // namespace
}  // namespace user_page
}  // namespace net_test
