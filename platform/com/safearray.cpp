/*
 * Implements arrays whose elements are always VARIANT. SafeArrayCreate allocates the bounds and
 * one flat element block, and ElementOffset maps an index tuple onto that block. The array owns
 * its elements, so puts and gets go through VariantCopy, and SafeArrayDestroy clears each element
 * before it frees the block. SafeArrayCopy builds a new array with the source's bounds and
 * deep-copies it element by element.
 */
#include "platform/com/com.h"

#include <cstddef>
#include <limits>
#include <new>

namespace {

// Multiplies the dimension sizes. It refuses an empty dimension, a last index beyond LONG, and a
// total whose size in VARIANTs would overflow size_t.
bool ElementCount(const SAFEARRAYBOUND* bounds, UINT dims, std::size_t* count) {
  std::size_t total = 1;
  for (UINT d = 0; d < dims; ++d) {
    const std::size_t n = bounds[d].cElements;
    if (n == 0) return false;
    // A last index beyond LONG could not be addressed.
    if (static_cast<std::int64_t>(bounds[d].lLbound) + static_cast<std::int64_t>(n) - 1 >
        std::numeric_limits<LONG>::max())
      return false;
    // The test runs before the multiply and divides instead of multiplying, so it cannot overflow
    // itself. When it passes, total * n * sizeof(VARIANT) fits.
    if (total > std::numeric_limits<std::size_t>::max() / sizeof(VARIANT) / n) return false;
    total *= n;
  }
  *count = total;
  return true;
}

std::size_t ElementCount(const SAFEARRAY* array) {
  std::size_t total = 1;
  for (UINT d = 0; d < array->cDims; ++d) total *= array->rgsabound[d].cElements;
  return total;
}

// The element's position, or false outside the bounds.
bool ElementOffset(const SAFEARRAY* array, const LONG* indices, std::size_t* offset) {
  // Row-major, with dimension 0 varying slowest. For bounds {2 elements from 0, 3 from 1} and
  // indices {1, 2}, at goes to 1, then to 1*3 + 1 = 4.
  std::size_t at = 0;
  for (UINT d = 0; d < array->cDims; ++d) {
    const SAFEARRAYBOUND& b = array->rgsabound[d];
    // Uses 64 bits so that negative lower bounds compare against the counts without wrapping.
    const std::int64_t i = static_cast<std::int64_t>(indices[d]) - b.lLbound;
    if (i < 0 || i >= static_cast<std::int64_t>(b.cElements)) return false;
    at = at * b.cElements + static_cast<std::size_t>(i);
  }
  *offset = at;
  return true;
}

VARIANT* Elements(const SAFEARRAY* array) { return static_cast<VARIANT*>(array->pvData); }

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds) {
  // Any element type other than VARIANT gives null, not an error code.
  if (vt != VT_VARIANT || dims == 0 || !bounds) return nullptr;
  std::size_t count = 0;
  if (!ElementCount(bounds, dims, &count)) return nullptr;
  auto* array = new (std::nothrow) SAFEARRAY;
  if (!array) return nullptr;
  array->rgsabound = new (std::nothrow) SAFEARRAYBOUND[dims];
  array->pvData = new (std::nothrow) VARIANT[count];
  // Both pointers were assigned above, and delete[] on null does nothing, so freeing both covers
  // either failure.
  if (!array->rgsabound || !array->pvData) {
    delete[] array->rgsabound;
    delete[] Elements(array);
    delete array;
    return nullptr;
  }
  array->cDims = static_cast<USHORT>(dims);
  array->vt = vt;
  array->cbElements = sizeof(VARIANT);
  for (UINT d = 0; d < dims; ++d) array->rgsabound[d] = bounds[d];
  return array;
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
  if (!array) return S_OK;
  VARIANT* elements = Elements(array);
  const std::size_t count = ElementCount(array);
  // Clearing each element first releases the strings, nested arrays and interfaces it holds.
  for (std::size_t i = 0; i < count; ++i) VariantClear(&elements[i]);
  delete[] elements;
  delete[] array->rgsabound;
  delete array;
  return S_OK;
}

HRESULT SafeArrayCopy(const SAFEARRAY* array, SAFEARRAY** copy) {
  if (!copy) return E_INVALIDARG;
  *copy = nullptr;
  if (!array) return S_OK;
  // The copy keeps the same element type and bounds, so element offsets match one to one.
  SAFEARRAY* result = SafeArrayCreate(array->vt, array->cDims, array->rgsabound);
  if (!result) return E_OUTOFMEMORY;
  const std::size_t count = ElementCount(array);
  for (std::size_t i = 0; i < count; ++i) {
    const HRESULT hr = VariantCopy(&Elements(result)[i], &Elements(array)[i]);
    // On a failed element copy the partial result is freed, and *copy stays null.
    if (FAILED(hr)) {
      SafeArrayDestroy(result);
      return hr;
    }
  }
  *copy = result;
  return S_OK;
}

UINT SafeArrayGetDim(const SAFEARRAY* array) { return array ? array->cDims : 0; }

HRESULT SafeArrayGetLBound(const SAFEARRAY* array, UINT dim, LONG* bound) {
  if (!array || !bound) return E_INVALIDARG;
  // Dimensions are numbered from 1.
  if (dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
  *bound = array->rgsabound[dim - 1].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(const SAFEARRAY* array, UINT dim, LONG* bound) {
  if (!array || !bound) return E_INVALIDARG;
  if (dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
  const SAFEARRAYBOUND& b = array->rgsabound[dim - 1];
  *bound = static_cast<LONG>(static_cast<std::int64_t>(b.lLbound) + b.cElements - 1);
  return S_OK;
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, const LONG* indices, const void* element) {
  if (!array || !indices || !element) return E_INVALIDARG;
  std::size_t at = 0;
  if (!ElementOffset(array, indices, &at)) return DISP_E_BADINDEX;
  return VariantCopy(&Elements(array)[at], static_cast<const VARIANT*>(element));
}

HRESULT SafeArrayGetElement(const SAFEARRAY* array, const LONG* indices, void* element) {
  if (!array || !indices || !element) return E_INVALIDARG;
  std::size_t at = 0;
  if (!ElementOffset(array, indices, &at)) return DISP_E_BADINDEX;
  auto* out = static_cast<VARIANT*>(element);
  // out is initialised, not cleared, so what it held is overwritten without release. The caller
  // owns the copy.
  VariantInit(out);
  return VariantCopy(out, &Elements(array)[at]);
}
