// The browser's document mode for this program: a DWORD named after the
// executable under the browser's per-program emulation key, chosen from the
// installed browser's major version.
#pragma once

#include <string>

#include "platform/browser/browser_install.h"
#include "platform/win/win32.h"

// 8 -> 8888, 9 -> 9999, 10 -> 10001, 11 -> 11001; 0 for any other version.
DWORD BrowserEmulationValue(DWORD majorVersion);

// Writes the value for exeName under HKEY_LOCAL_MACHINE when the browser's
// version can be read and is known and the emulation key exists; every
// failure leaves the registry unchanged, silently.
void SetBrowserEmulation(const std::u16string& exeName);
