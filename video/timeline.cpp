#include "video/timeline.h"

std::u16string TimelineRequest(const Json::Value& /*data*/, CKyVideoCtrl* /*control*/,
                               int32_t /*subType*/) {
  return u"0";
}
