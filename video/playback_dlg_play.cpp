// The playback dialog's play requests, pane by pane: start the channel the
// day search gave each pane, stop, play modes, the played time and seek;
// and the per-pane commands (snapshots, local recording, zoom, sound,
// volume, fisheye, aspect, title channel and time text).
#include <cstdio>
#include <ctime>

#include "base/device_connection_table.h"
#include "base/event_path.h"
#include "base/json_read.h"
#include "base/json_text.h"
#include "base/protocol.h"
#include "base/request_fields.h"
#include "video/dialog_helpers.h"
#include "video/pane_grid_helpers.h"
#include "video/playback_dlg.h"
#include "video/record_search.h"

namespace {

RecordDate ReadDate(const Json::Value& obj) {
  return RecordDate{static_cast<uint16_t>(JsonReadUInt(obj, "Year", 0)), ReadByte(obj, "Month"),
                    ReadByte(obj, "Day")};
}

RecordClock ReadClock(const Json::Value& obj) {
  return RecordClock{ReadByte(obj, "Hour"), ReadByte(obj, "Minute"), ReadByte(obj, "Second"), 0};
}

}  // namespace

std::u16string CPlayBackDlg::StartPlayback(const Json::Value& data) {
  if (PoolSize() == 0) return MakeResultCode(kReplyNoPanes);
  uint32_t deviceId = 0;
  if (!NeedUInt(data, "ID", &deviceId) || !NeedKey(data, "chnArr", FieldType::kArray)) {
    return MakeResultCode(kReplyInvalid);
  }
  // Pane i of the list plays channel i of the day search: a longer list
  // names panes that do not exist, and is refused before it is walked.
  if (!FitsPool(JsonArrayMember(data, "chnArr"))) return MakeResultCode(kReplyNoPanes);
  // A pane whose connection has ended is free, whoever ended it.
  StopEndedStreams();
  // One group at a time: a start while it exists changes nothing.
  if (m_groupInstance != 0) return MakeResultCode(kReplyOk);
  const bool synchronous = JsonReadBool(data, "synchronous", false);
  m_deviceId = static_cast<int32_t>(deviceId);
  m_synchronous = false;
  auto connection = GetDeviceConnectionTable().FindById(m_deviceId);
  const Json::Value& dateData = JsonMember(data, "date");
  const RecordDate date = ReadDate(dateData);
  const RecordClock clock = ReadClock(dateData);
  // Without a connection the panes answer 3 whatever the mask.
  const uint8_t uiType = connection ? connection->DeviceInfo().uiType : 0;
  const uint32_t mask =
      RecordTypeMask(uiType, JsonReadUInt(data, "mode", 0), JsonReadUInt(data, "rectype", 0));
  const bool fishEye = JsonReadUInt(data, "PlayType", 0) != 0;

  if (synchronous) {
    // The panes of a group are started by the group alone: without one
    // nothing would ever start them, so the start fails as a whole.
    m_groupInstance = VaVediCreatePlayInstance(VAVEDI_KIND_SYNC_GROUP);
    if (m_groupInstance == 0) return MakeResultCode(kReplyFailed);
    VaVediSetCallbackMessage(m_groupInstance, m_hWnd, WM_PLAY_NOTIFY, this);
    m_synchronous = true;
  }
  Json::Value results(Json::arrayValue);
  std::vector<size_t> started;
  for (const Json::Value& element : JsonArrayMember(data, "chnArr")) {
    uint32_t b = 0;
    if (!JsonToUInt(element, &b) || b >= PoolSize()) {
      results.append(ChannelCode(-1, kReplyNoPanes));
      continue;
    }
    // A pane the day search gave no channel has nothing to play.
    const int32_t channel = b < m_paneChannels.size() ? m_paneChannels[b] : -1;
    if (channel < 0) {
      results.append(ChannelCode(-1, kReplyFailed));
      continue;
    }
    CBasicVideoDlg& pane = *PaneAt(b);
    const size_t c = static_cast<size_t>(channel);
    pane.SetWireless(c < m_style.wireless.size() ? m_style.wireless[c] : 0);
    const bool wasPlaying = pane.HasStream();
    const int code =
        pane.StartRecordPlay(synchronous, m_deviceId, static_cast<uint8_t>(channel), mask,
                             static_cast<uint8_t>(m_streamType), fishEye, date, clock);
    if (code == 0 && !wasPlaying) started.push_back(b);
    if (synchronous && pane.PlayInstance() != 0)
      VaVediAddSyncPlayInstance(m_groupInstance, pane.PlayInstance());
    ApplyRatioType(static_cast<int32_t>(b), m_keepAspect);
    results.append(ChannelCode(channel, code));
  }
  if (synchronous && VaVediStartPlay(m_groupInstance) != VAVEDI_OK) {
    // Nothing plays: the panes started for the group are stopped again
    // and the page is told, instead of a success with panes that stay dark.
    for (size_t b : started) PaneAt(b)->StopRecordPlay();
    DestroyGroup();
    m_synchronous = false;
    return MakeResultCode(kReplyFailed);
  }
  return MakeResultJson(kReplyOk, results);
}

std::u16string CPlayBackDlg::StopPlayback(const Json::Value& data) {
  if (m_synchronous) {
    StopAllPanes();
    m_synchronous = false;
    return MakeResultCode(kReplyOk);
  }
  const Json::Value& panes = JsonArrayMember(data, "chnArr");
  if (!FitsPool(panes)) return MakeResultCode(kReplyNoPanes);
  Json::Value results(Json::arrayValue);
  for (const Json::Value& element : panes) {
    uint32_t a = 0;
    if (!JsonToUInt(element, &a) || a >= PoolSize()) {
      results.append(ChannelCode(element, kReplyFailed));
      continue;
    }
    results.append(ChannelCode(a, PaneAt(a)->StopRecordPlay()));
  }
  return MakeResultJson(kReplyOk, results);
}

void CPlayBackDlg::StopAllPanes() {
  DestroyGroup();
  for (auto& pane : Panes()) pane->StopRecordPlay();
}

void CPlayBackDlg::DestroyGroup() {
  if (m_groupInstance == 0) return;
  VaVediStopPlay(m_groupInstance);
  VaVediDestroyPlayInstance(m_groupInstance);
  m_groupInstance = 0;
}

void CPlayBackDlg::StopEndedStreams() {
  CPaneGrid::StopEndedStreams();
  bool groupPlays = false;
  for (auto& pane : Panes()) groupPlays = groupPlays || (pane->HasStream() && pane->InSyncGroup());
  // A group with no member left plays nothing: the next start makes a new one.
  if (m_groupInstance != 0 && !groupPlays) {
    DestroyGroup();
    m_synchronous = false;
  }
}

void CPlayBackDlg::OnConnectionEnded(int32_t deviceId) {
  StopEndedStreams();
  if (m_daySearch.deviceId == deviceId) EndDaySearch();
}

bool CPlayBackDlg::SetPlayModes(const Json::Value& data) {
  const Json::Value& panes = JsonArrayMember(data, "chnArr");
  const Json::Value& modes = JsonArrayMember(data, "modeArr");
  if (!FitsPool(panes)) return false;
  if (m_synchronous) {
    // A group plays at one mode, the first one given.
    if (m_groupInstance == 0) return true;
    uint32_t mode = 0;
    if (!modes.empty()) JsonToUInt(modes[0], &mode);
    for (const Json::Value& element : panes) {
      uint32_t b = 0;
      if (JsonToUInt(element, &b) && b < PoolSize())
        PaneAt(b)->SetPlayMode(static_cast<uint8_t>(mode));
    }
    VaVediSetPlayMode(m_groupInstance, static_cast<int>(mode), 0);
    return true;
  }
  for (Json::ArrayIndex i = 0; i < panes.size(); ++i) {
    uint32_t b = 0;
    if (!JsonToUInt(panes[i], &b) || b >= PoolSize()) continue;
    uint32_t mode = 0;
    if (i < modes.size()) JsonToUInt(modes[i], &mode);
    PaneAt(b)->SetPlayMode(static_cast<uint8_t>(mode));
  }
  return true;
}

std::u16string CPlayBackDlg::GetPlayedTime(uint32_t pane) {
  const CBasicVideoDlg* target = PaneAt(pane);
  const VaVediHandle instance =
      m_synchronous ? m_groupInstance : (target ? target->PlayInstance() : 0);
  if (instance == 0) return MakeResultCode(kReplyFailed);
  const uint64_t played = VaVediGetCurPlayedTime(instance);
  if (played == 0) return MakeResultCode(kReplyFailed);
  // To the nearest second, as the time of day it was recorded at.
  const std::time_t seconds = static_cast<std::time_t>((played + 500000u) / 1000000u);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  Json::Value inner(Json::objectValue);
  inner["Code"] = 0;
  inner["Data"]["chn"] = pane;
  inner["Data"]["date"]["hours"] = utc.tm_hour;
  inner["Data"]["date"]["minutes"] = utc.tm_min;
  inner["Data"]["date"]["seconds"] = utc.tm_sec;
  return MakeResultJson(kReplyOk, inner);
}

bool CPlayBackDlg::Seek(const Json::Value& data) {
  const RecordDate date = ReadDate(data);
  const RecordClock clock = ReadClock(data);
  if (m_synchronous) {
    // Every pane that plays moves; the group's clock waits for all of them
    // to have frames of the new time. "chn" is not read.
    for (auto& pane : Panes()) {
      if (pane->PlayInstance() != 0) pane->SeekRecordPlay(false, date, clock);
    }
    return true;
  }
  const std::optional<uint32_t> b = ReadPaneIndex(data, "chn");
  if (!b) return false;
  if (CBasicVideoDlg* pane = PaneAt(*b)) pane->SeekRecordPlay(false, date, clock);
  return true;
}

void CPlayBackDlg::OnPlayNotify(WPARAM notice) {
  // The group's end; a notice of a group that is gone finds none.
  if (notice != VAVEDI_NOTICE_PLAY_ENDED || !m_synchronous || m_groupInstance == 0) return;
  Json::Value event(Json::objectValue);
  event["MainType"] = kEventPlaybackPane;
  event["SubType"] = kPanePlayEnded;
  event["Data"]["Channel"] = -1;
  PostWebEventText(EventTarget(), JsonWriteW(event));
}

std::u16string CPlayBackDlg::SnapshotCmd(const Json::Value& data) {
  if (!NeedKey(data, "chArr", FieldType::kArray)) return MakeResultCode(kReplyInvalid);
  if (!FitsPool(JsonArrayMember(data, "chArr"))) return MakeResultCode(kReplyNoPanes);
  Json::Value results(Json::arrayValue);
  for (const Json::Value& element : JsonArrayMember(data, "chArr")) {
    uint32_t b = 0;
    const bool known = JsonToUInt(element, &b) && b < PoolSize();
    results.append(known ? PaneAt(b)->CapturePicture() : CodeOnly(kReplyFailed));
  }
  Json::Value reply(Json::objectValue);
  reply["Code"] = 0;
  reply["Data"] = results;
  reply["Path"] = FolderOfFirstSuccess(results);
  return JsonWriteW(reply);
}

std::u16string CPlayBackDlg::LocalRecordCmd(const Json::Value& data) {
  if (!NeedKey(data, "Record", FieldType::kTrueOrFalse) ||
      !NeedKey(data, "chArr", FieldType::kArray)) {
    return MakeResultCode(kReplyInvalid);
  }
  if (!FitsPool(JsonArrayMember(data, "chArr"))) return MakeResultCode(kReplyNoPanes);
  const bool record = JsonReadBool(data, "Record", false);
  Json::Value results(Json::arrayValue);
  for (const Json::Value& element : JsonArrayMember(data, "chArr")) {
    uint32_t b = 0;
    const bool known = JsonToUInt(element, &b) && b < PoolSize();
    if (record) {
      results.append(known ? PaneAt(b)->StartLocalRecord() : CodeOnly(kReplyFailed));
    } else {
      results.append(known ? PaneAt(b)->StopLocalRecord() : CodeOnly(kReplyInvalid));
    }
  }
  Json::Value reply(Json::objectValue);
  reply["Code"] = 0;
  reply["Data"] = results;
  if (!record) reply["Path"] = FolderOfFirstSuccess(results);
  return JsonWriteW(reply);
}

void CPlayBackDlg::ToggleZoomMode() {
  m_zoomMode = !m_zoomMode;
  for (auto& pane : Panes()) pane->ToggleZoomMode();
}

void CPlayBackDlg::SetSoundOpen(bool open) {
  for (auto& pane : Panes()) pane->SetSoundWanted(open);
}

void CPlayBackDlg::SetVolume(int32_t volume) {
  for (auto& pane : Panes()) pane->SetVolume(volume);
}

std::u16string CPlayBackDlg::SetFishEyeMode(const Json::Value& data) {
  const std::optional<uint32_t> index = ReadPaneIndex(data, "Channel");
  CBasicVideoDlg* pane = index ? PaneAt(*index) : nullptr;
  if (!pane) return MakeResultCode(kReplyFailed);
  return pane->SetFishEyeMode(static_cast<int32_t>(JsonReadUInt(data, "Mode", 0)));
}

std::u16string CPlayBackDlg::SetRatioTypeCmd(const Json::Value& data) {
  int32_t ratio = 0;
  if (!NeedKey(data, "ID", FieldType::kCount) || !NeedInt(data, "RatioType", &ratio)) {
    return MakeResultCode(kReplyInvalid);
  }
  ApplyRatioType(-1, static_cast<uint8_t>(ratio));
  return MakeResultCode(kReplyOk);
}

void CPlayBackDlg::ApplyRatioType(int32_t index, uint8_t value) {
  m_keepAspect = value;
  auto apply = [value](CBasicVideoDlg& pane) {
    pane.SetKeepAspect(value);
    if (pane.HasStream() && !pane.ZoomMode() && !pane.RectMode()) {
      VaVediRenderActualProportion(pane.PlayInstance(), value);
    }
  };
  if (index == -1) {
    for (auto& pane : Panes()) apply(*pane);
  } else if (index >= 0) {
    if (CBasicVideoDlg* pane = PaneAt(static_cast<size_t>(index))) apply(*pane);
  }
}

void CPlayBackDlg::RefreshPanes(const Json::Value& data) {
  const Json::Value& channels = JsonArrayMember(data, "chnArr");
  for (size_t i = 0; i < 4 && i < PoolSize(); ++i) {
    int32_t channel = 0;
    if (i < channels.size()) JsonToInt(channels[static_cast<Json::ArrayIndex>(i)], &channel);
    PaneAt(i)->SetRecordChannel(channel);
    PaneAt(i)->Invalidate();
  }
}

bool CPlayBackDlg::SetTimeText(const Json::Value& data) {
  const std::optional<uint32_t> b = ReadPaneIndex(data, "chn");
  if (!b) return false;
  CBasicVideoDlg* pane = PaneAt(*b);
  if (!pane) return true;
  const Json::Value& date = JsonMember(data, "date");
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", JsonReadInt(date, "Year", 0),
                JsonReadInt(date, "Month", 0), JsonReadInt(date, "Day", 0),
                JsonReadInt(date, "Hour", 0), JsonReadInt(date, "Minute", 0),
                JsonReadInt(date, "Second", 0));
  pane->SetTimeText(Utf8ToWString(text));
  return true;
}
