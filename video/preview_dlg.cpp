#include "video/preview_dlg.h"

#include "control/json_text.h"
#include "control/ky_video_ctrl.h"

std::u16string CPreViewDlg::CreatePreview(CKyVideoCtrl* control, const Json::Value& style) {
  if (JsonIsPresent(style, "bTessera")) m_bTessera = JsonReadBool(style, "bTessera", false);
  if (!m_hWnd && control && control->GetSafeHwnd()) {
    RECT rc;
    ::GetClientRect(control->GetSafeHwnd(), &rc);
    CreateEx(0, WS_CHILD | WS_CLIPCHILDREN, rc, control->GetSafeHwnd());
  }
  return u"0";
}

std::u16string CPreViewDlg::SetChannelOsd(int32_t /*osdKind*/, const Json::Value& /*data*/) {
  return MakeResultCode(3);
}
