/*
 * Defines the process-wide globals with their starting values: the paths start empty, and the
 * registry counter starts at 0.
 */
#include "control/globals.h"

std::u16string g_moduleFileName;
std::u16string g_moduleDir;
std::u16string g_clientName;
std::u16string g_recordPath;
std::u16string g_capturePath;
std::u16string g_downloadPath;
int32_t g_recFileType = 1;
int32_t g_switchTime = 10;
int32_t g_playbackRatio = 0;
int32_t g_capFileType = 0;

std::map<uint32_t, CKyVideoCtrl*> g_controlRegistry;
uint32_t g_controlRegistryCounter = 0;
HHOOK g_keyboardHook = nullptr;
