// The test server's one class: a dispatch object with one method and one
// event, built from the layer's helpers. The tests also use it in-process.
#pragma once

#include <span>
#include <string>

#include "platform/com/com_object.h"
#include "platform/com/connection_point.h"
#include "platform/com/dispatch.h"
#include "tests/platform/com/echo_ids.h"

// Combines DispatchImpl, given the static DispatchMembers table that names the one method, with a
// connection point container that owns one connection point for the events interface.
class EchoObject final
    : public kycom::ComObject<EchoObject, kycom::DispatchImpl<EchoObject, DComTestEcho>,
                              IConnectionPointContainer> {
 public:
  // The module counter tracks live objects, which is what the server's DllCanUnloadNow answers
  // from.
  explicit EchoObject(kycom::ModuleCounter& module)
      : ComObject(&module), events_(*this, DIID_DComTestEchoEvents) {}

  static std::span<const kycom::DispatchMember> DispatchMembers() {
    static constexpr kycom::DispatchMember kMembers[] = {{u"Echo", kDispIdEcho}};
    return kMembers;
  }

  HRESULT Invoke(DISPID dispId, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO*, UINT* argErr) override {
    // Any interface id other than IID_NULL is refused before the member is looked at.
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (dispId != kDispIdEcho || !(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
    // Arguments are checked in order, count first and then type. No arguments gives
    // DISP_E_BADPARAMCOUNT, a number gives DISP_E_TYPEMISMATCH, and neither fires the event.
    HRESULT hr = kycom::CheckArgCount(params, 1);
    if (FAILED(hr)) return hr;
    std::u16string text;
    hr = kycom::GetStringArg(params, 0, &text, argErr);
    if (FAILED(hr)) return hr;
    // The event fires before the result is set, so a listener hears OnEcho before the caller sees
    // the reply.
    events_.Fire(kDispIdOnEcho, text);
    return kycom::SetStringResult(result, u"echo:" + text);
  }

  HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override {
    // Enumeration is not offered, but the output is still nulled so a caller is not left with a
    // stale pointer.
    if (points) *points = nullptr;
    return E_NOTIMPL;
  }
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override {
    return kycom::FindConnectionPointIn({&events_}, riid, point);
  }

 private:
  kycom::ConnectionPoint events_;
};
