#include "platform/browser/dhtml_dialog.h"

#include <algorithm>

#include "platform/gdi/wingdi.h"

namespace {

// Dialog base units of the 8-point shell font at 96 dpi.
constexpr int kBaseUnitX = 6;
constexpr int kBaseUnitY = 13;
// The smallest frame the window manager allows.
constexpr LONG kMinTrackWidth = 136;
constexpr LONG kMinTrackHeight = 39;

}  // namespace

CDHtmlDialog::CDHtmlDialog(const DialogTemplate& dialogTemplate, UINT htmlResId, CWnd* parent)
    : m_nIDHTML(htmlResId),
      m_pParentWnd(parent),
      m_template(dialogTemplate),
      m_text(dialogTemplate.caption),
      m_style(dialogTemplate.style) {}

CDHtmlDialog::~CDHtmlDialog() {
  if (m_hWnd) ::DestroyWindow(m_hWnd);  // children first, while this object is whole
}

BOOL CDHtmlDialog::Create() {
  if (m_hWnd) return FALSE;
  m_ended = false;
  m_result = 0;
  const int width = ::MulDiv(m_template.cxDialogUnits, kBaseUnitX, 4);
  const int height = ::MulDiv(m_template.cyDialogUnits, kBaseUnitY, 8);
  const RECT rect{std::max<LONG>(0, (kyplat::kScreenWidth - width) / 2),
                  std::max<LONG>(0, (kyplat::kScreenHeight - height) / 2), 0, 0};
  RECT frame = rect;
  frame.right = frame.left + width;
  frame.bottom = frame.top + height;
  // Only WS_VISIBLE and the clipping bits mean anything to the window layer.
  const DWORD layerStyle = (m_style & WS_VISIBLE) | WS_CLIPCHILDREN;
  if (!CreateEx(m_template.exStyle, layerStyle, frame,
                m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr, m_template.id)) {
    return FALSE;
  }
  m_browser = std::make_unique<kybrowser::CBrowserWindow>();
  RECT client;
  GetClientRect(&client);
  if (!m_browser->Create(m_hWnd, client)) {
    m_browser.reset();
    DestroyWindow();
    return FALSE;
  }
  m_browser->SetHostFlags(m_hostFlags);
  OnInitDialog();
  return TRUE;
}

LONG_PTR CDHtmlDialog::DoModal() {
  if (!Create()) return -1;
  while (PumpMessages()) ::MsgWaitForInput(INFINITE);
  const int result = m_result;
  DestroyWindow();
  return result;
}

bool CDHtmlDialog::PumpMessages() {
  MSG msg;
  while (!m_ended && m_hWnd && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Leaves the loop and hands the quit on to the outer loop.
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      EndDialog(IDCANCEL);
      break;
    }
    if (!PreTranslateMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
  return !m_ended && m_hWnd && ::IsWindow(m_hWnd);
}

void CDHtmlDialog::EndDialog(int result) {
  m_ended = true;
  m_result = result;
}

BOOL CDHtmlDialog::OnInitDialog() { return TRUE; }

BOOL CDHtmlDialog::PreTranslateMessage(MSG* msg) {
  if (msg->message != WM_KEYDOWN || !m_hWnd) return FALSE;
  if (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd)) return FALSE;
  if (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE) {
    SendMessage(WM_COMMAND, msg->wParam == VK_RETURN ? IDOK : IDCANCEL, 0);
    return TRUE;
  }
  return FALSE;
}

void CDHtmlDialog::SetHostFlags(DWORD flags) {
  m_hostFlags = flags;
  if (m_browser) {
    m_browser->SetHostFlags(flags);
    m_browser->Invalidate();
  }
}

void CDHtmlDialog::Navigate(const std::u16string& url) {
  if (m_browser) m_browser->Navigate(url);
}

MINMAXINFO CDHtmlDialog::QueryMinMax() {
  MINMAXINFO info;
  info.ptMaxSize = {kyplat::kScreenWidth, kyplat::kScreenHeight};
  info.ptMaxPosition = {0, 0};
  info.ptMinTrackSize = {kMinTrackWidth, kMinTrackHeight};
  info.ptMaxTrackSize = {kyplat::kScreenWidth, kyplat::kScreenHeight};
  SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  return info;
}

BOOL CDHtmlDialog::ResizeFrame(int width, int height) {
  if (!m_hWnd || !(m_style & WS_THICKFRAME)) return FALSE;
  const MINMAXINFO info = QueryMinMax();
  const LONG w = std::clamp<LONG>(width, info.ptMinTrackSize.x,
                                  std::max(info.ptMinTrackSize.x, info.ptMaxTrackSize.x));
  const LONG h = std::clamp<LONG>(height, info.ptMinTrackSize.y,
                                  std::max(info.ptMinTrackSize.y, info.ptMaxTrackSize.y));
  RECT frame;
  ::GetWindowRect(m_hWnd, &frame);
  m_maximized = false;
  m_style &= ~WS_MAXIMIZE;
  ::MoveWindow(m_hWnd, frame.left, frame.top, w, h, TRUE);
  return w == width && h == height;
}

void CDHtmlDialog::Maximize() {
  const MINMAXINFO info = QueryMinMax();
  m_maximized = true;
  m_style |= WS_MAXIMIZE;
  ::MoveWindow(m_hWnd, info.ptMaxPosition.x, info.ptMaxPosition.y, info.ptMaxSize.x,
               info.ptMaxSize.y, TRUE);
}

void CDHtmlDialog::OnGetMinMaxInfo(MINMAXINFO* info) {}

void CDHtmlDialog::PaintBackground() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  if (!dc) return;
  HBRUSH face = ::CreateSolidBrush(RGB(240, 240, 240));
  ::FillRect(dc, &ps.rcPaint, face);
  ::DeleteObject(face);
  ::EndPaint(m_hWnd, &ps);
}

LRESULT CDHtmlDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_GETMINMAXINFO:
      if (lParam) OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
      return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_MAXIMIZE) {
        Maximize();
        return 0;
      }
      if ((wParam & 0xFFF0) == SC_CLOSE) {
        SendMessage(WM_CLOSE);
        return 0;
      }
      return 0;
    case WM_CLOSE:
      EndDialog(IDCANCEL);
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(LOWORD(wParam));
      return 0;
    case WM_SIZE:
      if (m_browser && m_browser->GetSafeHwnd()) {
        m_browser->MoveWindow(RECT{0, 0, LOWORD(static_cast<std::uintptr_t>(lParam)),
                                   HIWORD(static_cast<std::uintptr_t>(lParam))});
      }
      return 0;
    case WM_PAINT:
      PaintBackground();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    default:
      return CWnd::WindowProc(msg, wParam, lParam);
  }
}
