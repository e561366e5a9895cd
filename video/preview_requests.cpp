/*
 * Routes the page's live-preview requests to the control's grid and builds the text each request
 * answers. PreviewRequest switches on the SubType: some cases return the grid's own reply, simple
 * ones answer the OK code, and the rest break out of the switch so the request is marked done.
 * Unknown SubTypes and panes that do not exist are noted as refused. The entry points never touch
 * a null grid, and all but the channel OSD one catch every exception, log it and give their
 * default answer.
 */
#include "video/preview_requests.h"

#include "base/json_text.h"
#include "base/protocol.h"
#include "base/request_note.h"
#include "platform/sys/diag_log.h"
#include "video/preview_dlg.h"

std::u16string PreviewRequest(CPreViewDlg* grid, const Request& request) {
  const Json::Value& data = request.data;
  // The failed-code text is built once. It is the answer for a null grid, after the switch, and
  // after a caught exception.
  const std::u16string fallback = MakeResultCode(kReplyFailed);
  if (!grid) return fallback;  // released control
  try {
    // The SubTypes that break out of the switch did what was asked, and
    // still answer the default reply.
    switch (request.subType) {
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
        // A missing bOpen reads as false, so the sound is closed.
        grid->SetSoundOpen(JsonReadBool(data, "bOpen", false));
        return MakeResultCode(kReplyOk);
      case kPreviewZoomMode:
        grid->ToggleZoomMode();
        return MakeResultCode(kReplyOk);
      case kPreviewShowMode:
        return grid->SetShowModeCmd(data);
      case kPreviewGotoPage:
        // The page index is read unsigned and handed on as int32_t; a missing PageIndex goes to
        // page 0.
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
        // The cast keeps only the low byte of Channel, so Channel 258 makes pane 2 the linked
        // pane.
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
        // As the grid reads it: the low byte.
        if (const uint32_t pane = JsonReadUInt(data, "Channel", 0) & 0xFF;
            pane >= grid->PoolSize()) {
          const size_t panes = grid->PoolSize();
          NoteRequestRefused("pane " + std::to_string(pane) + " does not exist: " +
                             (panes == 0
                                  ? std::string("the live grid has no panes yet (MainType 62 "
                                                "SubType 69 makes them)")
                                  : "the live grid has panes 0 to " + std::to_string(panes - 1)));
          return fallback;
        }
        grid->SelectPane(JsonReadUInt(data, "Channel", 0));
        break;
      case kPreviewStreamMenu:
        // Done or refused, as the menu opened or not.
        grid->ShowStreamMenu(data);
        return fallback;
      default:
        NoteRequestRefused("MainType 5 has no SubType " + std::to_string(request.subType));
        return fallback;
    }
    // Only the cases that break reach this line; an exception from the grid skips it and is logged
    // instead.
    NoteRequestDone();
  } catch (...) {
    kyplat::LogCaught("preview-request");
    // Nothing the page sends may take the host down.
  }
  return fallback;
}

std::u16string PreviewBitrateOsdRequest(CPreViewDlg* grid, const Request& request) {
  // A released control and a grid whose window is not created yet are both ignored without an
  // answer.
  if (!grid || !grid->GetSafeHwnd()) return NoReply();
  try {
    grid->ShowBitrateOsd(request.data);
  } catch (...) {
    kyplat::LogCaught("preview-request");
  }
  return NoReply();
}

std::u16string PreviewResolutionOsdRequest(CPreViewDlg* grid, const Request& request) {
  if (!grid || !grid->GetSafeHwnd()) return NoReply();
  try {
    grid->ShowResolutionOsd(request.data);
  } catch (...) {
    kyplat::LogCaught("preview-request");
  }
  return NoReply();
}

std::u16string PreviewChannelOsdRequest(CPreViewDlg* grid, const Request& request) {
  // After MainType 4 there are no panes: answered as an empty pool.
  if (!grid) return MakeResultCode(kReplyFailed);
  // The grid's reply is returned as it is. Unlike the two OSD requests above, no window check is
  // made here.
  return grid->SetChannelOsd(request.subType, request.data);
}
