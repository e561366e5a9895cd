#include "analytics/param_video.h"

#include <cmath>

#include "base/control_host.h"
#include "base/json_text.h"
#include "platform/vavedi/VaVedi.h"
#include "video/basic_video_dlg.h"

namespace {

SIZE ScreenSize() {
  HDC screen = GetDC(nullptr);
  SIZE size{GetDeviceCaps(screen, HORZRES), GetDeviceCaps(screen, VERTRES)};
  ReleaseDC(nullptr, screen);
  return size;
}

}  // namespace

int RoundTenths(double x) {
  const int whole = static_cast<int>(x);
  return static_cast<int>(x * 10) % 10 >= 5 ? whole + 1 : whole;
}

int RoundHundredths(double x) {
  const int whole = static_cast<int>(x);
  return static_cast<int>(x * 100) % 100 >= 5 ? whole + 1 : whole;
}

CParamVideo::CParamVideo(uint32_t pageType) : m_nPageType(pageType) {}

CParamVideo::~CParamVideo() {
  StopPanes();
  m_arrVideo.clear();
}

void CParamVideo::StopPanes() {
  for (auto& pane : m_arrVideo) pane->StopPreview();
}

std::u16string CParamVideo::CreatePage(const ControlHost* control, const Json::Value& style) {
  if (m_hWnd) return u"1";
  ParseStyle(style);
  m_pCtrl = control;
  m_ctrlWnd = control ? control->ControlWindow() : nullptr;
  if (!m_ctrlWnd) return u"-1";
  RECT rc{};
  ::GetClientRect(m_ctrlWnd, &rc);
  if (!CreateEx(0, WS_CHILD | WS_CLIPCHILDREN, RECT{0, 0, 0, 0}, m_ctrlWnd)) return u"-1";
  CreateVideoWindows();
  MoveWindow(rc, TRUE);
  return u"0";
}

void CParamVideo::ParseStyle(const Json::Value& style) {
  const Json::Value& colour = JsonMember(style, "videoColor");
  if (!colour.isNull()) {
    m_clrVideo = JsonReadArgb(colour);
  } else {
    m_clrVideo = 0xFF000000;
  }
  m_nVideoNums = 8;
  int32_t nums = 0;
  if (JsonIsPresent(style, "videoNums") && JsonTryReadInt(style, "videoNums", &nums))
    m_nVideoNums = static_cast<uint8_t>(nums & 0xFF);
}

void CParamVideo::CreateVideoWindows() {
  HWND events = m_pCtrl ? m_pCtrl->EventWindow() : nullptr;
  if (!events) events = m_ctrlWnd;
  for (uint8_t i = 0; i < m_nVideoNums; ++i) {
    auto pane = std::make_unique<CBasicVideoDlg>();
    pane->m_borderColour = m_clrVideo;
    pane->m_selectionColour = m_clrVideo;
    pane->m_borderWidth = 0;
    pane->m_displayChannel = i;
    if (!pane->CreatePane(m_hWnd, kPaneEditor, events, i)) break;
    pane->ShowWindow(SW_HIDE);
    m_arrVideo.push_back(std::move(pane));
  }
}

void CParamVideo::ShowChannel(uint32_t channel) {
  for (size_t i = 0; i < m_arrVideo.size(); ++i) {
    if (i == channel) {
      m_arrVideo[i]->ShowWindow(SW_SHOW);
      m_nCurChannel = static_cast<int>(channel);
    } else {
      m_arrVideo[i]->ShowWindow(SW_HIDE);
    }
  }
}

void CParamVideo::OpenVideo(const Json::Value& data) {
  CBasicVideoDlg* pane = Pane(JsonReadUInt(data, "Channel", 0));
  if (!pane) return;
  pane->SetStreamType(JsonReadUInt(data, "StreamType", 0));
  pane->StartPreview(static_cast<int32_t>(JsonReadUInt(data, "ID", 0)), 0);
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
    if (shown) shown->SetStreamType(0);
    GetClientRect(&m_rcSaved);
    ShowWindow(SW_HIDE);
    ::SetParent(m_hWnd, nullptr);  // the desktop
    const SIZE screen = ScreenSize();
    ::MoveWindow(m_hWnd, 0, 0, screen.cx, screen.cy, TRUE);
    ShowWindow(SW_SHOWNORMAL);
  } else {
    if (shown) shown->SetStreamType(1);
    ::SetParent(m_hWnd, m_ctrlWnd);
    ::MoveWindow(m_hWnd, m_rcSaved.left, m_rcSaved.top, m_rcSaved.right, m_rcSaved.bottom, TRUE);
  }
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
  if (m_nPageType == 7 && m_bSupportFull) SetFullScreen(!m_bFullScreen);
}

LRESULT CParamVideo::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  const POINT point{static_cast<int16_t>(LOWORD(static_cast<std::uintptr_t>(lParam))),
                    static_cast<int16_t>(HIWORD(static_cast<std::uintptr_t>(lParam)))};
  const UINT flags = static_cast<UINT>(wParam);
  switch (msg) {
    case WM_SIZE: {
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
    default:
      break;
  }
  return CWnd::WindowProc(msg, wParam, lParam);
}

int OnDrawOverlay(void* dc, int width, int height, void* user, int a, int b) {
  auto* page = static_cast<CParamVideo*>(user);
  if (!page || !dc) return 0;
  try {
    std::lock_guard lock(page->m_modelMu);
    page->DrawOverlay(static_cast<HDC>(dc), width, height, a, b);
  } catch (...) {
    // Never unwind into the play library's render thread.
  }
  return 1;
}
