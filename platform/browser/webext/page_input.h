// The person's mouse on a control's window of the display and the keys of
// the page, on their way into the window layer as a person's input to the
// control's windows, and the cursor the display shows for the layer's.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/input.h"

namespace kywebext {

// One mouse event on a control's box: x and y in the box's pixels, the box
// showing the window `shown` (the control's site window, or its full screen
// view) from its client origin, one to one.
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

// The display stamps its events with milliseconds of a clock of its own
// (wrapping as GetTickCount's does). The least delay seen between an event's
// stamp and its arrival maps one clock onto the other: events keep their
// spacing, however late they are handled, and none lies ahead of `now`.
class DisplayClock {
 public:
  DWORD TickOf(std::uint32_t displayTime, DWORD now);

 private:
  bool m_known = false;
  DWORD m_offset = 0;  // now - displayTime of the least delayed event
};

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

// The display's cursor that shows the layer's: a shape of the X cursor font
// and its name there ("left_ptr" for the arrow and for a shape that has no
// near one), or no glyph (kHiddenCursor, "none") where the layer hides it.
struct CursorShape {
  unsigned glyph = 0;
  const char* name = "";
  bool operator==(const CursorShape& other) const { return glyph == other.glyph; }
  bool operator!=(const CursorShape& other) const { return glyph != other.glyph; }
};
constexpr unsigned kHiddenCursor = ~0u;
CursorShape CursorShapeOf(HCURSOR cursor);

}  // namespace kywebext
