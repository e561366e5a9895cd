/*
 * Tests the spreadsheet export handler against a fake automation server, which a temporary
 * registry lists under the spreadsheet application's ProgID. Each case builds a JSON request, runs
 * it through ExportExcel and compares the UTF-8 reply with one of two fixed answers. It then reads
 * the fake's call log to see which automation steps ran and with what arguments. The fixture
 * clears that log before each test and, at teardown, requires every object the fake handed out to
 * have been released. The last tests check the SAFEARRAY and dispatch helpers the export relies
 * on.
 */
#include <gtest/gtest.h>
#include <json/json.h>
#include <limits.h>
#include <stdlib.h>

#include <array>
#include <string>

#include "base/json_text.h"
#include "control/spreadsheet_export.h"
#include "platform/com/activation.h"
#include "platform/com/registry.h"
#include "platform/sys/utf16.h"
#include "tests/control/fake_sheet.h"
#include "tests/platform/com/temp_registry.h"
#include "tests/support/temp_drives.h"

namespace {

// The reply when a request goes ahead; a step that fails inside the application still gives this
// reply, as the failed-steps test shows.
const std::string kExported = "{\"Code\":0,\"Data\":\"null\"}\n";
// The reply for a request refused before any automation call, and also when no application is
// registered.
const std::string kRefused = "{\"Code\":1,\"Data\":\"null\"}\n";

// Parses the request text and passes it to ExportExcel with 0 as the first member; a parse failure
// is flagged, but the call still runs.
std::string Export(const std::string& data) {
  Json::Value value;
  EXPECT_TRUE(Json::Reader().parse(data, value)) << data;
  return WideToUtf8(ExportExcel({0, value}));
}

// {"Path","FileName","FileData":[rows],"FileRow","FileCol"} with rows "tN"/"nN".
std::string ExportRequest(int dataRows, int fileRow, int fileCol,
                          const std::string& path = "C:\\out",
                          const std::string& name = "count.xlsx") {
  Json::Value data(Json::objectValue);
  data["Path"] = path;
  data["FileName"] = name;
  data["FileData"] = Json::Value(Json::arrayValue);
  // Rows are numbered from 1, so two rows give
  // [{"time":"t1","num":"n1"},{"time":"t2","num":"n2"}]; this lets the cell log show which row
  // landed where.
  for (int i = 1; i <= dataRows; ++i) {
    Json::Value row(Json::objectValue);
    row["time"] = "t" + std::to_string(i);
    row["num"] = "n" + std::to_string(i);
    data["FileData"].append(row);
  }
  data["FileRow"] = fileRow;
  data["FileCol"] = fileCol;
  return Json::FastWriter().write(data);
}

class SpreadsheetExportTest : public TempRegistryTest {
 protected:
  // The path cases accept C: and D: and refuse Z:, which depends on the drives this member
  // provides.
  TempDrives drives_;
  void SetUp() override {
    TempRegistryTest::SetUp();
    // A null name means no step of the fake is made to fail; the failed-steps test passes a name
    // instead.
    FakeSheetReset(nullptr);
  }
  void TearDown() override {
    EXPECT_EQ(FakeSheetLiveObjects(), 0) << "objects left unreleased";
    // Runs before the base teardown, so the in-process server can be unloaded while its
    // registration still exists.
    CoFreeUnusedLibraries();
    TempRegistryTest::TearDown();
  }

  // Registers the fake under the spreadsheet application's ProgID.
  static void RegisterFake() {
    // If realpath fails, the built path is registered as it stands.
    char resolved[PATH_MAX];
    const std::string path =
        realpath(KY_FAKE_SHEET_SERVER, resolved) ? resolved : KY_FAKE_SHEET_SERVER;
    const std::u16string clsid = kycom::GuidToString(CLSID_FakeSheet);
    // Two entries are needed: ProgID to CLSID here, then CLSID to the server's file below, for
    // activation by ProgID to reach the fake.
    ASSERT_EQ(kycom::RegSetString(HKEY_CLASSES_ROOT, u"Excel.Application\\CLSID", u"", clsid),
              ERROR_SUCCESS);
    ASSERT_EQ(kycom::RegSetString(HKEY_CLASSES_ROOT, u"CLSID\\" + clsid + u"\\InprocServer32", u"",
                                  kyplat::Utf8ToUtf16(path)),
              ERROR_SUCCESS);
  }
};

TEST_F(SpreadsheetExportTest, WithoutSpreadsheetApplicationAnswersOne) {
  // Without RegisterFake nothing is registered, so the request is refused and the fake logs
  // nothing.
  EXPECT_EQ(Export(ExportRequest(3, 3, 2)), kRefused);
  EXPECT_STREQ(FakeSheetLog(), "");
}

TEST_F(SpreadsheetExportTest, WritesTheCellsThroughAutomation) {
  RegisterFake();
  EXPECT_EQ(Export(ExportRequest(3, 3, 2)), kExported);
  // The range is FileRow by FileCol from A1, and the values go in as one 3x2 array with lower
  // bounds 1,1. The file path is Path and FileName joined by a backslash, and Quit comes last.
  EXPECT_STREQ(FakeSheetLog(),
               "put App.Visible I4 0\n"
               "get App.Workbooks\n"
               "get Workbooks.Add\n"
               "get App.ActiveSheet\n"
               "get Sheet.Range A1:B3\n"
               "put Range.Value 3x2@1,1 [t1|n1;t2|n2;t3|n3]\n"
               "call Sheet.SaveAs C:\\out\\count.xlsx\n"
               "call App.Quit\n");
}

TEST_F(SpreadsheetExportTest, RangeAndCellsFollowRowAndColumnCounts) {
  RegisterFake();
  struct Case {
    int dataRows, fileRow, fileCol;
    const char* range;
    const char* value;  // null: not checked
  };
  // Worked cases: {2,4,2} asks for A1:B4 with rows 3 and 4 blank; {1,1,3} puts times in A and B
  // and the number in C; 11 columns reach K.
  const Case cases[] = {
      // Rows beyond "FileData" are empty cells; rows beyond "FileRow" are left out.
      {2, 4, 2, "A1:B4", "4x2@1,1 [t1|n1;t2|n2;|;|]"},
      {3, 2, 2, "A1:B2", "2x2@1,1 [t1|n1;t2|n2]"},
      // The last column holds the numbers, every other one the times.
      {2, 2, 1, "A1:A2", "2x1@1,1 [n1;n2]"},
      {1, 1, 3, "A1:C1", "1x3@1,1 [t1|t1|n1]"},
      {1, 1, 11, "A1:K1", nullptr},
      // Four-digit row counts fit (a fixed 8-character range text would not).
      {0, 1000, 2, "A1:B1000", nullptr},
      {0, 12345, 11, "A1:K12345", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    FakeSheetReset(nullptr);
    EXPECT_EQ(Export(ExportRequest(c.dataRows, c.fileRow, c.fileCol)), kExported);
    const std::string log = FakeSheetLog();
    EXPECT_NE(log.find(std::string("get Sheet.Range ") + c.range + "\n"), std::string::npos) << log;
    if (c.value) {
      EXPECT_NE(log.find(std::string("put Range.Value ") + c.value + "\n"), std::string::npos)
          << log;
    }
  }
}

TEST_F(SpreadsheetExportTest, RefusesBeforeStartingAnything) {
  RegisterFake();
  // 250 bytes, a separator and the 9-byte name make 260 bytes, one over the limit; "C:\" plus 246
  // bytes gives 249 + 1 + 9 = 259, which passes below.
  const std::string tooLong(250, 'p');
  const std::string cases[] = {
      R"({"FileName":"a.xlsx","FileData":[],"FileRow":1,"FileCol":2})",
      R"({"Path":"C:","FileData":[],"FileRow":1,"FileCol":2})",
      R"({"Path":"C:","FileName":"a.xlsx","FileRow":1,"FileCol":2})",
      R"({"Path":null,"FileName":"a.xlsx","FileData":[],"FileRow":1,"FileCol":2})",
      R"({"Path":"C:","FileName":"a.xlsx","FileData":null,"FileRow":1,"FileCol":2})",
      R"({"Path":"C:","FileName":"a.xlsx","FileData":{"time":"1"},"FileRow":1,"FileCol":2})",
      "null",
      // Sizes that name no valid range, or more rows than a sheet has.
      ExportRequest(1, 0, 2),
      ExportRequest(1, -3, 2),
      ExportRequest(1, 1048577, 2),
      ExportRequest(1, 1, 0),
      ExportRequest(1, 1, 12),
      R"({"Path":"C:","FileName":"a.xlsx","FileData":[],"FileRow":1})",
      // Folder, separator and name beyond 259 bytes.
      ExportRequest(1, 1, 2, tooLong, "name.xlsx"),
  };
  for (const std::string& request : cases) {
    SCOPED_TRACE(request);
    EXPECT_EQ(Export(request), kRefused);
  }
  // A single empty log after every refusal shows that none of them reached the application.
  EXPECT_STREQ(FakeSheetLog(), "");
  // 259 bytes exactly still go.
  EXPECT_EQ(Export(ExportRequest(1, 1, 2, "C:\\" + std::string(246, 'p'), "name.xlsx")), kExported);
}

// The application is handed the full Windows path of a file inside the
// drives; other paths start nothing.
TEST_F(SpreadsheetExportTest, SavesOnlyInsideTheDrives) {
  RegisterFake();
  struct Case {
    std::string path;
    std::string name;
    const char* saved;  // null: refused
  };
  // A trailing separator is not doubled, a lower-case drive is upper-cased, ".." is resolved, a
  // rooted path without a drive goes to C:, and trailing dots and spaces are trimmed. UNC and
  // device paths, wildcards, colons, control characters, embedded NULs, reserved names and unknown
  // drives are refused.
  const Case cases[] = {
      {"D:\\out\\", "count.xlsx", "D:\\out\\count.xlsx"},
      {"d:/a/../out", "count.xlsx", "D:\\out\\count.xlsx"},
      {"\\out", "count.xlsx", "C:\\out\\count.xlsx"},
      {"/tmp", "count.xlsx", "C:\\tmp\\count.xlsx"},
      {"out", "..\\..\\..\\count.xlsx", "C:\\count.xlsx"},
      {"\\\\server\\share", "count.xlsx", nullptr},
      {"\\\\?\\D:\\out", "count.xlsx", nullptr},
      {"\\\\.\\D:", "count.xlsx", nullptr},
      {"D:\\out", "count?.xlsx", nullptr},
      {"D:\\out", "a:b.xlsx", nullptr},
      {"D:\\out\r\n", "count.xlsx", nullptr},
      {"Z:\\out", "count.xlsx", nullptr},
      {std::string("D:\\out\0\\..", 10), "count.xlsx", nullptr},
      {"D:\\out", std::string("count.xlsx\0.bat", 15), nullptr},
      {"D:\\out", "con.xlsx", nullptr},
      {"D:\\OUT. ", "count.xlsx ", "D:\\OUT\\count.xlsx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + c.name);
    // Reset per case, so the log holds only this request's calls.
    FakeSheetReset(nullptr);
    const std::string reply = Export(ExportRequest(1, 1, 2, c.path, c.name));
    const std::string log = FakeSheetLog();
    if (c.saved) {
      EXPECT_EQ(reply, kExported);
      EXPECT_NE(log.find(std::string("call Sheet.SaveAs ") + c.saved + "\n"), std::string::npos)
          << log;
    } else {
      EXPECT_EQ(reply, kRefused);
      EXPECT_EQ(log, "");
    }
  }
}

TEST_F(SpreadsheetExportTest, FailedStepsAreNotReportedAndTheApplicationStillQuits) {
  RegisterFake();
  struct Case {
    const char* failing;
    const char* log;
  };
  // A failed Workbooks get skips only Add; a failed ActiveSheet skips range, values and save. In
  // every case Quit still runs and the reply stays kExported.
  const Case cases[] = {
      // No workbook collection: nothing is called on a missing object.
      {"Workbooks",
       "put App.Visible I4 0\nget App.Workbooks\nget App.ActiveSheet\nget Sheet.Range A1:B1\n"
       "put Range.Value 1x2@1,1 [t1|n1]\ncall Sheet.SaveAs C:\\out\\count.xlsx\ncall App.Quit\n"},
      {"ActiveSheet",
       "put App.Visible I4 0\nget App.Workbooks\nget Workbooks.Add\nget App.ActiveSheet\n"
       "call App.Quit\n"},
      {"SaveAs",
       "put App.Visible I4 0\nget App.Workbooks\nget Workbooks.Add\nget App.ActiveSheet\n"
       "get Sheet.Range A1:B1\nput Range.Value 1x2@1,1 [t1|n1]\n"
       "call Sheet.SaveAs C:\\out\\count.xlsx\ncall App.Quit\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    FakeSheetReset(c.failing);
    EXPECT_EQ(Export(ExportRequest(1, 1, 2)), kExported);
    EXPECT_STREQ(FakeSheetLog(), c.log);
  }
}

// ---- the automation helpers the export stands on --------------------------------------------

TEST(SafeArray, TwoDimensionalVariantCells) {
  // Each bound is {element count, lower bound}, so 3 elements from 1 give an upper bound of 3;
  // dimensions are counted from 1, so dimension 3 does not exist.
  const SAFEARRAYBOUND bounds[2] = {{3, 1}, {2, 1}};
  SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
  ASSERT_NE(array, nullptr);
  LONG bound = 0;
  EXPECT_EQ(SafeArrayGetUBound(array, 1, &bound), S_OK);
  EXPECT_EQ(bound, 3);
  EXPECT_EQ(SafeArrayGetUBound(array, 2, &bound), S_OK);
  EXPECT_EQ(bound, 2);
  EXPECT_EQ(SafeArrayGetLBound(array, 2, &bound), S_OK);
  EXPECT_EQ(bound, 1);
  EXPECT_EQ(SafeArrayGetLBound(array, 3, &bound), DISP_E_BADINDEX);

  VARIANT text;
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocString(u"cell");
  const LONG at[2] = {3, 1};
  ASSERT_EQ(SafeArrayPutElement(array, at, &text), S_OK);
  VariantClear(&text);
  // Each index pair is one step outside the 1..3 by 1..2 bounds.
  for (const auto& outside : {std::array<LONG, 2>{0, 1}, {4, 1}, {1, 3}, {1, 0}}) {
    EXPECT_EQ(SafeArrayPutElement(array, outside.data(), &text), DISP_E_BADINDEX);
  }

  // Copies are deep; clearing the variant frees the array and its strings.
  VARIANT holder;
  holder.vt = VT_ARRAY | VT_VARIANT;
  holder.parray = array;
  VARIANT copy;
  ASSERT_EQ(VariantCopy(&copy, &holder), S_OK);
  // VariantCopy gives the copy its own array, so clearing the holder below frees the original
  // without harming the copy.
  ASSERT_NE(copy.parray, array);
  VariantClear(&holder);
  VARIANT cell;
  ASSERT_EQ(SafeArrayGetElement(copy.parray, at, &cell), S_OK);
  ASSERT_EQ(cell.vt, VT_BSTR);
  EXPECT_EQ(kyplat::Utf16ToUtf8(std::u16string(cell.bstrVal, SysStringLen(cell.bstrVal))), "cell");
  VariantClear(&cell);
  const LONG empty[2] = {1, 1};
  ASSERT_EQ(SafeArrayGetElement(copy.parray, empty, &cell), S_OK);
  // Cells never written read back as VT_EMPTY.
  EXPECT_EQ(cell.vt, VT_EMPTY);
  EXPECT_EQ(VariantClear(&copy), S_OK);

  // A zero-length dimension, a two-dimensional BSTR array and a size whose element count overflows
  // all make this implementation return null.
  const SAFEARRAYBOUND none[1] = {{0, 1}};
  EXPECT_EQ(SafeArrayCreate(VT_VARIANT, 1, none), nullptr);
  EXPECT_EQ(SafeArrayCreate(VT_BSTR, 2, bounds), nullptr);
  const SAFEARRAYBOUND huge[2] = {{0xFFFFFFFFu, 1}, {0xFFFFFFFFu, 1}};
  EXPECT_EQ(SafeArrayCreate(VT_VARIANT, 2, huge), nullptr);
}

TEST_F(SpreadsheetExportTest, InvokeDispatchReportsUnknownMembers) {
  RegisterFake();
  IDispatch* app = nullptr;
  ASSERT_EQ(kycom::CoCreateInstanceByProgId(u"Excel.Application", nullptr, CLSCTX_INPROC_SERVER,
                                            IID_IDispatch, reinterpret_cast<void**>(&app)),
            S_OK);
  VARIANT result;
  // An unknown name fails with DISP_E_UNKNOWNNAME and leaves the result as VT_EMPTY.
  EXPECT_EQ(InvokeDispatch(DISPATCH_PROPERTYGET, &result, app, u"NoSuchMember", {}),
            DISP_E_UNKNOWNNAME);
  EXPECT_EQ(result.vt, VT_EMPTY);
  EXPECT_EQ(InvokeDispatch(DISPATCH_METHOD, nullptr, nullptr, u"Quit", {}), E_POINTER);
  // Names compare without regard to case.
  EXPECT_EQ(InvokeDispatch(DISPATCH_METHOD, nullptr, app, u"quit", {}), S_OK);
  // Only the lower-case call reached the fake; the unknown member and the null-object call logged
  // nothing.
  EXPECT_STREQ(FakeSheetLog(), "call App.Quit\n");
  // Releases the reference CoCreateInstanceByProgId gave, so teardown's live-object count can
  // reach zero.
  app->Release();
}

}  // namespace
