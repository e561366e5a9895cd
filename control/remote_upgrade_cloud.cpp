#include "control/remote_upgrade_cloud.h"

#include "control/json_text.h"

namespace {
std::u16string CodeOnly(int code) {
  Json::Value reply(Json::objectValue);
  reply["Code"] = code;
  return JsonWriteW(reply);
}
}  // namespace

// Neither the upgrade nor the provisioning is built yet: every step that
// would act answers 3, the file choices answer as cancelled.
std::u16string RemoteUpgradeAndCloud(CKyVideoCtrl* /*control*/, const Json::Value& /*data*/,
                                     int32_t subType) {
  switch (subType) {
    case 38:
    case 121:
    case 122:
      return CodeOnly(3);
    default:
      return CodeOnly(0);
  }
}

int RemoteTestRequest(const Json::Value& /*data*/, CKyVideoCtrl* /*control*/, int32_t /*subType*/) {
  return -1;
}
