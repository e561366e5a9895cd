/*
 * Helpers that let an object serve IDispatch from a fixed table of member names, and let a caller
 * drive another object's IDispatch. LookUpDispIds and NamesEqualNoCase back
 * DispatchImpl::GetIDsOfNames. CheckArgCount and the string readers and writer serve a derived
 * Invoke. InvokeStringMethod is the calling side. Arguments are addressed in call order and mapped
 * onto rgvarg, which holds them last first.
 */
#include "platform/com/dispatch.h"

#include "platform/com/bstr.h"

namespace kycom {
namespace {

// Folds ASCII a-z and the Latin-1 lower-case letters 0xE0-0xFE, except 0xF7, to upper case by
// subtracting 0x20; e.g. 0xE9 becomes 0xC9. Every other unit passes through unchanged.
char16_t FoldCase(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - u'a' + u'A');
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);  // Latin-1
  return c;
}

// rgvarg runs last argument first, so with cArgs 3, index 0 (the first as written) is rgvarg[2];
// callers check index < cArgs before this.
const VARIANT* ArgAt(const DISPPARAMS* params, UINT index) {
  return &params->rgvarg[params->cArgs - 1 - index];
}

}  // namespace

bool NamesEqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

HRESULT LookUpDispIds(std::span<const DispatchMember> members, LPOLESTR* names, UINT nameCount,
                      DISPID* dispIds) {
  if (nameCount == 0) return S_OK;
  if (!names || !dispIds) return E_POINTER;
  HRESULT hr = S_OK;
  // Every slot is reset first, so names after the first (parameter names) always come back as
  // DISPID_UNKNOWN.
  for (UINT i = 0; i < nameCount; ++i) dispIds[i] = DISPID_UNKNOWN;
  if (!names[0]) return DISP_E_UNKNOWNNAME;
  const std::u16string_view wanted(names[0]);
  for (const DispatchMember& member : members) {
    if (NamesEqualNoCase(member.name, wanted)) {
      dispIds[0] = member.id;
      break;
    }
  }
  // A found method still fails when parameter names were also asked for, though dispIds[0] keeps
  // its id.
  if (dispIds[0] == DISPID_UNKNOWN || nameCount > 1) hr = DISP_E_UNKNOWNNAME;
  return hr;
}

HRESULT CheckArgCount(const DISPPARAMS* params, UINT expected) {
  // A null DISPPARAMS stands for a call with no arguments.
  if (!params) return expected == 0 ? S_OK : DISP_E_BADPARAMCOUNT;
  if (params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
  if (params->cArgs != expected) return DISP_E_BADPARAMCOUNT;
  if (expected != 0 && !params->rgvarg) return E_INVALIDARG;
  return S_OK;
}

HRESULT GetStringArg(const DISPPARAMS* params, UINT index, std::u16string* out, UINT* argErr) {
  if (!out) return E_POINTER;
  std::u16string_view view;
  const HRESULT hr = GetStringArgView(params, index, &view, argErr);
  if (SUCCEEDED(hr)) out->assign(view);
  return hr;
}

HRESULT GetStringArgView(const DISPPARAMS* params, UINT index, std::u16string_view* out,
                         UINT* argErr) {
  if (!out) return E_POINTER;
  if (!params || !params->rgvarg || index >= params->cArgs) return DISP_E_PARAMNOTFOUND;
  const VARIANT* arg = ArgAt(params, index);
  // Only one level of VARIANT-by-reference is followed.
  if (arg->vt == (VT_VARIANT | VT_BYREF) && arg->pvarVal) arg = arg->pvarVal;
  const BSTR* text = nullptr;
  if (arg->vt == VT_BSTR) text = &arg->bstrVal;
  if (arg->vt == (VT_BSTR | VT_BYREF) && arg->pbstrVal) text = arg->pbstrVal;
  if (text) {
    *out = *text ? std::u16string_view(*text, SysStringLen(*text)) : std::u16string_view();
    return S_OK;
  }
  if (argErr) *argErr = params->cArgs - 1 - index;  // an rgvarg index, as automation reports it
  return DISP_E_TYPEMISMATCH;
}

HRESULT SetStringResult(VARIANT* result, std::u16string_view text) {
  if (!result) return S_OK;
  // result must already hold an initialized VARIANT, because it is cleared before being
  // overwritten.
  VariantClear(result);
  BStr value(text);
  if (!value.Get()) return E_OUTOFMEMORY;
  result->vt = VT_BSTR;
  result->bstrVal = value.Detach();
  return S_OK;
}

HRESULT InvokeStringMethod(IDispatch* object, DISPID dispId, std::u16string_view arg,
                           std::optional<std::u16string>* reply) {
  if (!object || !reply) return E_POINTER;
  VARIANT argument;
  VariantInit(&argument);
  argument.vt = VT_BSTR;
  argument.bstrVal = SysAllocStringLen(arg.data(), static_cast<UINT>(arg.size()));
  // An empty arg can leave a null BSTR, which is passed on as is.
  if (!argument.bstrVal && !arg.empty()) return E_OUTOFMEMORY;
  DISPPARAMS params{};
  params.rgvarg = &argument;
  params.cArgs = 1;
  VARIANT result;
  VariantInit(&result);
  HRESULT hr =
      object->Invoke(dispId, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
  VariantClear(&argument);
  // *reply is reset even when Invoke fails, and any result that is not a non-null BSTR also leaves
  // it nullopt.
  reply->reset();
  if (SUCCEEDED(hr) && result.vt == VT_BSTR && result.bstrVal) {
    *reply = std::u16string(result.bstrVal, SysStringLen(result.bstrVal));
  }
  VariantClear(&result);
  return hr;
}

}  // namespace kycom
