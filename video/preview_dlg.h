// The live-preview grid: a child window of the control that shows a pool of
// live video panes page by page in one of the split layouts, lets the user
// swap two panes by dragging, selects one pane, goes full screen, and serves
// the page's live-preview requests with its on-screen text timers.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/win/cwnd.h"
#include "video/basic_video_dlg.h"
#include "video/pane_grid.h"
#include "video/preview_style.h"

class ControlHost;

// Timers of the grid's window.
enum : UINT_PTR {
  kTimerRecordSplit = 120,
  kTimerBitRate = 121,
  kTimerResolution = 122,
  kTimerFishEyeLink = 601,
};

// On-screen text kinds the timers show.
constexpr int32_t kOsdBitRate = 208;
constexpr int32_t kOsdResolution = 171218;

class CPreViewDlg : public CPaneGrid {
 public:
  CPreViewDlg();
  // Deletes every pane with its window.
  ~CPreViewDlg() override;

  // MainType 62: "1" when the window exists, "0" when it was created, "-1"
  // when it could not be created (the object stays usable).
  std::u16string CreatePreview(const ControlHost* control, const Json::Value& style);
  void LoadConfig(const Json::Value& style);
  void LoadTitleConfig(const Json::Value& title);
  std::u16string SetShowModeCmd(const Json::Value& data);
  std::u16string GetPaneOrder() const;
  void StopAllPanes();
  bool IsTessera() const { return m_style.tessera; }

  // Requests of the page (MainType 5 and the on-screen text MainTypes).
  std::u16string OpenPreview(const Json::Value& data);
  std::u16string ClosePreview(const Json::Value& data);
  std::u16string SwitchStreamType(const Json::Value& data);
  std::u16string SnapshotCmd(const Json::Value& data);
  std::u16string LocalRecordCmd(const Json::Value& data);
  std::u16string SetRatioTypeCmd(const Json::Value& data);
  void SetSoundOpen(bool open);
  void SetVolume(int32_t volume);
  void ToggleZoomMode();
  void ToggleRectMode();
  void SetFishEyePositions(const Json::Value& data);
  void SetLinkedPane(uint8_t channel);
  void FishEyePtz(const Json::Value& data);
  std::u16string SetFishEyeMode(const Json::Value& data);
  std::u16string GetFishEyeSelect(const Json::Value& data);
  void SetCushionRange(const Json::Value& data);
  std::u16string SetAutoConnect(const Json::Value& data);
  void SendPreviewModeCmd(const Json::Value& data);
  void ShowStreamMenu(const Json::Value& data);
  // MainTypes 44 and 123: 0, or 3 without "Flag" or "Interval".
  int ShowBitrateOsd(const Json::Value& data);
  int ShowResolutionOsd(const Json::Value& data);
  // MainType 610.
  std::u16string SetChannelOsd(int32_t osdKind, const Json::Value& data);

  // State for the requests and for tests.
  const PreviewStyle& Style() const { return m_style; }
  bool IsZoomMode() const { return m_zoomMode; }
  bool IsRectMode() const { return m_rectMode; }
  uint8_t KeepAspect() const { return m_keepAspect; }
  uint8_t LinkCountdown() const { return m_linkCountdown; }
  const std::set<uint32_t>& BitRateChannels() const { return m_bitRateChannels; }
  const std::set<uint32_t>& ResolutionChannels() const { return m_resolutionChannels; }
  // Last values the timers read, by channel (what the panes are to show).
  const std::map<uint32_t, uint64_t>& BitRates() const { return m_bitRates; }
  const std::map<uint32_t, std::pair<int, int>>& PictureSizes() const { return m_pictureSizes; }

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  const PaneGridStyle& GridStyle() const override { return m_style; }
  std::unique_ptr<CBasicVideoDlg> MakePane(size_t index, bool filler) override;
  bool DragAllowed() const override { return m_style.draggable; }
  bool PaneModesOn() const override { return m_zoomMode || m_rectMode; }
  bool IsFixedPosition(int position) const override;

 private:
  PaneLook LookFor(size_t index, bool filler) const;
  void ApplyRatioType(CBasicVideoDlg& pane, bool zeroChannelPane);
  bool IsZeroChannelPane(size_t index) const;
  // PAVIO's 36-pane layout of a 32-channel device keeps its last four panes apart.
  bool IsPavioSpare(int position) const;
  void OnTimer(UINT_PTR id);
  void OnRecordSplitTimer();
  void OnBitRateTimer();
  void OnResolutionTimer();
  void OnFishEyeLinkTimer();

  PreviewStyle m_style;
  const ControlHost* m_owner = nullptr;
  uint8_t m_keepAspect = 0;
  bool m_zoomMode = false;
  bool m_rectMode = false;
  uint8_t m_linkCountdown = 0;
  std::set<uint32_t> m_bitRateChannels;
  std::set<uint32_t> m_resolutionChannels;
  bool m_resolutionDisplay = false;
  std::map<uint32_t, uint64_t> m_bitRates;
  std::map<uint32_t, std::pair<int, int>> m_pictureSizes;
};
