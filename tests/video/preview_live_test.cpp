// Live video of listed channels against the simulated device: streams,
// panes, stream types, selection with sound, keep aspect, jitter buffer, the
// preview-mode command, the on-screen text timers, stopping everything, and
// panes freed when their connection ends.
#include <cstring>
#include <set>
#include <utility>

#include "tests/video/preview_grid_fixture.h"

namespace {

using PreviewLive = PreviewGridTest;

VaVediTestInstanceInfo InfoOf(const CBasicVideoDlg& pane) {
  VaVediTestInstanceInfo info{};
  EXPECT_EQ(VaVediTestGetInstanceInfo(pane.PlayInstance(), &info), 1);
  return info;
}

TEST_F(PreviewLive, OpenSwitchCloseAndStopAll) {
  const int id = Login();
  CreateGrid(R"({"showMode":1})");
  ASSERT_EQ(Open(id, "[0,1,2,3]"),
            "{\"Code\":0,\"Data\":[{\"Channel\":0,\"Code\":0},{\"Channel\":1,\"Code\":0},"
            "{\"Channel\":2,\"Code\":0},{\"Channel\":3,\"Code\":0}]}\n");
  EXPECT_EQ(DaDedTestOpenStreamCount(), 4);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    CBasicVideoDlg& pane = *Grid().PaneAt(i);
    EXPECT_TRUE(pane.HasStream());
    EXPECT_TRUE(pane.IsWindowVisible());
    DaDedTestCall call{};
    ASSERT_TRUE(DaDedTestGetCall("DaDedStartPreview", static_cast<int>(i), &call));
    DaDedPreviewStartInfo info;
    std::memcpy(&info, call.record, sizeof info);
    EXPECT_EQ(info.channel, i);
    EXPECT_EQ(info.streamType, 1);  // the style's default stream type
    EXPECT_EQ(InfoOf(pane).playWindow, pane.RenderWindow());
  }
  StepFrames({0, 1, 2, 3}, 2);
  // An open pane is left as it is.
  EXPECT_EQ(Open(id, "[0]"), "{\"Code\":0,\"Data\":[{\"Channel\":0,\"Code\":0}]}\n");
  EXPECT_EQ(DaDedTestCallCount("DaDedStartPreview"), 4);

  // Main stream for pane 1: stopped and started again with the new type.
  EXPECT_EQ(Preview(8, "{\"ID\":" + std::to_string(id) + R"(,"chnArr":[1],"StreamTypeArr":[0]})"),
            "0");
  EXPECT_EQ(DaDedTestCallCount("DaDedStartPreview"), 5);
  DaDedTestCall call{};
  ASSERT_TRUE(DaDedTestGetCall("DaDedStartPreview", -1, &call));
  DaDedPreviewStartInfo info;
  std::memcpy(&info, call.record, sizeof info);
  EXPECT_EQ(info.channel, 1u);
  EXPECT_EQ(info.streamType, 0);
  EXPECT_EQ(DaDedTestOpenStreamCount(), 4);

  EXPECT_EQ(Preview(7, R"({"chnArr":[0,1]})"),
            "{\"Code\":0,\"Data\":[{\"Channel\":0,\"Code\":0},{\"Channel\":1,\"Code\":0}]}\n");
  EXPECT_EQ(DaDedTestOpenStreamCount(), 2);
  EXPECT_FALSE(Grid().PaneAt(0)->HasStream());

  EXPECT_EQ(Send("{\"MainType\":4,\"Data\":{\"ID\":" + std::to_string(id) + "}}"), "0");
  EXPECT_EQ(DaDedTestOpenStreamCount(), 0);
  EXPECT_EQ(VaVediTestInstanceCount(), 0);
  EXPECT_EQ((*control)->PreviewDlg(), nullptr);
}

TEST_F(PreviewLive, SoundFollowsTheSelection) {
  const int id = Login();
  CreateGrid(R"({"showMode":1})");
  ASSERT_EQ(Open(id, "[0,2]").find("\"Code\":3"), std::string::npos);
  CBasicVideoDlg& first = *Grid().PaneAt(0);
  CBasicVideoDlg& third = *Grid().PaneAt(2);
  EXPECT_EQ(InfoOf(first).soundOpen, 0);
  Preview(17, R"({"bOpen":true})");
  EXPECT_EQ(InfoOf(first).soundOpen, 1);  // pane 0 is selected from the start
  EXPECT_EQ(InfoOf(third).soundOpen, 0);
  Preview(50000, R"({"Channel":2})");
  EXPECT_EQ(InfoOf(first).soundOpen, 0);
  EXPECT_EQ(InfoOf(third).soundOpen, 1);
  Preview(50000, R"({"Channel":258})");  // low 8 bits: 2 again, nothing changes
  EXPECT_EQ(Grid().SelectedPosition(), 2);
  Preview(17, R"({"bOpen":false})");
  EXPECT_EQ(InfoOf(third).soundOpen, 0);
  Preview(98, R"({"Volume":35})");
  EXPECT_EQ(InfoOf(third).volume, 35);
}

TEST_F(PreviewLive, KeepAspectCushionAndPreviewMode) {
  const int id = Login();
  CreateGrid(R"({"showMode":1,"ChannelNum":4,"videoNums":4,"zeroChannel":true,"RatioType":1})");
  ASSERT_EQ(Open(id, "[0,1,3]").find("\"Code\":3"), std::string::npos);
  EXPECT_EQ(InfoOf(*Grid().PaneAt(0)).keepAspect, 1);
  EXPECT_EQ(InfoOf(*Grid().PaneAt(3)).keepAspect, 0);  // the zero-channel pane never keeps it

  Preview(29);  // zoom mode: the picture is stretched while zooming
  EXPECT_EQ(Preview(11, "{\"ID\":" + std::to_string(id) + ",\"RatioType\":0}"),
            "{\"Code\":0,\"Data\":\"null\"}\n");
  EXPECT_EQ(InfoOf(*Grid().PaneAt(0)).keepAspect, 0);
  EXPECT_EQ(Grid().PaneAt(0)->KeepAspect(), 0);
  Preview(29);
  Preview(11, "{\"ID\":" + std::to_string(id) + ",\"RatioType\":1}");
  EXPECT_EQ(InfoOf(*Grid().PaneAt(1)).keepAspect, 1);
  // Rectangle mode stretches the picture and restores the aspect when left.
  Preview(117);
  EXPECT_EQ(InfoOf(*Grid().PaneAt(1)).keepAspect, 0);
  Preview(117);
  EXPECT_EQ(InfoOf(*Grid().PaneAt(1)).keepAspect, 1);

  Preview(114, R"({"devType":4,"DelayTime":0})");
  EXPECT_EQ(InfoOf(*Grid().PaneAt(0)).cushionOn, 0);
  EXPECT_EQ(Grid().PaneAt(1)->Cushion(), 200);
  Preview(114, R"({"devType":1,"DelayTime":80})");
  for (size_t i : {0u, 1u, 3u}) {
    EXPECT_EQ(InfoOf(*Grid().PaneAt(i)).cushionValue, 80) << i;
    EXPECT_EQ(InfoOf(*Grid().PaneAt(i)).cushionOn, 1) << i;
  }
  EXPECT_EQ(Grid().PaneAt(2)->Cushion(), 80);  // kept for its next start

  DaDedTestClearCalls();
  Preview(336, "{\"ID\":" + std::to_string(id) + R"(,"ReqType":257,"PreviewMode":2,"EncodeCh":3})");
  DaDedTestCall call{};
  ASSERT_TRUE(DaDedTestGetCall("DaDedSimpleCmd", -1, &call));
  ASSERT_EQ(call.recordSize, sizeof(DaDedSimpleCmdRequest));
  DaDedSimpleCmdRequest command;
  std::memcpy(&command, call.record, sizeof command);
  EXPECT_EQ(command.mainCmd, 336u);
  EXPECT_EQ(command.subCmd, 0u);
  EXPECT_EQ(command.payloadLength, 32u);
  ASSERT_GE(call.extraCount, 1);
  ASSERT_EQ(call.extraSize[0], 32u);
  const auto* payload = static_cast<const uint8_t*>(call.extra[0]);
  const uint8_t expected[8] = {32, 0, 0, 0, 1, 2, 3, 0};
  EXPECT_EQ(std::memcmp(payload, expected, sizeof expected), 0);
  for (int i = 8; i < 32; ++i) EXPECT_EQ(payload[i], 0) << i;
}

TEST_F(PreviewLive, BitRateAndResolutionTimers) {
  const int id = Login();
  CreateGrid(R"({"showMode":1})");
  ASSERT_EQ(Open(id, "[0,3]").find("\"Code\":3"), std::string::npos);
  StepFrames({0, 3}, 3);
  DaDedTestClearCalls();
  VaVediTestClearCalls();

  // Pane 1 never opened a stream: it is skipped, and pane 3 still gets its value.
  Send(R"({"MainType":44,"Data":{"Flag":1,"Interval":1000,"chnArr":[1,3]}})");
  Send(R"({"MainType":44,"Data":{"Flag":1,"Interval":1000}})");
  kyplat::PumpFor(999);
  EXPECT_EQ(DaDedTestCallCount("DaDedGetPreviewBitRate"), 0);
  kyplat::PumpFor(1);
  ASSERT_EQ(DaDedTestCallCount("DaDedGetPreviewBitRate"), 2);
  DaDedTestCall call{};
  ASSERT_TRUE(DaDedTestGetCall("DaDedGetPreviewBitRate", 1, &call));
  EXPECT_EQ(call.args[1], static_cast<int64_t>(Grid().PaneAt(3)->PreviewHandle()));
  EXPECT_GT(Grid().BitRates().at(0), 0u);
  EXPECT_GT(Grid().BitRates().at(3), 0u);
  EXPECT_EQ(Grid().BitRates().count(1), 0u);

  Send(R"({"MainType":44,"Data":{"Flag":0,"Interval":0,"chnArr":[1,3]}})");
  Send(R"({"MainType":44,"Data":{"Flag":0,"Interval":0}})");
  kyplat::PumpFor(3000);
  EXPECT_EQ(DaDedTestCallCount("DaDedGetPreviewBitRate"), 2);  // the timer is gone

  Send(R"({"MainType":123,"Data":{"Flag":1,"Interval":500,"chnArr":[3]}})");
  kyplat::PumpFor(500);
  EXPECT_EQ(VaVediTestCallCount("VaVediGetPlayPicSize"), 1);
  ASSERT_EQ(Grid().PictureSizes().count(3), 1u);
  EXPECT_EQ(Grid().PictureSizes().at(3), std::make_pair(704, 576));  // the sub stream
  Send(R"({"MainType":123,"Data":{"Flag":0,"Interval":0,"chnArr":[3]}})");
  kyplat::PumpFor(2000);
  EXPECT_EQ(VaVediTestCallCount("VaVediGetPlayPicSize"), 1);
}

TEST_F(PreviewLive, FisheyeLinkCountdown) {
  const int id = Login();
  CreateGrid(R"({"showMode":1,"isFishEye":true})");
  Preview(104, R"({"posArr":[],"Channel":1})");  // pane 1 has no video: nothing
  EXPECT_EQ(Grid().LinkCountdown(), 0);
  ASSERT_EQ(Open(id, "[0,1]").find("\"Code\":3"), std::string::npos);
  Preview(104, R"({"posArr":[{"x":1,"y":2,"w":3,"h":4}],"Channel":0})");
  EXPECT_EQ(Grid().LinkCountdown(), 3);
  for (int tick = 2; tick >= 0; --tick) {
    kyplat::PumpFor(1000);
    EXPECT_EQ(Grid().LinkCountdown(), tick);
  }
  kyplat::PumpFor(1000);
  EXPECT_EQ(Grid().LinkCountdown(), 255);  // an 8-bit counter that wraps
}

// The fault this guards against: after a logout and a new login, opening the
// channels again answered Code 0 but every pane kept the stream of the ended
// connection: no stream events, the last picture frozen.
TEST_F(PreviewLive, ALogoutFreesThePanesThatShowedItsVideo) {
  CreateGrid(R"({"showMode":1})");
  struct Case {
    const char* label;
    bool otherControl;  // the connection is another control's, which logs out
  };
  for (const Case& c : {Case{"own logout", false}, Case{"another control's logout", true}}) {
    SCOPED_TRACE(c.label);
    TestControl other;
    const int first = c.otherControl ? LoginAndWait(other) : Login();
    ASSERT_EQ(Open(first, "[0,1,2,3]").find("\"Code\":3"), std::string::npos);
    StepFrames({0, 1, 2, 3}, 2);
    const std::string logout = "{\"MainType\":46,\"Data\":{\"ID\":" + std::to_string(first) + "}}";
    EXPECT_EQ(c.otherControl ? other.Send(logout) : Send(logout), "0");
    if (!c.otherControl) {
      // What showed the connection's video has gone with it.
      for (size_t i = 0; i < 4; ++i) EXPECT_FALSE(Grid().PaneAt(i)->HasStream()) << i;
      EXPECT_EQ(VaVediTestInstanceCount(), 0);
    }

    const int second = Login();
    DaDedTestClearCalls();
    ASSERT_EQ(Open(second, "[0,1,2,3]"),
              "{\"Code\":0,\"Data\":[{\"Channel\":0,\"Code\":0},{\"Channel\":1,\"Code\":0},"
              "{\"Channel\":2,\"Code\":0},{\"Channel\":3,\"Code\":0}]}\n");
    // Each channel's stream starts on the new connection and reports.
    ASSERT_EQ(DaDedTestCallCount("DaDedStartPreview"), 4);
    DaDedTestCall call{};
    ASSERT_TRUE(DaDedTestGetCall("DaDedStartPreview", 0, &call));
    EXPECT_EQ(call.args[0], GetDeviceConnectionTable().FindById(second)->LoginHandle());
    StepFrames({0, 1, 2, 3}, 2);
    std::set<std::pair<int, int>> statuses;  // (channel, status) of the live panes' events
    for (const std::string& text : control->TakeEvents()) {
      Json::Value event;
      ASSERT_TRUE(Json::Reader().parse(text, event)) << text;
      if (event["MainType"].asInt() == 1)
        statuses.emplace(event["Data"]["Channel"].asInt(), event["SubType"].asInt());
    }
    for (int channel = 0; channel < 4; ++channel) {
      EXPECT_TRUE(statuses.count({channel, kStatusConnecting})) << channel;
      EXPECT_TRUE(statuses.count({channel, kStatusConnected})) << channel;
      // New pictures: the new stream's first frames.
      const VaVediTestInstanceInfo info = InfoOf(*Grid().PaneAt(static_cast<size_t>(channel)));
      EXPECT_EQ(info.framesRendered, 2u) << channel;
      EXPECT_EQ(info.lastFrameNumber, 1u) << channel;
    }
    Preview(7, R"({"chnArr":[0,1,2,3]})");
    Send("{\"MainType\":46,\"Data\":{\"ID\":" + std::to_string(second) + "}}");
  }
}

}  // namespace
