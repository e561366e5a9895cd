// Class and type-library registration for a server's DllRegisterServer and
// DllUnregisterServer, written to HKEY_CLASSES_ROOT:
//
//   CLSID\{clsid}                      (default) type name
//     ProgID                           (default) ProgID
//     InprocServer32                   (default) server path, ThreadingModel "Apartment"
//     MiscStatus, MiscStatus\1         (default) misc status as decimal text
//     TypeLib                          (default) {libid}
//     Version                          (default) "1.0"
//     Control                          marker key
//     ToolboxBitmap32                  (default) "<server path>, <bitmap id>"
//   <ProgID>                           (default) type name; CLSID (default) {clsid}
//   TypeLib\{libid}\1.0                (default) library name, HelpFile, FLAGS "0", HELPDIR,
//                                      0\linux (default) server path
//   Interface\{iid}                    (default) interface name; TypeLib (default) {libid},
//                                      Version "1.0"; Members\<name> (default) DWORD DISPID,
//                                      one key per member (what a container reads of an
//                                      event interface to bind its events by name)
#pragma once

#include <string>
#include <vector>

#include "platform/com/com.h"

namespace kycom {

struct ControlClassInfo {
  CLSID clsid;
  std::u16string progId;
  std::u16string typeName;
  std::u16string serverPath;  // absolute; see ModuleFilePath
  DWORD miscStatus = 0;
  GUID libId;
  WORD typeLibMajor = 1;
  WORD typeLibMinor = 0;
  int toolboxBitmapId = 1;
};

struct PropertyPageClassInfo {
  CLSID clsid;
  std::u16string progId;  // may be empty: then no ProgID is registered
  std::u16string typeName;
  std::u16string serverPath;
};

struct TypeLibMember {
  std::u16string name;
  DISPID dispId = 0;
};

struct TypeLibInterface {
  std::u16string name;
  IID iid;
  std::vector<TypeLibMember> members;
};

struct TypeLibInfo {
  GUID libId;
  std::u16string name;
  WORD major = 1;
  WORD minor = 0;
  std::u16string helpFile;    // file name only; HELPDIR holds the server's folder
  std::u16string serverPath;  // the module that carries the description
  std::vector<TypeLibInterface> dispatchInterfaces;
};

// Each answers S_OK, or SELFREG_E_CLASS / SELFREG_E_TYPELIB after removing
// what it had written.
HRESULT RegisterControlClass(const ControlClassInfo& info);
HRESULT RegisterPropertyPageClass(const PropertyPageClassInfo& info);
// Removes CLSID\{clsid} and, when it names this class, the ProgID key. Keys
// already gone are fine.
HRESULT UnregisterClass(const CLSID& clsid, const std::u16string& progId);
HRESULT RegisterTypeLibrary(const TypeLibInfo& info);
// Removes this version and the interfaces; the library key goes with its last version.
HRESULT UnregisterTypeLibrary(const TypeLibInfo& info);

// "CLSID\{clsid}", a class's key under HKEY_CLASSES_ROOT.
std::u16string ClassKey(const CLSID& clsid);

// "major.minor" as the registry writes type-library versions (hexadecimal parts).
std::u16string TypeLibVersionText(WORD major, WORD minor);

// The absolute path of the shared library that holds address (a server passes
// the address of one of its own functions), or "" when unknown.
std::u16string ModuleFilePath(const void* address);

}  // namespace kycom
