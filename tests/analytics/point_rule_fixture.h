// The editor page fixture with what the point-rule tests add: an overlay
// drawn once onto a plain picture, the page's place on the screen and the
// cursor shapes the rules show.
#pragma once

#include "tests/analytics/editor_page_fixture.h"

class PointRuleEditorTest : public EditorPageTest {
 protected:
  // Creates the editor of the page type, opens the live video of pane 0 and
  // shows it; the mouse then meets the pane as it meets the picture.
  void Show(int pageType);

  // One overlay drawn as a frame would draw it, onto a grey picture of the
  // page's size; its pixels.
  kyplat::Pixels DrawOnce();

  RECT PageOnScreen();
  bool CursorIs(WORD resource) { return GetCursor() == ModuleCursor(resource); }
  bool CursorIsArrow() { return GetCursor() == StandardCursor(IDC_ARROW); }
  bool CursorFree() { return !CursorConfined(); }
};

// The page types of the point-rule editors.
inline constexpr int kLineCrossing = 9;
inline constexpr int kZone = 10;
inline constexpr int kObjectLost = 11;
inline constexpr int kHuman = 12;
inline constexpr int kFace = 13;
inline constexpr int kCounting = 14;
inline constexpr int kIntrusion = 17;

inline constexpr COLORREF kDrawOnceGrey = RGB(128, 128, 128);

// The colour within radius pixels of (x, y) (a 2-pixel line may fall on
// either side of its coordinate).
bool ColourNear(const kyplat::Pixels& pixels, int x, int y, COLORREF colour, int radius = 1);
// Some pixel of the colour inside the rectangle.
bool ColourIn(const kyplat::Pixels& pixels, const RECT& area, COLORREF colour);
