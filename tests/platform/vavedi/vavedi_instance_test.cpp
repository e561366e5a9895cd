// The simulated player: start and stop of the library (with a planned
// failure for the module's start-up tests) and play instances.
#include <string>

#include <gtest/gtest.h>

#include "platform/vavedi/VaVediTestControl.h"

namespace {

// Each test starts from a reset library initialised with the client folder; tear-down only resets,
// so a test may deinit the library itself.
class VaVediTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VaVediTestReset();
    ASSERT_EQ(VaVediInitPlayLib(0, 0, "/opt/client/"), VAVEDI_OK);
  }
  void TearDown() override { VaVediTestReset(); }
};

TEST_F(VaVediTest, PlannedInitFailureLeavesTheLibraryStopped) {
  // SetUp already started the library, so it is reset here to make the planned failure hit a
  // stopped library.
  VaVediTestReset();
  VaVediTestFailNext("VaVediInitPlayLib", 1);
  EXPECT_NE(VaVediInitPlayLib(0, 0, "/opt/client/"), VAVEDI_OK);
  EXPECT_EQ(VaVediTestIsInitialized(), 0);
  EXPECT_EQ(VaVediCreatePlayInstance(VAVEDI_KIND_LIVE), 0u);

  EXPECT_EQ(VaVediInitPlayLib(0, 0, "/opt/client/"), VAVEDI_OK);
  char folder[64] = {};
  // 12 is the length of "/opt/client/", the folder the successful init kept.
  EXPECT_EQ(VaVediTestGetInitFolder(folder, sizeof folder), 12);
  EXPECT_STREQ(folder, "/opt/client/");
  // Two calls: the planned failure and the retry; the reset above cleared SetUp's call.
  EXPECT_EQ(VaVediTestCallCount("VaVediInitPlayLib"), 2);
  VaVediTestCall call{};
  ASSERT_EQ(VaVediTestGetCall("VaVediInitPlayLib", 0, &call), 1);
  EXPECT_EQ(call.result, VAVEDI_E_FAIL);
  EXPECT_STREQ(call.text, "/opt/client/");
}

TEST_F(VaVediTest, InstancesOfEveryKindAndNoOther) {
  VaVediHandle handles[4] = {};
  // handles is indexed by kind minus one, so the four slots hold the kinds from RECORD to
  // SYNC_GROUP; 0 and 5 fall outside that range and are refused.
  for (int kind = VAVEDI_KIND_RECORD; kind <= VAVEDI_KIND_SYNC_GROUP; ++kind) {
    handles[kind - 1] = VaVediCreatePlayInstance(kind);
    ASSERT_NE(handles[kind - 1], 0u) << kind;
    EXPECT_EQ(VaVediTestInstanceKind(handles[kind - 1]), kind);
  }
  EXPECT_NE(handles[0], handles[1]);
  EXPECT_EQ(VaVediCreatePlayInstance(0), 0u);
  EXPECT_EQ(VaVediCreatePlayInstance(5), 0u);
  EXPECT_EQ(VaVediTestInstanceCount(), 4);

  EXPECT_EQ(VaVediDestroyPlayInstance(handles[1]), VAVEDI_OK);
  EXPECT_NE(VaVediDestroyPlayInstance(handles[1]), VAVEDI_OK);  // already gone
  EXPECT_EQ(VaVediTestInstanceKind(handles[1]), 0);
  EXPECT_EQ(VaVediTestInstanceCount(), 3);

  // Deinit drops every remaining instance and refuses new ones until the next init.
  EXPECT_EQ(VaVediDeinitPlayLib(), VAVEDI_OK);
  EXPECT_EQ(VaVediTestInstanceCount(), 0);
  EXPECT_EQ(VaVediCreatePlayInstance(VAVEDI_KIND_LIVE), 0u);
}

TEST_F(VaVediTest, VolumesAreKeptPerInstanceAndForTheLocalPlayer) {
  const VaVediHandle a = VaVediCreatePlayInstance(VAVEDI_KIND_LIVE);
  const VaVediHandle b = VaVediCreatePlayInstance(VAVEDI_KIND_TALK);
  EXPECT_EQ(VaVediSetPlayVolume_s(a, 70), VAVEDI_OK);
  int volume = -1;
  ASSERT_EQ(VaVediTestInstanceVolume(a, &volume), 1);
  EXPECT_EQ(volume, 70);
  ASSERT_EQ(VaVediTestInstanceVolume(b, &volume), 1);
  EXPECT_EQ(volume, 0);
  VaVediDestroyPlayInstance(a);
  EXPECT_NE(VaVediSetPlayVolume_s(a, 10), VAVEDI_OK);

  // The local player's volume is kept apart from instance volumes and starts at 50; once the
  // library stops, reading it fails.
  EXPECT_EQ(VaVediGetPlayVolume(), 50);
  EXPECT_EQ(VaVediSetPlayVolume(30), VAVEDI_OK);
  EXPECT_EQ(VaVediGetPlayVolume(), 30);
  VaVediDeinitPlayLib();
  EXPECT_EQ(VaVediGetPlayVolume(), VAVEDI_E_FAIL);
}

}  // namespace
