// End to end: log in to the simulated device, open live video of two
// channels in two panes side by side, step the streams, and find each
// channel's test card inside its pane in the composed window.
#include <gtest/gtest.h>
#include <json/json.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/device_connection_table.h"
#include "platform/daded/DaDedTestControl.h"
#include "platform/gdi/wingdi.h"
#include "platform/vavedi/VaVediTestControl.h"
#include "tests/support/logged_in_control_test.h"
#include "video/basic_video_dlg.h"

namespace {

class PaneRender : public LoggedInControlTest {
 protected:
  PaneRender() : LoggedInControlTest({.player = true, .streamPacing = true}) {}

  // The panes are destroyed before the base tear-down, while the control window they were created
  // under still exists.
  void TearDown() override {
    panes.clear();
    LoggedInControlTest::TearDown();
  }
  // Each pane is owned by panes, so the reference returned stays valid until TearDown clears the
  // vector.
  CBasicVideoDlg& ShowPane(uint8_t channel, const RECT& rect) {
    panes.push_back(std::make_unique<CBasicVideoDlg>());
    CBasicVideoDlg& pane = *panes.back();
    EXPECT_TRUE(
        pane.CreatePane((*control)->GetSafeHwnd(), kPaneLive, (*control)->EventWindow(), channel));
    pane.MoveWindow(rect);
    pane.ShowWindow(SW_SHOW);
    // The render child paints its background when shown; the cards come after.
    kyplat::PumpUntilIdle();
    return pane;
  }

  std::vector<std::unique_ptr<CBasicVideoDlg>> panes;
};

TEST_F(PaneRender, TwoLivePanesShowTheirChannelsCards) {
  const RECT leftRect{0, 0, 480, 270};
  // 400 by 300, a 4:3 pane whose left edge meets the left pane's right edge at x 480.
  const RECT rightRect{480, 0, 880, 300};
  CBasicVideoDlg& left = ShowPane(2, leftRect);
  CBasicVideoDlg& right = ShowPane(5, rightRect);
  right.SetKeepAspect(1);  // a 4:3 pane: the 16:9 picture gets bars
  // Both previews start before any frame is stepped, so each pane's player exists when the loop
  // below drives it.
  ASSERT_EQ(left.StartPreview(deviceId, 0), 0);
  ASSERT_EQ(right.StartPreview(deviceId, 0), 0);
  kyplat::PumpUntilIdle();  // the repaints of the start, before the cards

  constexpr int kFrames = 3;
  for (CBasicVideoDlg* pane : {&left, &right}) {
    // For each pane, the device side steps three frames and goes idle, then the test waits until
    // the player has finished those three frames, so the capture sees the last one.
    ASSERT_EQ(DaDedTestStepStreams(pane->PreviewHandle(), kFrames), 1);
    ASSERT_EQ(DaDedTestWaitIdle(pane->PreviewHandle(), kWaitMs), 1);
    ASSERT_EQ(VaVediTestWaitFramesDone(pane->PlayInstance(), kFrames, kWaitMs), 1);
  }
  kyplat::PumpUntilIdle();

  const HWND window = (*control)->GetSafeHwnd();
  const std::filesystem::path png = std::filesystem::temp_directory_path() /
                                    ("vavedi_two_panes_" + std::to_string(getpid()) + ".png");
  ASSERT_TRUE(kyplat::RenderWindowToPng(window, png.c_str()));
  {
    std::ifstream in(png, std::ios::binary);
    char signature[8] = {};
    in.read(signature, sizeof signature);
    // A PNG file starts with one byte followed by the letters PNG, so bytes 1 to 3 are compared.
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
  }
  // The picture is deleted unless KY_KEEP_TEST_PICTURES is set in the environment.
  if (!std::getenv("KY_KEEP_TEST_PICTURES")) std::filesystem::remove(png);

  const kyplat::Pixels pixels = kyplat::RenderWindowPixels(window);
  // The right pane ends at x 880, so any narrower capture could not hold it.
  ASSERT_GE(pixels.width, 880);
  struct Expect {
    CBasicVideoDlg* pane;
    RECT rect;
  };
  for (const Expect& e : {Expect{&left, leftRect}, Expect{&right, rightRect}}) {
    SCOPED_TRACE(e.pane->Channel());
    VaVediTestInstanceInfo info{};
    ASSERT_EQ(VaVediTestGetInstanceInfo(e.pane->PlayInstance(), &info), 1);
    EXPECT_EQ(info.framesDropped, 0u);
    int picture[4];
    // Finds where a 1920 by 1080 picture lands inside the pane, as offsets from the pane's corner,
    // for the pane's current aspect setting.
    VaVediTestPictureRect(e.rect.right - e.rect.left, e.rect.bottom - e.rect.top, 1920, 1080,
                          e.pane->KeepAspect(), picture);
    // Moves the picture rectangle into window coordinates. For the right pane this adds 480 to
    // both x values.
    int rect[4] = {e.rect.left + picture[0], e.rect.top + picture[1], e.rect.left + picture[2],
                   e.rect.top + picture[3]};
    VaVediTestCard card{};
    ASSERT_EQ(VaVediTestReadCard(pixels.argb.data(), pixels.width, rect, &card), 1);
    EXPECT_EQ(card.channel, e.pane->Channel());
    // Three frames were stepped, and the card carries the number of the last one, counted from
    // zero.
    EXPECT_EQ(card.frameNumber, static_cast<uint32_t>(kFrames - 1));
    // Two pixels in from the picture's right edge and one below its top, the card's channel colour
    // is expected.
    EXPECT_EQ(pixels.ColorAt(rect[2] - 2, rect[1] + 1), VaVediTestCardColour(e.pane->Channel()));
    // Only when the picture starts below the pane's top edge is there a bar. The pane's first row,
    // at the picture's horizontal middle, must then be black.
    if (picture[1] > 0) {
      EXPECT_EQ(pixels.ColorAt((rect[0] + rect[2]) / 2, e.rect.top + 1), RGB(0, 0, 0));
    }
  }
  // Outside both panes no card is drawn.
  EXPECT_NE(pixels.ColorAt(1000, 500), VaVediTestCardColour(2));
  // Point (1000, 500) lies right of x 880 and below y 300, outside both panes.
  EXPECT_NE(pixels.ColorAt(1000, 500), VaVediTestCardColour(5));

  // Stopping both previews must leave no player instance behind.
  for (auto& pane : panes) EXPECT_EQ(pane->StopPreview(), 0);
  EXPECT_EQ(VaVediTestInstanceCount(), 0);
}

}  // namespace
