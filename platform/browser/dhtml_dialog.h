// An MFC-shaped HTML dialog: a top-level frame that hosts the system browser
// over its whole client area, runs a modal loop with message pre-translation,
// and keeps its frame within the sizes that WM_GETMINMAXINFO answers. The
// frame is a window of the window layer and, on the screen, a toolkit window
// that follows it: caption, size, maximised state and minimum size; closing
// that window is the system menu's Close, and its keys go through the
// dialog's pre-translation before the page sees them.
#pragma once

#include <memory>
#include <string>

#include "platform/browser/browser_window.h"
#include "platform/browser/dialog_defs.h"
#include "platform/win/cwnd.h"

// The part of a dialog resource that a frame-only dialog uses.
struct DialogTemplate {
  UINT id = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  int cxDialogUnits = 0;
  int cyDialogUnits = 0;
  std::u16string caption;
};

class CDHtmlDialog : public CWnd {
 public:
  // htmlResId names an HTML resource to show at start; 0 or an id that the
  // program does not carry shows nothing until the first Navigate.
  CDHtmlDialog(const DialogTemplate& dialogTemplate, UINT htmlResId, CWnd* parent);
  ~CDHtmlDialog() override;

  // Creates the frame and its browser and runs OnInitDialog, without a loop.
  BOOL Create();
  // Create, then the modal loop until EndDialog; destroys the frame and
  // answers the EndDialog result (-1 when the frame could not be made).
  LONG_PTR DoModal();
  // Dispatches every message ready now through PreTranslateMessage; false
  // once the dialog has ended or its frame is gone.
  bool PumpMessages();
  // Runs the main loop (the toolkit's events and the window layer's
  // messages) until nothing is ready; false as PumpMessages.
  bool PumpAll();
  void EndDialog(int result);
  bool IsEnded() const { return m_ended; }

  virtual BOOL OnInitDialog();
  // TRUE when the message was handled and must be neither translated nor
  // dispatched. The default plays the dialog manager: Enter and Esc for the
  // dialog or any window inside it become IDOK and IDCANCEL.
  virtual BOOL PreTranslateMessage(MSG* msg);

  void SetWindowText(const std::u16string& text);
  const std::u16string& GetWindowText() const { return m_text; }
  DWORD GetStyle() const { return m_style; }
  void ModifyStyle(DWORD remove, DWORD add) { m_style = (m_style & ~remove) | add; }
  bool IsZoomed() const { return m_maximized; }

  kybrowser::CBrowserWindow* Browser() { return m_browser.get(); }
  // The toolkit window that shows the frame (a GtkWindow).
  void* FrameWindow() const { return m_frame; }
  void SetHostFlags(DWORD flags);
  DWORD GetHostFlags() const { return m_hostFlags; }
  void Navigate(const std::u16string& url);

  // The user drags the frame to width x height: a frame without
  // WS_THICKFRAME keeps its size, a resizable one is held within the
  // WM_GETMINMAXINFO tracking limits. FALSE when the size did not change as asked.
  BOOL ResizeFrame(int width, int height);

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  virtual void OnGetMinMaxInfo(MINMAXINFO* info);
  // The dialog window's own paint (under the browser).
  void PaintBackground();

  UINT m_nIDHTML = 0;
  CWnd* m_pParentWnd = nullptr;

 private:
  MINMAXINFO QueryMinMax();
  void Maximize();
  void ShowFrame();
  void DestroyFrame();
  // A key of the toolkit window: handed to the page's process and, going
  // down, through pre-translation. TRUE when swallowed.
  BOOL OnToolkitKey(unsigned keyval, bool down);
  static int OnToolkitKeyEvent(void* widget, void* event, CDHtmlDialog* self);
  static int OnToolkitDelete(void* widget, void* event, CDHtmlDialog* self);
  static int OnToolkitConfigure(void* widget, void* event, CDHtmlDialog* self);

  DialogTemplate m_template;
  std::unique_ptr<kybrowser::CBrowserWindow> m_browser;
  std::u16string m_text;
  DWORD m_style = 0;
  DWORD m_hostFlags = 0;
  bool m_maximized = false;
  bool m_ended = false;
  int m_result = 0;
  void* m_frame = nullptr;  // the toolkit window
};
