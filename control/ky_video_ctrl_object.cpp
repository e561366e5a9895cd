/*
 * Wraps the control for a COM host. The constructor builds the control and routes its SendMsgToWeb
 * events to the connection point. Invoke turns a one-string dispatch call into SendMsgToPlugin and
 * its reply into a BSTR, and DoVerb and Close create and destroy the control's window.
 * IObjectSafety reports IDispatch as safe for untrusted callers and the persistence interfaces as
 * safe for untrusted data, and accepts only those same settings.
 */
#include "control/ky_video_ctrl_object.h"

#include "control/ky_video_ctrl.h"

namespace {

bool IsPersistenceInterface(REFIID riid) {
  return riid == IID_IPersistPropertyBag || riid == IID_IPersistStreamInit ||
         riid == IID_IPersistStorage || riid == IID_IPersistMemory;
}

}  // namespace

CKyVideoCtrlObject::CKyVideoCtrlObject(kycom::ModuleCounter& module)
    : ComObject(&module),
      m_control(std::make_unique<CKyVideoCtrl>()),
      m_events(*this, DIID__DKyVideoEvents) {
  // Events are fired on the control's thread from its window procedure.
  m_control->SetEventSink(
      [this](const std::u16string& text) { m_events.Fire(kDispIdSendMsgToWeb, text); });
}

CKyVideoCtrlObject::~CKyVideoCtrlObject() {
  // The host dropped the control, with or without MainType 4: the control's
  // destructor tears down exactly what MainType 4 would have.
  m_control->SetEventSink(nullptr);
  m_events.UnadviseAll();
  m_control.reset();
}

std::span<const kycom::DispatchMember> CKyVideoCtrlObject::DispatchMembers() {
  static constexpr kycom::DispatchMember kMembers[] = {
      {u"SendMsgToPlugin", kDispIdSendMsgToPlugin}};
  return kMembers;
}

HRESULT CKyVideoCtrlObject::Invoke(DISPID dispId, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO*, UINT* argErr) {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  // Only the one member, called as a method with exactly one string argument, is accepted.
  if (dispId != kDispIdSendMsgToPlugin || !(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
  HRESULT hr = kycom::CheckArgCount(params, 1);
  if (FAILED(hr)) return hr;
  std::u16string_view request;
  hr = kycom::GetStringArgView(params, 0, &request, argErr);
  if (FAILED(hr)) return hr;
  // Keep the object alive if the page drops it from inside a handler.
  AddRef();
  std::optional<std::u16string> reply = m_control->SendMsgToPlugin(request);
  Release();
  if (!result) return S_OK;
  if (!reply) {  // a request that is not JSON answers a null string
    VariantInit(result);
    result->vt = VT_BSTR;
    result->bstrVal = nullptr;
    return S_OK;
  }
  // The reply's length is passed, so a text with embedded nulls is kept whole.
  BSTR text = SysAllocStringLen(reply->data(), static_cast<UINT>(reply->size()));
  if (!text) return E_OUTOFMEMORY;
  VariantInit(result);
  result->vt = VT_BSTR;
  result->bstrVal = text;
  return S_OK;
}

HRESULT CKyVideoCtrlObject::EnumConnectionPoints(IEnumConnectionPoints** points) {
  // Enumeration is not offered; hosts find the event point through FindConnectionPoint.
  if (points) *points = nullptr;
  return E_NOTIMPL;
}

HRESULT CKyVideoCtrlObject::FindConnectionPoint(REFIID riid, IConnectionPoint** point) {
  return kycom::FindConnectionPointIn({&m_events}, riid, point);
}

void* CKyVideoCtrlObject::FindInterface(REFIID riid) {
  // All four persistence interfaces resolve to one stub that only forwards identity calls to this
  // object.
  if (IsPersistenceInterface(riid)) return static_cast<IUnknown*>(&m_persist);
  return ComObject::FindInterface(riid);
}

HRESULT CKyVideoCtrlObject::GetInterfaceSafetyOptions(REFIID riid, DWORD* supported,
                                                      DWORD* enabled) {
  if (!supported || !enabled) return E_POINTER;
  *supported = INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA;
  *enabled = 0;
  if (!Exposes(riid)) return E_NOINTERFACE;
  if (riid == IID_IDispatch) {
    *enabled = INTERFACESAFE_FOR_UNTRUSTED_CALLER;
    return S_OK;
  }
  if (IsPersistenceInterface(riid)) {
    *enabled = INTERFACESAFE_FOR_UNTRUSTED_DATA;
    return S_OK;
  }
  return E_NOINTERFACE;
}

HRESULT CKyVideoCtrlObject::SetInterfaceSafetyOptions(REFIID riid, DWORD mask, DWORD enabled) {
  // A request that clears everything is always accepted. Otherwise mask and enabled must both
  // equal the one flag the interface reports, e.g. INTERFACESAFE_FOR_UNTRUSTED_CALLER for
  // IDispatch.
  if (mask == 0 && enabled == 0) return S_OK;
  if (!Exposes(riid)) return E_FAIL;
  if (riid == IID_IDispatch) {
    return mask == INTERFACESAFE_FOR_UNTRUSTED_CALLER &&
                   enabled == INTERFACESAFE_FOR_UNTRUSTED_CALLER
               ? S_OK
               : E_FAIL;
  }
  if (IsPersistenceInterface(riid)) {
    return mask == INTERFACESAFE_FOR_UNTRUSTED_DATA && enabled == INTERFACESAFE_FOR_UNTRUSTED_DATA
               ? S_OK
               : E_FAIL;
  }
  return E_FAIL;
}

HRESULT CKyVideoCtrlObject::DoVerb(LONG verb, const MSG*, IUnknown*, LONG, HWND parent,
                                   const RECT* rect) {
  // Only in-place activation and show create the window; both need a parent and a rectangle, and a
  // repeat keeps the first window.
  if (verb != OLEIVERB_INPLACEACTIVATE && verb != OLEIVERB_SHOW) return E_NOTIMPL;
  if (!parent || !rect) return E_INVALIDARG;
  return m_control->CreateControlWindow(parent, *rect) ? S_OK : E_FAIL;
}

HRESULT CKyVideoCtrlObject::Close(DWORD) {
  // Only the window goes; the control itself stays owned until the destructor.
  if (m_control->GetSafeHwnd()) m_control->DestroyWindow();
  return S_OK;
}
