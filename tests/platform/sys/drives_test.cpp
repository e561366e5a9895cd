#include "platform/sys/path_walk.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/sys/regular_file.h"
#include "platform/sys/utf16.h"
#include "tests/support/diag_log_file.h"
#include "tests/support/temp_folder.h"

namespace {

class DriveTable : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* v = getenv("KYVIDEO_DRIVES")) savedDrives_ = v;
    if (const char* v = getenv("XDG_DATA_HOME")) savedDataHome_ = v;
  }
  void TearDown() override {
    Restore("KYVIDEO_DRIVES", savedDrives_);
    Restore("XDG_DATA_HOME", savedDataHome_);
    kyplat::ResetDriveTable();
  }
  static void Restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  std::optional<std::string> savedDrives_, savedDataHome_;
};

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

std::string Describe(const std::vector<kyplat::DriveEntry>& drives) {
  std::string text;
  for (const kyplat::DriveEntry& d : drives) {
    text += static_cast<char>(d.letter);
    text += "=" + std::to_string(d.type) + ":" + d.folder + ";";
  }
  return text;
}

TEST_F(DriveTable, TableFromTheEnvironment) {
  struct Case {
    const char* setting;  // null: unset
    const char* table;
  };
  const Case cases[] = {
      {nullptr, "C=3:/data/kyvideo/drives/c;D=3:/data/kyvideo/drives/d;"},
      {"", ""},
      {"C:=fixed:/p/c;D:=fixed:/p/d;E:=cdrom", "C=3:/p/c;D=3:/p/d;E=5:/data/kyvideo/drives/e;"},
      {" e:=CDROM ; g:=remote:/mnt/a:b ;h:=ramdisk:;r:=Removable:/r",
       "E=5:/data/kyvideo/drives/e;G=4:/mnt/a:b;H=6:/data/kyvideo/drives/h;R=2:/r;"},
      {"1:=fixed:/x;D=fixed:/x;D:=floppy:/x;D:fixed:/x;;D:=", ""},
      {"D:=fixed:/first;D:=remote:/second", "D=4:/second;"},
  };
  setenv("XDG_DATA_HOME", "/data", 1);
  for (const Case& c : cases) {
    Restore("KYVIDEO_DRIVES", c.setting ? std::optional<std::string>(c.setting) : std::nullopt);
    kyplat::ResetDriveTable();
    EXPECT_EQ(Describe(kyplat::CurrentDriveTable()), c.table)
        << (c.setting ? c.setting : "<unset>");
  }
  unsetenv("XDG_DATA_HOME");
  if (const char* home = getenv("HOME"); home && *home) {
    EXPECT_EQ(kyplat::DefaultDriveFolder(u'd'),
              std::string(home) + "/.local/share/kyvideo/drives/d");
  }
}

TEST_F(DriveTable, DriveStringsAndKinds) {
  kyplat::SetDriveTable({{u'f', DRIVE_FIXED, "/f"},
                         {u'C', DRIVE_FIXED, "/c"},
                         {u'E', DRIVE_CDROM, "/e"},
                         {u'?', DRIVE_FIXED, "/q"}});
  char16_t buffer[32];
  EXPECT_EQ(GetLogicalDriveStringsW(32, buffer), 12u);
  EXPECT_EQ(std::u16string(buffer, 13), std::u16string(u"C:\\\0E:\\\0F:\\\0", 13));
  EXPECT_EQ(GetLogicalDriveStringsW(12, buffer), 13u);  // too small: the size needed
  EXPECT_EQ(GetLogicalDriveStringsW(0, nullptr), 13u);

  struct Case {
    const char16_t* root;
    UINT type;
  };
  const Case cases[] = {
      {u"C:\\", DRIVE_FIXED},    {u"c:", DRIVE_FIXED},         {u"E:/", DRIVE_CDROM},
      {u"F:\\", DRIVE_FIXED},    {u"D:\\", DRIVE_NO_ROOT_DIR}, {u"C:\\Windows", DRIVE_NO_ROOT_DIR},
      {u"C", DRIVE_NO_ROOT_DIR}, {u"", DRIVE_NO_ROOT_DIR},     {nullptr, DRIVE_NO_ROOT_DIR}};
  for (const Case& c : cases) EXPECT_EQ(GetDriveTypeW(c.root), c.type);

  kyplat::SetDriveTable({});
  buffer[0] = u'x';
  EXPECT_EQ(GetLogicalDriveStringsW(32, buffer), 0u);
  EXPECT_EQ(buffer[0], u'\0');
}

TEST_F(DriveTable, WindowsFolders) {
  char16_t buffer[32];
  EXPECT_EQ(GetWindowsDirectoryW(buffer, 32), 10u);
  EXPECT_EQ(std::u16string(buffer), u"C:\\Windows");
  EXPECT_EQ(GetSystemDirectoryW(buffer, 32), 19u);
  EXPECT_EQ(std::u16string(buffer), u"C:\\Windows\\System32");
  EXPECT_EQ(GetWindowsDirectoryW(buffer, 10), 11u);
}

TEST_F(DriveTable, WindowsPathsStayInsideTheirDrive) {
  kyplat::SetDriveTable({{u'C', DRIVE_FIXED, "/srv/c"}, {u'D', DRIVE_FIXED, "/srv/d"}});
  struct Case {
    std::u16string path;
    std::optional<std::u16string> full;  // nothing: refused
    std::optional<std::string> mapped;   // nothing: not mapped
  };
  // Two names: one name holds at most 255 bytes.
  const std::u16string longest =
      u"D:\\" + std::u16string(128, u'x') + u"\\" + std::u16string(MAX_PATH - 133, u'x');
  const std::string longestMapped =
      "/srv/d/" + std::string(128, 'x') + "/" + std::string(MAX_PATH - 133, 'x');
  const Case cases[] = {
      // Drive paths, either separator, "." and ".." inside the drive.
      {u"D:\\Client\\Record", u"D:\\Client\\Record", "/srv/d/Client/Record"},
      {u"d:/a//b/", u"D:\\a\\b", "/srv/d/a/b"},
      {u"D:a\\.\\b", u"D:\\a\\b", "/srv/d/a/b"},
      {u"D:\\..\\..\\etc\\passwd", u"D:\\etc\\passwd", "/srv/d/etc/passwd"},
      {u"D:\\a\\..\\..\\b", u"D:\\b", "/srv/d/b"},
      {u"D:", u"D:\\", "/srv/d"},
      {u"D:\\Vidéos", u"D:\\Vidéos", "/srv/d/Vid\xC3\xA9os"},
      {u"Z:\\x", u"Z:\\x", std::nullopt},
      // Rooted and relative paths lie on the Windows drive; a path of this
      // machine is one of them.
      {u"\\Preview\\1.2.3.4\\CH01.bmp", u"C:\\Preview\\1.2.3.4\\CH01.bmp",
       "/srv/c/Preview/1.2.3.4/CH01.bmp"},
      {u"/tmp/x", u"C:\\tmp\\x", "/srv/c/tmp/x"},
      {u"/srv/d/x", u"C:\\srv\\d\\x", "/srv/c/srv/d/x"},
      {u"Rec\\..\\..\\..\\x", u"C:\\x", "/srv/c/x"},
      {u"..", u"C:\\", "/srv/c"},
      {u"a b.txt", u"C:\\a b.txt", "/srv/c/a b.txt"},
      // Network and device paths.
      {u"\\\\127.0.0.1\\share\\x", std::nullopt, std::nullopt},
      {u"//server/share", std::nullopt, std::nullopt},
      {u"\\/server\\share", std::nullopt, std::nullopt},
      {u"\\\\?\\C:\\p", std::nullopt, std::nullopt},
      {u"\\\\.\\PhysicalDrive0", std::nullopt, std::nullopt},
      {u"\\??\\C:\\p", std::nullopt, std::nullopt},
      // Characters no name may hold.
      {std::u16string(u"D:\\a\0\\b", 7), std::nullopt, std::nullopt},
      {u"D:\\a\nb", std::nullopt, std::nullopt},
      {u"D:\\a\rb", std::nullopt, std::nullopt},
      {u"D:\\a\x1F", std::nullopt, std::nullopt},
      {u"D:\\a:stream", std::nullopt, std::nullopt},
      {u"D:\\a*", std::nullopt, std::nullopt},
      {u"D:\\a?", std::nullopt, std::nullopt},
      {u"D:\\\"a\"", std::nullopt, std::nullopt},
      {u"D:\\a<b>", std::nullopt, std::nullopt},
      {u"D:\\a|b", std::nullopt, std::nullopt},
      {u"1:\\x", std::nullopt, std::nullopt},
      // Windows drops the trailing dots and spaces of each name; a name of
      // nothing else is none.
      {u"D:\\x. ", u"D:\\x", "/srv/d/x"},
      {u"D:\\a..\\b .\\c.txt.", u"D:\\a\\b\\c.txt", "/srv/d/a/b/c.txt"},
      {u"D:\\ x", u"D:\\ x", "/srv/d/ x"},
      {u"D:\\...", std::nullopt, std::nullopt},
      {u"D:\\ \\x", std::nullopt, std::nullopt},
      {u"D:\\a\\. .\\x", std::nullopt, std::nullopt},
      // Device names, in any case and with any extension, anywhere.
      {u"D:\\CON", std::nullopt, std::nullopt},
      {u"D:\\con.txt", std::nullopt, std::nullopt},
      {u"D:\\Nul .csv", std::nullopt, std::nullopt},
      {u"D:\\aux\\x", std::nullopt, std::nullopt},
      {u"d:\\a\\prn.", std::nullopt, std::nullopt},
      {u"D:\\COM1", std::nullopt, std::nullopt},
      {u"D:\\lpt9.tar.gz", std::nullopt, std::nullopt},
      {u"D:\\COM0", u"D:\\COM0", "/srv/d/COM0"},
      {u"D:\\COM10", u"D:\\COM10", "/srv/d/COM10"},
      {u"D:\\console", u"D:\\console", "/srv/d/console"},
      {u"D:\\xcon", u"D:\\xcon", "/srv/d/xcon"},
      // Fullwidth look-alikes of separators and dots are plain characters:
      // one name each, never a folder or a step up.
      {u"D:\\a\uFF3Cb\uFF0Fc", u"D:\\a\uFF3Cb\uFF0Fc",
       "/srv/d/a\xEF\xBC\xBC"
       "b\xEF\xBC\x8F"
       "c"},
      {u"D:\\\uFF0E\uFF0E\\x", u"D:\\\uFF0E\uFF0E\\x", "/srv/d/\xEF\xBC\x8E\xEF\xBC\x8E/x"},
      // Names beyond the ANSI code page, and the one kind no name here can
      // hold: a surrogate without its partner.
      {u"D:\\\u9332\u753B", u"D:\\\u9332\u753B", "/srv/d/\xE9\x8C\xB2\xE7\x94\xBB"},
      {u"D:\\\U0001F600", u"D:\\\U0001F600", "/srv/d/\xF0\x9F\x98\x80"},
      {std::u16string(u"D:\\a") + char16_t(0xD800), std::nullopt, std::nullopt},
      {u"D:\\" + std::u16string(85, u'\u9332'), u"D:\\" + std::u16string(85, u'\u9332'),
       "/srv/d/" + Repeat("\xE9\x8C\xB2", 85)},
      {u"D:\\" + std::u16string(86, u'\u9332') + u"\\x", std::nullopt, std::nullopt},
      {std::u16string(u"D:\\") + char16_t(0xDC00) + u"a", std::nullopt, std::nullopt},
      // A NUL anywhere, also where a C string would end the path early.
      {std::u16string(u"D:\\a\0/../../x", 13), std::nullopt, std::nullopt},
      // Drive letters in either case; a drive not in the table has a full
      // form but no folder.
      {u"d:\\Rec", u"D:\\Rec", "/srv/d/Rec"},
      {u"q:\\Rec", u"Q:\\Rec", std::nullopt},
      // Lengths: MAX_PATH - 1 characters in full at most.
      {longest, longest, longestMapped},
      {longest + u"y", std::nullopt, std::nullopt},
      {std::u16string(MAX_PATH - 3, u'x'), std::nullopt, std::nullopt},  // "C:\" makes it too long
      {std::u16string(100000, u'x'), std::nullopt, std::nullopt},
      {u"", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kyplat::Utf16ToUtf8(c.path).substr(0, 80));
    EXPECT_EQ(kyplat::FullWindowsPath(c.path), c.full);
    EXPECT_EQ(kyplat::MapWindowsPath(c.path), c.mapped);
  }
}

// Windows finds a name whatever its case: the entry there is used (the
// exact spelling first, otherwise the first in byte order), and names that
// do not exist yet follow as given.
TEST_F(DriveTable, ExistingNamesAreFoundWhateverTheirCase) {
  TempFolder d;
  const std::string root = std::filesystem::canonical(d.Path()).string();
  kyplat::SetDriveTable({{u'D', DRIVE_FIXED, root}});
  d.Write("Low/Act.csv", "act");
  d.Write("Vid\xC3\xA9o/x", "x");
  for (const char* name : {"abc", "ABC", "Abc"}) ASSERT_EQ(mkdir((d / name).c_str(), 0755), 0);
  struct Case {
    std::u16string path;
    std::string found;  // below the drive's folder
  };
  const Case cases[] = {
      {u"d:\\low\\ACT.CSV", "Low/Act.csv"},
      {u"D:\\LOW\\new\\Sub\\x.txt", "Low/new/Sub/x.txt"},
      {u"D:\\VID\u00c9O\\X", "Vid\xC3\xA9o/x"},
      {u"D:\\abc", "abc"},
      {u"D:\\Abc", "Abc"},
      {u"D:\\aBC", "ABC"},
      {u"D:\\ABC.\\..\\Low. ", "Low"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kyplat::Utf16ToUtf8(c.path));
    EXPECT_EQ(kyplat::MapWindowsPath(c.path), root + "/" + c.found);
  }
  EXPECT_EQ(GetFileAttributesW(u"d:\\LOW\\act.CSV"), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(GetFileAttributesW(u"d:\\LOW"), FILE_ATTRIBUTE_DIRECTORY);
  kyplat::RegularFile file = kyplat::RegularFile::OpenWindowsPath(u"D:\\low\\ACT.csv");
  std::string text;
  ASSERT_TRUE(file.Read(100, &text));
  EXPECT_EQ(text, "act");
}

// A link is followed only where what it leads to lies inside the drive's
// folder; one leading out (or through a folder outside) is refused for a
// look, a read and a creation alike, and one leading nowhere takes its name.
TEST_F(DriveTable, LinksCountOnlyInsideTheirDrive) {
  TempFolder t;
  const std::filesystem::path base = std::filesystem::canonical(t.Path());
  const std::string drive = (base / "drive").string();
  const std::string outside = (base / "outside").string();
  t.Write("drive/real/f.txt", "inside");
  t.Write("outside/secret.csv", "secret");
  t.Write("outside/back/.keep", "");
  struct Link {
    const char* name;
    std::string target;
  };
  const Link links[] = {
      {"in", "real"},
      {"abs", drive + "/real"},
      {"infile", "real/f.txt"},
      {"out", outside},
      {"up", "../outside"},
      {"file", outside + "/secret.csv"},
      {"dangling", outside + "/none.csv"},
      {"loop", "loop"},
  };
  for (const Link& l : links) {
    ASSERT_EQ(symlink(l.target.c_str(), (drive + "/" + l.name).c_str()), 0) << l.name;
  }
  // Out and back in again still went through a folder outside.
  ASSERT_EQ(symlink((drive + "/real").c_str(), (outside + "/back/in").c_str()), 0);
  kyplat::SetDriveTable({{u'D', DRIVE_FIXED, drive}});
  struct Case {
    std::u16string path;
    std::optional<std::string> mapped;
    std::optional<std::string> read;  // nothing: no file to read
    DWORD attributes;
  };
  const Case cases[] = {
      {u"D:\\in\\f.txt", drive + "/real/f.txt", "inside", FILE_ATTRIBUTE_NORMAL},
      {u"D:\\ABS\\F.TXT", drive + "/real/f.txt", "inside", FILE_ATTRIBUTE_NORMAL},
      {u"D:\\infile", drive + "/infile", "inside", FILE_ATTRIBUTE_NORMAL},
      {u"D:\\in", drive + "/in", std::nullopt, FILE_ATTRIBUTE_DIRECTORY},
      {u"D:\\out\\secret.csv", std::nullopt, std::nullopt, INVALID_FILE_ATTRIBUTES},
      {u"D:\\up\\secret.csv", std::nullopt, std::nullopt, INVALID_FILE_ATTRIBUTES},
      {u"D:\\out\\back\\in\\f.txt", std::nullopt, std::nullopt, INVALID_FILE_ATTRIBUTES},
      {u"D:\\out", std::nullopt, std::nullopt, FILE_ATTRIBUTE_REPARSE_POINT},
      {u"D:\\file", std::nullopt, std::nullopt, FILE_ATTRIBUTE_REPARSE_POINT},
      {u"D:\\dangling", drive + "/dangling", std::nullopt, FILE_ATTRIBUTE_REPARSE_POINT},
      {u"D:\\loop", drive + "/loop", std::nullopt, FILE_ATTRIBUTE_REPARSE_POINT},
      {u"D:\\dangling\\x", drive + "/dangling/x", std::nullopt, INVALID_FILE_ATTRIBUTES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kyplat::Utf16ToUtf8(c.path));
    EXPECT_EQ(kyplat::MapWindowsPath(c.path), c.mapped);
    EXPECT_EQ(GetFileAttributesW(std::u16string(c.path).c_str()), c.attributes);
    kyplat::RegularFile file = kyplat::RegularFile::OpenWindowsPath(c.path);
    std::string text;
    EXPECT_EQ(
        file.IsOpen() && file.Read(100, &text) ? std::optional<std::string>(text) : std::nullopt,
        c.read);
  }
  EXPECT_EQ(ReadWholeFile(outside + "/secret.csv"), "secret");
}

TEST_F(DriveTable, WithoutTheWindowsDriveOnlyDrivePathsMap) {
  kyplat::SetDriveTable({{u'D', DRIVE_FIXED, "/srv/d"}});
  EXPECT_FALSE(kyplat::MapWindowsPath(u"\\x"));
  EXPECT_FALSE(kyplat::MapWindowsPath(u"x"));
  EXPECT_EQ(kyplat::MapWindowsPath(u"D:\\x"), std::optional<std::string>("/srv/d/x"));
}

TEST_F(DriveTable, OwnFilesAreThisMachinesPaths) {
  EXPECT_EQ(kyplat::OwnFilePath(u"/opt/Client/KyUserCfg.ini"), "/opt/Client/KyUserCfg.ini");
  EXPECT_EQ(kyplat::OwnFilePath(u"/opt/Client/cfg\\execfg.ini"), "/opt/Client/cfg/execfg.ini");
}

TEST_F(DriveTable, FileAttributesThroughTheDriveTable) {
  TempFolder d;
  kyplat::SetDriveTable({{u'D', DRIVE_FIXED, d.Path().string()}});
  ASSERT_EQ(mkdir((d / "sub").c_str(), 0755), 0);
  WriteWholeFile(d / "sub/f.txt", "x");
  EXPECT_EQ(GetFileAttributesW(u"D:\\sub"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesW(u"D:\\sub\\f.txt"), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(GetFileAttributesW(u"D:\\sub\\none"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesW(u"E:\\sub"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesW(nullptr), INVALID_FILE_ATTRIBUTES);
}

// A refusal says which rule the path broke and on which drive (never the
// path), once, for the log of the request that gave it.
TEST_F(DriveTable, RefusalsSayTheirRuleAndDrive) {
  TempFolder t;
  const std::filesystem::path base = std::filesystem::canonical(t.Path());
  t.Write("drive/real/f.txt", "inside");
  t.Write("outside/secret.csv", "secret");
  ASSERT_EQ(symlink((base / "outside").c_str(), (base / "drive/out").c_str()), 0);
  ASSERT_EQ(symlink((base / "outside/secret.csv").c_str(), (base / "drive/file").c_str()), 0);
  kyplat::SetDriveTable(
      {{u'C', DRIVE_FIXED, (base / "c").string()}, {u'D', DRIVE_FIXED, (base / "drive").string()}});
  struct Case {
    std::u16string path;
    std::string reason;
  };
  const Case cases[] = {
      {u"", "path refused: an empty path"},
      {u"\\\\srv\\share\\x", "path refused: a network or device path"},
      {u"D:\\a\tb", "path on drive D: refused: a control character"},
      {u"d:\\a|b", "path on drive D: refused: a character Windows forbids in names"},
      {u"\\x?", "path on drive C: refused: a character Windows forbids in names"},
      {std::u16string(u"D:\\a") + char16_t(0xDC00),
       "path on drive D: refused: a surrogate without its partner"},
      {u"D:\\. .\\x", "path on drive D: refused: a name of dots and spaces alone"},
      {u"D:\\Lpt3.txt", "path on drive D: refused: a device name"},
      {u"D:\\" + std::u16string(256, u'x'),
       "path on drive D: refused: a name longer than 255 bytes"},
      {u"D:\\" + std::u16string(300, u'x'), "path on drive D: refused: 260 characters or more"},
      {u"Q:\\Rec", "path on drive Q: refused: the drive is not in the drive table"},
      {u"D:\\OUT\\secret.csv", "path on drive D: refused: a link leads out of the drive"},
      {u"D:\\out\\new\\x.bmp", "path on drive D: refused: a link leads out of the drive"},
      {u"D:\\file", "path on drive D: refused: a link leads out of the drive"},
  };
  kyplat::TakePathRefusal();
  for (const Case& c : cases) {
    SCOPED_TRACE(kyplat::Utf16ToUtf8(c.path).substr(0, 40));
    EXPECT_FALSE(kyplat::MapWindowsPath(c.path));
    EXPECT_EQ(kyplat::TakePathRefusal(), c.reason);
    EXPECT_EQ(kyplat::TakePathRefusal(), "");  // said once
  }
  // A path that is not refused says nothing, whether it exists or not.
  for (const char16_t* path : {u"D:\\real\\F.TXT", u"D:\\none\\x", u"c:\\x"}) {
    EXPECT_TRUE(kyplat::MapWindowsPath(path)) << kyplat::Utf16ToUtf8(path);
    EXPECT_EQ(kyplat::TakePathRefusal(), "");
  }
}

// An entry of KYVIDEO_DRIVES that is no drive leaves its drive out, which
// would make every path on it refused without a word: it is said once, with
// the entry, on standard error and in the log; the good entries stand.
TEST_F(DriveTable, AMalformedEntryIsSaidOnceWithTheEntry) {
  setenv("KYVIDEO_DRIVES", "E=/x;D:=fixed:/srv/d;F:=floppy:/f;;G:", 1);
  DiagLogFile log;
  ::testing::internal::CaptureStderr();
  kyplat::ResetDriveTable();
  EXPECT_EQ(Describe(kyplat::CurrentDriveTable()), "D=3:/srv/d;");
  EXPECT_EQ(GetDriveTypeW(u"E:\\"), DRIVE_NO_ROOT_DIR);
  EXPECT_EQ(Describe(kyplat::CurrentDriveTable()), "D=3:/srv/d;");
  const std::string said = ::testing::internal::GetCapturedStderr();
  const std::string text = log.Text();
  for (const std::string entry : {"\"E=/x\"", "\"F:=floppy:/f\"", "\"G:\""}) {
    SCOPED_TRACE(entry);
    EXPECT_EQ(TimesSaid(said, "kyvideo: KYVIDEO_DRIVES entry " + entry), 1u) << said;
    EXPECT_EQ(TimesSaid(text, " W drives: KYVIDEO_DRIVES entry " + entry), 1u) << text;
  }
  EXPECT_EQ(TimesSaid(said, "\n"), 3u) << said;
  EXPECT_EQ(TimesSaid(said, "/srv/d"), 0u);

  std::vector<std::string> malformed;
  // A relative folder would lie wherever the program was started.
  const std::vector<kyplat::DriveEntry> drives = kyplat::ParseDriveTable(
      " D:=fixed ; 1:=fixed ; D:=tape:/t ; E:=fixed:video/e ; F:=fixed:~/f ;", &malformed);
  EXPECT_EQ(Describe(drives), "D=3:;");
  EXPECT_EQ(malformed,
            (std::vector<std::string>{
                "\"1:=fixed\" (not X:=kind or X:=kind:folder)",
                "\"D:=tape:/t\" (the kind is none of fixed, removable, cdrom, remote, "
                "ramdisk)",
                "\"E:=fixed:video/e\" (the folder is not a full path: it must begin "
                "with /)",
                "\"F:=fixed:~/f\" (the folder is not a full path: it must begin with /)"}));
}

}  // namespace
