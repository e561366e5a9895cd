// A control with a time bar 780 x 150: usable width 720 (unit 60 pixels),
// four rows of 30 pixels starting at y = 20.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/json_text.h"
#include "platform/gdi/wingdi.h"
#include "tests/support/control_test_support.h"
#include "video/timeline.h"

class TimelineTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 780;
  static constexpr int kHeight = 150;
  static constexpr WPARAM kLeftButton = 0x0001;

  TimelineTest() : tc_(kWidth, kHeight) {}

  std::string Send(int subType, const std::string& data) {
    return tc_.Send(R"({"MainType":90,"SubType":)" + std::to_string(subType) + R"(,"Data":)" +
                    data + "}");
  }
  void Create(const std::string& style = "{}") { ASSERT_EQ(Send(92, style), "0"); }
  CTimeline& Bar() { return *tc_->Timeline(); }
  HWND BarWindow() { return tc_->Timeline()->GetSafeHwnd(); }

  void Mouse(UINT msg, int x, int y, WPARAM keys = 0) {
    SendMessageW(BarWindow(), msg, keys, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
  }
  void Click(int x, int y) {
    Mouse(WM_LBUTTONDOWN, x, y, kLeftButton);
    Mouse(WM_LBUTTONUP, x, y);
  }
  void Drag(int fromX, int toX, int y) {
    Mouse(WM_LBUTTONDOWN, fromX, y, kLeftButton);
    Mouse(WM_MOUSEMOVE, toX, y, kLeftButton);
    Mouse(WM_LBUTTONUP, toX, y);
  }
  void Wheel(int x, int y, int delta) {
    // Screen coordinates: the test frame sits at the screen's origin.
    SendMessageW(BarWindow(), WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<WORD>(delta)) << 16,
                 MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
  }
  // The events fired to the page, parsed.
  std::vector<Json::Value> Events() {
    std::vector<Json::Value> out;
    for (const std::string& text : tc_.TakeEvents()) {
      Json::Value v;
      std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
      if (reader->parse(text.data(), text.data() + text.size(), &v, nullptr)) out.push_back(v);
    }
    return out;
  }
  kyplat::Pixels Render() {
    kyplat::PumpUntilIdle();
    return kyplat::RenderWindowPixels(BarWindow());
  }

  TestControl tc_;
};
