// The replies of the live-preview requests, SubType by SubType, on a grid
// without video (no device is logged in).
#include "tests/video/preview_grid_fixture.h"

namespace {

// The replies shared by the cases below: Code 3 is the default a request answers when nothing else
// applies, Code 0 success, Code 1 a missing or ill-typed field or a list longer than the pool,
// Code 2 no panes to act on.
constexpr char kDefault[] = "{\"Code\":3,\"Data\":\"null\"}\n";
constexpr char kOk[] = "{\"Code\":0,\"Data\":\"null\"}\n";
constexpr char kMissing[] = "{\"Code\":1,\"Data\":\"null\"}\n";
constexpr char kNoPanes[] = "{\"Code\":2,\"Data\":\"null\"}\n";

// One request: the SubType sent to the preview, its Data as JSON text, and the exact reply
// expected, trailing newline included.
struct Case {
  int subType;
  const char* data;
  const char* reply;
};

using PreviewRequests = PreviewGridTest;

TEST_F(PreviewRequests, BeforeThePreviewExists) {
  // Without CreateGrid the preview does not exist: opening, show mode and auto-connect answer Code
  // 2, closing a non-empty list answers Code 1 while an empty list still answers Code 0 with an
  // empty array, and the rest fall to the default.
  const Case cases[] = {
      {6, R"({"ID":1,"chnArr":[0]})", kNoPanes},
      {6, "{}", kNoPanes},  // the empty pool is told first
      {58, R"({"ShowMode":1})", kNoPanes},
      {131, R"({"arrAutoConn":[1]})", kNoPanes},
      {74, "{}", kDefault},
      {7, R"({"chnArr":[0]})", kMissing},  // a list longer than the empty pool
      {7, R"({"chnArr":[]})", "{\"Code\":0,\"Data\":[]}\n"},
      {70, R"({"PageIndex":1})", kDefault},
      {71, R"({"FullScreen":true})", kDefault},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Preview(c.subType, c.data), c.reply) << c.subType << " " << c.data;
  }
  // The bit-rate timer request (MainType 44) answers the plain text "-1", not JSON; the channel
  // on-screen text request (MainType 610, SubType 208) answers the default.
  EXPECT_EQ(Send(R"({"MainType":44,"Data":{"Flag":1,"Interval":1000}})"), "-1");
  EXPECT_EQ(
      Send(R"({"MainType":610,"SubType":208,"Data":{"Channel":0,"bshow":true,"r":1,"g":2,"b":3}})"),
      kDefault);
}

// In order: some cases change what later ones see (layout, modes).
TEST_F(PreviewRequests, EverySubTypeWithItsReply) {
  // CreateGrid with no style gives the 8-pane pool that SubType 74 reports below as [0..7].
  CreateGrid();
  // ID 4242 names no logged-in connection, so each listed channel answers Code 3 inside a Code 0
  // reply, and channels out of range or not numbers are echoed back as they were sent.
  const Case cases[] = {
      {6, R"({"ID":4242,"chnArr":[0,1]})",
       "{\"Code\":0,\"Data\":[{\"Channel\":0,\"Code\":3},{\"Channel\":1,\"Code\":3}]}\n"},
      {6, R"({"ID":4242,"chnArr":[0],"PlayType":1})",
       "{\"Code\":0,\"Data\":[{\"Channel\":0,\"Code\":3}]}\n"},
      {6, R"({"chnArr":[0]})", kMissing},
      {6, R"({"ID":4242})", kMissing},
      {6, R"({"ID":"x","chnArr":[0]})", kMissing},
      {6, R"({"ID":4242,"chnArr":[99,-1,"x"]})",
       "{\"Code\":0,\"Data\":[{\"Channel\":99,\"Code\":3},{\"Channel\":-1,\"Code\":3},"
       "{\"Channel\":\"x\",\"Code\":3}]}\n"},
      {7, R"({"chnArr":[0,1]})",
       "{\"Code\":0,\"Data\":[{\"Channel\":0,\"Code\":0},{\"Channel\":1,\"Code\":0}]}\n"},
      {7, "{}", "{\"Code\":0,\"Data\":[]}\n"},
      {8, R"({"chnArr":[0],"StreamTypeArr":[0]})", "-1"},
      {8, R"({"ID":0})", "0"},
      {8, R"({"ID":1,"chnArr":[0,200],"StreamTypeArr":[2]})", "0"},
      {9, "{}", kMissing},
      {9, R"({"chArr":[0,77]})",
       "{\"Code\":0,\"Data\":[{\"Code\":1},{\"Code\":3}],\"Path\":\"\"}\n"},
      {10, R"({"chArr":[0]})", kMissing},
      {10, R"({"Record":true})", kMissing},
      {10, R"({"Record":true,"chArr":[0]})", "{\"Code\":0,\"Data\":[{\"Code\":3}]}\n"},
      {10, R"({"Record":false,"chArr":[0]})",
       "{\"Code\":0,\"Data\":[{\"Code\":1}],\"Path\":\"\"}\n"},
      {11, R"({"RatioType":1})", kMissing},
      {11, R"({"ID":1})", kMissing},
      {11, R"({"ID":1,"RatioType":1})", kOk},
      {17, R"({"bOpen":true})", kOk},
      {29, "{}", kOk},
      {29, "{}", kOk},
      {58, "{}", kMissing},
      {58, R"({"ShowMode":"big"})", kMissing},
      {58, R"({"ShowMode":1})", kOk},
      {58, R"({"ShowMode":15})", kOk},  // out of the table: the layout stays
      {70, R"({"PageIndex":1})", kDefault},
      {71, R"({"FullScreen":false})", kDefault},
      {73, "{}", kDefault},
      {74, "{}", "{\"Code\":0,\"Data\":[0,1,2,3,4,5,6,7]}\n"},
      {98, R"({"Volume":50})", kDefault},
      {102, R"({"bFullscreen":false})", kDefault},
      {103, R"({"FishEye":1})", kDefault},
      {104, R"({"posArr":[],"Channel":0})", kDefault},
      {110, R"({"Flag":1,"Speed":3,"PtzType":1,"Channel":0})", kDefault},
      {111, R"({"Mode":2,"Channel":0})", kDefault},  // a pane without video
      {111, R"({"Mode":2,"Channel":300})", kDefault},
      {113, R"({"Channel":0})", "{\"chSelect\":0}\n"},  // no view selected
      {114, R"({"devType":1,"DelayTime":0})", kDefault},
      {115, "{}", kDefault},
      {117, "{}", kDefault},
      {117, "{}", kDefault},
      {131, "{}", kMissing},
      {131, R"({"arrAutoConn":[0,1,0,1,0,1,0,1,0,1,0,1]})", kOk},
      {336, R"({"ID":4242,"ReqType":1,"PreviewMode":2,"EncodeCh":3})", kDefault},
      {50000, R"({"Channel":3})", kDefault},
      {50005, R"({"Channel":3,"Mainstream":1})", kDefault},
      {12345, "{}", kDefault},
      {-1, R"([1,2])", kDefault},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Preview(c.subType, c.data), c.reply) << c.subType << " " << c.data;
  }
  // ShowMode 1 set four panes per page and ShowMode 15 left it; SubTypes 29 and 117 were each sent
  // twice, toggling their mode on and off again; SubType 50000 with Channel 3 moved the selection
  // to pane 3.
  EXPECT_EQ(Grid().PanesPerPage(), 4);
  EXPECT_EQ(Grid().KeepAspect(), 1);
  EXPECT_FALSE(Grid().IsZoomMode());
  EXPECT_FALSE(Grid().IsRectMode());
  EXPECT_EQ(Grid().SelectedPosition(), 3);
  EXPECT_TRUE(Grid().PaneAt(3)->IsSelected());
  EXPECT_FALSE(Grid().PaneAt(0)->IsSelected());
  // Pane 0's stream type 2 came from the SubType 8 case with ID 1, and its volume 50 and wanted
  // sound from SubTypes 98 and 17, though pane 0 has no stream.
  EXPECT_EQ(Grid().PaneAt(0)->StreamType(), 2u);
  EXPECT_EQ(Grid().PaneAt(0)->Volume(), 50);
  EXPECT_TRUE(Grid().PaneAt(0)->SoundWanted());
  // The SubType 114 case with DelayTime 0 left pane 0's cushion at 0.
  EXPECT_EQ(Grid().PaneAt(0)->Cushion(), 0);
  // The auto-connect array alternates 0 and 1, so pane 1 gets 1 and pane 2 gets 0.
  EXPECT_EQ(Grid().PaneAt(1)->AutoReconnect(), 1);
  EXPECT_EQ(Grid().PaneAt(2)->AutoReconnect(), 0);
  EXPECT_EQ(Grid().Style().autoConnect.size(), 8u);    // the longer array is not taken beyond it
  EXPECT_EQ(DaDedTestCallCount("DaDedSimpleCmd"), 0);  // no such device: nothing sent
}

TEST_F(PreviewRequests, OpenRefusesMoreChannelsThanThePoolHolds) {
  CreateGrid();
  const size_t pool = Grid().PoolSize();
  auto zeros = [](size_t n) {
    std::string list = "[";
    // Builds a list of n zeros, for example n = 3 gives "[0,0,0]"; n = 0 gives "[]".
    for (size_t i = 0; i < n; ++i) list += i ? ",0" : "0";
    return list + "]";
  };
  // One entry over the pool refuses the whole list with Code 1, and a list of 100000 entries is
  // refused the same way.
  EXPECT_EQ(Open(4242, zeros(pool + 1)), kMissing);
  EXPECT_EQ(Open(4242, zeros(100000)), kMissing);
  // As many as the pool holds are still walked, each answered.
  Json::Value reply;
  // Exactly pool entries pass the length check; each is then answered on its own, so Data holds
  // one entry per listed channel, duplicates included.
  ASSERT_TRUE(Json::Reader().parse(Open(4242, zeros(pool)), reply));
  EXPECT_EQ(reply["Code"].asInt(), 0);
  EXPECT_EQ(reply["Data"].size(), pool);
}

// The fault this guards against: the lists of the other SubTypes were walked
// whatever their length, holding the page's thread for seconds.
TEST_F(PreviewRequests, EveryPaneListLongerThanThePoolIsRefusedWhole) {
  const int id = Login();
  CreateGrid();
  ASSERT_EQ(Open(id, "[0]").find("\"Code\":3"), std::string::npos);
  const uint32_t streamType = Grid().PaneAt(0)->StreamType();
  // Every pane of the pool, and pane 0 once more.
  std::string list = "[0";
  // With a pool of 8 this gives [0,1,2,3,4,5,6,7,0]: the last entry is 8 % 8 = 0, one more than
  // the pool holds.
  for (size_t i = 1; i <= Grid().PoolSize(); ++i)
    list += "," + std::to_string(i % Grid().PoolSize());
  list += "]";
  // Cleared so the capture and record counts checked below count only these requests.
  VaVediTestClearCalls();
  const struct {
    int subType;
    std::string data;
    const char* reply;
  } cases[] = {
      {7, R"({"chnArr":)" + list + "}", kMissing},
      {8, R"({"ID":)" + std::to_string(id) + R"(,"StreamTypeArr":[2],"chnArr":)" + list + "}",
       "-1"},
      {9, R"({"chArr":)" + list + "}", kMissing},
      {10, R"({"Record":true,"chArr":)" + list + "}", kMissing},
      {10, R"({"Record":false,"chArr":)" + list + "}", kMissing},
  };
  // Each SubType refuses the whole list: 7, 9 and 10 with Code 1, and 8 with the plain "-1" it
  // also gives when ID is missing.
  for (const auto& c : cases) {
    EXPECT_EQ(Preview(c.subType, c.data), c.reply) << c.subType << " " << c.data;
  }
  // No pane was touched.
  EXPECT_TRUE(Grid().PaneAt(0)->HasStream());
  EXPECT_EQ(Grid().PaneAt(0)->StreamType(), streamType);
  EXPECT_EQ(VaVediTestCallCount("VaVediCapturePicture"), 0);
  EXPECT_EQ(VaVediTestCallCount("VaVediStartlocalrecord"), 0);
  // Closes pane 0's stream so the test leaves no stream open.
  Preview(7, "{\"chnArr\":[0]}");
}

TEST_F(PreviewRequests, OnScreenTextRequestsAnswerMinusOneAndKeepTheirSets) {
  CreateGrid();
  struct OsdCase {
    int mainType;
    std::string data;
    std::set<uint32_t> bitRate;
    std::set<uint32_t> resolution;
  };
  // Each case lists the channel sets expected after it: Flag 1 without chnArr adds channel 0 here,
  // Flag 0 without chnArr empties its set, and a non-numeric entry such as "x" is skipped.
  const OsdCase cases[] = {
      {44, R"({"Flag":1})", {}, {}},  // "Interval" missing: nothing
      {44, R"({"Flag":1,"Interval":1000})", {0}, {}},
      {44, R"({"Flag":1,"Interval":1000,"chnArr":[2,5,"x"]})", {0, 2, 5}, {}},
      {123, R"({"Flag":1,"Interval":500,"chnArr":[1]})", {0, 2, 5}, {1}},
      {44, R"({"Flag":0,"Interval":0,"chnArr":[2,5]})", {0}, {1}},
      {44, R"({"Flag":0,"Interval":0})", {}, {1}},
      {123, R"({"Flag":0,"Interval":0,"chnArr":[1]})", {}, {}},
  };
  std::vector<OsdCase> all(std::begin(cases), std::end(cases));
  // A list longer than the pool is refused before it is walked: the sets
  // stay as they were.
  std::string longList = "[0";
  for (size_t i = 1; i <= Grid().PoolSize(); ++i) longList += "," + std::to_string(i);
  longList += "]";
  // The last case above left both sets empty; this one puts channel 3 in the bit-rate set so the
  // refused lists that follow can be seen to change nothing.
  all.push_back({44, R"({"Flag":1,"Interval":1000,"chnArr":[3]})", {3}, {}});
  // Both Flag values on both MainTypes, each with the pool + 1 entries 0 to pool, must leave the
  // sets at {3} and {}.
  for (const char* flag : {"1", "0"}) {
    for (int mainType : {44, 123}) {
      const std::string data =
          std::string(R"({"Flag":)") + flag + R"(,"Interval":1000,"chnArr":)" + longList + "}";
      all.push_back({mainType, data, {3}, {}});
    }
  }
  for (const OsdCase& c : all) {
    // Every one of these requests answers "-1", whether it changed a set or not.
    EXPECT_EQ(Send("{\"MainType\":" + std::to_string(c.mainType) + ",\"Data\":" + c.data + "}"),
              "-1");
    EXPECT_EQ(Grid().BitRateChannels(), c.bitRate) << c.data;
    EXPECT_EQ(Grid().ResolutionChannels(), c.resolution) << c.data;
  }
}

TEST_F(PreviewRequests, ChannelOsdValidation) {
  CreateGrid();
  // Each Data lacks one of Channel, bshow, r, g or b, has a non-numeric colour, or names a pane
  // without video or a position beyond the pool; all answer the default.
  const char* refused[] = {
      "{}",
      R"({"bshow":true,"r":1,"g":2,"b":3})",
      R"({"Channel":0,"r":1,"g":2,"b":3})",
      R"({"Channel":0,"bshow":true,"g":2,"b":3})",
      R"({"Channel":0,"bshow":true,"r":1,"b":3})",
      R"({"Channel":0,"bshow":true,"r":1,"g":2})",
      R"({"Channel":0,"bshow":true,"r":"red","g":2,"b":3})",
      R"({"Channel":0,"bshow":false,"r":1,"g":2,"b":3})",    // pane 0 has no video
      R"({"Channel":900,"bshow":false,"r":1,"g":2,"b":3})",  // no such pane
  };
  for (const char* data : refused) {
    EXPECT_EQ(Send(std::string(R"({"MainType":610,"SubType":208,"Data":)") + data + "}"), kDefault)
        << data;
  }
}

}  // namespace
