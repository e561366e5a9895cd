// Two build folders of the page host, side by side, and one registration of
// the control for the user between them: each host takes the control beside
// it, and one that must take another says which.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

struct BesideRun {
  int status = -1;
  std::string out;
  std::string err;
};

class ControlBeside : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path built(KY_BIN_DIR);
    for (const char* folder : {"a", "b"}) {
      fs::create_directories(m_root.Path() / folder);
      for (const char* name : {"kyvideo-host", "KyVideo.so"})
        PlaceFileAs(built / name, m_root.Path() / folder / name);
      fs::create_directory_symlink(built / "resources", m_root.Path() / folder / "resources");
    }
    for (const char* folder : {"home", "data"}) fs::create_directories(m_root.Path() / folder);
  }

  // The host of a folder on a script, with the user's one registry.
  BesideRun Host(const char* folder, const std::string& script, const std::string& args = "") {
    const std::string input = m_root.Write("script", script).string();
    const std::string command =
        "env HOME=" + m_root / "home" + " XDG_DATA_HOME=" + m_root / "data" +
        " KYVIDEO_REGISTRY=" + m_root / "registry.json " + m_root / folder + "/kyvideo-host " +
        args + " < " + input + " > " + m_root / "out" + " 2> " + m_root / "err";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, m_root.Read("out"), m_root.Read("err")};
  }

  std::string Registered() const { return m_root.Read("registry.json"); }

  TempFolder m_root;
};

// The client set-up writes the settings file beside the module that
// serves: it shows which control the host loaded.
constexpr char kSetUp[] =
    "{\"MainType\":1,\"Data\":{\"ClientName\":\"x\",\"Path\":{\"Floder\":\"K\",\"Record\":\"R\","
    "\"Capture\":\"C\",\"Download\":\"D\"}}}\n";
constexpr char kDone[] = "{\"reply\":\"{\\\"Code\\\":0,\\\"Data\\\":\\\"null\\\"}\\n\"}\n";

TEST_F(ControlBeside, EachHostTakesTheControlBesideIt) {
  ASSERT_EQ(Host("a", "", "--register").status, 0);
  ASSERT_NE(Registered().find(m_root / "a/KyVideo.so"), std::string::npos) << Registered();

  // b's host registers its own over a's, and says nothing.
  const BesideRun b = Host("b", kSetUp);
  EXPECT_EQ(b.status, 0);
  EXPECT_EQ(b.out, kDone);
  EXPECT_EQ(b.err, "");
  EXPECT_TRUE(FileExists(m_root / "b/KyUserCfg.ini"));
  EXPECT_FALSE(FileExists(m_root / "a/KyUserCfg.ini"));
  EXPECT_NE(Registered().find(m_root / "b/KyVideo.so"), std::string::npos) << Registered();
  EXPECT_EQ(Registered().find(m_root / "a/KyVideo.so"), std::string::npos) << Registered();
}

TEST_F(ControlBeside, AControlFromElsewhereIsSaid) {
  ASSERT_EQ(Host("a", "", "--register").status, 0);
  fs::remove(m_root.Path() / "b/KyVideo.so");
  const BesideRun b = Host("b", kSetUp);
  EXPECT_EQ(b.status, 0);
  EXPECT_EQ(b.out, kDone);
  EXPECT_EQ(b.err, "kyvideo-host: the control comes from " + m_root / "a/KyVideo.so" +
                       ": there is no KyVideo.so in " + m_root / "b/" + "\n");
  EXPECT_TRUE(FileExists(m_root / "a/KyUserCfg.ini"));
}

}  // namespace
