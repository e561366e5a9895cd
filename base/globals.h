// Process-wide state of the module, created empty at load. Changed only on
// the page's thread; other threads only read it.
#pragma once

#include <cstdint>
#include <string>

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
