// Creating objects of registered in-process servers.
//
// CoCreateInstance reads HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32, loads
// that shared library (once per path; it stays loaded until
// CoFreeUnusedLibraries finds it idle), asks its DllGetClassObject for the
// class factory and creates the object. There are no out-of-process servers:
// a request for a local or remote server alone answers REGDB_E_CLASSNOTREG.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/com/com.h"

// A server exports these four (extern "C", default visibility), e.g.
//   KYCOM_EXPORT HRESULT DllCanUnloadNow() { ... }
#define KYCOM_EXPORT extern "C" __attribute__((visibility("default")))
using DllGetClassObjectFn = HRESULT (*)(const CLSID& rclsid, const IID& riid, void** object);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
constexpr DWORD CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
constexpr DWORD CLSCTX_ALL = CLSCTX_SERVER | CLSCTX_INPROC_HANDLER;

constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

// Apartments are not modelled: both succeed and do nothing.
HRESULT CoInitialize(void* reserved);
HRESULT CoInitializeEx(void* reserved, DWORD flags);
void CoUninitialize();

// CO_E_CLASSSTRING when the ProgID is not registered or names no valid CLSID.
HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* serverInfo, REFIID riid,
                         void** object);
// REGDB_E_CLASSNOTREG when the class is not registered; CO_E_DLLNOTFOUND when
// its library cannot be loaded (or its path is not absolute); CO_E_ERRORINDLL
// when the library lacks DllGetClassObject.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid,
                         void** object);
// Unloads every loaded server whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();

namespace kycom {

// As CoCreateInstance, by ProgID; an unregistered ProgID answers REGDB_E_CLASSNOTREG.
HRESULT CoCreateInstanceByProgId(std::u16string_view progId, IUnknown* outer, DWORD context,
                                 REFIID riid, void** object);

// What regsvr32 does: loads the library at path and calls its DllRegisterServer
// or DllUnregisterServer. CO_E_DLLNOTFOUND / CO_E_ERRORINDLL as above.
HRESULT RegisterServerLibrary(const std::string& path);
HRESULT UnregisterServerLibrary(const std::string& path);

// Controls of this process come from the libraries of folder, the program's
// own: the class registration is per user, and another build or checkout may
// have registered its library for the class. CreateControlInstance then
// takes the library of the registered file's name in folder, registering it
// first (its type library follows) when the registration names another
// file. A control that comes from elsewhere all the same (folder holds no
// such library, or it cannot register) is said once on standard error,
// after who, with the file it comes from.
void ServeControlsFrom(const std::string& folder, const std::string& who);
// As CoCreateInstance of an in-process server, from the library above (the
// registered one when no folder was given).
HRESULT CreateControlInstance(REFCLSID clsid, REFIID riid, void** object);

// Servers loaded by CoCreateInstance and not yet unloaded.
std::size_t LoadedServerCount();

}  // namespace kycom
