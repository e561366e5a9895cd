// The live-preview grid. Only what the control needs so far: a window made
// on request, the "bTessera" flag of its style, full screen and stopping.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

#include "platform/win/cwnd.h"

class CKyVideoCtrl;

class CPreViewDlg : public CWnd {
 public:
  // MainType 62: creates the (hidden) window as a child of the control,
  // covering its client area, and takes the style. Answers "0".
  std::u16string CreatePreview(CKyVideoCtrl* control, const Json::Value& style);
  void StopAllPanes() {}
  bool IsFullScreen() const { return m_bFullScreen; }
  void SetFullScreen(bool on) { m_bFullScreen = on; }
  bool IsTessera() const { return m_bTessera; }
  // MainType 610. Without panes every request is refused.
  std::u16string SetChannelOsd(int32_t osdKind, const Json::Value& data);

 private:
  bool m_bTessera = false;
  bool m_bFullScreen = false;
};
