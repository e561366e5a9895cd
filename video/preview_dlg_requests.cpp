// The grid's side of the page's live-preview requests.
#include <algorithm>
#include <limits>

#include "control/device_connection_table.h"
#include "control/globals.h"
#include "control/json_text.h"
#include "video/preview_dlg.h"
#include "video/preview_pane_ops.h"

namespace {

// An array element read by the unsigned rule of the request fields.
bool ElementUInt(const Json::Value& element, uint32_t* out) {
  Json::Value holder(Json::objectValue);
  holder["v"] = element;
  return JsonTryReadUInt(holder, "v", out);
}

const Json::Value& ArrayOf(const Json::Value& data, const char* key) {
  static const Json::Value empty(Json::arrayValue);
  const Json::Value& value = JsonMember(data, key);
  return value.isArray() ? value : empty;
}

// The folder of the first successful element's "Url", its separator kept;
// "" when none succeeded.
std::string FolderOfFirstSuccess(const Json::Value& results) {
  for (const Json::Value& item : results) {
    if (JsonReadInt(item, "Code", -1) != 0) continue;
    const std::string url = JsonReadString(item, "Url", "");
    const size_t cut = url.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : url.substr(0, cut + 1);
  }
  return {};
}

Json::Value ChannelCode(const Json::Value& channel, int code) {
  Json::Value item(Json::objectValue);
  item["Channel"] = channel;
  item["Code"] = code;
  return item;
}

Json::Value CodeOnly(int code) {
  Json::Value item(Json::objectValue);
  item["Code"] = code;
  return item;
}

}  // namespace

std::u16string CPreViewDlg::OpenPreview(const Json::Value& data) {
  if (m_panes.empty()) return MakeResultCode(2);
  uint32_t deviceId = 0;
  if (!JsonTryReadUInt(data, "ID", &deviceId) || !JsonIsPresent(data, "chnArr")) {
    return MakeResultCode(1);
  }
  // More channels than panes can only repeat or miss them: refused whole,
  // before any pane is touched, so a huge list cannot stall the page.
  const Json::Value& channels = ArrayOf(data, "chnArr");
  if (channels.size() > m_panes.size()) return MakeResultCode(1);
  const int playType = static_cast<int>(JsonReadUInt(data, "PlayType", 0));
  Json::Value results(Json::arrayValue);
  for (const Json::Value& element : channels) {
    uint32_t c = 0;
    // Channels the pool does not have are refused one by one.
    if (!ElementUInt(element, &c) || c >= m_panes.size()) {
      results.append(ChannelCode(element, 3));
      continue;
    }
    CBasicVideoDlg& pane = *m_panes[c];
    const int code = pane.StartPreview(static_cast<int32_t>(deviceId), playType);
    ApplyRatioType(pane, IsZeroChannelPane(c));
    results.append(ChannelCode(c, code));
  }
  return MakeResultJson(0, results);
}

std::u16string CPreViewDlg::ClosePreview(const Json::Value& data) {
  Json::Value results(Json::arrayValue);
  for (const Json::Value& element : ArrayOf(data, "chnArr")) {
    uint32_t c = 0;
    if (!ElementUInt(element, &c) || c >= m_panes.size()) {
      results.append(ChannelCode(element, 3));
      continue;
    }
    const int code = m_panes[c]->StopPreview();
    if (m_style.showLogo) preview_pane::ShowLogo(*m_panes[c], true, 0);
    results.append(ChannelCode(c, code));
  }
  return MakeResultJson(0, results);
}

std::u16string CPreViewDlg::SwitchStreamType(const Json::Value& data) {
  if (!JsonIsPresent(data, "ID")) return u"-1";
  const Json::Value& channels = ArrayOf(data, "chnArr");
  const Json::Value& types = ArrayOf(data, "StreamTypeArr");
  for (Json::ArrayIndex i = 0; i < channels.size(); ++i) {
    uint32_t c = 0;
    uint32_t type = 0;
    if (!ElementUInt(channels[i], &c) || c >= m_panes.size()) continue;
    if (i < types.size()) ElementUInt(types[i], &type);
    m_panes[c]->SetStreamType(type);
  }
  return u"0";
}

std::u16string CPreViewDlg::SnapshotCmd(const Json::Value& data) {
  if (!JsonIsPresent(data, "chArr")) return MakeResultCode(1);
  Json::Value results(Json::arrayValue);
  for (const Json::Value& element : ArrayOf(data, "chArr")) {
    uint32_t c = 0;
    if (!ElementUInt(element, &c) || c >= m_panes.size()) {
      results.append(CodeOnly(3));
      continue;
    }
    results.append(preview_pane::CapturePicture(*m_panes[c]));
  }
  Json::Value reply(Json::objectValue);
  reply["Code"] = 0;
  reply["Data"] = results;
  reply["Path"] = FolderOfFirstSuccess(results);
  return JsonWriteW(reply);
}

std::u16string CPreViewDlg::LocalRecordCmd(const Json::Value& data) {
  if (!JsonIsPresent(data, "Record") || !JsonIsPresent(data, "chArr")) return MakeResultCode(1);
  const bool record = JsonReadBool(data, "Record", false);
  Json::Value results(Json::arrayValue);
  for (const Json::Value& element : ArrayOf(data, "chArr")) {
    uint32_t c = 0;
    const bool known = ElementUInt(element, &c) && c < m_panes.size();
    if (record) {
      results.append(known ? preview_pane::StartLocalRecord(*m_panes[c]) : CodeOnly(3));
      // A split period of 0 would split all the time: no split then.
      if (g_switchTime > 0) {
        const uint64_t period = static_cast<uint64_t>(g_switchTime) * 60000u;
        SetTimer(kTimerRecordSplit,
                 static_cast<UINT>(std::min<uint64_t>(period, std::numeric_limits<UINT>::max())));
      }
    } else {
      KillTimer(kTimerRecordSplit);
      results.append(known ? preview_pane::StopLocalRecord(*m_panes[c]) : CodeOnly(1));
    }
  }
  Json::Value reply(Json::objectValue);
  reply["Code"] = 0;
  reply["Data"] = results;
  if (!record) reply["Path"] = FolderOfFirstSuccess(results);
  return JsonWriteW(reply);
}

void CPreViewDlg::ApplyRatioType(CBasicVideoDlg& pane, bool zeroChannelPane) {
  pane.m_keepAspect = zeroChannelPane ? 0 : m_keepAspect;
  if (pane.HasStream() && !m_zoomMode && !m_rectMode) {
    VaVediRenderActualProportion(pane.PlayInstance(), pane.m_keepAspect);
  }
}

std::u16string CPreViewDlg::SetRatioTypeCmd(const Json::Value& data) {
  int32_t ratio = 0;
  if (!JsonIsPresent(data, "ID") || !JsonTryReadInt(data, "RatioType", &ratio)) {
    return MakeResultCode(1);
  }
  m_keepAspect = static_cast<uint8_t>(ratio);
  for (size_t i = 0; i < m_style.videoNums && i < m_panes.size(); ++i) {
    ApplyRatioType(*m_panes[i], IsZeroChannelPane(i));
  }
  return MakeResultCode(0);
}

void CPreViewDlg::SetSoundOpen(bool open) {
  for (auto& pane : m_panes) {
    pane->m_soundWanted = open;
    const VaVediHandle instance = pane->PlayInstance();
    if (instance == 0 || !pane->m_selected) continue;
    if (open && !pane->m_soundOpen) {
      VaVediOpenSound(instance);
      pane->m_soundOpen = true;
    } else if (!open && pane->m_soundOpen) {
      VaVediCloseSound(instance);
      pane->m_soundOpen = false;
    }
  }
}

void CPreViewDlg::SetVolume(int32_t volume) {
  for (auto& pane : m_panes) {
    pane->m_volume = volume;
    if (pane->HasStream()) VaVediSetPlayVolume_s(pane->PlayInstance(), volume);
  }
}

void CPreViewDlg::ToggleZoomMode() {
  m_zoomMode = !m_zoomMode;
  for (size_t i = 0; i < m_style.videoNums && i < m_panes.size(); ++i) {
    preview_pane::ToggleZoomMode(*m_panes[i]);
  }
}

void CPreViewDlg::ToggleRectMode() {
  const bool wasOn = m_rectMode;
  m_rectMode = !m_rectMode;
  for (size_t i = 0; i < m_style.videoNums && i < m_panes.size(); ++i) {
    CBasicVideoDlg& pane = *m_panes[i];
    // Leaving rectangle mode restores the aspect; entering it stretches.
    if (pane.HasStream()) {
      VaVediRenderActualProportion(pane.PlayInstance(), wasOn ? pane.m_keepAspect : 0);
    }
    preview_pane::SetRectMode(pane, m_rectMode);
  }
}

void CPreViewDlg::SetFishEyePositions(const Json::Value& data) {
  CBasicVideoDlg* first = PaneAt(0);
  if (first && first->GetSafeHwnd() && first->HasStream()) {
    preview_pane::SetFishEyePositions(*first, data);
  }
}

void CPreViewDlg::SetLinkedPane(uint8_t channel) {
  CBasicVideoDlg* linked = PaneAt(channel);
  if (!linked || !linked->HasStream()) return;
  m_linkCountdown = 3;
  for (size_t i = 1; i < m_style.videoNums && i < m_panes.size(); ++i) {
    if (channel != 0) {
      preview_pane::SetLinkMark(*m_panes[i], i == channel);
    } else if (m_panes[i]->HasStream()) {
      preview_pane::SetLinkMark(*m_panes[i], true);
    }
  }
}

void CPreViewDlg::FishEyePtz(const Json::Value& data) {
  if (CBasicVideoDlg* pane = PaneAt(JsonReadUInt(data, "Channel", 0))) {
    preview_pane::FishEyePtz(*pane, JsonReadUInt(data, "PtzType", 0),
                             JsonReadUInt(data, "Speed", 0), JsonReadUInt(data, "Flag", 0));
  }
}

std::u16string CPreViewDlg::SetFishEyeMode(const Json::Value& data) {
  CBasicVideoDlg* pane = PaneAt(JsonReadUInt(data, "Channel", 0));
  if (!pane) return MakeResultCode(3);
  return preview_pane::SetFishEyeMode(*pane, static_cast<int32_t>(JsonReadUInt(data, "Mode", 0)));
}

std::u16string CPreViewDlg::GetFishEyeSelect(const Json::Value& data) {
  CBasicVideoDlg* pane = PaneAt(JsonReadUInt(data, "Channel", 0));
  if (!pane) return MakeResultCode(3);
  return preview_pane::GetFishEyeSelect(*pane);
}

void CPreViewDlg::SetCushionRange(const Json::Value& data) {
  const uint32_t deviceType = JsonReadUInt(data, "devType", 0);
  const int32_t delay = static_cast<int32_t>(JsonReadUInt(data, "DelayTime", 0));
  const size_t count = deviceType == 4 ? 1 : static_cast<size_t>(std::max(m_style.channelCount, 0));
  for (size_t i = 0; i < count && i < m_panes.size(); ++i) {
    CBasicVideoDlg& pane = *m_panes[i];
    if (pane.m_cushion == delay) continue;
    pane.m_cushion = delay;
    if (pane.HasStream()) VaVediSetCushionRange(pane.PlayInstance(), delay != 0 ? 1 : 0, delay);
  }
}

std::u16string CPreViewDlg::SetAutoConnect(const Json::Value& data) {
  if (m_panes.empty()) return MakeResultCode(2);
  if (!JsonIsPresent(data, "arrAutoConn")) return MakeResultCode(1);
  const Json::Value& flags = ArrayOf(data, "arrAutoConn");
  for (Json::ArrayIndex i = 0; i < flags.size(); ++i) {
    uint32_t value = 0;
    ElementUInt(flags[i], &value);
    // Entries beyond the channel count or the pool have nothing to change.
    if (i < m_style.autoConnect.size()) m_style.autoConnect[i] = static_cast<int32_t>(value);
    if (i < m_panes.size()) m_panes[i]->m_autoReconnect = static_cast<int32_t>(value);
  }
  return MakeResultCode(0);
}

void CPreViewDlg::SendPreviewModeCmd(const Json::Value& data) {
  auto connection =
      GetDeviceConnectionTable().FindById(static_cast<int32_t>(JsonReadUInt(data, "ID", 0)));
  if (!connection) return;
  uint8_t payload[32] = {};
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
  if (CBasicVideoDlg* pane = PaneAt(JsonReadUInt(data, "Channel", 0))) {
    preview_pane::ShowContextMenu(*pane, data);
  }
}

namespace {

// "chnArr" as pane indexes; pane 0 when the request has none.
std::vector<uint32_t> OsdChannels(const Json::Value& data) {
  if (!JsonMember(data, "chnArr").isArray()) return {0};
  std::vector<uint32_t> channels;
  for (const Json::Value& element : JsonMember(data, "chnArr")) {
    uint32_t c = 0;
    if (ElementUInt(element, &c)) channels.push_back(c);
  }
  return channels;
}

}  // namespace

int CPreViewDlg::ShowBitrateOsd(const Json::Value& data) {
  int32_t flag = 0;
  int32_t interval = 0;
  if (!JsonTryReadInt(data, "Flag", &flag) || !JsonTryReadInt(data, "Interval", &interval))
    return 3;
  const std::vector<uint32_t> channels = OsdChannels(data);
  if (flag != 0) {
    m_bitRateChannels.insert(channels.begin(), channels.end());
    if (!m_bitRateChannels.empty()) SetTimer(kTimerBitRate, static_cast<UINT>(interval));
  } else {
    for (uint32_t c : channels) {
      m_bitRateChannels.erase(c);
      if (CBasicVideoDlg* pane = PaneAt(c)) {
        preview_pane::InvalidateTitleBar(*pane);
        preview_pane::SetOsdItem(*pane, kOsdBitRate, false, 255, 255, 255, false);
      }
    }
    if (m_bitRateChannels.empty()) KillTimer(kTimerBitRate);
  }
  return 0;
}

int CPreViewDlg::ShowResolutionOsd(const Json::Value& data) {
  int32_t flag = 0;
  int32_t interval = 0;
  if (!JsonTryReadInt(data, "Flag", &flag) || !JsonTryReadInt(data, "Interval", &interval))
    return 3;
  m_resolutionDisplay = flag != 0;
  const std::vector<uint32_t> channels = OsdChannels(data);
  if (flag != 0) {
    m_resolutionChannels.insert(channels.begin(), channels.end());
    if (!m_resolutionChannels.empty()) SetTimer(kTimerResolution, static_cast<UINT>(interval));
  } else {
    for (uint32_t c : channels) m_resolutionChannels.erase(c);
    if (m_resolutionChannels.empty()) KillTimer(kTimerResolution);
  }
  return 0;
}

std::u16string CPreViewDlg::SetChannelOsd(int32_t osdKind, const Json::Value& data) {
  uint32_t channel = 0;
  uint32_t red = 0;
  uint32_t green = 0;
  uint32_t blue = 0;
  if (!JsonTryReadUInt(data, "Channel", &channel) || !JsonIsPresent(data, "bshow") ||
      !JsonTryReadUInt(data, "r", &red) || !JsonTryReadUInt(data, "g", &green) ||
      !JsonTryReadUInt(data, "b", &blue)) {
    return MakeResultCode(3);
  }
  CBasicVideoDlg* pane = PaneAt(channel);
  if (!pane || !pane->HasStream()) return MakeResultCode(3);
  const bool shown = preview_pane::SetOsdItem(
      *pane, osdKind, JsonReadBool(data, "bshow", false), static_cast<uint8_t>(red),
      static_cast<uint8_t>(green), static_cast<uint8_t>(blue), JsonReadBool(data, "blogo", false));
  return MakeResultCode(shown ? 0 : 3);
}
