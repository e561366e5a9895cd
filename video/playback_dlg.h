// The remote-playback dialog: a child window of the control that holds a
// fixed pool of playback panes on the shared pane grid, searches a device's
// recordings by month and by day, plays recorded channels pane by pane with
// seek and speed, and serves the page's MainType 75 requests.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <deque>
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
class CDeviceConnection;

// Sent to the dialog (no one posts it here); wParam the pane to select.
constexpr UINT WM_PLAYBACK_SELECT = WM_USER + 1;

// Posted by a running download to the dialog: WM_DOWNLOAD_MESSAGE + the
// device's notice code, wParam the notice's value, lParam the download's
// serial. A range of their own, above every other message of the dialog.
constexpr UINT WM_DOWNLOAD_MESSAGE = WM_APP + 0x100;
constexpr UINT kDownloadCodeCount = 0x400;  // notice codes 0 to 1023

// The download queue's timer: one download may start per tick.
constexpr UINT_PTR kTimerDownloadQueue = 600;
constexpr UINT kDownloadTickMs = 500;
// A record search the device has not answered within this time ends as a
// failed one (the order of a connection's time-out); what comes later is
// dropped. The day search's and the month searches' timers.
constexpr UINT kSearchTimeLimitMs = 30000;
constexpr UINT_PTR kTimerDaySearchLimit = 601;
constexpr UINT_PTR kTimerMonthSearchLimit = 602;
// The page's "Index" of a queued segment is its slot: larger ones are refused.
constexpr uint32_t kDownloadSlots = 4096;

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

// What a running download's callback needs, and nothing of the dialog: it
// lives until the download's stop call has returned.
struct DownloadTicket {
  HWND window = nullptr;
  uint32_t serial = 0;
};

// A queue slot: the entry with the device and password it was queued with,
// so that a later request for another device changes nothing of it.
struct DownloadSlot {
  RecordFileInfo file;
  int32_t deviceId = 0;
  std::string password;                    // at most 64 bytes
  std::unique_ptr<DownloadTicket> ticket;  // while the download runs
  std::string path;                        // the file it writes
};

class CPlayBackDlg : public CPaneGrid {
 public:
  // control: the control it belongs to, whose window carries the events
  // also before the dialog has one of its own.
  explicit CPlayBackDlg(const ControlHost* control = nullptr);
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
  // False when "chnArr" lists more panes than the pool has.
  bool SetPlayModes(const Json::Value& data);
  std::u16string GetPlayedTime(uint32_t pane);
  // False when the pane to move is named by no usable index.
  bool Seek(const Json::Value& data);

  // The connection with that device id has ended (the page logged out): the
  // panes that played from it are stopped, a group left with none goes, and
  // a day search on it ends with what it has.
  void OnConnectionEnded(int32_t deviceId) override;

  // Downloads: one at a time from the queue, started by timer 600.
  void AddDownloads(const Json::Value& data);
  void StopAllDownloads();
  void OnTimer(UINT_PTR id);
  void StartDownload(uint32_t index);
  void StopDownload(uint32_t index);
  void PostDownloadStatus(const Json::Value& statuses);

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
  // False when "chn" is no usable pane index.
  bool SetTimeText(const Json::Value& data);

  // State for the requests and for tests.
  const PaneGridStyle& Style() const { return m_style; }
  uint8_t KeepAspect() const { return m_keepAspect; }
  // The device channel each pane plays back (-1 none), from the last day search.
  const std::vector<int32_t>& PaneChannels() const { return m_paneChannels; }
  uint32_t StreamType() const { return m_streamType; }
  int32_t DeviceId() const { return m_deviceId; }
  bool IsSynchronous() const { return m_synchronous; }
  VaVediHandle GroupInstance() const { return m_groupInstance; }
  const std::vector<DownloadSlot>& DownloadQueue() const { return m_downloadQueue; }
  bool DownloadRunning() const { return m_downloadRunning; }

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  const PaneGridStyle& GridStyle() const override { return m_style; }
  std::unique_ptr<CBasicVideoDlg> MakePane(size_t index, bool filler) override;

 private:
  // The day search under way: its device, the channels asked, in order,
  // the ticket of each channel that is out and what each answered (nothing
  // yet while it is out).
  struct DaySearch {
    uint64_t tag = 0;
    int32_t deviceId = 0;
    std::vector<uint32_t> channels;
    std::vector<void*> tickets;
    std::vector<std::optional<std::vector<DaDedRecordSegment>>> answers;
    size_t answered = 0;
  };
  // A month search that is out, until its time limit.
  struct MonthSearch {
    void* ticket = nullptr;
    DWORD deadline = 0;
  };

  HWND EventTarget() const;
  void OnPlayNotify(WPARAM notice);
  void OnDownloadMessage(UINT code, WPARAM value, LPARAM serial);
  // Stops and frees slot i; the running flag drops with the download that runs.
  void FreeDownloadSlot(DownloadSlot& slot);
  // Name of the entry's file without its extension (Windows form, ANSI),
  // empty when none can be made.
  std::string DownloadBaseName(const DownloadSlot& slot, const CDeviceConnection& connection) const;
  // Starts the device's download of the entry into that file; 0 when it
  // did not start.
  DaDedHandle StartDeviceDownload(DownloadSlot& slot, const CDeviceConnection& connection,
                                  const std::string& path);
  void OnDaySearchAnswered(uintptr_t ticket);
  // Channel `index` of the search ended with these segments (none: Code 3);
  // answered: the device's own end (or its refusal), not a cut.
  void EndSearchChannel(size_t index, std::vector<DaDedRecordSegment> segments, bool answered);
  // Ends the day search now: an answer already in takes its place, every
  // other channel ends with Code 3 and its late answer is dropped; its pane
  // keeps the channel.
  void EndDaySearch();
  // The month searches past their time limit are dropped.
  void ExpireMonthSearches();
  // Stops and frees the group instance; the synchronous flag stays.
  void DestroyGroup();
  // Also a group left with no pane playing goes.
  void StopEndedStreams() override;
  // "chnArr" (or "chArr") holds no more entries than the pool has panes.
  bool FitsPool(const Json::Value& list) const { return list.size() <= PoolSize(); }

  PaneGridStyle m_style;
  const ControlHost* m_owner = nullptr;
  uint8_t m_keepAspect = 0;
  bool m_zoomMode = false;

  // Record search.
  DaySearch m_daySearch;
  uint64_t m_nextSearchTag = 1;
  std::vector<int32_t> m_paneChannels;
  uint32_t m_streamType = 0;
  std::deque<MonthSearch> m_monthSearches;  // oldest first

  // Playback: the device of the last start (shared with the downloads) and
  // the synchronised group, which panes started as one join.
  int32_t m_deviceId = 0;
  bool m_synchronous = false;
  VaVediHandle m_groupInstance = 0;

  // Downloads, one at a time from the queue.
  std::vector<DownloadSlot> m_downloadQueue;
  UINT_PTR m_downloadTimer = 0;
  bool m_downloadRunning = false;
  uint32_t m_currentDownload = 0;
  uint32_t m_nextDownloadSerial = 1;
};

// MainType 75.
std::u16string PlaybackRequest(CPlayBackDlg* dialog, const Request& request);

// A pane index a request names under key: absent (or null) reads as pane 0,
// as the page's requests have it; present but no whole number from 0 up:
// nothing, and the request is refused.
std::optional<uint32_t> ReadPaneIndex(const Json::Value& data, const char* key);
