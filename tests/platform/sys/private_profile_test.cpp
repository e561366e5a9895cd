/*
 * Tests the Win32-style profile calls (GetPrivateProfileStringW, GetPrivateProfileIntW,
 * WritePrivateProfileStringW) and the kyplat calls that take a host path, all against files in a
 * temporary folder mapped as drive D:. Each test writes the file's raw bytes, calls the functions,
 * then compares the returned text, the returned numbers or the file's new bytes. Between them the
 * tests cover parsing, truncation, integer reading, editing in place, refused writes, file modes,
 * the one-mebibyte limit, replacing the file without touching its neighbours, and OwnProfile,
 * which reads once and saves once.
 */
#include "platform/sys/private_profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/sys/drives.h"
#include "platform/sys/new_file.h"
#include "platform/sys/utf16.h"
#include "tests/support/diag_log_file.h"
#include "tests/support/left_part_file.h"
#include "tests/support/temp_folder.h"

namespace {

// The files lie in drive D:, which is dir_.
class PrivateProfile : public ::testing::Test {
 protected:
  // SetUp leaves D: as the only mapped drive, so any other letter is unmapped unless a test
  // replaces the table itself, as the Windows-folder test does with C:.
  void SetUp() override { kyplat::SetDriveTable({{u'D', DRIVE_FIXED, dir_.Path().string()}}); }
  void TearDown() override { kyplat::ResetDriveTable(); }

  // The default gives u"D:\\t.ini"; File("no/t.ini") gives u"D:\\no/t.ini", a file inside a folder
  // that does not exist.
  std::u16string File(const std::string& name = "t.ini") const {
    return kyplat::Utf8ToUtf16("D:\\" + name);
  }
  // Reads raw bytes, so tests can compare the BOM and CRLF versus LF exactly.
  std::string Text() const { return ReadWholeFile(dir_ / "t.ini"); }
  void SetText(const std::string& text) const { WriteWholeFile(dir_ / "t.ini", text); }

  // Keeps only the n characters the call reports and turns each NUL into ',', so a double-NUL list
  // such as "S\0T\0" reads "S,T,". The default "<def>" shows when the default was returned.
  std::string Get(const char16_t* section, const char16_t* key, const char16_t* def = u"<def>",
                  DWORD size = 100) const {
    // The '#' filler never reaches the result, because only the first n characters are kept.
    std::u16string buffer(size, u'#');
    DWORD n = GetPrivateProfileStringW(section, key, def, buffer.data(), size, File().c_str());
    std::string text = kyplat::Utf16ToUtf8(std::u16string_view(buffer.data(), n));
    for (char& c : text) c = c ? c : ',';
    return text;
  }

  TempFolder dir_;
};

TEST_F(PrivateProfile, ReadingFollowsWindowsRules) {
  // Mixes a BOM, CRLF and LF endings, a key before any section, spaces around names, duplicate
  // sections and keys, a line without '=', and a header without ']'.
  SetText(
      "\xEF\xBB\xBF"
      "orphan=0\n"
      "[Path]\r\n"
      "RecPath = D:\\Rec  \r\n"
      "  Quoted=\"a b\"\n"
      "Single='x'\n"
      "Half=\"x'\n"
      "Eq=a=b\n"
      "NoValue\n"
      "Empty=\n"
      "Dup=first\n"
      "DUP=second\n"
      "[ Spaced ]\n"
      "k=v\n"
      "[path]\n"
      "RecPath=later\n"
      "[Secci\xC3\xB3n]\n"
      "Cl\xC3\xA9=valeur \xC3\xA9\n"
      "[Cut\n"
      "c=1\n");
  struct Case {
    const char16_t* section;
    const char16_t* key;
    const char* value;
  };
  // Trailing spaces are trimmed, matching quotes are stripped but mismatched ones are kept, only
  // the first '=' splits the line, and a key before any section is never found. Case folding also
  // covers non-ASCII, as in SECCIÓN and clÉ.
  const Case cases[] = {
      {u"Path", u"RecPath", "D:\\Rec"},
      {u"PATH", u"recpath", "D:\\Rec"},  // first section wins
      {u" Path ", u" RecPath", "D:\\Rec"},
      {u"Path", u"Quoted", "a b"},
      {u"Path", u"Single", "x"},
      {u"Path", u"Half", "\"x'"},
      {u"Path", u"Eq", "a=b"},
      {u"Path", u"NoValue", "<def>"},
      {u"Path", u"Empty", ""},
      {u"Path", u"dup", "first"},
      {u"Spaced", u"k", "v"},
      {u"SECCIÓN", u"clÉ", "valeur \xC3\xA9"},
      {u"Cut", u"c", "1"},
      {u"Path", u"orphan", "<def>"},
      {u"None", u"k", "<def>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Get(c.section, c.key), c.value)
        << kyplat::Utf16ToUtf8(c.section) << "/" << kyplat::Utf16ToUtf8(c.key);
  }
  // A null section lists every header in file order, each ended by NUL, with the duplicate "path"
  // kept in its own spelling.
  EXPECT_EQ(Get(nullptr, nullptr), "Path,Spaced,path,Secci\xC3\xB3n,Cut,");
  // Lists only the first matching section's keys; NoValue is absent, and both Dup and DUP are
  // present.
  EXPECT_EQ(Get(u"path", nullptr), "RecPath,Quoted,Single,Half,Eq,Empty,Dup,DUP,");
  // An unknown section lists nothing rather than the default.
  EXPECT_EQ(Get(u"none", nullptr), "");
}

TEST_F(PrivateProfile, DefaultsAndShortBuffers) {
  SetText("[S]\nlong=abcdef\n[T]\n");
  // One slot is kept for the terminator: size 4 yields "abc", and size 7 fits all six letters.
  EXPECT_EQ(Get(u"S", u"long", nullptr, 4), "abc");
  EXPECT_EQ(Get(u"S", u"long", nullptr, 7), "abcdef");
  // The default's trailing spaces are trimmed as well.
  EXPECT_EQ(Get(u"S", u"missing", u"dflt  "), "dflt");
  EXPECT_EQ(Get(u"S", u"missing", nullptr), "");
  // "S\0T\0" plus the final NUL is 5 characters, so the list fits exactly.
  EXPECT_EQ(Get(nullptr, nullptr, nullptr, 5), "S,T,");
  EXPECT_EQ(Get(nullptr, nullptr, nullptr, 4), "S,");  // a cut list returns size - 2
  // With no buffer and size 0, nothing is written and 0 is returned.
  EXPECT_EQ(GetPrivateProfileStringW(u"S", u"long", u"", nullptr, 0, File().c_str()), 0u);
  const std::u16string missing = File("missing.ini");
  char16_t buffer[10];
  // A missing file returns the default; the result 1 is the length of "d".
  EXPECT_EQ(GetPrivateProfileStringW(u"S", u"k", u"d", buffer, 10, missing.c_str()), 1u);
  EXPECT_EQ(std::u16string(buffer), u"d");
}

TEST_F(PrivateProfile, IntegersReadTheLeadingNumber) {
  SetText("[N]\na=10\nb= 42 \nc=-3\nd=0x1F\ne=12abc\nf=abc\ng=\nh=+7\n");
  struct Case {
    const char16_t* key;
    UINT value;
  };
  // The leading number is read after spaces: c's -3 wraps to UINT, 0x1F gives 31, "12abc" gives 12
  // and "+7" gives 7. Text with no digits gives 0, but an empty value gives the default, 55.
  const Case cases[] = {{u"a", 10}, {u"b", 42}, {u"c", static_cast<UINT>(-3)},
                        {u"d", 31}, {u"e", 12}, {u"f", 0},
                        {u"g", 55}, {u"h", 7},  {u"none", 55}};
  for (const Case& c : cases) {
    EXPECT_EQ(GetPrivateProfileIntW(u"N", c.key, 55, File().c_str()), c.value)
        << kyplat::Utf16ToUtf8(c.key);
  }
}

TEST_F(PrivateProfile, WritingEditsInPlaceOfTheKey) {
  const std::u16string f = File();
  // A missing file is created, written with CRLF endings.
  ASSERT_TRUE(WritePrivateProfileStringW(u"A", u"k", u"v", f.c_str()));
  EXPECT_EQ(Text(), "[A]\r\nk=v\r\n");
  ASSERT_TRUE(WritePrivateProfileStringW(u"B", u"x", u"1", f.c_str()));
  // "a" finds section A, and the new key goes after A's last key, ahead of [B].
  ASSERT_TRUE(WritePrivateProfileStringW(u"a", u"second", u"2", f.c_str()));
  // "K" replaces k in place: the key keeps its old spelling and " new " is trimmed.
  ASSERT_TRUE(WritePrivateProfileStringW(u"A", u"K", u" new ", f.c_str()));
  EXPECT_EQ(Text(), "[A]\r\nk=new\r\nsecond=2\r\n[B]\r\nx=1\r\n");
  // A null value deletes the key.
  ASSERT_TRUE(WritePrivateProfileStringW(u"A", u"k", nullptr, f.c_str()));
  EXPECT_EQ(Text(), "[A]\r\nsecond=2\r\n[B]\r\nx=1\r\n");
  // A null key deletes the whole section.
  ASSERT_TRUE(WritePrivateProfileStringW(u"a", nullptr, nullptr, f.c_str()));
  EXPECT_EQ(Text(), "[B]\r\nx=1\r\n");
  // Deleting from an absent section still reports success and leaves the file unchanged.
  ASSERT_TRUE(WritePrivateProfileStringW(u"gone", u"k", nullptr, f.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"gone", nullptr, nullptr, f.c_str()));
  EXPECT_EQ(Text(), "[B]\r\nx=1\r\n");
}

TEST_F(PrivateProfile, WritingKeepsWhatItDoesNotTouch) {
  SetText("\xEF\xBB\xBF; note\n[A]\nk=1\n\n[B]\ny = 2\n");
  ASSERT_EQ(chmod((dir_ / "t.ini").c_str(), 0600), 0);
  ASSERT_TRUE(WritePrivateProfileStringW(u"A", u"new", u"\u00e9", File().c_str()));
  // Every line comes back with CRLF. The BOM, the comment, the blank line and "y = 2" are kept,
  // the new key sits before the blank line, and é is written as UTF-8.
  EXPECT_EQ(Text(), "\xEF\xBB\xBF; note\r\n[A]\r\nk=1\r\nnew=\xC3\xA9\r\n\r\n[B]\r\ny = 2\r\n");
  struct stat st {};
  ASSERT_EQ(stat((dir_ / "t.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(PrivateProfile, WritesThatCannotWorkAnswerFalse) {
  SetText("[A]\nk=1\n");
  const std::u16string f = File();
  struct Case {
    const char16_t* section;
    const char16_t* key;
    const char16_t* value;
  };
  // Refused: a value holding a line break, a key holding '=', a section holding ']' or a newline,
  // and a key with no section.
  const Case refused[] = {{u"A", u"k", u"1\r\n[B]"},
                          {u"A", u"k=", u"1"},
                          {u"A]", u"k", u"1"},
                          {u"A\n", u"k", u"1"},
                          {nullptr, u"k", u"1"}};
  for (const Case& c : refused)
    EXPECT_FALSE(WritePrivateProfileStringW(c.section, c.key, c.value, f.c_str()));
  // The LF endings show that a refused write leaves the file untouched.
  EXPECT_EQ(Text(), "[A]\nk=1\n");
  EXPECT_TRUE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, f.c_str()));  // a flush

  // The missing folder "no" is not created for the write.
  const std::u16string inMissingFolder = File("no/t.ini");
  EXPECT_FALSE(WritePrivateProfileStringW(u"A", u"k", u"v", inMissingFolder.c_str()));
  ASSERT_EQ(mkdir((dir_ / "folder.ini").c_str(), 0755), 0);
  const std::u16string folder = File("folder.ini");
  EXPECT_FALSE(WritePrivateProfileStringW(u"A", u"k", u"v", folder.c_str()));
  EXPECT_FALSE(WritePrivateProfileStringW(u"A", u"k", u"v", nullptr));
  // Z: is not in the drive table.
  EXPECT_FALSE(WritePrivateProfileStringW(u"A", u"k", u"v", u"Z:\\no drive.ini"));
}

TEST_F(PrivateProfile, ReadOnlyFileIsNotWritten) {
  // Root ignores mode bits, so under root the read-only check would not hold.
  if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
  SetText("[A]\nk=1\n");
  ASSERT_EQ(chmod((dir_ / "t.ini").c_str(), 0444), 0);
  EXPECT_FALSE(WritePrivateProfileStringW(u"A", u"k", u"2", File().c_str()));
  EXPECT_EQ(Text(), "[A]\nk=1\n");
}

TEST_F(PrivateProfile, OwnFilesAreNamedByThisMachinesPath) {
  const std::string own = dir_ / "own.ini";
  ASSERT_TRUE(kyplat::WriteOwnProfileString(u"S", u"k", u"v", own));
  EXPECT_EQ(ReadWholeFile(own), "[S]\r\nk=v\r\n");
  char16_t buffer[8] = {};
  EXPECT_EQ(kyplat::GetOwnProfileString(u"S", u"k", u"", buffer, 8, own), 1u);
  // The same text as a Windows path names a file of drive C:, which is not
  // in the table here.
  const std::u16string windows = kyplat::Utf8ToUtf16(own);
  EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"w", windows.c_str()));
  EXPECT_EQ(GetPrivateProfileStringW(u"S", u"k", u"", buffer, 8, windows.c_str()), 0u);
}

TEST_F(PrivateProfile, OwnNumbersThatDoNotFitReadAsTheDefault) {
  // The host path names the same file that D:\t.ini does.
  const std::string own = dir_ / "t.ini";
  SetText(
      "[N]\nbig=99999999999\nmax=2147483647\nover=2147483648\nmin=-2147483648\n"
      "under=-2147483649\nhex=0x7FFFFFFF\nhexover=0x80000000\nlead=12abc\nempty=\n");
  struct Case {
    const char16_t* key;
    int32_t value;
  };
  // Values must fit int32: 2147483648, -2147483649 and 0x80000000 read as the default, and so does
  // an empty value.
  const Case cases[] = {{u"big", 55},   {u"max", 2147483647}, {u"over", 55},    {u"min", INT32_MIN},
                        {u"under", 55}, {u"hex", 0x7FFFFFFF}, {u"hexover", 55}, {u"lead", 12},
                        {u"empty", 55}, {u"none", 55}};
  for (const Case& c : cases) {
    EXPECT_EQ(kyplat::GetOwnProfileInt(u"N", c.key, 55, own), c.value)
        << kyplat::Utf16ToUtf8(c.key);
  }
  // The Win32 call keeps the original's 32-bit wrap.
  EXPECT_EQ(GetPrivateProfileIntW(u"N", u"big", 55, File().c_str()), 1215752191u);
}

TEST_F(PrivateProfile, AFifoOrAFolderReadsAsNothingAtOnce) {
  // A FIFO and a folder both return the default at once, with length 1, and both refuse writes.
  ASSERT_EQ(mkfifo((dir_ / "fifo.ini").c_str(), 0600), 0);
  ASSERT_EQ(mkdir((dir_ / "folder.ini").c_str(), 0755), 0);
  for (const char* name : {"fifo.ini", "folder.ini"}) {
    SCOPED_TRACE(name);
    char16_t buffer[8] = {};
    EXPECT_EQ(kyplat::GetOwnProfileString(u"S", u"k", u"d", buffer, 8, dir_ / name), 1u);
    EXPECT_FALSE(kyplat::WriteOwnProfileString(u"S", u"k", u"v", dir_ / name));
  }
}

TEST_F(PrivateProfile, NamesWithoutFolderLieInTheWindowsFolder) {
  // C: now replaces D:, so a bare file name resolves into C:\Windows, which is dir_/Windows.
  kyplat::SetDriveTable({{u'C', DRIVE_FIXED, dir_.Path().string()}});
  ASSERT_EQ(mkdir((dir_ / "Windows").c_str(), 0755), 0);
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"v", u"win.ini"));
  EXPECT_EQ(ReadWholeFile(dir_ / "Windows/win.ini"), "[S]\r\nk=v\r\n");
  char16_t buffer[8] = {};
  EXPECT_EQ(GetPrivateProfileStringW(u"S", u"k", u"", buffer, 8, u"C:\\Windows\\win.ini"), 1u);
}

// A write is written whole before any name leads to it, and then takes the
// file's name: nothing of it is left beside the file, and nothing there is
// touched, whatever its name: files named as copies are the user's, part
// files of ours (those killed writers left go with the next part file made
// there, not with a settings file), links, nor what they lead to, folders.
TEST_F(PrivateProfile, AWriteLeavesEverythingBesideTheFileAsItWas) {
  const std::string own = dir_ / "t.ini";
  SetText("[A]\nk=1\n");
  // A writer of ours at work.
  kyplat::NewFile live = kyplat::CreatePartFile(u"D:\\t.ini.Held12");
  ASSERT_TRUE(live.IsOpen());
  ASSERT_TRUE(LeaveKilledPartFile(u"D:\\t.ini"));
  // Names that look like copies or part files of t.ini, plus one part file of another name.
  const char* kept[] = {"t.ini.Ab12Cd", "t.ini.XXXXXX", "t.ini.backup", "t.ini.1a2b3c4d.part",
                        "u.ini.part"};
  for (const char* name : kept) WriteWholeFile(dir_ / name, "x");
  WriteWholeFile(dir_ / "target", "mine");
  // A link and a folder named like part files: neither they nor the link's target may be touched.
  ASSERT_EQ(symlink((dir_ / "target").c_str(), (dir_ / "t.ini.Link12.part").c_str()), 0);
  ASSERT_EQ(mkdir((dir_ / "t.ini.Fold12.part").c_str(), 0755), 0);

  ASSERT_TRUE(kyplat::WriteOwnProfileString(u"A", u"k", u"2", own));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  // Only names made before the write appear, so the write leaves no name of its own behind.
  EXPECT_EQ(names, (std::vector<std::string>{"t.ini", "t.ini.1a2b3c4d.part", "t.ini.Ab12Cd",
                                             "t.ini.Fold12.part", "t.ini.Held12.part",
                                             "t.ini.Link12.part", "t.ini.XXXXXX", "t.ini.backup",
                                             "t.ini.part", "target", "u.ini.part"}));
  EXPECT_EQ(ReadWholeFile(dir_ / "target"), "mine");
  EXPECT_EQ(ReadWholeFile(dir_ / "t.ini.XXXXXX"), "x");
  EXPECT_EQ(Text(), "[A]\r\nk=2\r\n");
}

// A file larger than a settings file can be is not read (a 50 MB one once
// took half a minute a request): it reads as empty, is not written, and the
// log says so.
TEST_F(PrivateProfile, AFileLargerThanAMebibyteIsNeitherReadNorWritten) {
  const std::string own = dir_ / "t.ini";
  const std::string head = "[S]\nk=v\n";
  // Exactly 1048576 bytes are still read; one byte more is refused.
  for (size_t size : {size_t{1} << 20, (size_t{1} << 20) + 1}) {
    SCOPED_TRACE(size);
    // Pads with ';' comment lines so the file is exactly this size while k=v stays readable.
    const std::string text = head + std::string(size - head.size(), ';');
    SetText(text);
    // A fresh log per size, so only this pass's lines are counted.
    DiagLogFile log;
    const bool large = size > (size_t{1} << 20);
    char16_t buffer[8] = {};
    kyplat::GetOwnProfileString(u"S", u"k", u"d", buffer, 8, own);
    EXPECT_EQ(std::u16string(buffer), large ? u"d" : u"v");
    EXPECT_EQ(kyplat::WriteOwnProfileString(u"S", u"k", u"w", own), large ? FALSE : TRUE);
    if (large) {
      EXPECT_EQ(Text(), text);
      const auto lines = log.Lines();
      ASSERT_EQ(lines.size(), 2u);  // the read and the write
      // The line has the " W settings: " tag, the host path and the limit in bytes.
      EXPECT_NE(lines[0].find(" W settings: " + own + " is larger than 1048576 bytes"),
                std::string::npos)
          << lines[0];
    } else {
      EXPECT_TRUE(log.Lines().empty());
    }
  }
}

// One reading serves every key: what changes in the file afterwards is not
// seen, and the changes are written back together.
TEST_F(PrivateProfile, AnOwnProfileReadsItsFileOnceAndWritesItOnce) {
  const std::string own = dir_ / "t.ini";
  SetText("[N]\na=1\nbig=99999999999\n[P]\np=x\n");
  // The file is read here, so the rewrite on the next line is never seen.
  kyplat::OwnProfile file(own);
  SetText("[N]\na=2\n");
  EXPECT_EQ(file.GetInt(u"N", u"a", 55), 1);
  // The object also reads an out-of-range number as the default.
  EXPECT_EQ(file.GetInt(u"N", u"big", 55), 55);
  EXPECT_EQ(file.GetInt(u"N", u"none", 55), 55);
  char16_t buffer[8] = {};
  EXPECT_EQ(file.GetString(u"P", u"p", u"", buffer, 8), 1u);
  EXPECT_TRUE(file.SetString(u"N", u"a", u"3"));
  EXPECT_TRUE(file.SetString(u"Q", u"q", u"4"));
  // As with the write calls, a key holding '=' is refused.
  EXPECT_FALSE(file.SetString(u"Q", u"q=", u"4"));
  // Reads see changes that have not been saved yet.
  EXPECT_EQ(file.GetInt(u"N", u"a", 55), 3);
  EXPECT_EQ(Text(), "[N]\na=2\n");  // nothing written before Save
  EXPECT_TRUE(file.Save());
  // The file is rebuilt from the first reading plus the changes, so big and [P] come back and the
  // new [Q] is added at the end.
  EXPECT_EQ(Text(), "[N]\r\na=3\r\nbig=99999999999\r\n[P]\r\np=x\r\n[Q]\r\nq=4\r\n");

  // A file that cannot be read takes no changes.
  ASSERT_EQ(mkdir((dir_ / "folder.ini").c_str(), 0755), 0);
  // A folder cannot be read, so gets return defaults, changes are refused and Save fails.
  kyplat::OwnProfile folder(dir_ / "folder.ini");
  EXPECT_EQ(folder.GetInt(u"N", u"a", 55), 55);
  EXPECT_FALSE(folder.SetString(u"N", u"a", u"1"));
  EXPECT_FALSE(folder.Save());
}

}  // namespace
