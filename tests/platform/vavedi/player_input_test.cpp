// The play buffer: the player's own copy of each frame, the "buffer full"
// answer, and frames refused by instances that are stopped or gone.
#include <string>

#include "tests/platform/vavedi/render_test_support.h"

namespace vavedi_render_test {
namespace {

using InputTest = PlayerTest;

TEST_F(InputTest, FullBufferAnswersBufferFullUntilFramesArePlayed) {
  NoticeWindow window(320, 180);
  const VaVediHandle instance = VaVediCreatePlayInstance(VAVEDI_KIND_LIVE);
  ASSERT_NE(instance, 0u);
  VaVediSetPlayWnd(instance, window.GetSafeHwnd());
  ASSERT_EQ(VaVediTestSetBufferCapacity(instance, 3), 1);
  // Not started yet: frames wait in the buffer.
  for (uint32_t n = 0; n < 3; ++n)
    ASSERT_EQ(Input(instance, MakeFrame({.channel = 1, .frameNumber = n})), VAVEDI_OK) << n;
  // With capacity three and no render thread yet, the fourth frame is refused; the counters below
  // show it was counted as full and neither taken nor buffered.
  EXPECT_EQ(Input(instance, MakeFrame({.channel = 1, .frameNumber = 3})),
            static_cast<int>(0x8007000E));
  VaVediTestInstanceInfo info = Info(instance);
  EXPECT_EQ(info.framesTaken, 3u);
  EXPECT_EQ(info.framesFull, 1u);
  EXPECT_EQ(info.bufferedFrames, 3u);

  // Once the three buffered frames are played the buffer has room again, so the same frame 3 that
  // was refused is now taken, giving four rendered with 3 as the last number.
  ASSERT_EQ(VaVediStartPlay(instance), VAVEDI_OK);
  ASSERT_EQ(VaVediTestWaitFramesDone(instance, 3, kWaitMs), 1);
  EXPECT_EQ(Input(instance, MakeFrame({.channel = 1, .frameNumber = 3})), VAVEDI_OK);
  ASSERT_EQ(VaVediTestWaitFramesDone(instance, 4, kWaitMs), 1);
  info = Info(instance);
  EXPECT_EQ(info.framesRendered, 4u);
  EXPECT_EQ(info.lastFrameNumber, 3u);
}

// The caller's data is valid only during the call: changing it afterwards
// must not change what is played.
TEST_F(InputTest, TheFrameIsCopiedDuringTheCall) {
  NoticeWindow window(320, 180);
  const VaVediHandle instance = VaVediCreatePlayInstance(VAVEDI_KIND_LIVE);
  VaVediSetPlayWnd(instance, window.GetSafeHwnd());
  std::vector<uint8_t> frame = MakeFrame({.channel = 2, .frameNumber = 7});
  ASSERT_EQ(Input(instance, frame), VAVEDI_OK);
  // lastInputData is the caller's pointer as seen during the call; the fill, clear and
  // shrink_to_fit then overwrite and release that storage before play starts, so frame 7 rendered
  // without a drop can only come from the player's own copy.
  EXPECT_EQ(Info(instance).lastInputData, frame.data());
  std::fill(frame.begin(), frame.end(), uint8_t{0xEE});
  frame.clear();
  frame.shrink_to_fit();
  ASSERT_EQ(VaVediStartPlay(instance), VAVEDI_OK);
  ASSERT_EQ(VaVediTestWaitFramesDone(instance, 1, kWaitMs), 1);
  const VaVediTestInstanceInfo info = Info(instance);
  EXPECT_EQ(info.framesRendered, 1u);
  EXPECT_EQ(info.framesDropped, 0u);
  EXPECT_EQ(info.lastFrameNumber, 7u);
}

TEST_F(InputTest, RefusedWithoutAPlayingInstanceOrData) {
  struct Case {
    std::string name;
    bool stop;
    bool destroy;
    bool nullData;
    bool unknownHandle;
  };
  const Case cases[] = {
      {"stopped", true, false, false, false},
      {"destroyed", false, true, false, false},
      {"stopped and destroyed", true, true, false, false},
      {"null data", false, false, true, false},
      {"unknown handle", false, false, false, true},
  };
  // One frame serves every case; each case makes and starts its own instance first, so any refusal
  // comes from the stop, destroy, null data or handle of that case.
  const std::vector<uint8_t> frame = MakeFrame({});
  for (const Case& c : cases) {
    VaVediHandle instance = VaVediCreatePlayInstance(VAVEDI_KIND_LIVE);
    ASSERT_EQ(VaVediStartPlay(instance), VAVEDI_OK);
    if (c.stop) {
      ASSERT_EQ(VaVediStopPlay(instance), VAVEDI_OK);
    }
    if (c.destroy) {
      ASSERT_EQ(VaVediDestroyPlayInstance(instance), VAVEDI_OK);
    }
    // A handle value the test never got from VaVediCreatePlayInstance.
    if (c.unknownHandle) instance = 0xDEAD;
    const int result =
        c.nullData ? VaVediInputNetFrame(instance, nullptr, 100) : Input(instance, frame);
    EXPECT_EQ(result, VAVEDI_E_FAIL) << c.name;
    // Counters are read only where the instance still exists: one refused call and nothing taken.
    if (!c.destroy && !c.unknownHandle) {
      EXPECT_EQ(Info(instance).framesRefused, 1u) << c.name;
      EXPECT_EQ(Info(instance).framesTaken, 0u) << c.name;
    }
  }
}

// State the pane sets and reads back through the player.
TEST_F(InputTest, SettingsAndLastPictureAreKept) {
  NoticeWindow window(320, 180);
  const VaVediHandle instance = VaVediCreatePlayInstance(VAVEDI_KIND_LIVE);
  // Width starts at -1, so reading 0 after the failed call shows the call still wrote the size
  // out.
  int width = -1, height = -1;
  EXPECT_NE(VaVediGetPlayPicSize(instance, &width, &height), VAVEDI_OK);  // nothing decoded
  EXPECT_EQ(width, 0);
  EXPECT_EQ(VaVediGetCurPlayedTime(instance), 0u);
  // The pair (1, 200) is read back below as cushionOn 1 and cushionValue 200.
  EXPECT_EQ(VaVediSetCushionRange(instance, 1, 200), VAVEDI_OK);
  EXPECT_EQ(VaVediOpenSound(instance), VAVEDI_OK);
  EXPECT_EQ(VaVediSetPlayVolume_s(instance, 60), VAVEDI_OK);
  EXPECT_EQ(VaVediRenderActualProportion(instance, 1), VAVEDI_OK);
  VaVediTestInstanceInfo info = Info(instance);
  EXPECT_EQ(info.cushionOn, 1);
  EXPECT_EQ(info.cushionValue, 200);
  EXPECT_EQ(info.soundOpen, 1);
  EXPECT_EQ(info.volume, 60);
  EXPECT_EQ(info.keepAspect, 1);
  EXPECT_EQ(VaVediCloseSound(instance), VAVEDI_OK);
  EXPECT_EQ(Info(instance).soundOpen, 0);

  VaVediSetPlayWnd(instance, window.GetSafeHwnd());
  VaVediStartPlay(instance);
  ASSERT_EQ(Input(instance,
                  MakeFrame({.frameNumber = 4, .width = 704, .height = 576, .timeStampMs = 5000})),
            VAVEDI_OK);
  ASSERT_EQ(VaVediTestWaitFramesDone(instance, 1, kWaitMs), 1);
  EXPECT_EQ(VaVediGetPlayPicSize(instance, &width, &height), VAVEDI_OK);
  EXPECT_EQ(width, 704);
  EXPECT_EQ(height, 576);
  // The played time is the frame's stamp plus its number times 40 ms, in thousandths of a
  // millisecond: 5000 + 4 * 40 = 5160 ms, reported as 5160000.
  EXPECT_EQ(VaVediGetCurPlayedTime(instance), (5000u + 4 * 40) * 1000u);

  // A handle that was never created: every call below, setters and start or stop alike, must
  // refuse it rather than answer VAVEDI_OK.
  const VaVediHandle gone = 0xBEEF;
  EXPECT_NE(VaVediSetCushionRange(gone, 1, 1), VAVEDI_OK);
  EXPECT_NE(VaVediOpenSound(gone), VAVEDI_OK);
  EXPECT_NE(VaVediSetPlayWnd(gone, window.GetSafeHwnd()), VAVEDI_OK);
  EXPECT_NE(VaVediStartPlay(gone), VAVEDI_OK);
  EXPECT_NE(VaVediStopPlay(gone), VAVEDI_OK);
}

}  // namespace
}  // namespace vavedi_render_test
