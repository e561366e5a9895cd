// Synchronised playback through the page's requests: panes started as one
// group play from one clock, a second start leaves the group alone, the stop
// ends it, the play modes and a seek act on the whole group, the played time
// is the group's, the group's end reaches the page once, a group that cannot
// start says so, and the control's release stops everything.
#include <algorithm>

#include "tests/video/playback_fixture.h"

namespace playback_test {
namespace {

constexpr int64_t kFrameUs = 40000;  // the built-in device records 25 frames a second

std::string PlayedReply(int pane, int h, int m, int s) {
  return "{\"Code\":0,\"Data\":{\"Code\":0,\"Data\":{\"chn\":" + std::to_string(pane) +
         ",\"date\":{\"hours\":" + std::to_string(h) + ",\"minutes\":" + std::to_string(m) +
         ",\"seconds\":" + std::to_string(s) + "}}}}\n";
}

class GroupPlay : public PlaybackTest {
 protected:
  // Logs in, makes four panes and gives them channels 0 to 3.
  int Prepare() {
    const int id = Login();
    CreatePlayback(R"({"videoNums":4})");
    EXPECT_NE(SearchDay(id, "[0,1,2,3]"), "");
    return id;
  }
  std::string StartGroup(int id, const std::string& panes, int hour, int minute, int second) {
    return Start(id, panes, hour, minute, second, ",\"synchronous\":true");
  }
  VaVediHandle Group() { return Dialog().GroupInstance(); }

  // Sends `frames` more frames to every playing pane and moves the group's
  // clock by `ms`, letting every member show what it reached.
  void PlayGroup(int frames, unsigned ms) {
    kyplat::PumpUntilIdle();
    for (size_t i = 0; i < Dialog().PoolSize(); ++i) {
      const DaDedHandle handle = Pane(i).RecordPlayHandle();
      if (handle == 0) continue;
      ASSERT_EQ(DaDedTestStepStreams(handle, frames), 1);
      ASSERT_EQ(DaDedTestWaitIdle(handle, kWaitMs), 1);
    }
    ASSERT_EQ(VaVediTestWaitCaughtUp(Group(), kWaitMs), 1);
    for (unsigned done = 0; done < ms; done += 40) {
      VaVediTestAdvanceClock(std::min(40u, ms - done));
      ASSERT_EQ(VaVediTestWaitCaughtUp(Group(), kWaitMs), 1);
    }
    kyplat::PumpUntilIdle();
  }

  // The spread of the members' played times, in microseconds.
  int64_t Spread(size_t panes) {
    uint64_t low = UINT64_MAX, high = 0;
    for (size_t i = 0; i < panes; ++i) {
      const uint64_t t = VaVediGetCurPlayedTime(Pane(i).PlayInstance());
      EXPECT_NE(t, 0u) << i;
      low = std::min(low, t);
      high = std::max(high, t);
    }
    return static_cast<int64_t>(high - low);
  }
};

TEST_F(GroupPlay, OneGroupUntilItsStop) {
  const int id = Prepare();
  VaVediTestClearCalls();
  // The reply names each pane's device channel.
  EXPECT_EQ(StartGroup(id, "[1,0]", 9, 0, 0),
            "{\"Code\":0,\"Data\":[{\"Channel\":1,\"Code\":0},{\"Channel\":0,\"Code\":0}]}\n");
  ASSERT_NE(Group(), 0);
  EXPECT_TRUE(Dialog().IsSynchronous());
  VaVediTestInstanceInfo group{};
  ASSERT_EQ(VaVediTestGetInstanceInfo(Group(), &group), 1);
  EXPECT_EQ(group.kind, VAVEDI_KIND_SYNC_GROUP);
  EXPECT_EQ(group.playing, 1);
  EXPECT_EQ(group.noticeWindow, Dialog().GetSafeHwnd());
  EXPECT_EQ(group.noticeMessage, WM_PLAY_NOTIFY);
  for (size_t i : {0u, 1u}) {
    EXPECT_EQ(InfoOf(i).inGroup, 1) << i;
    EXPECT_TRUE(Pane(i).InSyncGroup()) << i;
  }
  // Only the group was started, once both members had joined.
  ASSERT_EQ(VaVediTestCallCount("VaVediStartPlay"), 1);
  VaVediTestCall startCall{}, lastJoin{};
  VaVediTestGetCall("VaVediStartPlay", 0, &startCall);
  VaVediTestGetCall("VaVediAddSyncPlayInstance", -1, &lastJoin);
  EXPECT_EQ(startCall.args[0], Group());
  EXPECT_EQ(VaVediTestCallCount("VaVediAddSyncPlayInstance"), 2);
  EXPECT_LT(lastJoin.sequence, startCall.sequence);

  // While the group exists a start does nothing, with or without the flag.
  const VaVediHandle first = Group();
  EXPECT_EQ(StartGroup(id, "[2,3]", 9, 0, 0), "{\"Code\":0,\"Data\":\"null\"}\n");
  EXPECT_EQ(Start(id, "[2]", 9, 0, 0), "{\"Code\":0,\"Data\":\"null\"}\n");
  EXPECT_EQ(Group(), first);
  EXPECT_EQ(DaDedTestOpenRecordPlayCount(), 2);
  EXPECT_FALSE(Pane(2).HasStream());

  // The stop ends everything whatever "chnArr" lists.
  EXPECT_EQ(Playback(77, R"({"chnArr":[3]})"), "{\"Code\":0,\"Data\":\"null\"}\n");
  EXPECT_EQ(Group(), 0);
  EXPECT_FALSE(Dialog().IsSynchronous());
  EXPECT_EQ(DaDedTestOpenRecordPlayCount(), 0);
  EXPECT_EQ(VaVediTestInstanceCount(), 0);
  // And a new start works again, pane by pane now.
  EXPECT_EQ(Start(id, "[2]", 9, 0, 0), "{\"Code\":0,\"Data\":[{\"Channel\":2,\"Code\":0}]}\n");
  EXPECT_FALSE(Dialog().IsSynchronous());
  EXPECT_EQ(InfoOf(2).playing, 1);
}

TEST_F(GroupPlay, PlaysInStepThroughModesAndSeek) {
  const int id = Prepare();
  // Pane 3 plays on its own; the group is panes 0 to 2.
  ASSERT_EQ(Start(id, "[3]", 9, 0, 0), "{\"Code\":0,\"Data\":[{\"Channel\":3,\"Code\":0}]}\n");
  ASSERT_EQ(StartGroup(id, "[0,1,2]", 9, 0, 0).find("\"Code\":3"), std::string::npos);
  // Nothing shown yet: no played time.
  EXPECT_EQ(PlayedTime(0), "{\"Code\":3,\"Data\":\"null\"}\n");
  PlayGroup(10, 200);
  // The group's time, whichever pane the page names ("chn" echoes it).
  EXPECT_EQ(PlayedTime(2), PlayedReply(2, 9, 0, 0));
  EXPECT_LE(Spread(3), kFrameUs);

  // One mode for the group and the listed panes; the device's fast stream
  // for those panes.
  EXPECT_EQ(Playback(81, R"({"chnArr":[0,1],"modeArr":[16,17]})"), "0");
  VaVediTestInstanceInfo group{};
  ASSERT_EQ(VaVediTestGetInstanceInfo(Group(), &group), 1);
  EXPECT_EQ(group.playMode, 16);
  EXPECT_EQ(DaDedTestRecordPlaySpeed(Pane(0).RecordPlayHandle()), 1);
  EXPECT_EQ(DaDedTestRecordPlaySpeed(Pane(1).RecordPlayHandle()), 1);
  EXPECT_EQ(DaDedTestRecordPlaySpeed(Pane(2).RecordPlayHandle()), 0);
  EXPECT_EQ(Playback(81, R"({"chnArr":[0,1],"modeArr":[1]})"), "0");

  // A seek moves every pane that plays, also the one outside the group.
  DaDedTestClearCalls();
  EXPECT_EQ(Playback(84, "{" + DayFields(12, 0, 0) + "}"), "0");
  const auto moves = CallsOf("DaDedReposRecordData");
  ASSERT_EQ(moves.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(moves[i].args[0], Pane(i).RecordPlayHandle());
    const auto request = RecordOf<DaDedRepositionRequest>(moves[i]);
    EXPECT_EQ(request.begin, Sdk(kYear, kMonth, kDay, 12, 0, 0));
    EXPECT_EQ(request.end, Sdk(kYear, kMonth, kDay, 23, 59, 59));
  }
  EXPECT_EQ(DaDedTestCallCount("DaDedReplayRecordData"), 4);
  PlayGroup(10, 200);
  EXPECT_EQ(PlayedTime(0), PlayedReply(0, 12, 0, 0));
  EXPECT_LE(Spread(3), kFrameUs);
  EXPECT_GE(VaVediGetCurPlayedTime(Pane(0).PlayInstance()),
            static_cast<uint64_t>(DayMs(12, 0, 0)) * 1000u);
}

// A pane shows what its channel has at the group's time: in a gap of the
// channel's recording (the built-in device's channel 2 has none from 13:00
// to 14:00) nothing, not its picture from before, whether the group plays
// into the gap or is sought into it; its picture comes back with its frames.
TEST_F(GroupPlay, APaneShowsNothingInItsChannelsGap) {
  const int id = Prepare();
  ASSERT_EQ(StartGroup(id, "[0,1,2,3]", 9, 0, 0).find("\"Code\":3"), std::string::npos);
  PlayGroup(10, 200);
  for (size_t pane = 0; pane < 4; ++pane) ASSERT_EQ(InfoOf(pane).hasFrame, 1) << pane;
  const auto showsAt = [&](size_t pane, int h, int m, int s) {
    const VaVediTestInstanceInfo info = InfoOf(pane);
    const int64_t at = DayMs(h, m, s);
    return info.hasFrame == 1 && static_cast<int64_t>(info.lastTimeStampMs) >= at &&
           static_cast<int64_t>(info.lastTimeStampMs) < at + 1000;
  };

  ASSERT_EQ(Playback(84, "{" + DayFields(13, 30, 0) + "}"), "0");
  PlayGroup(10, 200);
  EXPECT_EQ(PlayedTime(2), PlayedReply(2, 13, 30, 0));
  EXPECT_EQ(InfoOf(2).hasFrame, 0);
  for (size_t pane : {0u, 1u, 3u}) EXPECT_TRUE(showsAt(pane, 13, 30, 0)) << pane;

  // Into the gap while playing: the pane's last picture goes once the clock
  // is a second past it, and the next frames of the channel show again.
  ASSERT_EQ(Playback(84, "{" + DayFields(12, 59, 59) + "}"), "0");
  PlayGroup(10, 200);
  EXPECT_TRUE(showsAt(2, 12, 59, 59));
  PlayGroup(60, 2200);
  EXPECT_EQ(InfoOf(2).hasFrame, 0);
  EXPECT_TRUE(showsAt(0, 13, 0, 1));
  ASSERT_EQ(Playback(84, "{" + DayFields(13, 59, 59) + "}"), "0");
  PlayGroup(60, 1200);
  EXPECT_TRUE(showsAt(2, 14, 0, 0));
}

TEST_F(GroupPlay, TheGroupsEndReachesThePageOnce) {
  const int id = Prepare();
  ASSERT_EQ(StartGroup(id, "[0,1]", 9, 0, 0).find("\"Code\":3"), std::string::npos);
  fired.clear();
  // A member's own end is not the page's business, nor another notice.
  ASSERT_EQ(VaVediTestPostNotice(Pane(0).PlayInstance(), VAVEDI_NOTICE_PLAY_ENDED), 1);
  ASSERT_EQ(VaVediTestPostNotice(Group(), VAVEDI_NOTICE_OTHER), 1);
  ASSERT_EQ(VaVediTestPostNotice(Group(), VAVEDI_NOTICE_PLAY_ENDED), 1);
  EXPECT_EQ(WaitEvent(2, 11), "{\"Data\":{\"Channel\":-1},\"MainType\":2,\"SubType\":11}\n");
  for (const std::string& event : control->TakeEvents()) fired.push_back(event);
  const auto ends = std::count_if(fired.begin(), fired.end(), [](const std::string& e) {
    return e.find("\"SubType\":11}") != std::string::npos ||
           e.find("\"SubType\":50004}") != std::string::npos;
  });
  EXPECT_EQ(ends, 1) << ::testing::PrintToString(fired);
}

TEST_F(GroupPlay, AGroupThatCannotStartSaysSo) {
  const int id = Prepare();
  const std::string failed = "{\"Code\":3,\"Data\":\"null\"}\n";
  VaVediTestFailNext("VaVediCreatePlayInstance", 1);
  EXPECT_EQ(StartGroup(id, "[0,1]", 9, 0, 0), failed);
  EXPECT_EQ(DaDedTestCallCount("DaDedStartRecordPlayEx"), 0);
  EXPECT_FALSE(Dialog().IsSynchronous());
  // The group is made but will not play: what was started for it goes.
  VaVediTestFailNext("VaVediStartPlay", 1);
  EXPECT_EQ(StartGroup(id, "[0,1]", 9, 0, 0), failed);
  EXPECT_EQ(DaDedTestOpenRecordPlayCount(), 0);
  EXPECT_EQ(VaVediTestInstanceCount(), 0);
  EXPECT_EQ(Group(), 0);
  EXPECT_FALSE(Dialog().IsSynchronous());
  // So does a group whose member's render thread cannot start.
  VaVediTestFailThreadStarts(1);
  EXPECT_EQ(StartGroup(id, "[0,1]", 9, 0, 0), failed);
  EXPECT_EQ(DaDedTestOpenRecordPlayCount(), 0);
  EXPECT_EQ(VaVediTestInstanceCount(), 0);
  EXPECT_EQ(Group(), 0);
  // No connection: the panes answer 3, the group is still made and started.
  EXPECT_EQ(StartGroup(77, "[0]", 9, 0, 0), "{\"Code\":0,\"Data\":[{\"Channel\":0,\"Code\":3}]}\n");
  EXPECT_NE(Group(), 0);
  EXPECT_EQ(Playback(77), "{\"Code\":0,\"Data\":\"null\"}\n");
  EXPECT_EQ(StartGroup(id, "[0,1]", 9, 0, 0),
            "{\"Code\":0,\"Data\":[{\"Channel\":0,\"Code\":0},{\"Channel\":1,\"Code\":0}]}\n");
}

TEST_F(GroupPlay, TheReleaseStopsTheGroup) {
  const int id = Prepare();
  ASSERT_EQ(StartGroup(id, "[0,1,2,3]", 9, 0, 0).find("\"Code\":3"), std::string::npos);
  PlayGroup(3, 80);
  EXPECT_EQ(Send("{\"MainType\":4,\"Data\":{\"ID\":" + std::to_string(id) + "}}"), "0");
  EXPECT_EQ(DaDedTestOpenRecordPlayCount(), 0);
  EXPECT_EQ(VaVediTestInstanceCount(), 0);
}

TEST_F(GroupPlay, TheGroupsTimeStopsAtItsEnd) {
  const int id = Prepare();
  // To the end of the day: the device records up to 23:59:59.
  ASSERT_EQ(StartGroup(id, "[0,1]", 23, 59, 57).find("\"Code\":3"), std::string::npos);
  fired.clear();
  PlayGroup(80, 4000);
  EXPECT_EQ(WaitEvent(2, 11), "{\"Data\":{\"Channel\":-1},\"MainType\":2,\"SubType\":11}\n");
  // The group's time stays where its panes ended, as a pane's alone does.
  const std::string end = PlayedReply(0, 23, 59, 59);
  EXPECT_EQ(PlayedTime(0), end);
  ASSERT_EQ(Playback(77, R"({"chnArr":[0,1]})"), "{\"Code\":0,\"Data\":\"null\"}\n");
  ASSERT_EQ(StartGroup(id, "[0,1]", 23, 59, 57).find("\"Code\":3"), std::string::npos);
  PlayGroup(80, 4000);
  ASSERT_NE(WaitEvent(2, 11), "");
  EXPECT_EQ(Playback(81, R"({"chnArr":[0,1],"modeArr":[19]})"), "0");
  VaVediTestAdvanceClock(3000);
  ASSERT_EQ(VaVediTestWaitCaughtUp(Group(), kWaitMs), 1);
  EXPECT_EQ(PlayedTime(0), end);
  EXPECT_EQ(PlayedTime(1), PlayedReply(1, 23, 59, 59));
}

}  // namespace
}  // namespace playback_test
