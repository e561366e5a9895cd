// Pixels of a pane: border, title bar and its texts, the render child's
// place, the loading picture, and the draw callback's badge over the video.
#include "tests/video/pane_fixture.h"

namespace {

using PaneDrawing = PaneTest;

constexpr COLORREF kVideo = RGB(0, 160, 0);
constexpr COLORREF kChild = RGB(48, 48, 48);
constexpr COLORREF kTitle = RGB(32, 32, 128);

int CountBright(const kyplat::Pixels& pixels, int left, int top, int right, int bottom) {
  int count = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      const COLORREF c = pixels.ColorAt(x, y);
      if (GetRValue(c) > 160 && GetGValue(c) > 160 && GetBValue(c) > 160) ++count;
    }
  return count;
}

TEST_F(PaneDrawing, BorderTitleBarAndLabel) {
  panes.push_back(std::make_unique<CBasicVideoDlg>());
  CBasicVideoDlg& pane = *panes.back();
  PaneLook look;
  look.borderWidth = 1;
  look.borderColour = 0xFF00A000;
  look.selectionColour = 0xFFFF0000;
  look.videoColour = 0xFF303030;
  look.titleShown = true;
  look.titleHeight = 20;
  look.titleColour = 0xFF202080;
  look.titleText = u"CH";
  look.noVideoText = u"NO VIDEO";
  pane.SetLook(look);
  ASSERT_TRUE(pane.CreatePane((*control)->GetSafeHwnd(), kPaneLive, (*control)->EventWindow(), 3));
  pane.MoveWindow(RECT{0, 0, 320, 240}, TRUE);
  pane.ShowWindow(SW_SHOW);
  kyplat::PumpUntilIdle();

  RECT child;
  GetWindowRect(pane.RenderWindow(), &child);
  EXPECT_EQ(child.left, 1);
  EXPECT_EQ(child.top, 21);
  EXPECT_EQ(child.right, 319);
  EXPECT_EQ(child.bottom, 239);

  kyplat::Pixels pixels = kyplat::RenderWindowPixels(pane.GetSafeHwnd());
  ASSERT_EQ(pixels.width, 320);
  // A 1-pixel border is a 2-pixel pen at inset 0: one pixel inside the pane.
  for (auto [x, y] : {std::pair{0, 120}, {319, 120}, {160, 0}, {160, 239}}) {
    EXPECT_EQ(pixels.ColorAt(x, y), kVideo) << x << "," << y;
  }
  EXPECT_EQ(pixels.ColorAt(300, 10), kTitle);
  EXPECT_EQ(pixels.ColorAt(160, 130), kChild);
  // Without a stream the no-video text stands where the label goes.
  const int noVideo = CountBright(pixels, 1, 1, 100, 21);
  EXPECT_GT(noVideo, 0);

  ASSERT_EQ(pane.StartPreview(deviceId, 0), 0);
  pane.SetSelected(true);
  pane.Invalidate();
  kyplat::PumpUntilIdle();
  pixels = kyplat::RenderWindowPixels(pane.GetSafeHwnd());
  EXPECT_EQ(pixels.ColorAt(0, 120), RGB(255, 0, 0));
  const int label = CountBright(pixels, 1, 1, 100, 21);
  EXPECT_GT(label, 0);
  EXPECT_LT(label, noVideo);  // "CH04" is shorter than "NO VIDEO"
  // The bit rate shows in the middle of the bar only while its display is on.
  EXPECT_EQ(CountBright(pixels, 140, 1, 250, 21), 0);
  pane.SendMessage(WM_COMMAND, kCmdShowBitRate);  // the menu's "Show Bit Rate"
  pane.SetBitRate(4096);
  pane.InvalidateTitleBar();
  kyplat::PumpUntilIdle();
  pixels = kyplat::RenderWindowPixels(pane.GetSafeHwnd());
  EXPECT_GT(CountBright(pixels, 140, 1, 250, 21), 0);
  pane.StopPreview();
  EXPECT_FALSE(pane.BitRateShown());
}

TEST_F(PaneDrawing, WithoutTitleTheChildSitsInsideTheBorder) {
  CBasicVideoDlg& pane = MakePane(kPaneLive, 0, 200, 100);
  RECT child;
  GetWindowRect(pane.RenderWindow(), &child);
  EXPECT_EQ(child.left, 1);
  EXPECT_EQ(child.top, 1);
  EXPECT_EQ(child.right, 199);
  EXPECT_EQ(child.bottom, 99);
  PaneLook look = pane.Look();
  look.borderWidth = 4;
  pane.SetLook(look);
  pane.MoveWindow(RECT{0, 0, 210, 100}, TRUE);
  GetWindowRect(pane.RenderWindow(), &child);
  EXPECT_EQ(child.left, 4);
  EXPECT_EQ(child.right, 206);
  EXPECT_EQ(child.bottom, 96);
}

TEST_F(PaneDrawing, LoadingPictureWhileConnecting) {
  CBasicVideoDlg& pane = MakePane(kPaneLive, 0);
  pane.SetStatusPicture(true);
  pane.PostPaneEvent(Json::Value(Json::objectValue), kStatusConnecting);
  kyplat::PumpUntilIdle();
  ASSERT_TRUE(pane.RenderChild().IsPictureShown());
  kyplat::Pixels pixels = kyplat::RenderWindowPixels(pane.RenderWindow());
  ASSERT_GT(pixels.width, 64);
  const int cx = pixels.width / 2;
  const int cy = pixels.height / 2;
  // The 64 x 64 picture at its own size in the middle: orange with a white ring.
  EXPECT_EQ(pixels.ColorAt(cx, cy), RGB(255, 128, 0));
  EXPECT_EQ(pixels.ColorAt(cx + 23, cy), RGB(255, 255, 255));
  EXPECT_EQ(pixels.ColorAt(cx - 40, cy), kVideo);
  pane.PostPaneEvent(Json::Value(Json::objectValue), kStatusConnected);
  kyplat::PumpUntilIdle();
  pixels = kyplat::RenderWindowPixels(pane.RenderWindow());
  EXPECT_EQ(pixels.ColorAt(cx, cy), kVideo);
}

TEST_F(PaneDrawing, LogoScalesDownKeepingItsShape) {
  CBasicVideoDlg& pane = MakePane(kPaneLive, 0, 42, 34);  // child 40 x 32
  pane.ShowLogo(true, kLoadingPictureId);
  kyplat::PumpUntilIdle();
  const kyplat::Pixels pixels = kyplat::RenderWindowPixels(pane.RenderWindow());
  ASSERT_EQ(pixels.width, 40);
  // 32 x 32 centred: bars of 4 pixels left and right.
  EXPECT_EQ(pixels.ColorAt(1, 16), kVideo);
  EXPECT_EQ(pixels.ColorAt(38, 16), kVideo);
  EXPECT_EQ(pixels.ColorAt(20, 16), RGB(255, 128, 0));
  EXPECT_EQ(pixels.ColorAt(5, 1), RGB(255, 128, 0));
}

TEST_F(PaneDrawing, DrawCallbackPutsTheSignalBadgeOverTheCard) {
  CBasicVideoDlg& pane = MakePane(kPaneLive, 2);
  ASSERT_EQ(pane.StartPreview(deviceId, 0), 0);
  // Shown as text first; the picture flag takes effect at the next layout.
  pane.SetOsdItem(187, true, 255, 0, 0, true);
  EXPECT_EQ(pane.PictureItem(11).faceName[0], '\0');
  pane.SetOsdItem(187, true, 255, 0, 0, true);
  const VaVediOsdItem item = pane.PictureItem(11);
  ASSERT_STREQ(item.faceName, "Arial");
  StepFrames(pane, 2);
  kyplat::Pixels pixels = kyplat::RenderWindowPixels(pane.RenderWindow());
  EXPECT_EQ(pixels.ColorAt(pixels.width - 2, 1), VaVediTestCardColour(2));
  EXPECT_EQ(pixels.ColorAt(item.left + 1, item.top + 1), RGB(220, 0, 0));
  EXPECT_EQ(pixels.ColorAt(item.left + 7, item.top + 8), RGB(255, 255, 255));

  // Green when only the green byte is full.
  pane.SetOsdItem(187, true, 0, 255, 0, true);
  StepFrames(pane, 1);
  pixels = kyplat::RenderWindowPixels(pane.RenderWindow());
  EXPECT_EQ(pixels.ColorAt(item.left + 1, item.top + 1), RGB(0, 200, 0));

  // Hidden: the picture item is cleared and the card shows again there.
  pane.SetOsdItem(187, false, 0, 255, 0, true);
  EXPECT_EQ(pane.PictureItem(11).faceName[0], '\0');
  StepFrames(pane, 1);
  pixels = kyplat::RenderWindowPixels(pane.RenderWindow());
  EXPECT_NE(pixels.ColorAt(item.left + 1, item.top + 1), RGB(0, 200, 0));
  pane.StopPreview();
}

}  // namespace
