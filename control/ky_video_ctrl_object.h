// The control as a COM object: the dispatch interface with "SendMsgToPlugin",
// the event connection point for "SendMsgToWeb", IObjectSafety and in-place
// activation. It owns the control and tears it down when its host drops it.
#pragma once

#include <memory>
#include <span>

#include "platform/com/com_object.h"
#include "platform/com/connection_point.h"
#include "platform/com/dispatch.h"
#include "resources/kyvideo_ids.h"

class CKyVideoCtrl;

class CKyVideoCtrlObject final
    : public kycom::ComObject<CKyVideoCtrlObject,
                              kycom::DispatchImpl<CKyVideoCtrlObject, _DKyVideo>,
                              IConnectionPointContainer, IObjectSafety, IOleObject> {
 public:
  explicit CKyVideoCtrlObject(kycom::ModuleCounter& module);
  ~CKyVideoCtrlObject() override;

  static std::span<const kycom::DispatchMember> DispatchMembers();
  HRESULT Invoke(DISPID dispId, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO*, UINT* argErr) override;

  HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;

  HRESULT GetInterfaceSafetyOptions(REFIID riid, DWORD* supported, DWORD* enabled) override;
  HRESULT SetInterfaceSafetyOptions(REFIID riid, DWORD mask, DWORD enabled) override;

  HRESULT DoVerb(LONG verb, const MSG* msg, IUnknown* clientSite, LONG index, HWND parent,
                 const RECT* rect) override;
  HRESULT Close(DWORD saveOption) override;

  CKyVideoCtrl* Control() { return m_control.get(); }

 protected:
  void* FindInterface(REFIID riid) override;

 private:
  // The persistence interfaces of a control with no persistent properties:
  // they answer only for the object's identity.
  struct PersistStub : IUnknown {
    explicit PersistStub(CKyVideoCtrlObject& owner) : owner(owner) {}
    HRESULT QueryInterface(REFIID riid, void** object) override {
      return owner.QueryInterface(riid, object);
    }
    ULONG AddRef() override { return owner.AddRef(); }
    ULONG Release() override { return owner.Release(); }
    CKyVideoCtrlObject& owner;
  };

  std::unique_ptr<CKyVideoCtrl> m_control;
  kycom::ConnectionPoint m_events;
  PersistStub m_persist{*this};
};

// The property page: exchanges nothing; only its class is offered.
class CKyVideoPropPage final : public kycom::ComObject<CKyVideoPropPage, IUnknown> {
 public:
  explicit CKyVideoPropPage(kycom::ModuleCounter& module) : ComObject(&module) {}
};
