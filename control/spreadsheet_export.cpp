#include "control/spreadsheet_export.h"

#include <optional>
#include <string>
#include <vector>

#include "base/json_text.h"
#include "base/protocol.h"
#include "base/request_fields.h"
#include "base/request_note.h"
#include "platform/com/activation.h"
#include "platform/com/com_ptr.h"
#include "platform/sys/path_walk.h"

namespace {

using kycom::ComPtr;

constexpr int32_t kMaxColumns = 11;  // columns A to K
// The spreadsheet's own row limit; also bounds what a page can make us allocate.
constexpr int32_t kMaxRows = 1048576;
// Folder, separator and name as the application's path limit allows.
constexpr size_t kMaxFilePathBytes = 259;

struct SheetTexts {
  std::vector<std::u16string> times;
  std::vector<std::u16string> nums;
};

SheetTexts CollectTexts(const Json::Value& rows, int32_t rowCount) {
  SheetTexts texts;
  texts.times.reserve(static_cast<size_t>(rowCount));
  texts.nums.reserve(static_cast<size_t>(rowCount));
  for (int32_t r = 0; r < rowCount; ++r) {
    const Json::Value& row = JsonElement(rows, static_cast<Json::ArrayIndex>(r));
    texts.times.push_back(JsonValueToWString(JsonMember(row, "time")));
    texts.nums.push_back(JsonValueToWString(JsonMember(row, "num")));
  }
  return texts;
}

// rows x columns string cells, both bounds starting at 1; null when it cannot
// be allocated.
SAFEARRAY* MakeCellArray(const SheetTexts& texts, int32_t rows, int32_t columns) {
  const SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(rows), 1},
                                    {static_cast<ULONG>(columns), 1}};
  SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
  if (!array) return nullptr;
  for (LONG r = 1; r <= rows; ++r) {
    for (LONG c = 1; c <= columns; ++c) {
      const std::u16string& text = c == columns ? texts.nums[r - 1] : texts.times[r - 1];
      VARIANT cell;
      cell.vt = VT_BSTR;
      // A null BSTR is the empty text: missing rows cost no allocation.
      cell.bstrVal =
          text.empty() ? nullptr : SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
      const LONG indices[2] = {r, c};
      SafeArrayPutElement(array, indices, &cell);
      VariantClear(&cell);
    }
  }
  return array;
}

// A property get that answers an object; null when the call failed or
// answered something else.
ComPtr<IDispatch> GetObject(IDispatch* object, std::u16string_view name,
                            std::span<VARIANT> args = {}) {
  if (!object) return nullptr;
  VARIANT result;
  if (FAILED(InvokeDispatch(DISPATCH_PROPERTYGET, &result, object, name, args))) {
    VariantClear(&result);
    return nullptr;
  }
  ComPtr<IDispatch> out;
  if (result.vt == VT_DISPATCH) {
    out = ComPtr<IDispatch>::Adopt(result.pdispVal);
    result.vt = VT_EMPTY;  // the reference moved into out
  }
  VariantClear(&result);
  return out;
}

VARIANT StringArg(const std::u16string& text) {
  VARIANT arg;
  arg.vt = VT_BSTR;
  arg.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return arg;
}

}  // namespace

HRESULT InvokeDispatch(WORD kind, VARIANT* result, IDispatch* object, std::u16string_view name,
                       std::span<VARIANT> args) {
  if (result) VariantInit(result);
  if (!object) return E_POINTER;
  std::u16string member(name);
  LPOLESTR names[] = {member.data()};
  DISPID dispId = DISPID_UNKNOWN;
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &dispId);
  if (FAILED(hr)) return hr;

  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS params;
  params.cArgs = static_cast<UINT>(args.size());
  params.rgvarg = args.empty() ? nullptr : args.data();
  if (kind & DISPATCH_PROPERTYPUT) {
    params.cNamedArgs = 1;
    params.rgdispidNamedArgs = &putId;
  }
  return object->Invoke(dispId, IID_NULL, LOCALE_SYSTEM_DEFAULT, kind, &params, result, nullptr,
                        nullptr);
}

std::u16string ExportExcel(const Request& request) {
  const Json::Value& data = request.data;
  if (!NeedKey(data, "Path", FieldType::kText) || !NeedKey(data, "FileName", FieldType::kText) ||
      !NeedKey(data, "FileData", FieldType::kArray))
    return MakeResultCode(kReplyInvalid);
  const Json::Value& rows = JsonMember(data, "FileData");
  if (!rows.isArray()) {
    NoteRequestField(FieldProblem(data, "FileData", FieldType::kArray));
    return MakeResultCode(kReplyInvalid);
  }
  int32_t rowCount = 0;
  int32_t columns = 0;
  if (!NeedInt(data, "FileRow", &rowCount) || !NeedInt(data, "FileCol", &columns))
    return MakeResultCode(kReplyInvalid);
  // Sizes that name no valid range, and paths the application cannot take,
  // are refused before anything starts.
  if (rowCount < 1 || rowCount > kMaxRows || columns < 1 || columns > kMaxColumns) {
    NoteRequestRefused("\"FileRow\" takes 1 to " + std::to_string(kMaxRows) +
                       " rows and \"FileCol\" 1 to " + std::to_string(kMaxColumns) + " columns");
    return MakeResultCode(kReplyInvalid);
  }
  const std::u16string filePath =
      JsonPathText(JsonMember(data, "Path")) + u"\\" + JsonPathText(JsonMember(data, "FileName"));
  if (WideToUtf8(filePath).size() > kMaxFilePathBytes) return MakeResultCode(kReplyInvalid);
  // The application saves where the drive rule puts the file, and only
  // inside a drive.
  const std::optional<std::u16string> fullPath = kyplat::FullWindowsPath(filePath);
  if (!fullPath || !kyplat::LandsInsideItsDrive(*fullPath)) return MakeResultCode(kReplyInvalid);

  const SheetTexts texts = CollectTexts(rows, rowCount);

  // The host has initialised COM on this thread.
  ComPtr<IDispatch> app;
  if (FAILED(kycom::CoCreateInstanceByProgId(u"Excel.Application", nullptr,
                                             CLSCTX_LOCAL_SERVER | CLSCTX_INPROC_SERVER,
                                             IID_IDispatch, app.PutVoid())) ||
      !app)
    return MakeResultCode(kReplyInvalid);

  // From here on nothing is tested: a step that fails only leaves its object
  // out of the later calls.
  VARIANT hidden;
  hidden.vt = VT_I4;
  hidden.lVal = 0;
  InvokeDispatch(DISPATCH_PROPERTYPUT, nullptr, app.Get(), u"Visible", {&hidden, 1});

  ComPtr<IDispatch> workbooks = GetObject(app.Get(), u"Workbooks");
  ComPtr<IDispatch> workbook = GetObject(workbooks.Get(), u"Add");

  VARIANT cells;
  cells.vt = VT_ARRAY | VT_VARIANT;
  cells.parray = MakeCellArray(texts, rowCount, columns);
  if (!cells.parray) cells.vt = VT_EMPTY;

  ComPtr<IDispatch> sheet = GetObject(app.Get(), u"ActiveSheet");

  const std::string rangeText =
      "A1:" + std::string(1, static_cast<char>('A' + columns - 1)) + std::to_string(rowCount);
  VARIANT rangeArg = StringArg(Utf8ToWString(rangeText));
  ComPtr<IDispatch> range = GetObject(sheet.Get(), u"Range", {&rangeArg, 1});
  VariantClear(&rangeArg);
  if (range && cells.vt != VT_EMPTY)
    InvokeDispatch(DISPATCH_PROPERTYPUT, nullptr, range.Get(), u"Value", {&cells, 1});

  if (sheet) {
    VARIANT nameArg = StringArg(*fullPath);
    InvokeDispatch(DISPATCH_METHOD, nullptr, sheet.Get(), u"SaveAs", {&nameArg, 1});
    VariantClear(&nameArg);
  }

  InvokeDispatch(DISPATCH_METHOD, nullptr, app.Get(), u"Quit", {});
  range.Reset();
  sheet.Reset();
  workbook.Reset();
  workbooks.Reset();
  app.Reset();
  VariantClear(&cells);
  return MakeResultCode(kReplyOk);
}
