// Record instances and synchronised groups on the manual play clock: frames
// show at the times they carry, at the speed of the play mode; gaps are
// jumped, a resync takes the next frames' time, the end of the stream is
// told; a group keeps its members within a frame interval of each other.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/vavedi/render_test_support.h"

namespace vavedi_render_test {
namespace {

constexpr uint64_t kBase = 1709632800000ull;  // 2024-03-05 10:00:00, as recorded

std::vector<uint8_t> At(uint64_t ms, uint32_t number, uint32_t channel = 0) {
  return MakeFrame({.channel = channel,
                    .frameNumber = number,
                    .width = 352,
                    .height = 288,
                    .payload = 64,
                    .timeStampMs = ms - number * 40ull});
}

std::vector<uint8_t> EndAt(uint64_t ms) {
  DaDedSimFrameHeader h{};
  h.magic = DADED_SIM_END_MAGIC;
  h.headerSize = DADED_SIM_FRAME_HEADER_SIZE;
  h.timeStampMs = ms;
  std::vector<uint8_t> data(sizeof h);
  std::memcpy(data.data(), &h, sizeof h);
  return data;
}

// Played time in ms; 0 before the first picture.
int64_t Played(VaVediHandle instance) {
  return static_cast<int64_t>(VaVediGetCurPlayedTime(instance) / 1000);
}

int CountNotices(NoticeWindow& w, WPARAM notice) {
  kyplat::PumpUntilIdle();
  const auto all = w.Notices();
  return static_cast<int>(
      std::count_if(all.begin(), all.end(), [&](const Notice& n) { return n.wParam == notice; }));
}

class Playback : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    VaVediTestSetManualClock(1);
  }
  VaVediHandle Record(NoticeWindow& window) {
    const VaVediHandle instance = VaVediCreatePlayInstance(VAVEDI_KIND_RECORD);
    EXPECT_NE(instance, 0u);
    VaVediSetPlayWnd(instance, window.GetSafeHwnd());
    VaVediSetCallbackMessage(instance, window.GetSafeHwnd(), NoticeWindow::kMessage, nullptr);
    return instance;
  }
  void Feed(VaVediHandle instance, uint64_t first, int count, uint32_t channel = 0) {
    for (int i = 0; i < count; ++i) {
      ASSERT_EQ(Input(instance, At(first + 40ull * i, static_cast<uint32_t>(i), channel)),
                VAVEDI_OK);
    }
  }
  void Advance(unsigned ms, VaVediHandle instance) {
    VaVediTestAdvanceClock(ms);
    ASSERT_EQ(VaVediTestWaitCaughtUp(instance, kWaitMs), 1);
  }
};

TEST_F(Playback, FramesShowAtTheirTimesAtTheSpeedOfThePlayMode) {
  NoticeWindow window(176, 144);
  const VaVediHandle play = Record(window);
  ASSERT_EQ(VaVediStartPlay(play), VAVEDI_OK);
  Feed(play, kBase, 50);
  ASSERT_EQ(VaVediTestWaitCaughtUp(play, kWaitMs), 1);
  EXPECT_EQ(Played(play), static_cast<int64_t>(kBase));  // the clock starts at the first frame

  struct Step {
    int mode;  // 0: none
    unsigned advance;
    int64_t played;  // offset from kBase
  };
  const Step steps[] = {
      {0, 40, 40},    {0, 100, 120},  // 140 ms in: the frame of 120 shows, 80 was skipped
      {17, 100, 520},                 // four times: 400 ms more
      {3, 500, 520},                  // paused
      {4, 40, 680},                   // resumed at four times
      {1, 40, 720},   {20, 80, 760},  // half speed
  };
  for (const Step& s : steps) {
    if (s.mode != 0) {
      ASSERT_EQ(VaVediSetPlayMode(play, s.mode, 0), VAVEDI_OK) << s.mode;
    }
    Advance(s.advance, play);
    EXPECT_EQ(Played(play), static_cast<int64_t>(kBase) + s.played) << s.mode << " " << s.advance;
  }
  EXPECT_NE(VaVediSetPlayMode(play, 99, 0), VAVEDI_OK);
  const VaVediTestInstanceInfo info = Info(play);
  EXPECT_EQ(info.playMode, 20);
  EXPECT_GT(info.framesSkipped, 0u);
  EXPECT_EQ(info.framesRendered + info.framesSkipped, 20u);
}

TEST_F(Playback, GapsAreJumpedAndAResyncTakesTheNextFramesTime) {
  NoticeWindow window(176, 144);
  const VaVediHandle play = Record(window);
  ASSERT_EQ(VaVediStartPlay(play), VAVEDI_OK);
  Feed(play, kBase, 5);
  Feed(play, kBase + 3600000, 5);  // an hour later
  ASSERT_EQ(VaVediTestWaitCaughtUp(play, kWaitMs), 1);
  Advance(160, play);
  EXPECT_EQ(Played(play), static_cast<int64_t>(kBase) + 160);
  Advance(40, play);  // the next frame is an hour ahead: shown at once
  EXPECT_EQ(Played(play), static_cast<int64_t>(kBase) + 3600000);

  // A resync drops the buffered frames; the clock takes the next ones' time.
  ASSERT_EQ(VaVediSetPlayMode(play, VAVEDI_MODE_RESYNC, 0), VAVEDI_OK);
  EXPECT_EQ(Info(play).bufferedFrames, 0u);
  Feed(play, kBase - 600000, 3);  // ten minutes back
  ASSERT_EQ(VaVediTestWaitCaughtUp(play, kWaitMs), 1);
  EXPECT_EQ(Played(play), static_cast<int64_t>(kBase) - 600000);
  // The frame buffer clear does the same.
  ASSERT_EQ(VaVediClearFrameBuffer(play), VAVEDI_OK);
  EXPECT_EQ(Info(play).bufferedFrames, 0u);
  Feed(play, kBase + 7200000, 2);
  ASSERT_EQ(VaVediTestWaitCaughtUp(play, kWaitMs), 1);
  EXPECT_EQ(Played(play), static_cast<int64_t>(kBase) + 7200000);
}

TEST_F(Playback, MoreDataWhenHalfEmptyAfterARefusalAndTheEndOnce) {
  NoticeWindow window(176, 144);
  const VaVediHandle play = Record(window);
  ASSERT_EQ(VaVediTestSetBufferCapacity(play, 4), 1);
  // Frames given before the start play from the start on.
  Feed(play, kBase, 4);
  EXPECT_EQ(Input(play, At(kBase + 160, 4)), VAVEDI_E_BUFFER_FULL);
  ASSERT_EQ(VaVediStartPlay(play), VAVEDI_OK);
  ASSERT_EQ(VaVediTestWaitCaughtUp(play, kWaitMs), 1);  // shows the first: three left
  EXPECT_EQ(CountNotices(window, VAVEDI_NOTICE_MORE_DATA), 0);
  Advance(40, play);  // two left: half empty after the refusal
  EXPECT_EQ(CountNotices(window, VAVEDI_NOTICE_MORE_DATA), 1);
  ASSERT_EQ(Input(play, At(kBase + 160, 4)), VAVEDI_OK);  // the device offers it again
  ASSERT_EQ(Input(play, EndAt(kBase + 200)), VAVEDI_OK);
  Advance(120, play);
  EXPECT_EQ(CountNotices(window, VAVEDI_NOTICE_PLAY_ENDED), 0);
  Advance(40, play);  // the end of the stream is reached
  Advance(400, play);
  EXPECT_EQ(CountNotices(window, VAVEDI_NOTICE_PLAY_ENDED), 1);
  EXPECT_EQ(CountNotices(window, VAVEDI_NOTICE_MORE_DATA), 1);
  EXPECT_EQ(Info(play).ended, 1);
  EXPECT_EQ(Played(play), static_cast<int64_t>(kBase) + 160);
}

// A draw callback that waits until the test lets it go.
struct HeldPicture {
  std::mutex mu;
  std::condition_variable cv;
  bool entered = false;
  bool open = false;
};

int HoldPicture(void*, int, int, void* user, int, int) {
  auto* held = static_cast<HeldPicture*>(user);
  std::unique_lock lock(held->mu);
  held->entered = true;
  held->cv.notify_all();
  held->cv.wait(lock, [&] { return held->open; });
  return 0;
}

// A stop that comes while a picture is drawn waits for the drawing and not
// for the render thread's end; nothing the thread would have said after the
// picture (here the end of the recording it showed) is said any more.
TEST_F(Playback, NothingIsSaidAfterAStopThatCameDuringAPicture) {
  NoticeWindow window(176, 144);
  const VaVediHandle play = Record(window);
  HeldPicture held;
  VaVediRegisterDrawFun(play, HoldPicture, &held);
  ASSERT_EQ(Input(play, At(kBase, 0)), VAVEDI_OK);
  ASSERT_EQ(Input(play, EndAt(kBase)), VAVEDI_OK);
  ASSERT_EQ(VaVediStartPlay(play), VAVEDI_OK);
  {
    std::unique_lock lock(held.mu);
    ASSERT_TRUE(
        held.cv.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return held.entered; }));
  }
  std::thread stopper([&] { VaVediStopPlay(play); });
  ASSERT_EQ(VaVediTestWaitStopWaiting(play, kWaitMs), 1);
  {
    std::lock_guard lock(held.mu);
    held.open = true;
  }
  held.cv.notify_all();
  stopper.join();
  // The render thread goes on after the picture by itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(CountNotices(window, VAVEDI_NOTICE_PLAY_ENDED), 0);
  VaVediDestroyPlayInstance(play);
}

TEST_F(Playback, ARecordedCardCarriesItsTimeInPixels) {
  NoticeWindow window(320, 180);
  const VaVediHandle play = Record(window);
  ASSERT_EQ(VaVediStartPlay(play), VAVEDI_OK);
  ASSERT_EQ(Input(play, At(kBase + 123456, 7, 3)), VAVEDI_OK);
  ASSERT_EQ(VaVediTestWaitCaughtUp(play, kWaitMs), 1);
  const kyplat::Pixels pixels = kyplat::RenderWindowPixels(window.GetSafeHwnd());
  const int whole[4] = {0, 0, 320, 180};
  const ReadBack back = ReadCardAt(pixels, whole);
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(back.card.channel, 3u);
  EXPECT_EQ(back.card.frameNumber, 7u);
  EXPECT_EQ(back.card.recorded, 1);
  EXPECT_EQ(back.card.recordedTimeMs, kBase + 123456 - 123456 % 4);
  // A live card has no time band.
  const VaVediHandle live = Playing(window.GetSafeHwnd());
  ASSERT_EQ(Input(live, MakeFrame({.channel = 3})), VAVEDI_OK);
  ASSERT_EQ(VaVediTestWaitFramesDone(live, 1, kWaitMs), 1);
  const ReadBack liveBack = ReadCardAt(kyplat::RenderWindowPixels(window.GetSafeHwnd()), whole);
  ASSERT_TRUE(liveBack.ok);
  EXPECT_EQ(liveBack.card.recorded, 0);
}

// Out of threads: a start whose render thread cannot be made answers a
// failure and leaves the instance as it was; the next start plays.
TEST_F(Playback, AStartWithoutItsRenderThreadFailsAndLeavesNoTrace) {
  NoticeWindow window(176, 144);
  const VaVediHandle live = VaVediCreatePlayInstance(VAVEDI_KIND_LIVE);
  VaVediSetPlayWnd(live, window.GetSafeHwnd());
  ASSERT_EQ(Input(live, MakeFrame({})), VAVEDI_OK);  // buffered before the start
  const VaVediHandle record = Record(window);
  for (VaVediHandle instance : {live, record}) {
    VaVediTestFailThreadStarts(1);
    EXPECT_EQ(VaVediStartPlay(instance), VAVEDI_E_FAIL);
    EXPECT_EQ(Info(instance).playing, 0);
  }
  EXPECT_EQ(Info(live).bufferedFrames, 1u);
  EXPECT_EQ(VaVediStopPlay(record), VAVEDI_OK);  // nothing to wait for

  ASSERT_EQ(VaVediStartPlay(live), VAVEDI_OK);
  EXPECT_EQ(VaVediTestWaitFramesDone(live, 1, kWaitMs), 1);
  ASSERT_EQ(VaVediStartPlay(record), VAVEDI_OK);
  Feed(record, kBase, 5);
  ASSERT_EQ(VaVediTestWaitCaughtUp(record, kWaitMs), 1);
  EXPECT_EQ(Played(record), static_cast<int64_t>(kBase));
  EXPECT_EQ(VaVediDestroyPlayInstance(live), VAVEDI_OK);
  EXPECT_EQ(VaVediDestroyPlayInstance(record), VAVEDI_OK);
}

class Group : public Playback {
 protected:
  // Played times of the members, each within one frame interval of the others.
  void ExpectTogether(int64_t offset, const char* what) {
    int64_t low = INT64_MAX, high = INT64_MIN;
    for (VaVediHandle m : members_) {
      low = std::min(low, Played(m));
      high = std::max(high, Played(m));
    }
    EXPECT_LE(high - low, 40) << what;
    EXPECT_LE(static_cast<int64_t>(kBase) + offset - high, 40) << what;
    EXPECT_GE(static_cast<int64_t>(kBase) + offset, low) << what;
    const int64_t clock = Played(group_);
    EXPECT_LE(clock - low, 40) << what;
    EXPECT_GE(clock, high) << what;
  }
  void AdvanceAll(unsigned ms) {
    VaVediTestAdvanceClock(ms);
    ASSERT_EQ(VaVediTestWaitCaughtUp(group_, kWaitMs), 1);
  }
  VaVediHandle group_ = 0;
  std::vector<VaVediHandle> members_;
};

TEST_F(Group, MembersStayTogetherThroughStartSpeedSeekAndEnd) {
  NoticeWindow window(176, 144);
  group_ = VaVediCreatePlayInstance(VAVEDI_KIND_SYNC_GROUP);
  ASSERT_NE(group_, 0u);
  int groupUser = 0;
  VaVediSetCallbackMessage(group_, window.GetSafeHwnd(), NoticeWindow::kMessage, &groupUser);
  for (int i = 0; i < 3; ++i) {
    members_.push_back(Record(window));
    ASSERT_EQ(VaVediAddSyncPlayInstance(group_, members_.back()), VAVEDI_OK);
  }
  EXPECT_NE(VaVediAddSyncPlayInstance(group_, group_), VAVEDI_OK);
  ASSERT_EQ(VaVediStartPlay(group_), VAVEDI_OK);
  for (VaVediHandle m : members_) EXPECT_EQ(Info(m).playing, 1);
  // Two members have data, in different phases; the group waits for the third.
  Feed(members_[0], kBase, 30, 0);
  Feed(members_[1], kBase + 20, 30, 1);
  AdvanceAll(400);
  EXPECT_EQ(Played(members_[0]), 0);
  Feed(members_[2], kBase, 30, 2);
  AdvanceAll(0);
  EXPECT_EQ(Played(group_), static_cast<int64_t>(kBase));
  AdvanceAll(40);
  ExpectTogether(40, "start");
  AdvanceAll(130);
  ExpectTogether(170, "later");

  // Speed: the group's mode sets the pace of all.
  ASSERT_EQ(VaVediSetPlayMode(group_, 17, 0), VAVEDI_OK);
  for (VaVediHandle m : members_) EXPECT_EQ(VaVediSetPlayMode(m, 17, 0), VAVEDI_OK);
  AdvanceAll(100);
  ExpectTogether(570, "four times");

  // Seek: every member resyncs, gets frames of the new place (one later
  // than the others), and the group takes their time together.
  for (VaVediHandle m : members_) ASSERT_EQ(VaVediSetPlayMode(m, VAVEDI_MODE_RESYNC, 0), VAVEDI_OK);
  Feed(members_[0], kBase + 7200000, 10, 0);
  Feed(members_[1], kBase + 7200000, 10, 1);
  AdvanceAll(40);
  EXPECT_LT(Played(members_[0]), static_cast<int64_t>(kBase) + 7200000);
  Feed(members_[2], kBase + 7200000 + 40, 10, 2);
  AdvanceAll(0);
  AdvanceAll(40);
  ExpectTogether(7200000 + 160, "after the seek, at four times");
  ASSERT_EQ(VaVediSetPlayMode(group_, 1, 0), VAVEDI_OK);

  // The end: the group says it once, when every member has ended.
  ASSERT_EQ(Input(members_[0], EndAt(kBase + 7200000 + 400)), VAVEDI_OK);
  ASSERT_EQ(Input(members_[1], EndAt(kBase + 7200000 + 400)), VAVEDI_OK);
  AdvanceAll(400);
  kyplat::PumpUntilIdle();
  const auto groupEnds = [&] {
    kyplat::PumpUntilIdle();
    int n = 0;
    for (const Notice& x : window.Notices())
      n += x.wParam == VAVEDI_NOTICE_PLAY_ENDED && x.lParam == reinterpret_cast<LPARAM>(&groupUser);
    return n;
  };
  EXPECT_EQ(groupEnds(), 0);
  ASSERT_EQ(Input(members_[2], EndAt(kBase + 7200000 + 440)), VAVEDI_OK);
  AdvanceAll(400);
  AdvanceAll(400);
  EXPECT_EQ(groupEnds(), 1);
  EXPECT_EQ(CountNotices(window, VAVEDI_NOTICE_PLAY_ENDED), 4);  // three members and the group

  ASSERT_EQ(VaVediStopPlay(group_), VAVEDI_OK);
  for (VaVediHandle m : members_) EXPECT_EQ(Info(m).playing, 0);
  ASSERT_EQ(VaVediDestroyPlayInstance(group_), VAVEDI_OK);
  EXPECT_EQ(Info(members_[0]).inGroup, 0);
}

TEST_F(Group, AMemberWithoutDataIsWaitedForAWhileOnly) {
  NoticeWindow window(176, 144);
  group_ = VaVediCreatePlayInstance(VAVEDI_KIND_SYNC_GROUP);
  for (int i = 0; i < 2; ++i) {
    members_.push_back(Record(window));
    ASSERT_EQ(VaVediAddSyncPlayInstance(group_, members_.back()), VAVEDI_OK);
  }
  ASSERT_EQ(VaVediStartPlay(group_), VAVEDI_OK);
  Feed(members_[0], kBase, 50, 0);
  AdvanceAll(1990);
  EXPECT_EQ(Played(members_[0]), 0);
  AdvanceAll(10);  // the hold ran out: the group plays without it
  EXPECT_EQ(Played(members_[0]), static_cast<int64_t>(kBase));
  AdvanceAll(80);
  EXPECT_EQ(Played(members_[0]), static_cast<int64_t>(kBase) + 80);
}

// A member whose render thread cannot start: the group's start fails and no
// member plays, not even one started on its own before; a member added to a
// playing group that cannot start stays out of it.
TEST_F(Group, AMemberWithoutItsRenderThreadKeepsTheWholeGroupStopped) {
  NoticeWindow window(176, 144);
  group_ = VaVediCreatePlayInstance(VAVEDI_KIND_SYNC_GROUP);
  for (int i = 0; i < 3; ++i) {
    members_.push_back(Record(window));
    ASSERT_EQ(VaVediAddSyncPlayInstance(group_, members_.back()), VAVEDI_OK);
  }
  ASSERT_EQ(VaVediStartPlay(members_[0]), VAVEDI_OK);
  VaVediTestFailThreadStarts(1);
  EXPECT_EQ(VaVediStartPlay(group_), VAVEDI_E_FAIL);
  EXPECT_EQ(Info(group_).playing, 0);
  for (VaVediHandle m : members_) EXPECT_EQ(Info(m).playing, 0);

  ASSERT_EQ(VaVediStartPlay(group_), VAVEDI_OK);
  for (VaVediHandle m : members_) EXPECT_EQ(Info(m).playing, 1);
  const VaVediHandle late = Record(window);
  VaVediTestFailThreadStarts(1);
  EXPECT_EQ(VaVediAddSyncPlayInstance(group_, late), VAVEDI_E_FAIL);
  EXPECT_EQ(Info(late).inGroup, 0);
  EXPECT_EQ(Info(late).playing, 0);
  for (int c = 0; c < 3; ++c) Feed(members_[c], kBase, 10, static_cast<uint32_t>(c));
  AdvanceAll(0);
  EXPECT_EQ(Played(group_), static_cast<int64_t>(kBase));
  AdvanceAll(40);
  ExpectTogether(40, "after the failed starts");
  EXPECT_EQ(VaVediDestroyPlayInstance(late), VAVEDI_OK);
}

}  // namespace
}  // namespace vavedi_render_test
