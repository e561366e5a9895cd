/*
 * Resolves a class to the library its InprocServer32 key names, loads it with dlopen into a
 * process-wide map keyed by path, asks its DllGetClassObject for the class object and, for an
 * instance, that factory's CreateInstance. Acquire and Finish bracket each DllGetClassObject call
 * with a count under one recursive mutex; CoFreeUnusedLibraries skips any server whose count is
 * not zero before asking DllCanUnloadNow and closing it. Exceptions thrown by server code are
 * logged and answered with E_UNEXPECTED. After ServeControlsFrom, CreateControlInstance prefers
 * the library of the same file name in that folder, registering it first when the registration
 * names another file.
 */
#include "platform/com/activation.h"

#include <dlfcn.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

#include "platform/com/registry.h"
#include "platform/sys/diag_log.h"
#include "platform/sys/utf16.h"

namespace {

// One entry per loaded path: the dlopen handle and both exports, resolved once at load. A null
// canUnloadNow keeps the library loaded for good.
struct LoadedServer {
  void* handle = nullptr;
  DllGetClassObjectFn getClassObject = nullptr;
  DllCanUnloadNowFn canUnloadNow = nullptr;
  int callsInFlight = 0;  // never unloaded while DllGetClassObject runs
};

// Recursive: a server's static constructors (run by dlopen) may create objects.
std::recursive_mutex g_serversMutex;
std::map<std::string, LoadedServer>& Servers() {
  static auto* servers = new std::map<std::string, LoadedServer>;  // servers stay mapped at exit
  return *servers;
}

// The path is stored even when it is refused as relative, so ControlServerPath can still take its
// file name from it.
HRESULT ServerPath(REFCLSID clsid, std::string* path) {
  std::u16string value;
  const LONG rc = kycom::RegGetString(HKEY_CLASSES_ROOT,
                                      u"CLSID\\" + kycom::GuidToString(clsid) + u"\\InprocServer32",
                                      u"", &value);
  if (rc != ERROR_SUCCESS || value.empty()) return REGDB_E_CLASSNOTREG;
  *path = kyplat::Utf16ToUtf8(value);
  // A relative path would be found through the working directory or the
  // loader's search path: never load such a library for a class.
  if (path->front() != '/') return CO_E_DLLNOTFOUND;
  return S_OK;
}

// Loads (or finds) the server and marks a call in flight.
HRESULT Acquire(const std::string& path, DllGetClassObjectFn* getClassObject) {
  std::lock_guard lock(g_serversMutex);
  auto it = Servers().find(path);
  if (it == Servers().end()) {
    // RTLD_NOW fails the load here when a symbol cannot be resolved, rather than at a later call;
    // RTLD_LOCAL keeps the server's symbols from resolving other libraries' references.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return CO_E_DLLNOTFOUND;
    LoadedServer server;
    server.handle = handle;
    server.getClassObject =
        reinterpret_cast<DllGetClassObjectFn>(dlsym(handle, "DllGetClassObject"));
    server.canUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(dlsym(handle, "DllCanUnloadNow"));
    // A library without DllGetClassObject is closed and not recorded, so each later request loads
    // and rejects it again.
    if (!server.getClassObject) {
      dlclose(handle);
      return CO_E_ERRORINDLL;
    }
    bool inserted = false;
    std::tie(it, inserted) = Servers().emplace(path, server);
    if (!inserted) dlclose(handle);  // loaded meanwhile by a nested call
  }
  // Every successful Acquire must be paired with one Finish, or the server can never be unloaded.
  ++it->second.callsInFlight;
  *getClassObject = it->second.getClassObject;
  return S_OK;
}

// The folder whose libraries serve this process's controls, and who says so.
struct ControlFolder {
  std::mutex mutex;
  std::string folder;  // with its trailing slash; empty: the registration decides
  std::string who;
  std::set<std::string> said;  // libraries of elsewhere, said once each
};
ControlFolder& TheControlFolder() {
  static auto* home = new ControlFolder;  // read by controls made at exit too
  return *home;
}

// Empty when the file is missing or cannot be resolved, which ControlServerPath reads as no such
// library in the folder.
std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// The entry is looked up again by path; it cannot have been erased meanwhile, because
// CoFreeUnusedLibraries skips servers with calls in flight.
void Finish(const std::string& path) {
  std::lock_guard lock(g_serversMutex);
  auto it = Servers().find(path);
  if (it != Servers().end()) --it->second.callsInFlight;
}

// Uses its own dlopen handle, separate from the map; dlopen's reference count keeps a library that
// the map also holds loaded after this dlclose.
HRESULT CallExport(const std::string& path, const char* name) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return CO_E_DLLNOTFOUND;
  auto fn = reinterpret_cast<DllRegisterServerFn>(dlsym(handle, name));
  HRESULT hr = CO_E_ERRORINDLL;
  if (fn) {
    try {
      hr = fn();
    } catch (...) {
      kyplat::LogCaught("com-register");
      hr = E_UNEXPECTED;
    }
  }
  dlclose(handle);
  return hr;
}

// Finish runs whether the call returned or threw. On failure *object is cleared, so a server that
// wrote a pointer and then failed hands nothing back.
HRESULT ClassObjectFrom(const std::string& path, REFCLSID clsid, REFIID riid, void** object) {
  DllGetClassObjectFn getClassObject = nullptr;
  HRESULT hr = Acquire(path, &getClassObject);
  if (FAILED(hr)) return hr;
  try {
    hr = getClassObject(clsid, riid, object);
  } catch (...) {
    kyplat::LogCaught("com-class-object");
    hr = E_UNEXPECTED;  // a server's fault must not reach the caller
  }
  Finish(path);
  if (FAILED(hr)) *object = nullptr;
  return hr;
}

// The factory is released whether CreateInstance succeeded or not.
HRESULT InstanceFrom(const std::string& path, REFCLSID clsid, IUnknown* outer, REFIID riid,
                     void** object) {
  IClassFactory* factory = nullptr;
  HRESULT hr = ClassObjectFrom(path, clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  try {
    hr = factory->CreateInstance(outer, riid, object);
  } catch (...) {
    kyplat::LogCaught("com-create");
    hr = E_UNEXPECTED;
  }
  factory->Release();
  if (FAILED(hr)) *object = nullptr;
  return hr;
}

// The library a control of clsid comes from: the one of the registered
// file's name in the control folder when there is one (registered anew, so
// that the class's other keys, its type library, follow), otherwise the
// registered one, said once.
HRESULT ControlServerPath(REFCLSID clsid, std::string* path) {
  // A class with no registration at all is never served from the folder. Example: registered
  // "/x/ctl.so", folder "/opt/app/": name "ctl.so", beside = realpath("/opt/app/ctl.so"). When
  // that resolves to the registered file, it is used as is; otherwise it is registered first and
  // used only if that succeeds. A relative registration (CO_E_DLLNOTFOUND) can still be served
  // from the folder.
  std::string registered;
  const HRESULT hr = ServerPath(clsid, &registered);
  if (hr == REGDB_E_CLASSNOTREG) return hr;
  ControlFolder& home = TheControlFolder();
  // The folder's mutex stays held across RegisterServerLibrary, which loads beside and runs its
  // DllRegisterServer.
  std::lock_guard lock(home.mutex);
  if (home.folder.empty()) {
    *path = registered;
    return hr;
  }
  const std::string name = registered.substr(registered.find_last_of('/') + 1);
  const std::string beside = RealPath(home.folder + name);
  if (!beside.empty()) {
    // Loaded from here even when another process registers its own between
    // this registration and the load.
    if (beside == registered || beside == RealPath(registered) ||
        SUCCEEDED(kycom::RegisterServerLibrary(beside))) {
      *path = beside;
      return S_OK;
    }
    // The said set is keyed by the registered path, so each such path gets at most one message
    // from either branch.
    if (home.said.insert(registered).second) {
      std::fprintf(stderr, "%s: cannot register %s; the control comes from %s\n", home.who.c_str(),
                   beside.c_str(), registered.c_str());
    }
  } else if (SUCCEEDED(hr) && home.said.insert(registered).second) {
    std::fprintf(stderr, "%s: the control comes from %s: there is no %s in %s\n", home.who.c_str(),
                 registered.c_str(), name.c_str(), home.folder.c_str());
  }
  *path = registered;
  return hr;
}

}  // namespace

HRESULT CoInitialize(void*) { return S_OK; }
HRESULT CoInitializeEx(void*, DWORD) { return S_OK; }
void CoUninitialize() {}

// *clsid is GUID_NULL on every failure. A backslash would turn the name into a path to deeper
// keys, so it is refused.
HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = GUID_NULL;
  if (!progId || !*progId) return CO_E_CLASSSTRING;
  const std::u16string name(progId);
  if (name.find(u'\\') != std::u16string::npos) return CO_E_CLASSSTRING;
  std::u16string text;
  if (kycom::RegGetString(HKEY_CLASSES_ROOT, name + u"\\CLSID", u"", &text) != ERROR_SUCCESS) {
    return CO_E_CLASSSTRING;
  }
  return kycom::GuidFromString(text, clsid) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // Only the in-process bit is tested, so CLSCTX_ALL and CLSCTX_SERVER reach the library; the
  // other bits are ignored.
  if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  std::string path;
  const HRESULT hr = ServerPath(clsid, &path);
  return FAILED(hr) ? hr : ClassObjectFrom(path, clsid, riid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid,
                         void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  std::string path;
  const HRESULT hr = ServerPath(clsid, &path);
  return FAILED(hr) ? hr : InstanceFrom(path, clsid, outer, riid, object);
}

// erase returns the next iterator, so the loop survives removal. A DllCanUnloadNow that throws
// counts as S_FALSE: the library stays.
void CoFreeUnusedLibraries() {
  std::lock_guard lock(g_serversMutex);
  for (auto it = Servers().begin(); it != Servers().end();) {
    LoadedServer& server = it->second;
    HRESULT answer = S_FALSE;
    if (server.callsInFlight == 0 && server.canUnloadNow) {
      try {
        answer = server.canUnloadNow();
      } catch (...) {
        kyplat::LogCaught("com-unload");
        answer = S_FALSE;
      }
    }
    if (answer == S_OK) {
      dlclose(server.handle);
      it = Servers().erase(it);
    } else {
      ++it;
    }
  }
}

namespace kycom {

// Any ProgID failure, including CO_E_CLASSSTRING, is answered as REGDB_E_CLASSNOTREG.
HRESULT CoCreateInstanceByProgId(std::u16string_view progId, IUnknown* outer, DWORD context,
                                 REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  const std::u16string name(progId);
  CLSID clsid;
  if (FAILED(CLSIDFromProgID(name.c_str(), &clsid))) return REGDB_E_CLASSNOTREG;
  return CoCreateInstance(clsid, outer, context, riid, object);
}

// "/opt/app" becomes "/opt/app/"; an empty folder stays empty and hands the choice back to the
// registration. Each call replaces the folder and who; the set of paths already said is kept.
void ServeControlsFrom(const std::string& folder, const std::string& who) {
  ControlFolder& home = TheControlFolder();
  std::lock_guard lock(home.mutex);
  home.folder = folder.empty() || folder.back() == '/' ? folder : folder + '/';
  home.who = who;
}

// No outer object and no context check: every control is created unaggregated and in process.
HRESULT CreateControlInstance(REFCLSID clsid, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  std::string path;
  const HRESULT hr = ControlServerPath(clsid, &path);
  return FAILED(hr) ? hr : InstanceFrom(path, clsid, nullptr, riid, object);
}

HRESULT RegisterServerLibrary(const std::string& path) {
  return CallExport(path, "DllRegisterServer");
}
HRESULT UnregisterServerLibrary(const std::string& path) {
  return CallExport(path, "DllUnregisterServer");
}

std::size_t LoadedServerCount() {
  std::lock_guard lock(g_serversMutex);
  return Servers().size();
}

}  // namespace kycom
