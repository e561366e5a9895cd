// The locale, shell, version-resource and dialog stand-ins.
#include <stdlib.h>

#include <gtest/gtest.h>

#include "platform/sys/drives.h"
#include "platform/sys/locale_info.h"
#include "platform/sys/version_info.h"
#include "platform/win/shell_dialogs.h"
#include "platform/win/shell_execute.h"
#include "tests/support/temp_folder.h"

namespace {

// The first-day-of-week answer has two sources: an override string set through kyplat, which wins
// while it is set, and otherwise the process locale. Results count characters including the
// terminating NUL, so "3" gives 2.
TEST(LocaleInfo, FirstDayOfWeek) {
  char16_t buffer[8] = {};
  kyplat::SetFirstDayOfWeekOverride(u"3");
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IFIRSTDAYOFWEEK, buffer, 8), 2);
  EXPECT_EQ(std::u16string(buffer), u"3");
  // A null buffer with a size of zero asks only for the size needed, which is still 2.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IFIRSTDAYOFWEEK, nullptr, 0), 2);
  // One character cannot hold "3" and its NUL, so the call fails with 0 instead of writing a cut
  // string.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IFIRSTDAYOFWEEK, buffer, 1), 0);
  // Only LOCALE_IFIRSTDAYOFWEEK is answered; any other information type gives 0.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, 0x0002, buffer, 8), 0);
  // A locale other than LOCALE_USER_DEFAULT is not answered either.
  EXPECT_EQ(GetLocaleInfoW(0x0409, LOCALE_IFIRSTDAYOFWEEK, buffer, 8), 0);
  // An empty override still counts as set, and it makes the query fail instead of falling back to
  // the locale.
  kyplat::SetFirstDayOfWeekOverride(u"");
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IFIRSTDAYOFWEEK, buffer, 8), 0);
  // nullopt removes the override, so from here the answer comes from the environment's locale.
  kyplat::SetFirstDayOfWeekOverride(std::nullopt);

  // The C locale's week starts on Sunday.
  const char* saved = getenv("LC_ALL");
  // setenv may invalidate the pointer getenv returned, so its text is copied before LC_ALL
  // changes.
  const std::string savedValue = saved ? saved : "";
  // LC_ALL outranks the other locale variables, so the fallback sees the C locale whatever the
  // machine is set to.
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IFIRSTDAYOFWEEK, buffer, 8), 2);
  // LOCALE_IFIRSTDAYOFWEEK numbers the days from Monday as 0, so Sunday is "6".
  EXPECT_EQ(std::u16string(buffer), u"6");
  // LC_ALL goes back to its earlier value, or is removed if it was unset, so later tests see the
  // environment they started with.
  if (saved) {
    setenv("LC_ALL", savedValue.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}

// ShellExecuteW starts nothing here; it records each call, and ShellExecuteCalls returns the
// records in calling order.
TEST(ShellExecute, RecordsAndStartsNothing) {
  // The record list outlives a test, so it is emptied first to keep earlier calls out.
  kyplat::ClearShellExecuteCalls();
  HINSTANCE result = ShellExecuteW(nullptr, u"open", u"D:\\x", nullptr, u"D:\\", SW_SHOW);
  // Win32 reads a result of 32 or less as failure, and nothing was started.
  EXPECT_LE(reinterpret_cast<std::intptr_t>(result), 32);
  ShellExecuteW(nullptr, nullptr, u"a.exe", u"-b", nullptr, SW_HIDE);
  std::vector<kyplat::ShellExecuteCall> calls = kyplat::ShellExecuteCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].verb, u"open");
  EXPECT_EQ(calls[0].file, u"D:\\x");
  EXPECT_EQ(calls[0].directory, u"D:\\");
  EXPECT_EQ(calls[0].showCommand, SW_SHOW);
  // A null verb is recorded as an empty string.
  EXPECT_EQ(calls[1].verb, u"");
  EXPECT_EQ(calls[1].parameters, u"-b");
  kyplat::ClearShellExecuteCalls();
  EXPECT_TRUE(kyplat::ShellExecuteCalls().empty());
}

// Version resources are declared per module path through kyplat; the Win32 sequence of size, fetch
// and query then reads the declaration back.
TEST(VersionInfo, DeclaredResourceReadsBack) {
  const std::u16string module = u"/opt/ky/Mod.OCX";
  DWORD handle = 7;
  // With nothing declared the size is 0, and the handle is set to 0 even though it held 7.
  EXPECT_EQ(GetFileVersionInfoSizeW(module.c_str(), &handle), 0u);
  EXPECT_EQ(handle, 0u);

  VS_FIXEDFILEINFO info;
  info.dwFileVersionMS = 0x00020003;
  info.dwFileVersionLS = 0x00040005;
  kyplat::SetVersionResource(module, info);
  const DWORD size = GetFileVersionInfoSizeW(module.c_str(), &handle);
  // The block holds more than the bare fixed-info structure.
  ASSERT_GT(size, sizeof(VS_FIXEDFILEINFO));
  std::vector<unsigned char> block(size);
  // A buffer one byte short of the reported size is refused rather than filled in part.
  EXPECT_FALSE(GetFileVersionInfoW(module.c_str(), handle, size - 1, block.data()));
  ASSERT_TRUE(GetFileVersionInfoW(module.c_str(), handle, size, block.data()));
  void* value = nullptr;
  UINT length = 0;
  // String-table paths find nothing; only the root query "\\" is answered.
  EXPECT_FALSE(
      VerQueryValueW(block.data(), u"\\StringFileInfo\\040904b0\\FileVersion", &value, &length));
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  // 0xFEEF04BD is the signature every VS_FIXEDFILEINFO carries.
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00020003u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00040005u);

  kyplat::RemoveVersionResource(module);
  EXPECT_EQ(GetFileVersionInfoSizeW(module.c_str(), &handle), 0u);
  // After removal even a buffer of the earlier size gets nothing.
  EXPECT_FALSE(GetFileVersionInfoW(module.c_str(), 0, size, block.data()));
}

// The queued dialog answers are shared by all dialog calls, so each test starts and ends with
// none; TearDown also resets the drive table, which the file-dialog test replaces.
class DialogAnswers : public ::testing::Test {
 protected:
  void SetUp() override { kyplat::ClearDialogAnswers(); }
  void TearDown() override {
    kyplat::ClearDialogAnswers();
    kyplat::ResetDriveTable();
  }
};

// Each dialog takes the next queued answer: a path is chosen, nullopt cancels, and an empty queue
// cancels too.
TEST_F(DialogAnswers, FolderBrowserTakesAnswersInOrder) {
  kyplat::QueueDialogAnswer(u"D:\\One\\Two\\");
  kyplat::QueueDialogAnswer(std::nullopt);
  BROWSEINFOW info;
  char16_t name[MAX_PATH] = {};
  info.pszDisplayName = name;
  info.lpszTitle = u"Pick";
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  // The display name gets the folder's last name without the trailing separator: "D:\One\Two\"
  // gives "Two".
  PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&info);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(std::u16string(name), u"Two");
  char16_t path[MAX_PATH] = {};
  EXPECT_TRUE(SHGetPathFromIDListW(item, path));
  EXPECT_EQ(std::u16string(path), u"D:\\One\\Two\\");
  CoTaskMemFree(item);
  // LastDialogRequest keeps what the latest dialog was asked: whether it was a folder dialog, its
  // title, and for file dialogs the filter and flags.
  std::optional<kyplat::DialogRequest> asked = kyplat::LastDialogRequest();
  ASSERT_TRUE(asked);
  EXPECT_TRUE(asked->folder);
  EXPECT_EQ(asked->title, u"Pick");

  EXPECT_EQ(SHBrowseForFolderW(&info), nullptr);  // the queued cancel
  EXPECT_EQ(SHBrowseForFolderW(&info), nullptr);  // nothing queued
  // A null item fails, and the output is still cleared to an empty string.
  EXPECT_FALSE(SHGetPathFromIDListW(nullptr, path));
  EXPECT_EQ(path[0], u'\0');

  // One character short of MAX_PATH with its NUL still fits; one more does not.
  for (size_t length : {size_t{MAX_PATH - 1}, size_t{MAX_PATH}}) {
    // "D:\" (3) plus 128 a's plus "\" (1) plus length - 132 a's is exactly length characters: 259
    // fits MAX_PATH (260) with its NUL, 260 does not.
    kyplat::QueueDialogAnswer(u"D:\\" + std::u16string(128, u'a') + u"\\" +
                              std::u16string(length - 132, u'a'));
    item = SHBrowseForFolderW(&info);
    ASSERT_NE(item, nullptr);
    // The browser returns an item even for the over-long path; only turning it back into a path
    // fails.
    EXPECT_EQ(SHGetPathFromIDListW(item, path) != FALSE, length < MAX_PATH) << length;
    CoTaskMemFree(item);
  }
  // A network folder is none the drives hold.
  kyplat::QueueDialogAnswer(u"\\\\server\\share");
  item = SHBrowseForFolderW(&info);
  ASSERT_NE(item, nullptr);
  EXPECT_FALSE(SHGetPathFromIDListW(item, path));
  CoTaskMemFree(item);
}

// D: is mapped to a temporary folder holding p.cfg, so answers are checked against real files
// through the drive table.
TEST_F(DialogAnswers, FileDialogChecksWhatItIsAsked) {
  TempFolder d;
  kyplat::SetDriveTable({{u'D', DRIVE_FIXED, d.Path().string()}});
  WriteWholeFile(d / "p.cfg", "x");
  const std::u16string native = std::u16string(u"/") + u"nonexistent-kyclient-file";
  char16_t file[16] = {};
  OPENFILENAMEW info;
  // The filter is Win32's list of NUL-separated pairs ended by a second NUL; the recorded request
  // shows each NUL as '|'.
  constexpr char16_t kFilter[] = u"Params\0*.cfg\0All\0*\0";
  info.lpstrFilter = kFilter;
  info.lpstrFile = file;
  // nMaxFile counts the NUL, so at most 15 characters come back; "D:\p.cfg\..\p.cfg" has 17.
  info.nMaxFile = 16;
  info.lpstrTitle = u"Open";
  info.Flags = OFN_FILEMUSTEXIST;
  struct Case {
    std::optional<std::u16string> answer;
    bool chosen;
  };
  const Case cases[] = {
      {u"D:\\p.cfg", true},
      {u"D:\\q.cfg", false},
      {native, false},
      {std::nullopt, false},
      {u"D:\\p.cfg\\..\\p.cfg", false},  // longer than nMaxFile
      {u"", false},
  };
  for (const Case& c : cases) {
    kyplat::QueueDialogAnswer(c.answer);
    // The buffer is cleared before each call so a chosen name cannot be left over from an earlier
    // case.
    file[0] = u'\0';
    EXPECT_EQ(GetOpenFileNameW(&info) != FALSE, c.chosen);
    if (c.chosen) {
      EXPECT_EQ(std::u16string(file), *c.answer);
    }
  }
  std::optional<kyplat::DialogRequest> asked = kyplat::LastDialogRequest();
  ASSERT_TRUE(asked);
  EXPECT_FALSE(asked->folder);
  EXPECT_EQ(asked->filter, u"Params|*.cfg|All|*|");
  EXPECT_EQ(asked->flags, OFN_FILEMUSTEXIST);

  // Without the existence check any name of the drives is taken.
  info.Flags = 0;
  // Without OFN_FILEMUSTEXIST a name not yet on D: is taken, but a network path still lies on no
  // drive and is refused.
  kyplat::QueueDialogAnswer(u"\\\\srv\\p.cfg");
  EXPECT_FALSE(GetOpenFileNameW(&info));
  kyplat::QueueDialogAnswer(u"D:\\new.cfg");
  EXPECT_TRUE(GetOpenFileNameW(&info));
}

}  // namespace
