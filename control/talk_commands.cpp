#include "control/talk_commands.h"

#include "control/json_text.h"

// No connection can be named yet: talk start and volume answer 3.
std::u16string TalkRequest(const Json::Value& /*data*/, int32_t subType) {
  return MakeResultCode(subType == 0 || subType == 98 ? 3 : 0);
}

void DeviceCommandRequest(const Json::Value& /*data*/) {}
void SimpleCommandRequest(const Json::Value& /*data*/) {}
