/*
 * Manages the lifetime of a VARIANT. VariantClear releases what a variant owns (strings, nested
 * arrays and interface references) and resets it to empty. VariantCopy clears the destination,
 * then makes an independent copy. IsKnown is checked first in both, so an unrecognised type is
 * rejected before anything is freed or copied.
 */
#include "platform/com/com.h"

namespace {

bool IsPlainValue(VARTYPE vt) {
  switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_ERROR:
    case VT_BOOL:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
      return true;
    default:
      return false;
  }
}

bool IsKnown(VARTYPE vt) {
  if (vt == (VT_ARRAY | VT_VARIANT)) return true;
  const bool byRef = (vt & VT_BYREF) != 0;
  const VARTYPE base = vt & ~VT_BYREF;
  // A reference to empty or null is rejected, and VT_VARIANT is accepted only as a reference.
  if (base == VT_EMPTY || base == VT_NULL) return !byRef;
  if (base == VT_VARIANT) return byRef;
  return IsPlainValue(base) || base == VT_BSTR || base == VT_DISPATCH || base == VT_UNKNOWN;
}

}  // namespace

void VariantInit(VARIANTARG* v) {
  if (!v) return;
  v->vt = VT_EMPTY;
  v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
  v->llVal = 0;
}

HRESULT VariantClear(VARIANTARG* v) {
  if (!v) return E_INVALIDARG;
  if (!IsKnown(v->vt)) return DISP_E_BADVARTYPE;
  switch (v->vt) {
    case VT_ARRAY | VT_VARIANT:
      SafeArrayDestroy(v->parray);
      break;
    case VT_BSTR:
      SysFreeString(v->bstrVal);
      break;
    case VT_DISPATCH:
      if (v->pdispVal) v->pdispVal->Release();
      break;
    case VT_UNKNOWN:
      if (v->punkVal) v->punkVal->Release();
      break;
    default:
      break;  // plain values and references own nothing
  }
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* src) {
  if (!dest || !src) return E_INVALIDARG;
  if (!IsKnown(src->vt)) return DISP_E_BADVARTYPE;
  // Copying onto itself would clear the source first, so it returns at once.
  if (dest == src) return S_OK;
  const HRESULT hr = VariantClear(dest);
  if (FAILED(hr)) return hr;
  // Copies bitwise first. The owned parts are then duplicated or AddRef'd below, and by-reference
  // types keep the same pointer.
  VARIANT copy = *src;
  if (src->vt == VT_BSTR && src->bstrVal) {
    copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
    // On failure dest has already been cleared and stays empty.
    if (!copy.bstrVal) return E_OUTOFMEMORY;
  } else if (src->vt == (VT_ARRAY | VT_VARIANT) && src->parray) {
    const HRESULT copied = SafeArrayCopy(src->parray, &copy.parray);
    if (FAILED(copied)) return copied;
  } else if (src->vt == VT_DISPATCH && src->pdispVal) {
    src->pdispVal->AddRef();
  } else if (src->vt == VT_UNKNOWN && src->punkVal) {
    src->punkVal->AddRef();
  }
  *dest = copy;
  return S_OK;
}
