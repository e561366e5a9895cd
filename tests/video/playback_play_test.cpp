// Record play in the playback panes through the page's requests: the
// request the device gets, the pane's play instance, stopping and what
// survives it, the device holding frames the player cannot take, seeking,
// the play modes with the device's speed control, the played time, and the
// pictures the panes show.
#include <cstring>

#include "platform/gdi/wingdi.h"
#include "tests/video/playback_fixture.h"

namespace playback_test {
namespace playback_play {
namespace {

using PlaybackPlay = PlaybackTest;

const char* const kFailed = "{\"Code\":3,\"Data\":\"null\"}\n";

std::string PlayedReply(int pane, int h, int m, int s) {
  return "{\"Code\":0,\"Data\":{\"Code\":0,\"Data\":{\"chn\":" + std::to_string(pane) +
         ",\"date\":{\"hours\":" + std::to_string(h) + ",\"minutes\":" + std::to_string(m) +
         ",\"seconds\":" + std::to_string(s) + "}}}}\n";
}

TEST_F(PlaybackPlay, StartSendsTheRequestAndStopReleasesThePane) {
  const int id = Login();
  CreatePlayback(
      R"({"videoNums":4,"showMode":1,"RatioType":1,"ChannelNum":4,"arrBWirelessCh":[0,0,1,0]})");
  ASSERT_NE(SearchDay(id, "[2,0]", ",\"pbStreamType\":1"), "");
  DaDedTestClearCalls();
  EXPECT_EQ(Start(id, "[0,1]", 22, 15, 7),
            "{\"Code\":0,\"Data\":[{\"Channel\":2,\"Code\":0},{\"Channel\":0,\"Code\":0}]}\n");
  const auto calls = CallsOf("DaDedStartRecordPlayEx");
  ASSERT_EQ(calls.size(), 2u);
  const uint32_t channels[] = {2, 0};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const auto request = RecordOf<DaDedRecordPlayStartInfo>(calls[i]);
    EXPECT_EQ(request.channel, channels[i]);
    EXPECT_EQ(request.recordTypeMask, 0xFFFFFFFFu);
    EXPECT_EQ(request.begin, Sdk(kYear, kMonth, kDay, 22, 15, 7));
    EXPECT_EQ(request.end, Sdk(kYear, kMonth, kDay, 23, 59, 59));  // the end of the begin day
    EXPECT_EQ(request.streamType, 1);                              // of the day search
    EXPECT_EQ(request.user, &Pane(i));
    CBasicVideoDlg& pane = Pane(i);
    EXPECT_EQ(pane.RecordChannel(), static_cast<int32_t>(channels[i]));
    EXPECT_EQ(std::memcmp(&pane.RecordRequest(), &request, sizeof request), 0);
    const VaVediTestInstanceInfo info = InfoOf(i);
    EXPECT_EQ(info.kind, VAVEDI_KIND_RECORD);
    EXPECT_EQ(info.playing, 1);
    EXPECT_EQ(info.cushionOn, 1);
    EXPECT_EQ(info.cushionValue, 200);
    EXPECT_EQ(info.keepAspect, 1);
    EXPECT_EQ(info.playWindow, pane.RenderWindow());
    EXPECT_NE(info.drawCallback, nullptr);
    EXPECT_EQ(info.noticeWindow, pane.GetSafeHwnd());
    // The wireless flag of the pane's device channel.
    EXPECT_EQ(pane.Wireless(), i == 0 ? 1 : 0);
  }
  // A pane that plays keeps its stream.
  EXPECT_EQ(Start(id, "[1]", 9, 0, 0), "{\"Code\":0,\"Data\":[{\"Channel\":0,\"Code\":0}]}\n");
  EXPECT_EQ(DaDedTestCallCount("DaDedStartRecordPlayEx"), 2);

  Play(0, 3, 200);
  Playback(119, R"({"chn":0,"date":{"Year":2024,"Month":3,"Day":5,"Hour":22}})");
  EXPECT_EQ(Pane(0).TimeText(), u"2024-03-05 22:00:00");
  // Pane 3 plays nothing; pane 7 is not in the pool.
  EXPECT_EQ(Playback(77, R"({"chnArr":[0,3,7]})"),
            "{\"Code\":0,\"Data\":[{\"Channel\":0,\"Code\":0},{\"Channel\":3,\"Code\":0},"
            "{\"Channel\":7,\"Code\":3}]}\n");
  EXPECT_FALSE(Pane(0).HasStream());
  EXPECT_EQ(Pane(0).TimeText(), u"0000-00-00 00:00:00");
  EXPECT_EQ(Pane(0).RecordChannel(), 2);  // still named in the title
  EXPECT_EQ(DaDedTestOpenRecordPlayCount(), 1);
  EXPECT_EQ(Playback(77), "{\"Code\":0,\"Data\":[]}\n");

  // The release stops the rest.
  EXPECT_EQ(Send("{\"MainType\":4,\"Data\":{\"ID\":" + std::to_string(id) + "}}"), "0");
  EXPECT_EQ(DaDedTestOpenRecordPlayCount(), 0);
  EXPECT_EQ(VaVediTestInstanceCount(), 0);
}

TEST_F(PlaybackPlay, StartsThatCannotPlay) {
  const int id = Login();
  EXPECT_EQ(Start(id, "[0]", 10, 0, 0), "{\"Code\":2,\"Data\":\"null\"}\n");  // no window yet
  CreatePlayback(R"({"videoNums":3})");
  // Before a day search no pane has a channel.
  EXPECT_EQ(Start(id, "[0]", 10, 0, 0), "{\"Code\":0,\"Data\":[{\"Channel\":-1,\"Code\":3}]}\n");
  ASSERT_NE(SearchDay(id, "[0,7,1]"), "");
  struct Case {
    std::string request, reply;
  };
  const Case cases[] = {
      {R"({"chnArr":[0]})", "{\"Code\":1,\"Data\":\"null\"}\n"},
      {R"({"ID":1})", "{\"Code\":1,\"Data\":\"null\"}\n"},
      // Pane 1's channel recorded nothing; 5 and "x" name no pane.
      {R"({"ID":1,"chnArr":[1,5,"x"]})",
       "{\"Code\":0,\"Data\":[{\"Channel\":-1,\"Code\":3},{\"Channel\":-1,\"Code\":2},"
       "{\"Channel\":-1,\"Code\":2}]}\n"},
      // No such connection: each pane answers 3.
      {R"({"ID":77,"chnArr":[0]})", "{\"Code\":0,\"Data\":[{\"Channel\":0,\"Code\":3}]}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    EXPECT_EQ(Playback(76, c.request), c.reply);
  }
  EXPECT_EQ(DaDedTestCallCount("DaDedStartRecordPlayEx"), 0);
  EXPECT_EQ(VaVediTestInstanceCount(), 0);
  EXPECT_FALSE(Dialog().IsSynchronous());
  (void)id;
}

TEST_F(PlaybackPlay, APlayTheDeviceRefusesLeavesNothingBehind) {
  const int id = Login();
  CreatePlayback(R"({"videoNums":2})");
  ASSERT_NE(SearchDay(id, "[0]"), "");
  DaDedTestFailNext("DaDedStartRecordPlayEx", 1);
  EXPECT_EQ(Start(id, "[0]", 10, 0, 0), "{\"Code\":0,\"Data\":[{\"Channel\":0,\"Code\":3}]}\n");
  EXPECT_FALSE(Pane(0).HasStream());
  EXPECT_EQ(VaVediTestInstanceCount(), 0);
  VaVediTestFailNext("VaVediCreatePlayInstance", 1);
  EXPECT_EQ(Start(id, "[0]", 10, 0, 0), "{\"Code\":0,\"Data\":[{\"Channel\":0,\"Code\":3}]}\n");
  // No render thread to be had: the same failure, and no instance marked playing.
  VaVediTestFailThreadStarts(1);
  EXPECT_EQ(Start(id, "[0]", 10, 0, 0), "{\"Code\":0,\"Data\":[{\"Channel\":0,\"Code\":3}]}\n");
  EXPECT_FALSE(Pane(0).HasStream());
  EXPECT_EQ(VaVediTestInstanceCount(), 0);
  EXPECT_EQ(DaDedTestCallCount("DaDedStartRecordPlayEx"), 1);
  EXPECT_EQ(Start(id, "[0]", 10, 0, 0), "{\"Code\":0,\"Data\":[{\"Channel\":0,\"Code\":0}]}\n");
}

// What a synchronised group will rely on: its panes wait to be started and
// leave the end of play to the group.
TEST_F(PlaybackPlay, APaneOfASynchronisedGroupWaitsForTheGroup) {
  const int id = Login();
  CreatePlayback(R"({"videoNums":2})");
  ASSERT_EQ(Pane(1).StartRecordPlay(true, id, 0, 0xFFFFFFFF, 0, false, RecordDate{2024, 3, 5},
                                    RecordClock{10, 0, 0, 0}),
            0);
  EXPECT_TRUE(Pane(1).InSyncGroup());
  EXPECT_EQ(InfoOf(1).playing, 0);
  ASSERT_EQ(DaDedTestWaitIdle(Pane(1).RecordPlayHandle(), kWaitMs), 1);
  kyplat::PumpUntilIdle();
  control->TakeEvents();
  ASSERT_EQ(VaVediTestPostNotice(Pane(1).PlayInstance(), VAVEDI_NOTICE_PLAY_ENDED), 1);
  kyplat::PumpUntilIdle();
  EXPECT_TRUE(control->TakeEvents().empty());
  EXPECT_EQ(Pane(1).StopRecordPlay(), 0);
  EXPECT_EQ(VaVediTestInstanceCount(), 0);
}

TEST_F(PlaybackPlay, RecordTypeAndFisheyeOfTheStart) {
  const int id = Login();
  CreatePlayback(R"({"videoNums":1})");
  ASSERT_NE(SearchDay(id, "[1]"), "");
  ASSERT_EQ(Start(id, "[0]", 10, 0, 0, R"(,"mode":1,"rectype":6,"PlayType":1)"),
            "{\"Code\":0,\"Data\":[{\"Channel\":1,\"Code\":0}]}\n");
  const auto request = RecordOf<DaDedRecordPlayStartInfo>(CallsOf("DaDedStartRecordPlayEx")[0]);
  EXPECT_EQ(request.recordTypeMask, 0x3u);  // bits 1 and 2 of the page's set
  EXPECT_TRUE(Pane(0).FishActive());
  EXPECT_EQ(VaVediTestCallCount("VaVediFishSetMode"), 1);
}

TEST_F(PlaybackPlay, AFullPlayerLeavesTheFrameWithTheDevice) {
  // The callback itself: a full buffer holds the frame, anything else takes
  // or drops it.
  EXPECT_EQ(OnRecordData("x", 1, nullptr), 1);
  const int id = Login();
  CreatePlayback(R"({"videoNums":1})");
  ASSERT_NE(SearchDay(id, "[0]"), "");
  EXPECT_EQ(OnRecordData("x", 1, &Pane(0)), 1);  // no instance yet: dropped
  ASSERT_EQ(Start(id, "[0]", 10, 0, 0), "{\"Code\":0,\"Data\":[{\"Channel\":0,\"Code\":0}]}\n");
  ASSERT_EQ(VaVediTestSetBufferCapacity(Pane(0).PlayInstance(), 2), 1);
  // Six frames offered to a buffer of two: what it cannot take stays with
  // the device, which offers the same frame again at each step.
  Play(0, 6, 0);
  VaVediTestInstanceInfo info = InfoOf(0);
  EXPECT_LE(info.framesTaken, 3u);
  EXPECT_GE(info.framesFull, 3u);
  // The player shows what it holds and asks for more (notice 1); the device
  // goes on from the frame it kept. No frame is lost on the way.
  for (int i = 0; i < 60 && InfoOf(0).framesRendered < 10; ++i) Play(0, 1, 40);
  info = InfoOf(0);
  ASSERT_GE(info.framesRendered, 10u);
  EXPECT_EQ(info.framesDropped, 0u);
  EXPECT_EQ(info.framesSkipped, 0u);
  EXPECT_EQ(info.lastTimeStampMs,
            static_cast<uint64_t>(DayMs(10, 0, 0, 0)) + 40 * (info.framesRendered - 1));
  EXPECT_GE(DaDedTestCallCount("DaDedReqRecordData"), 1);
  // Any other answer of the player is no reason to keep the frame.
  EXPECT_EQ(OnRecordData(nullptr, 0, &Pane(0)), 1);
}

TEST_F(PlaybackPlay, NoticesOfThePlayer) {
  const int id = Login();
  CreatePlayback(R"({"videoNums":2})");
  ASSERT_NE(SearchDay(id, "[0,1]"), "");
  ASSERT_EQ(Start(id, "[1]", 10, 0, 0).find("\"Code\":3"), std::string::npos);
  // The play's own status events come from the device's thread first.
  ASSERT_EQ(DaDedTestWaitIdle(Pane(1).RecordPlayHandle(), kWaitMs), 1);
  kyplat::PumpUntilIdle();
  control->TakeEvents();
  DaDedTestClearCalls();
  const VaVediHandle instance = Pane(1).PlayInstance();
  ASSERT_EQ(VaVediTestPostNotice(instance, VAVEDI_NOTICE_MORE_DATA), 1);
  ASSERT_EQ(VaVediTestPostNotice(instance, VAVEDI_NOTICE_PLAY_ENDED), 1);
  ASSERT_EQ(VaVediTestPostNotice(instance, VAVEDI_NOTICE_OTHER), 1);
  EXPECT_EQ(
      control->TakeEvents(),
      (std::vector<std::string>{"{\"Data\":{\"Channel\":1},\"MainType\":2,\"SubType\":11}\n",
                                "{\"Data\":{\"Channel\":1},\"MainType\":2,\"SubType\":50004}\n"}));
  const auto asks = CallsOf("DaDedReqRecordData");
  ASSERT_EQ(asks.size(), 1u);
  EXPECT_EQ(asks[0].args[0], Pane(1).RecordPlayHandle());
}

TEST_F(PlaybackPlay, SeekMovesTheDeviceAndThePicture) {
  const int id = Login();
  CreatePlayback(R"({"videoNums":2})");
  ASSERT_NE(SearchDay(id, "[0,1]"), "");
  ASSERT_EQ(Start(id, "[0,1]", 10, 0, 0).find("\"Code\":3"), std::string::npos);
  Play(1, 5, 1000);
  EXPECT_EQ(PlayedTime(1), PlayedReply(1, 10, 0, 0));
  DaDedTestClearCalls();
  VaVediTestClearCalls();
  EXPECT_EQ(Playback(84, "{" + DayFields(15, 30, 0) + ",\"chn\":1}"), "0");
  const auto moves = CallsOf("DaDedReposRecordData");
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].args[0], Pane(1).RecordPlayHandle());
  const auto request = RecordOf<DaDedRepositionRequest>(moves[0]);
  EXPECT_EQ(request.begin, Sdk(kYear, kMonth, kDay, 15, 30, 0));
  EXPECT_EQ(request.end, Sdk(kYear, kMonth, kDay, 23, 59, 59));
  // Resync on the player before and after the move, then the device resumes.
  const auto replays = CallsOf("DaDedReplayRecordData");
  ASSERT_EQ(replays.size(), 1u);
  ASSERT_EQ(VaVediTestCallCount("VaVediSetPlayMode"), 2);
  VaVediTestCall before{}, after{};
  VaVediTestGetCall("VaVediSetPlayMode", 0, &before);
  VaVediTestGetCall("VaVediSetPlayMode", 1, &after);
  EXPECT_EQ(before.args[1], VAVEDI_MODE_RESYNC);
  EXPECT_EQ(after.args[1], VAVEDI_MODE_RESYNC);
  EXPECT_LT(before.sequence, moves[0].sequence);
  EXPECT_LT(moves[0].sequence, after.sequence);
  EXPECT_LT(after.sequence, replays[0].sequence);
  EXPECT_EQ(VaVediTestCallCount("VaVediClearFrameBuffer"), 0);
  EXPECT_EQ(DaDedTestCallCount("DaDedReposRecordData"), 1);  // pane 0 did not move
  Play(1, 3, 1000);
  EXPECT_EQ(PlayedTime(1), PlayedReply(1, 15, 30, 0));
  EXPECT_EQ(InfoOf(1).lastTimeStampMs, static_cast<uint64_t>(DayMs(15, 30, 0, 80)));
  // A pane outside the pool, or one that plays nothing, is left alone.
  EXPECT_EQ(Playback(84, "{" + DayFields(12, 0, 0) + ",\"chn\":9}"), "0");
  EXPECT_EQ(DaDedTestCallCount("DaDedReposRecordData"), 1);
}

TEST_F(PlaybackPlay, PlayedTimeToTheNearestSecond) {
  const int id = Login();
  CreatePlayback(R"({"videoNums":2})");
  ASSERT_NE(SearchDay(id, "[0]"), "");
  EXPECT_EQ(PlayedTime(0), kFailed);
  ASSERT_EQ(Start(id, "[0]", 10, 59, 59).find("\"Code\":3"), std::string::npos);
  // Nothing shown yet: no played time.
  EXPECT_EQ(PlayedTime(0), kFailed);
  // Frames at 10:59:59.000 to .480: half a second not reached.
  Play(0, 13, 1000);
  EXPECT_EQ(InfoOf(0).lastTimeStampMs, static_cast<uint64_t>(DayMs(10, 59, 59, 480)));
  EXPECT_EQ(PlayedTime(0), PlayedReply(0, 10, 59, 59));
  // .520 rounds up, into the next hour.
  Play(0, 1, 1000);
  EXPECT_EQ(PlayedTime(0), PlayedReply(0, 11, 0, 0));
  // The low byte of "Channel" names the pane; pane 1 plays nothing.
  EXPECT_EQ(PlayedTime(256), PlayedReply(0, 11, 0, 0));
  EXPECT_EQ(PlayedTime(1), kFailed);
  EXPECT_EQ(PlayedTime(5), kFailed);
}

// Logs in to a device with one recorded channel and that kind of speed
// control, and plays its channel in pane 0 from 10:20:30 until a picture
// was shown.
class PlaybackSpeed : public PlaybackTest {
 protected:
  void StartOn(int kind) {
    const std::string address = "127.0.0.7" + std::to_string(kind);
    char error[256] = {};
    ASSERT_EQ(DaDedTestAddProfile(
                  ("{\"name\":\"speed" + std::to_string(kind) + "\",\"address\":\"" + address +
                   "\",\"port\":9000,\"userName\":\"admin\",\"password\":"
                   "\"admin123\",\"deviceInfo\":{\"ChannelNum\":1,"
                   "\"RecordSpeedCtrl\":" +
                   std::to_string(kind) +
                   "},\"recordings\":{\"segments\":[{\"begin\":\"08:00:00\","
                   "\"end\":\"18:00:00\"}]}}")
                      .c_str(),
                  error, sizeof error),
              1)
        << error;
    id = Login(address);
    CreatePlayback(R"({"videoNums":1})");
    ASSERT_NE(SearchDay(id, "[0]"), "");
    ASSERT_EQ(Start(id, "[0]", 10, 20, 30), "{\"Code\":0,\"Data\":[{\"Channel\":0,\"Code\":0}]}\n");
    Play(0, 13, 1000);  // up to 10:20:30.480
  }
  void Mode(int mode) {
    EXPECT_EQ(Playback(81, "{\"chnArr\":[0],\"modeArr\":[" + std::to_string(mode) + "]}"), "0");
  }
  int id = 0;
};

struct SpeedCase {
  int kind, from, to;
  std::vector<int64_t> control;  // DaDedReqRecordPlayCtrol values
  bool reseek;
  int parameter;  // handed to the player with the mode
};

class SpeedTable : public PlaybackSpeed, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SpeedTable, DeviceSpeedReseekAndPlayerMode) {
  const SpeedCase& c = GetParam();
  StartOn(c.kind);
  Mode(1);
  Mode(c.from);
  DaDedTestClearCalls();
  VaVediTestClearCalls();
  Mode(c.to);
  std::vector<int64_t> control;
  for (const DaDedTestCall& call : CallsOf("DaDedReqRecordPlayCtrol")) {
    EXPECT_EQ(call.args[0], Pane(0).RecordPlayHandle());
    control.push_back(call.args[1]);
  }
  EXPECT_EQ(control, c.control);
  EXPECT_EQ(Pane(0).DeviceSpeedOn(),
            MapDeviceSpeed(static_cast<uint8_t>(c.kind), static_cast<uint8_t>(c.to)) != 0);
  EXPECT_EQ(Pane(0).PlayMode(), c.to);
  const auto moves = CallsOf("DaDedReposRecordData");
  ASSERT_EQ(moves.size(), c.reseek ? 1u : 0u);
  // The device starts again at the played second.
  if (c.reseek) {
    EXPECT_EQ(RecordOf<DaDedRepositionRequest>(moves[0]).begin,
              Sdk(kYear, kMonth, kDay, 10, 20, 30));
  }
  VaVediTestCall last{};
  ASSERT_EQ(VaVediTestGetCall("VaVediSetPlayMode", -1, &last), 1);
  EXPECT_EQ(last.args[1], c.to);
  EXPECT_EQ(last.args[2], c.parameter);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SpeedTable,
    ::testing::Values(SpeedCase{1, 1, 17, {1}, false, 1000},  // on/off control: on
                      SpeedCase{1, 17, 18, {}, false, 1000},  // stays on: nothing asked
                      SpeedCase{1, 18, 1, {0}, true, 0},      // off: re-seek
                      SpeedCase{1, 1, 16, {}, false, 0}, SpeedCase{1, 19, 20, {}, false, 0},
                      SpeedCase{2, 1, 16, {1}, true, 1000},  // levels: each one re-seeks
                      SpeedCase{2, 16, 17, {2}, true, 2000}, SpeedCase{2, 17, 17, {2}, true, 2000},
                      SpeedCase{2, 1, 19, {5}, true, 5000},
                      SpeedCase{2, 19, 20, {0}, true, 0},  // slow after fast
                      SpeedCase{2, 18, 3, {0}, true, 0},   // pause after fast
                      SpeedCase{2, 1, 4, {}, false, 0},
                      SpeedCase{0, 1, 18, {}, false, 0}));  // no speed control

TEST_F(PlaybackSpeed, BeforeTheFirstPictureTheReseekKeepsTheBeginTime) {
  StartOn(2);
  ASSERT_EQ(Playback(77, R"({"chnArr":[0]})"),
            "{\"Code\":0,\"Data\":[{\"Channel\":0,\"Code\":0}]}\n");
  ASSERT_EQ(Start(id, "[0]", 14, 5, 9), "{\"Code\":0,\"Data\":[{\"Channel\":0,\"Code\":0}]}\n");
  DaDedTestClearCalls();
  Mode(16);
  const auto moves = CallsOf("DaDedReposRecordData");
  ASSERT_EQ(moves.size(), 1u);
  // Not to midnight: no picture was shown, the play is where it began.
  EXPECT_EQ(RecordOf<DaDedRepositionRequest>(moves[0]).begin, Sdk(kYear, kMonth, kDay, 14, 5, 9));
}

TEST_F(PlaybackSpeed, WhatSurvivesAStop) {
  StartOn(2);
  Mode(17);
  ASSERT_EQ(DaDedTestRecordPlaySpeed(Pane(0).RecordPlayHandle()), 2);
  Playback(119,
           R"({"chn":0,"date":{"Year":2024,"Month":3,"Day":5,"Hour":10,"Minute":20,"Second":30}})");
  ASSERT_EQ(Playback(77, R"({"chnArr":[0]})"),
            "{\"Code\":0,\"Data\":[{\"Channel\":0,\"Code\":0}]}\n");
  // Play mode, device speed and record channel stay; the time text goes.
  EXPECT_EQ(Pane(0).PlayMode(), 17);
  EXPECT_TRUE(Pane(0).DeviceSpeedOn());
  EXPECT_EQ(Pane(0).RecordChannel(), 0);
  EXPECT_EQ(Pane(0).TimeText(), u"0000-00-00 00:00:00");
  // A mode asked while nothing plays changes nothing.
  Mode(1);
  EXPECT_EQ(Pane(0).PlayMode(), 17);
  // The next play starts at the device's normal speed; going back to
  // normal then still switches the fast stream off.
  ASSERT_EQ(Start(id, "[0]", 12, 0, 0), "{\"Code\":0,\"Data\":[{\"Channel\":0,\"Code\":0}]}\n");
  EXPECT_EQ(DaDedTestRecordPlaySpeed(Pane(0).RecordPlayHandle()), 0);
  DaDedTestClearCalls();
  Mode(1);
  const auto control = CallsOf("DaDedReqRecordPlayCtrol");
  ASSERT_EQ(control.size(), 1u);
  EXPECT_EQ(control[0].args[1], 0);
  EXPECT_FALSE(Pane(0).DeviceSpeedOn());
}

TEST_F(PlaybackPlay, FourPanesShowTheirRecordingsAndTheirTimes) {
  const int id = Login();
  CreatePlayback(R"({"videoNums":4,"showMode":1,"padding":0,"margin":0})");
  ASSERT_NE(SearchDay(id, "[0,1,2,3]"), "");
  ASSERT_EQ(Start(id, "[0,1,2,3]", 10, 0, 0).find("\"Code\":3"), std::string::npos);
  for (size_t i = 0; i < 4; ++i) Play(i, 5, 1000);
  // Pane 0 moves to 15:30:00; pane 1 plays eight times as fast.
  EXPECT_EQ(Playback(84, "{" + DayFields(15, 30, 0) + ",\"chn\":0}"), "0");
  Play(0, 5, 1000);
  EXPECT_EQ(Playback(81, R"({"chnArr":[1],"modeArr":[18]})"), "0");
  Play(1, 12, 1000);
  EXPECT_EQ(PlayedTime(1), PlayedReply(1, 10, 0, 8));
  kyplat::PumpUntilIdle();

  const kyplat::Pixels pixels = kyplat::RenderWindowPixels((*control)->GetSafeHwnd());
  const int64_t expected[] = {DayMs(15, 30, 0, 160), DayMs(10, 0, 8), DayMs(10, 0, 0, 160),
                              DayMs(10, 0, 0, 160)};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    RECT r;
    ::GetWindowRect(Pane(i).GetSafeHwnd(), &r);
    const int rect[4] = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    VaVediTestCard card{};
    ASSERT_EQ(VaVediTestReadCard(pixels.argb.data(), pixels.width, rect, &card), 1);
    EXPECT_EQ(card.channel, i);
    EXPECT_EQ(card.recorded, 1);
    EXPECT_EQ(card.recordedTimeMs, static_cast<uint64_t>(expected[i]));
  }
}

// Faults the page relies on being mended.
TEST_F(PlaybackPlay, ALogoutFreesThePanesThatPlayedFromIt) {
  CreatePlayback(R"({"videoNums":2})");
  struct Case {
    const char* label;
    bool synchronous;
    bool otherControl;  // the connection is another control's, which logs out
  };
  for (const Case& c : {Case{"pane by pane", false, false}, Case{"group", true, false},
                        Case{"another control's logout", false, true}}) {
    SCOPED_TRACE(c.label);
    const std::string more = c.synchronous ? ",\"synchronous\":true" : "";
    TestControl other;
    const int first = c.otherControl ? LoginAndWait(other) : Login();
    ASSERT_NE(SearchDay(first, "[0,1]"), "");
    ASSERT_EQ(Start(first, "[0,1]", 10, 0, 0, more).find("\"Code\":3"), std::string::npos);
    if (!c.synchronous) Play(0, 3, 200);
    const std::string logout = "{\"MainType\":46,\"Data\":{\"ID\":" + std::to_string(first) + "}}";
    EXPECT_EQ(c.otherControl ? other.Send(logout) : Send(logout), "0");
    if (!c.otherControl) {
      // What played from the connection has gone with it.
      for (size_t i = 0; i < 2; ++i) EXPECT_FALSE(Pane(i).HasStream()) << i;
      EXPECT_EQ(Dialog().GroupInstance(), 0);
      EXPECT_EQ(VaVediTestInstanceCount(), 0);
      EXPECT_EQ(PlayedTime(0), kFailed);
    }
    // So a start on a new login really plays.
    const int second = Login();
    ASSERT_NE(SearchDay(second, "[0,1]"), "");
    DaDedTestClearCalls();
    EXPECT_EQ(Start(second, "[0,1]", 15, 0, 0, more),
              "{\"Code\":0,\"Data\":[{\"Channel\":0,\"Code\":0},{\"Channel\":1,\"Code\":0}]}\n");
    const auto starts = CallsOf("DaDedStartRecordPlayEx");
    ASSERT_EQ(starts.size(), 2u);
    for (const DaDedTestCall& call : starts) {
      EXPECT_EQ(call.args[0], GetDeviceConnectionTable().FindById(second)->LoginHandle());
      EXPECT_EQ(RecordOf<DaDedRecordPlayStartInfo>(call).begin, Sdk(kYear, kMonth, kDay, 15, 0, 0));
    }
    if (!c.synchronous) {
      Play(0, 3, 200);
      EXPECT_EQ(PlayedTime(0), PlayedReply(0, 15, 0, 0));
    }
    EXPECT_EQ(Playback(77, R"({"chnArr":[0,1]})").find("\"Code\":0"), 1u);
    EXPECT_EQ(Send("{\"MainType\":46,\"Data\":{\"ID\":" + std::to_string(second) + "}}"), "0");
  }
}

// A logout while the day search is out: whether the device's answers came
// before it or the logout cut the search, the panes keep the channels the
// search gave them (a cut channel is unknown, not empty), so a play on the
// next login plays them both ways and its played time answers. Each order
// is made sure of by holding the device's answers.
TEST_F(PlaybackPlay, APlayOnTheNextLoginDoesNotHangOnWhetherTheLogoutCutTheSearch) {
  CreatePlayback(R"({"videoNums":2})");
  for (bool cut : {false, true}) {
    SCOPED_TRACE(cut ? "cut by the logout" : "answered before the logout");
    const int first = Login();
    DaDedTestHoldSearches(1);
    ASSERT_EQ(Playback(13, "{\"ID\":" + std::to_string(first) + ",\"RecordTime\":{" + DayFields() +
                               "},\"chnArr\":[0,1]}"),
              "{\"Code\":0,\"Data\":\"null\"}\n");
    DaDedTestHoldSearches(0);
    if (!cut) {
      ASSERT_EQ(DaDedTestReleaseSearch(0), 1);
      ASSERT_EQ(DaDedTestReleaseSearch(0), 1);
      ASSERT_NE(WaitEvent(2, 13).find("{\"Channel\":1,\"Code\":0"), std::string::npos);
    }
    EXPECT_EQ(Send("{\"MainType\":46,\"Data\":{\"ID\":" + std::to_string(first) + "}}"), "0");
    if (cut) {
      EXPECT_EQ(WaitEvent(2, 13),
                "{\"Data\":[{\"Channel\":0,\"Code\":3,\"Data\":null},{\"Channel\":1,"
                "\"Code\":3,\"Data\":null}],\"MainType\":2,\"SubType\":13}\n");
    }
    EXPECT_EQ(Dialog().PaneChannels(), (std::vector<int32_t>{0, 1}));
    const int second = Login();
    EXPECT_EQ(Start(second, "[0,1]", 15, 0, 0),
              "{\"Code\":0,\"Data\":[{\"Channel\":0,\"Code\":0},{\"Channel\":1,\"Code\":0}]}\n");
    Play(0, 3, 200);
    EXPECT_EQ(PlayedTime(0), PlayedReply(0, 15, 0, 0));
    EXPECT_EQ(Send("{\"MainType\":46,\"Data\":{\"ID\":" + std::to_string(second) + "}}"), "0");
  }
}

TEST_F(PlaybackPlay, ASpeedChangeAfterASeekToAnotherDayStaysOnThatDay) {
  const int id = Login();  // the built-in device has levelled speed control
  CreatePlayback(R"({"videoNums":1})");
  ASSERT_NE(SearchDay(id, "[0]"), "");
  ASSERT_EQ(Start(id, "[0]", 10, 0, 0), "{\"Code\":0,\"Data\":[{\"Channel\":0,\"Code\":0}]}\n");
  Play(0, 13, 1000);
  // Yesterday at 06:00, which the device recorded too.
  const std::string yesterday = "\"Year\":" + std::to_string(kYear) +
                                ",\"Month\":" + std::to_string(kMonth) +
                                ",\"Day\":" + std::to_string(kDay - 1);
  ASSERT_EQ(Playback(84, "{" + yesterday + ",\"Hour\":6,\"chn\":0}"), "0");
  Play(0, 13, 1000);
  DaDedTestClearCalls();
  EXPECT_EQ(Playback(81, R"({"chnArr":[0],"modeArr":[18]})"), "0");
  const auto moves = CallsOf("DaDedReposRecordData");
  ASSERT_EQ(moves.size(), 1u);
  const auto request = RecordOf<DaDedRepositionRequest>(moves[0]);
  EXPECT_EQ(request.begin, Sdk(kYear, kMonth, kDay - 1, 6, 0, 0));
  EXPECT_EQ(request.end, Sdk(kYear, kMonth, kDay - 1, 23, 59, 59));
}

TEST_F(PlaybackPlay, APaneIndexThatIsNoNumberIsRefused) {
  ASSERT_NO_FATAL_FAILURE(PlayAllFromTen(2));
  ASSERT_EQ(Playback(50000, R"({"Channel":1})"), "0");
  ASSERT_EQ(Playback(119, R"({"chn":0,"date":{"Hour":1}})"), "0");
  const std::u16string text = Pane(0).TimeText();
  DaDedTestClearCalls();
  VaVediTestClearCalls();
  for (const char* bad : {"-1", "\"1\"", "\"0\"", "1.5", "true", "[0]", "{}"}) {
    SCOPED_TRACE(bad);
    const std::string index = bad;
    EXPECT_EQ(Playback(84, "{" + DayFields(15, 0, 0) + ",\"chn\":" + index + "}"), "-1");
    EXPECT_EQ(Playback(83, "{\"Channel\":" + index + "}"), kFailed);
    EXPECT_EQ(Playback(119, "{\"chn\":" + index + ",\"date\":{\"Hour\":7}}"), "-1");
    EXPECT_EQ(Playback(111, "{\"Mode\":2,\"Channel\":" + index + "}"), kFailed);
    EXPECT_EQ(Playback(50000, "{\"Channel\":" + index + "}"), "-1");
  }
  // Pane 0 was never taken for them.
  EXPECT_EQ(DaDedTestCallCount("DaDedReposRecordData"), 0);
  EXPECT_EQ(VaVediTestCallCount("VaVediFishSetMode"), 0);
  EXPECT_EQ(Pane(0).TimeText(), text);
  EXPECT_EQ(Dialog().SelectedPosition(), 1);
  // An index that is absent still names pane 0.
  EXPECT_EQ(Playback(84, "{" + DayFields(15, 0, 0) + "}"), "0");
  EXPECT_EQ(DaDedTestCallCount("DaDedReposRecordData"), 1);
}

TEST_F(PlaybackPlay, ListsLongerThanThePoolAreRefusedBeforeTheyAreWalked) {
  const int id = PlayAllFromTen(2);
  std::string longList = "[0";
  for (int i = 1; i < 100000; ++i) longList += ",1";
  longList += "]";
  const std::string noPanes = "{\"Code\":2,\"Data\":\"null\"}\n";
  struct Case {
    int subType;
    std::string data, reply;
  };
  const Case cases[] = {
      {9, R"({"chArr":[0,1,0]})", noPanes},
      {10, R"({"Record":true,"chArr":[0,1,0]})", noPanes},
      {76, "{\"ID\":" + std::to_string(id) + ",\"chnArr\":[0,1,0]}", noPanes},
      {77, R"({"chnArr":[0,1,0]})", noPanes},
      {77, "{\"chnArr\":" + longList + "}", noPanes},
      {81, R"({"chnArr":[0,1,0],"modeArr":[16]})", "-1"},
  };
  DaDedTestClearCalls();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.subType) + " " + c.data.substr(0, 40));
    EXPECT_EQ(Playback(c.subType, c.data), c.reply);
  }
  // Nothing of them happened: both panes play on as they were.
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(Pane(i).HasStream()) << i;
    EXPECT_FALSE(Pane(i).IsLocalRecording()) << i;
    EXPECT_EQ(Pane(i).PlayMode(), 1) << i;
  }
  EXPECT_EQ(DaDedTestCallCount(nullptr), 0);
  // A list the pool can take still works.
  EXPECT_EQ(Playback(77, R"({"chnArr":[1,0]})"),
            "{\"Code\":0,\"Data\":[{\"Channel\":1,\"Code\":0},{\"Channel\":0,\"Code\":0}]}\n");
}

}  // namespace
}  // namespace playback_play
}  // namespace playback_test
