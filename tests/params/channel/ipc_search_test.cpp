// The camera search of the IP channel page (get 1100) and what the simulated
// recorder makes of binds and re-addressing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/daded/DaDedTestControl.h"
#include "tests/params/channel/ipc_test_fixture.h"

namespace ipc_test {
namespace {

using Addresses = std::vector<std::string>;

// Builds the camera list the simulated recorder answers to a search; an empty list still gives an
// empty array rather than null, as the first case of
// AnAddressWithoutFirstOctetAloneMeansNothingFound uses.
Json::Value Cameras(std::initializer_list<Json::Value> list) {
  Json::Value out(Json::arrayValue);
  for (const Json::Value& c : list) out.append(c);
  return out;
}

// Channel 0 bound and enabled at 10.0.0.5:80, channel 1 bound but disabled
// at 10.0.0.6:80.
std::vector<Bytes> BoundChannels() {
  // ChannelRecord takes the channel, address octets, port and enable byte; channels 2 and 3 come
  // without an address.
  return {ChannelRecord(0, {10, 0, 0, 5}, 80, 1), ChannelRecord(1, {10, 0, 0, 6}, 80, 0),
          ChannelRecord(2), ChannelRecord(3)};
}

// Kinds "NVR" and "NVR16x" are left out while "nvr" and "NV" stay, so the recorder check is
// case-sensitive and needs all three letters.
TEST_F(IpcPageTest, SearchLeavesOutBoundCamerasAndRecorders) {
  Start(BoundChannels(),
        Cameras({Camera("10.0.0.5", 80), Camera("10.0.0.5", 8000), Camera("10.0.0.6", 80),
                 Camera("10.0.0.7", 80, "NVR"), Camera("10.0.0.8", 80, "NVR16x"),
                 Camera("10.0.0.9", 80, "nvr"), Camera("10.0.0.10", 80, "NV")}));
  // Before any list nothing counts as bound.
  EXPECT_EQ(SearchAddresses(),
            (Addresses{"10.0.0.5", "10.0.0.5", "10.0.0.6", "10.0.0.9", "10.0.0.10"}));
  ASSERT_NE(List(), "err");
  // The same camera on another port, and one bound to a disabled channel,
  // are listed.
  EXPECT_EQ(SearchAddresses(), (Addresses{"10.0.0.5", "10.0.0.6", "10.0.0.9", "10.0.0.10"}));
  // The first camera left is the one at port 8000, so binding is matched on address and port
  // together.
  EXPECT_EQ(Parse(Search())[0]["port"].asUInt(), 8000u);
}

// A search answering exactly one camera whose first octet is 0 counts as nothing found; two such
// cameras are both listed, as is a single camera at 10.0.0.9.
TEST_F(IpcPageTest, AnAddressWithoutFirstOctetAloneMeansNothingFound) {
  struct Case {
    Json::Value cameras;
    Addresses listed;
  };
  const Case cases[] = {
      {Cameras({}), {}},
      {Cameras({Camera("0.1.2.3", 80)}), {}},
      {Cameras({Camera("0.1.2.3", 80), Camera("0.1.2.4", 80)}), {"0.1.2.3", "0.1.2.4"}},
      {Cameras({Camera("10.0.0.9", 80)}), {"10.0.0.9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Compact(c.cameras));
    // Each case restarts the recorder with one unbound channel and its own cameras.
    Start({ChannelRecord(0)}, c.cameras);
    EXPECT_EQ(SearchAddresses(), c.listed);
  }
}

// The answer keeps each key it copies, adds _0.._3 keys for the octets of Netmask, GateWay, Dns1
// and Dns2 beside their arrays, and drops "kind" and "name".
TEST_F(IpcPageTest, SearchResultCarriesEveryKey) {
  Json::Value camera = Parse(R"({"IPAddr":"10.0.0.9","port":8000,"WebPort":81,"kind":"IPC",
      "UserName":"admin","UserPW":"pw","Netmask":[255,255,255,0],"GateWay":[10,0,0,1],
      "Dns1":[8,8,4,4],"Dns2":[1,1,1,1],"Protocol":2,"chnmax":4,"Version":3,"switchmode":1,
      "MacAddr":"00:11","switchflag":1,"portnum":4,"DevTypeULLlo":-2,"DevTypeULLhi":3,
      "hardware":"H1","softversion":"S1","devtype":"IPC-X","manufacturer":"Ky",
      "MulChannel":[1,2,3,4,5,6,7,8],"name":"not searched"})");
  Start({ChannelRecord(0)}, Cameras({camera}));
  const Json::Value found = Parse(Search());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(Compact(found[0]), Compact(Parse(R"({"DevTypeULLhi":3,"DevTypeULLlo":-2,
      "Dns1":[8,8,4,4],"Dns1_0":8,"Dns1_1":8,"Dns1_2":4,"Dns1_3":4,"Dns2":[1,1,1,1],"Dns2_0":1,
      "Dns2_1":1,"Dns2_2":1,"Dns2_3":1,"GateWay":[10,0,0,1],"GateWay_0":10,"GateWay_1":0,
      "GateWay_2":0,"GateWay_3":1,"IPAddr":"10.0.0.9","MacAddr":"00:11",
      "MulChannel":[1,2,3,4,5,6,7,8],"Netmask":[255,255,255,0],"Netmask_0":255,"Netmask_1":255,
      "Netmask_2":255,"Netmask_3":0,"Protocol":2,"UserName":"admin","UserPW":"pw","Version":3,
      "WebPort":81,"chnmax":4,"devtype":"IPC-X","hardware":"H1","manufacturer":"Ky","port":8000,
      "portnum":4,"softversion":"S1","switchflag":1,"switchmode":1})")));
}

// The search is a temporary query of type 310 with a 4-byte input and 344-byte items, the input
// being the key checked below.
TEST_F(IpcPageTest, SearchAsksWithTheRecordersKey) {
  Start({ChannelRecord(0)}, Cameras({Camera("10.0.0.9", 80)}));
  // Cleared so the call read back is the search's own.
  DaDedTestClearCalls();
  ASSERT_NE(Search(), "err");
  DaDedTestCall call{};
  ASSERT_EQ(DaDedTestGetCall("DaDedQueryTemporaryParam", -1, &call), 1);
  DaDedTemporaryQueryRequest request;
  // The recorded call holds the request struct itself, copied out to check its fields.
  ASSERT_EQ(call.recordSize, sizeof request);
  std::memcpy(&request, call.record, sizeof request);
  EXPECT_EQ(request.type, 310u);
  EXPECT_EQ(request.inputSize, 4u);
  EXPECT_EQ(request.itemSize, 344u);
  ASSERT_EQ(call.extraCount, 1);
  uint32_t key = 0;
  // The first extra buffer is the 4-byte input the request points at.
  std::memcpy(&key, call.extra[0], 4);
  EXPECT_EQ(key, 0x0BADCAFEu);

  // The recorder does not answer another key.
  const uint32_t wrong = 1;
  request.input = &wrong;
  // The captured request sent again with input 1 is refused with 0, so the recorder answers only
  // the expected key.
  EXPECT_EQ(DaDedQueryTemporaryParam(login.Handle(), &request), 0);
}

TEST_F(IpcPageTest, FailedSearchAnswersErrAndSpoilsTheListText) {
  Start(BoundChannels(), Cameras({Camera("10.0.0.9", 80)}));
  ASSERT_NE(List(), "err");
  // Fails only the next query.
  DaDedTestFailNext("DaDedQueryTemporaryParam", 1);
  EXPECT_EQ(Search(), "err");
  // The failed search also turns the page's list text into err, though the list itself did not
  // fail.
  EXPECT_EQ(Page().ListText(), "err");
  // The bound addresses of the last list still filter.
  EXPECT_EQ(Page().BoundAddresses().size(), 1u);
}

// ---- the simulated recorder ----------------------------------------------------------------

TEST_F(IpcPageTest, RecorderResolvesABoundCameraAndItLeavesTheSearch) {
  Json::Value cameras = Cameras({Camera("10.0.0.5", 80), Camera("10.0.0.9", 80)});
  cameras[1]["name"] = "Porch";
  Start({}, cameras, 4, Parse(R"([{"sIPAddr":"10.0.0.5","Port":80,"UserName":"admin",
      "UserPW":"pw","Enable":1}])"));
  Json::Value list = Parse(List());
  EXPECT_EQ(list[0]["IP3"].asInt(), 5);
  EXPECT_EQ(list[0]["IPChnStatus"].asInt(), 1);
  EXPECT_EQ(SearchAddresses(), (Addresses{"10.0.0.9"}));

  // Bound from the search answer: the recorder fills in the address octets
  // and the camera's name and reports it online; a wrong password leaves it
  // offline.
  ASSERT_EQ(SetJson(0, Parse(R"([{"boundchannel":2,"ip":"10.0.0.9","port":80,
      "username":"admin","password":"pw"},{"boundchannel":3,"ip":"10.0.0.9","port":80,
      "username":"admin","password":"bad"}])")),
            1);
  list = Parse(List());
  EXPECT_EQ(list[2]["IP0"].asInt(), 10);
  EXPECT_EQ(list[2]["IP3"].asInt(), 9);
  EXPECT_EQ(list[2]["IPChnStatus"].asInt(), 1);
  EXPECT_EQ(list[2]["IpcName"].asString(), "Porch");
  EXPECT_EQ(list[3]["IPChnStatus"].asInt(), 0);
  EXPECT_EQ(SearchAddresses(), Addresses{});

  // Unbinding both sends them disabled; the next list frees the address for the search.
  ASSERT_EQ(SetJson(2, Parse(R"([{"deleteindex":2},{"deleteindex":3}])")), 1);
  ASSERT_NE(List(), "err");
  EXPECT_EQ(SearchAddresses(), (Addresses{"10.0.0.9"}));
}

TEST_F(IpcPageTest, ReaddressedCameraMovesAndItsChannelGoesOffline) {
  Json::Value cameras = Cameras({Camera("10.0.0.5", 80), Camera("10.0.0.9", 80)});
  cameras[0]["MacAddr"] = "00:AA";
  Start({}, cameras, 4, Parse(R"([{"sIPAddr":"10.0.0.5","Port":80,"UserName":"admin",
      "UserPW":"pw","Enable":1}])"));
  auto readdress = [&](const std::string& change) {
    Json::Value data = Parse(R"({"oldIPAddr":[10,0,0,5],"ipaddr":[10,0,0,50],
        "submask":[255,255,255,0],"gateway":[10,0,0,1],"UserName":"admin","Password":"pw"})");
    const Json::Value edit = Parse(change);
    for (const std::string& key : edit.getMemberNames()) data[key] = edit[key];
    return SetJson(3, data);
  };
  // Refused: nothing moves.
  EXPECT_EQ(readdress(R"({"Password":"bad"})"), 0);
  // No camera is at 10.0.0.6.
  EXPECT_EQ(readdress(R"({"oldIPAddr":[10,0,0,6]})"), 0);
  EXPECT_EQ(readdress(R"({"ipaddr":[10,0,0,9]})"), 0);
  EXPECT_EQ(readdress(R"({"ipaddr":[0,0,0,0]})"), 0);
  // The camera's MAC is 00:AA.
  EXPECT_EQ(readdress(R"({"macaddr":"00:BB"})"), 0);
  // No list has run yet, so neither address counts as bound.
  EXPECT_EQ(SearchAddresses(), (Addresses{"10.0.0.5", "10.0.0.9"}));

  // The MAC matches despite its case.
  EXPECT_EQ(readdress(R"({"macaddr":"00:aa"})"), 1);
  EXPECT_EQ(SearchAddresses(), (Addresses{"10.0.0.50", "10.0.0.9"}));
  const Json::Value list = Parse(List());
  EXPECT_EQ(list[0]["IPChnStatus"].asInt(), 0);
  // No longer bound to an enabled channel at its address: listed.
  EXPECT_EQ(SearchAddresses(), (Addresses{"10.0.0.50", "10.0.0.9"}));
}

}  // namespace
}  // namespace ipc_test
