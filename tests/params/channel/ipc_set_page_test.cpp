// The IP channel page (530): the list, bind, edit, unbind and re-address sets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/daded/DaDedTestControl.h"
#include "tests/params/channel/ipc_test_fixture.h"

namespace ipc_test {
namespace {

// Reads a text field of at most width bytes, stopping at the first NUL; a field filled to its
// width has no NUL and yields all width bytes.
std::string TextAt(const Bytes& r, size_t at, size_t width) {
  const auto* p = reinterpret_cast<const char*>(r.data() + at);
  return std::string(p, strnlen(p, width));
}

// Four consecutive bytes from at, such as the mask at 284.
Octets OctetsAt(const Bytes& r, size_t at) { return {r[at], r[at + 1], r[at + 2], r[at + 3]}; }

// Every field of the list set to a value of its own.
Rec GoldenRecord() {
  Rec r = ChannelRecord(0, {10, 1, 2, 3}, 8080, 1);
  // Traced against the expected list: 16 UserName, 52 UserPW, 88 ChnNo, 89 Protocol, 91 ChnMax, 93
  // Version, 94 switchmode.
  r.Text(16, "admin").Text(52, "pw").U8(88, 2).U8(89, 3).U8(91, 4).U8(92, 1).U8(93, 5).U8(94, 6);
  // Word 96 is u64devType_Low, reported signed, so 0x80000001 reads -2147483647; word 100 is
  // u64devType_High.
  r.U32(96, 0x80000001u).U32(100, 7).Text(104, "aa:bb").Text(140, "Cam").Text(176, "IPC");
  r.Text(212, "Ky").Text(248, "V1").U8(284, 255).U8(285, 255).Text(288, "Alias").U8(324, 2);
  // Bytes 392..395 are GateWay, 396 and 400 the two DNS addresses filled with 8 and 1, and word
  // 404 is IEport.
  r.U8(392, 10).U8(393, 1).U8(395, 1).Fill(396, 4, 8).Fill(400, 4, 1).U32(404, 81);
  // 410 holds P2pUID and 442 poeflag; the eight bytes at 448 show under no key of the list.
  r.Text(410, "P2P").U8(442, 1).Fill(448, 8, 9);
  return r;
}

TEST_F(IpcPageTest, ListShowsEveryKeyOfEachChannel) {
  Start({GoldenRecord(), ChannelRecord(1)});
  const Json::Value list = Parse(List());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(Compact(list[0]), Compact(Parse(R"({"AliasPos":2,"ChnMax":4,"ChnNo":2,
      "DevAlias":"Alias","DevType2":"IPC","Enable":1,"GateWay":[10,1,0,1],"IEport":81,"IP0":10,
      "IP1":1,"IP2":2,"IP3":3,"IPChnStatus":1,"IpcName":"Cam","Manufacturer":"Ky","P2pUID":"P2P",
      "Port":8080,"Protocol":3,"SoftVersion":"V1","UserName":"admin","UserPW":"pw","Version":5,
      "ch":0,"dns1":[8,8,8,8],"dns2":[1,1,1,1],"macAddr":"aa:bb","mask":"255.255.0.0",
      "poeflag":1,"sIPAddr":"10.1.2.3","switchmode":6,"u64devType_High":7,
      "u64devType_Low":-2147483647})")));
  // A record without a mask still reports the dotted text 0.0.0.0.
  EXPECT_EQ(list[1]["ch"].asInt(), 1);
  EXPECT_EQ(list[1]["mask"].asString(), "0.0.0.0");
  // The page keeps the text of its last list and answers it unchanged.
  EXPECT_EQ(Page().ListText(), List());
}

TEST_F(IpcPageTest, OnlyEnabledChannelsAreBoundAddresses) {
  Start({ChannelRecord(0, {10, 0, 0, 5}, 80, 1), ChannelRecord(1, {10, 0, 0, 6}, 80, 0),
         ChannelRecord(2), ChannelRecord(3, {10, 0, 0, 5}, 8000, 2)});
  const std::string list = List();
  EXPECT_EQ(Page().BoundAddresses(), (std::set<std::string>{"10.0.0.5:80", "10.0.0.5:8000"}));
  // The list from the cache answers the same without asking the recorder.
  DaDedTestFailParam(kChannelType, 1);
  EXPECT_EQ(Get(kPage, 1300), list);
}

TEST_F(IpcPageTest, RecorderWithoutIpChannelsListsTheEmptyArray) {
  // A four-channel recorder whose channel type lists items but holds no record.
  page_test::DeviceProfile profile(kProfile, "127.0.0.9", 9300, 4);
  profile.params[kChannelType].listItems = true;
  Connect(profile);
  EXPECT_EQ(List(), "[]\n");
  EXPECT_TRUE(Page().BoundAddresses().empty());
  // With no record there is nothing to bind into, so the bind is refused.
  EXPECT_EQ(SetJson(0, Parse(R"([{"boundchannel":0,"ip":"10.0.0.1"}])")), 0);
}

TEST_F(IpcPageTest, FailedListAnswersErrAndForgetsTheRecords) {
  Start({ChannelRecord(0, {10, 0, 0, 5}, 80, 1)});
  ASSERT_NE(List(), "err");
  DaDedTestFailParam(kChannelType, 1);
  EXPECT_EQ(List(), "err");
  EXPECT_EQ(Page().ListText(), "err");
  // The cached records are gone: get 1300 answers the empty array, and the unbind has no record to
  // send.
  EXPECT_EQ(Get(kPage, 1300), "[]\n");
  EXPECT_EQ(SetJson(2, Parse(R"([{"deleteindex":0}])")), 0);
}

TEST_F(IpcPageTest, BindSendsOnlyTheBoundRecords) {
  // Sixteen channels, with no preset records and no cameras.
  Start({}, Json::Value(), 16);
  ASSERT_NE(List(), "err");
  ASSERT_EQ(SetJson(0, Parse(R"([
      {"boundchannel":5,"ip":"192.168.1.9","port":80,"protocol":1,"username":"admin",
       "password":"pw"},
      {"boundchannel":2,"Enable":0,"ip":"cam.local","port":81,"chnmax":4,"Version":3,"mac":"m1",
       "devtype":"d","manufacturer":"mf","softversion":"sv","Netmask_0":255,"mask_0":255,
       "mask_1":255,"mask_2":128,"GateWay_0":10,"GateWay_3":1,"Dns1_0":8,"Dns1_3":8,
       "Dns2_0":1,"WebPort":8080,"switchflag":1,"portnum":2,"MulChannel":[1,2],
       "DevTypeULLlo":-1,"DevTypeULLhi":2}])")),
            1);
  // Two elements send two records, in element order: channel 5, then channel 2.
  const std::vector<Bytes> sent = LastSet(kChannelType);
  ASSERT_EQ(sent.size(), 2u);
  const Bytes& a = sent[0];
  EXPECT_EQ(Le32(a, 0), kRecordSize);
  // The record size word comes first, then the channel word 1 << 5.
  EXPECT_EQ(Le32(a, 4), 0x20u);
  EXPECT_EQ(a[90], 1);  // enabled when "Enable" is not given
  EXPECT_EQ(TextAt(a, 328, 64), "192.168.1.9");
  EXPECT_EQ(Le32(a, 12), 80u);
  // Protocol 1 goes to byte 89; the port is word 12.
  EXPECT_EQ(a[89], 1);
  EXPECT_EQ(TextAt(a, 16, 36), "admin");
  EXPECT_EQ(TextAt(a, 52, 36), "pw");
  // No mask keys: the mask stays zero.
  EXPECT_EQ(OctetsAt(a, 284), (Octets{0, 0, 0, 0}));

  const Bytes& b = sent[1];
  // Channel 2's word is 1 << 2, and "Enable":0 clears byte 90.
  EXPECT_EQ(Le32(b, 4), 0x4u);
  EXPECT_EQ(b[90], 0);
  // Byte 91 takes chnmax and 93 Version; DevTypeULLlo -1 is written as the word 0xFFFFFFFF.
  EXPECT_EQ(b[91], 4);
  EXPECT_EQ(b[93], 3);
  EXPECT_EQ(Le32(b, 96), 0xFFFFFFFFu);
  EXPECT_EQ(Le32(b, 100), 2u);
  EXPECT_EQ(TextAt(b, 104, 36), "m1");
  EXPECT_EQ(TextAt(b, 176, 36), "d");
  EXPECT_EQ(TextAt(b, 212, 36), "mf");
  EXPECT_EQ(TextAt(b, 248, 36), "sv");
  EXPECT_EQ(OctetsAt(b, 284), (Octets{255, 255, 128, 0}));  // "mask_3" absent: 0
  EXPECT_EQ(OctetsAt(b, 392), (Octets{10, 0, 0, 1}));
  EXPECT_EQ(OctetsAt(b, 396), (Octets{8, 0, 0, 8}));
  EXPECT_EQ(OctetsAt(b, 400), (Octets{1, 0, 0, 0}));
  // WebPort goes to word 404, and switchflag and portnum to bytes 408 and 409.
  EXPECT_EQ(Le32(b, 404), 8080u);
  EXPECT_EQ(b[408], 1);
  EXPECT_EQ(b[409], 2);
  // MulChannel fills the eight bytes from 448, zero past its two entries.
  EXPECT_EQ(Bytes(b.begin() + 448, b.end()), (Bytes{1, 2, 0, 0, 0, 0, 0, 0}));

  // A second bind of channel 2: the keys given only with their group leave
  // the cached values; "username" is always written.
  ASSERT_EQ(SetJson(0, Parse(R"([{"boundchannel":2,"ip":"cam.local","mask_0":1,
      "DevTypeULLhi":9,"GateWay_1":7}])")),
            1);
  const Bytes again = LastSet(kChannelType).at(0);
  // A lone mask_0, GateWay_1 or DevTypeULLhi leaves the mask, the gateway and word 100 as the
  // first bind wrote them.
  EXPECT_EQ(OctetsAt(again, 284), (Octets{255, 255, 128, 0}));
  EXPECT_EQ(OctetsAt(again, 392), (Octets{10, 0, 0, 1}));
  EXPECT_EQ(Le32(again, 100), 2u);
  // chnmax, not given, keeps 4.
  EXPECT_EQ(again[91], 4);
  // Enable is not given, so byte 90 goes back to 1 though the cache held 0.
  EXPECT_EQ(again[90], 1);
  EXPECT_EQ(TextAt(again, 16, 36), "");
}

TEST_F(IpcPageTest, BindWritesTheChannelWordOfItsChannel) {
  struct Case {
    int channels;
    int channel;
    uint32_t word;
  };
  // The word is 1 << channel below 32 and 0xFFFF0000 plus the channel from 32 on: 31 gives
  // 0x80000000, 32 gives 0xFFFF0020, 39 gives 0xFFFF0027.
  for (const Case c : {Case{1, 0, 1u}, Case{16, 5, 0x20u}, Case{40, 31, 0x80000000u},
                       Case{40, 32, 0xFFFF0020u}, Case{40, 39, 0xFFFF0027u}}) {
    SCOPED_TRACE(c.channel);
    Start({}, Json::Value(), c.channels);
    ASSERT_NE(List(), "err");
    ASSERT_EQ(SetJson(0, Parse(R"([{"boundchannel":)" + std::to_string(c.channel) +
                               R"(,"ip":"10.0.0.1"}])")),
              1);
    EXPECT_EQ(Le32(LastSet(kChannelType).at(0), 4), c.word);
    // The recorder keeps it as that channel's record.
    EXPECT_EQ(TextAt(Stored().at(static_cast<size_t>(c.channel)), 328, 64), "10.0.0.1");
  }
}

TEST_F(IpcPageTest, TextsFillTheirFieldAndAreCutThere) {
  // 35 leaves a NUL in the 36-byte field, 36 fills it exactly, and 40 is cut to 36.
  for (size_t length : {35u, 36u, 40u}) {
    SCOPED_TRACE(length);
    Start({ChannelRecord(0)});
    ASSERT_NE(List(), "err");
    const std::string name = Repeat("abcdefgh", length);
    Json::Value bind = Parse(R"([{"boundchannel":0,"ip":"10.0.0.1"}])");
    bind[0]["username"] = name;
    ASSERT_EQ(SetJson(0, bind), 1);
    const Bytes sent = LastSet(kChannelType).at(0);
    // The field holds the name padded with NULs and cut to 36 bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent.data() + 16), 36),
              (name + std::string(36, '\0')).substr(0, 36));
    // The list reads back at most those 36 bytes, with no terminator needed.
    EXPECT_EQ(Parse(List())[0]["UserName"].asString(), name.substr(0, 36));
  }
}

TEST_F(IpcPageTest, EditOneWritesItsKeysAndSendsThatRecord) {
  Rec cached = ChannelRecord(1, {10, 0, 0, 6}, 80, 1);
  // Values the edit must keep or replace: the MAC, the alias, ChnNo 1, chnmax 2 and byte 93 at 7.
  cached.Text(104, "mac-old").Text(288, "Old alias").U8(88, 1).U8(91, 2).U8(93, 7);
  Start({ChannelRecord(0), cached, ChannelRecord(2)});
  ASSERT_NE(List(), "err");
  // An edit takes one object; the lowercase netmask_ keys fill the mask and ChnNo writes byte 88.
  ASSERT_EQ(SetJson(1, Parse(R"({"boundchannel":1,"devalias":"Hall","aliaspos":1,"poeflag":1,
      "ip":"10.0.0.9","netmask_0":255,"netmask_1":255,"netmask_2":255,"port":90,"protocol":2,
      "username":"u","password":"p","ChnNo":3})")),
            1);
  std::vector<Bytes> sent = LastSet(kChannelType);
  ASSERT_EQ(sent.size(), 1u);
  const Bytes& r = sent[0];
  EXPECT_EQ(Le32(r, 0), kRecordSize);
  // Channel word 1 << 1 for channel 1.
  EXPECT_EQ(Le32(r, 4), 2u);
  EXPECT_EQ(TextAt(r, 288, 36), "Hall");
  EXPECT_EQ(r[324], 1);
  EXPECT_EQ(r[442], 1);
  EXPECT_EQ(TextAt(r, 328, 64), "10.0.0.9");
  EXPECT_EQ(OctetsAt(r, 284), (Octets{255, 255, 255, 0}));
  EXPECT_EQ(Le32(r, 12), 90u);
  EXPECT_EQ(r[89], 2);
  EXPECT_EQ(r[88], 3);
  EXPECT_EQ(TextAt(r, 104, 36), "mac-old");  // "mac" not given
  EXPECT_EQ(r[91], 2);                       // "chnmax" not given
  EXPECT_EQ(r[93], 7);                       // not an edit key

  // Without "devalias" the alias is cleared.
  ASSERT_EQ(SetJson(1, Parse(R"({"boundchannel":1,"ip":"10.0.0.9"})")), 1);
  EXPECT_EQ(TextAt(LastSet(kChannelType).at(0), 288, 36), "");
}

TEST_F(IpcPageTest, UnbindSendsTheDeliveredRecordsDisabled) {
  Start({ChannelRecord(0, {10, 0, 0, 5}, 80, 1), ChannelRecord(1, {10, 0, 0, 6}, 80, 1),
         ChannelRecord(2, {10, 0, 0, 7}, 80, 1)});
  ASSERT_NE(List(), "err");
  // More indices than records: only as many elements as there are records.
  ASSERT_EQ(SetJson(2, Parse(R"([{"deleteindex":2},{"deleteindex":0},{"deleteindex":1},
      {"deleteindex":7}])")),
            1);
  // Only the first three elements are used, so index 7 is never checked; an index 9 among the
  // first elements is refused in RefusedSetsSendNothing.
  const std::vector<Bytes> sent = LastSet(kChannelType);
  ASSERT_EQ(sent.size(), 3u);
  // Records go in index order 2, 0, 1, so their channel words are 4, 1 and 2.
  const uint32_t words[] = {4, 1, 2};
  for (size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Le32(sent[i], 0), kRecordSize);
    EXPECT_EQ(Le32(sent[i], 4), words[i]);
    EXPECT_EQ(sent[i][90], 0);
  }
  EXPECT_EQ(Page().BoundAddresses().size(), 3u);  // until the next list
  ASSERT_NE(List(), "err");
  EXPECT_TRUE(Page().BoundAddresses().empty());
}

TEST_F(IpcPageTest, ReaddressBuildsItsRecordFromZeroWithoutAList) {
  Json::Value cameras(Json::arrayValue);
  cameras.append(Camera("10.0.0.5", 80));
  Start({ChannelRecord(0)}, cameras);
  ASSERT_EQ(SetJson(3, Parse(R"({"ChannelMask":3,"DevTypeULL_Low":-1,"DevTypeULL_High":2,
      "httpPort":80,"mediaPort":9000,"Protocol":1,"Version":4,"netMode":1,"DevType":"IPC",
      "Manufacturer":"Ky","DevVersion":"V2","oldIPAddr":[10,0,0,5],"ipaddr":[10,0,0,50],
      "submask":[255,255,255],"gateway":[10,0,0,1],"macaddr":"","dns1":[8,8,8,8],
      "UserName":"admin","Password":"pw"})")),
            1);
  // One 768-byte record of the re-address type.
  const std::vector<Bytes> sent = LastSet(kReaddressType);
  ASSERT_EQ(sent.size(), 1u);
  Rec expected(768);
  // Word 0 stays zero here, unlike the channel records; ChannelMask, DevTypeULL_Low,
  // DevTypeULL_High, httpPort, mediaPort and Protocol fill the words at 4..24.
  expected.U32(4, 3).U32(8, 0xFFFFFFFFu).U32(12, 2).U32(16, 80).U32(20, 9000).U32(24, 1);
  // Version and netMode are bytes 28 and 29, then DevType, Manufacturer and DevVersion are texts
  // at 60, 124 and 188.
  expected.U8(28, 4).U8(29, 1).Text(60, "IPC").Text(124, "Ky").Text(188, "V2");
  // The old address is at 252 and the new at 316; the three-octet submask fills 380..382 and
  // leaves 383 zero.
  expected.U8(252, 10).U8(255, 5).U8(316, 10).U8(319, 50).Fill(380, 3, 255);
  // Gateway at 444, dns1 at 572, user and password at 700 and 732; the empty macaddr leaves every
  // other byte zero.
  expected.U8(444, 10).U8(447, 1).Fill(572, 4, 8).Text(700, "admin").Text(732, "pw");
  // Compared as hex so a mismatch shows the bytes.
  EXPECT_EQ(page_test::Hex(sent[0]), page_test::Hex(expected.bytes()));

  // Built from zero each time: the keys left out are zero now.
  ASSERT_EQ(SetJson(3, Parse(R"({"oldIPAddr":[10,0,0,50],"ipaddr":[10,0,0,51],
      "UserName":"admin","Password":"pw"})")),
            1);
  // httpPort and dns1 were left out, so they are zero.
  EXPECT_EQ(Le32(LastSet(kReaddressType).at(0), 16), 0u);
  EXPECT_EQ(LastSet(kReaddressType).at(0)[572], 0);
}

// Sets that must answer 0 and send nothing.
TEST_F(IpcPageTest, RefusedSetsSendNothing) {
  struct Case {
    const char* name;
    std::string text;
  };
  // A valid bind element reused inside the cases, so each fails only for the reason it names.
  const std::string good = R"({"boundchannel":1,"ip":"10.0.0.1"})";
  // Each text is the whole request, type and data: types run 0..3, bind and unbind take arrays,
  // edit and re-address take objects, and four records allow channels 0..3 and at most four
  // elements.
  const Case cases[] = {
      {"not JSON", "{\"type\":0"},
      {"no Param", "null\n"},
      {"type 4", R"({"type":4,"data":[)" + good + "]}"},
      {"type -1", R"({"type":-1,"data":[)" + good + "]}"},
      {"type as text", R"({"type":"0","data":[)" + good + "]}"},
      {"bind of an object", R"({"type":0,"data":)" + good + "}"},
      {"bind of nothing", R"({"type":0,"data":[]})"},
      {"bind without data", R"({"type":0})"},
      {"bind of more elements than records",
       R"({"type":0,"data":[)" + good + "," + good + "," + good + "," + good + "," + good + "]}"},
      {"bind past the records", R"({"type":0,"data":[{"boundchannel":4,"ip":"a"}]})"},
      {"bind of channel -1", R"({"type":0,"data":[{"boundchannel":-1,"ip":"a"}]})"},
      {"bind of channel 999", R"({"type":0,"data":[{"boundchannel":999,"ip":"a"}]})"},
      {"bind channel as text", R"({"type":0,"data":[{"boundchannel":"1","ip":"a"}]})"},
      {"bind element not an object", R"({"type":0,"data":[1]})"},
      {"bind port as text", R"({"type":0,"data":[{"boundchannel":1,"port":"eighty"}]})"},
      {"bind second element bad",
       R"({"type":0,"data":[)" + good + R"(,{"boundchannel":2,"MulChannel":"x"}]})"},
      {"edit of an array", R"({"type":1,"data":[)" + good + "]}"},
      {"edit past the records", R"({"type":1,"data":{"boundchannel":4}})"},
      {"edit of channel -1", R"({"type":1,"data":{"boundchannel":-1}})"},
      {"edit alias position as array", R"({"type":1,"data":{"boundchannel":1,"aliaspos":[1]}})"},
      {"unbind of nothing", R"({"type":2,"data":[]})"},
      {"unbind of an object", R"({"type":2,"data":{"deleteindex":1}})"},
      {"unbind past the records", R"({"type":2,"data":[{"deleteindex":1},{"deleteindex":9}]})"},
      {"unbind index as text", R"({"type":2,"data":[{"deleteindex":"1"}]})"},
      {"unbind element not an object", R"({"type":2,"data":[1]})"},
      {"re-address of an array", R"({"type":3,"data":[1]})"},
      {"re-address address as text", R"({"type":3,"data":{"ipaddr":"10.0.0.2"}})"},
  };
  Start({ChannelRecord(0, {10, 0, 0, 5}, 80, 1), ChannelRecord(1), ChannelRecord(2),
         ChannelRecord(3)});
  const std::string list = List();
  ASSERT_NE(list, "err");
  // Cleared so the set count covers only these cases.
  DaDedTestClearCalls();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SetText(c.text), 0);
    EXPECT_EQ(DaDedTestCallCount("DaDedSetParam"), 0);
    // Nothing of a refused set stays in the cache.
    EXPECT_EQ(Get(kPage, 1300), list);
  }
}

// Re-addressing builds its record from zero and so needs no list; the other three types need the
// cached records.
TEST_F(IpcPageTest, SetsBeforeAnyListAreRefusedButReaddressing) {
  Json::Value cameras(Json::arrayValue);
  cameras.append(Camera("10.0.0.5", 80));
  Start({ChannelRecord(0), ChannelRecord(1)}, cameras);
  EXPECT_EQ(SetJson(0, Parse(R"([{"boundchannel":0,"ip":"10.0.0.1"}])")), 0);
  EXPECT_EQ(SetJson(1, Parse(R"({"boundchannel":0,"ip":"10.0.0.1"})")), 0);
  EXPECT_EQ(SetJson(2, Parse(R"([{"deleteindex":0}])")), 0);
  EXPECT_EQ(SetCount(kChannelType), 0u);
  EXPECT_EQ(SetJson(3, Parse(R"({"oldIPAddr":[10,0,0,5],"ipaddr":[10,0,0,6],"UserName":"admin",
      "Password":"pw"})")),
            1);
  EXPECT_EQ(LastSet(kReaddressType).size(), 1u);
}

TEST_F(IpcPageTest, RefusedSendKeepsTheChangesInTheCache) {
  Start({ChannelRecord(0), ChannelRecord(1)});
  ASSERT_NE(List(), "err");
  // The recorder refuses the next send of the channel type.
  DaDedTestFailParam(kChannelType, 1);
  EXPECT_EQ(SetJson(0, Parse(R"([{"boundchannel":1,"ip":"10.0.0.8","port":80}])")), 0);
  const Json::Value cached = Parse(Get(kPage, 1300));
  EXPECT_EQ(cached[1]["sIPAddr"].asString(), "10.0.0.8");
  EXPECT_EQ(cached[1]["Enable"].asInt(), 1);
  // The recorder never got it.
  EXPECT_EQ(Parse(List())[1]["sIPAddr"].asString(), "");
}

}  // namespace
}  // namespace ipc_test
