// The remote-playback dialog: so far a window made on request and full screen.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

#include "base/request.h"
#include "platform/win/cwnd.h"

class ControlHost;

class CPlayBackDlg : public CWnd {
 public:
  // MainType 62: creates the (hidden) window as a child of the control.
  std::u16string CreatePage(const ControlHost* control, const Json::Value& style);
  void StopAllPanes() {}
  bool IsFullScreen() const { return m_bFullScreen; }
  void SetFullScreen(bool on) { m_bFullScreen = on; }

 private:
  bool m_bFullScreen = false;
};

// MainType 75; every SubType answers "0" until playback is built.
std::u16string PlaybackRequest(CPlayBackDlg* dialog, const Request& request);
