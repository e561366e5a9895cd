// What a control's parts see of the control: its window, parent of the
// dialogs and editors it creates, and the window its events go to. The
// control implements it; nothing below the control sees the control itself.
#pragma once

#include "base/event_path.h"
#include "platform/win/win32.h"

class ControlHost : public virtual EventTarget {
 public:
  // Null until the host has given the control its window.
  virtual HWND ControlWindow() const = 0;

 protected:
  ~ControlHost() = default;
};
