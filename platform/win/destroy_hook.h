// Tells other layers at once that a window is gone, so what they keep per
// window (the drawing layer's image) is freed with it, that a shown window
// left a part of its tree, so that nothing of it stays there, and that a
// window waits to paint no longer.
#pragma once

#include "platform/win/region.h"
#include "platform/win/win32.h"

namespace kyplat {

// Called once for each window taken out of the window table (DestroyWindow,
// children included, or the end of its owner thread), after the window is
// gone (IsWindow answers FALSE), on the thread that removed it and without
// the window layer's lock held: a hook may call into the layer.
using WindowDestroyHook = void (*)(HWND hwnd);

// Registers a hook for every later removal. Hooks stay for the process's
// life (layers are never unloaded); registering one twice calls it twice.
void AddWindowDestroyHook(WindowDestroyHook hook);

// Called when a shown window leaves what it showed of its tree (hidden,
// moved, sized, destroyed, given another parent): `part` is that, in the
// client pixels of the tree's top-level window `root`, less what the window
// still covers and what windows above it show there; `parent` is the
// window's parent, whose part of the tree it was. On the thread that made
// the change, without the window layer's lock, after the change and before
// that thread paints the windows it uncovered.
using WindowLeaveHook = void (*)(HWND parent, HWND root, const Region& part);
void AddWindowLeaveHook(WindowLeaveHook hook);

// Called when a window that waited to paint is valid again (ValidateRect,
// also through BeginPaint and DefWindowProc's WM_PAINT), on the thread that
// made it valid, without the window layer's lock.
using WindowValidHook = void (*)(HWND hwnd);
void AddWindowValidHook(WindowValidHook hook);

}  // namespace kyplat
