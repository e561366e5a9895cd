/*
 * Shows a page in a dialog whose frame is a GTK top-level window paired with a window of the
 * window layer, with a CBrowserWindow filling that window's client area. Create sizes the layer
 * window from dialog units and centres it on the screen. It then builds the toolkit frame and
 * hands it to the engine as host, creates the browser inside it, and finally calls OnInitDialog.
 * DoModal runs the GLib main loop, with a message source that pumps the layer's queue, until
 * EndDialog sets m_ended or the window goes away. The frame's key, delete and configure signals
 * become layer messages, and WM_SIZE refits the browser. WM_DESTROY drops the browser before the
 * frame.
 */
#include "platform/browser/dhtml_dialog.h"

#include <gtk/gtk.h>

#include <algorithm>

#include "platform/browser/message_source.h"
#include "platform/gdi/wingdi.h"
#include "platform/sys/utf16.h"

namespace {

// Dialog base units of the 8-point shell font at 96 dpi.
constexpr int kBaseUnitX = 6;
constexpr int kBaseUnitY = 13;
// The smallest frame the window manager allows.
constexpr LONG kMinTrackWidth = 136;
constexpr LONG kMinTrackHeight = 39;

GtkWindow* Frame(void* frame) { return GTK_WINDOW(frame); }

// The primary monitor, or the first one when none is primary; null without a display or without
// monitors.
GdkMonitor* Monitor() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
  if (!monitor && display && gdk_display_get_n_monitors(display) > 0) {
    monitor = gdk_display_get_monitor(display, 0);
  }
  return monitor;
}

// The screen's work area (the whole screen of this machine without a display),
// in the toolkit's pixels, which the frame's window counts in.
RECT WorkArea() {
  // Kept as is when there is no monitor or its work area is empty.
  RECT area{0, 0, kyplat::kScreenWidth, kyplat::kScreenHeight};
  if (GdkMonitor* monitor = Monitor()) {
    GdkRectangle r;
    gdk_monitor_get_workarea(monitor, &r);
    if (r.width > 0 && r.height > 0) area = RECT{r.x, r.y, r.x + r.width, r.y + r.height};
  }
  return area;
}

// The smallest frame in the toolkit's pixels: the minimum tracking size
// counts display pixels (a toolkit pixel is the scale factor's of them), and
// no minimum takes the frame beyond the screen.
POINT MinTrackInFrame(const MINMAXINFO& info) {
  GdkMonitor* monitor = Monitor();
  const LONG scale = monitor ? std::max(1, gdk_monitor_get_scale_factor(monitor)) : 1;
  // Rounds up, so the frame never falls under the minimum in display pixels: 136 at scale 2 gives
  // 68, and 137 gives 69.
  const LONG width = (info.ptMinTrackSize.x + scale - 1) / scale;
  const LONG height = (info.ptMinTrackSize.y + scale - 1) / scale;
  // Capped by the maximum size, but never below 1 even if that size is 0.
  return {std::min(width, std::max<LONG>(1, info.ptMaxSize.x)),
          std::min(height, std::max<LONG>(1, info.ptMaxSize.y))};
}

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
  // A second Create while the window exists fails. Resetting the end state lets the dialog run
  // again after DoModal destroyed its window.
  if (m_hWnd) return FALSE;
  m_ended = false;
  m_result = 0;
  // A horizontal dialog unit is a quarter of the base unit and a vertical one an eighth: 200×80
  // units give 300×130 pixels.
  const int width = ::MulDiv(m_template.cxDialogUnits, kBaseUnitX, 4);
  const int height = ::MulDiv(m_template.cyDialogUnits, kBaseUnitY, 8);
  // Centred on the screen; a dialog larger than the screen starts at 0. Right and bottom are
  // filled in below.
  const RECT rect{std::max<LONG>(0, (kyplat::kScreenWidth - width) / 2),
                  std::max<LONG>(0, (kyplat::kScreenHeight - height) / 2), 0, 0};
  RECT frame = rect;
  frame.right = frame.left + width;
  frame.bottom = frame.top + height;
  // Only WS_VISIBLE and the clipping bits mean anything to the window layer.
  const DWORD layerStyle = (m_style & WS_VISIBLE) | WS_CLIPCHILDREN;
  // Without an X11 display this fails before any window exists.
  if (!kybrowser::EnsureToolkit()) return FALSE;
  if (!CreateEx(m_template.exStyle, layerStyle, frame,
                m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr, m_template.id)) {
    return FALSE;
  }
  // Needs m_hWnd for its rectangle and the engine host. It must come before the browser, which
  // shows its view in the engine window of its top-level parent.
  ShowFrame();
  m_browser = std::make_unique<kybrowser::CBrowserWindow>();
  RECT client;
  GetClientRect(&client);
  // On failure the browser is dropped and the layer window destroyed; its WM_DESTROY also destroys
  // the frame.
  if (!m_browser->Create(m_hWnd, client)) {
    m_browser.reset();
    DestroyWindow();
    return FALSE;
  }
  // Flags set before Create were only stored, so they are applied here.
  m_browser->SetHostFlags(m_hostFlags);
  OnInitDialog();
  return TRUE;
}

LONG_PTR CDHtmlDialog::DoModal() {
  if (!Create()) return -1;
  // The window layer's messages come through the main loop, pre-translated.
  const unsigned source = kybrowser::AttachMessageSource([this] { PumpMessages(); });
  while (!m_ended && m_hWnd && ::IsWindow(m_hWnd)) g_main_context_iteration(nullptr, TRUE);
  kybrowser::DetachMessageSource(source);
  // Read before DestroyWindow.
  const int result = m_result;
  DestroyWindow();
  return result;
}

// Handles pending toolkit events without blocking, then the layer's messages; true while the
// dialog is still running.
bool CDHtmlDialog::PumpAll() {
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
  return PumpMessages();
}

void CDHtmlDialog::SetWindowText(const std::u16string& text) {
  m_text = text;
  // Before the frame exists the text is only stored, and ShowFrame uses it.
  if (m_frame) gtk_window_set_title(Frame(m_frame), kyplat::Utf16ToUtf8(text).c_str());
}

void CDHtmlDialog::ShowFrame() {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  m_frame = window;
  RECT rect;
  ::GetWindowRect(m_hWnd, &rect);
  // The frame starts at the layer window's size and place, each side at least 1.
  gtk_window_set_default_size(Frame(m_frame), std::max<LONG>(1, rect.right - rect.left),
                              std::max<LONG>(1, rect.bottom - rect.top));
  gtk_window_move(Frame(m_frame), rect.left, rect.top);
  gtk_window_set_title(Frame(m_frame), kyplat::Utf16ToUtf8(m_text).c_str());
  g_signal_connect(window, "key-press-event", G_CALLBACK(OnToolkitKeyEvent), this);
  g_signal_connect(window, "key-release-event", G_CALLBACK(OnToolkitKeyEvent), this);
  g_signal_connect(window, "delete-event", G_CALLBACK(OnToolkitDelete), this);
  g_signal_connect(window, "configure-event", G_CALLBACK(OnToolkitConfigure), this);
  // Browsers created inside m_hWnd will place their view in this frame.
  kybrowser::SetEngineHost(m_hWnd, m_frame);
  // The minimum from WM_GETMINMAXINFO, in toolkit pixels, becomes the frame's size hint.
  const POINT least = MinTrackInFrame(QueryMinMax());
  GdkGeometry hints{};
  hints.min_width = least.x;
  hints.min_height = least.y;
  gtk_window_set_geometry_hints(Frame(m_frame), nullptr, &hints, GDK_HINT_MIN_SIZE);
  if (m_style & WS_VISIBLE) gtk_widget_show(window);
}

void CDHtmlDialog::DestroyFrame() {
  if (!m_frame) return;
  // The host is taken back and the handlers disconnected first, so no signal reaches this object
  // while the widget is destroyed.
  kybrowser::SetEngineHost(m_hWnd, nullptr);
  g_signal_handlers_disconnect_by_data(m_frame, this);
  gtk_widget_destroy(GTK_WIDGET(m_frame));
  m_frame = nullptr;
}

BOOL CDHtmlDialog::OnToolkitKey(unsigned keyval, bool down) {
  const UINT key = kybrowser::VirtualKeyOfKeyval(keyval);
  // Keys without a virtual-key code, and any key when there is no browser, go back to the toolkit.
  if (!key || !m_browser) return FALSE;
  // The keyboard hooks of the page's thread see the key first, as on Windows.
  m_browser->ForwardKey(key, down);
  // Then the browser: Esc, and F11, leave a page's full screen as in browsers.
  if ((key == VK_ESCAPE || key == VK_F11) && m_browser->PageFullScreen()) {
    // Both press and release are consumed; only the press leaves full screen.
    if (down) m_browser->LeavePageFullScreen();
    return TRUE;
  }
  if (!down) return FALSE;
  // Addressed to the browser's window, a child of the dialog, so PreTranslateMessage accepts it as
  // one of the dialog's keys.
  MSG msg{m_browser->GetSafeHwnd(), WM_KEYDOWN, key, 0, ::GetTickCount(), {}};
  return PreTranslateMessage(&msg);
}

int CDHtmlDialog::OnToolkitKeyEvent(void*, void* event, CDHtmlDialog* self) {
  const auto* key = static_cast<GdkEventKey*>(event);
  // TRUE stops the toolkit from handling the key further.
  return self->OnToolkitKey(key->keyval, key->type == GDK_KEY_PRESS) ? TRUE : FALSE;
}

int CDHtmlDialog::OnToolkitDelete(void*, void*, CDHtmlDialog* self) {
  // Closing goes WM_SYSCOMMAND, then WM_CLOSE, then EndDialog(IDCANCEL).
  self->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
  return TRUE;  // the frame goes with the dialog
}

int CDHtmlDialog::OnToolkitConfigure(void*, void* event, CDHtmlDialog* self) {
  const auto* configure = static_cast<GdkEventConfigure*>(event);
  RECT client;
  // The layer window follows the frame only when the sizes differ, and it keeps its place. Its
  // WM_SIZE then refits the browser.
  if (self->m_hWnd && ::GetClientRect(self->m_hWnd, &client) &&
      (client.right != configure->width || client.bottom != configure->height)) {
    RECT frame;
    ::GetWindowRect(self->m_hWnd, &frame);
    ::MoveWindow(self->m_hWnd, frame.left, frame.top, configure->width, configure->height, TRUE);
  }
  // FALSE lets the toolkit handle the event as usual.
  return FALSE;
}

bool CDHtmlDialog::PumpMessages() {
  MSG msg;
  // Stops as soon as EndDialog has run, leaving the remaining messages queued for the outer loop.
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
  // Whether the dialog is still running.
  return !m_ended && m_hWnd && ::IsWindow(m_hWnd);
}

void CDHtmlDialog::EndDialog(int result) {
  m_ended = true;
  m_result = result;
}

BOOL CDHtmlDialog::OnInitDialog() { return TRUE; }

BOOL CDHtmlDialog::PreTranslateMessage(MSG* msg) {
  // Only key presses aimed at the dialog or its descendants are taken.
  if (msg->message != WM_KEYDOWN || !m_hWnd) return FALSE;
  if (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd)) return FALSE;
  if (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE) {
    // Enter ends the dialog with IDOK and Esc with IDCANCEL, both through WM_COMMAND.
    SendMessage(WM_COMMAND, msg->wParam == VK_RETURN ? IDOK : IDCANCEL, 0);
    return TRUE;
  }
  return FALSE;
}

void CDHtmlDialog::SetHostFlags(DWORD flags) {
  m_hostFlags = flags;
  if (m_browser) {
    m_browser->SetHostFlags(flags);
    // Redrawn so that the new flags show.
    m_browser->Invalidate();
  }
}

void CDHtmlDialog::Navigate(const std::u16string& url) {
  // The result is dropped; before Create this does nothing.
  if (m_browser) m_browser->Navigate(url);
}

// The work area is the maximum size and place, and 136×39 the least tracking size. Subclasses
// change these through OnGetMinMaxInfo.
MINMAXINFO CDHtmlDialog::QueryMinMax() {
  const RECT area = WorkArea();
  MINMAXINFO info;
  info.ptMaxSize = {area.right - area.left, area.bottom - area.top};
  info.ptMaxPosition = {area.left, area.top};
  info.ptMinTrackSize = {kMinTrackWidth, kMinTrackHeight};
  info.ptMaxTrackSize = info.ptMaxSize;
  SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  return info;
}

BOOL CDHtmlDialog::ResizeFrame(int width, int height) {
  // Only dialogs with a thick frame resize.
  if (!m_hWnd || !(m_style & WS_THICKFRAME)) return FALSE;
  const MINMAXINFO info = QueryMinMax();
  const POINT least = MinTrackInFrame(info);
  // A width of 100 against a minimum of 136 becomes 136 and the call answers FALSE. The max()
  // keeps the upper bound at or above the lower one.
  const LONG w = std::clamp<LONG>(width, least.x, std::max(least.x, info.ptMaxTrackSize.x));
  const LONG h = std::clamp<LONG>(height, least.y, std::max(least.y, info.ptMaxTrackSize.y));
  RECT frame;
  ::GetWindowRect(m_hWnd, &frame);
  // An explicit size ends the maximised state.
  m_maximized = false;
  m_style &= ~WS_MAXIMIZE;
  ::MoveWindow(m_hWnd, frame.left, frame.top, w, h, TRUE);
  if (m_frame) {
    gtk_window_unmaximize(Frame(m_frame));
    gtk_window_resize(Frame(m_frame), w, h);
  }
  return w == width && h == height;
}

void CDHtmlDialog::Maximize() {
  const MINMAXINFO info = QueryMinMax();
  m_maximized = true;
  m_style |= WS_MAXIMIZE;
  ::MoveWindow(m_hWnd, info.ptMaxPosition.x, info.ptMaxPosition.y, info.ptMaxSize.x,
               info.ptMaxSize.y, TRUE);
  if (m_frame) {
    // Without a window manager nothing maximises: the size says it then.
    gtk_window_move(Frame(m_frame), info.ptMaxPosition.x, info.ptMaxPosition.y);
    gtk_window_resize(Frame(m_frame), info.ptMaxSize.x, info.ptMaxSize.y);
    gtk_window_maximize(Frame(m_frame));
  }
}

// By default the prepared limits stand.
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
      // The low four bits of a system command are masked off before comparing; other commands are
      // ignored.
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
      // Only IDOK and IDCANCEL end the dialog; other commands are ignored.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(LOWORD(wParam));
      return 0;
    case WM_SIZE:
      if (m_browser && m_browser->GetSafeHwnd()) {
        // The browser fills the client area; lParam carries the width in its low word and the
        // height in its high word.
        m_browser->MoveWindow(RECT{0, 0, LOWORD(static_cast<std::uintptr_t>(lParam)),
                                   HIWORD(static_cast<std::uintptr_t>(lParam))});
      }
      return 0;
    case WM_PAINT:
      PaintBackground();
      return 0;
    case WM_DESTROY:
      m_browser.reset();  // the view before the toolkit window it lives in
      DestroyFrame();
      return CWnd::WindowProc(msg, wParam, lParam);
    case WM_ERASEBKGND:
      // Nothing is erased here; WM_PAINT fills the background itself.
      return 1;
    default:
      return CWnd::WindowProc(msg, wParam, lParam);
  }
}
