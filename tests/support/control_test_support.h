// A control with a window on the test thread, under the manual clock, whose
// fired events are collected.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "control/ky_video_ctrl.h"

class TestControl {
 public:
  explicit TestControl(int width = 1280, int height = 720);
  ~TestControl();

  std::string Send(const std::string& request);  // "<null>" for a null reply
  std::vector<std::string> TakeEvents();         // pumps first
  CKyVideoCtrl& operator*() { return *control; }
  CKyVideoCtrl* operator->() { return control.get(); }

  std::unique_ptr<CKyVideoCtrl> control;
  HWND frame = nullptr;
  std::vector<std::string> events;
};
