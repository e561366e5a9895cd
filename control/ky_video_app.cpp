#include "control/ky_video_app.h"

#include <dlfcn.h>

#include "base/device_connection_table.h"
#include "base/globals.h"
#include "base/json_text.h"
#include "base/password_crypto.h"
#include "control/crash_dump.h"
#include "control/module_version.h"
#include "platform/daded/DaDed.h"
#include "platform/sys/drives.h"
#include "platform/sys/settings_writer.h"
#include "platform/vavedi/VaVedi.h"

CKyVideoApp theApp;

namespace {

// The full path of the file this code was loaded from.
std::string ThisModulePath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&CKyVideoApp::SetModulePath), &info) == 0 || !info.dli_fname) {
    return {};
  }
  char resolved[4096];
  if (realpath(info.dli_fname, resolved)) return resolved;
  return info.dli_fname;
}

}  // namespace

void CKyVideoApp::SetModulePath(const std::string& fullPathUtf8) {
  size_t slash = fullPathUtf8.find_last_of('/');
  std::string dir =
      slash == std::string::npos ? std::string("./") : fullPathUtf8.substr(0, slash + 1);
  std::string file = slash == std::string::npos ? fullPathUtf8 : fullPathUtf8.substr(slash + 1);
  std::string base = file.substr(0, file.find_last_of('.'));
  g_moduleDir = Utf8ToWString(dir);
  g_moduleFileName = Utf8ToWString(base + ".OCX");
}

bool CKyVideoApp::InitInstance() {
  SetModulePath(ThisModulePath());
  DeclareModuleVersionResource(g_moduleDir + g_moduleFileName);
  const std::string dirUtf8 = kyplat::OwnFilePath(g_moduleDir);
  InstallCrashDumpHandler(dirUtf8);
  // The two libraries beside the module are found through the module's
  // run path ($ORIGIN), the counterpart of adding its folder to the search path.
  if (VaVediInitPlayLib(0, 0, dirUtf8.c_str()) != 0) return false;
  if (DaDedInit() == 0) return false;  // DaDed is never started without VaVedi
  DaDedSetEncription(1);
  AesInitTables();
  return true;
}

void CKyVideoApp::ExitInstance() {
  // Connections still open are stopped while DaDed can still stop them.
  DestroyDeviceConnectionTable();
  VaVediDeinitPlayLib();
  DaDedRelease();
  // A settings save asked for right before the end still reaches the disk.
  kyplat::EndSettingsWriter();
}
