// The control a page embeds: owns the video dialogs, the editors, the PTZ
// queue and the parameter manager, answers "SendMsgToPlugin" and fires
// "SendMsgToWeb" on its own thread.
#pragma once

#include <json/value.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "analytics/param_video_ptr.h"
#include "base/connection_subscriber.h"
#include "base/control_host.h"
#include "base/request.h"
#include "platform/win/cwnd.h"

class PtzQueue;
class CPreViewDlg;
class CPlayBackDlg;
class ParamManager;
class CTimeline;
class CParamRemoteTest;
class CParamRemoteUpgrade;

// Its parts see it as a ControlHost (their parent window and event window),
// the connections it logs in to as a ConnectionSubscriber.
class CKyVideoCtrl : public CWnd, public ControlHost, public ConnectionSubscriber {
 public:
  using EventSink = std::function<void(const std::u16string&)>;

  CKyVideoCtrl();
  // A host may drop the control without MainType 4 (a page reload): the
  // destructor then tears down exactly as MainType 4 does.
  ~CKyVideoCtrl() override;

  // Method "SendMsgToPlugin": the reply text, or nullopt for a null string.
  std::optional<std::u16string> SendMsgToPlugin(std::u16string_view request);

  // In-place activation by the host: the control's window as a child of
  // parent over rect.
  bool CreateControlWindow(HWND parent, const RECT& rect);
  // Where "SendMsgToWeb" goes (the host's handler or the event connection point).
  void SetEventSink(EventSink sink) { m_eventSink = std::move(sink); }
  void FireSendMsgToWeb(const std::u16string& text);
  // The window events are posted to; readable from any thread.
  HWND EventWindow() const override { return m_eventWindow.load(std::memory_order_acquire); }
  HWND ControlWindow() const override { return m_hWnd; }
  // Points the parameter manager at the connection that logged in.
  void OnConnectionLoggedIn(const std::weak_ptr<CDeviceConnection>& connection) override;

  // Request handlers of the control itself (MainTypes 62, 32, 85, 132, 4).
  std::u16string InitPages(const Request& request);
  std::u16string ShowPage(const Request& request);
  // NoReply() for the video of a pane the page does not have.
  std::u16string ParamVideoRequest(const Request& request);
  std::u16string SetSupportFull(const Request& request);
  // MainType 46; a connection it ends stops the playback that used it.
  std::u16string LogoutRequest(const Request& request);
  // The connection has ended (a logout, a control's release): every
  // control's panes that showed its video, its searches and downloads stop
  // now. On the page's thread.
  static void TellConnectionEnded(int32_t deviceId);
  void OnConnectionEnded(int32_t deviceId);
  std::u16string ReleaseRequest(const Request& request);

  // The teardown of MainType 4; a second call finds nothing left to do.
  void ReleaseControl();
  void CreateParamVideoPage(uint32_t pageType, uint32_t deviceId);
  // The Esc rule for this control (called by the keyboard hook).
  void ExitFullScreen(LPARAM keyData, int hookCode);

  bool IsReleased() const { return m_released; }
  uint32_t RegistryNumber() const { return m_registryNumber; }

  // The control's parts, for the request router, tests and tools; each is null
  // before it is made and after the teardown of MainType 4.
  PtzQueue* Ptz() const { return m_ptzQueue.get(); }
  CPreViewDlg* PreviewDlg() const { return m_previewDlg.get(); }
  CPlayBackDlg* PlaybackDlg() const { return m_playbackDlg.get(); }
  // The editor page MainType 85 made, if any.
  CParamVideo* Editor() const { return m_paramVideo.get(); }
  ParamManager* Params() const { return m_paramManager.get(); }
  CTimeline* Timeline() const { return m_timeline.get(); }
  CParamRemoteTest* RemoteTest() const { return m_remoteTest.get(); }
  CParamRemoteUpgrade* RemoteUpgrade() const { return m_remoteUpgrade.get(); }
  // A new time bar in place of the current one, and dropping it: the timeline
  // fuzz target starts every input from a fresh bar.
  void RenewTimeline();
  void DropTimeline();

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnSize();
  void LeaveRegistry();

  std::unique_ptr<PtzQueue> m_ptzQueue;
  std::unique_ptr<CPreViewDlg> m_previewDlg;
  std::unique_ptr<CPlayBackDlg> m_playbackDlg;
  ParamVideoPtr m_paramVideo;
  std::unique_ptr<ParamManager> m_paramManager;
  std::unique_ptr<CTimeline> m_timeline;
  std::unique_ptr<CParamRemoteTest> m_remoteTest;
  std::unique_ptr<CParamRemoteUpgrade> m_remoteUpgrade;
  Json::Value m_editorStyle;
  uint32_t m_registryNumber = 0;
  bool m_inRegistry = false;
  bool m_released = false;
  std::atomic<HWND> m_eventWindow{nullptr};
  EventSink m_eventSink;
};
