// The ini title rules, the browser document-mode value and the devices
// offered to the sample page.
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>
#include <gtest/gtest.h>
#include <json/json.h>

#include <optional>

#include "platform/com/registry.h"
#include "platform/sys/utf16.h"
#include "shell/browser_emulation.h"
#include "shell/offered_devices.h"
#include "shell/window_title.h"
#include "tests/support/diag_log_file.h"
#include "tests/support/temp_folder.h"

namespace {

std::u16string FolderOf(const TempFolder& dir) { return dir.Path().u16string() + u"/"; }

TEST(WindowTitle, MissingFileGivesClientAndIsWritten) {
  TempFolder dir;
  std::filesystem::create_directories(dir.Path() / "cfg");
  EXPECT_EQ(ReadWindowTitle(FolderOf(dir)), u"Client");
  EXPECT_EQ(dir.Read("cfg/execfg.ini"), "[MAIN]\r\nWindowText=Client\r\n");
  // The written file is then read as any other.
  EXPECT_EQ(ReadWindowTitle(FolderOf(dir)), u"Client");
}

// Nothing makes the folder, and nothing is said about the file either: the
// program starts so every time.
TEST(WindowTitle, MissingFolderGivesClientAndWritesNothing) {
  TempFolder dir;
  DiagLogFile log;
  EXPECT_EQ(ReadWindowTitle(FolderOf(dir)), u"Client");
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "cfg"));
  EXPECT_EQ(log.Text(), "");
}

TEST(WindowTitle, ExistingFileIsReadAndLeftAsItIs) {
  struct Case {
    const char* content;
    std::u16string title;
  };
  const Case cases[] = {
      {"[MAIN]\r\nWindowText=Station A\r\n", u"Station A"},
      {"[main]\nwindowtext = \"Quoted\" \n", u"Quoted"},
      {"[MAIN]\r\nWindowText=\xE7\x9B\x91\xE6\x8E\xA7\r\n", u"\u76D1\u63A7"},
      {"[MAIN]\r\nOther=1\r\n", u"Client"},  // no key: the default, not written
      {"[MAIN]\r\nWindowText=\r\n", u"Client"},
      {"", u"Client"},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    dir.Write("cfg/execfg.ini", c.content);
    EXPECT_EQ(ReadWindowTitle(FolderOf(dir)), c.title) << c.content;
    EXPECT_EQ(dir.Read("cfg/execfg.ini"), c.content);
  }
}

TEST(WindowTitle, LongTitleIsCutToTheBuffer) {
  TempFolder dir;
  dir.Write("cfg/execfg.ini", "[MAIN]\nWindowText=" + std::string(400, 'x') + "\n");
  EXPECT_EQ(ReadWindowTitle(FolderOf(dir)), std::u16string(259, u'x'));
}

// A file that cannot be written: "Client", and the write fails silently. As
// root every file is writable, so a folder takes the file's place; a
// read-only file is tried as well when the tests do not run as root.
TEST(WindowTitle, UnwritableFileGivesClientAndStaysUnwritten) {
  DiagLogFile log;
  {
    TempFolder dir;
    std::filesystem::create_directories(dir.Path() / "cfg/execfg.ini");
    EXPECT_EQ(ReadWindowTitle(FolderOf(dir)), u"Client");
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "cfg/execfg.ini"));
  }
  if (::geteuid() != 0) {
    TempFolder dir;
    const auto file = dir.Write("cfg/execfg.ini", "[MAIN]\r\nWindowText=Station A\r\n");
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    EXPECT_EQ(ReadWindowTitle(FolderOf(dir)), u"Client");
    EXPECT_EQ(dir.Read("cfg/execfg.ini"), "[MAIN]\r\nWindowText=Station A\r\n");
  }
  EXPECT_EQ(log.Text(), "");
}

// The devices of KYVIDEO_DEVICES that the sample page's address names: the
// profiles that name an address and a port, in the order of their files,
// without their passwords; the page reads the query as URLSearchParams does.
TEST(OfferedDevices, TheProfilesAddressesAndPortsWithoutTheirSecrets) {
  TempFolder dir;
  dir.Write("a-camera.json", R"({"name":"gate","address":"192.168.1.64","port":554,)"
                             R"("rtsp":{"main":"rtsp://{address}:554/live"}})");
  dir.Write("b-recorder.json",
            R"({"address":"10.0.0.5","port":9100,"userName":"op","password":"n0t-in-the-url"})");
  dir.Write("c-comment.json", "{\"address\":\"10.0.0.6\",\"port\":1 // no JSON\n}");
  dir.Write("d-no-port.json", R"({"name":"x","address":"10.0.0.7"})");
  dir.Write("e-port-as-text.json", R"({"name":"x","address":"10.0.0.8","port":"554"})");
  dir.Write("notes.txt", R"({"address":"10.0.0.9","port":1})");
  ::setenv("KYVIDEO_DEVICES", dir.Path().c_str(), 1);
  const std::string query = kyplat::Utf16ToUtf8(OfferedDevicesQuery());
  ::unsetenv("KYVIDEO_DEVICES");
  ASSERT_EQ(query.rfind("?devices=", 0), 0u) << query;
  gchar* json = g_uri_unescape_string(query.c_str() + 9, nullptr);
  ASSERT_NE(json, nullptr);
  Json::Value devices;
  ASSERT_TRUE(Json::Reader().parse(json, devices)) << json;
  g_free(json);
  Json::Value expected;
  ASSERT_TRUE(Json::Reader().parse(
      R"([{"name":"gate","address":"192.168.1.64","port":554,"camera":true},)"
      R"({"name":"b-recorder","address":"10.0.0.5","port":9100,"userName":"op"}])",
      expected));
  EXPECT_EQ(devices, expected);
  EXPECT_EQ(query.find("n0t-in-the-url"), std::string::npos);
  // No folder, or none with a profile: the page's address has no query.
  EXPECT_EQ(OfferedDevicesQuery(), u"");
  TempFolder empty;
  ::setenv("KYVIDEO_DEVICES", empty.Path().c_str(), 1);
  EXPECT_EQ(OfferedDevicesQuery(), u"");
  ::unsetenv("KYVIDEO_DEVICES");
}

class BrowserEmulationTest : public ::testing::Test {
 protected:
  void SetUp() override { kycom::SetRegistryFile((m_dir.Path() / "registry.json").string()); }
  void TearDown() override { kycom::SetRegistryFile(""); }

  void SetVersion(const char16_t* name, const char16_t* value) {
    ASSERT_EQ(kycom::RegSetString(HKEY_LOCAL_MACHINE, kybrowser::kBrowserKey, name, value),
              ERROR_SUCCESS);
  }
  std::optional<DWORD> Written(const char16_t* exe = u"Tessera") {
    DWORD value = 0;
    if (kycom::RegGetDword(HKEY_LOCAL_MACHINE, kybrowser::kBrowserEmulationKey, exe, &value) !=
        ERROR_SUCCESS) {
      return std::nullopt;
    }
    return value;
  }

  TempFolder m_dir;
};

TEST_F(BrowserEmulationTest, ValueFollowsTheInstalledVersion) {
  struct Case {
    const char16_t* svcVersion;  // null: absent
    const char16_t* version;
    std::optional<DWORD> value;
  };
  const Case cases[] = {
      {u"11.0.9600.18000", u"9.11.9600.18000", 11001},
      {nullptr, u"9.0.8112.16421", 9999},
      {nullptr, u"8.0.7601.17514", 8888},
      {u"10.0.9200.16384", nullptr, 10001},
      {nullptr, u"7.0.6000.16386", std::nullopt},
      {u"11", u"9.0.1", 9999},        // a version without '.' does not count
      {nullptr, u"9", std::nullopt},  // Version without '.' stops
      {u"12.0.1", u"9.0.1", std::nullopt},
      {nullptr, nullptr, std::nullopt},
      {u"x.y", u"10.0", 10001},
  };
  for (const Case& c : cases) {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"SOFTWARE");
    ASSERT_EQ(kycom::RegEnsureKey(HKEY_LOCAL_MACHINE, kybrowser::kBrowserEmulationKey),
              ERROR_SUCCESS);
    if (c.svcVersion) SetVersion(u"svcVersion", c.svcVersion);
    if (c.version) SetVersion(u"Version", c.version);
    SetBrowserEmulation(u"Tessera");
    EXPECT_EQ(Written(), c.value) << (c.version ? "v" : "-");
  }
}

TEST_F(BrowserEmulationTest, NothingIsCreatedWithoutTheBrowserKeys) {
  SetBrowserEmulation(u"Tessera");  // no browser key at all
  EXPECT_FALSE(kycom::RegKeyExists(HKEY_LOCAL_MACHINE, kybrowser::kBrowserKey));
  SetVersion(u"svcVersion", u"11.0.1");  // browser, but no emulation key
  SetBrowserEmulation(u"Tessera");
  EXPECT_FALSE(kycom::RegKeyExists(HKEY_LOCAL_MACHINE, kybrowser::kBrowserEmulationKey));
}

TEST_F(BrowserEmulationTest, OverlongVersionIsNotRead) {
  ASSERT_EQ(kycom::RegEnsureKey(HKEY_LOCAL_MACHINE, kybrowser::kBrowserEmulationKey),
            ERROR_SUCCESS);
  SetVersion(u"svcVersion", (u"11." + std::u16string(40, u'9')).c_str());  // beyond 64 bytes
  SetVersion(u"Version", u"9.0.1");
  SetBrowserEmulation(u"Tessera");
  EXPECT_EQ(Written(), 9999u);
  // Other programs' values are left alone.
  ASSERT_EQ(
      kycom::RegSetDword(HKEY_LOCAL_MACHINE, kybrowser::kBrowserEmulationKey, u"other.exe", 7000),
      ERROR_SUCCESS);
  SetBrowserEmulation(u"Tessera");
  EXPECT_EQ(Written(u"other.exe"), 7000u);
}

}  // namespace
