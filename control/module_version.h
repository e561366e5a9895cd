// The module's version resource.
#pragma once

#include <string>

// Declares the file version of resources/kyvideo_resources.h as the version
// resource of the module file (g_moduleDir + g_moduleFileName at load).
void DeclareModuleVersionResource(const std::u16string& moduleFileName);
