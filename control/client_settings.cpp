#include "control/client_settings.h"

#include "control/json_text.h"

// Until the local settings are built, a client is refused as "settings not
// prepared" (4) rather than reported as set up.
std::u16string InitClient(const Json::Value& data) {
  if (!JsonIsPresent(data, "ClientIndex") && !JsonIsPresent(data, "ClientName")) {
    return MakeResultCode(1);
  }
  return MakeResultCode(4);
}

std::u16string LocalSettingsRequest(const Json::Value& /*data*/, int32_t /*subType*/) {
  return MakeResultCode(3);
}
