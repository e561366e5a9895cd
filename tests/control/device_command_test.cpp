/*
 * Checks that MainType 105 and 125 requests for a known device send one DaDedSimpleCmd on that
 * device's login handle, and that the control answers "-1" in every case. For 105 the command pair
 * is chosen by "type"; type 7 or a missing type send zeros. For 125 the pair comes from
 * CmdMainType and CmdSubType, and a missing one counts as 0. An unknown or negative ID, a missing
 * ID, or Data that is not an object sends nothing.
 */
#include <cstring>
#include <string>

#include "tests/control/talk_test_support.h"

namespace {

using DeviceCommands = TalkTest;

TEST_F(DeviceCommands, SendTheirCommandAndAnswerMinusOne) {
  const std::string id = std::to_string(deviceId);
  struct Case {
    int mainType;
    std::string data;
    bool sent;
    uint32_t mainCmd;
    uint32_t subCmd;
  };
  const Case cases[] = {
      {105, R"({"ID":)" + id + R"(,"type":1})", true, 890, 610},
      {105, R"({"ID":)" + id + R"(,"type":2})", true, 320, 0},
      {105, R"({"ID":)" + id + R"(,"type":7})", true, 0, 0},
      {105, R"({"ID":)" + id + "}", true, 0, 0},
      {105, R"({"ID":987654,"type":1})", false, 0, 0},
      {105, R"({"type":1})", false, 0, 0},
      {125, R"({"ID":)" + id + R"(,"CmdMainType":12,"CmdSubType":34})", true, 12, 34},
      {125, R"({"ID":)" + id + R"(,"CmdMainType":890})", true, 890, 0},
      {125, R"({"ID":)" + id + "}", true, 0, 0},
      {125, R"({"ID":987654,"CmdMainType":12,"CmdSubType":34})", false, 0, 0},
      {125, R"({"ID":-1,"CmdMainType":12})", false, 0, 0},
      {125, "[1,2]", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mainType) + " " + c.data);
    // Clears the recorded calls so that each case counts its own sends from zero.
    DaDedTestClearCalls();
    EXPECT_EQ(control->Send(R"({"MainType":)" + std::to_string(c.mainType) + R"(,"Data":)" +
                            c.data + "}"),
              "-1");
    ASSERT_EQ(DaDedTestCallCount("DaDedSimpleCmd"), c.sent ? 1 : 0);
    if (!c.sent) continue;
    DaDedTestCall call{};
    ASSERT_EQ(DaDedTestGetCall("DaDedSimpleCmd", -1, &call), 1);
    EXPECT_EQ(call.args[0], connection->LoginHandle());
    ASSERT_EQ(call.recordSize, sizeof(DaDedSimpleCmdRequest));
    DaDedSimpleCmdRequest cmd;
    // The record must be exactly the request struct's size and is copied out byte by byte. Every
    // sent command carries no payload.
    std::memcpy(&cmd, call.record, sizeof cmd);
    EXPECT_EQ(cmd.mainCmd, c.mainCmd);
    EXPECT_EQ(cmd.subCmd, c.subCmd);
    EXPECT_EQ(cmd.payload, nullptr);
    EXPECT_EQ(cmd.payloadLength, 0u);
  }
}

}  // namespace
