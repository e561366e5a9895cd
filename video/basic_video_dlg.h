// One video pane: a borderless child window that shows one channel of one
// device through a VaVedi play instance, and reports what happens to it to
// the page as pane events.
#pragma once

#include <json/value.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/daded/DaDed.h"
#include "platform/vavedi/VaVedi.h"
#include "platform/win/cwnd.h"
#include "video/show_static.h"

// Messages of a pane's window.
constexpr UINT WM_PLAY_NOTIFY = 1027;            // from its play instance; wParam a notice
constexpr UINT WM_PANE_STATUS = WM_USER + 11;    // from itself; wParam an event code

// Window modes of a pane: which owner it serves.
enum : uint8_t { kPaneLive = 1, kPanePlayback = 2, kPaneEditor = 7 };

// Status codes of a stream that switch the loading picture on and off.
constexpr int kStatusConnecting = 201;
constexpr int kStatusConnected = 202;
constexpr int kLoadingPictureId = 223;

class CBasicVideoDlg : public CWnd {
 public:
  CBasicVideoDlg();
  // Stops a stream that is still open first: no stream or draw callback may
  // reach a pane that is gone.
  ~CBasicVideoDlg() override;

  // Creates the pane's window (hidden) and its render child as children of
  // parent.
  bool CreatePane(HWND parent, uint8_t windowMode, HWND eventWindow, uint8_t channel);

  // 0 started (or a stream is already open), 3 no such connection, no play
  // instance, or the device refused the stream.
  int StartPreview(int32_t deviceId, int playType);
  // 0 closed (or nothing open), 3 no such connection (the play side is
  // released all the same).
  int StopPreview();
  int SetStreamType(uint32_t streamType);
  // Any thread.
  void PostPaneEvent(const Json::Value& data, int eventCode);

  bool HasStream() const { return PlayInstance() != 0; }
  VaVediHandle PlayInstance() const { return m_playInstance.load(std::memory_order_acquire); }
  DaDedHandle PreviewHandle() const { return m_previewHandle; }
  HWND RenderWindow() const { return m_render.GetSafeHwnd(); }
  const CShowStaic& RenderChild() const { return m_render; }

  // Members the owner writes directly after construction.
  uint8_t m_channel = 0;
  uint8_t m_displayChannel = 0;
  uint8_t m_windowMode = 0;
  HWND m_eventWindow = nullptr;
  int32_t m_deviceId = 0;
  uint32_t m_streamType = 0;
  DaDedHandle m_recordPlayHandle = 0;
  int32_t m_recordChannel = -1;
  bool m_inSyncGroup = false;
  bool m_selected = false;
  bool m_soundWanted = false;
  bool m_soundOpen = false;
  int32_t m_volume = 0;
  int32_t m_keepAspect = 0;
  int32_t m_cushion = 200;
  int32_t m_autoReconnect = 1;
  int32_t m_wireless = 0;
  int32_t m_statusPicture = 0;
  int32_t m_fishMode = 0;
  bool m_fishActive = false;
  bool m_bitrateShown = false;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  friend int OnPreviewData(const void* data, unsigned int length, void* user);
  friend void OnStreamStatus(int code, void* user);

  LRESULT OnPlayMessage(WPARAM wParam, LPARAM lParam);
  void ReleasePlaySide();

  std::atomic<VaVediHandle> m_playInstance{0};
  DaDedHandle m_previewHandle = 0;
  CShowStaic m_render;
};

// DaDed's callbacks of live streams; user is the pane.
int OnPreviewData(const void* data, unsigned int length, void* user);
void OnStreamStatus(int code, void* user);
// VaVedi's draw callback of live panes (drawing over the video).
int OnPaneDraw(void* dc, int width, int height, void* user, int reserved1, int reserved2);
