#include "base/globals.h"

// Constant-initialised, so that nothing run at load can find them unset;
// clang (the fuzz build) cannot constant-initialise libstdc++ 12's strings.
#if !defined(__clang__)
#define KY_CONSTINIT_STRING constinit
#else
#define KY_CONSTINIT_STRING
#endif

KY_CONSTINIT_STRING std::u16string g_moduleFileName;
KY_CONSTINIT_STRING std::u16string g_moduleDir;
KY_CONSTINIT_STRING std::u16string g_clientName;
KY_CONSTINIT_STRING std::u16string g_recordPath;
KY_CONSTINIT_STRING std::u16string g_capturePath;
KY_CONSTINIT_STRING std::u16string g_downloadPath;
constinit int32_t g_recFileType = 1;
constinit int32_t g_switchTime = 10;
constinit int32_t g_playbackRatio = 0;
constinit int32_t g_capFileType = 0;
