#include "video/basic_video_dlg.h"

#include "base/device_connection_table.h"
#include "base/event_path.h"
#include "base/json_text.h"
#include "base/protocol.h"
#include "platform/sys/diag_log.h"
#include "platform/win/input.h"
#include "video/png_resource.h"

PaneRole PaneRoleFor(uint8_t windowMode) {
  PaneRole role;
  role.windowMode = windowMode;
  switch (windowMode) {
    case kPaneLive:
      role.eventMainType = kEventLivePane;
      role.marksOverLiveVideo = true;
      role.labelsChannel = true;
      role.reportsLocalRecording = true;
      break;
    case kPanePlayback:
      role.eventMainType = kEventPlaybackPane;
      role.showsRecordings = true;
      break;
    default:  // the editors draw their own marks and send bare events
      break;
  }
  return role;
}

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
  // The player keeps no picture of its video: a repaint of its window asks
  // for the last frame again.
  m_render.m_redrawVideo = [this] {
    if (const VaVediHandle instance = PlayInstance()) VaVediRefreshPlay(instance);
  };
  m_signalGreen = LoadPngResource(kSignalGreenPictureId);
  m_signalRed = LoadPngResource(kSignalRedPictureId);
  OnSize(client.right - client.left, client.bottom - client.top);
  m_role = PaneRoleFor(windowMode);
  m_eventWindow = eventWindow;
  m_channel = channel;
  m_displayChannel = channel;
  ShowWindow(SW_HIDE);
  return true;
}

void CBasicVideoDlg::SetLook(const PaneLook& look) {
  const bool moved = look.borderWidth != m_look.borderWidth ||
                     look.titleShown != m_look.titleShown || look.titleHeight != m_look.titleHeight;
  m_look = look;
  m_render.m_backgroundColour = look.videoColour;
  SetSecondLetterSet(look.secondLetterSet);
  if (!m_hWnd) return;
  if (moved) {
    // The render child's place follows the border and the title bar.
    RECT client;
    GetClientRect(&client);
    OnSize(client.right - client.left, client.bottom - client.top);
  }
  Invalidate();
  m_render.Invalidate();
}

int CBasicVideoDlg::OpenStream(std::unique_ptr<PaneStream> stream, int32_t deviceId,
                               const PlaySetup& setup) {
  if (HasStream()) return 0;
  m_deviceId = deviceId;
  auto connection = GetDeviceConnectionTable().FindById(deviceId);
  if (!connection) return 3;
  const VaVediHandle instance = VaVediCreatePlayInstance(setup.instanceKind);
  if (instance == 0) return 3;
  if (setup.fishEye) {
    VaVediFishSetMode(instance, m_fishMode);
    m_fishActive = true;
  }
  VaVediSetCallbackMessage(instance, m_hWnd, WM_PLAY_NOTIFY, this);
  VaVediSetPlayWnd(instance, m_render.GetSafeHwnd());
  if (setup.paneMarks) VaVediRegisterDrawFun(instance, OnPaneDraw, this);
  m_inSyncGroup = setup.inSyncGroup;
  if (!setup.inSyncGroup && VaVediStartPlay(instance) != VAVEDI_OK) {
    // No render thread (the process is out of threads): the play fails as
    // when no instance could be made, instead of a pane that stays dark.
    VaVediDestroyPlayInstance(instance);
    m_fishActive = false;
    return 3;
  }
  VaVediSetCushionRange(instance, setup.cushion != 0 ? 1 : 0, setup.cushion);
  if (m_soundWanted && m_selected && !m_soundOpen) {
    m_soundOpen = true;
    VaVediOpenSound(instance);
  }
  VaVediSetPlayVolume_s(instance, m_volume);
  // The instance is visible to the stream callbacks from here on.
  m_playInstance.store(instance, std::memory_order_release);
  if (!stream->Start(connection->LoginHandle(), *this)) {
    // The device refused the stream: undo the play side instead of keeping
    // an instance that nothing feeds and reporting success.
    ReleasePlaySide();
    Invalidate();
    return 3;
  }
  m_stream = std::move(stream);
  return 0;
}

int CBasicVideoDlg::StartPreview(int32_t deviceId, int playType) {
  if (HasStream()) return 0;
  PlaySetup setup;
  setup.instanceKind = VAVEDI_KIND_LIVE;
  setup.fishEye = playType != 0;
  setup.paneMarks = m_role.marksOverLiveVideo;
  setup.cushion = m_cushion;
  const int result = OpenStream(std::make_unique<LivePaneStream>(), deviceId, setup);
  if (result != 0) return result;
  m_render.HidePicture();
  VaVediRenderActualProportion(PlayInstance(), m_keepAspect);
  Invalidate();
  return 0;
}

DaDedHandle CBasicVideoDlg::PreviewHandle() const { return m_stream ? m_stream->Handle() : 0; }

void CBasicVideoDlg::ReleasePlaySide() {
  const VaVediHandle instance = PlayInstance();
  if (instance == 0) return;
  // The recording ends with the video, and the page hears of it.
  EndLocalRecordWithVideo();
  m_recordResume = RecordResume::kNone;
  if (m_soundOpen) {
    m_soundOpen = false;
    VaVediCloseSound(instance);
  }
  // Stopping play ends the draw callbacks before the instance goes.
  VaVediStopPlay(instance);
  VaVediDestroyPlayInstance(instance);
  m_fishActive = false;
  m_stream.reset();
  {
    std::lock_guard lock(m_statusMu);
    m_awaitPicture = false;
  }
  m_playInstance.store(0, std::memory_order_release);
  // The player's last picture stays in the render child until it paints
  // again: without video the pane shows its idle look, not a frozen picture.
  if (m_render.GetSafeHwnd()) m_render.Invalidate();
}

int CBasicVideoDlg::StopPreview() {
  if (!HasStream()) return 0;
  auto connection = GetDeviceConnectionTable().FindById(m_deviceId);
  // The stream first: once it stopped no data callback can reach the
  // instance that is destroyed next. Without its connection the stream went
  // with it; the play side is still freed so that a later start opens a new
  // stream.
  if (m_stream) {
    m_stream->Stop(connection ? std::optional<DaDedHandle>(connection->LoginHandle())
                              : std::nullopt);
  }
  ReleasePlaySide();
  Invalidate();
  // The modes stay on; a zoom area belongs to the stream that closed.
  if (m_zoomMode || m_rectMode) m_zoomRect = RECT{0, 0, 0, 0};
  m_bitrateShown = false;
  return connection ? 0 : 3;
}

bool CBasicVideoDlg::StreamConnectionEnded() const {
  // Ids are never used again: a connection that is not in the table has
  // ended, and its streams with it. Such a stream shows its last picture for
  // ever, and a start would find the pane busy.
  return HasStream() && !GetDeviceConnectionTable().FindById(m_deviceId);
}

bool CBasicVideoDlg::StopEndedStream() {
  if (!StreamConnectionEnded()) return false;
  if (RecordStream())
    StopRecordPlay();
  else
    StopPreview();
  return true;
}

int CBasicVideoDlg::SetStreamType(uint32_t streamType) {
  if (streamType == m_streamType) return 0;
  m_streamType = streamType;
  if (!HasStream()) return 0;
  const int playType = m_fishActive ? m_fishMode : 0;
  StopPreview();
  return StartPreview(m_deviceId, playType);
}

void CBasicVideoDlg::SetCushion(int32_t cushion) {
  if (cushion == m_cushion) return;
  m_cushion = cushion;
  if (HasStream()) VaVediSetCushionRange(PlayInstance(), cushion != 0 ? 1 : 0, cushion);
}

void CBasicVideoDlg::SetVolume(int32_t volume) {
  m_volume = volume;
  if (HasStream()) VaVediSetPlayVolume_s(PlayInstance(), volume);
}

void CBasicVideoDlg::SetSoundWanted(bool wanted) {
  m_soundWanted = wanted;
  const VaVediHandle instance = PlayInstance();
  if (instance == 0 || !m_selected) return;
  if (wanted && !m_soundOpen) {
    VaVediOpenSound(instance);
    m_soundOpen = true;
  } else if (!wanted && m_soundOpen) {
    VaVediCloseSound(instance);
    m_soundOpen = false;
  }
}

void CBasicVideoDlg::PostPaneEvent(const Json::Value& data, int eventCode) {
  Json::Value event(Json::objectValue);
  if (m_role.eventMainType != 0) event["MainType"] = m_role.eventMainType;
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
    case WM_PANE_STREAM:
      OnStreamStatusCode(static_cast<int>(wParam));
      return 0;
    case WM_SIZE:
      OnSize(LOWORD(lParam), HIWORD(lParam));
      break;
    case WM_SHOWWINDOW:
      if (!wParam) ReleaseCursor();  // a hidden pane keeps no cursor inside it
      break;
    case WM_DESTROY:
      ReleaseCursor();
      break;
    case WM_SETCURSOR:
      if (!m_zoomMode && !m_rectMode) ::PostMessageW(::GetParent(m_hWnd), msg, wParam, lParam);
      return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
      OnMouse(msg, wParam, lParam);
      break;
    case WM_COMMAND:
      OnMenuCommand(static_cast<UINT>(LOWORD(wParam)));
      return 0;
    case WM_MEASUREITEM:
    case WM_DRAWITEM:
      if (OnMenuItem(msg, lParam)) return TRUE;
      break;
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
  // Files are the disk's business, whatever became of the connection.
  if (wParam == VAVEDI_NOTICE_RECORD_FAILED) {
    OnLocalRecordFailed();
    return 0;
  }
  if (wParam == VAVEDI_NOTICE_RECORD_CLOSED) {
    OnRecordClosed();
    return 0;
  }
  if (wParam == VAVEDI_NOTICE_RECORD_ENDED) {
    OnLocalRecordStreamEnded();
    return 0;
  }
  if (wParam == VAVEDI_NOTICE_PICTURE) {
    TellPlaying();
    return 0;
  }
  auto connection = GetDeviceConnectionTable().FindById(m_deviceId);
  if (!connection || connection->LoginHandle() == 0) return 0;
  switch (wParam) {
    case VAVEDI_NOTICE_MORE_DATA:
      if (m_stream) m_stream->MoreDataWanted();
      break;
    case VAVEDI_NOTICE_PLAY_ENDED:
      if (!m_inSyncGroup) PostPaneEvent(Json::Value(Json::objectValue), kPanePlayEnded);
      break;
    case VAVEDI_NOTICE_OTHER:
      PostPaneEvent(Json::Value(Json::objectValue), kPanePlayNotice);
      break;
    default:
      break;
  }
  return 0;
}

void CBasicVideoDlg::OnStreamStatusCode(int code) {
  // Only 202 comes here; the others are told from the stream's thread.
  if (code == kStatusConnected) TellPlaying();
}

void CBasicVideoDlg::OnStreamStatusFromStream(int code) {
  // Under the lock a 202 told with a picture cannot follow the stream's
  // later 201 or 203 to the page.
  {
    std::lock_guard lock(m_statusMu);
    m_awaitPicture = code == kStatusConnected;
    if (code != kStatusConnected) PostPaneEvent(Json::Value(Json::objectValue), code);
  }
  if (code == kStatusConnected)
    ::PostMessageW(m_hWnd, WM_PANE_STREAM, static_cast<WPARAM>(code), 0);
}

void CBasicVideoDlg::TellPlaying() {
  const VaVediHandle instance = PlayInstance();
  int width = 0;
  int height = 0;
  if (instance == 0 || VaVediGetPlayPicSize(instance, &width, &height) != 0) return;
  {
    std::lock_guard lock(m_statusMu);
    if (!m_awaitPicture) return;
    m_awaitPicture = false;
    PostPaneEvent(Json::Value(Json::objectValue), kStatusConnected);
  }
  OnStreamPlaying();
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
    // 202 waits for the player's first picture, on the pane's thread.
    pane->OnStreamStatusFromStream(code);
  } catch (...) {
    kyplat::LogCaught("stream-callback");
    // Never unwind into the device library's thread.
  }
}
