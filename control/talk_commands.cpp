/*
 * Turns talk and device-command requests into calls on the connection found by id in the shared
 * device connection table. Talk switches start or stop two-way talk on that connection or set its
 * playback volume. The command requests send one simple command through DaDedSimpleCmd and reply
 * nothing.
 */
#include "control/talk_commands.h"

#include "base/device_connection_table.h"
#include "base/json_text.h"
#include "base/protocol.h"
#include "base/request_fields.h"
#include "platform/daded/DaDed.h"
#include "platform/vavedi/VaVedi.h"

namespace {

// The device's answer is not looked at: these requests report nothing.
void SendSimpleCommand(int32_t deviceId, uint32_t mainCmd, uint32_t subCmd) {
  auto connection = GetDeviceConnectionTable().FindById(deviceId);
  // An unknown id sends nothing.
  if (!connection) return;
  DaDedSimpleCmdRequest cmd{};
  cmd.mainCmd = mainCmd;
  cmd.subCmd = subCmd;
  DaDedSimpleCmd(connection->LoginHandle(), &cmd);
}

}  // namespace

std::u16string TalkRequest(const Request& request) {
  const int32_t subType = request.subType;
  const Json::Value& data = request.data;
  // Other subtypes answer OK without looking up a connection.
  if (subType != kTalkSwitch && subType != kTalkVolume) return MakeResultCode(kReplyOk);
  auto connection = GetDeviceConnectionTable().FindById(NeedConnectionId(data));
  if (!connection) return MakeResultCode(kReplyFailed);
  if (subType == kTalkSwitch) {
    // Any nonzero "Switch" starts talk, and only StartTalk's result decides the code. Stopping
    // always answers OK.
    if (JsonReadInt(data, "Switch", 0) != 0) {
      return MakeResultCode(connection->StartTalk() == 0 ? kReplyOk : kReplyFailed);
    }
    connection->StopTalk();
    return MakeResultCode(kReplyOk);
  }
  // A zero instance means no talk playback is running. The volume is then skipped, but the reply
  // is still OK.
  if (const uint32_t instance = connection->TalkPlayInstance()) {
    VaVediSetPlayVolume_s(instance, JsonReadInt(data, "Volume", 0));
  }
  return MakeResultCode(kReplyOk);
}

std::u16string DeviceCommandRequest(const Request& request) {
  const Json::Value& data = request.data;
  uint32_t mainCmd = 0;
  uint32_t subCmd = 0;
  // An unknown "type" leaves both commands at 0, and that 0/0 command is still sent.
  switch (JsonReadInt(data, "type", 0)) {
    case 1:  // the device's status report
      mainCmd = DADED_CMD_REPORT_SUBSCRIBE;
      subCmd = DADED_REPORT_STATUS;
      break;
    case 2:
      mainCmd = 320;
      break;
    default:
      break;
  }
  SendSimpleCommand(NeedConnectionId(data), mainCmd, subCmd);
  return NoReply();
}

std::u16string SimpleCommandRequest(const Request& request) {
  const Json::Value& data = request.data;
  SendSimpleCommand(NeedConnectionId(data),
                    static_cast<uint32_t>(JsonReadInt(data, "CmdMainType", 0)),
                    static_cast<uint32_t>(JsonReadInt(data, "CmdSubType", 0)));
  return NoReply();
}
