// The module's entry points: load and unload, and the four exports.
#include "control/ky_video_app.h"
#include "control/ky_video_ctrl_object.h"
#include "platform/com/activation.h"
#include "platform/com/class_registration.h"
#include "resources/kyvideo_resources.h"

namespace {

kycom::ModuleCounter g_module;
const int g_anchor = 0;  // an address inside this module, for its path

std::u16string ModulePath() { return kycom::ModuleFilePath(&g_anchor); }

// The loader runs these around the module's life, as DLL attach and detach.
// ModuleLoad may run before other files' dynamic initialisers: whatever
// InitInstance touches is constant-initialised (constinit in globals.cpp).
__attribute__((constructor)) void ModuleLoad() { theApp.InitInstance(); }
__attribute__((destructor)) void ModuleUnload() { theApp.ExitInstance(); }

}  // namespace

KYCOM_EXPORT HRESULT DllRegisterServer() {
  const std::u16string path = ModulePath();
  if (FAILED(kycom::RegisterTypeLibrary(KyVideoTypeLibrary(path)))) return SELFREG_E_TYPELIB;
  kycom::ControlClassInfo control{CLSID_KyVideoCtrl,  kKyVideoCtrlProgId, kIdsKyVideo, path,
                                  kKyVideoMiscStatus, LIBID_KyVideoLib};
  if (FAILED(kycom::RegisterControlClass(control))) return SELFREG_E_CLASS;
  kycom::PropertyPageClassInfo page{CLSID_KyVideoPropPage, kKyVideoPropPageProgId,
                                    kIdsKyVideoPropPage, path};
  if (FAILED(kycom::RegisterPropertyPageClass(page))) return SELFREG_E_CLASS;
  return S_OK;
}

KYCOM_EXPORT HRESULT DllUnregisterServer() {
  if (FAILED(kycom::UnregisterTypeLibrary(KyVideoTypeLibrary(ModulePath())))) {
    return SELFREG_E_TYPELIB;
  }
  if (FAILED(kycom::UnregisterClass(CLSID_KyVideoCtrl, kKyVideoCtrlProgId))) return SELFREG_E_CLASS;
  if (FAILED(kycom::UnregisterClass(CLSID_KyVideoPropPage, kKyVideoPropPageProgId))) {
    return SELFREG_E_CLASS;
  }
  return S_OK;
}

KYCOM_EXPORT HRESULT DllGetClassObject(const CLSID& rclsid, const IID& riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (rclsid == CLSID_KyVideoCtrl) {
    return kycom::GetClassObject<CKyVideoCtrlObject>(g_module, riid, object);
  }
  if (rclsid == CLSID_KyVideoPropPage) {
    return kycom::GetClassObject<CKyVideoPropPage>(g_module, riid, object);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

KYCOM_EXPORT HRESULT DllCanUnloadNow() { return g_module.CanUnloadNow(); }
