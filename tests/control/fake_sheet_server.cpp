// The fake spreadsheet application: Application, Workbooks, Workbook,
// Worksheet and Range objects with just the members the export calls.
#include <mutex>
#include <span>
#include <string>

#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch.h"
#include "platform/sys/utf16.h"
#include "tests/control/fake_sheet.h"

namespace {

// Counts the live SheetObjects and class factories; FakeSheetLiveObjects and DllCanUnloadNow both
// read it.
kycom::ModuleCounter g_module;
// Guards the three strings below; Log, Failing, FakeSheetReset and FakeSheetLog each take it.
std::mutex g_lock;
std::string g_log;
// FakeSheetLog returns a pointer into this copy, so later Log calls can append to g_log without
// moving the caller's text; only the next FakeSheetLog call overwrites it.
std::string g_logCopy;
std::string g_failing;

enum class Kind { kApp, kWorkbooks, kWorkbook, kSheet, kRange };
// The DISPIDs run consecutively from 1 to kQuit, so Invoke can index kNames with them directly and
// check the range with two comparisons.
enum : DISPID { kVisible = 1, kWorkbooks, kAdd, kActiveSheet, kRange, kValue, kSaveAs, kQuit };

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::kApp:
      return "App";
    case Kind::kWorkbooks:
      return "Workbooks";
    case Kind::kWorkbook:
      return "Workbook";
    case Kind::kSheet:
      return "Sheet";
    case Kind::kRange:
      return "Range";
  }
  return "?";
}

// Strings are logged as UTF-8 and 4-byte integers as decimal. Any other type is logged as "vt" and
// its number, for example "vt5" for VT_R8.
std::string Text(const VARIANT& v) {
  if (v.vt == VT_BSTR) return kyplat::Utf16ToUtf8(kycom::BstrToString(v.bstrVal));
  if (v.vt == VT_I4) return std::to_string(v.lVal);
  return "vt" + std::to_string(v.vt);
}

// "rows x cols @ first row, first col [cells by row, | between cells]".
std::string ArrayText(const VARIANT& v) {
  // Anything but a two-dimensional array of VARIANTs is logged as such and not read.
  if (v.vt != (VT_ARRAY | VT_VARIANT) || SafeArrayGetDim(v.parray) != 2) return "not a 2D array";
  LONG lo1 = 0, hi1 = 0, lo2 = 0, hi2 = 0;
  SafeArrayGetLBound(v.parray, 1, &lo1);
  SafeArrayGetUBound(v.parray, 1, &hi1);
  SafeArrayGetLBound(v.parray, 2, &lo2);
  SafeArrayGetUBound(v.parray, 2, &hi2);
  // For bounds 1..2 by 1..3 this writes "2x3@1,1 [", followed by the six cells row by row.
  std::string out = std::to_string(hi1 - lo1 + 1) + "x" + std::to_string(hi2 - lo2 + 1) + "@" +
                    std::to_string(lo1) + "," + std::to_string(lo2) + " [";
  for (LONG r = lo1; r <= hi1; ++r) {
    for (LONG c = lo2; c <= hi2; ++c) {
      const LONG at[2] = {r, c};
      VARIANT cell;
      SafeArrayGetElement(v.parray, at, &cell);
      // Non-string cells are wrapped in angle brackets, so the number 5 logs as "<5>" while the
      // string "5" logs as "5".
      out += (cell.vt == VT_BSTR ? Text(cell) : "<" + Text(cell) + ">");
      out += c < hi2 ? "|" : (r < hi1 ? ";" : "");
      // SafeArrayGetElement hands back a copy, so each cell is cleared once it has been logged.
      VariantClear(&cell);
    }
  }
  return out + "]";
}

void Log(const std::string& line) {
  std::lock_guard lock(g_lock);
  g_log += line + "\n";
}

bool Failing(const char* member) {
  std::lock_guard lock(g_lock);
  return g_failing == member;
}

// One class serves every object of the fake; kind_ decides which member calls return a new child
// object.
class SheetObject final
    : public kycom::ComObject<SheetObject, kycom::DispatchImpl<SheetObject, IDispatch>> {
 public:
  explicit SheetObject(kycom::ModuleCounter& module, Kind kind = Kind::kApp)
      : ComObject(&module), kind_(kind) {}

  static std::span<const kycom::DispatchMember> DispatchMembers() {
    static constexpr kycom::DispatchMember kMembers[] = {
        {u"Visible", kVisible}, {u"Workbooks", kWorkbooks},
        {u"Add", kAdd},         {u"ActiveSheet", kActiveSheet},
        {u"Range", kRange},     {u"Value", kValue},
        {u"SaveAs", kSaveAs},   {u"Quit", kQuit}};
    return kMembers;
  }

  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO*, UINT*) override {
    static constexpr const char* kNames[] = {"",      "Visible", "Workbooks", "Add", "ActiveSheet",
                                             "Range", "Value",   "SaveAs",    "Quit"};
    // Unknown DISPIDs, and calls without DISPPARAMS, fail before anything is logged.
    if (id < kVisible || id > kQuit || !params) return DISP_E_MEMBERNOTFOUND;
    const char* how = flags == DISPATCH_PROPERTYGET   ? "get "
                      : flags == DISPATCH_PROPERTYPUT ? "put "
                      : flags == DISPATCH_METHOD      ? "call "
                                                      : "odd ";
    std::string line = how + std::string(KindName(kind_)) + "." + kNames[id];
    const bool put = flags == DISPATCH_PROPERTYPUT;
    // A property put must carry exactly one named argument, DISPID_PROPERTYPUT, and any other call
    // must carry none. A mismatch is only noted in the log, so the tests can see it.
    if (put != (params->cNamedArgs == 1 && params->rgdispidNamedArgs &&
                params->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT))
      line += " (named arguments wrong)";
    // Arguments are logged in rgvarg order, which IDispatch fills last argument first.
    for (UINT i = 0; i < params->cArgs; ++i) {
      const VARIANT& arg = params->rgvarg[i];
      line += " " + (id == kValue ? ArrayText(arg) : (arg.vt == VT_I4 ? "I4 " : "") + Text(arg));
    }
    Log(line);
    // The call is logged before the failure check, so a member made to fail still shows in the
    // log.
    if (Failing(kNames[id])) return E_FAIL;

    // Only four steps make a child object: App.Workbooks, Workbooks.Add, App.ActiveSheet and
    // Sheet.Range. ActiveSheet is asked of the App, not of a workbook.
    Kind made;
    if (kind_ == Kind::kApp && id == kWorkbooks) {
      made = Kind::kWorkbooks;
    } else if (kind_ == Kind::kWorkbooks && id == kAdd) {
      made = Kind::kWorkbook;
    } else if (kind_ == Kind::kApp && id == kActiveSheet) {
      made = Kind::kSheet;
    } else if (kind_ == Kind::kSheet && id == kRange) {
      made = Kind::kRange;
    } else {
      return S_OK;  // Visible, Value, SaveAs, Quit: taken as they come
    }
    if (!result) return E_POINTER;
    result->vt = VT_DISPATCH;
    // Each navigating call makes a fresh object, counted in g_module.
    result->pdispVal = new SheetObject(g_module, made);
    return S_OK;
  }

 private:
  Kind kind_;
};

}  // namespace

KYCOM_EXPORT HRESULT DllGetClassObject(const CLSID& rclsid, const IID& riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (rclsid != CLSID_FakeSheet) return CLASS_E_CLASSNOTAVAILABLE;
  // Only CLSID_FakeSheet is served. Its factory comes from kycom::GetClassObject for SheetObject
  // and is counted against g_module.
  return kycom::GetClassObject<SheetObject>(g_module, riid, object);
}

KYCOM_EXPORT HRESULT DllCanUnloadNow() { return g_module.CanUnloadNow(); }

KYCOM_EXPORT void FakeSheetReset(const char* failingMember) {
  std::lock_guard lock(g_lock);
  g_log.clear();
  // Null clears the failing member. The empty string then matches no name Invoke can reach,
  // because the range check excludes the empty kNames entry.
  g_failing = failingMember ? failingMember : "";
}

KYCOM_EXPORT const char* FakeSheetLog() {
  std::lock_guard lock(g_lock);
  g_logCopy = g_log;
  return g_logCopy.c_str();
}

KYCOM_EXPORT long FakeSheetLiveObjects() { return g_module.Count(); }
