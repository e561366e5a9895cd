#include "params/core/param_manager.h"

#include "control/json_text.h"

int PostParamRequest(const Json::Value& /*data*/, CKyVideoCtrl* /*control*/) { return -1; }

std::u16string SaveParamSync(const Json::Value& /*data*/, CKyVideoCtrl* /*control*/) {
  return MakeResultCode(1);
}
