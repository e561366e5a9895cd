/*
 * Sets the module file's version resource, with the product version equal to the file version.
 */
#include "control/module_version.h"

#include "platform/sys/version_info.h"
#include "resources/kyvideo_resources.h"

void DeclareModuleVersionResource(const std::u16string& moduleFileName) {
  VS_FIXEDFILEINFO info;
  info.dwFileVersionMS = kKyVideoFileVersion[0] << 16 | kKyVideoFileVersion[1];
  info.dwFileVersionLS = kKyVideoFileVersion[2] << 16 | kKyVideoFileVersion[3];
  info.dwProductVersionMS = info.dwFileVersionMS;
  info.dwProductVersionLS = info.dwFileVersionLS;
  kyplat::SetVersionResource(moduleFileName, info);
}
