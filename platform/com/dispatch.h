// Helpers for IDispatch objects: member names to DISPIDs from a small table,
// and reading arguments / writing results of Invoke.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/com/com.h"

namespace kycom {

struct DispatchMember {
  std::u16string_view name;
  DISPID id;
};

// Names compare without regard to case, as automation does. Names after the
// first are parameter names, which are not offered: they get DISPID_UNKNOWN
// and the call answers DISP_E_UNKNOWNNAME.
HRESULT LookUpDispIds(std::span<const DispatchMember> members, LPOLESTR* names, UINT nameCount,
                      DISPID* dispIds);
bool NamesEqualNoCase(std::u16string_view a, std::u16string_view b);

// Checks positional argument count; named arguments are not offered.
HRESULT CheckArgCount(const DISPPARAMS* params, UINT expected);
// Reads the argument at position index (0 = first as written by the caller) as
// text: VT_BSTR, or a BSTR or VARIANT by reference. Other types give
// DISP_E_TYPEMISMATCH, with *argErr set to the argument's rgvarg index.
HRESULT GetStringArg(const DISPPARAMS* params, UINT index, std::u16string* out,
                     UINT* argErr = nullptr);
// The same without a copy: *out views the caller's BSTR, valid while the
// call lasts.
HRESULT GetStringArgView(const DISPPARAMS* params, UINT index, std::u16string_view* out,
                         UINT* argErr = nullptr);
// Writes a VT_BSTR result; a null result (the caller wants none) is fine.
HRESULT SetStringResult(VARIANT* result, std::u16string_view text);

// Calls a method of one string argument that answers a string, as a script
// would. *reply is nullopt when the method answers a null string.
HRESULT InvokeStringMethod(IDispatch* object, DISPID dispId, std::u16string_view arg,
                           std::optional<std::u16string>* reply);

// Implements IDispatch's type-information and name look-up members for an
// interface I derived from IDispatch; Derived provides
//   static std::span<const DispatchMember> DispatchMembers();
// and Invoke.
template <class Derived, class I>
class DispatchImpl : public I {
 public:
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT nameCount, LCID,
                        DISPID* dispIds) override {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    return LookUpDispIds(Derived::DispatchMembers(), names, nameCount, dispIds);
  }
};

}  // namespace kycom
