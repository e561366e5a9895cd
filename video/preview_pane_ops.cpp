#include "video/preview_pane_ops.h"

#include "control/json_text.h"

namespace preview_pane {

void ApplyLook(CBasicVideoDlg& pane, const PaneLook& look) {
  pane.m_borderColour = look.borderColour;
  pane.m_selectionColour = look.selectionColour;
  pane.RenderChildWnd().m_backgroundColour = look.borderColour;
  pane.m_borderWidth = look.borderWidth;
  pane.m_titleShown = look.titleShown ? 1 : 0;
  pane.m_titleColour = look.titleColour;
  pane.m_titleHeight = look.titleHeight;
  pane.m_titleText = look.titleText;
  pane.m_noVideoText = look.noVideoText;
  pane.m_zeroChannel = look.zeroChannel ? 1 : 0;
  pane.SetSecondLetterSet(look.secondLetterSet);
  pane.m_osdPosition = look.osdPosition;
}

void SetSelected(CBasicVideoDlg& pane, bool selected) {
  if (pane.m_selected != selected && pane.GetSafeHwnd()) pane.Invalidate();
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

void ShowLogo(CBasicVideoDlg& pane, bool shown, int pictureId) { pane.ShowLogo(shown, pictureId); }
void SetFullScreen(CBasicVideoDlg&, bool) {}

Json::Value CapturePicture(CBasicVideoDlg& pane) { return pane.CapturePicture(); }
Json::Value StartLocalRecord(CBasicVideoDlg& pane) { return pane.StartLocalRecord(); }
Json::Value StopLocalRecord(CBasicVideoDlg& pane) { return pane.StopLocalRecord(); }
void SetSplitting(CBasicVideoDlg& pane, bool splitting) { pane.m_splitting = splitting ? 1 : 0; }

bool SetOsdItem(CBasicVideoDlg& pane, int32_t kind, bool shown, uint8_t red, uint8_t green,
                uint8_t blue, bool picture) {
  pane.SetOsdItem(kind, shown, red, green, blue, picture);
  return true;
}
void InvalidateTitleBar(CBasicVideoDlg& pane) { pane.InvalidateTitleBar(); }
void SetBitRate(CBasicVideoDlg& pane, uint64_t bitsPerSecond) { pane.m_bitRate = bitsPerSecond; }
void SetPictureSize(CBasicVideoDlg& pane, int width, int height) {
  pane.m_pictureWidth = width;
  pane.m_pictureHeight = height;
}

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
