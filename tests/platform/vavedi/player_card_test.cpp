// The player keeps the still part of the card and draws only what changes
// over a copy of it, and copies only what differs from the last frame into
// the window: every frame must still show exactly the card DrawCard gives,
// also when the channel, stream or picture shape changes from one frame to
// the next, and when something else drew into the picture or the window.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>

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

// What a frame's draw callback does: nothing, or a red box at the top right.
std::atomic<bool> gCallbackDraws{false};
int BoxCallback(void* dc, int, int, void*, int, int) {
  if (!gCallbackDraws) return 0;
  const RECT box{300, 20, 340, 60};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(static_cast<HDC>(dc), &box, red);
  DeleteObject(red);
  return 1;
}

// A run of frames where each shows only what changed, broken by everything
// that draws besides the card; each frame must show its whole card all the
// same, plus what drew over it in that frame only.
TEST_F(CardTest, EveryFrameOfARunShowsItsWholeCard) {
  enum class Before { Nothing, OwnerDraws, CallbackDraws, OsdShown, OsdRemoved };
  struct Step {
    Before before;
    const char* name;
  };
  const Step steps[] = {
      {Before::Nothing, "first"},         {Before::Nothing, "changes only"},
      {Before::Nothing, "again"},         {Before::OwnerDraws, "the window's owner drew"},
      {Before::Nothing, "after it"},      {Before::CallbackDraws, "the callback draws"},
      {Before::Nothing, "callback idle"}, {Before::OsdShown, "an OSD text"},
      {Before::OsdRemoved, "OSD gone"},   {Before::Nothing, "changes only again"},
  };
  {
    NoticeWindow window(400, 240);
    const HWND hwnd = window.GetSafeHwnd();
    const VaVediHandle instance = VaVediCreatePlayInstance(VAVEDI_KIND_LIVE);
    ASSERT_EQ(VaVediSetPlayWnd(instance, hwnd), VAVEDI_OK);
    ASSERT_EQ(VaVediRegisterDrawFun(instance, &BoxCallback, nullptr), VAVEDI_OK);
    ASSERT_EQ(VaVediStartPlay(instance), VAVEDI_OK);
    for (std::size_t i = 0; i < std::size(steps); ++i) {
      SCOPED_TRACE(steps[i].name);
      gCallbackDraws = steps[i].before == Before::CallbackDraws;
      if (steps[i].before == Before::OwnerDraws) {
        HDC dc = GetDC(hwnd);
        const RECT all{0, 0, 400, 240};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        ReleaseDC(hwnd, dc);
      } else if (steps[i].before == Before::OsdShown) {
        VaVediOsdItem item{};
        item.fontHeight = 20;
        item.red = item.green = 255;
        item.left = 200;
        item.top = 100;
        item.right = 390;
        item.bottom = 130;
        std::strcpy(item.text, "OSD 0123");
        ASSERT_EQ(VaVediSetOsdString(instance, 3, &item), VAVEDI_OK);
      } else if (steps[i].before == Before::OsdRemoved) {
        ASSERT_EQ(VaVediRemoveOsdstring(instance, 3), VAVEDI_OK);
      }
      // Frame numbers far apart move the mark across the picture.
      const std::vector<uint8_t> frame = MakeFrame({.channel = 7,
                                                    .frameNumber = static_cast<uint32_t>(1 + i * 7),
                                                    .width = 704,
                                                    .height = 576});
      ASSERT_EQ(Input(instance, frame), VAVEDI_OK);
      ASSERT_EQ(VaVediTestWaitFramesDone(instance, i + 1, kWaitMs), 1);
      const kyplat::Pixels shown = kyplat::RenderWindowPixels(hwnd);
      kyplat::Pixels expected = ReferenceCard(frame, 400, 240, false);
      ASSERT_EQ(shown.width, expected.width);
      ASSERT_EQ(shown.height, expected.height);
      if (steps[i].before == Before::CallbackDraws) {
        for (int y = 20; y < 60; ++y)
          for (int x = 300; x < 340; ++x)
            expected.argb[static_cast<std::size_t>(y) * 400 + x] = 0xFFFF0000u;
      }
      if (steps[i].before == Before::OsdShown) {
        // The OSD text is over the card in its box and nowhere else.
        int inBox = 0;
        for (int y = 0; y < 240; ++y)
          for (int x = 0; x < 400; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * 400 + x;
            if (shown.argb[at] == expected.argb[at]) continue;
            ASSERT_TRUE(x >= 200 && y >= 100 && y < 130) << x << "," << y;
            ++inBox;
          }
        EXPECT_GT(inBox, 20);
        continue;
      }
      EXPECT_TRUE(shown.argb == expected.argb);
    }
    gCallbackDraws = false;
    EXPECT_EQ(VaVediStopPlay(instance), VAVEDI_OK);
    EXPECT_EQ(VaVediDestroyPlayInstance(instance), VAVEDI_OK);
  }
}

// Outside the rectangles CardChanges gives, a whole card is its still part;
// those it does not ask to put the still part back under are painted whole
// over whatever the picture held.
TEST_F(CardTest, ChangesStayInTheirRectangles) {
  struct Size {
    int width;
    int height;
  };
  const Size sizes[] = {{360, 300}, {205, 112}, {97, 40}, {60, 20}};
  for (const bool recorded : {false, true})
    for (const bool keepAspect : {false, true})
      for (const Size& size : sizes)
        for (const uint32_t number : {3u, 777u}) {
          SCOPED_TRACE(std::to_string(recorded) + std::to_string(keepAspect) + " " +
                       std::to_string(size.width) + "x" + std::to_string(size.height) + " " +
                       std::to_string(number));
          const DaDedSimFrameHeader header = MakeHeader(4, number);
          HDC dc[3];
          HBITMAP bitmap[3];
          for (int i = 0; i < 3; ++i) {
            dc[i] = CreateCompatibleDC(nullptr);
            bitmap[i] = CreateCompatibleBitmap(nullptr, size.width, size.height);
            SelectObject(dc[i], bitmap[i]);
          }
          kysim::DrawCardStill(dc[0], size.width, size.height, header, keepAspect, recorded);
          kysim::DrawCard(dc[1], size.width, size.height, header, keepAspect, recorded);
          // The changes over another channel's card.
          kysim::DrawCard(dc[2], size.width, size.height, MakeHeader(9, number + 1), keepAspect,
                          !recorded);
          kysim::DrawCardChanges(dc[2], size.width, size.height, header, keepAspect, recorded);
          RECT changes[kysim::kMaxCardChanges];
          int putBack = -1;
          const int count = kysim::CardChanges(size.width, size.height, header, keepAspect,
                                               recorded, changes, &putBack);
          ASSERT_GE(putBack, 0);
          ASSERT_LE(putBack, count);
          const kyplat::Pixels still = kyplat::ReadDcPixels(dc[0]);
          const kyplat::Pixels card = kyplat::ReadDcPixels(dc[1]);
          const kyplat::Pixels over = kyplat::ReadDcPixels(dc[2]);
          for (int i = putBack; i < count; ++i)
            for (int y = std::max<LONG>(changes[i].top, 0);
                 y < std::min<LONG>(changes[i].bottom, size.height); ++y)
              for (int x = std::max<LONG>(changes[i].left, 0);
                   x < std::min<LONG>(changes[i].right, size.width); ++x)
                ASSERT_EQ(over.At(x, y), card.At(x, y)) << "painted whole? " << x << "," << y;
          int outside = 0;
          int inside = 0;
          for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) {
              if (still.At(x, y) == card.At(x, y)) continue;
              const bool in = std::any_of(changes, changes + count, [&](const RECT& r) {
                return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
              });
              ++(in ? inside : outside);
            }
          EXPECT_EQ(outside, 0);
          EXPECT_GT(inside, 0);
          for (int i = 0; i < 3; ++i) {
            DeleteDC(dc[i]);
            DeleteObject(bitmap[i]);
          }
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
