// COM-shaped types and interfaces: result codes, GUIDs, BSTR, VARIANT and the
// handful of interfaces the control, its module and the page host use.
//
// Interfaces are abstract classes whose only members are pure virtual
// functions, so each object carries a COM-style vtable and can be handed across
// shared-library boundaries. Interfaces have no virtual destructor on purpose:
// an object's life ends only through Release.
#pragma once

#include <compare>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "platform/sys/locale_info.h"
#include "platform/win/win32.h"

// ---- result codes ----------------------------------------------------------
using HRESULT = std::int32_t;
using SCODE = std::int32_t;

namespace kycom {
constexpr HRESULT MakeHresult(std::uint32_t bits) { return static_cast<HRESULT>(bits); }
}  // namespace kycom

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = kycom::MakeHresult(0x80004001u);
constexpr HRESULT E_NOINTERFACE = kycom::MakeHresult(0x80004002u);
constexpr HRESULT E_POINTER = kycom::MakeHresult(0x80004003u);
constexpr HRESULT E_ABORT = kycom::MakeHresult(0x80004004u);
constexpr HRESULT E_FAIL = kycom::MakeHresult(0x80004005u);
constexpr HRESULT E_UNEXPECTED = kycom::MakeHresult(0x8000FFFFu);
constexpr HRESULT E_ACCESSDENIED = kycom::MakeHresult(0x80070005u);
constexpr HRESULT E_OUTOFMEMORY = kycom::MakeHresult(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = kycom::MakeHresult(0x80070057u);

constexpr HRESULT CLASS_E_NOAGGREGATION = kycom::MakeHresult(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = kycom::MakeHresult(0x80040111u);
constexpr HRESULT REGDB_E_READREGDB = kycom::MakeHresult(0x80040150u);
constexpr HRESULT REGDB_E_WRITEREGDB = kycom::MakeHresult(0x80040151u);
constexpr HRESULT REGDB_E_CLASSNOTREG = kycom::MakeHresult(0x80040154u);
constexpr HRESULT CO_E_CLASSSTRING = kycom::MakeHresult(0x800401F3u);
constexpr HRESULT CO_E_DLLNOTFOUND = kycom::MakeHresult(0x800401F8u);
constexpr HRESULT CO_E_ERRORINDLL = kycom::MakeHresult(0x800401F9u);

// Interface-specific codes share one range: SELFREG_ and CONNECT_ overlap by design.
constexpr HRESULT SELFREG_E_TYPELIB = kycom::MakeHresult(0x80040200u);
constexpr HRESULT SELFREG_E_CLASS = kycom::MakeHresult(0x80040201u);
constexpr HRESULT CONNECT_E_NOCONNECTION = kycom::MakeHresult(0x80040200u);
constexpr HRESULT CONNECT_E_ADVISELIMIT = kycom::MakeHresult(0x80040201u);
constexpr HRESULT CONNECT_E_CANNOTCONNECT = kycom::MakeHresult(0x80040202u);
constexpr HRESULT CONNECT_E_OVERRIDDEN = kycom::MakeHresult(0x80040203u);

constexpr HRESULT DISP_E_UNKNOWNINTERFACE = kycom::MakeHresult(0x80020001u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = kycom::MakeHresult(0x80020003u);
constexpr HRESULT DISP_E_PARAMNOTFOUND = kycom::MakeHresult(0x80020004u);
constexpr HRESULT DISP_E_TYPEMISMATCH = kycom::MakeHresult(0x80020005u);
constexpr HRESULT DISP_E_UNKNOWNNAME = kycom::MakeHresult(0x80020006u);
constexpr HRESULT DISP_E_NONAMEDARGS = kycom::MakeHresult(0x80020007u);
constexpr HRESULT DISP_E_BADVARTYPE = kycom::MakeHresult(0x80020008u);
constexpr HRESULT DISP_E_EXCEPTION = kycom::MakeHresult(0x80020009u);
constexpr HRESULT DISP_E_BADINDEX = kycom::MakeHresult(0x8002000Bu);
constexpr HRESULT DISP_E_BADPARAMCOUNT = kycom::MakeHresult(0x8002000Eu);
constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = kycom::MakeHresult(0x8002000Fu);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
constexpr HRESULT HRESULT_FROM_WIN32(long error) {
  return error <= 0
             ? static_cast<HRESULT>(error)
             : kycom::MakeHresult((static_cast<std::uint32_t>(error) & 0xFFFFu) | 0x80070000u);
}

// ---- GUIDs ------------------------------------------------------------------
struct GUID {
  std::uint32_t Data1 = 0;
  std::uint16_t Data2 = 0;
  std::uint16_t Data3 = 0;
  std::uint8_t Data4[8] = {};

  friend constexpr bool operator==(const GUID&, const GUID&) = default;
  friend constexpr auto operator<=>(const GUID&, const GUID&) = default;
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
inline bool IsEqualIID(REFIID a, REFIID b) { return a == b; }
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return a == b; }

inline constexpr GUID GUID_NULL{};
inline constexpr IID IID_NULL{};

using OLECHAR = char16_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

// Text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}": written upper case, read in
// either case; braces are required.
int StringFromGUID2(REFGUID guid, LPOLESTR buffer,
                    int capacity);                      // chars written incl. NUL, 0 if too small
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);  // CO_E_CLASSSTRING when malformed
HRESULT IIDFromString(LPCOLESTR text, IID* iid);        // E_INVALIDARG when malformed
std::ostream& operator<<(std::ostream& out, const GUID& guid);

namespace kycom {
std::u16string GuidToString(const GUID& guid);
std::string GuidToUtf8(const GUID& guid);
bool GuidFromString(std::u16string_view text, GUID* guid);
bool GuidFromString(std::string_view text, GUID* guid);
}  // namespace kycom

// ---- strings ----------------------------------------------------------------
// A BSTR points at UTF-16 text preceded by its byte length and followed by a
// NUL; it may hold embedded NULs. A null BSTR is an empty text.
using BSTR = OLECHAR*;
BSTR SysAllocString(LPCOLESTR text);                  // null in, null out
BSTR SysAllocStringLen(LPCOLESTR text, UINT length);  // null text gives zeroed chars
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

// ---- VARIANT ------------------------------------------------------------------
using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
using DISPID = std::int32_t;
using LCID = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
};

struct IUnknown;
struct SAFEARRAY;
struct IDispatch;

struct VARIANT {
  VARTYPE vt = VT_EMPTY;
  WORD wReserved1 = 0;
  WORD wReserved2 = 0;
  WORD wReserved3 = 0;
  union {
    LONGLONG llVal;
    ULONGLONG ullVal;
    LONG lVal;
    ULONG ulVal;
    SHORT iVal;
    USHORT uiVal;
    BYTE bVal;
    char cVal;
    int intVal;
    UINT uintVal;
    float fltVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    BSTR* pbstrVal;
    LONG* plVal;
    VARIANT_BOOL* pboolVal;
    VARIANT* pvarVal;
    void* byref;
  };
  VARIANT() : llVal(0) {}
};
using VARIANTARG = VARIANT;

void VariantInit(VARIANTARG* v);
HRESULT VariantClear(VARIANTARG* v);  // frees a BSTR, releases an interface, leaves VT_EMPTY
HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* src);

// ---- SAFEARRAY --------------------------------------------------------------------
// Only arrays of VARIANTs (VT_ARRAY | VT_VARIANT), which is what automation
// servers take for a block of cells. Indices name the dimensions in the order
// of the bounds given to SafeArrayCreate.
struct SAFEARRAYBOUND {
  ULONG cElements = 0;
  LONG lLbound = 0;
};

struct SAFEARRAY {
  USHORT cDims = 0;
  VARTYPE vt = VT_EMPTY;
  ULONG cbElements = 0;
  SAFEARRAYBOUND* rgsabound = nullptr;  // cDims entries
  void* pvData = nullptr;               // the elements, first dimension varying slowest
};

// Null for an element type other than VT_VARIANT, no dimensions, a dimension
// of no elements, or a size that does not fit.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds);
HRESULT SafeArrayDestroy(SAFEARRAY* array);  // clears every element; null is fine
HRESULT SafeArrayCopy(const SAFEARRAY* array, SAFEARRAY** copy);
UINT SafeArrayGetDim(const SAFEARRAY* array);
// dim counts from 1. DISP_E_BADINDEX for a dimension the array lacks.
HRESULT SafeArrayGetLBound(const SAFEARRAY* array, UINT dim, LONG* bound);
HRESULT SafeArrayGetUBound(const SAFEARRAY* array, UINT dim, LONG* bound);
// element is a VARIANT, copied in or out; DISP_E_BADINDEX outside the bounds.
HRESULT SafeArrayPutElement(SAFEARRAY* array, const LONG* indices, const void* element);
HRESULT SafeArrayGetElement(const SAFEARRAY* array, const LONG* indices, void* element);

// Arguments are stored last to first, as automation passes them.
struct DISPPARAMS {
  VARIANTARG* rgvarg = nullptr;
  DISPID* rgdispidNamedArgs = nullptr;
  UINT cArgs = 0;
  UINT cNamedArgs = 0;
};

struct EXCEPINFO {
  WORD wCode = 0;
  WORD wReserved = 0;
  BSTR bstrSource = nullptr;
  BSTR bstrDescription = nullptr;
  BSTR bstrHelpFile = nullptr;
  DWORD dwHelpContext = 0;
  void* pvReserved = nullptr;
  HRESULT (*pfnDeferredFillIn)(EXCEPINFO*) = nullptr;
  SCODE scode = 0;
};

constexpr WORD DISPATCH_METHOD = 1;
constexpr WORD DISPATCH_PROPERTYGET = 2;
constexpr WORD DISPATCH_PROPERTYPUT = 4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 8;
constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_VALUE = 0;
constexpr DISPID DISPID_PROPERTYPUT = -3;

// ---- interface ids (the published values) ------------------------------------------
inline constexpr IID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IConnectionPointContainer{
    0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IConnectionPoint{
    0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IObjectSafety{
    0xCB5BDC81, 0x93C1, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};
inline constexpr IID IID_IPersistPropertyBag{
    0x37D84F60, 0x42CB, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
inline constexpr IID IID_IPersistStreamInit{
    0x7FD52380, 0x4E07, 0x101B, {0xAE, 0x2D, 0x08, 0x00, 0x2B, 0x2E, 0xC7, 0x13}};
inline constexpr IID IID_IPersistStorage{
    0x0000010A, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IPersistMemory{
    0xBD1AE5E0, 0xA6AE, 0x11CE, {0xBD, 0x37, 0x50, 0x42, 0x00, 0xC1, 0x00, 0x00}};

// ---- interfaces -------------------------------------------------------------------
// Each interface names its id as kIid and, when it extends another, that one as
// BaseInterface; the object helpers answer QueryInterface from these.
struct IUnknown {
  static constexpr const IID& kIid = IID_IUnknown;
  virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
};

struct IClassFactory : IUnknown {
  static constexpr const IID& kIid = IID_IClassFactory;
  using BaseInterface = IUnknown;
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;
};

struct ITypeInfo;  // type information is not offered; GetTypeInfo answers E_NOTIMPL

struct IDispatch : IUnknown {
  static constexpr const IID& kIid = IID_IDispatch;
  using BaseInterface = IUnknown;
  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
  virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT nameCount, LCID lcid,
                                DISPID* dispIds) = 0;
  virtual HRESULT Invoke(DISPID dispId, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                         VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) = 0;
};

struct IConnectionPointContainer;
struct IEnumConnections;       // enumeration is not offered: E_NOTIMPL
struct IEnumConnectionPoints;  // likewise

struct IConnectionPoint : IUnknown {
  static constexpr const IID& kIid = IID_IConnectionPoint;
  using BaseInterface = IUnknown;
  virtual HRESULT GetConnectionInterface(IID* iid) = 0;
  virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
  virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
  virtual HRESULT Unadvise(DWORD cookie) = 0;
  virtual HRESULT EnumConnections(IEnumConnections** connections) = 0;
};

struct IConnectionPointContainer : IUnknown {
  static constexpr const IID& kIid = IID_IConnectionPointContainer;
  using BaseInterface = IUnknown;
  virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) = 0;
  virtual HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) = 0;
};

constexpr DWORD INTERFACESAFE_FOR_UNTRUSTED_CALLER = 1;
constexpr DWORD INTERFACESAFE_FOR_UNTRUSTED_DATA = 2;

// In-place activation of a control in a container's window: only the part
// a page host uses. The client site is not modelled (pass null).
inline constexpr IID IID_IOleObject{0x00000112, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr LONG OLEIVERB_SHOW = -1;
constexpr LONG OLEIVERB_INPLACEACTIVATE = -5;
constexpr DWORD OLECLOSE_NOSAVE = 1;

struct IOleObject : IUnknown {
  static constexpr const IID& kIid = IID_IOleObject;
  using BaseInterface = IUnknown;
  // Creates the object's window as a child of parent over rect.
  virtual HRESULT DoVerb(LONG verb, const MSG* msg, IUnknown* clientSite, LONG index, HWND parent,
                         const RECT* rect) = 0;
  // Destroys the object's window; the object lives on until released.
  virtual HRESULT Close(DWORD saveOption) = 0;
};

struct IObjectSafety : IUnknown {
  static constexpr const IID& kIid = IID_IObjectSafety;
  using BaseInterface = IUnknown;
  virtual HRESULT GetInterfaceSafetyOptions(REFIID riid, DWORD* supported, DWORD* enabled) = 0;
  virtual HRESULT SetInterfaceSafetyOptions(REFIID riid, DWORD mask, DWORD enabled) = 0;
};
