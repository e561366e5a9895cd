// A control on the simulated device with a point-rule editor page, driven
// as the page and a person would: JSON requests, mouse input through the
// window layer, and frames stepped one at a time.
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <string>

#include "analytics/param_video.h"
#include "platform/gdi/wingdi.h"
#include "platform/win/input.h"
#include "tests/support/logged_in_control_test.h"

class PointRuleEditorTest : public LoggedInControlTest {
 protected:
  PointRuleEditorTest()
      : LoggedInControlTest({.player = true, .streamPacing = true, .login = false}) {}

  // A logged-in control of the given client size.
  void Start(int width = 704, int height = 576) { StartControl(width, height); }
  void TearDown() override;

  std::string Send(const std::string& request) { return control->Send(request); }
  CParamVideo* Page() { return control->control->m_paramVideo.get(); }
  template <typename T>
  T& PageAs() {
    T* page = dynamic_cast<T*>(Page());
    EXPECT_NE(page, nullptr);
    return *page;
  }

  // Creates the editor of the page type and shows its pane 0, which the
  // mouse then meets as it meets the picture.
  void Show(int pageType);
  // MainType 85 SubType 35 with the page type added to the data object.
  void Set(int pageType, const std::string& data);
  // MainType 85 SubType 34: the whole reply, parsed.
  Json::Value Get(int pageType);

  // Mouse input in page client pixels, each event handled before the next.
  void MoveTo(int x, int y);
  void Down(int x, int y);
  void Up(int x, int y);
  void Click(int x, int y);
  // Press, moves in steps, release at the end.
  void Drag(POINT from, POINT to, int steps = 4);

  // One overlay drawn as a frame would draw it, onto a grey picture of the
  // page's size; its pixels.
  kyplat::Pixels DrawOnce();
  // One frame of live video on pane 0 (opened on first use), as the player
  // shows it; the page's pixels.
  kyplat::Pixels RenderFrame();

  RECT PageOnScreen();
  bool CursorIs(WORD resource);
  bool CursorIsArrow();
  bool CursorFree();

  bool videoOpen = false;
  uint64_t frames = 0;
};

inline constexpr COLORREF kDrawOnceGrey = RGB(128, 128, 128);

Json::Value ParseJson(const std::string& text);

// The colour within radius pixels of (x, y) (a 2-pixel line may fall on
// either side of its coordinate).
bool ColourNear(const kyplat::Pixels& pixels, int x, int y, COLORREF colour, int radius = 1);
// Some pixel of the colour inside the rectangle.
bool ColourIn(const kyplat::Pixels& pixels, const RECT& area, COLORREF colour);
