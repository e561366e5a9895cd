// The HTTPS certificate page (827): the switch, and a certificate and key
// read from the files the page names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/daded/DaDedTestControl.h"
#include "tests/params/system/net_page_fixture.h"

namespace net_test {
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
    m_dir = std::filesystem::temp_directory_path() /
            ("ky_https_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(m_dir);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
    NetPageTest::TearDown();
  }
  // A file of `size` bytes, each `fill`; answers its path.
  std::string MakeFile(const std::string& name, size_t size, char fill) {
    const std::filesystem::path path = m_dir / name;
    std::ofstream(path, std::ios::binary) << std::string(size, fill);
    return path.string();
  }
  std::string FilesText(const std::string& cer, const std::string& key) {
    Json::Value object(Json::objectValue);
    object["HttpsEnable"] = 1;
    object["FileType"] = 3;
    object["CerFile"] = cer;
    object["KeyFile"] = key;
    return Compact(object);
  }

  std::filesystem::path m_dir;
};

TEST_F(HttpsPageTest, GetShowsTheBlockTexts) {
  EXPECT_EQ(GetJson(kPage), Parse(R"({"HttpsEnable":1,"FileType":2,"FileExist":1,
      "FileSize":"1200,800","Filebuff":"-----BEGIN CERTIFICATE-----\nMIIB\n"})"));
  EXPECT_EQ(GetJson(kPage, 1200)["FileType"].asInt(), 2);  // the current values
}

TEST_F(HttpsPageTest, SwitchesAloneClearTheFiles) {
  GetJson(kPage);
  // One file named: neither is read.
  ASSERT_EQ(Set(kPage, R"({"HttpsEnable":0,"FileType":4,"CerFile":")" + MakeFile("c.pem", 10, 'c') +
                           R"("})"),
            1);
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
      {(m_dir / "absent").string(), MakeFile("k4", 10, 'K'), 10},
      {MakeFile("c5", 10, 'C'), (m_dir / "absent").string(), 10},
      {MakeFile("c6", 10, 'C'), m_dir.string(), 10},  // a directory is no file
      {"", MakeFile("k7", 10, 'K'), 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cer + " / " + c.key);
    EXPECT_EQ(Set(kPage, FilesText(c.cer, c.key)), c.answer);
  }
  EXPECT_EQ(SetCount(kType), 0u);
  EXPECT_EQ(StoredBlock(kType), HttpsRecord().operator Bytes());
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
}  // namespace net_test
