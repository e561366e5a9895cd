// Mouse and keyboard input of the page, on its way into the window layer as
// input to a control's windows.
#pragma once

#include <string>

#include "platform/win/win32.h"

namespace kywebext {

// One mouse event of the page on a control's box: x and y in the box's
// pixels (the control's site window's client area).
struct PageMouse {
  std::string type;  // "mousedown", "mouseup", "mousemove", "dblclick", "contextmenu", "wheel"
  int x = 0;
  int y = 0;
  int button = 0;   // the DOM button that changed: 0 left, 1 middle, 2 right
  int buttons = 0;  // DOM bit set of the buttons held: 1 left, 2 right, 4 middle
  int keys = 0;     // 1 shift, 2 control, 4 alt
  int wheelDelta = 0;
};

// The one place where page input enters the window layer.
void DeliverMouse(HWND site, const PageMouse& mouse);
// A key of the browser's thread, seen by the thread's keyboard hooks as
// Windows shows every key of a thread to them.
void DeliverKey(UINT virtualKey, bool down);

}  // namespace kywebext
