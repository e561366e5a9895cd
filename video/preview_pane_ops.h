// Pane operations the live grid calls, each handed to the pane.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

#include "video/basic_video_dlg.h"

// What the grid hands every pane before its window is shown.
struct PaneLook {
  uint32_t borderColour = 0xFF000000;     // ARGB, also the render child's background
  uint32_t selectionColour = 0xFF000000;  // ARGB
  uint8_t borderWidth = 1;
  bool titleShown = false;
  uint32_t titleColour = 0;
  int32_t titleHeight = 0;
  std::u16string titleText;
  std::u16string noVideoText;
  bool zeroChannel = false;
  bool secondLetterSet = false;
  int32_t osdPosition = 0;
};

namespace preview_pane {

// Colours, border and title bar, before the pane's window is created.
void ApplyLook(CBasicVideoDlg& pane, const PaneLook& look);
// The selection flag and the sound that follows it.
void SetSelected(CBasicVideoDlg& pane, bool selected);
void ShowLogo(CBasicVideoDlg& pane, bool shown, int pictureId);
void SetFullScreen(CBasicVideoDlg& pane, bool fullScreen);

Json::Value CapturePicture(CBasicVideoDlg& pane);
Json::Value StartLocalRecord(CBasicVideoDlg& pane);
Json::Value StopLocalRecord(CBasicVideoDlg& pane);
void SetSplitting(CBasicVideoDlg& pane, bool splitting);

// True: the pane took the item (types without a slot are ignored by it).
bool SetOsdItem(CBasicVideoDlg& pane, int32_t kind, bool shown, uint8_t red, uint8_t green,
                uint8_t blue, bool picture);
void InvalidateTitleBar(CBasicVideoDlg& pane);
void SetBitRate(CBasicVideoDlg& pane, uint64_t bitsPerSecond);
void SetPictureSize(CBasicVideoDlg& pane, int width, int height);

// Zoom and rectangle modes.
void ToggleZoomMode(CBasicVideoDlg& pane);
void SetRectMode(CBasicVideoDlg& pane, bool on);

// Fisheye.
void SetFishEyePositions(CBasicVideoDlg& pane, const Json::Value& request);
int FishEyePtz(CBasicVideoDlg& pane, uint32_t ptzType, uint32_t speed, uint32_t flag);
std::u16string SetFishEyeMode(CBasicVideoDlg& pane, int32_t mode);
std::u16string GetFishEyeSelect(CBasicVideoDlg& pane);  // {"chSelect":n}
void SetLinkMark(CBasicVideoDlg& pane, bool on);
int32_t GrabbedMark(const CBasicVideoDlg& pane);  // -1: none
void ClearMarksActive(CBasicVideoDlg& pane);

// The stream menu.
void ShowContextMenu(CBasicVideoDlg& pane, const Json::Value& options);

}  // namespace preview_pane
