// A pane under a parent window that records what the pane posts to it, its
// pane events included (the parent is also the pane's event window).
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/win/cwnd.h"
#include "tests/support/logged_in_control_test.h"
#include "video/basic_video_dlg.h"

struct Posted {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  std::string event;  // the text of a pane event (WM_WEB_EVENT)
};

class RecordingParent : public CWnd {
 public:
  std::vector<Posted> posted;
  // The pane events only, parsed.
  std::vector<Json::Value> Events() const;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

class PaneMouse : public LoggedInControlTest {
 protected:
  PaneMouse() : LoggedInControlTest({.player = true, .streamPacing = true}) {}
  void SetUp() override;
  void TearDown() override;
  CBasicVideoDlg& MakePane(uint8_t channel);
  // Starts live video and waits for the first decoded picture.
  void StartWithPicture(CBasicVideoDlg& pane, int playType = 0);
  void Mouse(CBasicVideoDlg& pane, UINT msg, int x, int y, WPARAM keys = 0);
  std::vector<Posted> Take();
  // Pumps, then the pane events that arrived, parsed; the rest is dropped.
  std::vector<Json::Value> TakeEvents();

  std::unique_ptr<RecordingParent> parent;
  std::vector<std::unique_ptr<CBasicVideoDlg>> panes;
};
