// The registry of live controls and the Esc keyboard hook. Controls on one
// thread share one hook, counted, so Esc fires once per control and no hook
// outlives its last control. Page thread only.
#pragma once

#include <cstdint>
#include <map>

#include "platform/win/win32.h"

class CKyVideoCtrl;

// Live controls by their never-reused registry number.
extern std::map<uint32_t, CKyVideoCtrl*> g_controlRegistry;
extern uint32_t g_controlRegistryCounter;
// The keyboard hook of the newest control's thread (kept for the module's
// bookkeeping; each thread's shared hook is counted in keyboard_hook.cpp).
extern HHOOK g_keyboardHook;

void AcquireKeyboardHook();
void ReleaseKeyboardHook();
LRESULT KeyboardHookProc(int code, WPARAM wParam, LPARAM lParam);
