#include "video/preview_requests.h"

#include "control/json_text.h"

// Every SubType answers the default until the preview grid is built.
std::u16string PreviewRequest(int32_t /*subType*/, const Json::Value& /*data*/,
                              CKyVideoCtrl* /*control*/) {
  return MakeResultCode(3);
}

void PreviewBitrateOsdRequest(const Json::Value& /*data*/, CKyVideoCtrl* /*control*/) {}
void PreviewResolutionOsdRequest(CKyVideoCtrl* /*control*/, const Json::Value& /*data*/) {}
