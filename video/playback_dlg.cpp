#include "video/playback_dlg.h"

#include "base/control_host.h"

std::u16string CPlayBackDlg::CreatePage(const ControlHost* control, const Json::Value& /*style*/) {
  const HWND parent = control ? control->ControlWindow() : nullptr;
  if (!m_hWnd && parent) {
    RECT rc;
    ::GetClientRect(parent, &rc);
    CreateEx(0, WS_CHILD | WS_CLIPCHILDREN, rc, parent);
  }
  return u"0";
}

std::u16string PlaybackRequest(CPlayBackDlg* /*dialog*/, const Request& /*request*/) {
  return u"0";
}
