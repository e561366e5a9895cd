// The Esc keyboard hook. Controls on one thread share one hook, counted, so
// Esc fires once per control and no hook outlives its last control.
#pragma once

#include "platform/win/win32.h"

void AcquireKeyboardHook();
void ReleaseKeyboardHook();
LRESULT KeyboardHookProc(int code, WPARAM wParam, LPARAM lParam);
