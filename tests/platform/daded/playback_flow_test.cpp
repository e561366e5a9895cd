// The two simulated libraries together, the way a playback dialog uses them:
// four record plays of the default device feed four record instances of one
// synchronised group; the player's requests for more data go back to the
// device. Played times stay within a frame interval through the start, a
// seek of the group and a speed change with the device's fast-play stream,
// and the cards on screen carry the recorded time.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/daded/DaDedTestControl.h"
#include "tests/platform/daded/records_test_support.h"
#include "tests/platform/vavedi/render_test_support.h"

namespace daded_test {
namespace {

using vavedi_render_test::NoticeWindow;

constexpr int kPanes = 4;
constexpr std::int64_t kSubFrameMs = 1000 / 15 + 1;  // the sub stream's frame interval

struct Pane {
  VaVediHandle instance = 0;
  DaDedHandle play = 0;
};

int OnData(const void* data, unsigned length, void* user) {
  const auto* pane = static_cast<const Pane*>(user);
  return VaVediInputNetFrame(pane->instance, data, length) == VAVEDI_E_BUFFER_FULL ? 0 : 1;
}

class PlaybackFlow : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    VaVediTestReset();
    ASSERT_EQ(VaVediInitPlayLib(0, 0, "/tmp/"), VAVEDI_OK);
    VaVediTestSetManualClock(1);
    DaDedTestSetManualPacing(1);  // the devices send what Settle steps
    window_ = std::make_unique<NoticeWindow>(352, 288);
  }
  void TearDown() override {
    for (Pane& p : panes_) {
      if (p.play) DaDedStopRecordPlay(&p.play);
      if (p.instance) VaVediDestroyPlayInstance(p.instance);
    }
    if (group_) VaVediDestroyPlayInstance(group_);
    window_.reset();
    VaVediDeinitPlayLib();
    VaVediTestReset();
    RecordsTest::TearDown();
  }

  // Lets the devices fill the players' buffers and answers the players'
  // requests for data, until the devices and the players are quiet.
  void Settle() {
    for (int round = 0; round < 50; ++round) {
      for (const Pane& p : panes_) DaDedTestStepStreams(p.play, 64);
      for (const Pane& p : panes_) ASSERT_EQ(DaDedTestWaitIdle(p.play, kWaitMs), 1);
      kyplat::PumpUntilIdle();
      const auto notices = window_->Notices();
      bool asked = false;
      for (; answered_ < notices.size(); ++answered_) {
        if (notices[answered_].wParam != VAVEDI_NOTICE_MORE_DATA) continue;
        const auto* pane = reinterpret_cast<const Pane*>(notices[answered_].lParam);
        if (pane && pane->play) DaDedReqRecordData(pane->play);
        asked = true;
      }
      for (const Pane& p : panes_) ASSERT_EQ(DaDedTestWaitIdle(p.play, kWaitMs), 1);
      ASSERT_EQ(VaVediTestWaitCaughtUp(group_, kWaitMs), 1);
      kyplat::PumpUntilIdle();
      if (!asked && window_->Notices().size() == answered_) return;
    }
  }
  std::int64_t Played(VaVediHandle h) {
    return static_cast<std::int64_t>(VaVediGetCurPlayedTime(h) / 1000);
  }
  void ExpectTogether(std::int64_t expected, std::int64_t interval, const char* what) {
    std::int64_t low = INT64_MAX, high = INT64_MIN;
    for (const Pane& p : panes_) {
      low = std::min(low, Played(p.instance));
      high = std::max(high, Played(p.instance));
    }
    EXPECT_LE(high - low, interval) << what;
    EXPECT_LE(std::llabs(Played(group_) - expected), interval) << what;
    EXPECT_LE(std::llabs(high - expected), interval) << what;
  }
  // The seek of a group: resync, reposition, resync and replay, pane by pane.
  void Seek(const DaDedSdkTime& to) {
    DaDedRepositionRequest request{to, Today(23, 59, 59)};
    for (const Pane& p : panes_) {
      ASSERT_EQ(VaVediSetPlayMode(p.instance, VAVEDI_MODE_RESYNC, 0), VAVEDI_OK);
      ASSERT_EQ(DaDedReposRecordData(p.play, &request), 1);
      ASSERT_EQ(VaVediSetPlayMode(p.instance, VAVEDI_MODE_RESYNC, 0), VAVEDI_OK);
      ASSERT_EQ(DaDedReplayRecordData(p.play), 1);
    }
  }

  std::unique_ptr<NoticeWindow> window_;
  std::size_t answered_ = 0;
  VaVediHandle group_ = 0;
  Pane panes_[kPanes];
};

TEST_F(PlaybackFlow, FourChannelsPlayInStepThroughSeekAndSpeed) {
  group_ = VaVediCreatePlayInstance(VAVEDI_KIND_SYNC_GROUP);
  ASSERT_NE(group_, 0u);
  VaVediSetCallbackMessage(group_, window_->GetSafeHwnd(), NoticeWindow::kMessage, nullptr);
  for (int i = 0; i < kPanes; ++i) {
    Pane& p = panes_[i];
    p.instance = VaVediCreatePlayInstance(VAVEDI_KIND_RECORD);
    VaVediSetCallbackMessage(p.instance, window_->GetSafeHwnd(), NoticeWindow::kMessage, &p);
    if (i == 0) VaVediSetPlayWnd(p.instance, window_->GetSafeHwnd());
    VaVediSetCushionRange(p.instance, 1, 200);
    DaDedRecordPlayStartInfo info{};
    info.channel = static_cast<std::uint32_t>(i);
    info.recordTypeMask = 0xFFFFFFFFu;
    info.begin = Today(9);
    info.end = Today(23, 59, 59);
    info.dataCallback = OnData;
    info.user = &p;
    info.streamType = DADED_STREAM_SUB;
    ASSERT_EQ(VaVediAddSyncPlayInstance(group_, p.instance), VAVEDI_OK);
    p.play = DaDedStartRecordPlayEx(login_, &info);
    ASSERT_NE(p.play, 0u);
  }
  ASSERT_EQ(VaVediStartPlay(group_), VAVEDI_OK);
  Settle();
  EXPECT_EQ(Played(group_), Ms(Today(9)));
  for (int step = 1; step <= 5; ++step) {
    VaVediTestAdvanceClock(200);
    Settle();
    ExpectTogether(Ms(Today(9)) + 200 * step, kSubFrameMs, "from 09:00:00");
  }

  // What pane 0 shows is the card of the time it played.
  const kyplat::Pixels pixels = kyplat::RenderWindowPixels(window_->GetSafeHwnd());
  const int whole[4] = {0, 0, 352, 288};
  VaVediTestCard card{};
  ASSERT_EQ(VaVediTestReadCard(pixels.argb.data(), pixels.width, whole, &card), 1);
  EXPECT_EQ(card.channel, 0u);
  EXPECT_EQ(card.recorded, 1);
  EXPECT_EQ(static_cast<std::int64_t>(card.recordedTimeMs), Played(panes_[0].instance));

  Seek(Today(12));
  Settle();
  EXPECT_EQ(Played(group_), Ms(Today(12)));
  VaVediTestAdvanceClock(400);
  Settle();
  ExpectTogether(Ms(Today(12)) + 400, kSubFrameMs, "after the seek to 12:00:00");

  // Four times with the device's fast-play stream: key frames, one a second.
  ASSERT_EQ(VaVediSetPlayMode(group_, 17, 0), VAVEDI_OK);
  for (const Pane& p : panes_) {
    ASSERT_EQ(VaVediSetPlayMode(p.instance, 17, 2000), VAVEDI_OK);
    ASSERT_EQ(DaDedReqRecordPlayCtrol(p.play, 2), 1);
  }
  Seek(Today(12, 0, 1));
  Settle();
  for (int step = 1; step <= 4; ++step) {
    VaVediTestAdvanceClock(500);
    Settle();
  }
  ExpectTogether(Ms(Today(12, 0, 1)) + 8000, 1000, "four times");
  EXPECT_EQ(Played(panes_[0].instance) % 1000, 0);  // key frames only

  ASSERT_EQ(VaVediStopPlay(group_), VAVEDI_OK);
  for (Pane& p : panes_) {
    EXPECT_EQ(DaDedStopRecordPlay(&p.play), 1);
    EXPECT_EQ(VaVediDestroyPlayInstance(p.instance), VAVEDI_OK);
    p.instance = 0;
  }
}

}  // namespace
}  // namespace daded_test
