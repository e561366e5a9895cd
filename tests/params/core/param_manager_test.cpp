// The parameter manager: operation table, queue and overflow, MainType 33 and
// 106, the page registry, teardown and the current connection.
#include <cxxabi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "base/device_connection.h"
#include "base/device_connection_table.h"
#include "base/json_text.h"
#include "params/core/page_patterns.h"
#include "params/core/param_manager.h"
#include "params/core/placeholder_page.h"
#include "platform/daded/DaDedTestControl.h"
#include "tests/support/param_test_support.h"
#include "tests/support/simulated_device_test.h"

namespace {

using param_test::Parse;
using param_test::ProbePage;

constexpr uint32_t kProbeCode = 990001;  // no page of the product has it

// Turns a type's mangled name into its class name with the ABI demangler, falling back to the raw
// name when demangling fails; the buffer is freed either way.
std::string Demangled(const std::type_info& type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name ? name : type.name();
  std::free(name);
  return out;
}

// A connection that never logs in, enough for the manager to hand pages a connection without a
// device.
std::shared_ptr<CDeviceConnection> LooseConnection() {
  return std::make_shared<CDeviceConnection>("10.0.0.1", 9000, "u", "p", 1, 0, -1);
}

// A control whose manager holds a probe page and points at a connection the
// control is attached to (no device behind it).
class ManagerTest : public ::testing::Test {
 protected:
  // The manager owns the probe page once it is registered. The raw pointer stays usable until
  // teardown, and probeDestroyed turns true when the manager destroys the page.
  void SetUp() override {
    manager = control->Params();
    ASSERT_NE(manager, nullptr);
    auto owned = std::make_unique<ProbePage>(&probeDestroyed);
    probe = owned.get();
    manager->RegisterPage(kProbeCode, std::move(owned));
  }
  // Subscribing the control to the connection is what lets results come back as events; without it
  // requests are accepted but never answered.
  void Attach() {
    connection = LooseConnection();
    connection->AddSubscriber(control.control.get());
    manager->SetCurrentConnection(connection);
  }
  // Param is pasted in as raw JSON text. The reply is the control's synchronous answer: "0" when
  // queued, "-1" when refused.
  std::string Post(int type, int subType, const std::string& param = "") {
    std::string data = "{\"Page\":" + std::to_string(kProbeCode) +
                       ",\"Type\":" + std::to_string(type) +
                       ",\"SubType\":" + std::to_string(subType);
    if (!param.empty()) data += ",\"Param\":" + param;
    return control.Send("{\"MainType\":33,\"Data\":" + data + "}}");
  }
  // Waiting for the worker to go idle first makes the list hold the events for everything posted
  // so far.
  std::vector<Json::Value> Events() {
    EXPECT_TRUE(manager->WaitIdle(param_test::kWait));
    std::vector<Json::Value> out;
    for (const std::string& e : control.TakeEvents()) out.push_back(Parse(e));
    return out;
  }

  TestControl control;
  ParamManager* manager = nullptr;
  ProbePage* probe = nullptr;
  std::atomic<bool> probeDestroyed{false};
  std::shared_ptr<CDeviceConnection> connection;
};

TEST_F(ManagerTest, OperationTableForGetsAndSets) {
  Attach();
  struct Case {
    int code;
    const char* getOp;  // null: not called, "err"
    const char* setOp;  // null: not called, 0
  };
  // For example, code 1200 calls GetAll with 1 and code 1000 calls it with 0. Channel codes 0 to
  // 127 and 300 to 427 pass the code itself as the channel, and gaps such as 128 to 299 call
  // nothing.
  const Case cases[] = {
      {-1, nullptr, nullptr},
      {0, "GetChannel", "SetChannel"},
      {127, "GetChannel", "SetChannel"},
      {128, nullptr, nullptr},
      {299, nullptr, nullptr},
      {300, "GetChannel2", nullptr},
      {427, "GetChannel2", nullptr},
      {428, nullptr, nullptr},
      {800, nullptr, "SetByJson2"},
      {900, "GetByJson", nullptr},
      {1000, "GetAll", nullptr},
      {1100, "GetAux", nullptr},
      {1200, "GetAll", nullptr},
      {1300, "GetExtra", nullptr},
      {2000, nullptr, "SetAll"},
  };
  // A set result other than 0 or 1 shows that the manager passes the page's value through
  // unchanged in {"result":N}.
  probe->setResult = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    size_t before = probe->Calls().size();
    std::string got = manager->RunGet(kProbeCode, c.code, "T");
    // An unmapped get answers "err" and an unmapped set answers {"result":0}, and neither calls
    // the page.
    if (c.getOp == nullptr) {
      EXPECT_EQ(got, "err");
      EXPECT_EQ(probe->Calls().size(), before);
    } else {
      ASSERT_EQ(probe->Calls().size(), before + 1);
      const ProbePage::Call call = probe->Calls().back();
      EXPECT_EQ(call.op, c.getOp);
      const bool channelOp = call.op == "GetChannel" || call.op == "GetChannel2";
      const int expectedArg = channelOp ? c.code : c.code == 1200 ? 1 : 0;
      EXPECT_EQ(call.arg, expectedArg);
      // Only GetByJson receives the request text; every other get receives an empty text.
      EXPECT_EQ(call.text, call.op == "GetByJson" ? "T" : "");
      EXPECT_EQ(Parse(got)["op"].asString(), c.getOp);
    }
    before = probe->Calls().size();
    std::string set = manager->RunSet(kProbeCode, c.code, "T");
    if (c.setOp == nullptr) {
      EXPECT_EQ(set, "{\"result\":0}\n");
      EXPECT_EQ(probe->Calls().size(), before);
    } else {
      EXPECT_EQ(set, "{\"result\":7}\n");
      ASSERT_EQ(probe->Calls().size(), before + 1);
      EXPECT_EQ(probe->Calls().back().op, c.setOp);
      EXPECT_EQ(probe->Calls().back().text, "T");
      // Only channel sets take the code as their argument.
      if (c.code <= 127) {
        EXPECT_EQ(probe->Calls().back().arg, c.code);
      }
    }
  }
  // The page holds its connection only while an operation runs.
  EXPECT_EQ(probe->Calls().back().connection, connection.get());
  EXPECT_EQ(probe->Connection(), nullptr);
}

// Without a current connection, and for code 999 which no page holds, the answers match those of
// an unmapped operation.
TEST_F(ManagerTest, UnregisteredPageAndMissingConnection) {
  EXPECT_EQ(manager->RunGet(kProbeCode, 1000, ""), "err");  // no connection yet
  EXPECT_EQ(manager->RunSet(kProbeCode, 2000, ""), "{\"result\":0}\n");
  EXPECT_TRUE(probe->Calls().empty());
  Attach();
  EXPECT_EQ(manager->RunGet(999, 1000, ""), "err");
  EXPECT_EQ(manager->RunSet(999, 2000, ""), "{\"result\":0}\n");
}

// Gets come back as SubType 34 and sets as SubType 35, in posting order, each event carrying the
// answer under ParamData.
TEST_F(ManagerTest, QueuedResultsBecomeMainType5Events) {
  Attach();
  EXPECT_EQ(Post(0, 5), "0");
  EXPECT_EQ(Post(0, 128), "0");
  EXPECT_EQ(Post(2, 2000), "0");
  EXPECT_EQ(Post(-1, 1000), "0");  // any type but 0 is a set
  EXPECT_EQ(Post(0, 900), "0");    // no "Param": the text "null" and a line feed
  EXPECT_EQ(Post(0, 900, R"({"b":1,"a":[2,"x"]})"), "0");
  auto events = Events();
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(events[0]["MainType"].asInt(), 5);
  EXPECT_EQ(events[0]["SubType"].asInt(), 34);
  EXPECT_EQ(events[0]["Data"]["ParamData"]["arg"].asInt(), 5);
  EXPECT_EQ(events[1]["Data"]["ParamData"], Json::Value("err"));
  EXPECT_EQ(events[2]["SubType"].asInt(), 35);
  EXPECT_EQ(events[2]["Data"]["ParamData"]["result"].asInt(), 1);
  EXPECT_EQ(events[3]["SubType"].asInt(), 35);
  EXPECT_EQ(events[3]["Data"]["ParamData"]["result"].asInt(), 0);
  // There are six events but four page calls: code 128 and the set with code 1000 are answered
  // without reaching the page, so calls 2 and 3 are the two GetByJson requests.
  const auto calls = probe->Calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[2].text, "null\n");
  // The Param object reaches the page rewritten with its keys sorted and a trailing line feed.
  EXPECT_EQ(calls[3].text, "{\"a\":[2,\"x\"],\"b\":1}\n");
}

TEST_F(ManagerTest, PlainAnswersAndUnusableAnswers) {
  Attach();
  struct Case {
    const char* answer;
    Json::Value sent;
  };
  // A plain "suc" or "err" is sent as a JSON string, a JSON answer is embedded as its value, and
  // text that does not parse is replaced by "err".
  const Case cases[] = {{"suc", Json::Value("suc")},
                        {"err", Json::Value("err")},
                        {"[1]\n", Json::Value(Json::arrayValue)},
                        {"not json", Json::Value("err")}};
  for (const Case& c : cases) {
    probe->getAnswer = c.answer;
    Post(0, 1300);
    auto events = Events();
    ASSERT_EQ(events.size(), 1u) << c.answer;
    if (c.sent.isArray()) {
      EXPECT_EQ(events[0]["Data"]["ParamData"][0].asInt(), 1);
    } else {
      EXPECT_EQ(events[0]["Data"]["ParamData"], c.sent) << c.answer;
    }
  }
}

TEST_F(ManagerTest, PageFailuresNeverEndTheWorker) {
  Attach();
  // A set that throws answers result 0, and the worker keeps going, as the later get's event
  // shows.
  probe->throwInSet = true;
  Post(1, 2000, "[]");
  Post(1, 800, "\"pw\"");
  Post(0, 7);
  auto events = Events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0]["Data"]["ParamData"]["result"].asInt(), 0);
  EXPECT_EQ(events[1]["Data"]["ParamData"]["result"].asInt(), 0);
  EXPECT_EQ(events[2]["Data"]["ParamData"]["arg"].asInt(), 7);
}

TEST_F(ManagerTest, RequestsBeforeAnyLoginAreAcceptedButNeverAnswered) {
  // Without Attach there is no connection, so both requests are queued yet produce neither events
  // nor page calls.
  EXPECT_EQ(Post(0, 1000), "0");
  EXPECT_EQ(Post(1, 2000, "[]"), "0");
  EXPECT_TRUE(Events().empty());
  EXPECT_TRUE(probe->Calls().empty());
}

TEST_F(ManagerTest, MainType33Validation) {
  Attach();
  const std::string page = std::to_string(kProbeCode);
  // Refused are a missing or non-object Data, a missing or null Page, Type or SubType, a Page that
  // is negative, non-numeric or above 4294967295, a string Type, and a SubType that is a string or
  // above 2147483647; each gets "-1".
  const std::string refused[] = {
      R"({"MainType":33})",
      R"({"MainType":33,"Data":[1,2,3]})",
      R"({"MainType":33,"Data":{"Type":0,"SubType":1000}})",
      R"({"MainType":33,"Data":{"Page":)" + page + R"(,"SubType":1000}})",
      R"({"MainType":33,"Data":{"Page":)" + page + R"(,"Type":0}})",
      R"({"MainType":33,"Data":{"Page":null,"Type":0,"SubType":1000}})",
      R"({"MainType":33,"Data":{"Page":)" + page + R"(,"Type":null,"SubType":1000}})",
      R"({"MainType":33,"Data":{"Page":-1,"Type":0,"SubType":1000}})",
      R"({"MainType":33,"Data":{"Page":")" + page + R"(","Type":0,"SubType":1000}})",
      R"({"MainType":33,"Data":{"Page":[1],"Type":0,"SubType":1000}})",
      R"({"MainType":33,"Data":{"Page":{},"Type":0,"SubType":1000}})",
      R"({"MainType":33,"Data":{"Page":4294967296,"Type":0,"SubType":1000}})",
      R"({"MainType":33,"Data":{"Page":)" + page + R"(,"Type":"0","SubType":1000}})",
      R"({"MainType":33,"Data":{"Page":)" + page + R"(,"Type":0,"SubType":2147483648}})",
      R"({"MainType":33,"Data":{"Page":)" + page + R"(,"Type":0,"SubType":"1000"}})",
  };
  for (const std::string& request : refused) EXPECT_EQ(control.Send(request), "-1") << request;
  EXPECT_TRUE(Events().empty());
  EXPECT_TRUE(probe->Calls().empty());
  // An explicit null Param is still accepted.
  EXPECT_EQ(control.Send(R"({"MainType":33,"Data":{"Page":)" + page +
                         R"(,"Type":0,"SubType":1000,"Param":null}})"),
            "0");
  EXPECT_EQ(Events().size(), 1u);
}

// Posts one request that holds the worker, then `more` requests.
TEST_F(ManagerTest, OverflowDropsAllWaitingRequestsBeforeQueueingTheNewOne) {
  Attach();
  struct Case {
    int more;
    std::vector<int> answered;  // channels answered after the held GetAll
  };
  // Traced: with eleven more, all eleven wait and are answered. A twelfth finds eleven waiting,
  // drops them all and alone is answered. With twenty-three, request 11 empties the queue,
  // requests 12 to 21 refill it to eleven, and request 22 drops those, so only channel 22 follows
  // the GetAll.
  const Case cases[] = {{11, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}, {12, {11}}, {23, {22}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.more);
    // The gate holds the first GetAll inside the page, so every later post has to wait in the
    // queue.
    probe->CloseGate();
    Post(0, 1000);
    ASSERT_TRUE(probe->WaitAtGate());
    for (int i = 0; i < c.more; ++i) Post(0, i);
    EXPECT_LE(manager->WaitingCount(), ParamManager::kMaxWaiting + 1);
    probe->OpenGate();
    auto events = Events();
    ASSERT_EQ(events.size(), c.answered.size() + 1);
    EXPECT_EQ(events[0]["Data"]["ParamData"]["op"].asString(), "GetAll");
    for (size_t i = 0; i < c.answered.size(); ++i) {
      EXPECT_EQ(events[i + 1]["Data"]["ParamData"]["arg"].asInt(), c.answered[i]);
    }
  }
}

TEST_F(ManagerTest, TeardownFinishesTheRunningRequestAndDropsTheWaiting) {
  Attach();
  probe->CloseGate();
  Post(0, 1000);
  ASSERT_TRUE(probe->WaitAtGate());
  for (int i = 0; i < 5; ++i) Post(0, i);
  // Stop runs on its own thread because it waits for the held GetAll to leave the page.
  std::thread stopper([this] { manager->Stop(); });
  // Once stopped, the manager takes nothing more.
  while (manager->PostRequest(kProbeCode, 0, 99, Json::Value())) std::this_thread::yield();
  probe->OpenGate();
  stopper.join();
  // After Stop the page is destroyed, the queue is empty and the registry holds no pages; the five
  // waiting requests produced no events.
  EXPECT_TRUE(probeDestroyed);
  EXPECT_EQ(manager->WaitingCount(), 0u);
  EXPECT_TRUE(manager->PageCodes().empty());
  const auto events = control.TakeEvents();
  ASSERT_EQ(events.size(), 1u);  // the running request's result only
  EXPECT_NE(events[0].find("GetAll"), std::string::npos);
  // With the manager stopped, MainType 33 is refused, and by the end the control reports no
  // manager.
  EXPECT_EQ(control.Send(R"({"MainType":33,"Data":{"Page":516,"Type":0,"SubType":1}})"), "-1");
  EXPECT_EQ(control.Send(R"({"MainType":4})"), "0");
  EXPECT_EQ(control->Params(), nullptr);
}

// MainType 106 runs a set synchronously and replies Code 0 only when the page returns exactly 1; 0
// and 21 both reply Code 1.
TEST_F(ManagerTest, SaveParamSyncReplies) {
  Attach();
  const std::string page = std::to_string(kProbeCode);
  struct Case {
    std::string data;
    int setResult;
    const char* reply;
    const char* op;  // the page operation called, null: none
  };
  const char* ok = "{\"Code\":0,\"Data\":\"null\"}\n";
  const char* failed = "{\"Code\":1,\"Data\":\"null\"}\n";
  // saveType picks the set operation, and SetChannel is used when it is absent. pswVal must be a
  // string and is the text the page receives. A get code, an unknown or negative page, a string
  // saveType or a missing pswVal fails without calling the page.
  const Case cases[] = {
      {R"({"saveType":800,"nPage":)" + page + R"(,"pswVal":"pw"})", 1, ok, "SetByJson2"},
      {R"({"saveType":2000,"nPage":)" + page + R"(,"pswVal":"[]"})", 1, ok, "SetAll"},
      {R"({"saveType":800,"nPage":)" + page + R"(,"pswVal":"pw"})", 0, failed, "SetByJson2"},
      {R"({"saveType":800,"nPage":)" + page + R"(,"pswVal":"pw"})", 21, failed, "SetByJson2"},
      {R"({"nPage":)" + page + R"(,"pswVal":"pw"})", 1, ok, "SetChannel"},
      {R"({"saveType":1000,"nPage":)" + page + R"(,"pswVal":"pw"})", 1, failed, nullptr},
      {R"({"saveType":800,"nPage":999,"pswVal":"pw"})", 1, failed, nullptr},
      {R"({"saveType":800,"nPage":)" + page + R"(})", 1, failed, nullptr},
      {R"({"saveType":800,"nPage":)" + page + R"(,"pswVal":5})", 1, failed, nullptr},
      {R"({"saveType":"800","nPage":)" + page + R"(,"pswVal":"pw"})", 1, failed, nullptr},
      {R"({"saveType":800,"nPage":-5,"pswVal":"pw"})", 1, failed, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    probe->setResult = c.setResult;
    const size_t before = probe->Calls().size();
    EXPECT_EQ(control.Send("{\"MainType\":106,\"Data\":" + c.data + "}"), c.reply);
    if (c.op) {
      ASSERT_EQ(probe->Calls().size(), before + 1);
      EXPECT_EQ(probe->Calls().back().op, c.op);
      EXPECT_EQ(probe->Calls().back().text, c.op == std::string("SetAll") ? "[]" : "pw");
    } else {
      EXPECT_EQ(probe->Calls().size(), before);
    }
  }
  // A page that throws and a missing connection both reply Code 1.
  probe->setResult = 1;
  probe->throwInSet = true;
  EXPECT_EQ(control.Send(R"({"MainType":106,"Data":{"saveType":800,"nPage":)" + page +
                         R"(,"pswVal":"pw"}})"),
            failed);
  EXPECT_TRUE(control.TakeEvents().empty());  // no event for a synchronous save
  manager->SetCurrentConnection({});
  probe->throwInSet = false;
  EXPECT_EQ(control.Send(R"({"MainType":106,"Data":{"saveType":800,"nPage":)" + page +
                         R"(,"pswVal":"pw"}})"),
            failed);
}

TEST_F(ManagerTest, SynchronousSaveWaitsForTheWorkersPage) {
  Attach();
  probe->CloseGate();
  Post(0, 1000);
  ASSERT_TRUE(probe->WaitAtGate());
  std::string reply;
  Json::Value data = Parse(R"({"saveType":800,"pswVal":"pw"})");
  data["nPage"] = kProbeCode;
  // The save is sent from another thread because it blocks until the worker leaves the page.
  std::thread save([&] {
    reply = WideToUtf8(SaveParamSync(control.control->Params(), {0, data}));
  });
  // Never runs while the worker is inside the page (a bounded look, which
  // can only miss the fault, never report one falsely).
  EXPECT_FALSE(probe->WaitForCall("SetByJson2", std::chrono::milliseconds(200)));
  probe->OpenGate();
  save.join();
  EXPECT_EQ(reply, "{\"Code\":0,\"Data\":\"null\"}\n");
  // MaxActive 1 shows that the save and the held GetAll were never inside the page at the same
  // time.
  EXPECT_EQ(probe->MaxActive(), 1);
}

TEST(ParamRegistry, SixtyThreePagesWithTheirClassNames) {
  // PageCodes lists the codes in ascending order, the order of this map, and typeid names each
  // page's dynamic class.
  const std::map<uint32_t, std::string> expected = {
      {573, "ChLive"},
      {530, "IPCSet"},
      {705, "HumanDetection"},
      {706, "FaceDetection"},
      {707, "PeopleCrossCounting"},
      {597, "AnalogCh"},
      {587, "ImgCtrl"},
      {509, "VideoCover"},
      {519, "RecConfig"},
      {520, "RecPlan"},
      {570, "MainEncode"},
      {815, "AlarmEncode"},
      {571, "SubEncode"},
      {572, "MobileEncode"},
      {598, "CaptureSet"},
      {599, "CaptureJh"},
      {511, "NetBase"},
      {514, "NetEmail"},
      {813, "NewNetEmail"},
      {578, "EmailPlan"},
      {512, "NetDNS"},
      {548, "RTSP"},
      {549, "FTP"},
      {516, "AlarmMotion"},
      {518, "AlarmIO"},
      {503, "SysInfHdd"},
      {510, "SysParamPTZ"},
      {563, "NormalCloSto"},
      {524, "SysParamDst"},
      {505, "SysParamUSer"},
      {502, "CSysInfBase"},
      {702, "RecInfo"},
      {701, "ChnInfo"},
      {521, "Defaultparam"},
      {517, "AlarmAbnormity"},
      {525, "CSysMaintain"},
      {160608, "Devlog"},
      {589, "ProManage"},
      {522, "IntelligentPlan"},
      {703, "PerimeterZone"},
      {566, "PerimeterLine"},
      {568, "GoodsLostLegacy"},
      {708, "ShowIntell"},
      {508, "VideoSet"},
      {805, "BirkoCloSto"},
      {809, "NetFilter"},
      {810, "VendReport"},
      {814, "AlarmPtz"},
      {723, "AlarmPIR"},
      {715, "LiveParam"},
      {808, "AlarmNewIO"},
      {838, "FloodLight"},
      {807, "VideoOutput"},
      {601, "ZeroChannel"},
      {825, "SNMP"},
      {827, "WqHTTPS"},
      {861, "SoundAlarm"},
      {592, "LensShade"},
      {558, "CSystemID"},
      {581, "VoiceCtrl"},
      {591, "VideoRoi"},
      {547, "IPFilter"},
      {160825, "RecPlanIPC"},
  };
  ASSERT_EQ(expected.size(), 63u);
  ParamManager manager;
  std::vector<uint32_t> codes;
  for (const auto& entry : expected) codes.push_back(entry.first);
  EXPECT_EQ(manager.PageCodes(), codes);
  for (const auto& [code, name] : expected) {
    CParamBase* page = manager.FindPage(code);
    ASSERT_NE(page, nullptr) << code;
    EXPECT_EQ(Demangled(typeid(*page)), name) << code;
  }
}

TEST(ParamRegistry, PagesNotYetBuiltGiveTheBaseAnswers) {
  ParamManager manager;
  auto connection = LooseConnection();
  manager.SetCurrentConnection(connection);
  // Pages still built as PlaceholderPage answer "err" to every get and {"result":1} to every set.
  for (uint32_t code : manager.PageCodes()) {
    if (dynamic_cast<PlaceholderPage*>(manager.FindPage(code)) == nullptr) continue;  // built
    SCOPED_TRACE(code);
    for (int get : {0, 127, 300, 900, 1000, 1100, 1200, 1300}) {
      EXPECT_EQ(manager.RunGet(code, get, "null\n"), "err") << get;
    }
    for (int set : {0, 5, 800, 2000})
      EXPECT_EQ(manager.RunSet(code, set, "[]\n"), "{\"result\":1}\n");
  }
}

// Logs in through a control, as the page does.
class ManagerLoginTest : public SimulatedDeviceTest {
 protected:
  // The login's own events are discarded so that tests see only parameter events.
  int Login(TestControl& control) {
    const int id = LoginAndWait(control);
    control.TakeEvents();
    return id;
  }
};

TEST_F(ManagerLoginTest, ReleasedConnectionIsNeverUsedByAQueuedRequest) {
  TestControl control;
  ParamManager* manager = control->Params();
  auto owned = std::make_unique<ProbePage>();
  ProbePage* probe = owned.get();
  manager->RegisterPage(kProbeCode, std::move(owned));
  const int id = Login(control);
  std::weak_ptr<CDeviceConnection> weak = GetDeviceConnectionTable().FindById(id);
  ASSERT_EQ(manager->CurrentConnection(), weak.lock());

  probe->CloseGate();
  ASSERT_TRUE(manager->PostRequest(kProbeCode, 0, 1000, Json::Value()));
  ASSERT_TRUE(probe->WaitAtGate());
  ASSERT_TRUE(manager->PostRequest(kProbeCode, 0, 5, Json::Value()));
  ASSERT_TRUE(manager->PostRequest(kProbeCode, 1, 2000, Json::Value()));
  // MainType 46 releases this login while the gate holds the first request; the two waiting
  // requests are then dropped and the current connection cleared, and even the running GetAll
  // sends no event once it finishes.
  EXPECT_EQ(control.Send("{\"MainType\":46,\"Data\":{\"ID\":" + std::to_string(id) + "}}"), "0");
  probe->OpenGate();
  ASSERT_TRUE(manager->WaitIdle(param_test::kWait));

  const auto calls = probe->Calls();
  ASSERT_EQ(calls.size(), 1u);  // only the request that was already running
  EXPECT_EQ(calls[0].op, "GetAll");
  EXPECT_EQ(manager->CurrentConnection(), nullptr);
  EXPECT_TRUE(weak.expired());  // nothing keeps the released connection
  EXPECT_TRUE(control.TakeEvents().empty());
}

TEST_F(ManagerLoginTest, EndToEndGetAndSetThroughAControl) {
  TestControl control;
  control->Params()->RegisterPage(kProbeCode, std::make_unique<PlaceholderPage>());
  Login(control);
  // A page that is not built yet answers with the base answers.
  const std::string page = std::to_string(kProbeCode);
  EXPECT_EQ(
      control.Send(R"({"MainType":33,"Data":{"Page":)" + page + R"(,"Type":0,"SubType":1000}})"),
      "0");
  EXPECT_EQ(control.Send(R"({"MainType":33,"Data":{"Page":)" + page +
                         R"(,"Type":1,"SubType":2000,"Param":[]}})"),
            "0");
  ASSERT_TRUE(control->Params()->WaitIdle(param_test::kWait));
  auto events = control.TakeEvents();
  ASSERT_EQ(events.size(), 2u);
  // The event text is exact: keys are sorted, MainType is 5, and SubType is 34 for the get and 35
  // for the set.
  EXPECT_EQ(events[0], "{\"Data\":{\"ParamData\":\"err\"},\"MainType\":5,\"SubType\":34}\n");
  EXPECT_EQ(events[1], "{\"Data\":{\"ParamData\":{\"result\":1}},\"MainType\":5,\"SubType\":35}\n");
}

// The smallest real page: per-channel records of type 7001 on the default
// device, which has no records of that type and so answers zero records.
class TinyPage : public CParamBase {
 public:
  // Both operations go through the shared list pattern, with the login handle of the connection
  // the manager lends during an operation and this page's own cache, so a set needs an earlier
  // get.
  std::string GetAll(bool defaults) override {
    return ListGetAll(LoginHandle(), kLayout, m_records, defaults);
  }
  int SetAll(const ParamText& text) override {
    return ListSetAll(LoginHandle(), kLayout, m_records, text);
  }

 private:
  static constexpr FieldDesc kFields[] = {fields::U32("Value", 8)};
  static constexpr RecordTable kTable = RecordOf(kFields, 16);
  static constexpr ListPageLayout kLayout{7001, kTable};
  // Record size 16, as in kTable.
  RecordList m_records{16};
};

TEST_F(ManagerLoginTest, EndToEndWithAPageOnTheDevice) {
  TestControl control;
  control->Params()->RegisterPage(7001, std::make_unique<TinyPage>());
  Login(control);
  control.Send(R"({"MainType":33,"Data":{"Page":7001,"Type":0,"SubType":1000}})");
  control.Send(
      R"({"MainType":33,"Data":{"Page":7001,"Type":1,"SubType":2000,"Param":[{"Value":5}]}})");
  control.Send(R"({"MainType":33,"Data":{"Page":7001,"Type":0,"SubType":1000}})");
  ASSERT_TRUE(control->Params()->WaitIdle(param_test::kWait));
  auto events = control.TakeEvents();
  // The first get answers eight records, all zero. The set's one-object list changes only channel
  // 0, so the second get reads 5 there and 0 on channel 1.
  ASSERT_EQ(events.size(), 3u);
  Json::Value first = Parse(events[0]);
  EXPECT_EQ(first["SubType"].asInt(), 34);
  ASSERT_EQ(first["Data"]["ParamData"].size(), 8u);  // one per channel of the device
  EXPECT_EQ(first["Data"]["ParamData"][7]["Value"].asInt(), 0);
  EXPECT_EQ(events[1], "{\"Data\":{\"ParamData\":{\"result\":1}},\"MainType\":5,\"SubType\":35}\n");
  Json::Value again = Parse(events[2]);
  EXPECT_EQ(again["Data"]["ParamData"][0]["Value"].asInt(), 5);
  EXPECT_EQ(again["Data"]["ParamData"][1]["Value"].asInt(), 0);
}

}  // namespace
