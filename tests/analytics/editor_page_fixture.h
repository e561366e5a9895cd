// A control with a logged-in simulated device, for the analytics editors:
// shows an editor page, gives it rules and reads them back through MainType
// 32 and 85, drives the mouse through the window layer as a hand would, and
// renders the live video with the overlay to read its pixels.
#pragma once

#include <gtest/gtest.h>
#include <json/value.h>

#include <memory>
#include <string>

#include "analytics/param_video.h"
#include "platform/gdi/wingdi.h"
#include "platform/win/input.h"
#include "tests/support/logged_in_control_test.h"

class EditorPageTest : public LoggedInControlTest {
 protected:
  EditorPageTest() : LoggedInControlTest({.player = true, .streamPacing = true, .login = false}) {}

  // A control of the client size with 8 panes per editor page, in place of
  // the one there is.
  void Start(int width = 704, int height = 576);
  void TearDown() override;

  std::string Send(const std::string& request);
  static Json::Value Parse(const std::string& text);

  // MainType 32 with the page type; the page that the control then holds.
  CParamVideo* ShowEditor(int pageType);
  CParamVideo* Page() const;
  template <typename Editor>
  Editor& As() const {
    auto* editor = dynamic_cast<Editor*>(Page());
    EXPECT_NE(editor, nullptr);
    return *editor;
  }
  // MainType 85 SubType 35 with "PageType" added to the rule's members.
  void SetRule(int pageType, const std::string& rule);
  // MainType 85 SubType 34: the reply's "Data" (its "Code" must be 0).
  Json::Value GetRule(int pageType);

  // Opens the channel's live video in its pane and shows the pane.
  void OpenChannel(int channel);
  // Renders one more picture of the shown pane's stream, with the overlay,
  // and answers the page's pixels.
  kyplat::Pixels RenderFrame();

  // The hand, in page client pixels: each event goes through the window
  // layer (the window under the cursor, its cursor message, then the mouse
  // message) and is handled before the next. A press comes more than a
  // double-click time after the last one.
  void MoveTo(POINT p);
  void Press(POINT p);
  void Release(POINT p);
  void Click(POINT p);
  // Press, moves in `steps` equal steps, release.
  void Drag(POINT from, POINT to, int steps = 8);
  // The cursor shape shown now.
  static HCURSOR StandardCursor(LPCWSTR id);
  static HCURSOR ModuleCursor(WORD id);
  static bool CursorConfined();

  int channel = 0;
  uint64_t framesRendered = 0;
};

// "left,top,right,bottom".
inline std::string RectText(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

// The pixel blended over a background as the editors' translucent fills do.
COLORREF Blend(COLORREF over, COLORREF background, int alpha);
// Each component within tolerance.
bool Near(COLORREF a, COLORREF b, int tolerance = 3);
// Along row y of the picture, the fill covers exactly [r.left, r.right): its
// first and last pixels are the colour blended over the background beside
// it, the pixels just outside are that background. Row y must cross the
// card's plain background.
void ExpectFill(const kyplat::Pixels& pixels, const RECT& r, int y, COLORREF colour, int alpha);
