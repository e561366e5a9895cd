// The remote-playback dialog: a child window of the control that holds a
// fixed pool of playback panes on the shared pane grid, searches a device's
// recordings by month and by day, plays recorded channels pane by pane with
// seek and speed, and serves the page's MainType 75 requests.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/request.h"
#include "platform/daded/DaDed.h"
#include "platform/vavedi/VaVedi.h"
#include "video/basic_video_dlg.h"
#include "video/pane_grid.h"
#include "video/pane_grid_style.h"

class ControlHost;

// Sent to the dialog (no one posts it here); wParam the pane to select.
constexpr UINT WM_PLAYBACK_SELECT = WM_USER + 1;

// One entry of the download queue: slot i holds the page's Index i.
struct RecordFileInfo {
  uint32_t used = 0;
  uint32_t index = 0;
  uint32_t channel = 0;
  uint32_t state = 0;  // 102 waiting, 103 downloading, 101 start failed
  DaDedRecordSegment segment{};
  DaDedHandle download = 0;
};
static_assert(sizeof(RecordFileInfo) == 48, "queue entry");

class CPlayBackDlg : public CPaneGrid {
 public:
  CPlayBackDlg();
  // Drops the searches still out, then deletes the panes with the window.
  ~CPlayBackDlg() override;

  // MainType 62: "1" when the window exists, "0" when it and the panes were
  // made, "-1" when the window could not be made.
  std::u16string CreatePage(const ControlHost* control, const Json::Value& style);
  void LoadConfig(const Json::Value& style);
  void LoadTitleConfig(const Json::Value& title);
  std::u16string SetShowModeCmd(const Json::Value& data);

  // Record search.
  std::u16string QueryMonthRecords(const Json::Value& data);
  std::u16string QueryDayRecords(const Json::Value& data);

  // Playback.
  std::u16string StartPlayback(const Json::Value& data);
  std::u16string StopPlayback(const Json::Value& data);
  // Stops every pane (also at the control's release).
  void StopAllPanes();
  void SetPlayModes(const Json::Value& data);
  std::u16string GetPlayedTime(uint32_t pane);
  void Seek(const Json::Value& data);

  // Downloads.
  void AddDownloads(const Json::Value& data);
  void StopAllDownloads();

  // Per-pane commands.
  std::u16string SnapshotCmd(const Json::Value& data);
  std::u16string LocalRecordCmd(const Json::Value& data);
  void ToggleZoomMode();
  void SetSoundOpen(bool open);
  void SetVolume(int32_t volume);
  std::u16string SetFishEyeMode(const Json::Value& data);
  std::u16string SetRatioTypeCmd(const Json::Value& data);
  // index -1: every pane.
  void ApplyRatioType(int32_t index, uint8_t value);
  void RefreshPanes(const Json::Value& data);
  void SetTimeText(const Json::Value& data);

  // State for the requests and for tests.
  const PaneGridStyle& Style() const { return m_style; }
  uint8_t KeepAspect() const { return m_keepAspect; }
  // The device channel each pane plays back (-1 none), from the last day search.
  const std::vector<int32_t>& PaneChannels() const { return m_paneChannels; }
  uint32_t StreamType() const { return m_streamType; }
  int32_t DeviceId() const { return m_deviceId; }
  bool IsSynchronous() const { return m_synchronous; }

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  const PaneGridStyle& GridStyle() const override { return m_style; }
  std::unique_ptr<CBasicVideoDlg> MakePane(size_t index, bool filler) override;

 private:
  // The day search under way: the channels asked, in order, and what each
  // answered (nothing yet while it is out).
  struct DaySearch {
    uint64_t tag = 0;
    std::vector<uint32_t> channels;
    std::vector<std::optional<std::vector<DaDedRecordSegment>>> answers;
    size_t answered = 0;
  };

  HWND EventTarget() const;
  void OnDaySearchAnswered(uintptr_t ticket);
  // Channel `index` of the search ended with these segments (none: Code 3).
  void EndSearchChannel(size_t index, std::vector<DaDedRecordSegment> segments);

  PaneGridStyle m_style;
  const ControlHost* m_owner = nullptr;
  uint8_t m_keepAspect = 0;
  bool m_zoomMode = false;

  // Record search.
  DaySearch m_daySearch;
  uint64_t m_nextSearchTag = 1;
  std::vector<int32_t> m_paneChannels;
  uint32_t m_streamType = 0;
  void* m_monthTicket = nullptr;

  // Playback: the device of the last start (shared with the downloads) and
  // the synchronised group, which panes started as one join.
  int32_t m_deviceId = 0;
  bool m_synchronous = false;
  VaVediHandle m_groupInstance = 0;

  // Downloads, one at a time from the queue.
  std::vector<RecordFileInfo> m_downloadQueue;
};

// MainType 75.
std::u16string PlaybackRequest(CPlayBackDlg* dialog, const Request& request);
