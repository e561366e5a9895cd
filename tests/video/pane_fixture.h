// A logged-in control on the test thread with the simulated device and
// player, streams paced by the test, and panes made as the grid makes them.
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/device_connection_table.h"
#include "base/globals.h"
#include "platform/daded/DaDedTestControl.h"
#include "platform/gdi/wingdi.h"
#include "platform/sys/drives.h"
#include "platform/vavedi/VaVediTestControl.h"
#include "tests/support/logged_in_control_test.h"
#include "tests/support/temp_drives.h"
#include "video/basic_video_dlg.h"
#include "video/png_resource.h"

class PaneTest : public LoggedInControlTest {
 protected:
  PaneTest() : LoggedInControlTest({.player = true, .streamPacing = true}) {}

  void SetUp() override {
    SetPngResourceFolder(std::string(KY_SOURCE_DIR) + "/resources/png/");
    ASSERT_NO_FATAL_FAILURE(LoggedInControlTest::SetUp());
  }
  void TearDown() override {
    panes.clear();
    LoggedInControlTest::TearDown();
    g_recordPath.clear();
    g_capturePath.clear();
    g_recFileType = 0;
    g_capFileType = 0;
  }

  // Border 1 in the grid's colours; the window is shown so that it paints.
  CBasicVideoDlg& MakePane(uint8_t mode, uint8_t channel, int width = 320, int height = 240) {
    panes.push_back(std::make_unique<CBasicVideoDlg>());
    CBasicVideoDlg& pane = *panes.back();
    PaneLook look;
    look.borderWidth = 1;
    look.borderColour = 0xFF00A000;
    look.selectionColour = 0xFFFF0000;
    look.videoColour = 0xFF00A000;
    pane.SetLook(look);
    pane.CreatePane((*control)->GetSafeHwnd(), mode, (*control)->EventWindow(), channel);
    pane.MoveWindow(RECT{0, 0, width, height}, TRUE);
    pane.ShowWindow(SW_SHOW);
    kyplat::PumpUntilIdle();
    return pane;
  }

  // Steps the pane's stream and waits until its player drew the frames.
  void StepFrames(CBasicVideoDlg& pane, int frames) {
    ASSERT_TRUE(pane.HasStream());
    VaVediTestInstanceInfo info{};
    ASSERT_EQ(VaVediTestGetInstanceInfo(pane.PlayInstance(), &info), 1);
    ASSERT_EQ(DaDedTestStepStreams(pane.PreviewHandle(), frames), 1);
    ASSERT_EQ(DaDedTestWaitIdle(pane.PreviewHandle(), kWaitMs), 1);
    ASSERT_EQ(
        VaVediTestWaitFramesDone(
            pane.PlayInstance(),
            info.framesRendered + info.framesDropped + static_cast<uint64_t>(frames), kWaitMs),
        1);
  }

  // Events of SubType 50002 as (channel, record) pairs.
  std::vector<std::pair<int, int>> RecordEvents() {
    std::vector<std::pair<int, int>> out;
    for (const std::string& text : control->TakeEvents()) {
      Json::Value event;
      if (!Json::Reader().parse(text, event) || event["SubType"].asInt() != 50002) continue;
      EXPECT_EQ(event["MainType"].asInt(), 1);
      out.emplace_back(event["Data"]["Channel"].asInt(), event["Data"]["Record"].asInt());
    }
    return out;
  }

  TempDrives drives;  // C: and D:
  std::vector<std::unique_ptr<CBasicVideoDlg>> panes;
};
