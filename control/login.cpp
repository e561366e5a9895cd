#include "control/login.h"

#include "control/json_text.h"

// Device connections are not built yet: every login is refused.
std::u16string Login(CKyVideoCtrl* /*control*/, const Json::Value& /*data*/) {
  return MakeResultCode(1);
}

std::u16string SavePasswordLoginRequest(const Json::Value& /*data*/, CKyVideoCtrl* /*control*/) {
  return MakeResultCode(1);
}

int Logout(const Json::Value& data, CKyVideoCtrl* /*control*/) {
  return JsonIsPresent(data, "ID") ? 0 : -1;
}
