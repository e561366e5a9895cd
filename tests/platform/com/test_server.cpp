// A tiny in-process server for the activation tests: one class, four exports.
#include "platform/com/activation.h"
#include "platform/com/class_registration.h"
#include "tests/platform/com/echo_object.h"

namespace {

// Counts this library's live objects; DllCanUnloadNow answers from it.
kycom::ModuleCounter g_module;
// ModuleFilePath is given this address so the registration names the file this library was loaded
// from.
const int g_anchor = 0;  // an address inside this library, for its path

// Describes both dispatch interfaces with their member names and DISPIDs, so the registered type
// library names Echo and OnEcho.
kycom::TypeLibInfo TypeLib(const std::u16string& path) {
  return {LIBID_ComTestLib,
          u"ComTestLib",
          1,
          0,
          u"ComTest.hlp",
          path,
          {{u"DComTestEcho", DIID_DComTestEcho, {{u"Echo", kDispIdEcho}}},
           {u"DComTestEchoEvents", DIID_DComTestEchoEvents, {{u"OnEcho", kDispIdOnEcho}}}}};
}

}  // namespace

KYCOM_EXPORT HRESULT DllGetClassObject(const CLSID& rclsid, const IID& riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // The output was nulled first, so it is null on this refusal too; only the echo class is served.
  if (rclsid != CLSID_ComTestEcho) return CLASS_E_CLASSNOTAVAILABLE;
  return kycom::GetClassObject<EchoObject>(g_module, riid, object);
}

KYCOM_EXPORT HRESULT DllCanUnloadNow() { return g_module.CanUnloadNow(); }

KYCOM_EXPORT HRESULT DllRegisterServer() {
  const std::u16string path = kycom::ModuleFilePath(&g_anchor);
  // The type library is registered before the class, and each step's failure maps to its own
  // SELFREG code.
  if (FAILED(kycom::RegisterTypeLibrary(TypeLib(path)))) return SELFREG_E_TYPELIB;
  kycom::ControlClassInfo info{CLSID_ComTestEcho, kEchoProgId,     kEchoTypeName, path,
                               kEchoMiscStatus,   LIBID_ComTestLib};
  if (FAILED(kycom::RegisterControlClass(info))) return SELFREG_E_CLASS;
  return S_OK;
}

KYCOM_EXPORT HRESULT DllUnregisterServer() {
  // Unregistration runs in the same order and returns the same codes.
  if (FAILED(kycom::UnregisterTypeLibrary(TypeLib(kycom::ModuleFilePath(&g_anchor)))))
    return SELFREG_E_TYPELIB;
  if (FAILED(kycom::UnregisterClass(CLSID_ComTestEcho, kEchoProgId))) return SELFREG_E_CLASS;
  return S_OK;
}
