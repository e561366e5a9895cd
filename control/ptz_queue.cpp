#include "control/ptz_queue.h"

#include "control/json_text.h"
#include "control/ky_video_ctrl.h"

std::u16string PtzQueue::PostCommand(const Json::Value& /*data*/, int32_t /*subType*/) {
  return MakeResultCode(3);
}

std::u16string PtzRequest(int32_t subType, CKyVideoCtrl* control, const Json::Value& data) {
  if (!control || !control->m_ptzQueue) return MakeResultCode(3);
  return control->m_ptzQueue->PostCommand(data, subType);
}
