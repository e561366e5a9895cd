#include "video/playback_dlg.h"

#include "control/ky_video_ctrl.h"

std::u16string CPlayBackDlg::CreatePage(CKyVideoCtrl* control, const Json::Value& /*style*/) {
  if (!m_hWnd && control && control->GetSafeHwnd()) {
    RECT rc;
    ::GetClientRect(control->GetSafeHwnd(), &rc);
    CreateEx(0, WS_CHILD | WS_CLIPCHILDREN, rc, control->GetSafeHwnd());
  }
  return u"0";
}

std::u16string PlaybackRequest(int32_t /*subType*/, const Json::Value& /*data*/,
                               CKyVideoCtrl* /*control*/) {
  return u"0";
}
