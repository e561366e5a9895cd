/*
 * Tests the small request handlers against faked platform pieces. These handlers give the plugin
 * version from the module's version resource and the first day of the week from the locale, open a
 * picture or folder through the shell, and let the user pick a parameter file or folder in a
 * dialog. The fakes are a version-resource table keyed by file path, a locale override, a record
 * of shell-execute calls and a queue of dialog answers. Each test runs on SettingsTest's temporary
 * drive table, where D: maps to the drives_ "d" folder. The last test checks that the router hands
 * these requests to the same handlers.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "control/module_version.h"
#include "control/small_requests.h"
#include "platform/sys/locale_info.h"
#include "platform/sys/version_info.h"
#include "platform/win/shell_execute.h"
#include "tests/control/settings_test_support.h"
#include "tests/support/control_test_support.h"

namespace {

// Fixes the module's file name, so that version resources are declared at g_moduleDir plus
// "KyVideo.OCX". TearDown clears every fake before the base class restores the settings.
class SmallRequests : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    savedFileName_ = g_moduleFileName;
    g_moduleFileName = u"KyVideo.OCX";
    kyplat::ClearShellExecuteCalls();
  }
  void TearDown() override {
    // The resource is keyed by the full path, so it is removed before the file name is restored.
    kyplat::RemoveVersionResource(g_moduleDir + g_moduleFileName);
    g_moduleFileName = savedFileName_;
    kyplat::SetFirstDayOfWeekOverride(std::nullopt);
    kyplat::ClearShellExecuteCalls();
    SettingsTest::TearDown();
  }
  std::u16string savedFileName_;
};

TEST_F(SmallRequests, VersionComesFromTheModulesResource) {
  // With no resource declared for the module, the reply is Code 3.
  EXPECT_EQ(WideToUtf8(GetPluginVersion()), "{\"Code\":3,\"Data\":\"null\"}\n");

  DeclareModuleVersionResource(g_moduleDir + g_moduleFileName);
  EXPECT_EQ(WideToUtf8(GetPluginVersion()), "{\"Code\":0,\"version\":\"1.0.0.1\"}\n");

  struct Case {
    DWORD ms, ls;
    const char* text;
  };
  // The high and low words of the MS half give the first two parts, and those of the LS half give
  // the last two. For example, 0x00010001 and 0x0000001F give 1.1.0.31.
  const Case cases[] = {{0x00010001, 0x0000001F, "1.1.0.31"},
                        {0xFFFF0000, 0x0000FFFF, "65535.0.0.65535"}};
  for (const Case& c : cases) {
    VS_FIXEDFILEINFO info;
    info.dwFileVersionMS = c.ms;
    info.dwFileVersionLS = c.ls;
    kyplat::SetVersionResource(g_moduleDir + g_moduleFileName, info);
    EXPECT_EQ(WideToUtf8(GetPluginVersion()),
              std::string("{\"Code\":0,\"version\":\"") + c.text + "\"}\n");
  }

  // Another module's resource is not ours.
  g_moduleFileName = u"Other.OCX";
  EXPECT_EQ(WideToUtf8(GetPluginVersion()), "{\"Code\":3,\"Data\":\"null\"}\n");
  // The name is put back so that TearDown removes the resource set above.
  g_moduleFileName = u"KyVideo.OCX";
}

// The locale value counts from Monday, and the reply counts from Sunday: "0" (Monday) answers "1",
// and "6" (Sunday) answers "0". An empty value or "-" answers "1", and "/" answers "0".
TEST_F(SmallRequests, FirstDayOfWeekCountsFromSunday) {
  struct Case {
    std::u16string locale;
    const char16_t* reply;
  };
  const Case cases[] = {{u"0", u"1"}, {u"1", u"2"}, {u"2", u"3"}, {u"3", u"4"}, {u"4", u"5"},
                        {u"5", u"6"}, {u"6", u"0"}, {u"", u"1"},  {u"/", u"0"}, {u"-", u"1"}};
  for (const Case& c : cases) {
    kyplat::SetFirstDayOfWeekOverride(c.locale);
    EXPECT_EQ(GetFirstDayOfWeek(), c.reply) << WideToUtf8(c.locale);
  }
}

// The path is made absolute, then quoted as one argument to rundll32. A path with no drive takes
// C:. A trailing backslash is doubled, as in "D:\\", so that the closing quote is not escaped.
TEST_F(SmallRequests, PictureOpensFullScreenWithItsPathAsOneArgument) {
  struct Case {
    const char* data;
    const char16_t* parameters;  // null: nothing started
  };
  const Case cases[] = {
      {R"({"PicPath":"D:\\Pics\\a b.jpg"})",
       u"C:\\Windows\\System32//shimgvw.dll imageview_fullscreen \"D:\\Pics\\a b.jpg\""},
      {R"({"PicPath":"D:\\"})",
       u"C:\\Windows\\System32//shimgvw.dll imageview_fullscreen \"D:\\\\\""},
      // The viewer is given the path in its full form.
      {R"({"PicPath":"d:/Pics/../Pics//a b.jpg"})",
       u"C:\\Windows\\System32//shimgvw.dll imageview_fullscreen \"D:\\Pics\\a b.jpg\""},
      {R"({"PicPath":"\\Pics\\c.jpg"})",
       u"C:\\Windows\\System32//shimgvw.dll imageview_fullscreen \"C:\\Pics\\c.jpg\""},
      {R"({"PicPath":"/etc/passwd"})",
       u"C:\\Windows\\System32//shimgvw.dll imageview_fullscreen \"C:\\etc\\passwd\""},
  };
  for (const Case& c : cases) {
    // The record is cleared for each case so that exactly one call per case is counted.
    kyplat::ClearShellExecuteCalls();
    EXPECT_EQ(OpenPictureOrFolder({26, ParseJson(c.data)}), u"") << c.data;
    std::vector<kyplat::ShellExecuteCall> calls = kyplat::ShellExecuteCalls();
    ASSERT_EQ(calls.size(), 1u) << c.data;
    EXPECT_EQ(calls[0].verb, u"Open");
    EXPECT_EQ(calls[0].file, u"C:\\Windows\\System32//rundll32.exe");
    EXPECT_EQ(calls[0].parameters, c.parameters) << c.data;
    EXPECT_EQ(calls[0].showCommand, SW_SHOWNORMAL);
  }
}

// A folder D: and a program in it are set up first. Null Data, a member that does not match the
// SubType, quotes, newlines, empty paths, UNC or device-prefixed paths, wildcard or pipe
// characters, an unknown drive, an embedded NUL and a device name all answer Code 1. A missing
// folder, a file given as a folder, and SubTypes other than 26 and 27 answer "".
TEST_F(SmallRequests, OpenRefusesMissingOrUnsafeMembers) {
  ASSERT_EQ(mkdir((drives_ / "d").c_str(), 0755), 0);
  WriteWholeFile(drives_ / "d/run.exe", "MZ");
  struct Case {
    int32_t subType;
    const char* data;
    const char* reply;
  };
  const Case cases[] = {
      {26, "null", "{\"Code\":1,\"Data\":\"null\"}\n"},
      {26, R"({"PicPath":null})", "{\"Code\":1,\"Data\":\"null\"}\n"},
      {26, R"({"DirPath":"D:\\"})", "{\"Code\":1,\"Data\":\"null\"}\n"},
      {26, R"({"PicPath":"x.jpg\" & calc \""})", "{\"Code\":1,\"Data\":\"null\"}\n"},
      {26, R"({"PicPath":"a\nb"})", "{\"Code\":1,\"Data\":\"null\"}\n"},
      {26, R"({"PicPath":""})", "{\"Code\":1,\"Data\":\"null\"}\n"},
      {26, R"({"PicPath":"\\\\server\\share\\a.jpg"})", "{\"Code\":1,\"Data\":\"null\"}\n"},
      {26, R"({"PicPath":"\\\\?\\D:\\a.jpg"})", "{\"Code\":1,\"Data\":\"null\"}\n"},
      {26, R"({"PicPath":"D:\\a|b.jpg"})", "{\"Code\":1,\"Data\":\"null\"}\n"},
      {26, R"({"PicPath":"Z:\\a.jpg"})", "{\"Code\":1,\"Data\":\"null\"}\n"},
      {26, R"({"PicPath":"D:\\a.jpg\u0000/../x"})", "{\"Code\":1,\"Data\":\"null\"}\n"},
      {26, R"({"PicPath":"D:\\nul.jpg"})", "{\"Code\":1,\"Data\":\"null\"}\n"},
      {27, R"({"DirPath":"D:\\d\u0000"})", "{\"Code\":1,\"Data\":\"null\"}\n"},
      {27, R"({"DirPath":"\\\\server\\share"})", "{\"Code\":1,\"Data\":\"null\"}\n"},
      {27, R"({"DirPath":"\\\\.\\D:"})", "{\"Code\":1,\"Data\":\"null\"}\n"},
      {27, R"({"DirPath":"D:\\d*"})", "{\"Code\":1,\"Data\":\"null\"}\n"},
      {27, R"({"PicPath":"D:\\"})", "{\"Code\":1,\"Data\":\"null\"}\n"},
      {27, R"({"DirPath":"D:\\missing"})", ""},  // not a folder: nothing opens
      {27, R"({"DirPath":"D:\\run.exe"})", ""},  // a program is never run
      {28, R"({"PicPath":"x"})", ""},
      {0, "null", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WideToUtf8(OpenPictureOrFolder({c.subType, ParseJson(c.data)})), c.reply) << c.data;
  }
  // None of the refused or empty-answered requests reached the shell.
  EXPECT_TRUE(kyplat::ShellExecuteCalls().empty());
}

// The ".." that climbs above the root is dropped, and the trailing separator is removed:
// "D:\..\x\..\My Videos\" opens as "D:\My Videos". This uses the verb "open", where pictures use
// "Open".
TEST_F(SmallRequests, FolderOpensInTheShell) {
  ASSERT_EQ(mkdir((drives_ / "d").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((drives_ / "d/My Videos").c_str(), 0755), 0);
  EXPECT_EQ(OpenPictureOrFolder({27, ParseJson(R"({"DirPath":"D:\\..\\x\\..\\My Videos\\"})")}),
            u"");
  std::vector<kyplat::ShellExecuteCall> calls = kyplat::ShellExecuteCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].verb, u"open");
  EXPECT_EQ(calls[0].file, u"D:\\My Videos");
  EXPECT_EQ(calls[0].parameters, u"");
  EXPECT_EQ(calls[0].showCommand, SW_SHOWNORMAL);
}

// SubType 55 asks for a folder and SubType 56 asks for an existing file. A chosen path comes back
// as Data. A cancelled dialog, a shell namespace path or a file that does not exist gives Code 0
// without Data.
TEST_F(SmallRequests, ParamFileAndFolderChoices) {
  ASSERT_EQ(mkdir((drives_ / "d").c_str(), 0755), 0);
  WriteWholeFile(drives_ / "d/dev.cfg", "x");
  struct Case {
    int32_t subType;
    std::optional<std::u16string> answer;
    const char* reply;
  };
  const Case cases[] = {
      {55, u"D:\\Params", "{\"Code\":0,\"Data\":\"D:\\\\Params\"}\n"},
      {55, std::nullopt, "{\"Code\":0}\n"},
      {55, u"::{645FF040-5081-101B}", "{\"Code\":0}\n"},
      {56, u"D:\\dev.cfg", "{\"Code\":0,\"Data\":\"D:\\\\dev.cfg\"}\n"},
      {56, u"D:\\none.cfg", "{\"Code\":0}\n"},  // the file must exist
      {56, std::nullopt, "{\"Code\":0}\n"},
  };
  for (const Case& c : cases) {
    kyplat::ClearDialogAnswers();
    // Exactly one answer is queued per case, and LastDialogRequest then shows what the dialog was
    // asked for.
    kyplat::QueueDialogAnswer(c.answer);
    EXPECT_EQ(WideToUtf8(ChooseParamFileRequest({c.subType, Json::Value()})), c.reply) << c.subType;
    std::optional<kyplat::DialogRequest> asked = kyplat::LastDialogRequest();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->folder, c.subType == 55);
    EXPECT_EQ(asked->title, u"Please select the param file");
    if (c.subType == 56) {
      EXPECT_EQ(asked->filter, u"Ky Param File (*)|*|");
      EXPECT_EQ(asked->flags & (OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST),
                OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
    } else {
      EXPECT_EQ(asked->flags, BIF_RETURNONLYFSDIRS);
    }
  }

  // When the dialog gives no path, both calls return -1 and write "-1" into path. The second call
  // has nothing queued, so it is treated like a cancel.
  std::u16string path;
  kyplat::QueueDialogAnswer(std::nullopt);
  EXPECT_EQ(ChooseParamFolder(path), -1);
  EXPECT_EQ(path, u"-1");
  EXPECT_EQ(ChooseParamFile(path), -1);  // no answer queued
  EXPECT_EQ(path, u"-1");
}

// None of these SubTypes opens a dialog, so the queued answer stays unused.
TEST_F(SmallRequests, OtherChoiceSubTypesAskNothing) {
  kyplat::QueueDialogAnswer(u"D:\\Params");
  for (int32_t subType : {0, 54, 57})
    EXPECT_EQ(WideToUtf8(ChooseParamFileRequest({subType, Json::Value()})), "{\"Code\":0}\n");
  EXPECT_FALSE(kyplat::LastDialogRequest());
}

// The router hands each request to these handlers with its SubType and Data.
TEST_F(SmallRequests, RoutedReplies) {
  DeclareModuleVersionResource(g_moduleDir + g_moduleFileName);
  kyplat::SetFirstDayOfWeekOverride(u"6");
  kyplat::QueueDialogAnswer(u"D:\\P");
  TestControl control;
  EXPECT_EQ(control.Send(R"({"MainType":28})"), "{\"Code\":0,\"version\":\"1.0.0.1\"}\n");
  EXPECT_EQ(control.Send(R"({"MainType":31})"), "0");
  EXPECT_EQ(control.Send(R"({"MainType":54,"SubType":55})"), "{\"Code\":0,\"Data\":\"D:\\\\P\"}\n");
  EXPECT_EQ(control.Send(R"({"MainType":25,"SubType":26,"Data":{"PicPath":"a b"}})"), "");
  EXPECT_EQ(control.Send(R"({"MainType":25,"SubType":28})"), "");
  EXPECT_EQ(control.Send(R"({"MainType":1,"Data":{"ClientName":"Acme"}})"),
            "{\"Code\":0,\"Data\":\"null\"}\n");
  EXPECT_EQ(
      control.Send(R"({"MainType":18,"SubType":19})"),
      "{\"Code\":0,\"Data\":{\"CapFileType\":0,\"CapPath\":\"D:\\\\\\\\\",\"PlayBackDownloadPath\":"
      "\"D:\\\\\\\\\",\"RecFileType\":0,\"RecPath\":\"D:\\\\\\\\\",\"SwitchTime\":0}}\n");
  EXPECT_EQ(control.Send(R"({"MainType":18,"SubType":22})"), "{\"Code\":3,\"Data\":\"null\"}\n");
  // Only the picture request reached the shell; MainType 25 with SubType 28 started nothing.
  EXPECT_EQ(kyplat::ShellExecuteCalls().size(), 1u);
}

}  // namespace
