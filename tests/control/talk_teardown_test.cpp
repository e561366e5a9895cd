// Ending a connection while its talk runs: the talk stops before the
// connection goes, and neither library calls back into it afterwards.
#include <functional>
#include <thread>

#include "tests/control/talk_test_support.h"

namespace {

struct Ending {
  const char* name;
  bool connectionGoes;
  std::function<void(TalkTest&, TestControl&, int)> run;
};

class TalkTeardown : public TalkTest, public ::testing::WithParamInterface<Ending> {};

// Audio flows in real time both ways while the connection is ended on the
// test's thread, so a callback may be running at any point of the stop.
TEST_P(TalkTeardown, StopsTalkWhileAudioFlows) {
  DaDedTestSetTalkManualPacing(0);
  VaVediTestSetTalkManualPacing(0);
  ASSERT_EQ(Switch(1), kCode0);
  const DaDedHandle talk = connection->TalkHandle();
  const uint32_t instance = connection->TalkPlayInstance();
  // Wait for audio in both directions without sleeping: a held callback
  // proves one is under way.
  ASSERT_EQ(DaDedTestHoldCallbacks(talk, 1), 1);
  ASSERT_EQ(DaDedTestWaitHeld(talk, 5000), 1);
  ASSERT_EQ(DaDedTestReleaseHeld(talk), 1);
  ASSERT_EQ(VaVediTestHoldTalkCallbacks(instance, 1), 1);
  ASSERT_EQ(VaVediTestWaitTalkHeld(instance, 5000), 1);
  ASSERT_EQ(VaVediTestReleaseTalkHeld(instance), 1);

  std::weak_ptr<CDeviceConnection> weak = connection;
  connection.reset();
  GetParam().run(*this, *control, deviceId);

  EXPECT_EQ(weak.expired(), GetParam().connectionGoes);
  if (auto still = weak.lock()) {
    EXPECT_FALSE(still->TalkActive());
  }
  DaDedTestTalkInfo daded{};
  ASSERT_EQ(DaDedTestGetTalkInfo(talk, &daded), 1);
  EXPECT_EQ(daded.open, 0);
  VaVediTestTalkInfo vavedi{};
  ASSERT_EQ(VaVediTestGetTalkInfo(instance, &vavedi), 1);
  EXPECT_EQ(vavedi.capturing, 0);
  EXPECT_EQ(DaDedTestOpenTalkCount(), 0);
  EXPECT_EQ(VaVediTestInstanceCount(), 0);
  // Nothing is left that could still deliver.
  EXPECT_EQ(DaDedTestStepTalk(0, 1), 0);
  EXPECT_EQ(VaVediTestStepTalk(0, 1), 0);
  EXPECT_GT(daded.framesSent, 0u);
  EXPECT_GT(vavedi.chunksDelivered, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, TalkTeardown,
    ::testing::Values(
        Ending{"Logout", true,
               [](TalkTest&, TestControl& c, int id) {
                 EXPECT_EQ(c.Send(R"({"MainType":46,"Data":{"ID":)" + std::to_string(id) + "}}"),
                           "0");
               }},
        Ending{"ReleaseControl", true,
               [](TalkTest&, TestControl& c, int id) {
                 EXPECT_EQ(c.Send(R"({"MainType":4,"Data":{"ID":)" + std::to_string(id) + "}}"),
                           "0");
               }},
        Ending{"TableClear", true,
               [](TalkTest&, TestControl&, int) { GetDeviceConnectionTable().Clear(); }},
        // Talk belongs to the connection: another control may stop it.
        Ending{"SecondControlSwitchesOff", false,
               [](TalkTest&, TestControl&, int id) {
                 TestControl other;
                 EXPECT_EQ(other.Send(R"({"MainType":101,"SubType":0,"Data":{"ID":)" +
                                      std::to_string(id) + R"(,"Switch":0}})"),
                           "{\"Code\":0,\"Data\":\"null\"}\n");
               }}),
    [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

// A logout that comes while a callback of each library is inside the
// connection waits for each in turn, and frees the connection only after.
TEST_F(TalkTest, LogoutWaitsForRunningCallbacks) {
  ASSERT_EQ(Switch(1), kCode0);
  const DaDedHandle talk = connection->TalkHandle();
  const uint32_t instance = connection->TalkPlayInstance();
  ASSERT_EQ(DaDedTestHoldCallbacks(talk, 1), 1);
  ASSERT_EQ(DaDedTestStepTalk(talk, 1), 1);
  ASSERT_EQ(DaDedTestWaitHeld(talk, 5000), 1);
  ASSERT_EQ(VaVediTestHoldTalkCallbacks(instance, 1), 1);
  ASSERT_EQ(VaVediTestStepTalk(instance, 1), 1);
  ASSERT_EQ(VaVediTestWaitTalkHeld(instance, 5000), 1);

  std::weak_ptr<CDeviceConnection> weak = connection;
  connection.reset();
  CKyVideoCtrl* ctrl = control->control.get();
  const int id = deviceId;
  std::thread logout([ctrl, id] { GetDeviceConnectionTable().Release(ctrl, id); });

  ASSERT_EQ(DaDedTestWaitStopWaiting(talk, 5000), 1);
  EXPECT_FALSE(weak.expired());
  ASSERT_EQ(DaDedTestReleaseHeld(talk), 1);  // the held device audio reaches the instance
  ASSERT_EQ(VaVediTestWaitTalkStopWaiting(instance, 5000), 1);
  EXPECT_FALSE(weak.expired());
  ASSERT_EQ(VaVediTestReleaseTalkHeld(instance), 1);  // the held chunk goes to the device
  logout.join();

  EXPECT_TRUE(weak.expired());
  DaDedTestTalkInfo daded{};
  ASSERT_EQ(DaDedTestGetTalkInfo(talk, &daded), 1);
  EXPECT_EQ(daded.framesSent, 1u);
  EXPECT_EQ(daded.open, 0);
  // The DaDed talk had stopped before the held chunk was sent: refused.
  EXPECT_EQ(daded.sendCalls, 0u);
  VaVediTestTalkInfo vavedi{};
  ASSERT_EQ(VaVediTestGetTalkInfo(instance, &vavedi), 1);
  EXPECT_EQ(vavedi.framesPlayed, 1u);
  EXPECT_EQ(vavedi.chunksDelivered, 1u);
  EXPECT_EQ(DaDedTestOpenTalkCount(), 0);
  EXPECT_EQ(VaVediTestInstanceCount(), 0);
}

// A connection that goes without being stopped first still ends its talk:
// the callbacks point at it.
TEST_F(TalkTest, DroppedConnectionEndsItsTalk) {
  auto lone = std::make_shared<CDeviceConnection>("127.0.0.1", 9000, "admin", "admin123", 1, 0, -1);
  DaDedConnectionStartInfo info{};
  info.address = "127.0.0.1";
  info.port = 9000;
  info.userName = "admin";
  info.password = "admin123";
  info.statusCallback = [](int, void*) {};
  lone->SetLoginHandle(DaDedConnectionStartEx(&info));
  ASSERT_EQ(DaDedTestWaitIdle(lone->LoginHandle(), 5000), 1);
  DaDedTestSetTalkManualPacing(0);
  VaVediTestSetTalkManualPacing(0);
  ASSERT_EQ(lone->StartTalk(), 0);
  const DaDedHandle talk = lone->TalkHandle();
  const uint32_t instance = lone->TalkPlayInstance();
  ASSERT_EQ(DaDedTestHoldCallbacks(talk, 1), 1);
  ASSERT_EQ(DaDedTestWaitHeld(talk, 5000), 1);
  ASSERT_EQ(DaDedTestReleaseHeld(talk), 1);

  lone.reset();
  DaDedTestTalkInfo daded{};
  ASSERT_EQ(DaDedTestGetTalkInfo(talk, &daded), 1);
  EXPECT_EQ(daded.open, 0);
  VaVediTestTalkInfo vavedi{};
  ASSERT_EQ(VaVediTestGetTalkInfo(instance, &vavedi), 1);
  EXPECT_EQ(vavedi.capturing, 0);
}

}  // namespace
