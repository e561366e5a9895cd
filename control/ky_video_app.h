// The module object: what exists once per loaded module. Starts the two
// device libraries when the module is loaded and stops them when it goes.
#pragma once

#include <string>

class CKyVideoApp {
 public:
  // Module load: records the module's name and folder, installs the crash
  // dump, starts VaVedi and then DaDed. Returns true when both started; the
  // module stays usable either way.
  bool InitInstance();
  // Module unload: stops both libraries, also after a failed start.
  void ExitInstance();

  // Sets g_moduleFileName and g_moduleDir from the module file's full path.
  static void SetModulePath(const std::string& fullPathUtf8);
};

extern CKyVideoApp theApp;
