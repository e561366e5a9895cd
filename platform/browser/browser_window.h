// A stand-in for the system web-browser control: a child window that opens
// local pages and shows their title. It runs no scripts and creates no
// controls; a page is only read for its <title>.
#pragma once

#include <string>

#include "platform/win/cwnd.h"

namespace kybrowser {

// The status that a failed navigation reports (the resource was not found).
constexpr DWORD INET_E_RESOURCE_NOT_FOUND = 0x800C0005u;
// The status of a URL that names no local file (other schemes are not opened).
constexpr DWORD INET_E_UNKNOWN_PROTOCOL = 0x800C000Du;

class CBrowserWindow : public CWnd {
 public:
  // Pages larger than this are read only up to it when looking for a title.
  static constexpr std::size_t kMaxPageBytes = 1u << 20;

  CBrowserWindow() = default;

  BOOL Create(HWND parent, const RECT& rect);

  // Opens the page at once: records the URL, reads the page and repaints.
  // TRUE when the page was read; otherwise the navigation error is kept
  // (NavigateError) and an error page is shown.
  BOOL Navigate(const std::u16string& url);

  const std::u16string& LocationURL() const { return m_url; }
  // The page's title, or its file name when it has none; empty after an error.
  const std::u16string& LocationName() const { return m_title; }
  // 0, or the status of the last navigation's failure.
  DWORD NavigateError() const { return m_error; }
  // The text the window shows.
  std::u16string DisplayText() const;

  void SetHostFlags(DWORD flags) { m_hostFlags = flags; }
  DWORD HostFlags() const { return m_hostFlags; }

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void Paint();

  std::u16string m_url;
  std::u16string m_title;
  DWORD m_error = 0;
  DWORD m_hostFlags = 0;
};

}  // namespace kybrowser
