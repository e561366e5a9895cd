// The grid's side of the page's live-preview requests.
#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "base/device_connection_table.h"
#include "base/globals.h"
#include "base/json_read.h"
#include "base/json_text.h"
#include "base/protocol.h"
#include "base/request_fields.h"
#include "base/request_note.h"
#include "video/dialog_helpers.h"
#include "video/pane_grid_helpers.h"
#include "video/preview_dlg.h"

// Needs a non-empty pool, a uint "ID" and an array "chnArr" that FitsPool accepts. Each entry then
// gets its own code, and the overall reply is kReplyOk even when single entries fail. For example,
// with a pool of 16, chnArr [0, 99] gives pane 0's start code followed by kReplyFailed for 99.
std::u16string CPreViewDlg::OpenPreview(const Json::Value& data) {
  if (PoolSize() == 0) return MakeResultCode(kReplyNoPanes);
  uint32_t deviceId = 0;
  if (!NeedUInt(data, "ID", &deviceId) || !NeedKey(data, "chnArr", FieldType::kArray)) {
    return MakeResultCode(kReplyInvalid);
  }
  const Json::Value& channels = JsonArrayMember(data, "chnArr");
  if (!FitsPool(channels)) return MakeResultCode(kReplyInvalid);
  const int playType = static_cast<int>(JsonReadUInt(data, "PlayType", 0));
  // A pane whose connection has ended is free, whoever ended it.
  StopEndedStreams();
  Json::Value results(Json::arrayValue);
  for (const Json::Value& element : channels) {
    uint32_t c = 0;
    // Channels the pool does not have are refused one by one.
    if (!JsonToUInt(element, &c) || c >= PoolSize()) {
      results.append(ChannelCode(element, kReplyFailed));
      continue;
    }
    CBasicVideoDlg& pane = *PaneAt(c);
    const int code = pane.StartPreview(static_cast<int32_t>(deviceId), playType);
    // The aspect rule is applied after the start, so the new stream is rendered with it. The
    // zero-channel pane always gets 0.
    ApplyRatioType(pane, IsZeroChannelPane(c));
    results.append(ChannelCode(c, code));
  }
  return MakeResultJson(kReplyOk, results);
}

std::u16string CPreViewDlg::ClosePreview(const Json::Value& data) {
  // Unlike OpenPreview, neither the pool nor "ID" is checked first. Unknown channels are refused
  // one by one.
  const Json::Value& channels = JsonArrayMember(data, "chnArr");
  if (!FitsPool(channels)) return MakeResultCode(kReplyInvalid);
  Json::Value results(Json::arrayValue);
  for (const Json::Value& element : channels) {
    uint32_t c = 0;
    if (!JsonToUInt(element, &c) || c >= PoolSize()) {
      results.append(ChannelCode(element, kReplyFailed));
      continue;
    }
    const int code = PaneAt(c)->StopPreview();
    // A stopped pane shows the logo again when the style asks for logos.
    if (m_style.showLogo) PaneAt(c)->ShowLogo(true, 0);
    results.append(ChannelCode(c, code));
  }
  return MakeResultJson(kReplyOk, results);
}

std::u16string CPreViewDlg::SwitchStreamType(const Json::Value& data) {
  // Replies here are the bare strings "-1" and "0", not result codes. "ID" must be present but is
  // not otherwise used.
  if (!NeedKey(data, "ID", FieldType::kCount)) return u"-1";
  const Json::Value& channels = JsonArrayMember(data, "chnArr");
  if (!FitsPool(channels)) return u"-1";
  const Json::Value& types = JsonArrayMember(data, "StreamTypeArr");
  for (Json::ArrayIndex i = 0; i < channels.size(); ++i) {
    uint32_t c = 0;
    uint32_t type = 0;
    // Unknown channels are skipped silently and produce no per-channel result.
    if (!JsonToUInt(channels[i], &c) || c >= PoolSize()) continue;
    // The type starts at 0 for each entry. If "StreamTypeArr" is shorter, the remaining channels
    // get type 0. For example, chnArr [1,2] with StreamTypeArr [1] sets pane 1 to type 1 and pane
    // 2 to type 0.
    if (i < types.size()) JsonToUInt(types[i], &type);
    PaneAt(c)->SetStreamType(type);
  }
  return u"0";
}

std::u16string CPreViewDlg::SnapshotCmd(const Json::Value& data) {
  const Json::Value& channels = JsonArrayMember(data, "chArr");
  if (!NeedKey(data, "chArr", FieldType::kArray) || !FitsPool(channels))
    return MakeResultCode(kReplyInvalid);
  Json::Value results(Json::arrayValue);
  for (const Json::Value& element : channels) {
    uint32_t c = 0;
    if (!JsonToUInt(element, &c) || c >= PoolSize()) {
      // Failed entries carry no channel number, so results line up with "chArr" by position only.
      results.append(CodeOnly(kReplyFailed));
      continue;
    }
    results.append(PaneAt(c)->CapturePicture());
  }
  Json::Value reply(Json::objectValue);
  reply["Code"] = 0;
  reply["Data"] = results;
  // "Path" is taken from the first entry that succeeded in the results.
  reply["Path"] = FolderOfFirstSuccess(results);
  return JsonWriteW(reply);
}

std::u16string CPreViewDlg::LocalRecordCmd(const Json::Value& data) {
  const Json::Value& channels = JsonArrayMember(data, "chArr");
  if (!NeedKey(data, "Record", FieldType::kTrueOrFalse) ||
      !NeedKey(data, "chArr", FieldType::kArray) || !FitsPool(channels))
    return MakeResultCode(kReplyInvalid);
  const bool record = JsonReadBool(data, "Record", false);
  Json::Value results(Json::arrayValue);
  for (const Json::Value& element : channels) {
    uint32_t c = 0;
    const bool known = JsonToUInt(element, &c) && c < PoolSize();
    // In both branches, an unknown channel still adds a result entry, keeping results aligned with
    // "chArr".
    if (record) {
      results.append(known ? PaneAt(c)->StartLocalRecord() : CodeOnly(kReplyFailed));
      // A split period of 0 would split all the time: no split then.
      if (g_switchTime > 0) {
        // g_switchTime counts minutes. For example, 5 gives 300000 ms. The timer is set again for
        // each channel in the list, and the period is clamped to the largest UINT.
        const uint64_t period = static_cast<uint64_t>(g_switchTime) * 60000u;
        SetTimer(kTimerRecordSplit,
                 static_cast<UINT>(std::min<uint64_t>(period, std::numeric_limits<UINT>::max())));
      }
    } else {
      // Any stop request kills the split timer, even one for a single channel.
      KillTimer(kTimerRecordSplit);
      // An unknown channel yields kReplyInvalid on stop, but kReplyFailed on start.
      results.append(known ? PaneAt(c)->StopLocalRecord() : CodeOnly(kReplyInvalid));
    }
  }
  Json::Value reply(Json::objectValue);
  reply["Code"] = 0;
  reply["Data"] = results;
  // "Path" is sent only when recording stops.
  if (!record) reply["Path"] = FolderOfFirstSuccess(results);
  return JsonWriteW(reply);
}

void CPreViewDlg::ApplyRatioType(CBasicVideoDlg& pane, bool zeroChannelPane) {
  pane.SetKeepAspect(zeroChannelPane ? 0 : m_keepAspect);
  // The renderer is told only when a stream exists and neither zoom nor rectangle mode is on,
  // since ToggleRectMode sets the proportion itself.
  if (pane.HasStream() && !m_zoomMode && !m_rectMode) {
    VaVediRenderActualProportion(pane.PlayInstance(), pane.KeepAspect());
  }
}

std::u16string CPreViewDlg::SetRatioTypeCmd(const Json::Value& data) {
  int32_t ratio = 0;
  if (!NeedKey(data, "ID", FieldType::kCount) || !NeedInt(data, "RatioType", &ratio)) {
    return MakeResultCode(kReplyInvalid);
  }
  // Only the low byte of "RatioType" is kept; for example, 257 becomes 1. "ID" must be present but
  // is not otherwise used.
  m_keepAspect = static_cast<uint8_t>(ratio);
  for (size_t i = 0; i < m_style.videoNums && i < PoolSize(); ++i) {
    ApplyRatioType(*PaneAt(i), IsZeroChannelPane(i));
  }
  return MakeResultCode(kReplyOk);
}

void CPreViewDlg::SetSoundOpen(bool open) {
  // Sound and volume reach every pane in Panes(). The zoom, rectangle and ratio commands reach
  // only the first videoNums panes.
  for (auto& pane : Panes()) pane->SetSoundWanted(open);
}

void CPreViewDlg::SetVolume(int32_t volume) {
  for (auto& pane : Panes()) pane->SetVolume(volume);
}

void CPreViewDlg::ToggleZoomMode() {
  m_zoomMode = !m_zoomMode;
  for (size_t i = 0; i < m_style.videoNums && i < PoolSize(); ++i) PaneAt(i)->ToggleZoomMode();
}

void CPreViewDlg::ToggleRectMode() {
  const bool wasOn = m_rectMode;
  m_rectMode = !m_rectMode;
  for (size_t i = 0; i < m_style.videoNums && i < PoolSize(); ++i) {
    CBasicVideoDlg& pane = *PaneAt(i);
    // Leaving rectangle mode restores the aspect; entering it stretches.
    if (pane.HasStream()) {
      // The state before the toggle decides the proportion: leaving the mode restores each pane's
      // KeepAspect, while entering it passes 0.
      VaVediRenderActualProportion(pane.PlayInstance(), wasOn ? pane.KeepAspect() : 0);
    }
    pane.SetRectMode(m_rectMode);
  }
}

void CPreViewDlg::SetFishEyePositions(const Json::Value& data) {
  // Fisheye positions go only to pane 0, and only once it has a window and a stream.
  CBasicVideoDlg* first = PaneAt(0);
  if (first && first->GetSafeHwnd() && first->HasStream()) {
    first->SetFishEyePositions(data);
  }
}

void CPreViewDlg::SetLinkedPane(uint8_t channel) {
  CBasicVideoDlg* linked = PaneAt(channel);
  if (!linked || !linked->HasStream()) return;
  // Three ticks of the one-second fisheye timer. OnFishEyeLinkTimer resets the count to 3 while
  // pane 0 holds a mark, and clears the marks when it reaches 0.
  m_linkCountdown = 3;
  for (size_t i = 1; i < m_style.videoNums && i < PoolSize(); ++i) {
    CBasicVideoDlg& pane = *PaneAt(i);
    // Channel 0 marks every streaming pane from 1 up. Any other channel marks only its own pane
    // and clears the rest. Pane 0 itself is never marked.
    if (channel != 0) {
      pane.SetLinkMark(i == channel);
    } else if (pane.HasStream()) {
      pane.SetLinkMark(true);
    }
  }
}

void CPreViewDlg::FishEyePtz(const Json::Value& data) {
  if (CBasicVideoDlg* pane = PaneAt(JsonReadUInt(data, "Channel", 0))) {
    pane->FishEyePtz(JsonReadUInt(data, "PtzType", 0), JsonReadUInt(data, "Speed", 0),
                     JsonReadUInt(data, "Flag", 0));
  }
}

std::u16string CPreViewDlg::SetFishEyeMode(const Json::Value& data) {
  // A missing "Channel" selects pane 0. A channel the pool lacks fails with kReplyFailed.
  CBasicVideoDlg* pane = PaneAt(JsonReadUInt(data, "Channel", 0));
  if (!pane) return MakeResultCode(kReplyFailed);
  return pane->SetFishEyeMode(static_cast<int32_t>(JsonReadUInt(data, "Mode", 0)));
}

std::u16string CPreViewDlg::GetFishEyeSelect(const Json::Value& data) {
  CBasicVideoDlg* pane = PaneAt(JsonReadUInt(data, "Channel", 0));
  if (!pane) return MakeResultCode(kReplyFailed);
  return pane->GetFishEyeSelect();
}

void CPreViewDlg::SetCushionRange(const Json::Value& data) {
  const uint32_t deviceType = JsonReadUInt(data, "devType", 0);
  const int32_t delay = static_cast<int32_t>(JsonReadUInt(data, "DelayTime", 0));
  // devType 4 limits the cushion to the first pane. Otherwise channelCount is used, with a
  // negative count treated as 0, and the pool size caps either value.
  const size_t count = deviceType == 4 ? 1 : static_cast<size_t>(std::max(m_style.channelCount, 0));
  for (size_t i = 0; i < count && i < PoolSize(); ++i) PaneAt(i)->SetCushion(delay);
}

std::u16string CPreViewDlg::SetAutoConnect(const Json::Value& data) {
  if (PoolSize() == 0) return MakeResultCode(kReplyNoPanes);
  if (!NeedKey(data, "arrAutoConn", FieldType::kArray)) return MakeResultCode(kReplyInvalid);
  const Json::Value& flags = JsonArrayMember(data, "arrAutoConn");
  // Entries beyond the channel count and the pool have nothing to change.
  const size_t used =
      std::min<size_t>(flags.size(), std::max(m_style.autoConnect.size(), PoolSize()));
  for (Json::ArrayIndex i = 0; i < used; ++i) {
    // The value starts at 0 for each entry, so an entry that does not read as a uint is stored as
    // 0.
    uint32_t value = 0;
    JsonToUInt(flags[i], &value);
    if (i < m_style.autoConnect.size()) m_style.autoConnect[i] = static_cast<int32_t>(value);
    if (i < PoolSize()) PaneAt(i)->SetAutoReconnect(static_cast<int32_t>(value));
  }
  return MakeResultCode(kReplyOk);
}

void CPreViewDlg::SendPreviewModeCmd(const Json::Value& data) {
  auto connection =
      GetDeviceConnectionTable().FindById(static_cast<int32_t>(JsonReadUInt(data, "ID", 0)));
  // An unknown device ID does nothing and sends no reply.
  if (!connection) return;
  uint8_t payload[32] = {};
  // The 32-byte payload stores its own size in byte 0. The three request fields are each cut to 8
  // bits, and every other byte stays zero.
  payload[0] = 32;
  payload[4] = static_cast<uint8_t>(JsonReadUInt(data, "ReqType", 0));
  payload[5] = static_cast<uint8_t>(JsonReadUInt(data, "PreviewMode", 0));
  payload[6] = static_cast<uint8_t>(JsonReadUInt(data, "EncodeCh", 0));
  DaDedSimpleCmdRequest command{};
  command.mainCmd = 336;
  command.subCmd = 0;
  command.payload = payload;
  command.payloadLength = sizeof payload;
  DaDedSimpleCmd(connection->LoginHandle(), &command);
}

void CPreViewDlg::ShowStreamMenu(const Json::Value& data) {
  // Only in answer to a person's right click on that pane: a menu takes the
  // display's mouse while it is open, which no page may do on its own.
  CBasicVideoDlg* pane = PaneAt(JsonReadUInt(data, "Channel", 0));
  if (!pane) {
    // Refusals and successes are only noted; the method returns nothing to the caller.
    NoteRequestRefused("no such pane");
  } else if (!pane->TakeMenuClick()) {
    NoteRequestRefused(
        "the menu opens only in answer to a person's right click on that pane (within a second, "
        "nothing else pressed there since; one click, one menu)");
  } else {
    pane->ShowContextMenu(data);
    NoteRequestDone();
  }
}

namespace {

// "chnArr" as pane indexes; pane 0 when the request has none. A list
// longer than the pool is refused before it is walked.
std::optional<std::vector<uint32_t>> OsdChannels(const Json::Value& data, size_t poolSize) {
  // A non-array "chnArr" means pane 0 alone. Entries that do not read as uints are dropped, while
  // out-of-range numbers are kept. For example, with a pool of 16, [1,"x",40] gives {1,40}.
  const Json::Value& list = JsonMember(data, "chnArr");
  if (!list.isArray()) return std::vector<uint32_t>{0};
  if (list.size() > poolSize) return std::nullopt;
  std::vector<uint32_t> channels;
  for (const Json::Value& element : list) {
    uint32_t c = 0;
    if (JsonToUInt(element, &c)) channels.push_back(c);
  }
  return channels;
}

}  // namespace

int CPreViewDlg::ShowBitrateOsd(const Json::Value& data) {
  int32_t flag = 0;
  int32_t interval = 0;
  // Both "Flag" and "Interval" are required before any state changes.
  if (!NeedInt(data, "Flag", &flag) || !NeedInt(data, "Interval", &interval)) return kReplyFailed;
  const std::optional<std::vector<uint32_t>> list = OsdChannels(data, PoolSize());
  if (!list) return kReplyFailed;
  const std::vector<uint32_t>& channels = *list;
  if (flag != 0) {
    m_bitRateChannels.insert(channels.begin(), channels.end());
    // Each "on" request restarts the timer with the new interval, which then applies to every
    // listed channel.
    if (!m_bitRateChannels.empty()) SetTimer(kTimerBitRate, static_cast<UINT>(interval));
  } else {
    // Turning the bit rate off clears that pane's bit-rate text at once. The resolution "off"
    // branch below leaves the panes alone.
    for (uint32_t c : channels) {
      m_bitRateChannels.erase(c);
      if (CBasicVideoDlg* pane = PaneAt(c)) {
        pane->InvalidateTitleBar();
        pane->SetOsdItem(kOsdBitRate, false, 255, 255, 255, false);
      }
    }
    // The timer keeps running while any channel remains in the set.
    if (m_bitRateChannels.empty()) KillTimer(kTimerBitRate);
  }
  return kReplyOk;
}

int CPreViewDlg::ShowResolutionOsd(const Json::Value& data) {
  int32_t flag = 0;
  int32_t interval = 0;
  if (!NeedInt(data, "Flag", &flag) || !NeedInt(data, "Interval", &interval)) return kReplyFailed;
  const std::optional<std::vector<uint32_t>> list = OsdChannels(data, PoolSize());
  if (!list) return kReplyFailed;
  const std::vector<uint32_t>& channels = *list;
  // This display switch is shared by all channels. An "off" for one channel stops the timer from
  // showing the resolution text on every channel still in the set, although their sizes are still
  // read.
  m_resolutionDisplay = flag != 0;
  if (flag != 0) {
    m_resolutionChannels.insert(channels.begin(), channels.end());
    if (!m_resolutionChannels.empty()) SetTimer(kTimerResolution, static_cast<UINT>(interval));
  } else {
    for (uint32_t c : channels) m_resolutionChannels.erase(c);
    if (m_resolutionChannels.empty()) KillTimer(kTimerResolution);
  }
  return kReplyOk;
}

std::u16string CPreViewDlg::SetChannelOsd(int32_t osdKind, const Json::Value& data) {
  uint32_t channel = 0;
  uint32_t red = 0;
  uint32_t green = 0;
  uint32_t blue = 0;
  // All five fields are required. "blogo" is optional and defaults to false.
  if (!NeedUInt(data, "Channel", &channel) || !NeedKey(data, "bshow", FieldType::kTrueOrFalse) ||
      !NeedUInt(data, "r", &red) || !NeedUInt(data, "g", &green) || !NeedUInt(data, "b", &blue)) {
    return MakeResultCode(kReplyFailed);
  }
  CBasicVideoDlg* pane = PaneAt(channel);
  // The pane must have a stream. Each colour is cut to 8 bits, so 256 becomes 0.
  if (!pane || !pane->HasStream()) return MakeResultCode(kReplyFailed);
  pane->SetOsdItem(osdKind, JsonReadBool(data, "bshow", false), static_cast<uint8_t>(red),
                   static_cast<uint8_t>(green), static_cast<uint8_t>(blue),
                   JsonReadBool(data, "blogo", false));
  return MakeResultCode(kReplyOk);
}
