// A small MFC-shaped window class over the Win32 layer: a C++ object owns one
// window and receives its messages through the virtual WindowProc.
#pragma once

#include "platform/win/win32.h"

class CWnd {
 public:
  CWnd() = default;
  virtual ~CWnd();  // destroys the window if it still exists
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  // Creates the window (a child when parent is given) on the calling thread
  // and attaches it to this object before WM_NCCREATE is handled.
  BOOL CreateEx(DWORD exStyle, DWORD style, const RECT& rect, HWND parent, UINT id = 0);
  BOOL DestroyWindow();

  HWND GetSafeHwnd() const { return m_hWnd; }
  // The CWnd attached to a window of this process, or null.
  static CWnd* FromHandle(HWND hwnd);

  BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
  BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
  BOOL MoveWindow(const RECT& rect, BOOL repaint = TRUE);
  void GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }
  BOOL PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
    return ::PostMessageW(m_hWnd, msg, wParam, lParam);
  }
  LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
    return ::SendMessageW(m_hWnd, msg, wParam, lParam);
  }
  UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs) {
    return ::SetTimer(m_hWnd, id, elapseMs, nullptr);
  }
  BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
  void Invalidate() { ::InvalidateRect(m_hWnd, nullptr, TRUE); }

  HWND m_hWnd = nullptr;

 protected:
  // Default handling: calls DefWindowProcW. An exception that leaves it is
  // caught by the shared window procedure, which then gives the message the
  // default handling: window classes need no catch of their own.
  virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcW(m_hWnd, msg, wParam, lParam);
  }
  // Called after WM_NCDESTROY, when m_hWnd has been cleared.
  virtual void PostNcDestroy() {}

 private:
  static LRESULT StaticWndProc(HWND, UINT, WPARAM, LPARAM);
};
