// A 4-pane grid playing four channels, rendered as the page would see it:
// the background between and around the panes, each pane's border (the
// selected one's red) and each channel's test card in its pane.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/gdi/wingdi.h"
#include "tests/video/preview_grid_fixture.h"

namespace {

using PreviewPicture = PreviewGridTest;

TEST_F(PreviewPicture, FourPanesWithTestCards) {
  const int id = Login();
  CreateGrid(R"({"showMode":1,"videoNums":4,"ChannelNum":4,"padding":12,"margin":6,)"
             R"("wndBgColor":{"r":20,"g":40,"b":200},"videoColor":{"r":0,"g":160,"b":0,"a":255},)"
             R"("selColor":{"r":255,"g":0,"b":0,"a":255}})");
  ASSERT_EQ(Open(id, "[0,1,2,3]").find("\"Code\":3"), std::string::npos);
  Preview(50000, R"({"Channel":2})");
  constexpr int kFrames = 3;
  StepFrames({0, 1, 2, 3}, kFrames);

  const HWND window = (*control)->GetSafeHwnd();
  const std::filesystem::path png = std::filesystem::temp_directory_path() /
                                    ("preview_grid_" + std::to_string(getpid()) + ".png");
  ASSERT_TRUE(kyplat::RenderWindowToPng(window, png.c_str()));
  {
    std::ifstream in(png, std::ios::binary);
    char signature[8] = {};
    in.read(signature, sizeof signature);
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
  }
  if (!std::getenv("KY_KEEP_TEST_PICTURES")) std::filesystem::remove(png);

  const kyplat::Pixels pixels = kyplat::RenderWindowPixels(window);
  ASSERT_EQ(pixels.width, width);
  ASSERT_EQ(pixels.height, height);
  const COLORREF background = RGB(20, 40, 200);
  EXPECT_EQ(pixels.ColorAt(3, 3), background);                   // padding
  EXPECT_EQ(pixels.ColorAt(width / 2, height - 4), background);  // padding below the gap
  const std::vector<RECT> slots = ExpectedSlots(12, 6);
  ASSERT_EQ(slots.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const RECT& r = slots[i];
    ASSERT_EQ(WindowRect(*Grid().PaneAt(i)), r);
    // The pane draws its 1-pixel border; the card fills its render child inside it.
    const int rect[4] = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    VaVediTestCard card{};
    ASSERT_EQ(VaVediTestReadCard(pixels.argb.data(), pixels.width, rect, &card), 1);
    EXPECT_EQ(card.channel, i);
    EXPECT_EQ(card.frameNumber, static_cast<uint32_t>(kFrames - 1));
    EXPECT_EQ(pixels.ColorAt(r.right - 2, r.top + 1),
              VaVediTestCardColour(static_cast<uint32_t>(i)));
    // The pane's own 1-pixel border: red on the selected pane, else the
    // video colour; the gap and the padding around it are the background.
    const COLORREF frame = i == 2 ? RGB(255, 0, 0) : RGB(0, 160, 0);
    const int midX = (r.left + r.right) / 2;
    const int midY = (r.top + r.bottom) / 2;
    EXPECT_EQ(pixels.ColorAt(r.left, midY), frame);
    EXPECT_EQ(pixels.ColorAt(r.right - 1, midY), frame);
    EXPECT_EQ(pixels.ColorAt(midX, r.top), frame);
    EXPECT_EQ(pixels.ColorAt(midX, r.bottom - 1), frame);
    EXPECT_EQ(pixels.ColorAt(r.left - 1, midY), background);
    EXPECT_EQ(pixels.ColorAt(r.right, midY), background);
    EXPECT_EQ(pixels.ColorAt(midX, r.top - 1), background);
    EXPECT_EQ(pixels.ColorAt(midX, r.bottom), background);
    EXPECT_EQ(pixels.ColorAt(r.left - 1, r.top - 1), background);
  }
  Preview(7, R"({"chnArr":[0,1,2,3]})");
  EXPECT_EQ(VaVediTestInstanceCount(), 0);
}

// A shown grid playing four channels holds one picture, its site's client
// area: no pane, video window or player keeps a buffer or a frame beside
// it. A repaint of the video windows then draws each last frame again from
// the player, which keeps no picture of it.
TEST_F(PreviewPicture, APlayingGridHoldsOnePictureAndRepaintsItsFramesFromThePlayer) {
  const int id = Login();
  const std::uint64_t bitmaps = kyplat::GdiBitmapBytes();
  CreateGrid(R"({"showMode":1,"videoNums":4,"ChannelNum":4,"padding":12,"margin":6,)"
             R"("wndBgColor":{"r":20,"g":40,"b":200}})");
  ASSERT_EQ(Open(id, "[0,1,2,3]").find("\"Code\":3"), std::string::npos);
  constexpr int kFrames = 3;
  StepFrames({0, 1, 2, 3}, kFrames);

  const HWND window = (*control)->GetSafeHwnd();
  RECT site;
  ASSERT_TRUE(GetClientRect(GetAncestor(window, GA_ROOT), &site));
  const std::uint64_t one =
      static_cast<std::uint64_t>(site.right) * static_cast<std::uint64_t>(site.bottom) * 4;
  EXPECT_EQ(kyplat::WindowPictureBytes(), one);
  EXPECT_EQ(kyplat::GdiBitmapBytes(), bitmaps) << "a buffer or a frame beside the picture";

  // No frame comes meanwhile: what the video windows show after their
  // repaint is drawn again from the player's last frame.
  for (size_t i = 0; i < 4; ++i) InvalidateRect(Grid().PaneAt(i)->RenderWindow(), nullptr, TRUE);
  kyplat::PumpUntilIdle();
  const kyplat::Pixels pixels = kyplat::RenderWindowPixels(window);
  const std::vector<RECT> slots = ExpectedSlots(12, 6);
  ASSERT_EQ(slots.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const RECT& r = slots[i];
    const int rect[4] = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    VaVediTestCard card{};
    ASSERT_EQ(VaVediTestReadCard(pixels.argb.data(), pixels.width, rect, &card), 1);
    EXPECT_EQ(card.channel, i);
    EXPECT_EQ(card.frameNumber, static_cast<uint32_t>(kFrames - 1));
  }
  EXPECT_EQ(kyplat::WindowPictureBytes(), one);
  EXPECT_EQ(kyplat::GdiBitmapBytes(), bitmaps);
  Preview(7, R"({"chnArr":[0,1,2,3]})");
}

}  // namespace
