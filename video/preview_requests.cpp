#include "video/preview_requests.h"

#include "control/json_text.h"
#include "control/ky_video_ctrl.h"
#include "video/preview_dlg.h"

namespace {

CPreViewDlg* GridOf(CKyVideoCtrl* control) {
  return control ? control->m_previewDlg.get() : nullptr;
}

}  // namespace

std::u16string PreviewRequest(int32_t subType, const Json::Value& data, CKyVideoCtrl* control) {
  const std::u16string fallback = MakeResultCode(3);
  CPreViewDlg* grid = GridOf(control);
  if (!grid) return fallback;  // released control
  try {
    switch (subType) {
      case 6:
        return grid->OpenPreview(data);
      case 7:
        return grid->ClosePreview(data);
      case 8:
        return grid->SwitchStreamType(data);
      case 9:
        return grid->SnapshotCmd(data);
      case 10:
        return grid->LocalRecordCmd(data);
      case 11:
        return grid->SetRatioTypeCmd(data);
      case 17:
        grid->SetSoundOpen(JsonReadBool(data, "bOpen", false));
        return MakeResultCode(0);
      case 29:
        grid->ToggleZoomMode();
        return MakeResultCode(0);
      case 58:
        return grid->SetShowModeCmd(data);
      case 70:
        grid->GotoPage(static_cast<int32_t>(JsonReadUInt(data, "PageIndex", 0)));
        break;
      case 71:
        grid->SetFullScreen(JsonReadBool(data, "FullScreen", false));
        break;
      case 73:
        grid->ResetPaneOrder();
        break;
      case 74:
        return grid->GetPaneOrder();
      case 98:
        grid->SetVolume(static_cast<int32_t>(JsonReadUInt(data, "Volume", 0)));
        break;
      case 102:
        grid->SetDoubleClickFullScreen(JsonReadBool(data, "bFullscreen", false));
        break;
      case 103:  // accepted, no effect
        break;
      case 104:
        grid->SetFishEyePositions(data);
        grid->SetLinkedPane(static_cast<uint8_t>(JsonReadUInt(data, "Channel", 0)));
        break;
      case 110:
        grid->FishEyePtz(data);
        break;
      case 111:
        return grid->SetFishEyeMode(data);
      case 113:
        return grid->GetFishEyeSelect(data);
      case 114:
        grid->SetCushionRange(data);
        break;
      case 115:
        VaVediClearFlag(1);
        break;
      case 117:
        grid->ToggleRectMode();
        break;
      case 131:
        return grid->SetAutoConnect(data);
      case 336:
        grid->SendPreviewModeCmd(data);
        break;
      case 50000:
        grid->SelectPane(JsonReadUInt(data, "Channel", 0));
        break;
      case 50005:
        grid->ShowStreamMenu(data);
        break;
      default:
        break;
    }
  } catch (...) {
    // Nothing the page sends may take the host down.
  }
  return fallback;
}

void PreviewBitrateOsdRequest(const Json::Value& data, CKyVideoCtrl* control) {
  CPreViewDlg* grid = GridOf(control);
  if (!grid || !grid->GetSafeHwnd()) return;
  try {
    grid->ShowBitrateOsd(data);
  } catch (...) {
  }
}

void PreviewResolutionOsdRequest(CKyVideoCtrl* control, const Json::Value& data) {
  CPreViewDlg* grid = GridOf(control);
  if (!grid || !grid->GetSafeHwnd()) return;
  try {
    grid->ShowResolutionOsd(data);
  } catch (...) {
  }
}
