#include "base/globals.h"

constinit std::u16string g_moduleFileName;
constinit std::u16string g_moduleDir;
constinit std::u16string g_clientName;
constinit std::u16string g_recordPath;
constinit std::u16string g_capturePath;
constinit std::u16string g_downloadPath;
constinit int32_t g_recFileType = 1;
constinit int32_t g_switchTime = 10;
constinit int32_t g_playbackRatio = 0;
constinit int32_t g_capFileType = 0;
