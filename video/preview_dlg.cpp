/*
 * Builds and configures the live-preview grid on top of CPaneGrid. The page's style JSON is read
 * into m_style, the grid window is created under the control's window, and CPaneGrid calls back
 * into MakePane, which uses LookFor, for each channel or filler pane. Rules for the PAVIO client
 * and for the zero-channel pane decide which panes are fixed, which show a logo and which stream
 * type each pane gets. The constructor asks CPaneGrid for whole pages and the six-channel layout,
 * and the destructor tears the grid down.
 */
#include "video/preview_dlg.h"

#include "base/control_host.h"
#include "base/globals.h"
#include "base/json_text.h"
#include "base/protocol.h"
#include "base/request_fields.h"
#include "video/pane_grid_helpers.h"

namespace {

bool IsClient(const char16_t* name) { return g_clientName == name; }

}  // namespace

// Boolean keys change the style only when they are present, so values already in the style stay
// put. In contrast, "nOsdPos" and "StreamType" always overwrite the style, falling back to 0 and 1
// when absent. "autoConn" is always re-read through ReadStyleFlags with channelCount and a default
// of 1. The show mode comes back unapplied; LoadConfig hands it to ApplyGridStyle.
std::optional<uint32_t> ReadPreviewStyle(const Json::Value& json, PreviewStyle& style) {
  const std::optional<uint32_t> showMode = ReadPaneGridStyle(json, style, kLiveGridDefaults);
  if (JsonIsPresent(json, "bShowLogo")) style.showLogo = JsonReadBool(json, "bShowLogo", false);
  style.autoConnect = ReadStyleFlags(json, "autoConn", style.channelCount, 1);
  if (JsonIsPresent(json, "bShowLoading")) {
    style.statusPicture = JsonReadBool(json, "bShowLoading", false);
  }
  if (JsonIsPresent(json, "bC003053120101")) {
    style.secondLetterSet = JsonReadBool(json, "bC003053120101", false);
  }
  style.osdPosition = JsonReadInt(json, "nOsdPos", 0);
  style.defaultStreamType = static_cast<uint8_t>(JsonReadUInt(json, "StreamType", 1));
  if (JsonIsPresent(json, "bDragable")) style.draggable = JsonReadBool(json, "bDragable", false);
  if (JsonIsPresent(json, "isFishEye")) style.fishEye = JsonReadBool(json, "isFishEye", false);
  if (JsonIsPresent(json, "zeroChannel")) {
    style.zeroChannel = JsonReadBool(json, "zeroChannel", false);
  }
  if (JsonIsPresent(json, "bTessera")) style.tessera = JsonReadBool(json, "bTessera", false);
  return showMode;
}

CPreViewDlg::CPreViewDlg()
    : CPaneGrid(PaneGridRules{.wholePages = true, .sixChannelLayout = true}) {}

CPreViewDlg::~CPreViewDlg() { DestroyGrid(); }

std::u16string CPreViewDlg::CreatePreview(const ControlHost* control, const Json::Value& style) {
  // A repeat call while the window exists neither reloads the style nor recreates panes.
  if (m_hWnd) return u"1";
  // The style is loaded before the window is created, so it stays applied even when creation fails
  // and "-1" is returned.
  LoadConfig(style);
  const HWND parent = control ? control->ControlWindow() : nullptr;
  if (!CreateGridWindow(parent)) return u"-1";
  // m_owner is set before CreateChannelPanes because MakePane takes each pane's event window from
  // it.
  m_owner = control;
  CreateChannelPanes();
  RECT area{};
  ::GetClientRect(parent, &area);
  MoveWindow(area, TRUE);
  RelayoutCurrentPage();
  // The one-second tick drives the link countdown that SetLinkedPane arms.
  if (m_style.fishEye) SetTimer(kTimerFishEyeLink, 1000);
  return u"0";
}

void CPreViewDlg::LoadConfig(const Json::Value& style) {
  const std::optional<uint32_t> showMode = ReadPreviewStyle(style, m_style);
  m_keepAspect = m_style.keepAspect;
  ApplyGridStyle(showMode, kLiveGridDefaults);
}

void CPreViewDlg::LoadTitleConfig(const Json::Value& title) {
  ReadPaneTitleStyle(title, m_style.title);
}

bool CPreViewDlg::IsZeroChannelPane(size_t index) const {
  // The zero-channel pane is always the last of videoNums. For example, with videoNums 9 only
  // index 8 qualifies.
  return m_style.zeroChannel && m_style.videoNums > 0 && index + 1 == m_style.videoNums;
}

bool CPreViewDlg::IsPavioSpare(int position) const {
  // With 32 channels shown in 36 panes, positions 32 to 35 are the spares.
  return IsClient(u"PAVIO") && m_style.channelCount == 32 && m_style.videoNums == 36 &&
         position >= 32;
}

bool CPreViewDlg::IsFixedPosition(int position) const {
  return CPaneGrid::IsFixedPosition(position) || IsPavioSpare(position);
}

PaneLook CPreViewDlg::LookFor(size_t index, bool filler) const {
  PaneLook look = ChannelPaneLook();
  if (filler) {
    // Fillers only round the page up: black, without a title bar.
    look.borderColour = 0xFF000000;
    look.videoColour = 0xFF000000;
    look.titleShown = false;
  }
  // A filler is never treated as the zero-channel pane, even at that index.
  look.zeroChannel = !filler && IsZeroChannelPane(index);
  if (look.zeroChannel) look.titleText = u"QOR Ch";
  look.secondLetterSet = m_style.secondLetterSet;
  look.osdPosition = m_style.osdPosition;
  return look;
}

std::unique_ptr<CBasicVideoDlg> CPreViewDlg::MakePane(size_t index, bool filler) {
  const PaneLook look = LookFor(index, filler);
  HWND events = m_owner ? m_owner->EventWindow() : nullptr;
  std::unique_ptr<CBasicVideoDlg> pane =
      CreateVideoPane(m_hWnd, kPaneLive, events, static_cast<uint8_t>(index), look);
  if (!pane) return nullptr;
  // The zero-channel pane gets stream type 4 whatever the configured default is.
  pane->SetStreamType(look.zeroChannel ? 4u : m_style.defaultStreamType);
  if (m_style.showLogo) {
    // Fillers show the logo for every client but PAVIO. Channel panes show it unless they are
    // PAVIO spares.
    const bool show = filler ? !IsClient(u"PAVIO") : !IsPavioSpare(static_cast<int>(index));
    pane->ShowLogo(show, 0);
  }
  // Panes beyond the configured lists get wireless 0 and auto-reconnect 1.
  pane->SetWireless(index < m_style.wireless.size() ? m_style.wireless[index] : 0);
  pane->SetAutoReconnect(index < m_style.autoConnect.size() ? m_style.autoConnect[index] : 1);
  pane->SetStatusPicture(m_style.statusPicture);
  return pane;
}

std::u16string CPreViewDlg::SetShowModeCmd(const Json::Value& data) {
  if (!m_hWnd) return MakeResultCode(kReplyNoPanes);
  uint32_t showMode = 0;
  if (!NeedUInt(data, "ShowMode", &showMode)) return MakeResultCode(kReplyInvalid);
  ApplyShowMode(showMode);
  // After the layout changes, the grid returns to its first page.
  ShowFirstPage();
  return MakeResultCode(kReplyOk);
}

std::u16string CPreViewDlg::GetPaneOrder() const {
  // An empty pool fails instead of replying with an empty order.
  if (PoolSize() == 0) return MakeResultCode(kReplyFailed);
  Json::Value order(Json::arrayValue);
  for (uint8_t channel : PaneOrder()) order.append(channel);
  return MakeResultJson(kReplyOk, order);
}

void CPreViewDlg::StopAllPanes() {
  // Only the first videoNums panes are stopped. Pool panes beyond that count are left running.
  for (size_t i = 0; i < m_style.videoNums && i < PoolSize(); ++i) PaneAt(i)->StopPreview();
}

LRESULT CPreViewDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The timers are dispatched first, and the base class still receives WM_TIMER afterwards.
  if (msg == WM_TIMER) OnTimer(wParam);
  return CPaneGrid::WindowProc(msg, wParam, lParam);
}
