// Analytics overlay editors: the base page that shows one channel's live
// video in one of its panes and paints an editable rule over each picture.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "analytics/editor_cursor.h"
#include "analytics/param_video_ptr.h"
#include "analytics/reference_space.h"
#include "base/protocol.h"
#include "platform/gdi/wingdi.h"
#include "platform/win/cwnd.h"
#include "platform/win/win32.h"

class ControlHost;
class CBasicVideoDlg;

class CParamVideo : public CWnd {
 public:
  explicit CParamVideo(uint32_t pageType = kEditorBase);
  // Stops every pane first: no draw callback may reach a page being torn down.
  // Delete pages through ParamVideoPtr, which does so before the editor's own
  // part goes.
  ~CParamVideo() override;

  // "1" when the page already has a window, "0" created, "-1" not created.
  std::u16string CreatePage(const ControlHost* control, const Json::Value& style);
  // Takes the page's draw callback off every pane, then stops every pane.
  void CloseAll();
  void OpenVideo(const Json::Value& data);
  // Frees the panes whose connection has ended, whoever ended it.
  void StopEndedStreams();
  void CloseVideo(const Json::Value& data);
  void ShowChannel(uint32_t channel);
  void SetFullScreen(bool on);

  // The rule from and to the page; the base page has none.
  virtual void SetParam(const Json::Value& /*data*/) {}
  virtual std::u16string GetParam() { return u"0"; }

  size_t PaneCount() const { return m_arrVideo.size(); }
  CBasicVideoDlg* Pane(size_t index) const {
    return index < m_arrVideo.size() ? m_arrVideo[index].get() : nullptr;
  }

  uint32_t PageType() const { return m_nPageType; }
  bool IsFullScreen() const { return m_bFullScreen; }
  // Whether a double click may show the page full screen (MainType 132).
  bool SupportFull() const { return m_bSupportFull; }
  void SetSupportFull(bool on) { m_bSupportFull = on; }
  uint32_t VideoColour() const { return m_clrVideo; }  // ARGB
  int CurrentChannel() const { return m_nCurChannel; }
  // The overlay's reference space (m_nRefWidth x m_nRefHeight).
  ReferenceSpace Reference() const { return ReferenceSpace{m_nRefWidth, m_nRefHeight}; }

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // Render thread, under m_modelMu.
  virtual void DrawOverlay(HDC /*dc*/, int /*width*/, int /*height*/, int, int) {}
  // Mouse handlers of the editors; positions in page client pixels.
  virtual void OnMouseMove(UINT /*flags*/, POINT /*point*/) {}
  virtual void OnLButtonDown(UINT /*flags*/, POINT /*point*/) {}
  virtual void OnLButtonUp(UINT /*flags*/, POINT /*point*/) {}

  // Takes the draw callback off every pane and stops its stream: afterwards
  // the render thread is done with the page. StopPane: the same for one.
  void StopPanes();
  void StopPane(CBasicVideoDlg& pane);
  // Client size of the page, kept for the render thread (read it there under
  // m_modelMu; the UI thread writes it).
  SIZE PageSize() const { return m_pageSize; }
  HWND ControlWindow() const { return m_ctrlWnd; }
  // Render thread, under m_modelMu: the play library's instance of the shown
  // pane, or 0.
  uint32_t ShownPlayInstance() const;

  // While a press lasts the cursor stays inside the page; hiding or
  // destroying the page frees it.
  void ConfineCursor() { m_cursorClip.Confine(m_hWnd); }
  void FreeCursor() { m_cursorClip.Free(); }
  bool CursorConfined() const { return m_cursorClip.Confined(); }
  // Set by an editor whose mouse-move handler chose the cursor: WM_SETCURSOR
  // then returns at once instead of showing the arrow.
  bool m_bOwnCursor = false;

  // Guards the model against the render thread's draw calls.
  mutable std::mutex m_modelMu;
  // Editors with a reference space of their own set it.
  int m_nRefWidth = kRefWidth;
  int m_nRefHeight = kRefHeight;

 private:
  friend int OnDrawOverlay(void* dc, int width, int height, void* user, int, int);

  void ParseStyle(const Json::Value& style);
  void CreateVideoWindows();
  void OnSize();
  void OnLButtonDblClk();

  uint32_t m_nPageType;
  bool m_bFullScreen = false;
  bool m_bSupportFull = false;
  uint32_t m_clrVideo = 0xFF000000;  // ARGB
  uint8_t m_nVideoNums = 8;
  int m_nCurChannel = 0;  // written under m_modelMu
  RECT m_rcSaved{};
  std::vector<std::unique_ptr<CBasicVideoDlg>> m_arrVideo;
  const ControlHost* m_pCtrl = nullptr;
  HWND m_ctrlWnd = nullptr;
  SIZE m_pageSize{};  // under m_modelMu
  CursorClip m_cursorClip;
};

// VaVedi's draw callback of an editor's pane: user is the page.
int OnDrawOverlay(void* dc, int width, int height, void* user, int, int);

// The editor of a page type (3 to 20 but 7), or null.
ParamVideoPtr MakeParamVideoEditor(uint32_t pageType, uint32_t deviceId);
