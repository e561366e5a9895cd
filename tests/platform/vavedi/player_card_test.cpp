// The player keeps the still part of the card and draws only what changes
// over a copy of it: every frame must still show exactly the card DrawCard
// gives, also when the channel, stream or picture shape changes from one
// frame to the next.
#include "platform/sim/test_card.h"
#include "tests/platform/vavedi/render_test_support.h"

namespace vavedi_render_test {
namespace {

using CardTest = PlayerTest;

// The card DrawCard draws for the frame on a fresh picture of the size.
kyplat::Pixels ReferenceCard(const std::vector<uint8_t>& frame, int width, int height,
                             bool recorded) {
  DaDedSimFrameHeader header{};
  std::memcpy(&header, frame.data(), sizeof header);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(nullptr, width, height);
  HGDIOBJ old = SelectObject(dc, bitmap);
  kysim::DrawCard(dc, width, height, header, false, recorded);
  kyplat::Pixels pixels = kyplat::ReadDcPixels(dc);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return pixels;
}

DaDedSimFrameHeader MakeHeader(uint32_t channel, uint32_t frameNumber) {
  DaDedSimFrameHeader header{};
  const std::vector<uint8_t> frame =
      MakeFrame({.channel = channel, .frameNumber = frameNumber, .streamType = 1});
  std::memcpy(&header, frame.data(), sizeof header);
  return header;
}

TEST_F(CardTest, EveryFrameShowsTheWholeCardWhenItsStillPartChanges) {
  const std::vector<FrameShape> frames = {
      {.channel = 5, .frameNumber = 1},
      {.channel = 5, .frameNumber = 2},                               // only the changes
      {.channel = 6, .frameNumber = 3},                               // another channel
      {.channel = 6, .frameNumber = 4, .streamType = 1},              // another stream
      {.channel = 6, .frameNumber = 5, .width = 704, .height = 576},  // another shape
      {.channel = 6, .frameNumber = 4, .width = 704, .height = 576},  // a step back
  };
  NoticeWindow window(400, 240);
  const VaVediHandle instance = Playing(window.GetSafeHwnd());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const std::vector<uint8_t> frame = MakeFrame(frames[i]);
    ASSERT_EQ(Input(instance, frame), VAVEDI_OK);
    ASSERT_EQ(VaVediTestWaitFramesDone(instance, i + 1, kWaitMs), 1);
    const kyplat::Pixels shown = kyplat::RenderWindowPixels(window.GetSafeHwnd());
    const kyplat::Pixels expected = ReferenceCard(frame, 400, 240, false);
    ASSERT_EQ(shown.width, expected.width);
    ASSERT_EQ(shown.height, expected.height);
    EXPECT_TRUE(shown.argb == expected.argb);
  }
}

// The two steps over a copy of the still part give DrawCard's pixels, for
// live and recorded cards, with and without bars.
TEST_F(CardTest, StillPartCopiedUnderTheChangesIsTheWholeCard) {
  for (const bool recorded : {false, true}) {
    for (const bool keepAspect : {false, true}) {
      SCOPED_TRACE(std::to_string(recorded) + std::to_string(keepAspect));
      const std::vector<uint8_t> frame = MakeFrame({.channel = 9, .frameNumber = 31});
      DaDedSimFrameHeader header{};
      std::memcpy(&header, frame.data(), sizeof header);
      HDC dc[3];
      HBITMAP bitmap[3];
      for (int i = 0; i < 3; ++i) {
        dc[i] = CreateCompatibleDC(nullptr);
        bitmap[i] = CreateCompatibleBitmap(nullptr, 360, 300);
        SelectObject(dc[i], bitmap[i]);
      }
      kysim::DrawCard(dc[0], 360, 300, header, keepAspect, recorded);
      kysim::DrawCardStill(dc[1], 360, 300, header, keepAspect, recorded);
      // What the last frame left, then the still part over it.
      kysim::DrawCard(dc[2], 360, 300, MakeHeader(8, 30), keepAspect, recorded);
      BitBlt(dc[2], 0, 0, 360, 300, dc[1], 0, 0, SRCCOPY);
      kysim::DrawCardChanges(dc[2], 360, 300, header, keepAspect, recorded);
      EXPECT_TRUE(kyplat::ReadDcPixels(dc[0]).argb == kyplat::ReadDcPixels(dc[2]).argb);
      for (int i = 0; i < 3; ++i) {
        DeleteDC(dc[i]);
        DeleteObject(bitmap[i]);
      }
    }
  }
}

}  // namespace
}  // namespace vavedi_render_test
