/*
 * Checks the KyVideo.so module itself: which symbols it exports, how a module path splits into
 * folder and file name, and the order in which CKyVideoApp starts and stops the VaVedi player
 * library and the DaDed device library. The module path lives in globals, so each fixture saves it
 * in its member initializers and restores it in TearDown. ModuleStart also resets both test
 * libraries' call logs before and after each test, so Sequence sees only calls made by that test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "base/globals.h"
#include "base/json_text.h"
#include "control/ky_video_app.h"
#include "platform/daded/DaDedTestControl.h"
#include "platform/vavedi/VaVediTestControl.h"

namespace {

// The module's path is process-wide: tests that set it put it back, so that
// the tests after them in the same process see the module as they found it.
class ModulePathKept : public ::testing::Test {
 protected:
  // Restores the path the member initializers saved when the fixture was built, before the test
  // body ran.
  void TearDown() override {
    g_moduleDir = dir_;
    g_moduleFileName = fileName_;
  }

 private:
  std::u16string dir_ = g_moduleDir;
  std::u16string fileName_ = g_moduleFileName;
};

using Module = ModulePathKept;

TEST_F(Module, ExportsExactlyTheFourEntryPoints) {
  // Lists the dynamic symbols the library defines; error output is discarded, so a missing library
  // yields an empty set and a failed comparison.
  const std::string command =
      std::string("nm -D --defined-only ") + KY_BIN_DIR + "/KyVideo.so 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> exported;
  char line[512];
  while (fgets(line, sizeof(line), pipe)) {
    char address[64], type[8], name[400];
    // The width limits keep each field inside its buffer; lines that do not split into address,
    // type and name are skipped.
    if (sscanf(line, "%63s %7s %399s", address, type, name) == 3) exported.insert(name);
  }
  pclose(pipe);
  EXPECT_EQ(exported, (std::set<std::string>{"DllCanUnloadNow", "DllGetClassObject",
                                             "DllRegisterServer", "DllUnregisterServer"}));
}

TEST_F(Module, ModulePathGivesFolderAndOcxName) {
  CKyVideoApp::SetModulePath("/opt/Program Files/Client/KyVideo.so");
  // The folder keeps its trailing slash; for this path the file name comes out as KyVideo.OCX
  // rather than the .so name.
  EXPECT_EQ(g_moduleDir, u"/opt/Program Files/Client/");
  EXPECT_EQ(g_moduleFileName, u"KyVideo.OCX");
}

// Returns the sequence number of the call fetched with index -1 from the chosen library's log, or
// 0 when none is recorded; the tests treat 0 as never called.
uint64_t Sequence(const char* function, bool daded) {
  if (daded) {
    DaDedTestCall call{};
    return DaDedTestGetCall(function, -1, &call) ? call.sequence : 0;
  }
  VaVediTestCall call{};
  return VaVediTestGetCall(function, -1, &call) ? call.sequence : 0;
}

class ModuleStart : public ModulePathKept {
 protected:
  void SetUp() override {
    DaDedTestReset();
    VaVediTestReset();
  }
  void TearDown() override {
    DaDedTestReset();
    VaVediTestReset();
    ModulePathKept::TearDown();
  }
};

TEST_F(ModuleStart, StartsPlayerThenDeviceLibraryAndStopsBoth) {
  ASSERT_TRUE(theApp.InitInstance());
  const uint64_t player = Sequence("VaVediInitPlayLib", false);
  const uint64_t device = Sequence("DaDedInit", true);
  const uint64_t encryption = Sequence("DaDedSetEncription", true);
  // The calls must be present before the order checks below mean anything.
  EXPECT_TRUE(player && device && encryption);
  EXPECT_LT(player, device);
  EXPECT_LT(device, encryption);
  DaDedTestCall call{};
  ASSERT_TRUE(DaDedTestGetCall("DaDedSetEncription", -1, &call));
  EXPECT_EQ(call.args[0], 1);
  char folder[4096];
  ASSERT_GT(VaVediTestGetInitFolder(folder, sizeof(folder)), 0);
  // The player library is initialised with the module folder, converted to UTF-8.
  EXPECT_EQ(folder, WideToUtf8(g_moduleDir));
  EXPECT_EQ(g_moduleDir.back(), u'/');

  theApp.ExitInstance();
  const uint64_t playerStop = Sequence("VaVediDeinitPlayLib", false);
  const uint64_t deviceStop = Sequence("DaDedRelease", true);
  EXPECT_TRUE(playerStop && deviceStop);
  // Stopping runs in the reverse order: the player first, then the device library.
  EXPECT_LT(playerStop, deviceStop);
}

TEST_F(ModuleStart, FailingPlayerSkipsTheDeviceLibraryButUnloadStopsBoth) {
  VaVediTestFailNext("VaVediInitPlayLib", 1);
  EXPECT_FALSE(theApp.InitInstance());
  // When the player fails, neither device call is made, yet ExitInstance still stops each library
  // once.
  EXPECT_EQ(DaDedTestCallCount("DaDedInit"), 0);
  EXPECT_EQ(DaDedTestCallCount("DaDedSetEncription"), 0);
  theApp.ExitInstance();
  EXPECT_EQ(VaVediTestCallCount("VaVediDeinitPlayLib"), 1);
  EXPECT_EQ(DaDedTestCallCount("DaDedRelease"), 1);
}

TEST_F(ModuleStart, FailingDeviceLibrarySkipsEncryption) {
  DaDedTestFailNext("DaDedInit", 1);
  EXPECT_FALSE(theApp.InitInstance());
  EXPECT_EQ(DaDedTestCallCount("DaDedSetEncription"), 0);
  theApp.ExitInstance();
  EXPECT_EQ(DaDedTestCallCount("DaDedRelease"), 1);
}

}  // namespace
