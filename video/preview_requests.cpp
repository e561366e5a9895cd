#include "video/preview_requests.h"

#include "base/protocol.h"
#include "control/json_text.h"
#include "control/ky_video_ctrl.h"
#include "video/preview_dlg.h"

namespace {

CPreViewDlg* GridOf(CKyVideoCtrl* control) {
  return control ? control->m_previewDlg.get() : nullptr;
}

}  // namespace

std::u16string PreviewRequest(int32_t subType, const Json::Value& data, CKyVideoCtrl* control) {
  const std::u16string fallback = MakeResultCode(kReplyFailed);
  CPreViewDlg* grid = GridOf(control);
  if (!grid) return fallback;  // released control
  try {
    switch (subType) {
      case kPreviewOpen:
        return grid->OpenPreview(data);
      case kPreviewClose:
        return grid->ClosePreview(data);
      case kPreviewStreamType:
        return grid->SwitchStreamType(data);
      case kPreviewSnapshot:
        return grid->SnapshotCmd(data);
      case kPreviewLocalRecord:
        return grid->LocalRecordCmd(data);
      case kPreviewRatioType:
        return grid->SetRatioTypeCmd(data);
      case kPreviewSound:
        grid->SetSoundOpen(JsonReadBool(data, "bOpen", false));
        return MakeResultCode(kReplyOk);
      case kPreviewZoomMode:
        grid->ToggleZoomMode();
        return MakeResultCode(kReplyOk);
      case kPreviewShowMode:
        return grid->SetShowModeCmd(data);
      case kPreviewGotoPage:
        grid->GotoPage(static_cast<int32_t>(JsonReadUInt(data, "PageIndex", 0)));
        break;
      case kPreviewFullScreen:
        grid->SetFullScreen(JsonReadBool(data, "FullScreen", false));
        break;
      case kPreviewResetOrder:
        grid->ResetPaneOrder();
        break;
      case kPreviewGetOrder:
        return grid->GetPaneOrder();
      case kPreviewVolume:
        grid->SetVolume(static_cast<int32_t>(JsonReadUInt(data, "Volume", 0)));
        break;
      case kPreviewDoubleClickFullScreen:
        grid->SetDoubleClickFullScreen(JsonReadBool(data, "bFullscreen", false));
        break;
      case kPreviewIgnored:  // accepted, no effect
        break;
      case kPreviewFishEyePositions:
        grid->SetFishEyePositions(data);
        grid->SetLinkedPane(static_cast<uint8_t>(JsonReadUInt(data, "Channel", 0)));
        break;
      case kPreviewFishEyePtz:
        grid->FishEyePtz(data);
        break;
      case kPreviewFishEyeMode:
        return grid->SetFishEyeMode(data);
      case kPreviewFishEyeSelect:
        return grid->GetFishEyeSelect(data);
      case kPreviewCushionRange:
        grid->SetCushionRange(data);
        break;
      case kPreviewClearFlag:
        VaVediClearFlag(1);
        break;
      case kPreviewRectMode:
        grid->ToggleRectMode();
        break;
      case kPreviewAutoConnect:
        return grid->SetAutoConnect(data);
      case kPreviewModeCommand:
        grid->SendPreviewModeCmd(data);
        break;
      case kPreviewSelectPane:
        grid->SelectPane(JsonReadUInt(data, "Channel", 0));
        break;
      case kPreviewStreamMenu:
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
