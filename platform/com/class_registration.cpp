/*
 * Writes and removes the HKEY_CLASSES_ROOT keys of a control class, a property page class and a
 * type library. Each register function sends its writes through a Writer that stops after the
 * first failure, and then calls the matching unregister function to remove what it covers.
 * Unregistering counts missing keys as done and leaves a ProgID that now names another class.
 * ModuleFilePath gives a server the resolved path of its own library to register.
 */
#include "platform/com/class_registration.h"

#include <dlfcn.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/com/registry.h"
#include "platform/sys/utf16.h"

namespace kycom {

std::u16string ClassKey(const CLSID& clsid) { return u"CLSID\\" + GuidToString(clsid); }

namespace {

// ASCII digits widen one to one into UTF-16.
std::u16string Decimal(unsigned long value) {
  const std::string text = std::to_string(value);
  return std::u16string(text.begin(), text.end());
}

// Runs the writes in order and stops at the first failure.
class Writer {
 public:
  // Once a write fails, ok_ stays false and every later call writes nothing, so Ok tells the
  // caller whether to roll back.
  void Set(const std::u16string& key, const std::u16string& name, const std::u16string& value) {
    if (ok_) ok_ = RegSetString(HKEY_CLASSES_ROOT, key, name, value) == ERROR_SUCCESS;
  }
  void SetDword(const std::u16string& key, const std::u16string& name, DWORD value) {
    if (ok_) ok_ = RegSetDword(HKEY_CLASSES_ROOT, key, name, value) == ERROR_SUCCESS;
  }
  void Key(const std::u16string& key) {
    if (ok_) ok_ = RegEnsureKey(HKEY_CLASSES_ROOT, key) == ERROR_SUCCESS;
  }
  bool Ok() const { return ok_; }

 private:
  bool ok_ = true;
};

// A missing key counts as deleted, so unregistering twice, or after a partial registration, still
// succeeds.
bool DeleteTree(const std::u16string& key) {
  const LONG rc = RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
  return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

void WriteServer(Writer& w, const std::u16string& classKey, const std::u16string& serverPath) {
  w.Set(classKey + u"\\InprocServer32", u"", serverPath);
  w.Set(classKey + u"\\InprocServer32", u"ThreadingModel", u"Apartment");
}

// Links both ways: the class key names the ProgID, and ProgID\CLSID names the class, which
// CLSIDFromProgID reads.
void WriteProgId(Writer& w, const CLSID& clsid, const std::u16string& progId,
                 const std::u16string& typeName) {
  w.Set(ClassKey(clsid) + u"\\ProgID", u"", progId);
  w.Set(progId, u"", typeName);
  w.Set(progId + u"\\CLSID", u"", GuidToString(clsid));
}

// An empty name, any backslash or a leading brace refuses the ProgID.
bool ValidProgId(const std::u16string& progId) {
  return !progId.empty() && progId.find(u'\\') == std::u16string::npos && progId.front() != u'{';
}

}  // namespace

// Parts are hexadecimal: major 10, minor 1 gives "a.1". Sixteen bytes hold two four-digit parts,
// the dot and the NUL.
std::u16string TypeLibVersionText(WORD major, WORD minor) {
  char text[16];
  std::snprintf(text, sizeof text, "%x.%x", unsigned{major}, unsigned{minor});
  return kyplat::Utf8ToUtf16(text);
}

HRESULT RegisterControlClass(const ControlClassInfo& info) {
  if (!ValidProgId(info.progId) || info.serverPath.empty()) return SELFREG_E_CLASS;
  const std::u16string key = ClassKey(info.clsid);
  const std::u16string misc = Decimal(info.miscStatus);
  Writer w;
  w.Set(key, u"", info.typeName);
  WriteProgId(w, info.clsid, info.progId, info.typeName);
  WriteServer(w, key, info.serverPath);
  w.Set(key + u"\\MiscStatus", u"", misc);
  w.Set(key + u"\\MiscStatus\\1", u"", misc);  // DVASPECT_CONTENT
  w.Set(key + u"\\TypeLib", u"", GuidToString(info.libId));
  w.Set(key + u"\\Version", u"", TypeLibVersionText(info.typeLibMajor, info.typeLibMinor));
  w.Key(key + u"\\Control");
  w.Set(key + u"\\ToolboxBitmap32", u"", info.serverPath + u", " + Decimal(info.toolboxBitmapId));
  if (w.Ok()) return S_OK;
  // Rollback deletes the whole class key, including keys written before this call.
  UnregisterClass(info.clsid, info.progId);
  return SELFREG_E_CLASS;
}

HRESULT RegisterPropertyPageClass(const PropertyPageClassInfo& info) {
  // The ProgID is optional here, but when given it must pass ValidProgId.
  if (info.serverPath.empty() || (!info.progId.empty() && !ValidProgId(info.progId))) {
    return SELFREG_E_CLASS;
  }
  const std::u16string key = ClassKey(info.clsid);
  Writer w;
  w.Set(key, u"", info.typeName);
  if (!info.progId.empty()) WriteProgId(w, info.clsid, info.progId, info.typeName);
  WriteServer(w, key, info.serverPath);
  if (w.Ok()) return S_OK;
  UnregisterClass(info.clsid, info.progId);
  return SELFREG_E_CLASS;
}

HRESULT UnregisterClass(const CLSID& clsid, const std::u16string& progId) {
  bool ok = DeleteTree(ClassKey(clsid));
  if (ValidProgId(progId)) {
    // Leave a ProgID that another class has taken over since.
    std::u16string registered;
    const LONG rc = RegGetString(HKEY_CLASSES_ROOT, progId + u"\\CLSID", u"", &registered);
    GUID owner;
    // Deleted when ProgID\CLSID is missing, does not parse as a GUID, or names this class; a
    // different class's GUID keeps the key.
    const bool ours =
        rc == ERROR_FILE_NOT_FOUND ||
        (rc == ERROR_SUCCESS && (!GuidFromString(registered, &owner) || owner == clsid));
    // DeleteTree comes first, so it runs even after an earlier failure; ok && DeleteTree would
    // skip it.
    if (ours) ok = DeleteTree(progId) && ok;
  }
  return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT RegisterTypeLibrary(const TypeLibInfo& info) {
  const std::u16string lib = GuidToString(info.libId);
  const std::u16string version = TypeLibVersionText(info.major, info.minor);
  const std::u16string key = u"TypeLib\\" + lib + u"\\" + version;
  std::u16string folder = info.serverPath;
  // Keeps everything through the last slash: "/opt/app/ctl.so" gives "/opt/app/"; a path with no
  // slash gives an empty folder.
  folder.erase(folder.find_last_of(u'/') == std::u16string::npos ? 0
                                                                 : folder.find_last_of(u'/') + 1);
  Writer w;
  w.Set(key, u"", info.name);
  w.Set(key, u"HelpFile", info.helpFile);
  w.Set(key + u"\\FLAGS", u"", u"0");
  w.Set(key + u"\\HELPDIR", u"", folder);
  w.Set(key + u"\\0\\linux", u"", info.serverPath);
  for (const TypeLibInterface& itf : info.dispatchInterfaces) {
    const std::u16string itfKey = u"Interface\\" + GuidToString(itf.iid);
    w.Set(itfKey, u"", itf.name);
    w.Set(itfKey + u"\\TypeLib", u"", lib);
    w.Set(itfKey + u"\\TypeLib", u"Version", version);
    for (const TypeLibMember& member : itf.members) {
      // Negative DISPIDs are stored in two's complement: -3 becomes 0xFFFFFFFD.
      w.SetDword(itfKey + u"\\Members\\" + member.name, u"", static_cast<DWORD>(member.dispId));
    }
  }
  if (w.Ok()) return S_OK;
  UnregisterTypeLibrary(info);
  return SELFREG_E_TYPELIB;
}

HRESULT UnregisterTypeLibrary(const TypeLibInfo& info) {
  const std::u16string libKey = u"TypeLib\\" + GuidToString(info.libId);
  bool ok = DeleteTree(libKey + u"\\" + TypeLibVersionText(info.major, info.minor));
  const LONG rc = RegDeleteKeyW(HKEY_CLASSES_ROOT, libKey.c_str());
  // ERROR_ACCESS_DENIED is not counted as a failure, any more than a missing key.
  ok = ok && (rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND || rc == ERROR_ACCESS_DENIED);
  for (const TypeLibInterface& itf : info.dispatchInterfaces) {
    ok = DeleteTree(u"Interface\\" + GuidToString(itf.iid)) && ok;
  }
  return ok ? S_OK : SELFREG_E_TYPELIB;
}

// dladdr finds the loaded object that holds address, and realpath resolves its links; any failure
// gives an empty string.
std::u16string ModuleFilePath(const void* address) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname || !*info.dli_fname) return {};
  char resolved[PATH_MAX];
  if (!realpath(info.dli_fname, resolved)) return {};
  return kyplat::Utf8ToUtf16(resolved);
}

}  // namespace kycom
