/*
 * Finds colours in a captured picture and gives the editor tests their steps: showing an editor
 * with pane 0 open, drawing its overlay once over grey off screen, and placing the page on the
 * screen.
 */
#include "tests/analytics/point_rule_fixture.h"

#include <algorithm>

// Scans the (2 radius + 1) pixel square, 9 pixels for radius 1, and skips any pixel off the
// picture.
bool ColourNear(const kyplat::Pixels& pixels, int x, int y, COLORREF colour, int radius) {
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      const int px = x + dx;
      const int py = y + dy;
      if (px < 0 || py < 0 || px >= pixels.width || py >= pixels.height) continue;
      if (pixels.ColorAt(px, py) == colour) return true;
    }
  }
  return false;
}

bool ColourIn(const kyplat::Pixels& pixels, const RECT& area, COLORREF colour) {
  // Right and bottom are exclusive, and the area is clipped to the picture.
  for (int y = std::max<int>(area.top, 0); y < area.bottom && y < pixels.height; ++y) {
    for (int x = std::max<int>(area.left, 0); x < area.right && x < pixels.width; ++x) {
      if (pixels.ColorAt(x, y) == colour) return true;
    }
  }
  return false;
}

void PointRuleEditorTest::Show(int pageType) {
  ASSERT_NE(ShowEditor(pageType), nullptr);
  OpenChannel(0);
  ASSERT_TRUE(Page()->IsWindowVisible());
}

kyplat::Pixels PointRuleEditorTest::DrawOnce() {
  RECT rc{};
  Page()->GetClientRect(&rc);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, rc.right, rc.bottom);
  HGDIOBJ old = SelectObject(dc, bitmap);
  HBRUSH grey = CreateSolidBrush(kDrawOnceGrey);
  FillRect(dc, &rc, grey);
  DeleteObject(grey);
  OnDrawOverlay(dc, rc.right, rc.bottom, Page(), 0, 0);
  kyplat::Pixels pixels = kyplat::ReadDcPixels(dc);
  // The old object goes back into the DC before the bitmap is deleted.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return pixels;
}

RECT PointRuleEditorTest::PageOnScreen() {
  RECT rc{};
  Page()->GetClientRect(&rc);
  POINT origin{0, 0};
  // GetClientRect's left and top are 0, so its right and bottom give the page's width and height.
  ClientToScreen(Page()->GetSafeHwnd(), &origin);
  return RECT{origin.x, origin.y, origin.x + rc.right, origin.y + rc.bottom};
}
