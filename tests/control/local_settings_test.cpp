/*
 * Exercises the client settings requests against a settings file in a temporary module folder,
 * with drive letters that SettingsTest maps onto folders. InitClient takes a client name and a
 * Path object, or values from the file, and fills the session globals: three folders and four
 * numbers. LocalSettingsRequest answers sub-type 19 (get), 20 (choose a folder) and 21 (set). The
 * tests check the reply code, the globals through SettingsSnapshot, and the file through
 * GetOwnProfileString, once WaitSettingsWork has let the writer finish. Reply codes seen here are
 * 0 for ok, 1 for a missing or bad client, 3 for a refused local request and 4 when nothing could
 * be prepared.
 */
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "control/client_settings.h"
#include "platform/sys/private_profile.h"
#include "platform/sys/settings_writer.h"
#include "tests/control/settings_test_support.h"
#include "tests/support/diag_log_file.h"
#include "tests/support/own_mount.h"

namespace {

// A Path object naming a parent folder under the key "Floder" and three folder names; for an
// ordinary client they become the first usable drive, then Client, then the name, e.g.
// D:\Client\Record.
constexpr char kPathObject[] =
    R"({"Floder":"Client","Record":"Record","Capture":"Capture","Download":"Download"})";

// Each answers once the settings writer has done the request's file work.
std::string Init(const std::string& data) {
  // Blocks until the writer is done, so the file checks that follow see what this request wrote; a
  // timeout fails the test but the reply is still returned.
  std::string reply = WideToUtf8(InitClient({0, ParseJson(data)}));
  EXPECT_TRUE(kyplat::WaitSettingsWork(10000));
  return reply;
}

// data defaults to the JSON text null, which sub-types 19 and 20 accept and sub-type 21 refuses
// with Code 3.
std::string Local(int32_t subType, const std::string& data = "null") {
  std::string reply = WideToUtf8(LocalSettingsRequest({subType, ParseJson(data)}));
  EXPECT_TRUE(kyplat::WaitSettingsWork(10000));
  return reply;
}

// Replies are compact JSON ending in a newline; with nothing to return, Data is the string "null",
// not JSON null.
constexpr char kOk[] = "{\"Code\":0,\"Data\":\"null\"}\n";
constexpr char kMissing[] = "{\"Code\":1,\"Data\":\"null\"}\n";
constexpr char kFailed[] = "{\"Code\":3,\"Data\":\"null\"}\n";
constexpr char kNotPrepared[] = "{\"Code\":4,\"Data\":\"null\"}\n";

class LocalSettings : public SettingsTest {
 protected:
  // A value of the settings file, "<none>" when it is not there.
  std::string Ini(const char16_t* section, const char16_t* key) {
    char16_t buffer[300] = {};
    kyplat::GetOwnProfileString(section, key, u"<none>", buffer, 300, SettingsFile());
    return WideToUtf8(buffer);
  }
  std::string Sections() {
    char16_t buffer[300] = {};
    // With a null section and key the call lists the section names, each NUL-terminated, and n
    // counts the units written.
    DWORD n = kyplat::GetOwnProfileString(nullptr, nullptr, nullptr, buffer, 300, SettingsFile());
    std::u16string list(buffer, n);
    // Each NUL becomes a comma, so the list ends with one: sections OTHER and REC_FILETYPE read as
    // OTHER,REC_FILETYPE,.
    for (char16_t& c : list) c = c ? c : u',';
    return WideToUtf8(list);
  }
};

// C: is the Windows drive, so an ordinary client gets the next usable one, D:. A new file gets the
// three folders plus 0 for each number that was not given.
TEST_F(LocalSettings, NewFileForAnOrdinaryClientUsesTheFirstDriveBesideWindows) {
  EXPECT_EQ(Init(std::string(R"({"ClientName":"Acme","Path":)") + kPathObject + "}"), kOk);
  EXPECT_EQ(g_clientName, u"Acme");
  EXPECT_EQ(g_recordPath, u"D:\\Client\\Record");
  EXPECT_EQ(g_capturePath, u"D:\\Client\\Capture");
  EXPECT_EQ(g_downloadPath, u"D:\\Client\\Download");
  EXPECT_EQ(Ini(u"Path", u"RecPath"), "D:\\Client\\Record");
  EXPECT_EQ(Ini(u"Path", u"CapPath"), "D:\\Client\\Capture");
  EXPECT_EQ(Ini(u"Path", u"DownPath"), "D:\\Client\\Download");
  EXPECT_EQ(Ini(u"REC_FILETYPE", u"RecFileType"), "0");
  EXPECT_EQ(Ini(u"SWITCHTIME", u"SwitchTime"), "0");
  EXPECT_EQ(Ini(u"PLAYBACK_RATIO", u"PlayBackRatio"), "0");
  // Sections appear in the order the writer created them; there is no CAP_FILETYPE because no
  // CapFileType was given.
  EXPECT_EQ(Sections(), "REC_FILETYPE,SWITCHTIME,PLAYBACK_RATIO,Path,");
  EXPECT_EQ(g_recFileType, 0);
  EXPECT_EQ(g_switchTime, 0);
  EXPECT_EQ(g_capFileType, 0);  // unchanged: no "CapFileType" given
}

TEST_F(LocalSettings, NewFileTakesTheGivenNumbers) {
  EXPECT_EQ(Init(R"({"ClientName":"Acme","Path":{"Floder":"V","Record":"R","RecFileType":2,
                     "SwitchTime":30,"PlayBackRatio":4,"CapFileType":1}})"),
            kOk);
  // A given CapFileType adds its section after Path.
  EXPECT_EQ(Sections(), "REC_FILETYPE,SWITCHTIME,PLAYBACK_RATIO,Path,CAP_FILETYPE,");
  EXPECT_EQ(Ini(u"CAP_FILETYPE", u"CapFileType"), "1");
  EXPECT_EQ(Ini(u"PLAYBACK_RATIO", u"PlayBackRatio"), "4");
  // A folder left unnamed becomes the parent folder with a trailing backslash: Floder V without
  // Capture gives D:\V\. The four numbers are record type, switch time, playback ratio and capture
  // type, in that order.
  EXPECT_EQ((SettingsSnapshot::Take()),
            (SettingsSnapshot{u"Acme", u"D:\\V\\R", u"D:\\V\\", u"D:\\V\\", 2, 30, 4, 1}));
}

TEST_F(LocalSettings, QorFoldersLieOnTheWindowsDrive) {
  struct Case {
    const char* path;
    const char16_t* record;
  };
  // An empty or missing Floder falls back to a fixed folder on C:, and a named Floder stays on C:
  // as well.
  const Case cases[] = {
      {R"({"Floder":"","Record":"Record","Capture":"Capture","Download":"Download"})",
       u"C:\\QORCamera\\Record"},
      {R"({"Record":"Record"})", u"C:\\QORCamera\\Record"},
      {R"({"Floder":"Cam","Record":"Record"})", u"C:\\Cam\\Record"},
  };
  for (const Case& c : cases) {
    // Removing the file each round makes every case take the new-file path.
    std::remove(SettingsFile().c_str());
    EXPECT_EQ(Init(std::string(R"({"ClientName":"QOR","Path":)") + c.path + "}"), kOk) << c.path;
    EXPECT_EQ(g_recordPath, c.record) << c.path;
    EXPECT_EQ(Ini(u"Path", u"RecPath"), WideToUtf8(c.record));
  }
  // This comes from the last case only, where no Capture name leaves C:\Cam\.
  EXPECT_EQ(g_capturePath, u"C:\\Cam\\");
}

TEST_F(LocalSettings, ExistingFileWithoutPathTakesDefaultsAndRebuildsFolders) {
  WriteWholeFile(SettingsFile(), "[OTHER]\r\nKey=1\r\n");
  EXPECT_EQ(Init(std::string(R"({"ClientName":"Acme","Path":)") + kPathObject + "}"), kOk);
  // The defaults for an existing file are record type 1 and switch time 10, not the zeros a new
  // file gets; the folders are built from the Path object.
  EXPECT_EQ((SettingsSnapshot::Take()),
            (SettingsSnapshot{u"Acme", u"D:\\Client\\Record", u"D:\\Client\\Capture",
                              u"D:\\Client\\Download", 1, 10, 0, 0}));
  EXPECT_EQ(Ini(u"REC_FILETYPE", u"RecFileType"), "1");  // written back
  EXPECT_EQ(Sections(), "OTHER,REC_FILETYPE,");          // folders not written
}

TEST_F(LocalSettings, ExistingFileKeepsItsValuesAndOnlyEmptyFoldersAreRebuilt) {
  WriteWholeFile(SettingsFile(),
                 "[REC_FILETYPE]\nRecFileType=3\n[SWITCHTIME]\nSwitchTime=5\n[PLAYBACK_RATIO]\n"
                 "PlayBackRatio=2\n[CAP_FILETYPE]\nCapFileType=1\n[Path]\nRecPath=F:\\Mine\n"
                 "CapPath=\nDownPath=F:\\Down\n");
  // For "QOR" too an empty folder is rebuilt on the first drive.
  EXPECT_EQ(Init(R"({"ClientName":"QOR","Path":{"Floder":"X","Capture":"Cap"}})"), kOk);
  // Only the empty CapPath is rebuilt, on C: for this client, while the stored F: folders and all
  // four stored numbers are kept.
  EXPECT_EQ((SettingsSnapshot::Take()),
            (SettingsSnapshot{u"QOR", u"F:\\Mine", u"C:\\X\\Cap", u"F:\\Down", 3, 5, 2, 1}));
  // The rebuilt folder lives only in the session; the file keeps CapPath empty.
  EXPECT_EQ(Ini(u"Path", u"CapPath"), "");
}

TEST_F(LocalSettings, FixedDrivesByKindAndClient) {
  using D = kyplat::DriveEntry;
  struct Case {
    std::vector<D> drives;
    const char16_t* client;
    std::vector<std::u16string> listed;
  };
  // Removable and CD-ROM drives never count, while fixed, remote and RAM drives do. C: counts only
  // for the one special client name, compared case-sensitively.
  const Case cases[] = {
      {{{u'C', DRIVE_FIXED, ""},
        {u'D', DRIVE_FIXED, ""},
        {u'E', DRIVE_CDROM, ""},
        {u'F', DRIVE_FIXED, ""}},
       u"Acme",
       {u"D:", u"F:"}},
      {{{u'C', DRIVE_FIXED, ""},
        {u'D', DRIVE_FIXED, ""},
        {u'E', DRIVE_CDROM, ""},
        {u'F', DRIVE_FIXED, ""}},
       u"QOR",
       {u"C:", u"D:", u"F:"}},
      {{{u'C', DRIVE_FIXED, ""}, {u'D', DRIVE_FIXED, ""}},
       u"qor",
       {u"D:"}},  // names are case-sensitive
      {{{u'A', DRIVE_REMOVABLE, ""},
        {u'C', DRIVE_FIXED, ""},
        {u'G', DRIVE_REMOTE, ""},
        {u'H', DRIVE_RAMDISK, ""},
        {u'R', DRIVE_REMOVABLE, ""}},
       u"Acme",
       {u"G:", u"H:"}},
      {{{u'C', DRIVE_FIXED, ""}, {u'E', DRIVE_CDROM, ""}}, u"Acme", {}},
      {{}, u"QOR", {}},
  };
  for (const Case& c : cases) {
    UseDrives(c.drives);
    g_clientName = c.client;
    // Starts non-empty to show that the list is replaced, not appended to.
    std::vector<std::u16string> listed = {u"stale"};
    // The call returns true exactly when some drive was listed.
    EXPECT_EQ(EnumFixedDrives(listed), !c.listed.empty());
    EXPECT_EQ(listed, c.listed);
  }
}

TEST_F(LocalSettings, NoUsableDriveSetsTheClientOnly) {
  // Only C: and a CD-ROM leave no drive for an ordinary client, so Init answers 4, changes nothing
  // but the client name and creates no file.
  UseDrives({{u'C', DRIVE_FIXED, ""}, {u'E', DRIVE_CDROM, ""}});
  SettingsSnapshot before = SettingsSnapshot::Take();
  EXPECT_EQ(Init(std::string(R"({"ClientName":"Acme","Path":)") + kPathObject + "}"), kNotPrepared);
  before.client = u"Acme";
  EXPECT_EQ(SettingsSnapshot::Take(), before);
  EXPECT_FALSE(FileExists(SettingsFile()));
}

TEST_F(LocalSettings, UnwritableNewFileFailsAfterSettingFoldersAndFileType) {
  // A module folder that does not exist means the new settings file cannot be created.
  g_moduleDir = Utf8ToWString(module_ / "missing/");
  EXPECT_EQ(Init(R"({"ClientName":"Acme","Path":{"Floder":"F","Record":"R","RecFileType":2,
                     "SwitchTime":7}})"),
            kNotPrepared);
  // The record folder and RecFileType are taken before the failing write; SwitchTime keeps the 10
  // it had.
  EXPECT_EQ(g_recordPath, u"D:\\F\\R");
  EXPECT_EQ(g_recFileType, 2);
  EXPECT_EQ(g_switchTime, 10);  // never reached
}

TEST_F(LocalSettings, UnwritableExistingFileFailsAfterReadingTheNumbers) {
  // A folder in the file's place can be neither read nor written as a file.
  ASSERT_EQ(mkdir(SettingsFile().c_str(), 0755), 0);
  // Sevens and "old" mark what the request overwrites. The numbers fall back to the defaults 1 and
  // 10 though the file cannot be read, while the record folder keeps its old value.
  g_recFileType = 7;
  g_switchTime = 7;
  g_recordPath = u"old";
  EXPECT_EQ(Init(std::string(R"({"ClientName":"Acme","Path":)") + kPathObject + "}"), kNotPrepared);
  EXPECT_EQ(g_recFileType, 1);
  EXPECT_EQ(g_switchTime, 10);
  EXPECT_EQ(g_recordPath, u"old");
}

TEST_F(LocalSettings, ClientFromIndexOrName) {
  struct Case {
    const char* data;
    const char* reply;
    const char16_t* client;  // after the request
  };
  // An index from 0 to 204 names the client Client plus three digits, truncating fractions (57.9
  // gives Client057), and it wins over ClientName. An index out of that range answers 1 with no
  // fallback to the name. A null or string index defers to ClientName, which must itself be a
  // string.
  const Case cases[] = {
      {R"({"ClientIndex":0})", kOk, u"Client000"},
      {R"({"ClientIndex":204,"ClientName":"Other"})", kOk, u"Client204"},
      {R"({"ClientIndex":57.9})", kOk, u"Client057"},
      {R"({"ClientIndex":205})", kMissing, u"before"},
      {R"({"ClientIndex":-1,"ClientName":"Other"})", kMissing, u"before"},
      {R"({"ClientIndex":1e12})", kMissing, u"before"},
      {R"({"ClientIndex":null,"ClientName":"Näme"})", kOk, u"Näme"},
      {R"({"ClientIndex":"3","ClientName":"Other"})", kOk, u"Other"},
      {R"({"ClientName":7})", kMissing, u"before"},
      {R"({"Path":{}})", kMissing, u"before"},
      {R"([1])", kMissing, u"before"},
  };
  for (const Case& c : cases) {
    // Reset each round, so a refused case shows the name left as it was.
    g_clientName = u"before";
    EXPECT_EQ(Init(c.data), c.reply) << c.data;
    EXPECT_EQ(g_clientName, c.client) << c.data;
  }
}

TEST_F(LocalSettings, GetAnswersTheSixSettings) {
  // Restore writes the snapshot into the session globals; the download folder holds quotes so the
  // escaping of the reply shows.
  SettingsSnapshot{u"Acme", u"D:\\R", u"D:\\C", u"D:\\\"D\"", 2, 15, 9, 1}.Restore();
  // Keys come out in alphabetical order, the download folder is named PlayBackDownloadPath, and
  // backslashes and quotes are JSON-escaped.
  EXPECT_EQ(
      Local(19),
      "{\"Code\":0,\"Data\":{\"CapFileType\":1,\"CapPath\":\"D:\\\\C\",\"PlayBackDownloadPath\":"
      "\"D:\\\\\\\"D\\\"\",\"RecFileType\":2,\"RecPath\":\"D:\\\\R\",\"SwitchTime\":15}}\n");
}

TEST_F(LocalSettings, SetChangesAllOrNothing) {
  ASSERT_EQ(Init(std::string(R"({"ClientName":"Acme","Path":)") + kPathObject + "}"), kOk);
  const SettingsSnapshot before = SettingsSnapshot::Take();
  const std::string file = ReadWholeFile(SettingsFile());
  // All three folder strings plus RecFileType and SwitchTime must be present with the right types;
  // one missing, null or wrongly typed value refuses the whole request with Code 3.
  const char* refused[] = {
      R"({"RecPath":"a","CapPath":"b","PlayBackDownloadPath":"c","RecFileType":1})",
      R"({"RecPath":"a","CapPath":"b","PlayBackDownloadPath":"c","RecFileType":1,"SwitchTime":null})",
      R"({"RecPath":null,"CapPath":"b","PlayBackDownloadPath":"c","RecFileType":1,"SwitchTime":2})",
      R"({"RecPath":"a","CapPath":"b","PlayBackDownloadPath":"c","RecFileType":"x","SwitchTime":2})",
      R"({"RecPath":5,"CapPath":"b","PlayBackDownloadPath":"c","RecFileType":1,"SwitchTime":2})",
      "null",
  };
  for (const char* data : refused) {
    EXPECT_EQ(Local(21, data), kFailed) << data;
    EXPECT_EQ(SettingsSnapshot::Take(), before) << data;
  }
  // After every refusal the file is unchanged byte for byte.
  EXPECT_EQ(ReadWholeFile(SettingsFile()), file);

  EXPECT_EQ(Local(21, R"({"RecPath":"F:\\r","CapPath":"F:\\c","PlayBackDownloadPath":"F:\\d",
                          "RecFileType":3,"SwitchTime":20,"CapFileType":1,"PlayBackRatio":8})"),
            kOk);
  // PlayBackRatio 8 is not taken, so the ratio stays 0 in the session and the file, while the
  // optional CapFileType 1 is taken.
  EXPECT_EQ((SettingsSnapshot::Take()),
            (SettingsSnapshot{u"Acme", u"F:\\r", u"F:\\c", u"F:\\d", 3, 20, 0, 1}));
  EXPECT_EQ(Ini(u"Path", u"DownPath"), "F:\\d");
  EXPECT_EQ(Ini(u"SWITCHTIME", u"SwitchTime"), "20");
  EXPECT_EQ(Ini(u"CAP_FILETYPE", u"CapFileType"), "1");
  EXPECT_EQ(Ini(u"PLAYBACK_RATIO", u"PlayBackRatio"), "0");
}

TEST_F(LocalSettings, SetRefusesFoldersNoWindowsProgramCouldUse) {
  ASSERT_EQ(Init(std::string(R"({"ClientName":"Acme","Path":)") + kPathObject + "}"), kOk);
  const SettingsSnapshot before = SettingsSnapshot::Take();
  const std::string file = ReadWholeFile(SettingsFile());
  const std::string refused[] = {
      std::string(100000, 'x'),
      "D:\\" + std::string(257, 'x'),  // MAX_PATH characters
      "D:\\a\r\nb",
      "D:\\a\nb",
      "D:\\a\tb",
      "\\\\127.0.0.1\\share\\x",
      "\\\\?\\C:\\p",
      "\\\\.\\C:",
      "D:\\a:b",
      "D:\\a*",
      "D:\\a|b",
      std::string("D:\\a\0/../../x", 13),  // refused, not cut at the NUL
      "Q:\\Rec",                           // no such drive
      "D:\\con\\Rec",
      "D:\\...\\Rec",
      "D:\\out\\Rec",  // a link leading out of the drive
      // A name longer than this machine's names can be (255 bytes).
      "D:\\" +
          [] {
            std::string name;
            // 86 copies of a three-byte UTF-8 sequence make 258 bytes, over the 255-byte name
            // limit though only 86 characters long.
            for (int i = 0; i < 86; ++i) name += "\xE9\x8C\xB2";
            return name;
          }(),
  };
  // D: maps to the d folder under drives_, so D:\out is a link to the module folder, which lies
  // outside that drive.
  std::filesystem::create_directories(drives_.Path() / "d");
  std::filesystem::create_symlink(module_.Path(), drives_.Path() / "d" / "out");
  for (const std::string& folder : refused) {
    SCOPED_TRACE(folder.substr(0, 40));
    for (const char* key : {"RecPath", "CapPath", "PlayBackDownloadPath"}) {
      Json::Value data =
          ParseJson(R"({"RecPath":"D:\\r","CapPath":"D:\\c","PlayBackDownloadPath":"D:\\d",)"
                    R"("RecFileType":3,"SwitchTime":20})");
      // Only one key is bad per request and the other values are valid, so the refusal is due to
      // that folder alone.
      data[key] = folder;
      EXPECT_EQ(WideToUtf8(LocalSettingsRequest({21, data})), kFailed) << key;
      EXPECT_EQ(SettingsSnapshot::Take(), before) << key;
    }
  }
  EXPECT_EQ(ReadWholeFile(SettingsFile()), file);

  // Rooted, relative and empty folders are Windows folders of the Windows
  // drive, kept as given; so is the longest one.
  const std::string longest =
      "D:\\\\" + std::string(128, 'x') + "\\\\" + std::string(127, 'x');  // as JSON text
  // A rooted path, a relative name and an empty string are each stored exactly as given.
  EXPECT_EQ(Local(21, R"({"RecPath":"/tmp/x","CapPath":"Cap","PlayBackDownloadPath":"",)"
                      R"("RecFileType":1,"SwitchTime":2})"),
            kOk);
  EXPECT_EQ(g_recordPath, u"/tmp/x");
  EXPECT_EQ(g_capturePath, u"Cap");
  EXPECT_EQ(g_downloadPath, u"");
  EXPECT_EQ(Local(21, R"({"RecPath":")" + longest +
                          R"(","CapPath":"","PlayBackDownloadPath":"",)"
                          R"("RecFileType":1,"SwitchTime":2})"),
            kOk);
  EXPECT_EQ(g_recordPath.size(), MAX_PATH - 1);
}

TEST_F(LocalSettings, PathObjectThatBuildsNoUsableFolderPreparesNothing) {
  // Each object builds a folder with a line break, colon, pipe, control character, oversized name
  // or NUL followed by dot-dot parts.
  const std::string refused[] = {
      R"({"Floder":"a\r\nb","Record":"R"})",
      R"({"Floder":"C","Record":"a:b"})",
      R"({"Floder":"C","Capture":"a|b"})",
      R"({"Floder":"C","Download":"\u0001"})",
      R"({"Floder":")" + std::string(100000, 'x') + R"("})",
      R"({"Floder":"C\u0000/../..","Record":"R"})",
  };
  for (const std::string& path : refused) {
    SCOPED_TRACE(path.substr(0, 40));
    for (const char* client : {"Acme", "QOR"}) {
      SettingsSnapshot before = SettingsSnapshot::Take();
      // For both clients the answer is 4 and the only change is the client name.
      EXPECT_EQ(Init(std::string(R"({"ClientName":")") + client + R"(","Path":)" + path + "}"),
                kNotPrepared);
      before.client = Utf8ToWString(client);
      EXPECT_EQ(SettingsSnapshot::Take(), before);
      EXPECT_FALSE(FileExists(SettingsFile()));
    }
  }
}

TEST_F(LocalSettings, StoredValuesThatDoNotFitReadAsTheDefaults) {
  // 4294967298 is 2^32 + 2, which would wrap to 2 in 32 bits; it reads as the default 1, and the
  // too-large switch time and too-small ratio read as 10 and 0.
  WriteWholeFile(SettingsFile(),
                 "[REC_FILETYPE]\nRecFileType=4294967298\n[SWITCHTIME]\nSwitchTime=99999999999\n"
                 "[PLAYBACK_RATIO]\nPlayBackRatio=-99999999999\n[CAP_FILETYPE]\nCapFileType=2\n"
                 "[Path]\nRecPath=\\\\server\\share\nCapPath=D:\\" +
                     std::string(300, 'x') + "\nDownPath=D:\\Down\n");
  EXPECT_EQ(Init(std::string(R"({"ClientName":"Acme","Path":)") + kPathObject + "}"), kOk);
  // The network RecPath and the 303-character CapPath count as empty and are rebuilt from the Path
  // object; DownPath and CapFileType 2 are kept.
  EXPECT_EQ((SettingsSnapshot::Take()),
            (SettingsSnapshot{u"Acme", u"D:\\Client\\Record", u"D:\\Client\\Capture", u"D:\\Down",
                              1, 10, 0, 2}));
  EXPECT_EQ(Ini(u"REC_FILETYPE", u"RecFileType"), "1");  // written back
}

TEST_F(LocalSettings, SetWithoutSettingsFileChangesOnlyTheSession) {
  // With no file present a set still answers 0 and updates the globals, but it does not create the
  // file.
  EXPECT_EQ(Local(21, R"({"RecPath":"a","CapPath":"b","PlayBackDownloadPath":"c","RecFileType":1,
                          "SwitchTime":2})"),
            kOk);
  EXPECT_EQ(g_recordPath, u"a");
  EXPECT_EQ(g_switchTime, 2);
  EXPECT_FALSE(FileExists(SettingsFile()));
}

// A set the disk does not take: a full disk (also one with no room for
// another file, where the file was once rewritten in place and cut
// mid-line), a read-only one. The reply stays Code 0 and the session uses
// the new folders, but the file keeps its old content whole, the user's own
// section with it, and the log says which file was not written, where, and
// why.
TEST_F(LocalSettings, ASetTheDiskDoesNotTakeLeavesTheFileWholeAndIsSaid) {
  struct Case {
    const char* disk;
    std::size_t files;  // the disk's limit, 0: none
    bool readOnly;
    const char* why;
  };
  const Case cases[] = {
      {"full", 0, false, "no space left on the disk of folder "},
      {"full, no room for another file", 8, false, "no space left on the disk of folder "},
      {"read-only", 0, true, "is on a read-only disk"},
  };
  // Long folder names make the new content longer than what the file holds now.
  const std::string folder(200, 'n');
  const std::string set = R"({"RecPath":"D:\\)" + folder + R"(\\r","CapPath":"D:\\)" + folder +
                          R"(\\c","PlayBackDownloadPath":"D:\\)" + folder +
                          R"(\\d","RecFileType":4,"SwitchTime":3})";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.disk);
    // A 64 KiB tmpfs with an optional limit on the number of files; the test skips where such a
    // mount cannot be made.
    OwnMount disk(OwnMount::Kind::kTmpfs, 64 << 10, c.files);
    if (!disk.ok()) GTEST_SKIP() << "no disk of its own here: " << disk.why();
    g_moduleDir = Utf8ToWString(disk.path() + "/");
    const std::string file = disk.path() + "/KyUserCfg.ini";
    ASSERT_EQ(Init(std::string(R"({"ClientName":"Acme","Path":)") + kPathObject + "}"), kOk);
    // A user section of at least 3500 bytes that must come through the failed write unchanged.
    std::string notes = "[Notes]\r\n";
    while (notes.size() < 3500) notes += "camera in the hall; ask Anna for the key\r\n";
    WriteWholeFile(file, ReadWholeFile(file) + notes);
    const std::string before = ReadWholeFile(file);
    if (c.readOnly) {
      ASSERT_TRUE(disk.MakeReadOnly());
    } else {
      disk.Fill(c.files != 0);
    }
    DiagLogFile log;
    // The set answers 0 and the session takes the new download folder even though the disk refuses
    // the write.
    EXPECT_EQ(Local(21, set), kOk);
    EXPECT_EQ(g_downloadPath, Utf8ToWString("D:\\" + folder + "\\d"));
    EXPECT_EQ(ReadWholeFile(file), before);
    // Exactly one warning names the file, and the disk-specific reason appears once.
    EXPECT_EQ(TimesSaid(log.Text(), "W settings: " + file + " not written: "), 1u) << log.Text();
    EXPECT_EQ(TimesSaid(log.Text(), c.why), 1u) << log.Text();
    EXPECT_EQ(TimesSaid(log.Text(), disk.path()), 2u) << log.Text();  // the file, its folder
  }
}

TEST_F(LocalSettings, ChooseFolderAndOtherSubTypes) {
  // Each sub-type 20 request uses up one queued answer; the chosen folder comes back under
  // Data.Path.
  kyplat::QueueDialogAnswer(u"D:\\Videos\\Mine");
  EXPECT_EQ(Local(20), "{\"Code\":0,\"Data\":{\"Path\":\"D:\\\\Videos\\\\Mine\"}}\n");
  std::optional<kyplat::DialogRequest> asked = kyplat::LastDialogRequest();
  ASSERT_TRUE(asked);
  EXPECT_TRUE(asked->folder);
  EXPECT_EQ(asked->title, u"");
  // The dialog is an untitled folder picker limited to file-system folders.
  EXPECT_EQ(asked->flags, BIF_RETURNONLYFSDIRS);

  kyplat::QueueDialogAnswer(std::nullopt);                         // cancelled
  kyplat::QueueDialogAnswer(u"::{20D04FE0-3AEA-1069}");            // not a file-system folder
  kyplat::QueueDialogAnswer(std::u16string(300, u'x'));            // longer than a path may be
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Local(20), kFailed) << i;  // the last: no answer left

  // Sub-types outside 19 to 21, such as 0, 18, 22 and -19, answer 3.
  for (int subType : {0, 18, 22, -19}) EXPECT_EQ(Local(subType), kFailed) << subType;
}

// The openings of one file of a folder, as the kernel reports them.
class FileOpenings {
 public:
  // Watches the folder rather than the file, and stays non-blocking so Take can drain pending
  // events without waiting.
  FileOpenings(const std::string& folder, std::string name)
      : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), name_(std::move(name)) {
    EXPECT_GE(inotify_add_watch(fd_, folder.c_str(), IN_OPEN), 0);
  }
  ~FileOpenings() { close(fd_); }
  // Those since the last call.
  int Take() {
    int count = 0;
    alignas(inotify_event) char buffer[4096];
    // Reads until read returns 0 or -1; on a non-blocking descriptor an empty queue gives -1,
    // which ends the loop.
    for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < n;) {
        // Events are packed back to back, each a fixed header followed by len bytes of padded
        // name, so at advances past both.
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        // Counts only events that carry a name equal to the watched file; events with no name are
        // about the folder itself.
        if (event->len > 0 && name_ == event->name) ++count;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return count;
  }

 private:
  int fd_;
  std::string name_;
};

// A request reads the settings file once, however many keys it reads and
// sets: each key once read the whole file again (a 50 MB one cost half a
// minute at MainType 1).
TEST_F(LocalSettings, ARequestReadsTheFileOnce) {
  // 100000 semicolons make the file big, so each extra read would be costly; the check counts
  // opens, not time.
  WriteWholeFile(SettingsFile(), "[REC_FILETYPE]\nRecFileType=2\n[SWITCHTIME]\nSwitchTime=5\n" +
                                     std::string(100000, ';') + "\n[Path]\nRecPath=F:\\Mine\n");
  // Created after the file is written, so that write's open is not counted.
  FileOpenings openings(module_.Path().string(), "KyUserCfg.ini");
  EXPECT_EQ(Init(std::string(R"({"ClientName":"Acme","Path":)") + kPathObject + "}"), kOk);
  // One open of KyUserCfg.ini for the whole request, whatever it wrote.
  EXPECT_EQ(openings.Take(), 1);
  EXPECT_EQ((SettingsSnapshot::Take()),
            (SettingsSnapshot{u"Acme", u"F:\\Mine", u"D:\\Client\\Capture", u"D:\\Client\\Download",
                              2, 5, 0, 0}));
  EXPECT_EQ(Local(21, R"({"RecPath":"F:\\r","CapPath":"F:\\c","PlayBackDownloadPath":"F:\\d",
                          "RecFileType":3,"SwitchTime":20})"),
            kOk);
  EXPECT_EQ(openings.Take(), 1);
  EXPECT_EQ(Ini(u"SWITCHTIME", u"SwitchTime"), "20");
  EXPECT_EQ(Ini(u"Path", u"CapPath"), "F:\\c");
}

// A file larger than any settings file is not read: the numbers take their
// defaults, the file is left as it is (the request cannot write it), and the
// log says so once.
TEST_F(LocalSettings, AFileLargerThanAMebibyteReadsAsTheDefaults) {
  // The header plus 2^20 semicolons makes one mebibyte and a few bytes.
  const std::string text = "[REC_FILETYPE]\nRecFileType=2\n" + std::string(size_t{1} << 20, ';');
  WriteWholeFile(SettingsFile(), text);
  DiagLogFile log;
  EXPECT_EQ(Init(std::string(R"({"ClientName":"Acme","Path":)") + kPathObject + "}"), kNotPrepared);
  EXPECT_EQ(g_recFileType, 1);
  EXPECT_EQ(ReadWholeFile(SettingsFile()), text);
  const auto lines = log.Lines();
  // Exactly one line is logged, and it is a settings warning.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(" W settings: "), std::string::npos) << lines[0];
}

// The folders a "Path" object builds are judged where they really land, as
// those of MainType 18 are: one behind a link leading out of its drive
// prepares nothing (Code 4) and nothing is written to the settings file,
// whether the file is new or not; a link to a folder inside the drive works.
TEST_F(LocalSettings, PathObjectFoldersAreJudgedWhereTheyLand) {
  // An empty folder off every drive; it is checked at the end to show nothing was created through
  // a link.
  const TempFolder outside;
  for (char drive : {'c', 'd'}) {
    // C: and D: each get a real folder, a link lnk pointing outside and a relative link in
    // pointing at real.
    std::filesystem::create_directories(drives_.Path() / std::string(1, drive) / "real");
    std::filesystem::create_symlink(outside.Path(), drives_.Path() / std::string(1, drive) / "lnk");
    std::filesystem::create_symlink("real", drives_.Path() / std::string(1, drive) / "in");
  }
  const std::string outsidePath = R"({"Floder":"lnk","Record":"R","Capture":"C","Download":"W"})";
  for (const char* client : {"Acme", "QOR"}) {
    SCOPED_TRACE(client);
    // Runs with no file and with an existing one, so both the new-file and the existing-file paths
    // must refuse.
    for (bool fileThere : {false, true}) {
      std::remove(SettingsFile().c_str());
      if (fileThere) WriteWholeFile(SettingsFile(), "[REC_FILETYPE]\r\nRecFileType=2\r\n");
      const std::string file = fileThere ? ReadWholeFile(SettingsFile()) : std::string();
      SettingsSnapshot before = SettingsSnapshot::Take();
      EXPECT_EQ(
          Init(std::string(R"({"ClientName":")") + client + R"(","Path":)" + outsidePath + "}"),
          kNotPrepared);
      before.client = Utf8ToWString(client);
      EXPECT_EQ(SettingsSnapshot::Take(), before);
      // A missing file stays missing and an existing one keeps its bytes.
      EXPECT_EQ(FileExists(SettingsFile()), fileThere);
      EXPECT_EQ(fileThere ? ReadWholeFile(SettingsFile()) : std::string(), file);
    }
    std::remove(SettingsFile().c_str());
    EXPECT_EQ(Init(std::string(R"({"ClientName":")") + client +
                   R"(","Path":{"Floder":"IN","Record":"R"}})"),
              kOk);
    // The special client's folders go on C:, every other client's on D:.
    EXPECT_EQ(Ini(u"Path", u"RecPath"), std::string(client) == "QOR" ? "C:\\IN\\R" : "D:\\IN\\R");
  }
  EXPECT_TRUE(std::filesystem::is_empty(outside.Path()));
}

// A lone surrogate in a folder is refused (the JSON reader turns its escape
// into bytes that would read as three U+FFFD, the name of another folder);
// a real U+FFFD, escaped or not, is a character like any other. Read as the
// request entry reads the request.
TEST_F(LocalSettings, ALoneSurrogateInAFolderIsRefused) {
  struct Case {
    std::string folder;                   // as JSON text
    std::optional<std::u16string> taken;  // nothing: refused
  };
  // The first four hold low surrogates with no high one before them; the last holds a proper pair,
  // which makes one character beyond the 16-bit range.
  const Case cases[] = {
      {R"(D:\\lone\udc00)", std::nullopt},
      {R"(D:\\lone\udc01)", std::nullopt},
      {R"(D:\\lone\udfff)", std::nullopt},
      {R"(D:\\lone\udc00\\x)", std::nullopt},
      {R"(D:\\lone\ufffd)", u"D:\\lone\uFFFD"},
      {"D:\\\\lone\xEF\xBF\xBD", u"D:\\lone\uFFFD"},
      {R"(D:\\lone\ufffd\ufffd\ufffd)", u"D:\\lone\uFFFD\uFFFD\uFFFD"},
      {R"(D:\\lone\ud83d\ude00)", u"D:\\lone\U0001F600"},
  };
  // The UTF-8 text is widened and parsed by ParseJsonW with the older Json::Reader, whose
  // deprecation warning is silenced around its declaration.
  auto asTheEntryReads = [](const std::string& text) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Json::Reader reader;
#pragma GCC diagnostic pop
    Json::Value root;
    EXPECT_TRUE(ParseJsonW(reader, Utf8ToWString(text), root)) << text;
    return root;
  };
  ASSERT_EQ(Init(std::string(R"({"ClientName":"Acme","Path":)") + kPathObject + "}"), kOk);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const SettingsSnapshot before = SettingsSnapshot::Take();
    const Json::Value set = asTheEntryReads(
        R"({"RecPath":")" + c.folder +
        R"(","CapPath":"D:\\c","PlayBackDownloadPath":"D:\\d","RecFileType":2,"SwitchTime":1})");
    EXPECT_EQ(WideToUtf8(LocalSettingsRequest({21, set})), c.taken ? kOk : kFailed);
    EXPECT_EQ(g_recordPath, c.taken ? *c.taken : before.record);
    // The same name as a "Path" object's folder.
    const size_t slash = c.folder.find("lone");
    const Json::Value init = asTheEntryReads(R"({"ClientName":"Acme","Path":{"Floder":")" +
                                             c.folder.substr(slash) + R"(","Record":"R"}})");
    EXPECT_EQ(WideToUtf8(InitClient({0, init})), c.taken ? kOk : kNotPrepared);
  }
}

}  // namespace
