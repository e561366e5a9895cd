// MainType 75: the page's playback requests, routed by SubType.
#include "base/json_text.h"
#include "base/protocol.h"
#include "base/request_fields.h"
#include "base/request_note.h"
#include "platform/sys/diag_log.h"
#include "video/playback_dlg.h"

// A null value reads as pane 0. A present value must be an integer that fits uint32; otherwise the
// problem is noted and nullopt is returned. For example, 3 gives 3, while -1 or "3" give nullopt.
std::optional<uint32_t> ReadPaneIndex(const Json::Value& data, const char* key) {
  const Json::Value& value = JsonMember(data, key);
  if (value.isNull()) return 0u;
  uint32_t index = 0;
  // -1, "1" or 1.5 name no pane: never pane 0.
  if (!value.isIntegral() || !JsonToUInt(value, &index)) {
    NoteRequestField(FieldProblem(data, key, FieldType::kCount));
    return std::nullopt;
  }
  return index;
}

// Replies come in three styles: result strings built by the dialog itself, IntReply(-1) when a
// bool-returning command fails, and "0" for every case that breaks out of the switch. Unknown
// subtypes also fall through to "0".
std::u16string PlaybackRequest(CPlayBackDlg* dialog, const Request& request) {
  const Json::Value& data = request.data;
  // A null dialog is answered before any field of the request is read.
  if (!dialog) return MakeResultCode(kReplyNoPanes);  // released control
  try {
    switch (request.subType) {
      case kPlaybackSnapshot:
        return dialog->SnapshotCmd(data);
      case kPlaybackLocalRecord:
        return dialog->LocalRecordCmd(data);
      case kPlaybackSearchDay:
        return dialog->QueryDayRecords(data);
      case kPlaybackSearchMonth:
        return dialog->QueryMonthRecords(data);
      case kPlaybackSound:
        dialog->SetSoundOpen(JsonReadBool(data, "bOpen", false));
        // Sound answers with the kReplyOk result code, unlike the cases that break to "0".
        return MakeResultCode(kReplyOk);
      case kPlaybackZoomMode:
        dialog->ToggleZoomMode();
        break;
      case kPlaybackFullScreen:
        dialog->SetFullScreen(JsonReadBool(data, "FullScreen", false));
        break;
      case kPlaybackStart:
        return dialog->StartPlayback(data);
      case kPlaybackStop:
        return dialog->StopPlayback(data);
      case kPlaybackShowMode:
        return dialog->SetShowModeCmd(data);
      case kPlaybackRatioType:
        return dialog->SetRatioTypeCmd(data);
      case kPlaybackPlayModes:
        // A false return from the dialog becomes -1; success breaks to the plain "0" reply.
        if (!dialog->SetPlayModes(data)) return IntReply(-1);
        break;
      case kPlaybackGotoPage:
        // An absent "PageIndex" goes to page 0.
        dialog->GotoPage(static_cast<int32_t>(JsonReadUInt(data, "PageIndex", 0)));
        break;
      case kPlaybackPlayedTime: {
        const std::optional<uint32_t> pane = ReadPaneIndex(data, "Channel");
        if (!pane) return MakeResultCode(kReplyFailed);
        // For example, "Channel" 258 (0x102) asks for pane 2. A missing "Channel" asks for pane 0.
        return dialog->GetPlayedTime(*pane & 0xFF);  // its low byte names the pane
      }
      case kPlaybackSeek:
        if (!dialog->Seek(data)) return IntReply(-1);
        break;
      case kPlaybackQueueDownloads:
        dialog->AddDownloads(data);
        break;
      case kPlaybackStopDownloads:
        dialog->StopAllDownloads();
        break;
      case kPlaybackVolume:
        dialog->SetVolume(static_cast<int32_t>(JsonReadUInt(data, "Volume", 0)));
        break;
      case kPlaybackDoubleClickFullScreen:
        dialog->SetDoubleClickFullScreen(JsonReadBool(data, "bFullscreen", false));
        break;
      case kPlaybackFishEyeMode:
        return dialog->SetFishEyeMode(data);
      case kPlaybackRefreshPanes:
        dialog->RefreshPanes(data);
        break;
      case kPlaybackTimeText:
        if (!dialog->SetTimeText(data)) return IntReply(-1);
        break;
      case kPlaybackSelectPane: {
        const std::optional<uint32_t> pane = ReadPaneIndex(data, "Channel");
        // Here a bad index fails with -1 rather than a result code, and the full index goes to
        // SelectPane without the byte mask.
        if (!pane) return IntReply(-1);
        dialog->SelectPane(*pane);
        break;
      }
      default:
        break;
    }
  } catch (...) {
    // Any exception from a command is logged under this tag and becomes the failed result code.
    kyplat::LogCaught("playback-request");
    // Nothing the page sends may take the host down.
    return MakeResultCode(kReplyFailed);
  }
  // Reached by every case that breaks and by unknown subtypes.
  return u"0";
}
