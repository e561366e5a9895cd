// A control on the test thread with the simulated device and player started,
// streams paced by the test, and helpers to create the grid and send it
// live-preview requests.
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <string>
#include <vector>

#include "base/device_connection_table.h"
#include "control/ky_video_ctrl.h"
#include "platform/daded/DaDedTestControl.h"
#include "platform/vavedi/VaVediTestControl.h"
#include "platform/win/input.h"
#include "tests/support/logged_in_control_test.h"
#include "video/preview_dlg.h"
#include "video/split_layout.h"

// A person's mouse at a point of the screen, handled before the next step.
inline void InjectMouse(kyplat::InputAction action, POINT screen) {
  kyplat::InputEvent event;
  event.action = action;
  event.point = screen;
  kyplat::InjectInput(event);
  kyplat::PumpUntilIdle();
}

// A window's rectangle in its parent's client coordinates.
inline RECT WindowRect(const CWnd& wnd) {
  RECT r;
  GetWindowRect(wnd.GetSafeHwnd(), &r);
  return r;
}

// The control logs in when a test calls Login().
class PreviewGridTest : public LoggedInControlTest {
 protected:
  PreviewGridTest() : LoggedInControlTest({.player = true, .streamPacing = true, .login = false}) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LoggedInControlTest::SetUp());
    control = std::make_unique<TestControl>(width, height);
  }

  // MainType 62 with the given "Preview" style, then MainType 32 shows it.
  void CreateGrid(const std::string& style = "{}") {
    ASSERT_EQ(
        Send(R"({"MainType":62,"SubType":69,"Data":{"Playback":{},"Preview":)" + style + "}}"),
        "0");
    ASSERT_EQ(Send(R"({"MainType":32,"SubType":1})"), "0");
    kyplat::PumpUntilIdle();
  }

  std::string Send(const std::string& request) { return control->Send(request); }
  std::string Preview(int subType, const std::string& data = "{}") {
    return Send("{\"MainType\":5,\"SubType\":" + std::to_string(subType) + ",\"Data\":" + data +
                "}");
  }
  std::string Open(int deviceId, const std::string& channels) {
    return Preview(6, "{\"ID\":" + std::to_string(deviceId) + ",\"chnArr\":" + channels + "}");
  }

  CPreViewDlg& Grid() { return *(*control)->PreviewDlg(); }
  HWND GridWindow() { return Grid().GetSafeHwnd(); }

  // The slots the split layout gives for the grid's current layout.
  std::vector<RECT> ExpectedSlots(int padding, int gap, int sixChannelFlag = 0) {
    RECT client;
    GetClientRect(GridWindow(), &client);
    const RECT area{client.left + padding, client.top + padding, client.right - padding,
                    client.bottom - padding};
    std::vector<RECT> slots(kMaxPanesPerPage);
    slots.resize(static_cast<size_t>(ComputeSplitLayout(
        slots, Grid().LayoutKind(), area, Grid().PanesPerPage(), gap, sixChannelFlag)));
    return slots;
  }
  // Steps every open stream of the grid's first panes and waits until each
  // player drew the frames.
  void StepFrames(std::initializer_list<size_t> panes, int frames) {
    // Pending paints first: a render child paints its background when it
    // repaints, so the cards must come after that.
    kyplat::PumpUntilIdle();
    for (size_t i : panes) {
      CBasicVideoDlg* pane = Grid().PaneAt(i);
      ASSERT_TRUE(pane && pane->HasStream()) << i;
      ASSERT_EQ(DaDedTestStepStreams(pane->PreviewHandle(), frames), 1);
      ASSERT_EQ(DaDedTestWaitIdle(pane->PreviewHandle(), kWaitMs), 1);
      ASSERT_EQ(
          VaVediTestWaitFramesDone(pane->PlayInstance(), static_cast<uint64_t>(frames), kWaitMs),
          1);
    }
    kyplat::PumpUntilIdle();
  }

  int width = 1280;
  int height = 720;
};

inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& os, const RECT& r) {
  return os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}
