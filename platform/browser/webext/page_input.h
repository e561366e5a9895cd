// Mouse and keyboard input of the page, on its way into the window layer as
// a person's input to a control's windows, and what the page shows of the
// layer's answer: the cursor and whether a window holds the mouse.
#pragma once

#include <string>

#include "platform/win/input.h"

namespace kywebext {

// One mouse event of the page on a control's box: x and y in the box's
// pixels, the box showing the window `shown` (the control's site window, or
// its full screen view) from its client origin, one to one.
struct PageMouse {
  std::string type;  // "mousedown", "mouseup", "mousemove", "wheel"
  int x = 0;
  int y = 0;
  int button = 0;      // the DOM button that changed: 0 left, 1 middle, 2 right
  int wheelDelta = 0;  // 120 a notch, positive away from the user
  DWORD time = 0;      // when it happened, on GetTickCount's clock; 0 for now
};

// The time on GetTickCount's clock of an event that happened `ageMs` ago
// (no time in the future).
DWORD TimeOfAge(int ageMs);

// The screen point of the window layer that a point of the box stands for.
POINT BoxToScreen(HWND shown, int x, int y);
// Injects the event as the layer's input (kyplat::InjectInput) at the box's
// point and time; the layer makes double clicks of quick presses itself.
// The box's window goes on top of the other top-level windows first, since
// every control's box starts at the same place of the layer's screen. False
// for events that carry no input of the layer (the middle button, other
// types).
bool DeliverMouse(HWND shown, const PageMouse& mouse);
// A key of the browser's thread: the thread's keyboard hooks see it first,
// then the keyboard focus of the thread, if a window has it.
void DeliverKey(UINT virtualKey, bool down);

// The CSS cursor that shows the layer's cursor ("default" for the arrow and
// for a shape that has no near one).
const char* CssCursor(HCURSOR cursor);
// Whether a window of the tree that `shown` belongs to holds the capture of
// the calling thread: then the page hands it the mouse wherever it goes.
bool HoldsCapture(HWND shown);

}  // namespace kywebext
