// Automatic maintenance (525) and the factory restore (521).
#include <gtest/gtest.h>

#include <string>

#include "platform/daded/DaDedTestControl.h"
#include "tests/params/system/net_page_fixture.h"

namespace net_test {
namespace {

constexpr uint32_t kMaintain = 525;
constexpr uint32_t kRestore = 521;

Rec MaintainRecord() {
  return Rec(400)
      .U8(4, 3)
      .U8(5, 30)
      .U8(6, 0)
      .U8(7, 0x5A)
      .U8(8, 1)
      .U8(9, 2)
      .U8(10, 7)
      .U8(11, 1)
      .U8(12, 0x7F)
      .U8(13, 1)
      .U8(14, 2)
      .U8(15, 0x5B)
      .Text(16, "admin")
      .Text(48, "operator")
      .Text(208, Repeat('u', 32))
      .Fill(240, 32, 0x5C)
      .U8(272, 2)
      .Fill(273, 127, 0x5D);
}

class MaintainPageTest : public NetPageTest {
 protected:
  void SetUp() override {
    NetPageTest::SetUp();
    TypeRecords t;
    t.block = MaintainRecord();
    t.defaultBlock = Rec(400).U8(8, 0).U8(272, 1);
    StartDevice({{static_cast<int>(kMaintain), t}});
  }
};

TEST_F(MaintainPageTest, GoldenRecordBothWays) {
  // A name filling its 32 bytes is read no further than its field.
  EXPECT_EQ(GetJson(kMaintain), Parse(R"({"time_0":3,"time_1":30,"time_2":0,"automaintain":1,
      "maintainperiod1":2,"maintainperiod2":7,"defaultuserid":1,"EnabledUserList":127,
      "EnableUser":1,"TimeFormat":2,"IRLed":2,"UserName_0":"admin","UserName_1":"operator",
      "UserName_2":"","UserName_3":"","UserName_4":"","UserName_5":"",
      "UserName_6":")" + Repeat('u', 32) +
                                      R"("})"));
  ASSERT_EQ(Set(kMaintain, R"({"time_0":4,"time_1":15,"time_2":1,"automaintain":0,
      "maintainperiod1":257,"maintainperiod2":-1,"defaultuserid":2,"IRLed":0,
      "EnabledUserList":0,"EnableUser":0,"TimeFormat":0,"UserName_0":"x"})"),
            1);
  const Bytes expected = Rec(400)
                             .U8(4, 4)
                             .U8(5, 15)
                             .U8(6, 1)
                             .U8(7, 0x5A)
                             .U8(8, 0)
                             .U8(9, 1)
                             .U8(10, 255)
                             .U8(11, 2)
                             .U8(12, 0x7F)
                             .U8(13, 1)
                             .U8(14, 2)
                             .U8(15, 0x5B)
                             .Text(16, "admin")
                             .Text(48, "operator")
                             .Text(208, Repeat('u', 32))
                             .Fill(240, 32, 0x5C)
                             .U8(272, 0)
                             .Fill(273, 127, 0x5D);
  EXPECT_EQ(LastSet(static_cast<int>(kMaintain)).block, expected);
  EXPECT_EQ(StoredBlock(static_cast<int>(kMaintain)), expected);
}

TEST_F(MaintainPageTest, AbsentKeysWriteZero) {
  GetJson(kMaintain);
  ASSERT_EQ(Set(kMaintain, R"({"automaintain":1})"), 1);
  const Bytes sent = LastSet(static_cast<int>(kMaintain)).block;
  for (size_t at : {4u, 5u, 6u, 9u, 10u, 11u, 272u}) EXPECT_EQ(sent[at], 0) << at;
  EXPECT_EQ(sent[8], 1);
  EXPECT_EQ(sent[13], 1);  // read-only: kept
  EXPECT_EQ(Slice(sent, 16, 5), "admin");
}

TEST_F(MaintainPageTest, DefaultsAreReadWithoutChangingTheDevice) {
  EXPECT_EQ(GetJson(kMaintain, 1200)["IRLed"].asInt(), 1);
  EXPECT_EQ(SetCount(static_cast<int>(kMaintain)), 0u);
  EXPECT_EQ(GetJson(kMaintain)["IRLed"].asInt(), 2);
}

TEST_F(MaintainPageTest, RefusedSetsSendNothing) {
  EXPECT_EQ(Set(kMaintain, "{}"), 0);  // before the first get
  DaDedTestFailParam(static_cast<int>(kMaintain), 1);
  EXPECT_EQ(Get(kMaintain), "err");
  EXPECT_EQ(Set(kMaintain, "{}"), 0);
  GetJson(kMaintain);
  for (const char* text : {"null\n", "null", "{", "[1]", "\"x\"", R"({"IRLed":"1"})",
                           R"({"time_0":[1]})", R"({"automaintain":2147483648})"}) {
    EXPECT_EQ(Set(kMaintain, text), 0) << text;
  }
  EXPECT_EQ(SetCount(static_cast<int>(kMaintain)), 0u);
  DaDedTestFailParam(static_cast<int>(kMaintain), 1);
  EXPECT_EQ(Set(kMaintain, "{}"), 0);  // a failed send answers 0
}

class RestorePageTest : public NetPageTest {
 protected:
  void SetUp() override {
    NetPageTest::SetUp();
    StartDevice({});
  }
};

TEST_F(RestorePageTest, OnlyTheNamedFlagsAreSent) {
  struct Case {
    const char* text;
    Bytes expected;
  };
  const Case cases[] = {
      {R"({"NetworkSet_flag":1})", Rec(24).U8(6, 1)},
      {"{}", Rec(24)},
      {R"({"DisplaySet_flag":1,"RecordSet_flag":2,"NetworkSet_flag":3,"AlarmSet_flag":4,
          "DeviceSet_flag":5,"SystemSet_flag":6,"AdvanceSet_flag":7,"IntelligentSet_flag":8,
          "Pairing_flag":9,"Other":1})",
       Rec(24).U8(4, 1).U8(5, 2).U8(6, 3).U8(7, 4).U8(8, 5).U8(9, 6).U8(10, 7).U8(11, 8).U8(12, 9)},
      {R"({"SystemSet_flag":256,"Pairing_flag":true})", Rec(24).U8(12, 1)},
      {R"({"AlarmSet_flag":1})", Rec(24).U8(7, 1)},  // the earlier flags are not kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(Set(kRestore, c.text), 1);
    EXPECT_EQ(LastSet(static_cast<int>(kRestore)).block, c.expected);
  }
  EXPECT_EQ(Get(kRestore), "err");  // set only
}

TEST_F(RestorePageTest, RefusedSetsSendNothing) {
  for (const char* text : {"null\n", "null", "{", "[]", "1", R"({"RecordSet_flag":"1"})",
                           R"({"Pairing_flag":{}})", R"({"DeviceSet_flag":-2147483649})"}) {
    EXPECT_EQ(Set(kRestore, text), 0) << text;
  }
  EXPECT_EQ(SetCount(static_cast<int>(kRestore)), 0u);
  DaDedTestFailParam(static_cast<int>(kRestore), 1);
  EXPECT_EQ(Set(kRestore, "{}"), 0);
}

}  // namespace
}  // namespace net_test
