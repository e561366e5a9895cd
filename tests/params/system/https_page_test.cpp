// The HTTPS certificate page (827): the switch, and a certificate and key
// read from the files the page names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/daded/DaDedTestControl.h"
#include "tests/params/system/net_page_fixture.h"
#include "tests/support/temp_drives.h"
#include "tests/support/temp_folder.h"

namespace net_test {
namespace https_page {
namespace {

constexpr uint32_t kPage = 827;
constexpr int kType = 827;
constexpr size_t kSize = 10296;
constexpr size_t kBuffer = 56;

Rec HttpsRecord() {
  return Rec(kSize)
      .U8(4, 1)
      .U8(5, 2)
      .U8(6, 1)
      .Fill(7, 9, 0x3C)
      .Text(16, "1200,800")
      .Text(kBuffer, "-----BEGIN CERTIFICATE-----\nMIIB\n")
      .U8(kBuffer + 40, 'X');
}

class HttpsPageTest : public NetPageTest {
 protected:
  void SetUp() override {
    NetPageTest::SetUp();
    TypeRecords t;
    t.block = HttpsRecord();
    StartDevice({{kType, t}});
  }
  // A file of `size` bytes, each `fill`, in drive D:; answers its Windows
  // path.
  std::string MakeFile(const std::string& name, size_t size, char fill) {
    return m_drives.Write(name, std::string(size, fill));
  }
  std::string FilesText(const std::string& cer, const std::string& key) {
    Json::Value object(Json::objectValue);
    object["HttpsEnable"] = 1;
    object["FileType"] = 3;
    object["CerFile"] = cer;
    object["KeyFile"] = key;
    return Compact(object);
  }

  TempDrives m_drives;
};

TEST_F(HttpsPageTest, GetShowsTheBlockTexts) {
  EXPECT_EQ(GetJson(kPage), Parse(R"({"HttpsEnable":1,"FileType":2,"FileExist":1,
      "FileSize":"1200,800","Filebuff":"-----BEGIN CERTIFICATE-----\nMIIB\n"})"));
  EXPECT_EQ(GetJson(kPage, 1200)["FileType"].asInt(), 2);  // the current values
}

TEST_F(HttpsPageTest, SwitchesAloneClearTheFiles) {
  GetJson(kPage);
  // One file named: neither is read.
  Json::Value object = Parse(R"({"HttpsEnable":0,"FileType":4})");
  object["CerFile"] = MakeFile("c.pem", 10, 'c');
  ASSERT_EQ(Set(kPage, Compact(object)), 1);
  EXPECT_EQ(LastSet(kType).block,
            Rec(kSize).U8(5, 4).U8(6, 1).Fill(7, 9, 0x3C).operator Bytes());  // FileExist kept
  ASSERT_EQ(Set(kPage, R"({"FileExist":0,"KeyFile":null})"), 1);
  EXPECT_EQ(LastSet(kType).block[6], 0);
}

TEST_F(HttpsPageTest, CertificateAndKeyFillTheBufferExactly) {
  GetJson(kPage);
  const std::string cer = MakeFile("cert ü.pem", 6000, 'C');  // opened by its UTF-8 path
  const std::string key = MakeFile("key.pem", 4240, 'K');
  ASSERT_EQ(Set(kPage, FilesText(cer, key)), 1);
  const Bytes sent = LastSet(kType).block;
  ASSERT_EQ(sent.size(), kSize);
  EXPECT_EQ(Le32(sent, 0), kSize);
  EXPECT_EQ(sent[4], 1);
  EXPECT_EQ(sent[5], 3);
  EXPECT_EQ(Le32(sent, 16), 6000u);
  EXPECT_EQ(Le32(sent, 20), 4240u);
  EXPECT_EQ(Slice(sent, 24, 32), std::string(32, '\0'));
  EXPECT_EQ(Slice(sent, kBuffer, 6000), Repeat('C', 6000));
  EXPECT_EQ(Slice(sent, kBuffer + 6000, 4240), Repeat('K', 4240));
}

TEST_F(HttpsPageTest, OversizedOrMissingFilesSendNothing) {
  GetJson(kPage);
  struct Case {
    std::string cer;
    std::string key;
    int answer;
  };
  const Case cases[] = {
      {MakeFile("c1", 6001, 'C'), MakeFile("k1", 4240, 'K'), 11},
      {MakeFile("c2", 6000, 'C'), MakeFile("k2", 4241, 'K'), 11},
      {MakeFile("c3", 1u << 20, 'C'), MakeFile("k3", 0, 'K'), 11},
      {TempDrives::Windows("absent"), MakeFile("k4", 10, 'K'), 10},
      {MakeFile("c5", 10, 'C'), TempDrives::Windows("absent"), 10},
      {MakeFile("c6", 10, 'C'), TempDrives::Windows(""), 10},  // a directory is no file
      {"", MakeFile("k7", 10, 'K'), 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cer + " / " + c.key);
    EXPECT_EQ(Set(kPage, FilesText(c.cer, c.key)), c.answer);
  }
  EXPECT_EQ(SetCount(kType), 0u);
  EXPECT_EQ(StoredBlock(kType), HttpsRecord().operator Bytes());
}

// The files are Windows paths inside the drives; only regular files are
// read, and a FIFO or a device answers at once.
TEST_F(HttpsPageTest, FilesAreReadOnlyInsideTheDrives) {
  GetJson(kPage);
  const std::string key = MakeFile("k.pem", 10, 'K');
  m_drives.Write("c.pem", std::string(10, 'C'), 'C');
  ASSERT_EQ(mkfifo(m_drives.Native("fifo.pem").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", m_drives.Native("zero.pem"));
  struct Case {
    std::string cer;
    int answer;
  };
  const Case cases[] = {
      {"\\c.pem", 1},
      {"D:\\..\\..\\k.pem", 1},
      {m_drives.Native("k.pem"), 10},  // this machine's path names a file of C:
      {"/etc/passwd", 10},
      {"\\\\127.0.0.1\\share\\c.pem", 10},
      {"\\\\?\\D:\\k.pem", 10},
      {"D:\\k.pem:x", 10},
      {"D:\\k?.pem", 10},
      {"D:\\fifo.pem", 10},
      {"D:\\zero.pem", 10},
      // Links: inside the drive they work, leading out they are refused.
      {"D:\\in\\K.PEM", 1},
      {"D:\\out\\secret.pem", 10},
      {"D:\\outfile.pem", 10},
      {std::string("D:\\k.pem\0/x", 11), 10},
  };
  const TempFolder outside;
  outside.Write("secret.pem", std::string(10, 'S'));
  std::filesystem::create_symlink(".", m_drives.Native("in"));
  std::filesystem::create_symlink(outside.Path(), m_drives.Native("out"));
  std::filesystem::create_symlink(outside.Path() / "secret.pem", m_drives.Native("outfile.pem"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cer);
    EXPECT_EQ(Set(kPage, FilesText(c.cer, key)), c.answer);
  }
  EXPECT_EQ(SetCount(kType), 3u);
  EXPECT_EQ(Slice(LastSet(kType).block, kBuffer, 10), Repeat('K', 10));  // the file inside
}

TEST_F(HttpsPageTest, RefusedSetsSendNothing) {
  EXPECT_EQ(Set(kPage, "{}"), 0);  // before the first get
  DaDedTestFailParam(kType, 1);
  EXPECT_EQ(Get(kPage), "err");
  EXPECT_EQ(Set(kPage, "{}"), 0);
  GetJson(kPage);
  for (const char* text :
       {"null\n", "null", "{", "[]", "1", R"({"HttpsEnable":-1})", R"({"FileType":"2"})",
        R"({"FileExist":[]})", R"({"CerFile":{},"KeyFile":"k"})",
        R"({"CerFile":"c","KeyFile":["k"]})"}) {
    EXPECT_EQ(Set(kPage, text), 0) << text;
  }
  EXPECT_EQ(SetCount(kType), 0u);
  DaDedTestFailParam(kType, 1);
  EXPECT_EQ(Set(kPage, "{}"), 0);  // a failed send answers 0
}

}  // namespace
}  // namespace https_page
}  // namespace net_test
