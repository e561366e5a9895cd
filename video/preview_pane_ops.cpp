/*
 * Forwards the live grid's per-pane operations to a CBasicVideoDlg, so the grid never reaches into
 * the pane itself. Most functions pass their arguments straight to a method of the pane and return
 * its answer. The rest write pane fields directly, turning each bool into the 0 or 1 that the int
 * fields hold. No function keeps state of its own; each call acts only on the pane it is given.
 */
#include "video/preview_pane_ops.h"

#include "base/json_text.h"

namespace preview_pane {

// Copies each field of the look onto the pane. The second letter set is the one field that goes
// through a pane method instead of a plain field.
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

void SetSelected(CBasicVideoDlg& pane, bool selected) { pane.SetSelected(selected); }

void ShowLogo(CBasicVideoDlg& pane, bool shown, int pictureId) { pane.ShowLogo(shown, pictureId); }
// Only the flag is written here; this function does not move, resize or repaint any window.
void SetFullScreen(CBasicVideoDlg& pane, bool fullScreen) {
  pane.m_fullScreen = fullScreen ? 1 : 0;
}

Json::Value CapturePicture(CBasicVideoDlg& pane) { return pane.CapturePicture(); }
Json::Value StartLocalRecord(CBasicVideoDlg& pane) { return pane.StartLocalRecord(); }
Json::Value StopLocalRecord(CBasicVideoDlg& pane) { return pane.StopLocalRecord(); }
void SetSplitting(CBasicVideoDlg& pane, bool splitting) { pane.m_splitting = splitting ? 1 : 0; }

// The answer is true on every call, whatever the pane does with a kind it has no slot for.
bool SetOsdItem(CBasicVideoDlg& pane, int32_t kind, bool shown, uint8_t red, uint8_t green,
                uint8_t blue, bool picture) {
  pane.SetOsdItem(kind, shown, red, green, blue, picture);
  return true;
}
void InvalidateTitleBar(CBasicVideoDlg& pane) { pane.InvalidateTitleBar(); }
// Stored unchanged in bits per second; no scaling or rounding happens here.
void SetBitRate(CBasicVideoDlg& pane, uint64_t bitsPerSecond) { pane.m_bitRate = bitsPerSecond; }
void SetPictureSize(CBasicVideoDlg& pane, int width, int height) {
  pane.m_pictureWidth = width;
  pane.m_pictureHeight = height;
}

void ToggleZoomMode(CBasicVideoDlg& pane) { pane.ToggleZoomMode(); }
void SetRectMode(CBasicVideoDlg& pane, bool on) { pane.SetRectMode(on); }

void SetFishEyePositions(CBasicVideoDlg& pane, const Json::Value& request) {
  pane.SetFishEyePositions(request);
}
int FishEyePtz(CBasicVideoDlg& pane, uint32_t ptzType, uint32_t speed, uint32_t flag) {
  return pane.FishEyePtz(ptzType, speed, flag);
}
std::u16string SetFishEyeMode(CBasicVideoDlg& pane, int32_t mode) {
  return pane.SetFishEyeMode(mode);
}
std::u16string GetFishEyeSelect(CBasicVideoDlg& pane) { return pane.GetFishEyeSelect(); }
// The bool is written as 0 or 1 through the member's store().
void SetLinkMark(CBasicVideoDlg& pane, bool on) { pane.m_linkMark.store(on ? 1 : 0); }
int32_t GrabbedMark(const CBasicVideoDlg& pane) { return pane.m_grabbedMark; }
void ClearMarksActive(CBasicVideoDlg& pane) { pane.m_marksActive.store(0); }

void ShowContextMenu(CBasicVideoDlg& pane, const Json::Value& options) {
  pane.ShowContextMenu(options);
}

}  // namespace preview_pane
