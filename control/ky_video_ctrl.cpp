/*
 * Runs one embedded control. The constructor makes every dialog, editor and worker, registers the
 * control under a new number and takes a share of its thread's Esc hook. ReleaseControl undoes all
 * of that, and the destructor also calls it. Page requests enter through SendMsgToPlugin, which
 * hands them to RouteRequest. Events reach the page only from WindowProc, which fires them through
 * the event sink on the window's thread. An ended connection fans out from TellConnectionEnded to
 * every registered control that is not released.
 */
#include "control/ky_video_ctrl.h"

#include <vector>

#include "analytics/param_video.h"
#include "base/device_connection_table.h"
#include "base/event_path.h"
#include "base/json_text.h"
#include "base/protocol.h"
#include "base/request_fields.h"
#include "control/keyboard_hook.h"
#include "control/login.h"
#include "control/ptz_queue.h"
#include "control/request_router.h"
#include "params/core/param_manager.h"
#include "params/system/param_remote_test.h"
#include "params/system/param_remote_upgrade.h"
#include "video/playback_dlg.h"
#include "video/preview_dlg.h"
#include "video/timeline.h"

// The parts come first; only then does the control join g_controlRegistry, where the Esc hook and
// TellConnectionEnded can reach it.
CKyVideoCtrl::CKyVideoCtrl() {
  m_previewDlg = std::make_unique<CPreViewDlg>();
  m_playbackDlg = std::make_unique<CPlayBackDlg>(this);
  m_timeline = std::make_unique<CTimeline>();
  m_ptzQueue = std::make_unique<PtzQueue>();
  // The queue is started with this control; ReleaseControl calls Stop before resetting it.
  m_ptzQueue->Start(this);
  m_paramManager = std::make_unique<ParamManager>();
  m_remoteTest = std::make_unique<CParamRemoteTest>();
  m_remoteUpgrade = std::make_unique<CParamRemoteUpgrade>();

  // Post-increment: the first control gets 0, the next 1, and so on. Numbers are not reused, so a
  // number taken from a copied list and since erased simply misses in the map.
  m_registryNumber = g_controlRegistryCounter++;
  g_controlRegistry[m_registryNumber] = this;
  m_inRegistry = true;
  // Counted per thread: the first control on a thread installs the hook and later ones only share
  // it. LeaveRegistry gives the share back.
  AcquireKeyboardHook();
}

// ReleaseControl runs while the window still exists. After a ReleaseRequest it finds every part
// already null, and LeaveRegistry checks m_inRegistry.
CKyVideoCtrl::~CKyVideoCtrl() {
  ReleaseControl();
  // Destroying the window passes through WM_NCDESTROY, which clears the event window and discards
  // events still queued for it.
  if (m_hWnd) DestroyWindow();
  m_eventWindow.store(nullptr, std::memory_order_release);
}

// A second activation keeps the existing window. The event window is published only after CreateEx
// succeeds, with release order, so a thread reading EventWindow sees a created window.
bool CKyVideoCtrl::CreateControlWindow(HWND parent, const RECT& rect) {
  if (m_hWnd) return true;
  if (!CreateEx(0, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent)) return false;
  m_eventWindow.store(m_hWnd, std::memory_order_release);
  return true;
}

std::optional<std::u16string> CKyVideoCtrl::SendMsgToPlugin(std::u16string_view request) {
  return RouteRequest(*this, request);
}

void CKyVideoCtrl::FireSendMsgToWeb(const std::u16string& text) {
  // A handler that throws is caught by the shared window procedure, the
  // only caller: the page's handler failing never takes the host down.
  if (m_eventSink) m_eventSink(text);
}

LRESULT CKyVideoCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_WEB_EVENT:
      // FireWebEvents gets this window and a callback that fires each text through the sink, on
      // this thread.
      FireWebEvents(m_hWnd, [this](const std::u16string& text) { FireSendMsgToWeb(text); });
      break;
    // Posted by ExitFullScreen: tells the page that Esc was pressed, as an event with MainType
    // kEventEsc and SubType kEscPressed.
    case WM_ESC_EXIT: {
      Json::Value event(Json::objectValue);
      event["MainType"] = kEventEsc;
      event["SubType"] = kEscPressed;
      FireSendMsgToWeb(JsonWriteW(event));
      break;
    }
    // The base handler runs first, then OnSize refits the children. ExitFullScreen posts WM_SIZE
    // to refit them after leaving full screen.
    case WM_SIZE: {
      LRESULT result = CWnd::WindowProc(msg, wParam, lParam);
      OnSize();
      return result;
    }
    case WM_NCDESTROY: {
      // Events still queued for this window will never be fired: free them.
      HWND gone = m_hWnd;
      // Cleared before the base handler runs, so nothing new is queued for a handle that is going.
      // The handle is copied first so DiscardWebEvents still gets it.
      m_eventWindow.store(nullptr, std::memory_order_release);
      LRESULT result = CWnd::WindowProc(msg, wParam, lParam);
      DiscardWebEvents(gone);
      return result;
    }
    default:
      break;
  }
  return CWnd::WindowProc(msg, wParam, lParam);
}

void CKyVideoCtrl::OnSize() {
  if (!m_hWnd) return;
  RECT rc;
  ::GetClientRect(m_hWnd, &rc);
  // Every child that has a window is stretched over the whole client area, hidden ones too, so a
  // later ShowPage shows them at the right size.
  CWnd* children[] = {m_previewDlg.get(), m_playbackDlg.get(), m_paramVideo.get(),
                      m_timeline.get()};
  for (CWnd* child : children) {
    if (child && child->GetSafeHwnd()) child->MoveWindow(rc, TRUE);
  }
}

// Called by the keyboard hook for Esc on this control's thread. Each page that is full screen
// leaves it; the page event and the refit are posted, so they run from the window procedure after
// the hook returns.
void CKyVideoCtrl::ExitFullScreen(LPARAM keyData, int hookCode) {
  bool previewHasWindow = m_previewDlg && m_previewDlg->GetSafeHwnd();
  if (previewHasWindow && m_previewDlg->IsTessera()) {
    // The desktop shell delivers each press twice: act on the release only.
    bool released = (static_cast<uint64_t>(keyData) >> 31) & 1;
    if (hookCode != HC_ACTION || !released) return;
  }
  if (previewHasWindow && m_previewDlg->IsFullScreen()) m_previewDlg->SetFullScreen(false);
  if (m_playbackDlg && m_playbackDlg->GetSafeHwnd() && m_playbackDlg->IsFullScreen()) {
    m_playbackDlg->SetFullScreen(false);
  }
  if (m_paramVideo && m_paramVideo->GetSafeHwnd() && m_paramVideo->IsFullScreen()) {
    m_paramVideo->SetFullScreen(false);
  }
  PostMessage(WM_ESC_EXIT, 0, 0);
  PostMessage(WM_SIZE, 0, 0);
}

void CKyVideoCtrl::OnConnectionLoggedIn(const std::weak_ptr<CDeviceConnection>& connection) {
  // The connection's subscriber lock is held: the control leaves every
  // connection (ReleaseControl) before it deletes its manager.
  if (m_paramManager) m_paramManager->SetCurrentConnection(connection);
}

// Only the create subtype does anything, and never after release; the reply is "0" either way. The
// editor's style is kept for CreateParamVideoPage, because ShowPage makes the editor later.
std::u16string CKyVideoCtrl::InitPages(const Request& request) {
  const Json::Value& data = request.data;
  if (request.subType != kInitPagesCreate || m_released) return u"0";
  m_playbackDlg->CreatePage(this, JsonMember(data, "Playback"));
  m_previewDlg->CreatePreview(this, JsonMember(data, "Preview"));
  m_editorStyle = JsonMember(data, "Paramvideo");
  return u"0";
}

std::u16string CKyVideoCtrl::ShowPage(const Request& request) {
  const int32_t subType = request.subType;
  if (m_released) return u"0";
  auto show = [](CWnd* wnd, int cmd) {
    if (wnd && wnd->GetSafeHwnd()) wnd->ShowWindow(cmd);
  };
  // The three fixed subtypes each show one page or none. Any other value is taken as an editor
  // page type, with the device taken from ID.
  switch (subType) {
    case kShowPreview:
      show(m_playbackDlg.get(), SW_HIDE);
      show(m_paramVideo.get(), SW_HIDE);
      show(m_previewDlg.get(), SW_SHOW);
      break;
    case kShowPlayback:
      show(m_previewDlg.get(), SW_HIDE);
      show(m_paramVideo.get(), SW_HIDE);
      show(m_playbackDlg.get(), SW_SHOW);
      break;
    case kShowNone:
      show(m_previewDlg.get(), SW_HIDE);
      show(m_playbackDlg.get(), SW_HIDE);
      show(m_paramVideo.get(), SW_HIDE);
      break;
    default:
      show(m_previewDlg.get(), SW_HIDE);
      show(m_playbackDlg.get(), SW_HIDE);
      // A negative subtype wraps, e.g. -1 becomes 4294967295.
      CreateParamVideoPage(static_cast<uint32_t>(subType), JsonReadUInt(request.data, "ID", 0));
      ::Sleep(500);  // lets the editor's video start before it is shown
      show(m_paramVideo.get(), SW_SHOW);
      break;
  }
  return u"0";
}

void CKyVideoCtrl::CreateParamVideoPage(uint32_t pageType, uint32_t deviceId) {
  // Asking for the page type already shown keeps the editor and ignores deviceId. Any other type
  // replaces it. MakeParamVideoEditor may return null, which leaves no editor.
  if (m_paramVideo && m_paramVideo->PageType() == pageType) return;
  m_paramVideo.reset();  // closes every pane of the old page first
  m_paramVideo = MakeParamVideoEditor(pageType, deviceId);
  if (m_paramVideo) m_paramVideo->CreatePage(this, m_editorStyle);
}

std::u16string CKyVideoCtrl::ParamVideoRequest(const Request& request) {
  const Json::Value& data = request.data;
  if (!m_paramVideo) return u"0";
  switch (request.subType) {
    case kEditorOpenVideo:
    case kEditorCloseVideo: {
      // A pane the page does not have fails the request: it answers no text.
      const size_t panes = m_paramVideo->PaneCount();
      // With 4 panes, a Channel of 4 or more fails; a page with no panes takes any Channel.
      if (panes != 0 && JsonReadUInt(data, "Channel", 0) >= panes) return NoReply();
      if (request.subType == kEditorOpenVideo)
        m_paramVideo->OpenVideo(data);
      else
        m_paramVideo->CloseVideo(data);
      break;
    }
    case kEditorGetParam:
      // The request must name this editor's page type; otherwise it answers "0" and nothing is
      // read or written.
      if (NeedKey(data, "PageType", FieldType::kCount) &&
          JsonReadUInt(data, "PageType", 0) == m_paramVideo->PageType()) {
        return m_paramVideo->GetParam();
      }
      break;
    case kEditorSetParam:
      if (NeedKey(data, "PageType", FieldType::kCount) &&
          JsonReadUInt(data, "PageType", 0) == m_paramVideo->PageType()) {
        m_paramVideo->SetParam(data);
      }
      break;
    case kEditorShowChannel:
      m_paramVideo->ShowChannel(JsonReadUInt(data, "Channel", 0));
      break;
    default:
      break;
  }
  return u"0";
}

std::u16string CKyVideoCtrl::SetSupportFull(const Request& request) {
  // The flag is applied only when it is present as true or false; the reply is NoReply() in every
  // case.
  if (m_paramVideo && NeedKey(request.data, "bSupportFull", FieldType::kTrueOrFalse)) {
    m_paramVideo->SetSupportFull(JsonReadBool(request.data, "bSupportFull", false));
  }
  return NoReply();
}

void CKyVideoCtrl::LeaveRegistry() {
  // The guard gives the hook share back exactly once, even when both ReleaseRequest and the
  // destructor run ReleaseControl.
  if (!m_inRegistry) return;
  g_controlRegistry.erase(m_registryNumber);
  m_inRegistry = false;
  ReleaseKeyboardHook();
}

void CKyVideoCtrl::ReleaseControl() {
  // First leave every connection, so no callback or worker reaches this
  // control or its parts while they are being deleted.
  const std::vector<int32_t> ended = GetDeviceConnectionTable().ReleaseEverywhere(this);
  // Streams stop while every part still exists to stop its own.
  if (m_previewDlg) m_previewDlg->StopAllPanes();
  if (m_playbackDlg) m_playbackDlg->StopAllPanes();
  if (m_paramVideo) m_paramVideo->CloseAll();
  // From here on, the Esc hook and TellConnectionEnded no longer reach this control, before its
  // parts are freed.
  LeaveRegistry();
  // The worker is joined before its queue goes; waiting commands are dropped.
  if (m_ptzQueue) m_ptzQueue->Stop();
  m_ptzQueue.reset();
  m_previewDlg.reset();
  m_playbackDlg.reset();
  m_paramVideo.reset();
  if (m_paramManager) m_paramManager->Stop();
  m_paramManager.reset();
  m_timeline.reset();
  m_remoteTest.reset();
  m_remoteUpgrade.reset();
  m_released = true;
  // The broadcast comes last, after this control has left the registry, so only other controls
  // hear of the connections ReleaseEverywhere reported as ended.
  for (int32_t id : ended) TellConnectionEnded(id);
}

void CKyVideoCtrl::TellConnectionEnded(int32_t deviceId) {
  // Each control is looked up again: one may go while another is told.
  std::vector<uint32_t> numbers;
  for (const auto& [number, control] : g_controlRegistry) numbers.push_back(number);
  for (uint32_t number : numbers) {
    auto it = g_controlRegistry.find(number);
    // A released control is skipped, since its parts are gone.
    if (it != g_controlRegistry.end() && !it->second->IsReleased())
      it->second->OnConnectionEnded(deviceId);
  }
}

void CKyVideoCtrl::OnConnectionEnded(int32_t deviceId) {
  if (m_previewDlg) m_previewDlg->OnConnectionEnded(deviceId);
  if (m_playbackDlg) m_playbackDlg->OnConnectionEnded(deviceId);
  // The dialogs get the device id; the editor is told without it.
  if (m_paramVideo) m_paramVideo->StopEndedStreams();
}

void CKyVideoCtrl::RenewTimeline() { m_timeline = std::make_unique<CTimeline>(); }

void CKyVideoCtrl::DropTimeline() { m_timeline.reset(); }

std::u16string CKyVideoCtrl::LogoutRequest(const Request& request) {
  const int32_t id = JsonReadInt(request.data, "ID", 0);
  // Looking the id up before and after Logout tells whether this logout ended the connection. An
  // id that was open and is now gone is broadcast; one still open afterwards is not.
  const bool open = GetDeviceConnectionTable().FindById(id) != nullptr;
  std::u16string reply = Logout(this, request);
  // The connection has ended: what played or searched on it stops now, in
  // every control that used it, so that nothing waits for a device that is
  // gone and no pane goes on showing its last picture.
  if (open && !GetDeviceConnectionTable().FindById(id)) TellConnectionEnded(id);
  return reply;
}

// The control is torn down first, then the connection named by ID is released for it. A missing ID
// reads as 0, and the reply is "0" either way.
std::u16string CKyVideoCtrl::ReleaseRequest(const Request& request) {
  ReleaseControl();
  GetDeviceConnectionTable().Release(this, JsonReadInt(request.data, "ID", 0));
  return u"0";
}
