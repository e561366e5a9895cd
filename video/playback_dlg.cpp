#include "video/playback_dlg.h"

#include "base/control_host.h"
#include "base/json_text.h"
#include "base/protocol.h"
#include "base/request_fields.h"
#include "platform/win/input.h"
#include "video/pane_grid_helpers.h"
#include "video/record_search.h"

CPlayBackDlg::CPlayBackDlg(const ControlHost* control)
    : CPaneGrid(PaneGridRules{}), m_owner(control) {}

CPlayBackDlg::~CPlayBackDlg() {
  // No answer of a search may look for this dialog once it is gone.
  record_search::DropTickets(this);
  // Nor a download's notice: each stop returns once its callback is done.
  for (DownloadSlot& slot : m_downloadQueue) {
    if (slot.file.used != 0) FreeDownloadSlot(slot);
  }
  DestroyGrid();
}

std::u16string CPlayBackDlg::CreatePage(const ControlHost* control, const Json::Value& style) {
  if (m_hWnd) return u"1";
  LoadConfig(style);
  const HWND parent = control ? control->ControlWindow() : nullptr;
  if (!CreateGridWindow(parent)) return u"-1";
  m_owner = control;
  CreateChannelPanes();
  RECT area{};
  ::GetClientRect(parent, &area);
  // Over the owner's client area, page 0 laid out (the window already has
  // that size, so the move alone would not lay it out).
  MoveWindow(area, TRUE);
  RelayoutCurrentPage();
  return u"0";
}

void CPlayBackDlg::LoadConfig(const Json::Value& style) {
  const std::optional<uint32_t> showMode = ReadPaneGridStyle(style, m_style, kPlaybackGridDefaults);
  m_keepAspect = m_style.keepAspect;
  ApplyGridStyle(showMode, kPlaybackGridDefaults);
}

void CPlayBackDlg::LoadTitleConfig(const Json::Value& title) {
  ReadPaneTitleStyle(title, m_style.title);
}

std::unique_ptr<CBasicVideoDlg> CPlayBackDlg::MakePane(size_t index, bool /*filler*/) {
  // The pool keeps its size: there are no filler panes.
  return CreateVideoPane(m_hWnd, kPanePlayback, EventTarget(), static_cast<uint8_t>(index),
                         ChannelPaneLook());
}

HWND CPlayBackDlg::EventTarget() const {
  // Always the control's window: while the dialog is full screen its parent
  // is the desktop, and events sent there would be lost.
  return m_owner ? m_owner->EventWindow() : nullptr;
}

std::u16string CPlayBackDlg::SetShowModeCmd(const Json::Value& data) {
  if (!m_hWnd) return MakeResultCode(kReplyNoPanes);
  uint32_t showMode = 0;
  if (!NeedUInt(data, "ShowMode", &showMode)) return MakeResultCode(kReplyInvalid);
  ApplyShowMode(showMode);
  ShowFirstPage();
  return MakeResultCode(kReplyOk);
}

LRESULT CPlayBackDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PLAYBACK_SELECT:
      SelectPane(static_cast<uint32_t>(wParam & 0xFF));
      return 0;
    case WM_DAY_SEARCH_ANSWERED:
      OnDaySearchAnswered(static_cast<uintptr_t>(wParam));
      return 0;
    case WM_PLAY_NOTIFY:
      // A synchronised group's notices; panes report their own.
      OnPlayNotify(wParam);
      return 0;
    case WM_TIMER:
      OnTimer(static_cast<UINT_PTR>(wParam));
      break;
    case WM_SIZE: {
      const LRESULT result = CPaneGrid::WindowProc(msg, wParam, lParam);
      const HWND owner = OwnerWindow();
      if (owner && ::IsWindow(owner)) ::SetFocus(owner);
      return result;
    }
    default:
      if (msg >= WM_DOWNLOAD_MESSAGE && msg < WM_DOWNLOAD_MESSAGE + kDownloadCodeCount) {
        OnDownloadMessage(msg - WM_DOWNLOAD_MESSAGE, wParam, lParam);
        return 0;
      }
      break;
  }
  return CPaneGrid::WindowProc(msg, wParam, lParam);
}
