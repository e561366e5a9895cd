/*
 * Runs CBasicVideoDlg against test doubles of two libraries: DaDed, which opens device streams,
 * and VaVedi, which plays them. Both doubles write each call into one shared log with a sequence
 * number, and Seq reads those numbers so tests can check order across the two. The fixture logs a
 * device in, then clears both logs so each test sees only its own calls. Tests cover preview start
 * order and failures, stop order, page events by pane mode, stream status codes 201/202/203,
 * player notices, stream type changes and callbacks racing with stops.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/device_connection_table.h"
#include "platform/daded/DaDedTestControl.h"
#include "platform/vavedi/VaVediTestControl.h"
#include "tests/support/logged_in_control_test.h"
#include "video/basic_video_dlg.h"

namespace {

// Fixture that owns the panes it makes and keeps the login handle of the device the base test
// logged in.
class VideoPane : public LoggedInControlTest {
 protected:
  VideoPane() : LoggedInControlTest({.player = true, .streamPacing = true}) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LoggedInControlTest::SetUp());
    // The logs are cleared after login, so calls made while logging in never show up as a test's
    // calls.
    login = GetDeviceConnectionTable().FindById(deviceId)->LoginHandle();
    DaDedTestClearCalls();
    VaVediTestClearCalls();
  }
  void TearDown() override {
    // Panes are destroyed before the base teardown, so they stop their streams while the control
    // and the login still exist.
    panes.clear();
    LoggedInControlTest::TearDown();
  }
  // Each pane lives in its own unique_ptr, so the returned reference stays valid when the vector
  // grows.
  CBasicVideoDlg& MakePane(uint8_t mode, uint8_t channel) {
    panes.push_back(std::make_unique<CBasicVideoDlg>());
    panes.back()->CreatePane((*control)->GetSafeHwnd(), mode, (*control)->EventWindow(), channel);
    return *panes.back();
  }
  // The order of calls in the shared log of both libraries.
  static uint64_t Seq(const char* function, bool daded, int index = -1) {
    if (daded) {
      DaDedTestCall call{};
      return DaDedTestGetCall(function, index, &call) ? call.sequence : 0;
    }
    VaVediTestCall call{};
    return VaVediTestGetCall(function, index, &call) ? call.sequence : 0;
  }

  std::vector<std::unique_ptr<CBasicVideoDlg>> panes;
  DaDedHandle login = 0;
};

// Expected start order: the player instance is created, wired to its window and callbacks, and
// started. Cushion and volume are set before the device is asked for the stream, and the picture
// proportion is set last.
TEST_F(VideoPane, StartPreviewCallOrderAndStartRecord) {
  CBasicVideoDlg& pane = MakePane(kPaneLive, 3);
  pane.SetStreamType(1);
  pane.SetCushion(0);
  ASSERT_EQ(pane.StartPreview(deviceId, 0), 0);
  EXPECT_NE(pane.PlayInstance(), 0u);
  EXPECT_NE(pane.PreviewHandle(), 0u);
  const uint64_t order[] = {Seq("VaVediCreatePlayInstance", false),
                            Seq("VaVediSetCallbackMessage", false),
                            Seq("VaVediSetPlayWnd", false),
                            Seq("VaVediRegisterDrawFun", false),
                            Seq("VaVediStartPlay", false),
                            Seq("VaVediSetCushionRange", false),
                            Seq("VaVediSetPlayVolume_s", false),
                            Seq("DaDedStartPreview", true),
                            Seq("DaDedSimpleCmd", true),
                            Seq("VaVediRenderActualProportion", false)};
  for (size_t i = 0; i < std::size(order); ++i) {
    ASSERT_NE(order[i], 0u) << i;
    if (i > 0) {
      EXPECT_LT(order[i - 1], order[i]) << i;
    }
  }
  // The preview start record is copied out of the log. It must carry the pane's channel and stream
  // type, auto reconnect on, the pane itself as user pointer, and the pane's data and status
  // callbacks.
  DaDedTestCall call{};
  ASSERT_TRUE(DaDedTestGetCall("DaDedStartPreview", -1, &call));
  ASSERT_EQ(call.recordSize, sizeof(DaDedPreviewStartInfo));
  DaDedPreviewStartInfo info;
  std::memcpy(&info, call.record, sizeof(info));
  EXPECT_EQ(info.channel, 3u);
  EXPECT_EQ(info.streamType, 1);
  EXPECT_EQ(info.autoReconnect, 1u);
  EXPECT_EQ(info.user, &pane);
  EXPECT_EQ(info.dataCallback, &OnPreviewData);
  EXPECT_EQ(info.statusCallback, &OnStreamStatus);
  VaVediTestCall cushion{};
  ASSERT_TRUE(VaVediTestGetCall("VaVediSetCushionRange", -1, &cushion));
  // The second argument of the cushion call is 0 when the cushion was set to 0.
  EXPECT_EQ(cushion.args[1], 0);  // off with a zero cushion
}

// A pane that is already playing ignores a second start, even for another device id, and keeps its
// device and instance.
TEST_F(VideoPane, SecondStartMissingConnectionAndFailures) {
  CBasicVideoDlg& pane = MakePane(kPaneLive, 0);
  ASSERT_EQ(pane.StartPreview(deviceId, 0), 0);
  const VaVediHandle instance = pane.PlayInstance();
  EXPECT_EQ(pane.StartPreview(deviceId + 100, 0), 0);  // already playing: nothing changes
  EXPECT_EQ(pane.DeviceId(), deviceId);
  EXPECT_EQ(pane.PlayInstance(), instance);

  CBasicVideoDlg& lonely = MakePane(kPaneLive, 1);
  // A device id with no connection answers 3 but is still stored on the pane.
  EXPECT_EQ(lonely.StartPreview(987654, 0), 3);
  EXPECT_EQ(lonely.DeviceId(), 987654);  // stored all the same
  EXPECT_FALSE(lonely.HasStream());

  CBasicVideoDlg& noPlayer = MakePane(kPaneLive, 2);
  // Making the next instance creation fail gives the same answer 3, with no stream.
  VaVediTestFailNext("VaVediCreatePlayInstance", 1);
  EXPECT_EQ(noPlayer.StartPreview(deviceId, 0), 3);
  EXPECT_FALSE(noPlayer.HasStream());

  // Out of threads: the player's render thread cannot start, the play fails
  // the same way and leaves no instance, and the device is not asked.
  CBasicVideoDlg& noThread = MakePane(kPaneLive, 4);
  const int before = VaVediTestInstanceCount();
  const int streamsAsked = DaDedTestCallCount("DaDedStartPreview");
  // Only one thread start is made to fail, so the retry below succeeds. Before that, the failed
  // start must neither leave an instance nor reach the device.
  VaVediTestFailThreadStarts(1);
  EXPECT_EQ(noThread.StartPreview(deviceId, 0), 3);
  EXPECT_FALSE(noThread.HasStream());
  EXPECT_EQ(noThread.PlayInstance(), 0u);
  EXPECT_EQ(VaVediTestInstanceCount(), before);
  EXPECT_EQ(DaDedTestCallCount("DaDedStartPreview"), streamsAsked);
  EXPECT_EQ(noThread.StartPreview(deviceId, 0), 0);

  // A stream the device refuses leaves no instance behind.
  CBasicVideoDlg& refused = MakePane(kPaneLive, 7);
  const int instances = VaVediTestInstanceCount();
  // Here the player instance is made first and the device then refuses. The instance count shows
  // that the instance was destroyed again.
  DaDedTestFailNext("DaDedStartPreview", 1);
  EXPECT_EQ(refused.StartPreview(deviceId, 0), 3);
  EXPECT_FALSE(refused.HasStream());
  EXPECT_EQ(VaVediTestInstanceCount(), instances);
}

// With the pane selected and sound wanted, stopping logs a sound close. Expected stop order:
// device stream, then sound, then play, then the instance.
TEST_F(VideoPane, StopStopsTheStreamBeforeThePlayer) {
  CBasicVideoDlg& pane = MakePane(kPaneLive, 0);
  pane.SetSelected(true);
  pane.SetSoundWanted(true);
  ASSERT_EQ(pane.StartPreview(deviceId, 0), 0);
  ASSERT_EQ(DaDedTestOpenStreamCount(), 1);
  EXPECT_EQ(pane.StopPreview(), 0);
  const uint64_t stream = Seq("DaDedStopPreview", true);
  const uint64_t sound = Seq("VaVediCloseSound", false);
  const uint64_t stop = Seq("VaVediStopPlay", false);
  const uint64_t destroy = Seq("VaVediDestroyPlayInstance", false);
  ASSERT_TRUE(stream && sound && stop && destroy);
  EXPECT_LT(stream, sound);
  EXPECT_LT(sound, stop);
  EXPECT_LT(stop, destroy);
  EXPECT_FALSE(pane.HasStream());
  EXPECT_EQ(pane.PreviewHandle(), 0u);
  EXPECT_EQ(DaDedTestOpenStreamCount(), 0);
  // Stopping a pane with nothing open answers 0.
  EXPECT_EQ(pane.StopPreview(), 0);  // nothing open
}

// MainType 46 for the device logs it out before the stop. The stop answers 3 yet still releases
// the player, so no instance remains.
TEST_F(VideoPane, StopAfterLogoutReleasesThePlaySide) {
  CBasicVideoDlg& pane = MakePane(kPaneLive, 0);
  ASSERT_EQ(pane.StartPreview(deviceId, 0), 0);
  control->Send("{\"MainType\":46,\"Data\":{\"ID\":" + std::to_string(deviceId) + "}}");
  EXPECT_EQ(pane.StopPreview(), 3);
  EXPECT_FALSE(pane.HasStream());
  EXPECT_EQ(VaVediTestInstanceCount(), 0);
}

// The pane mode chooses the MainType: live 1, playback 2, and none at all for the editor. Channel
// is replaced with the pane's own 5, and keys appear sorted in the event text.
TEST_F(VideoPane, PaneEventsByWindowMode) {
  struct Case {
    uint8_t mode;
    const char* expected;
  };
  const Case cases[] = {
      {kPaneLive, "{\"Data\":{\"Channel\":5,\"x\":1},\"MainType\":1,\"SubType\":8}\n"},
      {kPanePlayback, "{\"Data\":{\"Channel\":5,\"x\":1},\"MainType\":2,\"SubType\":8}\n"},
      {kPaneEditor, "{\"Data\":{\"Channel\":5,\"x\":1},\"SubType\":8}\n"},
  };
  Json::Value data(Json::objectValue);
  data["x"] = 1;
  data["Channel"] = 99;  // overwritten by the pane's channel
  for (const Case& c : cases) {
    CBasicVideoDlg& pane = MakePane(c.mode, 5);
    pane.PostPaneEvent(data, 8);
    auto events = control->TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], c.expected);
  }
}

// Sequence: start (device reports 201), the loading picture shows, an injected 202 alone keeps it
// shown, and then a stepped 202 plus a frame hides it. The page must hear 202 only once.
TEST_F(VideoPane, StreamStatusArrivesAsPaneEventsAndDrivesTheLoadingPicture) {
  CBasicVideoDlg& pane = MakePane(kPaneLive, 2);
  pane.SetStatusPicture(true);
  ASSERT_EQ(pane.StartPreview(deviceId, 0), 0);
  DaDedTestWaitIdle(pane.PreviewHandle(), 5000);  // 201 from the device
  kyplat::PumpUntilIdle();
  EXPECT_TRUE(pane.RenderChild().IsPictureShown());
  EXPECT_EQ(pane.RenderChild().PictureId(), kLoadingPictureId);
  // The device's 202 alone hides nothing: the page hears it with the
  // player's first picture (a snapshot then finds it), once.
  ASSERT_EQ(DaDedTestInjectStatus(pane.PreviewHandle(), kStatusConnected), 1);
  DaDedTestWaitIdle(pane.PreviewHandle(), 5000);
  kyplat::PumpUntilIdle();
  EXPECT_TRUE(pane.RenderChild().IsPictureShown());
  DaDedTestStepStreams(pane.PreviewHandle(), 1);  // 202 again, then a frame
  DaDedTestWaitIdle(pane.PreviewHandle(), 5000);
  ASSERT_EQ(VaVediTestWaitFramesDone(pane.PlayInstance(), 1, 5000), 1);
  kyplat::PumpUntilIdle();
  // The pane's events, without the status report the start asked the device for.
  std::vector<std::string> events;
  // Only MainType 1 events are pane events here; other events from the control are skipped.
  for (const std::string& e : control->TakeEvents()) {
    if (e.find("\"MainType\":1,") != std::string::npos) events.push_back(e);
  }
  EXPECT_FALSE(pane.RenderChild().IsPictureShown());
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(std::count_if(events.begin(), events.end(),
                          [](const std::string& e) { return e.find("202") != std::string::npos; }),
            1);
  EXPECT_EQ(events[0], "{\"Data\":{\"Channel\":2},\"MainType\":1,\"SubType\":201}\n");
  EXPECT_EQ(events[1], "{\"Data\":{\"Channel\":2},\"MainType\":1,\"SubType\":202}\n");
  // A click changes nothing of the picture.
  pane.PostPaneEvent(Json::Value(Json::objectValue), 50000);
  kyplat::PumpUntilIdle();
  EXPECT_FALSE(pane.RenderChild().IsPictureShown());
}

// A stream lost (203) while its first picture's notice still waits for the
// pane's thread: the page never hears 202 after that 203.
TEST_F(VideoPane, AStreamLostBeforeItsPictureWasToldIsNotToldPlaying) {
  CBasicVideoDlg& pane = MakePane(kPaneLive, 2);
  ASSERT_EQ(pane.StartPreview(deviceId, 0), 0);
  DaDedTestWaitIdle(pane.PreviewHandle(), 5000);
  DaDedTestStepStreams(pane.PreviewHandle(), 1);  // 202, then a frame
  DaDedTestWaitIdle(pane.PreviewHandle(), 5000);
  ASSERT_EQ(VaVediTestWaitFramesDone(pane.PlayInstance(), 1, 5000), 1);
  // The 203 is injected after the frame is decoded but before messages are pumped. The 202 notice
  // is then still queued for the pane's thread, and the codes the page gets must be exactly 201
  // then 203.
  ASSERT_EQ(DaDedTestInjectStatus(pane.PreviewHandle(), 203), 1);
  DaDedTestWaitIdle(pane.PreviewHandle(), 5000);
  kyplat::PumpUntilIdle();
  std::vector<std::string> codes;
  for (const std::string& e : control->TakeEvents()) {
    Json::Value event;
    Json::Reader().parse(e, event);
    if (event["MainType"].asInt() == 1) codes.push_back(event["SubType"].asString());
  }
  EXPECT_EQ(codes, (std::vector<std::string>{"201", "203"}));
}

// A recorded stream as record play opens one: the device's side is not
// the test's business, its handle is what notice 1 asks for more data on.
class HeldRecording : public PaneStream {
 public:
  explicit HeldRecording(DaDedHandle handle) : m_handle(handle) {}
  bool Start(DaDedHandle, CBasicVideoDlg&) override { return true; }
  void Stop(std::optional<DaDedHandle>) override {}
  void MoreDataWanted() override {
    // A handle of 0 asks the device for nothing.
    if (m_handle != 0) DaDedReqRecordData(m_handle);
  }
  DaDedHandle Handle() const override { return m_handle; }

 private:
  DaDedHandle m_handle;
};

// A pane that opens the streams the test gives it.
class StreamPane : public CBasicVideoDlg {
 public:
  using CBasicVideoDlg::OpenStream;
};

// Notices reach the pane as WM_PLAY_NOTIFY with the notice in wParam; 99 is a value with no notice
// of its own. Streams are opened as recordings, first outside a sync group and then inside one.
TEST_F(VideoPane, PlayNotices) {
  StreamPane pane;
  ASSERT_TRUE(
      pane.CreatePane((*control)->GetSafeHwnd(), kPanePlayback, (*control)->EventWindow(), 4));
  PlaySetup setup;
  setup.instanceKind = VAVEDI_KIND_RECORD;
  ASSERT_EQ(pane.OpenStream(std::make_unique<HeldRecording>(77), deviceId, setup), 0);
  SendMessageW(pane.GetSafeHwnd(), WM_PLAY_NOTIFY, VAVEDI_NOTICE_PLAY_ENDED, 0);
  SendMessageW(pane.GetSafeHwnd(), WM_PLAY_NOTIFY, VAVEDI_NOTICE_OTHER, 0);
  SendMessageW(pane.GetSafeHwnd(), WM_PLAY_NOTIFY, 99, 0);
  pane.StopPreview();
  // From here every stream opened from setup joins a sync group.
  setup.inSyncGroup = true;
  ASSERT_EQ(pane.OpenStream(std::make_unique<HeldRecording>(77), deviceId, setup), 0);
  SendMessageW(pane.GetSafeHwnd(), WM_PLAY_NOTIFY, VAVEDI_NOTICE_PLAY_ENDED, 0);
  pane.StopPreview();
  // More data is asked for only with a recorded stream.
  SendMessageW(pane.GetSafeHwnd(), WM_PLAY_NOTIFY, VAVEDI_NOTICE_MORE_DATA, 0);
  EXPECT_EQ(DaDedTestCallCount("DaDedReqRecordData"), 0);
  ASSERT_EQ(pane.OpenStream(std::make_unique<HeldRecording>(77), deviceId, setup), 0);
  // With a recorded stream open, the same notice makes exactly one request for more record data.
  SendMessageW(pane.GetSafeHwnd(), WM_PLAY_NOTIFY, VAVEDI_NOTICE_MORE_DATA, 0);
  EXPECT_EQ(DaDedTestCallCount("DaDedReqRecordData"), 1);
  auto events = control->TakeEvents();
  // The first two events the page hears are playback events (MainType 2) for channel 4, with
  // SubTypes 11 and 50004.
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[0], "{\"Data\":{\"Channel\":4},\"MainType\":2,\"SubType\":11}\n");
  EXPECT_EQ(events[1], "{\"Data\":{\"Channel\":4},\"MainType\":2,\"SubType\":50004}\n");
  pane.StopPreview();
}

// Without a stream a new stream type is only stored. With a stream, a change costs one device stop
// and one new start, so StartPreview is counted twice.
TEST_F(VideoPane, SetStreamTypeReopensOnlyWhenItChanges) {
  CBasicVideoDlg& pane = MakePane(kPaneLive, 0);
  EXPECT_EQ(pane.SetStreamType(0), 0);
  EXPECT_EQ(pane.SetStreamType(1), 0);  // no stream: only stored
  EXPECT_EQ(pane.StreamType(), 1u);
  EXPECT_EQ(DaDedTestCallCount("DaDedStartPreview"), 0);
  ASSERT_EQ(pane.StartPreview(deviceId, 0), 0);
  EXPECT_EQ(pane.SetStreamType(0), 0);
  EXPECT_EQ(DaDedTestCallCount("DaDedStopPreview"), 1);
  EXPECT_EQ(DaDedTestCallCount("DaDedStartPreview"), 2);
}

// Frames pour in while panes start and stop: no callback may reach a pane
// or an instance after its stop returned (run under ThreadSanitizer too).
TEST_F(VideoPane, NoCallbackAfterStop) {
  DaDedTestSetManualPacing(0);
  for (int round = 0; round < 20; ++round) {
    auto pane = std::make_unique<CBasicVideoDlg>();
    pane->CreatePane((*control)->GetSafeHwnd(), kPaneLive, (*control)->EventWindow(),
                     static_cast<uint8_t>(round % 8));
    ASSERT_EQ(pane->StartPreview(deviceId, 0), 0);
    // Odd rounds stop before destroying the pane, and even rounds leave the stop to the
    // destructor, so both paths race with incoming frames.
    if (round % 2) pane->StopPreview();
    pane.reset();  // the destructor stops what is still open
  }
  // After every round neither a device stream nor a player instance is left open.
  EXPECT_EQ(DaDedTestOpenStreamCount(), 0);
  EXPECT_EQ(VaVediTestInstanceCount(), 0);
  control->TakeEvents();
}

}  // namespace
