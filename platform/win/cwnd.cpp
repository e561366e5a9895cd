#include "platform/win/cwnd.h"

#include "platform/sys/diag_log.h"
#include "platform/win/input.h"

#include <mutex>
#include <unordered_map>

namespace {

constexpr char16_t kClassName[] = u"KyCWnd";

// Window to object map; its own lock, never held while calling out. Never
// destroyed, as static CWnd objects elsewhere may outlive it.
struct WndObjects {
  std::mutex mutex;
  std::unordered_map<HWND, CWnd*> map;
};
WndObjects& TheObjects() {
  static WndObjects* objects = new WndObjects;
  return *objects;
}

void Attach(HWND hwnd, CWnd* wnd) {
  WndObjects& o = TheObjects();
  std::lock_guard lock(o.mutex);
  o.map[hwnd] = wnd;
}

void Detach(HWND hwnd) {
  WndObjects& o = TheObjects();
  std::lock_guard lock(o.mutex);
  o.map.erase(hwnd);
}

CWnd* LookupWnd(HWND hwnd) {
  WndObjects& o = TheObjects();
  std::lock_guard lock(o.mutex);
  auto it = o.map.find(hwnd);
  return it == o.map.end() ? nullptr : it->second;
}

}  // namespace

CWnd::~CWnd() {
  if (!m_hWnd) return;
  const HWND hwnd = m_hWnd;
  ::DestroyWindow(hwnd);  // runs the base handlers: the derived part is gone
  Detach(hwnd);           // even when the window could not be destroyed here
  m_hWnd = nullptr;
}

BOOL CWnd::CreateEx(DWORD exStyle, DWORD style, const RECT& rect, HWND parent, UINT id) {
  if (m_hWnd) return FALSE;
  static const WORD atom = [] {
    WNDCLASSW wc;
    wc.style = CS_DBLCLKS;  // dialogs and controls tell double clicks
    wc.lpfnWndProc = &CWnd::StaticWndProc;
    wc.lpszClassName = kClassName;
    return RegisterClassW(&wc);
  }();
  if (!atom) return FALSE;
  // `this` travels in lpCreateParams and is attached on WM_NCCREATE.
  return CreateWindowExW(exStyle, kClassName, nullptr, style, rect.left, rect.top,
                         rect.right - rect.left, rect.bottom - rect.top, parent,
                         reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), nullptr,
                         this) != nullptr;
}

BOOL CWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

CWnd* CWnd::FromHandle(HWND hwnd) {
  CWnd* wnd = LookupWnd(hwnd);
  return wnd && ::IsWindow(hwnd) ? wnd : nullptr;
}

BOOL CWnd::MoveWindow(const RECT& rect, BOOL repaint) {
  return ::MoveWindow(m_hWnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                      repaint);
}

LRESULT CWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(msg, wParam, lParam);
}

LRESULT CWnd::StaticWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = nullptr;
  if (msg == WM_NCCREATE) {
    wnd = static_cast<CWnd*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    if (wnd) {
      wnd->m_hWnd = hwnd;
      Attach(hwnd, wnd);
    }
  } else {
    wnd = LookupWnd(hwnd);
  }
  if (!wnd) return DefWindowProcW(hwnd, msg, wParam, lParam);
  LRESULT result = 0;
  try {
    result = wnd->WindowProc(msg, wParam, lParam);
  } catch (...) {
    kyplat::LogCaught("window");
    // The one catch for every window class: a handler's failure (a page
    // value jsoncpp refuses, an allocation) never unwinds into the message
    // loop; the message gets the default handling instead.
    result = DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  if (msg == WM_NCDESTROY) {
    Detach(hwnd);
    wnd->m_hWnd = nullptr;
    wnd->PostNcDestroy();  // may delete the object
  }
  return result;
}
