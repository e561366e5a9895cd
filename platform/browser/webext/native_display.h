// The web process's own connection to the display that Tessera shows its
// pages on (X11): windows of ours inside Tessera's window, their cursors and
// small pictures, and the person's mouse on them. Main thread only; its
// events are read from the main loop, each handed to the window it happened
// on. Errors of the display (a window that Tessera closed meanwhile) cost
// the request that made them, nothing else.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/browser/webext/display_connection.h"
#include "platform/browser/webext/page_input.h"
#include "platform/gdi/wingdi.h"

namespace kywebext {

// The person's mouse on a window of ours: x and y in its pixels (beyond it
// while a press that began there lasts, or while a grab holds the mouse for
// it), the display's buttons (1 left, 2 middle, 3 right, 4 and 5 the wheel
// away from and towards the user), when it happened on GetTickCount's clock.
struct NativePointer {
  enum class Kind { kMove, kPress, kRelease };
  Kind kind = Kind::kMove;
  int x = 0;
  int y = 0;
  unsigned button = 0;
  DWORD time = 0;
};
using PointerHandler = std::function<void(const NativePointer&)>;

// Opens the connection to the display of that name once; later calls answer
// whether it is open. afterEvents runs after each batch of events was handed
// out.
bool ConnectDisplay(const std::string& name, std::function<void()> afterEvents);
bool DisplayConnected();

// A window of ours over `rect` of parent (in parent's pixels), hidden until
// placed, named `role` for whoever looks at the display's windows; onPointer
// (may be empty) hears the mouse on it. Another connection may draw into it
// as soon as this answers. It has no background: a part that comes into
// sight (the window grew or moved) keeps what the display showed there until
// its picture is put, never a flash of black. 0 without a display.
NativeWindow CreateNativeWindow(NativeWindow parent, const RECT& rect, const char* role,
                                PointerHandler onPointer);
// Destroys the window and its children.
void DestroyNativeWindow(NativeWindow window);
// Moves and sizes the window in its parent's pixels and shows or hides it
// (an empty rectangle hides it).
void PlaceNativeWindow(NativeWindow window, const RECT& rect, bool shown);
void RaiseNativeWindow(NativeWindow window);
// The cursor the display shows over the window.
void SetNativeCursor(NativeWindow window, const CursorShape& shape);
// Puts rows [top, bottom) of the picture at the same rows of the window.
void PutPixelRows(NativeWindow window, const kyplat::Pixels& pixels, int top, int bottom);
// Every press, release and move of the mouse goes to the window, in its
// pixels, until ReleasePointerGrab; false when another program holds it.
bool GrabPointerFor(NativeWindow window);
void ReleasePointerGrab();
// Waits until the display has done what was asked of it so far.
void SyncDisplay();
// The children of a window of the display, bottom to top.
std::vector<NativeWindow> NativeChildren(NativeWindow parent);
// Where a window of the display lies in its parent's pixels, and whether it
// shows (it and its ancestors are mapped); false for a window that is gone.
bool NativePlaceOf(NativeWindow window, RECT* rect, bool* viewable);
// The parts of a window of the display that show, in its own pixels (the
// whole window when it has no shape of its own); false for a window that is
// gone.
bool NativeShapeOf(NativeWindow window, std::vector<RECT>* rects);
// The next release of that button goes nowhere (its press did what it had
// to, as a press that dismissed a menu).
void IgnoreNextRelease(unsigned button);

}  // namespace kywebext
