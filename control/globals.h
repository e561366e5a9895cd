// Process-wide state of the module, created empty at load. Changed only on
// the page's thread; other threads only read it.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/win/win32.h"

class CKyVideoCtrl;

extern std::u16string g_moduleFileName;  // base name + ".OCX"
extern std::u16string g_moduleDir;       // module folder with its trailing separator
extern std::u16string g_clientName;
extern std::u16string g_recordPath;
extern std::u16string g_capturePath;
extern std::u16string g_downloadPath;
extern int32_t g_recFileType;
extern int32_t g_switchTime;
extern int32_t g_playbackRatio;
extern int32_t g_capFileType;

// Live controls by their never-reused registry number.
extern std::map<uint32_t, CKyVideoCtrl*> g_controlRegistry;
extern uint32_t g_controlRegistryCounter;
// The keyboard hook of the newest control's thread (kept for the module's
// bookkeeping; each thread's shared hook is counted in keyboard_hook.cpp).
extern HHOOK g_keyboardHook;
