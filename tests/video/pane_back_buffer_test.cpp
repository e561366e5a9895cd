// A pane paints straight into its tree's picture, which keeps the last
// paint: what one paint drew must not show through the next. After the look
// changes, the pane's own picture is that of a pane made with the new look.
#include "tests/video/pane_fixture.h"

namespace {

using PaneBackBuffer = PaneTest;

kyplat::Pixels OwnPixels(HWND hwnd) {
  HDC dc = GetDC(hwnd);
  kyplat::Pixels pixels = kyplat::ReadDcPixels(dc);
  ReleaseDC(hwnd, dc);
  return pixels;
}

TEST_F(PaneBackBuffer, ARepaintLeavesNothingOfThePaintBefore) {
  PaneLook titled;
  titled.borderWidth = 3;
  titled.borderColour = 0xFF00A000;
  titled.selectionColour = 0xFFFF0000;
  titled.titleShown = true;
  titled.titleHeight = 20;
  titled.titleColour = 0xFF202080;
  titled.titleText = u"CH";
  titled.noVideoText = u"NO VIDEO";
  PaneLook plain = titled;
  plain.borderWidth = 1;
  plain.titleShown = false;

  PaneLook translucent = titled;
  translucent.titleColour = 0x80202080;
  translucent.borderColour = 0x8000A000;
  // The look of the first paints, then the look of the last one.
  const std::pair<PaneLook, PaneLook> cases[] = {
      {titled, plain},             // another layout
      {translucent, translucent},  // translucent colours over the last paint
      {titled, titled},
  };
  for (const auto& [first, last] : cases) {
    CBasicVideoDlg& reused = MakePane(kPaneLive, 0, 320, 240);
    reused.SetLook(first);
    reused.SetSelected(true);
    for (int i = 0; i < 2; ++i) {
      reused.Invalidate();
      kyplat::PumpUntilIdle();
    }
    reused.SetLook(last);
    reused.SetSelected(false);
    reused.Invalidate();
    kyplat::PumpUntilIdle();

    CBasicVideoDlg& fresh = MakePane(kPaneLive, 0, 320, 240);
    fresh.SetLook(last);
    fresh.Invalidate();
    kyplat::PumpUntilIdle();

    const kyplat::Pixels a = OwnPixels(reused.GetSafeHwnd());
    const kyplat::Pixels b = OwnPixels(fresh.GetSafeHwnd());
    ASSERT_EQ(a.width, 320);
    ASSERT_EQ(b.width, 320);
    EXPECT_TRUE(a.argb == b.argb);
  }
}

// A pane keeps no back buffer of its own, and one whose tree shows nowhere
// (its page's box hidden) keeps no picture at all; shown again it paints its
// whole picture anew.
TEST_F(PaneBackBuffer, APaneShownNowhereKeepsNoBufferAndPaintsWholeWhenShownAgain) {
  CBasicVideoDlg& pane = MakePane(kPaneLive, 0, 320, 240);
  pane.SetSelected(true);
  pane.Invalidate();
  kyplat::PumpUntilIdle();
  const kyplat::Pixels painted = OwnPixels(pane.GetSafeHwnd());
  ASSERT_EQ(painted.width, 320);
  const std::size_t objects = kyplat::GdiObjectCount();
  const std::uint64_t bytes = kyplat::WindowPictureBytes();

  const HWND root = GetAncestor(pane.GetSafeHwnd(), GA_ROOT);
  kyplat::ShowWindowPictures(root, false);
  pane.Invalidate();
  kyplat::PumpUntilIdle();
  EXPECT_EQ(kyplat::GdiObjectCount(), objects) << "a paint made a buffer";
  RECT site;
  GetClientRect(root, &site);
  EXPECT_EQ(bytes - kyplat::WindowPictureBytes(),
            static_cast<std::uint64_t>(site.right) * static_cast<std::uint64_t>(site.bottom) * 4)
      << "the tree's picture went";

  kyplat::ShowWindowPictures(root, true);
  kyplat::PumpUntilIdle();
  EXPECT_TRUE(OwnPixels(pane.GetSafeHwnd()).argb == painted.argb);
}

}  // namespace
