/*
 * Drives the talk request (MainType 101) through the TalkTest fixture and checks three things: its
 * replies, the connection's talk state, and the calls the two simulated libraries logged. Requests
 * go out as JSON text through Talk or Switch. Each test then reads the libraries' shared call log
 * by name and by sequence number to show what was called, with which arguments and in which order.
 * Starting talk creates a VaVedi play instance, opens a DaDed talk on the login handle, sets up
 * the instance and registers the microphone callback. Stopping undoes these in a checked order,
 * and a failed start unwinds whatever it had already done.
 */
#include <cstring>
#include <string>

#include "base/talk.h"
#include "tests/control/talk_test_support.h"

namespace {

// Each step sends one request and then checks both the reply and whether talk runs afterwards. The
// order of the list matters: talk stays off until the Switch 1 step, and the last three steps rely
// on it being on.
TEST_F(TalkTest, RepliesAndEffectsInOrder) {
  const std::string id = std::to_string(deviceId);
  struct Step {
    int subType;
    std::string data;
    const char* reply;
    bool activeAfter;
  };
  // A foreign ID, a text ID or null data answers Code 3. Any SubType that is neither 0 nor 98
  // answers Code 0 and changes nothing, so the SubType 99 request with Switch 0 leaves talk
  // running.
  const Step steps[] = {
      {0, R"({"ID":)" + id + R"(,"Switch":0})", kCode0, false},    // stop without talk
      {0, R"({"ID":)" + id + "}", kCode0, false},                  // no "Switch": a stop
      {98, R"({"ID":)" + id + R"(,"Volume":30})", kCode0, false},  // volume before talk
      {0, R"({"ID":987654,"Switch":1})", kCode3, false},
      {98, R"({"ID":987654,"Volume":30})", kCode3, false},
      {0, R"({"ID":"x","Switch":1})", kCode3, false},
      {0, "null", kCode3, false},
      {7, R"({"ID":987654})", kCode0, false},  // other SubTypes do nothing
      {-1, "null", kCode0, false},
      {0, R"({"ID":)" + id + R"(,"Switch":1})", kCode0, true},
      {0, R"({"ID":)" + id + R"(,"Switch":5})", kCode0, true},  // running: nothing changes
      {99, R"({"ID":)" + id + R"(,"Switch":0})", kCode0, true},
      {0, R"({"ID":)" + id + R"(,"Switch":0})", kCode0, false},
  };
  for (const Step& step : steps) {
    // Labels any failure with the SubType and data of the step that caused it.
    SCOPED_TRACE(std::to_string(step.subType) + " " + step.data);
    EXPECT_EQ(Talk(step.subType, step.data), step.reply);
    EXPECT_EQ(connection->TalkActive(), step.activeAfter);
  }
  // Thirteen requests produce only one start and one stop. The stops sent while talk is off,
  // Switch 5 while it runs and the SubType 99 request call no library. The volume request sent
  // before talk never reaches VaVediSetPlayVolume_s.
  EXPECT_EQ(DaDedTestCallCount("DaDedStartDualtalk"), 1);
  EXPECT_EQ(DaDedTestCallCount("DaDedStopDualtalk"), 1);
  EXPECT_EQ(VaVediTestCallCount("VaVediCreatePlayInstance"), 1);
  EXPECT_EQ(VaVediTestCallCount("VaVediSetPlayVolume_s"), 0);
}

// A volume sent after the start lands on the talk's own play instance. The test checks this in two
// places: the simulated instance's stored volume and the first argument of the logged
// VaVediSetPlayVolume_s call.
TEST_F(TalkTest, VolumeGoesToTheTalkInstance) {
  ASSERT_EQ(Switch(1), kCode0);
  const uint32_t instance = connection->TalkPlayInstance();
  ASSERT_NE(instance, 0u);
  EXPECT_EQ(Talk(98, R"({"ID":)" + std::to_string(deviceId) + R"(,"Volume":70})"), kCode0);
  int volume = -1;
  ASSERT_EQ(VaVediTestInstanceVolume(instance, &volume), 1);
  EXPECT_EQ(volume, 70);
  VaVediTestCall call{};
  ASSERT_EQ(VaVediTestGetCall("VaVediSetPlayVolume_s", -1, &call), 1);
  EXPECT_EQ(call.args[0], instance);
}

TEST_F(TalkTest, StartAndStopCallTheLibrariesInOrder) {
  ASSERT_EQ(Switch(1), kCode0);
  const DaDedHandle talk = connection->TalkHandle();
  const uint32_t instance = connection->TalkPlayInstance();
  ASSERT_NE(talk, 0u);
  ASSERT_NE(instance, 0u);
  EXPECT_TRUE(connection->TalkActive());

  // Seq returns 0 for a call that is missing, so each position is first checked to be non-zero and
  // only then compared with the one before it.
  const uint64_t start[] = {Seq("VaVediCreatePlayInstance", false), Seq("DaDedStartDualtalk", true),
                            Seq("VaVediStartDualTalk", false),
                            Seq("VaVediRegisterSetDualCallback", false)};
  for (size_t i = 0; i < std::size(start); ++i) {
    ASSERT_NE(start[i], 0u) << i;
    if (i > 0) {
      EXPECT_LT(start[i - 1], start[i]) << i;
    }
  }
  VaVediTestCall create{};
  ASSERT_EQ(VaVediTestGetCall("VaVediCreatePlayInstance", -1, &create), 1);
  EXPECT_EQ(create.args[0], VAVEDI_KIND_TALK);

  DaDedTestCall dadedStart{};
  ASSERT_EQ(DaDedTestGetCall("DaDedStartDualtalk", -1, &dadedStart), 1);
  EXPECT_EQ(dadedStart.args[0], connection->LoginHandle());
  // The start record is copied out of the log byte for byte, so its size must match before the
  // memcpy. It must name OnTalkDataFromDevice as the device data callback, carry the connection as
  // its user pointer and leave every reserved byte zero.
  ASSERT_EQ(dadedStart.recordSize, sizeof(DaDedTalkStartInfo));
  DaDedTalkStartInfo info;
  std::memcpy(&info, dadedStart.record, sizeof info);
  EXPECT_EQ(info.dataCallback, &OnTalkDataFromDevice);
  EXPECT_EQ(info.user, connection.get());
  const uint8_t zeros[sizeof info.reserved] = {};
  EXPECT_EQ(std::memcmp(info.reserved, zeros, sizeof zeros), 0);

  VaVediTestCall format{};
  ASSERT_EQ(VaVediTestGetCall("VaVediStartDualTalk", -1, &format), 1);
  // VaVediStartDualTalk must be called on the same play instance the connection keeps, with these
  // three values passed as they stand.
  EXPECT_EQ(format.args[0], instance);
  EXPECT_EQ(format.args[1], 8000);
  EXPECT_EQ(format.args[2], 16);
  EXPECT_EQ(format.args[3], 3);
  VaVediTestCall reg{};
  ASSERT_EQ(VaVediTestGetCall("VaVediRegisterSetDualCallback", -1, &reg), 1);
  // Pointers are logged as integers, so the callback and the user pointer are compared through
  // reinterpret_cast to intptr_t.
  EXPECT_EQ(reg.args[1], reinterpret_cast<intptr_t>(&OnTalkDataFromMic));
  EXPECT_EQ(reg.args[2], reinterpret_cast<intptr_t>(connection.get()));

  ASSERT_EQ(Switch(0), kCode0);
  // Stop order: DaDed's talk is stopped first, then VaVedi's talk, and only then is the play
  // instance destroyed.
  const uint64_t stop[] = {Seq("DaDedStopDualtalk", true), Seq("VaVediStopDualTalk", false),
                           Seq("VaVediDestroyPlayInstance", false)};
  for (size_t i = 0; i < std::size(stop); ++i) {
    ASSERT_NE(stop[i], 0u) << i;
    if (i > 0) {
      EXPECT_LT(stop[i - 1], stop[i]) << i;
    }
  }
  DaDedTestCall dadedStop{};
  ASSERT_EQ(DaDedTestGetCall("DaDedStopDualtalk", -1, &dadedStop), 1);
  // DaDed is stopped with the talk handle, not the login handle, and the logged result of that
  // call is 1.
  EXPECT_EQ(dadedStop.args[0], talk);
  EXPECT_EQ(dadedStop.result, 1);
  VaVediTestCall destroy{};
  ASSERT_EQ(VaVediTestGetCall("VaVediDestroyPlayInstance", -1, &destroy), 1);
  EXPECT_EQ(destroy.args[0], instance);
  // After the stop, the connection reports both handles as 0, and neither library still holds an
  // instance or an open talk.
  EXPECT_FALSE(connection->TalkActive());
  EXPECT_EQ(connection->TalkHandle(), 0u);
  EXPECT_EQ(connection->TalkPlayInstance(), 0u);
  EXPECT_EQ(VaVediTestInstanceCount(), 0);
  EXPECT_EQ(DaDedTestOpenTalkCount(), 0);
}

// Stepping the DaDed talk five times sends five device frames to the talk instance. Stepping the
// instance four times sends four microphone chunks back through the DaDed talk handle. Each
// direction is waited to idle before its counters are read.
TEST_F(TalkTest, AudioFlowsBothWays) {
  ASSERT_EQ(Switch(1), kCode0);
  const DaDedHandle talk = connection->TalkHandle();
  const uint32_t instance = connection->TalkPlayInstance();

  // Device to loudspeaker: every frame reaches the talk instance whole.
  ASSERT_EQ(DaDedTestStepTalk(talk, 5), 1);
  ASSERT_EQ(DaDedTestWaitIdle(talk, 5000), 1);
  VaVediTestTalkInfo played{};
  ASSERT_EQ(VaVediTestGetTalkInfo(instance, &played), 1);
  EXPECT_EQ(played.framesPlayed, 5u);
  EXPECT_EQ(played.bytesPlayed, 5u * DADED_TEST_TALK_FRAME_BYTES);

  // Microphone to device: each chunk is sent on its talk handle.
  ASSERT_EQ(VaVediTestStepTalk(instance, 4), 1);
  ASSERT_EQ(VaVediTestWaitTalkIdle(instance, 5000), 1);
  DaDedTestTalkInfo sent{};
  ASSERT_EQ(DaDedTestGetTalkInfo(talk, &sent), 1);
  EXPECT_EQ(sent.sendCalls, 4u);
  EXPECT_EQ(sent.bytesReceived, 4u * VAVEDI_TEST_TALK_CHUNK_BYTES);
  // framesSent is still the five frames from the first direction; the microphone chunks add to
  // sendCalls and bytesReceived only.
  EXPECT_EQ(sent.framesSent, 5u);
}

// Every way a start can fail answers 3 and leaves neither library holding
// anything; the next start works.
TEST_F(TalkTest, FailedStartLeavesNothingBehind) {
  struct Case {
    const char* function;
    bool daded;
  };
  const Case cases[] = {{"VaVediCreatePlayInstance", false},
                        {"DaDedStartDualtalk", true},
                        {"VaVediStartDualTalk", false},
                        {"VaVediRegisterSetDualCallback", false}};
  // Each case makes one of the four start calls fail once. After the Code 3 reply nothing may
  // remain, the next Switch 1 must start, and Switch 0 then stops talk so the next case begins
  // with it off.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    if (c.daded) {
      DaDedTestFailNext(c.function, 1);
    } else {
      VaVediTestFailNext(c.function, 1);
    }
    EXPECT_EQ(Switch(1), kCode3);
    EXPECT_FALSE(connection->TalkActive());
    EXPECT_EQ(connection->TalkHandle(), 0u);
    EXPECT_EQ(connection->TalkPlayInstance(), 0u);
    EXPECT_EQ(VaVediTestInstanceCount(), 0);
    EXPECT_EQ(DaDedTestOpenTalkCount(), 0);
    EXPECT_EQ(Switch(1), kCode0);
    EXPECT_TRUE(connection->TalkActive());
    EXPECT_EQ(Switch(0), kCode0);
  }
}

// When DaDedStartDualtalk is refused, the play instance that was already created is released by
// VaVediStopDualTalk and then VaVediDestroyPlayInstance, both after the refused call. The
// destroyed instance is the one the create returned. No DaDed stop is sent, and
// VaVediStartDualTalk is never reached.
TEST_F(TalkTest, RefusedDaDedStartReleasesTheInstanceAsDescribed) {
  DaDedTestFailNext("DaDedStartDualtalk", 1);
  ASSERT_EQ(Switch(1), kCode3);
  VaVediTestCall create{};
  ASSERT_EQ(VaVediTestGetCall("VaVediCreatePlayInstance", -1, &create), 1);
  const uint64_t order[] = {Seq("DaDedStartDualtalk", true), Seq("VaVediStopDualTalk", false),
                            Seq("VaVediDestroyPlayInstance", false)};
  for (size_t i = 0; i < std::size(order); ++i) {
    ASSERT_NE(order[i], 0u) << i;
    if (i > 0) {
      EXPECT_LT(order[i - 1], order[i]) << i;
    }
  }
  VaVediTestCall destroy{};
  ASSERT_EQ(VaVediTestGetCall("VaVediDestroyPlayInstance", -1, &destroy), 1);
  EXPECT_EQ(destroy.args[0], create.result);
  EXPECT_EQ(DaDedTestCallCount("DaDedStopDualtalk"), 0);  // nothing was started
  EXPECT_EQ(VaVediTestCallCount("VaVediStartDualTalk"), 0);
}

}  // namespace
