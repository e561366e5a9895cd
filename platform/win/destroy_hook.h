// Tells other layers at once that a window is gone, so what they keep per
// window (the drawing layer's image) is freed with it.
#pragma once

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

}  // namespace kyplat
