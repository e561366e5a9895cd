#include "video/basic_video_dlg.h"

#include "control/device_connection_table.h"
#include "control/event_path.h"
#include "control/json_text.h"
#include "platform/win/input.h"
#include "video/png_resource.h"

CBasicVideoDlg::CBasicVideoDlg() { InitOsdTable(); }

CBasicVideoDlg::~CBasicVideoDlg() {
  if (HasStream()) StopPreview();
  m_render.DestroyWindow();
  DestroyWindow();
}

bool CBasicVideoDlg::CreatePane(HWND parent, uint8_t windowMode, HWND eventWindow,
                                uint8_t channel) {
  RECT rect{0, 0, 283, 183};
  if (!CreateEx(0, WS_CHILD | WS_CLIPCHILDREN, rect, parent)) return false;
  RECT client;
  GetClientRect(&client);
  // Disabled, as in the pane's template: the mouse goes to the pane.
  m_render.CreateEx(0, WS_CHILD | WS_VISIBLE | WS_DISABLED, client, m_hWnd, 201);
  m_signalGreen = LoadPngResource(kSignalGreenPictureId);
  m_signalRed = LoadPngResource(kSignalRedPictureId);
  OnSize(client.right - client.left, client.bottom - client.top);
  m_windowMode = windowMode;
  m_eventWindow = eventWindow;
  m_channel = channel;
  m_displayChannel = channel;
  ShowWindow(SW_HIDE);
  return true;
}

int CBasicVideoDlg::StartPreview(int32_t deviceId, int playType) {
  if (HasStream()) return 0;
  m_deviceId = deviceId;
  auto connection = GetDeviceConnectionTable().FindById(deviceId);
  if (!connection) return 3;
  const VaVediHandle instance = VaVediCreatePlayInstance(VAVEDI_KIND_LIVE);
  if (instance == 0) return 3;
  if (playType != 0) {
    VaVediFishSetMode(instance, m_fishMode);
    m_fishActive = true;
  }
  VaVediSetCallbackMessage(instance, m_hWnd, WM_PLAY_NOTIFY, this);
  VaVediSetPlayWnd(instance, m_render.GetSafeHwnd());
  if (m_windowMode == kPaneLive) VaVediRegisterDrawFun(instance, OnPaneDraw, this);
  VaVediStartPlay(instance);
  VaVediSetCushionRange(instance, m_cushion != 0 ? 1 : 0, m_cushion);
  if (m_soundWanted && m_selected && !m_soundOpen) {
    m_soundOpen = true;
    VaVediOpenSound(instance);
  }
  VaVediSetPlayVolume_s(instance, m_volume);
  // The instance is visible to the stream callbacks from here on.
  m_playInstance.store(instance, std::memory_order_release);

  DaDedPreviewStartInfo info{};
  info.channel = m_channel;
  info.streamType = static_cast<uint8_t>(m_streamType);
  info.autoReconnect = m_autoReconnect != 0 ? 1 : 0;
  info.dataCallback = OnPreviewData;
  info.user = this;
  info.statusCallback = OnStreamStatus;
  const DaDedHandle login = connection->LoginHandle();
  m_previewHandle = DaDedStartPreview(login, &info);
  if (m_previewHandle == 0) {
    // The device refused the stream: undo the play side instead of keeping
    // an instance that nothing feeds and reporting success.
    ReleasePlaySide();
    Invalidate();
    return 3;
  }
  DaDedSimpleCmdRequest report{};
  report.mainCmd = DADED_CMD_REPORT_SUBSCRIBE;
  report.subCmd = DADED_REPORT_STATUS;
  DaDedSimpleCmd(login, &report);
  m_render.HidePicture();
  VaVediRenderActualProportion(instance, m_keepAspect);
  Invalidate();
  return 0;
}

void CBasicVideoDlg::ReleasePlaySide() {
  const VaVediHandle instance = PlayInstance();
  if (instance == 0) return;
  if (m_soundOpen) {
    m_soundOpen = false;
    VaVediCloseSound(instance);
  }
  // Stopping play ends the draw callbacks before the instance goes.
  VaVediStopPlay(instance);
  VaVediDestroyPlayInstance(instance);
  m_fishActive = false;
  m_previewHandle = 0;
  m_playInstance.store(0, std::memory_order_release);
}

int CBasicVideoDlg::StopPreview() {
  if (!HasStream()) return 0;
  auto connection = GetDeviceConnectionTable().FindById(m_deviceId);
  int result = 0;
  if (connection) {
    // The stream first: once this returns no data callback can reach the
    // instance that is destroyed next.
    DaDedStopPreview(connection->LoginHandle(), &m_previewHandle);
  } else {
    // The connection was released, and its streams stopped with it; the
    // play side is still freed so that a later start opens a new stream.
    result = 3;
  }
  ReleasePlaySide();
  Invalidate();
  m_bitrateShown = false;
  return result;
}

int CBasicVideoDlg::SetStreamType(uint32_t streamType) {
  if (streamType == m_streamType) return 0;
  m_streamType = streamType;
  if (!HasStream()) return 0;
  const int playType = m_fishActive ? m_fishMode : 0;
  StopPreview();
  return StartPreview(m_deviceId, playType);
}

void CBasicVideoDlg::PostPaneEvent(const Json::Value& data, int eventCode) {
  Json::Value event(Json::objectValue);
  if (m_windowMode == kPaneLive) event["MainType"] = 1;
  if (m_windowMode == kPanePlayback) event["MainType"] = 2;
  event["SubType"] = eventCode;
  event["Data"] = data.isObject() ? data : Json::Value(Json::objectValue);
  event["Data"]["Channel"] = m_channel;
  PostWebEventText(m_eventWindow, JsonWriteW(event));
  if (m_statusPicture != 0)
    ::PostMessageW(m_hWnd, WM_PANE_STATUS, static_cast<WPARAM>(eventCode), 0);
}

LRESULT CBasicVideoDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PLAY_NOTIFY:
      return OnPlayMessage(wParam, lParam);
    case WM_PANE_STATUS:
      if (wParam == kStatusConnecting) m_render.ShowPicture(kLoadingPictureId);
      if (wParam == kStatusConnected) m_render.HidePicture();
      break;
    case WM_SIZE:
      OnSize(LOWORD(lParam), HIWORD(lParam));
      break;
    case kSetCursorMessage:
      if (!m_zoomMode && !m_rectMode) ::PostMessageW(::GetParent(m_hWnd), msg, wParam, lParam);
      return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONUP:
    case kRButtonDblClk:
    case WM_MOUSEWHEEL:
      try {
        OnMouse(msg, wParam, lParam);
      } catch (...) {
        // A bad value in the page's marks must not end the window procedure.
      }
      break;
    case WM_COMMAND:
      OnMenuCommand(static_cast<UINT>(LOWORD(wParam)));
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint covers everything; erasing first would flicker
    case WM_PAINT:
      OnPaint();
      return 0;
    default:
      break;
  }
  return CWnd::WindowProc(msg, wParam, lParam);
}

LRESULT CBasicVideoDlg::OnPlayMessage(WPARAM wParam, LPARAM /*lParam*/) {
  auto connection = GetDeviceConnectionTable().FindById(m_deviceId);
  if (!connection || connection->LoginHandle() == 0) return 0;
  switch (wParam) {
    case VAVEDI_NOTICE_MORE_DATA:
      if (m_recordPlayHandle != 0) DaDedReqRecordData(m_recordPlayHandle);
      break;
    case VAVEDI_NOTICE_PLAY_ENDED:
      if (!m_inSyncGroup) PostPaneEvent(Json::Value(Json::objectValue), 11);
      break;
    case VAVEDI_NOTICE_OTHER:
      PostPaneEvent(Json::Value(Json::objectValue), 50004);
      break;
    default:
      break;
  }
  return 0;
}

int OnPreviewData(const void* data, unsigned int length, void* user) {
  auto* pane = static_cast<CBasicVideoDlg*>(user);
  if (!pane) return 0;
  // Straight into the player: no copy, no queue, no lock.
  return VaVediInputNetFrame(pane->PlayInstance(), data, length);
}

void OnStreamStatus(int code, void* user) {
  auto* pane = static_cast<CBasicVideoDlg*>(user);
  if (!pane) return;
  try {
    pane->PostPaneEvent(Json::Value(Json::objectValue), code);
  } catch (...) {
    // Never unwind into the device library's thread.
  }
}
