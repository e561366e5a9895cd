/*
 * Sends the MainType 36 requests (file choice, activation file, cloud certificate, upgrade start
 * and stop) and the MainType 41 remote tests from a control to the simulated device, then checks
 * replies and device effects. Request builds each message as one JSON line, and the fixture's
 * TestControl sends it. File dialogs are answered from a queue, Windows drive paths map onto
 * temporary folders through TempDrives, and g_clientName is restored after each test because some
 * cases change it. Device effects are read from DaDed's call log and from its record of the last
 * parameter set.
 */
#include <gtest/gtest.h>
#include <json/json.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/device_connection_table.h"
#include "base/globals.h"
#include "base/json_text.h"
#include "control/cloud_cert_record.h"
#include "control/remote_upgrade_cloud.h"
#include "params/system/param_remote_test.h"
#include "params/system/param_remote_upgrade.h"
#include "platform/daded/DaDedTestControl.h"
#include "platform/win/shell_dialogs.h"
#include "tests/support/simulated_device_test.h"
#include "tests/support/temp_drives.h"
#include "tests/support/temp_folder.h"

namespace {

// Exact reply texts, trailing newline included, compared as whole strings.
constexpr char kCode0[] = "{\"Code\":0}\n";
constexpr char kCode3[] = "{\"Code\":3}\n";

// FastWriter writes the request as one line, the same form the tests send elsewhere as literal
// text.
std::string Request(int mainType, int subType, const Json::Value& data) {
  Json::Value root(Json::objectValue);
  root["MainType"] = mainType;
  root["SubType"] = subType;
  root["Data"] = data;
  return Json::FastWriter().write(root);
}

Json::Value Parse(const std::string& text) {
  Json::Value root;
  // A parse failure is reported as a test failure that shows the text, but a value is still
  // returned so the caller carries on.
  EXPECT_TRUE(Json::Reader().parse(text, root)) << text;
  return root;
}

class UpgradeCloudTest : public SimulatedDeviceTest {
 protected:
  // The dialog answer queue is emptied so that answers left by another test cannot be consumed
  // here. g_clientName is saved so that TearDown can put it back.
  void SetUp() override {
    SimulatedDeviceTest::SetUp();
    owned_ = std::make_unique<TestControl>();
    kyplat::ClearDialogAnswers();
    savedClient_ = g_clientName;
  }
  void TearDown() override {
    // Undoes SetUp in reverse order, and the control goes before the simulated device it talks to.
    g_clientName = savedClient_;
    kyplat::ClearDialogAnswers();
    owned_.reset();
    SimulatedDeviceTest::TearDown();
  }

  // The Windows path of a new file in drive D:.
  std::string WriteFile(const std::string& name, const std::string& bytes, char drive = 'D') {
    return drives_.Write(name, bytes, drive);
  }

  std::string Send(int mainType, int subType, const Json::Value& data) {
    return control().Send(Request(mainType, subType, data));
  }

  TestControl& control() { return *owned_; }

  std::unique_ptr<TestControl> owned_;

  TempDrives drives_;
  std::u16string savedClient_;
};

// ---- file choice (SubTypes 37 and 120) ----------------------------------------------------

TEST_F(UpgradeCloudTest, FileChoiceFiltersByClientAndRequest) {
  struct Case {
    const char16_t* client;
    int subType;
    const char* key;
    const char* requested;  // null: key absent
    const char* filter;
  };
  // How the cases read: a "csv" request gives the activation filter unless the client is PAVIO,
  // whose update filter wins. No request, or an empty one, gives the plain update filter. A
  // requested filter text, shown with client pavio, is used as it stands. SubType 37 reads only
  // FilePath and SubType 120 reads only Filetype.
  const Case cases[] = {
      {u"", 37, "FilePath", "csv", "Activate File (*.csv)|*.csv|"},
      {u"QOR", 120, "Filetype", "csv", "Activate File (*.csv)|*.csv|"},
      {u"PAVIO", 37, "FilePath", "csv", "Ky Update File (*.sw;*.bin)|*.sw; *.bin|"},
      {u"PAVIO", 120, "Filetype", nullptr, "Ky Update File (*.sw;*.bin)|*.sw; *.bin|"},
      {u"", 37, "FilePath", nullptr, "Ky Update File (*.sw)|*.sw|"},
      {u"", 37, "FilePath", "", "Ky Update File (*.sw)|*.sw|"},
      {u"pavio", 120, "Filetype", "Bin (*.bin)|*.bin|", "Bin (*.bin)|*.bin|"},
      // The key of the other SubType is not read.
      {u"", 120, "FilePath", "csv", "Ky Update File (*.sw)|*.sw|"},
  };
  const std::string chosen = WriteFile("fw.sw", "firmware");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + (c.requested ? c.requested : "<absent>"));
    g_clientName = c.client;
    Json::Value data(Json::objectValue);
    if (c.requested) data[c.key] = c.requested;
    // An answer is queued before each request, because each request opens one dialog and takes one
    // answer.
    kyplat::QueueDialogAnswer(Utf8ToWString(chosen));
    Json::Value reply = Parse(Send(36, c.subType, data));
    EXPECT_EQ(reply["Code"].asInt(), 0);
    // The reply's Data is the chosen file's Windows path, exactly as the dialog returned it.
    EXPECT_EQ(reply["Data"].asString(), chosen);

    auto asked = kyplat::LastDialogRequest();
    ASSERT_TRUE(asked.has_value());
    EXPECT_FALSE(asked->folder);
    EXPECT_EQ(WideToUtf8(asked->title), "Please select the upgrade file");
    // The dialog may or may not show the list's closing empty text.
    std::string filter = WideToUtf8(asked->filter);
    while (filter.size() > 1 && filter.ends_with("||")) filter.pop_back();
    EXPECT_EQ(filter, c.filter);
    // Both must-exist bits have to be set; other flag bits are not checked.
    EXPECT_EQ(asked->flags & (OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST),
              OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
  }
}

TEST_F(UpgradeCloudTest, CancelledFileChoiceAnswersWithoutData) {
  // A cancelled dialog answers plain Code 0 with no Data.
  kyplat::QueueDialogAnswer(std::nullopt);
  EXPECT_EQ(Send(36, 37, Json::Value(Json::objectValue)), kCode0);
  // A file that is not there is no choice either.
  kyplat::QueueDialogAnswer(Utf8ToWString(TempDrives::Windows("missing.sw")));
  EXPECT_EQ(Send(36, 120, Json::Value(Json::objectValue)), kCode0);
  std::u16string path;
  // Called directly, a choice of a file that is not there returns -1 and writes the text "-1" into
  // the path.
  EXPECT_EQ(ChooseUpgradeFile(u"", &path), -1);
  EXPECT_EQ(path, u"-1");
}

// ---- activation file (SubType 121) --------------------------------------------------------

TEST_F(UpgradeCloudTest, ActivationFileGivesTheTextsAfterTheSigns) {
  struct Case {
    const char* name;
    std::string content;
    std::string keyId;
    std::string secret;
  };
  const std::string longValue(300, 'v');
  // Key id is the text after the first '=' of line one, up to any next '='; the secret comes from
  // line two the same way. A missing sign gives "". CR is dropped with the line end. In the long
  // case, the line is cut at 255 characters, and 255 minus the two of "k=" leaves 253.
  const Case cases[] = {
      {"plain", "AWSAccessKeyId=AKIDEXAMPLE\nAWSSecretKey=s3cr3t/Key+\n", "AKIDEXAMPLE",
       "s3cr3t/Key+"},
      {"crlf", "id=ABC\r\nsecret=DEF\r\n", "ABC", "DEF"},
      {"second sign", "id=ABC=tail\nsecret=D=E=F", "ABC", "D"},
      {"no sign", "justtext\nsecret=X\n", "", "X"},
      {"one line", "id=only", "only", ""},
      {"empty", "", "", ""},
      {"empty value", "id=\nsecret==\n", "", ""},
      // A line is kept up to 255 characters; its rest is not the next line.
      {"long line", "k=" + longValue + "\nsecret=after\n", std::string(253, 'v'), "after"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json::Value data(Json::objectValue);
    // Every case rewrites the same activate.csv, so each reads only its own content.
    data["FilePath"] = WriteFile("activate.csv", c.content);
    data["Data"] = Json::Value(Json::objectValue);
    Json::Value expected(Json::objectValue);
    expected["Code"] = 0;
    expected["Data"]["AWSAccessKeyId"] = c.keyId;
    expected["Data"]["AWSSecretKey"] = c.secret;
    // Compared as text, so field order and formatting must match FastWriter's output exactly.
    EXPECT_EQ(Send(36, 121, data), Json::FastWriter().write(expected));
  }
}

TEST_F(UpgradeCloudTest, ActivationFileRefusals) {
  WriteFile("a.csv", "id=1\nsecret=2\n");
  struct Case {
    const char* name;
    std::string json;
    std::string reply;
  };
  // A path or Data that is absent or null is refused with Code 3. An empty path answers plain Code
  // 0 without Data. A missing file or a folder answers Code 3.
  const Case cases[] = {
      {"no path", R"({"Data":{}})", kCode3},
      {"null path", R"({"FilePath":null,"Data":{}})", kCode3},
      {"no data", R"({"FilePath":"D:\\a.csv"})", kCode3},
      {"null data", R"({"FilePath":"D:\\a.csv","Data":null})", kCode3},
      {"empty path", R"({"FilePath":"","Data":{}})", kCode0},
      {"missing file", R"({"FilePath":"D:\\none.csv","Data":{}})", kCode3},
      {"folder", R"({"FilePath":"D:\\","Data":{}})", kCode3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Send(36, 121, Parse(c.json)), c.reply);
  }
}

// The paths a page may give: a Windows path reads a file inside the drives
// (a rooted or relative one on C:, the Windows drive), and nothing else of
// the machine is read.
TEST_F(UpgradeCloudTest, ActivationFileIsReadOnlyInsideTheDrives) {
  // The same relative path is written on D: and on C: with different ids, so the returned key id
  // tells which drive was read.
  WriteFile("k/a.csv", "id=onD\nsecret=D\n");
  WriteFile("k/a.csv", "id=onC\nsecret=C\n", 'C');
  // The native path of the D: file. Given as it is, it is taken as a rooted path on C:, where no
  // such file exists.
  const std::string hostPath = drives_.Native("k/a.csv");
  struct Case {
    std::string path;
    const char* keyId;  // null: Code 3
  };
  const Case cases[] = {
      {"D:\\k\\a.csv", "onD"},
      {"d:/k//a.csv", "onD"},
      {"D:k\\.\\a.csv", "onD"},
      {"D:\\..\\..\\..\\k\\a.csv", "onD"},
      {"\\k\\a.csv", "onC"},
      {"k\\a.csv", "onC"},
      {"..\\..\\k\\a.csv", "onC"},
      {hostPath, nullptr},  // this machine's path names a file of C:
      {"/proc/self/environ", nullptr},
      {"/etc/passwd", nullptr},
      {"\\\\127.0.0.1\\share\\a.csv", nullptr},
      {"//127.0.0.1/share/a.csv", nullptr},
      {"\\\\?\\D:\\k\\a.csv", nullptr},
      {"\\\\.\\D:\\k\\a.csv", nullptr},
      {"D:\\k\\a.csv:stream", nullptr},
      {"D:\\k\\a?.csv", nullptr},
      {"D:\\k\\a*.csv", nullptr},
      {"D:\\k\\\"a\".csv", nullptr},
      {"D:\\k\\a.csv\n", nullptr},
      {std::string("D:\\k\\a.csv\0/../x", 16), nullptr},             // a NUL is refused, not cut
      {"D:\\" + std::string(256, 'k') + "\\..\\k\\a.csv", nullptr},  // longer than MAX_PATH
      {"Z:\\k\\a.csv", nullptr},
      // Windows' name rules: any case, trailing dots and spaces, no devices.
      {"d:\\K\\A.CSV", "onD"},
      {"D:\\k.\\a.csv. ", "onD"},
      {"D:\\k\\con.csv", nullptr},
      // Links: one leading to a folder or file inside the drive works, one
      // leading out is refused.
      {"D:\\in\\a.csv", "onD"},
      {"D:\\infile.csv", "onD"},
      {"D:\\out\\secret.csv", nullptr},
      {"D:\\outfile.csv", nullptr},
  };
  // The links are made after the cases are listed. "in" and "infile.csv" use relative targets,
  // which resolve from the link's own folder, inside D:. "out" and "outfile.csv" lead to a folder
  // outside the drives.
  const TempFolder outside;
  outside.Write("secret.csv", "id=outside\nsecret=stolen\n");
  std::filesystem::create_symlink("k", drives_.Native("in"));
  std::filesystem::create_symlink("k/a.csv", drives_.Native("infile.csv"));
  std::filesystem::create_symlink(outside.Path(), drives_.Native("out"));
  std::filesystem::create_symlink(outside.Path() / "secret.csv", drives_.Native("outfile.csv"));
  for (const Case& c : cases) {
    // The trace is cut to 60 characters because some paths run past 256.
    SCOPED_TRACE(c.path.substr(0, 60));
    Json::Value data(Json::objectValue);
    data["FilePath"] = c.path;
    data["Data"] = Json::Value(Json::objectValue);
    const Json::Value reply = Parse(Send(36, 121, data));
    if (c.keyId) {
      EXPECT_EQ(reply["Code"], 0);
      EXPECT_EQ(reply["Data"]["AWSAccessKeyId"], c.keyId);
    } else {
      // A refusal must be exactly {"Code":3}, with no Data.
      EXPECT_EQ(reply, Parse(kCode3));
    }
  }
}

// A FIFO would block the open and a device or an endless file the read: each
// answers at once, and a file is read only as far as its first few KB.
TEST_F(UpgradeCloudTest, ActivationReadOfAnythingButAFileAnswersAtOnce) {
  ASSERT_EQ(mkfifo(drives_.Native("fifo.csv").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", drives_.Native("zero.csv"));
  std::filesystem::create_directories(drives_.Native("folder.csv"));
  // A FIFO, a link to /dev/zero and a folder with a .csv name each answer Code 3.
  for (const char* name : {"fifo.csv", "zero.csv", "folder.csv"}) {
    SCOPED_TRACE(name);
    Json::Value data(Json::objectValue);
    data["FilePath"] = TempDrives::Windows(name);
    data["Data"] = Json::Value(Json::objectValue);
    EXPECT_EQ(Send(36, 121, data), kCode3);
  }
  // A first line longer than what is read: its first 255 characters, and no
  // second line.
  Json::Value data(Json::objectValue);
  // The value runs 1 << 20 = 1048576 characters, so the read ends inside line one. Only 253
  // characters after "k=" are kept, and no second line exists to give a secret.
  data["FilePath"] = WriteFile("long.csv", "k=" + std::string(1 << 20, 'v') + "\nsecret=s\n");
  data["Data"] = Json::Value(Json::objectValue);
  const Json::Value reply = Parse(Send(36, 121, data));
  EXPECT_EQ(reply["Data"]["AWSAccessKeyId"], std::string(253, 'v'));
  EXPECT_EQ(reply["Data"]["AWSSecretKey"], "");
}

// ---- cloud certificate (SubType 122) ------------------------------------------------------

TEST_F(UpgradeCloudTest, CloudCertificateRecordCutsTextsAtTheirFields) {
  const int id = LoginAndWait(control());
  ASSERT_GT(id, 0);
  // 1 + 68 + 1 = 70 characters, while the field holds 64, so the record keeps "e" and 63 x's, and
  // the final Z is lost.
  const std::string endpoint = "e" + std::string(68, 'x') + "Z";  // 70 characters
  const std::string thing(40, 't');
  Json::Value data(Json::objectValue);
  data["ID"] = id;
  data["Data"]["EndPoint"] = endpoint;
  data["Data"]["CertPem"] = "-----BEGIN CERTIFICATE-----\nMIIB\n";
  data["Data"]["PrivateKey"] = "key \xC3\xA9";  // UTF-8 bytes go over unchanged
  data["Data"]["ThingName"] = thing;
  EXPECT_EQ(Send(36, 122, data), kCode0);

  DaDedTestParamRecords info{};
  // The copy buffer is 16 bytes larger than the record and filled with 0xEE; the record is then
  // read from its start.
  std::vector<uint8_t> block(sizeof(CloudCertRecord) + 16, 0xEE);
  ASSERT_EQ(DaDedTestLastParamSet(kCloudCertParamType, &info, block.data(),
                                  static_cast<unsigned>(block.size()), nullptr, 0),
            1);
  // The block size the library was given and the size written inside the record must both be 8304,
  // and no items follow the block.
  EXPECT_EQ(info.blockSize, 8304u);
  EXPECT_EQ(info.itemCount, 0u);
  CloudCertRecord record;
  std::memcpy(&record, block.data(), sizeof record);
  EXPECT_EQ(record.size, 8304u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.reserved), 12), std::string(12, '\0'));
  // 64 bytes, no terminator: the next field starts right after.
  EXPECT_EQ(std::string(record.endpoint, 64), endpoint.substr(0, 64));
  EXPECT_EQ(std::string(record.certPem), "-----BEGIN CERTIFICATE-----\nMIIB\n");
  EXPECT_EQ(std::string(record.privateKey), "key \xC3\xA9");
  // The 40-character thing name is cut to its field's 32 bytes.
  EXPECT_EQ(std::string(record.thingName, 32), thing.substr(0, 32));
  // Tails stay zero.
  EXPECT_EQ(record.certPem[4095], 0);
  // "key " is 4 bytes and the UTF-8 character is 2 more, so byte 6 is the first one past the text
  // and must be zero.
  EXPECT_EQ(record.privateKey[6], 0);

  DaDedTestCall call{};
  ASSERT_EQ(DaDedTestGetCall("DaDedSetParam", -1, &call), 1);
  // The parameter set goes to the login handle of the connection with that ID.
  EXPECT_EQ(call.args[0], GetDeviceConnectionTable().FindById(id)->LoginHandle());
}

TEST_F(UpgradeCloudTest, CloudCertificateRefusals) {
  const int id = LoginAndWait(control());
  ASSERT_GT(id, 0);
  const Json::Value cert =
      Parse(R"({"EndPoint":"a","CertPem":"b","PrivateKey":"c","ThingName":"d"})");
  struct Case {
    const char* name;
    Json::Value data;
    bool failDevice;
  };
  Json::Value noId(Json::objectValue);
  noId["Data"] = cert;
  Json::Value noData(Json::objectValue);
  noData["ID"] = id;
  Json::Value nullData = noData;
  nullData["Data"] = Json::Value();
  Json::Value unknown(Json::objectValue);
  unknown["ID"] = id + 100;
  unknown["Data"] = cert;
  Json::Value good(Json::objectValue);
  good["ID"] = id;
  good["Data"] = cert;
  Json::Value textId = good;
  textId["ID"] = "one";
  // Every case must answer Code 3, including the one where the device refuses the set after the
  // request itself was valid.
  const Case cases[] = {
      {"no ID", noId, false},         {"no Data", noData, false},
      {"null Data", nullData, false}, {"no connection", unknown, false},
      {"text ID", textId, false},     {"device refuses", good, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.failDevice) DaDedTestFailParam(kCloudCertParamType, 1);
    EXPECT_EQ(Send(36, 122, c.data), kCode3);
  }
  // No parameter set is left on record after all six cases, not even the refused one.
  EXPECT_EQ(DaDedTestLastParamSet(kCloudCertParamType, nullptr, nullptr, 0, nullptr, 0), 0);
}

// ---- remote upgrade start and stop (SubTypes 38 and 39) -----------------------------------------

TEST_F(UpgradeCloudTest, UpgradeStartSendsTheCommandOfTheFileType) {
  const int id = LoginAndWait(control());
  ASSERT_GT(id, 0);
  const bool deviceHasUpgradeType =
      GetDeviceConnectionTable().FindById(id)->DeviceInfo().upgradeType != 0;
  struct Case {
    const char* extra;  // fields beside "ID" and "FilePath"
    uint32_t upgradeType;
    uint32_t channelMask;
    uint32_t timeSleep;
    int32_t ipcFlag;
  };
  // Filetype 0, or no Filetype at all, uses 3 when the device info reports a non-zero upgradeType
  // and 0 otherwise. Filetype 7 passes time_sleep but no channel mask. Filetype 5 passes both and
  // sets IpcUpgrade to 1.
  const Case cases[] = {
      {R"({"Filetype":0,"Channelmask":6})", deviceHasUpgradeType ? 3u : 0u, 0, 0, 0},
      {R"({"Filetype":7,"Channelmask":6,"time_sleep":30})", 7, 0, 30, 0},
      {R"({"Filetype":5,"Channelmask":6,"time_sleep":2})", 5, 6, 2, 1},
      {R"({})", deviceHasUpgradeType ? 3u : 0u, 0, 0, 0},
  };
  // Reports only when stepped: none arrives during the test.
  DaDedTestSetUpgradeManualPacing(1);
  // The file name holds non-ASCII UTF-8 bytes, and the library must receive the path unchanged.
  const std::string firmware = WriteFile("fw \xE6\x9B\xB4.sw", "KYFW V0\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    // The log is cleared per case, so the lookup below finds this case's start call.
    DaDedTestClearCalls();
    Json::Value data = Parse(c.extra);
    data["ID"] = id;
    data["FilePath"] = firmware;
    EXPECT_EQ(Send(36, 38, data), kCode0);
    DaDedTestCall call{};
    ASSERT_EQ(DaDedTestGetCall("DaDedStartRemoteUpgradeEx", -1, &call), 1);
    ASSERT_EQ(call.recordSize, sizeof(DaDedRemoteUpgradeCommand));
    DaDedRemoteUpgradeCommand command;
    std::memcpy(&command, call.record, sizeof command);
    EXPECT_EQ(command.upgradeType, c.upgradeType);
    EXPECT_EQ(command.channelMask, c.channelMask);
    EXPECT_EQ(command.timeSleep, c.timeSleep);
    ASSERT_EQ(call.textCount, 1);
    // The library receives the Windows path that was sent, not the native path it maps to.
    EXPECT_EQ(std::string(call.text[0]), data["FilePath"].asString());
    EXPECT_EQ(control()->RemoteUpgrade()->IpcUpgrade(), c.ipcFlag);
    // Running until the stop request.
    EXPECT_NE(control()->RemoteUpgrade()->m_upgradeHandle, 0u);
    // The stop clears the handle, so the next case's start is not refused as already running.
    EXPECT_EQ(Send(36, 39, Json::Value()), kCode0);
    EXPECT_EQ(control()->RemoteUpgrade()->m_upgradeHandle, 0u);
  }
}

TEST_F(UpgradeCloudTest, UpgradeStartRefusalsAnswerCode3) {
  const int id = LoginAndWait(control());
  ASSERT_GT(id, 0);
  // A request without an ID, or with an absent or null FilePath, answers Code 3.
  EXPECT_EQ(control().Send(R"({"MainType":36,"SubType":38,"Data":{"FilePath":"a.sw"}})"), kCode3);
  EXPECT_EQ(control().Send(R"({"MainType":36,"SubType":38,"Data":{"ID":1}})"), kCode3);
  EXPECT_EQ(control().Send(R"({"MainType":36,"SubType":38,"Data":{"ID":1,"FilePath":null}})"),
            kCode3);
  DaDedTestClearCalls();
  // No such connection, and an upgrade already holding the handle: nothing
  // reaches the device, and the reply says the upgrade did not start.
  Json::Value data(Json::objectValue);
  data["ID"] = id + 100;
  data["FilePath"] = WriteFile("a.sw", "KYFW V0\n");
  EXPECT_EQ(Send(36, 38, data), kCode3);
  data["ID"] = id;
  // Setting the handle by hand stands for an upgrade already running. The start is refused, and
  // the handle keeps its value.
  control()->RemoteUpgrade()->m_upgradeHandle = 77;
  EXPECT_EQ(Send(36, 38, data), kCode3);
  EXPECT_EQ(DaDedTestCallCount("DaDedStartRemoteUpgradeEx"), 0);
  EXPECT_EQ(control()->RemoteUpgrade()->m_upgradeHandle, 77u);
  // The device refuses (no such file): no status event will ever come.
  control()->RemoteUpgrade()->m_upgradeHandle = 0;
  data["FilePath"] = TempDrives::Windows("missing.sw");
  // This refusal comes from the library: the call is logged once, yet the handle stays 0.
  EXPECT_EQ(Send(36, 38, data), kCode3);
  EXPECT_EQ(DaDedTestCallCount("DaDedStartRemoteUpgradeEx"), 1);
  EXPECT_EQ(control()->RemoteUpgrade()->m_upgradeHandle, 0u);
}

// The firmware file: a regular file inside the drives. Paths of other forms
// never reach the device; a FIFO, a device or a folder is refused by it at
// once.
TEST_F(UpgradeCloudTest, UpgradeReadsOnlyARegularFileInsideTheDrives) {
  const int id = LoginAndWait(control());
  ASSERT_GT(id, 0);
  DaDedTestSetUpgradeManualPacing(1);
  WriteFile("fw.sw", "KYFW V0\n");
  WriteFile("c.sw", "KYFW V0\n", 'C');
  ASSERT_EQ(mkfifo(drives_.Native("fifo.sw").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", drives_.Native("zero.sw"));
  std::filesystem::create_directories(drives_.Native("folder.sw"));
  const TempFolder outside;
  outside.Write("fw.sw", "KYFW V0\n");
  std::filesystem::create_symlink(".", drives_.Native("in"));
  std::filesystem::create_symlink(outside.Path(), drives_.Native("out"));
  std::filesystem::create_symlink(outside.Path() / "fw.sw", drives_.Native("outfile.sw"));
  struct Case {
    std::string path;
    const char* reply;
    bool reachesDevice;
  };
  // Paths that resolve inside the drives reach the device even when the device then refuses them,
  // as with the FIFO, the folder or a C: file that is not there. A link leading out, a NUL, UNC
  // and device namespace forms, '|', a tab or an over-long name never get that far.
  const Case cases[] = {
      {"D:\\fw.sw", kCode0, true},
      {"D:/x/../fw.sw", kCode0, true},
      {"\\c.sw", kCode0, true},
      {"c.sw", kCode0, true},
      {drives_.Native("fw.sw"), kCode3, true},  // a file of C: that is not there
      {"D:\\fifo.sw", kCode3, true},
      {"D:\\zero.sw", kCode3, false},  // a link leading out of the drive
      {"D:\\folder.sw", kCode3, true},
      {"D:\\in\\FW.SW", kCode0, true},
      {"D:\\out\\fw.sw", kCode3, false},
      {"D:\\outfile.sw", kCode3, false},
      {std::string("D:\\fw.sw\0/x", 11), kCode3, false},
      {"\\\\127.0.0.1\\share\\fw.sw", kCode3, false},
      {"\\\\?\\D:\\fw.sw", kCode3, false},
      {"\\\\.\\D:\\fw.sw", kCode3, false},
      {"D:\\fw.sw|x", kCode3, false},
      {"D:\\fw\t.sw", kCode3, false},
      {"D:\\" + std::string(300, 'f'), kCode3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.substr(0, 60));
    DaDedTestClearCalls();
    Json::Value data(Json::objectValue);
    data["ID"] = id;
    data["FilePath"] = c.path;
    EXPECT_EQ(Send(36, 38, data), c.reply);
    EXPECT_EQ(DaDedTestCallCount("DaDedStartRemoteUpgradeEx"), c.reachesDevice ? 1 : 0);
    // A stop after each case leaves no handle behind that would refuse the next start.
    EXPECT_EQ(Send(36, 39, Json::Value()), kCode0);
  }
}

// With no upgrade running, a stop answers Code 0 and calls nothing. With handle 77 it calls
// DaDedStopRemoteUpgrade with 77.
TEST_F(UpgradeCloudTest, UpgradeStopCallsTheLibraryOnlyWhileAnUpgradeRuns) {
  DaDedTestClearCalls();
  EXPECT_EQ(Send(36, 39, Json::Value()), kCode0);
  EXPECT_EQ(DaDedTestCallCount("DaDedStopRemoteUpgrade"), 0);

  control()->RemoteUpgrade()->m_upgradeHandle = 77;
  EXPECT_EQ(Send(36, 39, Json::Value()), kCode0);
  DaDedTestCall call{};
  ASSERT_EQ(DaDedTestGetCall("DaDedStopRemoteUpgrade", -1, &call), 1);
  EXPECT_EQ(call.args[0], 77);
  // Cleared even though the library refused.
  EXPECT_EQ(control()->RemoteUpgrade()->m_upgradeHandle, 0u);
  EXPECT_EQ(DaDedTestCallCount("DaDedStopRemoteUpgrade"), 1);
}

TEST_F(UpgradeCloudTest, OtherSubTypesAnswerSuccessAndDoNothing) {
  DaDedTestClearCalls();
  // SubTypes outside those handled, negative ones included, answer Code 0 even when given an ID
  // and a FilePath, and DaDed logs no call for them.
  for (int subType : {0, 36, 40, 119, 123, -1}) {
    SCOPED_TRACE(subType);
    EXPECT_EQ(Send(36, subType, Parse(R"({"ID":1,"FilePath":"x"})")), kCode0);
  }
  EXPECT_EQ(DaDedTestCallCount(nullptr), 0);
}

// ---- remote tests (MainType 41) -----------------------------------------------------------

TEST_F(UpgradeCloudTest, RemoteTestNeedsAnIdAndALiveConnection) {
  const int id = LoginAndWait(control());
  ASSERT_GT(id, 0);
  // Remote test replies are bare numbers, not JSON. A missing ID, a null ID or an unknown
  // connection all give "-1".
  EXPECT_EQ(control().Send(R"({"MainType":41,"SubType":301})"), "-1");
  EXPECT_EQ(control().Send(R"({"MainType":41,"SubType":301,"Data":{"RemoteTestData":{}}})"), "-1");
  EXPECT_EQ(control().Send(R"({"MainType":41,"SubType":301,"Data":{"ID":null}})"), "-1");
  EXPECT_EQ(Send(41, 301, Parse("{\"ID\":" + std::to_string(id + 100) + "}")), "-1");
  // A connection is there: test data that cannot be read sends nothing and
  // names nothing; an e-mail test is started.
  DaDedTestClearCalls();
  EXPECT_EQ(Send(41, 301, Parse("{\"ID\":" + std::to_string(id) + ",\"RemoteTestData\":[1]}")),
            "-1");
  EXPECT_EQ(DaDedTestCallCount(nullptr), 0);
  // Test data of the wrong kind also keeps the connection off the remote test object.
  EXPECT_FALSE(control()->RemoteTest()->HasConnection());
  EXPECT_EQ(Send(41, 301, Parse("{\"ID\":" + std::to_string(id) + ",\"RemoteTestData\":{}}")), "1");
  EXPECT_EQ(DaDedTestCallCount("DaDedRemoteTestEx"), 1);
  EXPECT_TRUE(control()->RemoteTest()->HasConnection());
}

// The RemoteDevice is made before the logout and then reused after it. The remote objects must see
// the connection as gone and refuse to start with it, without calling the device.
TEST_F(UpgradeCloudTest, LoggedOutConnectionIsUnreachableToTheRemoteObjects) {
  const int id = LoginAndWait(control());
  ASSERT_GT(id, 0);
  const std::string idText = std::to_string(id);
  EXPECT_EQ(Send(41, 5, Parse("{\"ID\":" + idText + "}")), "0");
  const RemoteDevice device = MakeRemoteDevice(GetDeviceConnectionTable().FindById(id));
  control()->RemoteUpgrade()->SetConnection(device);
  ASSERT_TRUE(control()->RemoteUpgrade()->HasConnection());

  EXPECT_EQ(control().Send(R"({"MainType":46,"Data":{"ID":)" + idText + "}}"), "0");
  EXPECT_FALSE(control()->RemoteTest()->HasConnection());
  EXPECT_FALSE(control()->RemoteUpgrade()->HasConnection());
  EXPECT_EQ(control()->RemoteTest()->StartTest(device, Json::Value(), 5), -1);
  DaDedTestClearCalls();
  EXPECT_EQ(control()->RemoteUpgrade()->Start(device, "a.sw", 0, 0, 0), -1);
  // The refused upgrade start sends nothing: DaDedStartRemoteUpgradeEx is never called.
  EXPECT_EQ(DaDedTestCallCount("DaDedStartRemoteUpgradeEx"), 0);
}

TEST_F(UpgradeCloudTest, ReleasedControlHasNoRemoteObjects) {
  // After the control is released, upgrade requests answer Code 3 and a remote test answers -1,
  // even with an ID given.
  EXPECT_EQ(control().Send(R"({"MainType":4,"Data":{}})"), "0");
  EXPECT_EQ(control().Send(R"({"MainType":36,"SubType":38,"Data":{"ID":1,"FilePath":"a"}})"),
            kCode3);
  EXPECT_EQ(control().Send(R"({"MainType":36,"SubType":39})"), kCode3);
  EXPECT_EQ(control().Send(R"({"MainType":41,"SubType":301,"Data":{"ID":1}})"), "-1");
}

}  // namespace
