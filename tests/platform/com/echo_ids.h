// Identifiers of the test server's class, shared by the server and the tests.
#pragma once

#include "platform/com/com.h"

inline constexpr CLSID CLSID_ComTestEcho{
    0x5E0C7A31, 0x2B6D, 0x4F18, {0x9A, 0x41, 0x6C, 0x0E, 0x3D, 0x72, 0xB5, 0x11}};
inline constexpr GUID LIBID_ComTestLib{
    0x5E0C7A32, 0x2B6D, 0x4F18, {0x9A, 0x41, 0x6C, 0x0E, 0x3D, 0x72, 0xB5, 0x11}};
inline constexpr IID DIID_DComTestEcho{
    0x5E0C7A33, 0x2B6D, 0x4F18, {0x9A, 0x41, 0x6C, 0x0E, 0x3D, 0x72, 0xB5, 0x11}};
inline constexpr IID DIID_DComTestEchoEvents{
    0x5E0C7A34, 0x2B6D, 0x4F18, {0x9A, 0x41, 0x6C, 0x0E, 0x3D, 0x72, 0xB5, 0x11}};

inline constexpr char16_t kEchoProgId[] = u"KYTEST.Echo.1";
inline constexpr char16_t kEchoTypeName[] = u"ComTest Echo Control";
inline constexpr DWORD kEchoMiscStatus = 0x20191;

inline constexpr DISPID kDispIdEcho = 1;  // method Echo(text) -> "echo:" + text, fires OnEcho(text)
inline constexpr DISPID kDispIdOnEcho = 1;  // event OnEcho(text)

// Dispatch-only interfaces: their members are reached through Invoke.
struct DComTestEcho : IDispatch {
  static constexpr const IID& kIid = DIID_DComTestEcho;
  using BaseInterface = IDispatch;
};

struct DComTestEchoEvents : IDispatch {
  static constexpr const IID& kIid = DIID_DComTestEchoEvents;
  using BaseInterface = IDispatch;
};
