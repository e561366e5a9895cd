#include "video/preview_pane_ops.h"

#include "control/json_text.h"

namespace preview_pane {

namespace {
Json::Value CodeOnly(int code) {
  Json::Value reply(Json::objectValue);
  reply["Code"] = code;
  return reply;
}
}  // namespace

void ApplyLook(CBasicVideoDlg&, const PaneLook&) {}

void SetSelected(CBasicVideoDlg& pane, bool selected) {
  pane.m_selected = selected;
  const VaVediHandle instance = pane.PlayInstance();
  if (instance == 0) return;
  if (selected && pane.m_soundWanted) {
    if (!pane.m_soundOpen) {
      pane.m_soundOpen = true;
      VaVediOpenSound(instance);
    }
  } else if (pane.m_soundOpen) {
    pane.m_soundOpen = false;
    VaVediCloseSound(instance);
  }
}

void ShowLogo(CBasicVideoDlg&, bool, int) {}
void SetFullScreen(CBasicVideoDlg&, bool) {}

Json::Value CapturePicture(CBasicVideoDlg& pane) { return CodeOnly(pane.HasStream() ? 3 : 1); }
Json::Value StartLocalRecord(CBasicVideoDlg&) { return CodeOnly(3); }
Json::Value StopLocalRecord(CBasicVideoDlg&) { return CodeOnly(1); }
void SetSplitting(CBasicVideoDlg&, bool) {}

bool SetOsdItem(CBasicVideoDlg&, int32_t, bool, uint8_t, uint8_t, uint8_t, bool) { return false; }
void InvalidateTitleBar(CBasicVideoDlg&) {}
void SetBitRate(CBasicVideoDlg&, uint64_t) {}
void SetPictureSize(CBasicVideoDlg&, int, int) {}

void ToggleZoomMode(CBasicVideoDlg&) {}
void SetRectMode(CBasicVideoDlg&, bool) {}

void SetFishEyePositions(CBasicVideoDlg&, const Json::Value&) {}
int FishEyePtz(CBasicVideoDlg&, uint32_t, uint32_t, uint32_t) { return 0; }
std::u16string SetFishEyeMode(CBasicVideoDlg&, int32_t) { return MakeResultCode(3); }
std::u16string GetFishEyeSelect(CBasicVideoDlg&) { return MakeResultCode(3); }
void SetLinkMark(CBasicVideoDlg&, bool) {}
int32_t GrabbedMark(const CBasicVideoDlg&) { return -1; }
void ClearMarksActive(CBasicVideoDlg&) {}

void ShowContextMenu(CBasicVideoDlg&, const Json::Value&) {}

}  // namespace preview_pane
