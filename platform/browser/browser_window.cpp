#include "platform/browser/browser_window.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/browser/browser_install.h"
#include "platform/browser/dialog_defs.h"
#include "platform/browser/page_source.h"
#include "platform/gdi/wingdi.h"

namespace kybrowser {
namespace {

constexpr char16_t kErrorText[] = u"The page cannot be displayed";
constexpr int kMargin = 16;
constexpr int kTitleHeight = 32;
constexpr int kUrlHeight = 20;
constexpr COLORREF kBorder = RGB(160, 160, 160);

// Up to limit bytes of a regular file; nothing when it cannot be opened.
bool ReadPrefix(const std::string& path, std::size_t limit, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<char> buffer(limit);
  in.read(buffer.data(), static_cast<std::streamsize>(limit));
  if (in.bad()) return false;
  bytes->assign(buffer.data(), static_cast<std::size_t>(in.gcount()));
  return true;
}

bool IsRegularFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

BOOL CBrowserWindow::Create(HWND parent, const RECT& rect) {
  EnsureBrowserRegistered();  // as the system browser's set-up would have
  return CreateEx(0, WS_CHILD | WS_VISIBLE, rect, parent);
}

BOOL CBrowserWindow::Navigate(const std::u16string& url) {
  m_url = url;
  m_title.clear();
  m_error = 0;
  const std::optional<std::string> path = LocalPathOfUrl(url);
  std::string page;
  if (!path) {
    m_error = INET_E_UNKNOWN_PROTOCOL;
  } else if (!IsRegularFile(*path) || !ReadPrefix(*path, kMaxPageBytes, &page)) {
    m_error = INET_E_RESOURCE_NOT_FOUND;
  } else {
    m_title = ExtractPageTitle(page);
    if (m_title.empty()) m_title = FileNameOfPath(*path);
  }
  if (m_hWnd) Invalidate();
  return m_error == 0;
}

std::u16string CBrowserWindow::DisplayText() const {
  return m_error ? std::u16string(kErrorText) : m_title;
}

LRESULT CBrowserWindow::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // painted whole in WM_PAINT
    case WM_SIZE:
      Invalidate();
      return 0;
    default:
      return CWnd::WindowProc(msg, wParam, lParam);
  }
}

void CBrowserWindow::Paint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  if (!dc) return;
  RECT client;
  GetClientRect(&client);
  ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  if (!(m_hostFlags & DOCHOSTUIFLAG_NO3DBORDER)) {  // the 3-D border unless the host turned it off
    HBRUSH border = ::CreateSolidBrush(kBorder);
    ::FrameRect(dc, &client, border);
    ::DeleteObject(border);
  }
  const std::u16string text = DisplayText();
  if (!text.empty()) {
    HFONT font = ::CreateFontW(-24, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, u"Segoe UI");
    HGDIOBJ old = ::SelectObject(dc, font);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, m_error ? RGB(160, 0, 0) : RGB(0, 0, 0));
    RECT line{kMargin, kMargin, client.right - kMargin, kMargin + kTitleHeight};
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &line,
                DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    ::SelectObject(dc, old);
    ::DeleteObject(font);
  }
  if (!m_url.empty()) {
    HFONT font = ::CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"Segoe UI");
    HGDIOBJ old = ::SelectObject(dc, font);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(96, 96, 96));
    RECT line{kMargin, kMargin + kTitleHeight, client.right - kMargin,
              kMargin + kTitleHeight + kUrlHeight};
    ::DrawTextW(dc, m_url.c_str(), static_cast<int>(m_url.size()), &line,
                DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    ::SelectObject(dc, old);
    ::DeleteObject(font);
  }
  ::EndPaint(m_hWnd, &ps);
}

}  // namespace kybrowser
