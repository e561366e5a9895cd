// The module's four exports. Filled in with the COM layer.
#include <cstdint>

using HRESULT = std::int32_t;
extern "C" {
__attribute__((visibility("default"))) HRESULT DllRegisterServer() { return 0; }
__attribute__((visibility("default"))) HRESULT DllUnregisterServer() { return 0; }
__attribute__((visibility("default"))) HRESULT DllGetClassObject(const void*, const void*, void** out) {
  if (out) *out = nullptr;
  return static_cast<HRESULT>(0x80040111u);  // CLASS_E_CLASSNOTAVAILABLE
}
__attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return 0; }
}
