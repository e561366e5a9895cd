/*
 * The base editor page creates a child window in the control's window, fills it with up to
 * videoNums video panes, starts or stops a stream in the pane chosen by channel, and registers
 * OnDrawOverlay. The play library's render thread then calls the editor's DrawOverlay under
 * m_modelMu. Window messages on the UI thread forward mouse input to the editors' virtual
 * handlers, and the page size and current channel that the render thread reads are written under
 * the same lock. At teardown, each pane's draw callback is removed before its stream stops.
 */
#include "analytics/param_video.h"

#include <cmath>
#include <utility>

#include "base/control_host.h"
#include "base/json_text.h"
#include "platform/sys/diag_log.h"
#include "platform/vavedi/VaVedi.h"
#include "video/basic_video_dlg.h"
#include "video/pane_grid_helpers.h"

void ParamVideoDeleter::operator()(CParamVideo* page) const {
  if (!page) return;
  // CloseAll runs while the derived editor is still whole. The destructor's own StopPanes would
  // run only after the derived part is gone.
  page->CloseAll();
  delete page;
}

CParamVideo::CParamVideo(uint32_t pageType) : m_nPageType(pageType) {}

CParamVideo::~CParamVideo() {
  StopPanes();
  m_arrVideo.clear();
}

void CParamVideo::StopPanes() {
  for (auto& pane : m_arrVideo) StopPane(*pane);
}

void CParamVideo::StopPane(CBasicVideoDlg& pane) {
  // Off first, so no new draw starts; stopping then waits for one that runs.
  if (pane.PlayInstance()) VaVediRegisterDrawFun(pane.PlayInstance(), nullptr, nullptr);
  pane.StopPreview();
}

uint32_t CParamVideo::ShownPlayInstance() const {
  const CBasicVideoDlg* pane = Pane(static_cast<size_t>(m_nCurChannel));
  return pane ? pane->PlayInstance() : 0;
}

std::u16string CParamVideo::CreatePage(const ControlHost* control, const Json::Value& style) {
  // A repeated call keeps the first style and control.
  if (m_hWnd) return u"1";
  ParseStyle(style);
  m_pCtrl = control;
  m_ctrlWnd = control ? control->ControlWindow() : nullptr;
  // The style is already parsed when this returns "-1".
  if (!m_ctrlWnd) return u"-1";
  RECT rc{};
  ::GetClientRect(m_ctrlWnd, &rc);
  // The window is created at zero size. The panes are then made, and moving the window to the
  // control's client rect sizes them through WM_SIZE and OnSize.
  if (!CreateEx(0, WS_CHILD | WS_CLIPCHILDREN, RECT{0, 0, 0, 0}, m_ctrlWnd)) return u"-1";
  CreateVideoWindows();
  MoveWindow(rc, TRUE);
  return u"0";
}

void CParamVideo::ParseStyle(const Json::Value& style) {
  // Any "videoColor" counts, an object or not: its parts that are no
  // numbers read 0.
  const Json::Value& colour = JsonMember(style, "videoColor");
  // A missing videoColor gives opaque black.
  m_clrVideo = colour.isNull() ? 0xFF000000 : JsonReadArgb(colour);
  m_nVideoNums = 8;
  int32_t nums = 0;
  if (JsonIsPresent(style, "videoNums") && JsonTryReadInt(style, "videoNums", &nums))
    m_nVideoNums = static_cast<uint8_t>(nums & 0xFF);
}

void CParamVideo::CreateVideoWindows() {
  HWND events = m_pCtrl ? m_pCtrl->EventWindow() : nullptr;
  if (!events) events = m_ctrlWnd;
  PaneLook look;
  look.borderWidth = 0;
  look.borderColour = m_clrVideo;
  look.selectionColour = m_clrVideo;
  look.videoColour = m_clrVideo;
  for (uint8_t i = 0; i < m_nVideoNums; ++i) {
    std::unique_ptr<CBasicVideoDlg> pane = CreateVideoPane(m_hWnd, kPaneEditor, events, i, look);
    // Creation stops at the first failure, so pane indices stay contiguous from channel 0.
    if (!pane) break;
    m_arrVideo.push_back(std::move(pane));
  }
}

// A channel at or past the pane count hides every pane and leaves m_nCurChannel unchanged.
void CParamVideo::ShowChannel(uint32_t channel) {
  for (size_t i = 0; i < m_arrVideo.size(); ++i) {
    if (i == channel) {
      m_arrVideo[i]->ShowWindow(SW_SHOW);
      std::lock_guard lock(m_modelMu);
      m_nCurChannel = static_cast<int>(channel);
    } else {
      m_arrVideo[i]->ShowWindow(SW_HIDE);
    }
  }
}

void CParamVideo::StopEndedStreams() {
  for (auto& pane : m_arrVideo) {
    if (pane->StreamConnectionEnded()) StopPane(*pane);
  }
}

void CParamVideo::OpenVideo(const Json::Value& data) {
  // A missing Channel opens pane 0.
  CBasicVideoDlg* pane = Pane(JsonReadUInt(data, "Channel", 0));
  if (!pane) return;
  // A pane whose connection has ended is free, whoever ended it.
  StopEndedStreams();
  pane->SetStreamType(JsonReadUInt(data, "StreamType", 0));
  pane->StartPreview(static_cast<int32_t>(JsonReadUInt(data, "ID", 0)), 0);
  // The draw callback is registered only when starting the preview produced a play instance.
  if (pane->PlayInstance()) VaVediRegisterDrawFun(pane->PlayInstance(), OnDrawOverlay, this);
}

void CParamVideo::CloseVideo(const Json::Value& data) {
  if (CBasicVideoDlg* pane = Pane(JsonReadUInt(data, "Channel", 0))) pane->StopPreview();
}

void CParamVideo::CloseAll() { StopPanes(); }

void CParamVideo::SetFullScreen(bool on) {
  if (m_arrVideo.empty() || !m_hWnd) return;
  m_bFullScreen = on;
  CBasicVideoDlg* shown = Pane(static_cast<size_t>(m_nCurChannel));
  if (on) {
    // Full screen switches the shown pane to stream type 0, and leaving full screen switches it to
    // 1.
    if (shown) shown->SetStreamType(0);
    EnterFullScreen(*this, &m_rcSaved);
  } else {
    if (shown) shown->SetStreamType(1);
    LeaveFullScreen(*this, m_ctrlWnd, m_rcSaved, false);
  }
  // The WM_SIZE is posted, so the panes and the page size are updated after the move completes.
  PostMessage(WM_SIZE, 0, 0);
}

void CParamVideo::OnSize() {
  RECT rc{};
  GetClientRect(&rc);
  {
    std::lock_guard lock(m_modelMu);
    m_pageSize = SIZE{rc.right - rc.left, rc.bottom - rc.top};
  }
  for (auto& pane : m_arrVideo) pane->MoveWindow(rc, TRUE);
}

void CParamVideo::OnLButtonDblClk() {
  if (m_nPageType == kEditorBase && m_bSupportFull) SetFullScreen(!m_bFullScreen);
}

LRESULT CParamVideo::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The coordinates are read as signed 16-bit values, so points to the left of or above the client
  // area come out negative.
  const POINT point{static_cast<int16_t>(LOWORD(static_cast<std::uintptr_t>(lParam))),
                    static_cast<int16_t>(HIWORD(static_cast<std::uintptr_t>(lParam)))};
  const UINT flags = static_cast<UINT>(wParam);
  switch (msg) {
    case WM_SIZE: {
      // Default processing runs first, then OnSize reads the new client rect.
      const LRESULT result = CWnd::WindowProc(msg, wParam, lParam);
      OnSize();
      return result;
    }
    case WM_MOUSEMOVE:
      OnMouseMove(flags, point);
      break;
    case WM_LBUTTONDOWN:
      OnLButtonDown(flags, point);
      break;
    case WM_LBUTTONUP:
      OnLButtonUp(flags, point);
      break;
    case WM_LBUTTONDBLCLK:
      OnLButtonDblClk();
      break;
    case WM_SETCURSOR:
      // Returning FALSE without default processing keeps the cursor that the editor's mouse-move
      // handler chose.
      if (m_bOwnCursor) return FALSE;
      break;
    case WM_SHOWWINDOW:
      if (!wParam) FreeCursor();
      break;
    case WM_DESTROY:
      FreeCursor();
      break;
    default:
      break;
  }
  return CWnd::WindowProc(msg, wParam, lParam);
}

int OnDrawOverlay(void* dc, int width, int height, void* user, int a, int b) {
  auto* page = static_cast<CParamVideo*>(user);
  // Returns 0 without a page or a device context. Otherwise it returns 1, even when the draw
  // threw.
  if (!page || !dc) return 0;
  try {
    std::lock_guard lock(page->m_modelMu);
    page->DrawOverlay(static_cast<HDC>(dc), width, height, a, b);
  } catch (...) {
    kyplat::LogCaught("editor-draw-callback");
    // Never unwind into the play library's render thread.
  }
  return 1;
}
