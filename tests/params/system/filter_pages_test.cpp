// The address filter pages: IPFilter (547) and NetFilter (809).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/daded/DaDedTestControl.h"
#include "tests/params/system/net_page_fixture.h"

namespace net_test {
namespace {

// ---- IPFilter ----

Rec Entry(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t enable) {
  return Rec(16)
      .U32(4, 0xA5A5A5A5u)
      .U8(8, a)
      .U8(9, b)
      .U8(10, c)
      .U8(11, d)
      .U8(12, enable)
      .U8(13, 0x3C);
}

// `used` entries with addresses, then free ones, 16 in all.
std::vector<Bytes> Entries(int used) {
  std::vector<Bytes> out;
  for (int i = 0; i < 16; ++i) {
    out.push_back(i < used ? Entry(10, 0, 0, static_cast<uint8_t>(i + 1), i % 2)
                           : Entry(0, 9, 9, 9, 1));
  }
  return out;
}

class IpFilterPageTest : public NetPageTest {
 protected:
  void Start(int used) {
    TypeRecords t;
    t.block = Rec(8).U8(4, 1).U8(5, 0xEE);
    t.items = Entries(used);
    StartDevice({{547, t}});
  }
};

TEST_F(IpFilterPageTest, ListsTheEntriesBeforeTheFirstFreeOne) {
  Start(3);
  EXPECT_EQ(GetJson(547), Parse(R"({"Count":3,"FilterSwitch":1,"IpInfo":[
      {"IPAddr_0":10,"IPAddr_1":0,"IPAddr_2":0,"IPAddr_3":1,"Enable":0},
      {"IPAddr_0":10,"IPAddr_1":0,"IPAddr_2":0,"IPAddr_3":2,"Enable":1},
      {"IPAddr_0":10,"IPAddr_1":0,"IPAddr_2":0,"IPAddr_3":3,"Enable":0}]})"));
}

TEST_F(IpFilterPageTest, AFullListShowsEveryEntrySoARoundTripKeepsThemAll) {
  Start(16);
  const Json::Value object = GetJson(547);
  EXPECT_EQ(object["Count"].asInt(), 16);
  ASSERT_EQ(object["IpInfo"].size(), 16u);
  ASSERT_EQ(Set(547, Compact(object)), 1);
  EXPECT_EQ(LastSet(547).items, Entries(16));
}

TEST_F(IpFilterPageTest, ShorterListFreesTheEntriesBeyondIt) {
  Start(5);
  ASSERT_EQ(Set(547, "{}"), 0);  // no entries before a get
  GetJson(547);
  ASSERT_EQ(Set(547, R"({"FilterSwitch":258,"IpInfo":[
      {"IPAddr_0":192,"IPAddr_1":168,"IPAddr_2":1,"IPAddr_3":300,"Enable":1},null]})"),
            1);
  const SetRecords sent = LastSet(547);
  EXPECT_EQ(sent.block, Bytes(Rec(8).U8(4, 2).U8(5, 0xEE)));
  ASSERT_EQ(sent.items.size(), 16u);
  EXPECT_EQ(sent.items[0], Bytes(Entry(192, 168, 1, 44, 1)));
  EXPECT_EQ(sent.items[1], Bytes(Entry(0, 0, 0, 0, 0)));
  for (size_t i = 2; i < 16; ++i) {
    Bytes expected = Entries(5)[i];
    expected[8] = 0;  // freed; the other bytes stay
    EXPECT_EQ(sent.items[i], expected) << i;
  }
  GetJson(547);
  ASSERT_EQ(Set(547, R"({"FilterSwitch":0})"), 1);  // no list: every entry free
  for (const Bytes& e : LastSet(547).items) EXPECT_EQ(e[8], 0);
}

TEST_F(IpFilterPageTest, LongerListIsCutToTheDeviceList) {
  Start(2);
  Json::Value object = GetJson(547);
  Json::Value extra(Json::objectValue);
  extra["IPAddr_0"] = 1;
  for (int i = 0; i < 20; ++i) object["IpInfo"].append(extra);
  ASSERT_EQ(Set(547, Compact(object)), 1);
  const SetRecords sent = LastSet(547);
  ASSERT_EQ(sent.items.size(), 16u);
  EXPECT_EQ(sent.items[15][8], 1);
}

TEST_F(IpFilterPageTest, GetByJsonSelectsChannelsZeroToSevenForChZero) {
  Start(16);
  struct Case {
    const char* param;
    const char* answer;
  } cases[] = {{"{\"ch\":0}\n", "8"}, {"null\n", "8"}, {"{\"ch\":5}\n", "16"},
               {"null", "err"},       {"{", "err"},    {"{\"ch\":\"0\"}\n", "err"}};
  for (const Case& c : cases) {
    const std::string text = Get(547, 900, c.param);
    if (std::string(c.answer) == "err") {
      EXPECT_EQ(text, "err") << c.param;
    } else {
      EXPECT_EQ(Parse(text)["IpInfo"].size(), std::stoul(c.answer)) << c.param;
    }
  }
}

TEST_F(IpFilterPageTest, RefusedSetsSendNothing) {
  Start(4);
  GetJson(547);
  for (const char* text : {"null\n", "null", "[1]", R"({"IpInfo":{}})", R"({"IpInfo":[1]})",
                           R"({"IpInfo":[{"Enable":"1"}]})", R"({"FilterSwitch":[0]})",
                           R"({"IpInfo":[{"IPAddr_0":1e10}]})"}) {
    EXPECT_EQ(Set(547, text), 0) << text;
  }
  EXPECT_EQ(SetCount(547), 0u);
  ASSERT_EQ(Set(547, Compact(GetJson(547))), 1);
  EXPECT_EQ(LastSet(547).items, Entries(4));
  DaDedTestFailParam(547, 1);
  EXPECT_EQ(Get(547), "err");
  EXPECT_EQ(Set(547, "{}"), 0);  // the failed get left no entries
}

// ---- NetFilter ----

Rec NetFilterRecord(int32_t rows) {
  Rec r(304);
  r.U32(4, static_cast<uint32_t>(rows));
  for (uint8_t row = 0; row < 16; ++row) {
    for (uint8_t i = 0; i < 16; ++i) r.U8(8 + row * 16 + i, static_cast<uint8_t>(row * 16 + i));
    r.U8(264 + row, static_cast<uint8_t>(row % 3));
  }
  return r.U8(280, 1).U8(281, 2).U8(290, 0x71);
}

class NetFilterPageTest : public NetPageTest {
 protected:
  void Start(int32_t rows) {
    TypeRecords t;
    t.block = NetFilterRecord(rows);
    t.defaultBlock = Rec(304);
    StartDevice({{809, t}});
  }
};

TEST_F(NetFilterPageTest, GoldenRecordBothWays) {
  Start(2);
  EXPECT_EQ(GetJson(809), Parse(R"({"FilterEnable":1,"FilterMode":2,"RowNum":2,"RowsData":[
      {"Type":0,"AddressArr":[0,1,2,3,4,5,6,7]},{"Type":1,"AddressArr":[16,17,18,19,20,21,22,23]}]})"));
  EXPECT_EQ(GetJson(809, 1200), GetJson(809));  // never the factory defaults
  ASSERT_EQ(Set(809, R"({"FilterEnable":0,"FilterMode":257,"RowNum":9,"RowsData":[
      {"Type":7,"AddressArr":[9,8,7,6,5,4,3,2,1,0]},{"Type":2,"AddressArr":[1]},{}]})"),
            1);
  Bytes expected = NetFilterRecord(3);
  for (size_t i = 0; i < 8; ++i) expected[8 + i] = static_cast<uint8_t>(9 - i);
  for (size_t i = 0; i < 8; ++i) expected[24 + i] = i == 0 ? 1 : 0;
  for (size_t i = 0; i < 8; ++i) expected[40 + i] = 0;
  expected[264] = 7;
  expected[265] = 2;
  expected[266] = 0;
  expected[280] = 0;
  expected[281] = 1;
  EXPECT_EQ(LastSet(809).block, expected);
}

TEST_F(NetFilterPageTest, RowCountBeyondTheRecordListsSixteenRows) {
  Start(20);
  const Json::Value object = GetJson(809);
  EXPECT_EQ(object["RowNum"].asInt(), 20);
  EXPECT_EQ(object["RowsData"].size(), 16u);
}

TEST_F(NetFilterPageTest, EmptyRowsStoreNoRowsAndKeepTheRowBytes) {
  Start(4);
  GetJson(809);
  ASSERT_EQ(Set(809, R"({"FilterEnable":1,"FilterMode":2,"RowsData":[]})"), 1);
  EXPECT_EQ(LastSet(809).block, Bytes(NetFilterRecord(0)));
  const Json::Value object = GetJson(809);
  EXPECT_EQ(object["RowNum"].asInt(), 0);
  EXPECT_TRUE(object["RowsData"].isArray());
  EXPECT_EQ(object["RowsData"].size(), 0u);
}

TEST_F(NetFilterPageTest, RefusedSetsSendNothing) {
  Start(1);
  EXPECT_EQ(Set(809, "{}"), 0);
  GetJson(809);
  Json::Value tooMany(Json::objectValue);
  for (int i = 0; i < 17; ++i) tooMany["RowsData"].append(Json::Value(Json::objectValue));
  const std::string refused[] = {"null\n",
                                 "null",
                                 Compact(tooMany),
                                 R"({"RowsData":{}})",
                                 R"({"RowsData":[5]})",
                                 R"({"RowsData":[{"Type":-1}]})",
                                 R"({"RowsData":[{"AddressArr":7}]})",
                                 R"({"RowsData":[{"AddressArr":["1"]}]})",
                                 R"({"FilterEnable":-1})"};
  for (const std::string& text : refused) EXPECT_EQ(Set(809, text), 0) << text;
  EXPECT_EQ(SetCount(809), 0u);
}

}  // namespace
}  // namespace net_test
