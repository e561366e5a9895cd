// The COM identity of the module: class ids, ProgIDs, the type library and
// its two dispatch interfaces.
#pragma once

#include "platform/com/com.h"

// The five ids differ only in their first field.
inline constexpr CLSID CLSID_KyVideoCtrl{
    0x6B1E52A0, 0x8C3D, 0x4E71, {0xA4, 0x5F, 0x21, 0x9C, 0x7D, 0x30, 0xE8, 0x01}};
inline constexpr CLSID CLSID_KyVideoPropPage{
    0x6B1E52A1, 0x8C3D, 0x4E71, {0xA4, 0x5F, 0x21, 0x9C, 0x7D, 0x30, 0xE8, 0x01}};
inline constexpr GUID LIBID_KyVideoLib{
    0x6B1E52A2, 0x8C3D, 0x4E71, {0xA4, 0x5F, 0x21, 0x9C, 0x7D, 0x30, 0xE8, 0x01}};
inline constexpr IID DIID__DKyVideo{
    0x6B1E52A3, 0x8C3D, 0x4E71, {0xA4, 0x5F, 0x21, 0x9C, 0x7D, 0x30, 0xE8, 0x01}};
inline constexpr IID DIID__DKyVideoEvents{
    0x6B1E52A4, 0x8C3D, 0x4E71, {0xA4, 0x5F, 0x21, 0x9C, 0x7D, 0x30, 0xE8, 0x01}};

// The trailing ".1" makes these version-dependent ProgIDs, as is usual in COM.
inline constexpr char16_t kKyVideoCtrlProgId[] = u"KYVIDEO.KyVideoCtrl.1";
inline constexpr char16_t kKyVideoPropPageProgId[] = u"KYVIDEO.KyVideoPropPage.1";
inline constexpr DWORD kKyVideoMiscStatus = 0x20191;

// Method "SendMsgToPlugin" and event "SendMsgToWeb".
inline constexpr DISPID kDispIdSendMsgToPlugin = 1;
// This reuses DISPID 1 without a clash, because the event belongs to the separate _DKyVideoEvents
// interface.
inline constexpr DISPID kDispIdSendMsgToWeb = 1;

// The interface declares no methods of its own. Callers reach SendMsgToPlugin through
// IDispatch::Invoke with kDispIdSendMsgToPlugin.
struct _DKyVideo : IDispatch {
  // kIid ties the type to DIID__DKyVideo, and BaseInterface names IDispatch as its parent.
  static constexpr const IID& kIid = DIID__DKyVideo;
  using BaseInterface = IDispatch;
};

// This is the outgoing event interface. Its single event is raised through IDispatch with
// kDispIdSendMsgToWeb.
struct _DKyVideoEvents : IDispatch {
  static constexpr const IID& kIid = DIID__DKyVideoEvents;
  using BaseInterface = IDispatch;
};
