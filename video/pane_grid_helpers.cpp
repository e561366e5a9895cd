/*
 * Helpers the grids share: making one video pane, the folder of the first successful reply, the
 * screen size, and moving a window onto the desktop at screen size and back under its owner at its
 * saved size.
 */
#include "video/pane_grid_helpers.h"

#include "base/json_read.h"
#include "platform/gdi/wingdi.h"

std::unique_ptr<CBasicVideoDlg> CreateVideoPane(HWND parent, uint8_t windowMode, HWND eventWindow,
                                                uint8_t channel, const PaneLook& look) {
  auto pane = std::make_unique<CBasicVideoDlg>();
  pane->SetLook(look);
  // A pane whose window cannot be created is dropped, and null is returned.
  if (!pane->CreatePane(parent, windowMode, eventWindow, channel)) return nullptr;
  return pane;
}

std::string FolderOfFirstSuccess(const Json::Value& answers) {
  for (const Json::Value& item : answers) {
    if (JsonReadInt(item, "Code", -1) != 0) continue;
    const std::string url = JsonReadString(item, "Url", "");
    // Only the first item with Code 0 counts. Its Url is cut after the last separator of either
    // kind, so "C:\Cap\a.bmp" gives "C:\Cap\"; a Url with no separator gives an empty folder.
    const size_t cut = url.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : url.substr(0, cut + 1);
  }
  return {};
}

SIZE ScreenSize() {
  HDC screen = GetDC(nullptr);
  SIZE size{GetDeviceCaps(screen, HORZRES), GetDeviceCaps(screen, VERTRES)};
  ReleaseDC(nullptr, screen);
  return size;
}

void EnterFullScreen(CWnd& window, RECT* saved) {
  window.GetClientRect(saved);
  window.ShowWindow(SW_HIDE);
  ::SetParent(window.GetSafeHwnd(), nullptr);  // the desktop
  const SIZE screen = ScreenSize();
  ::MoveWindow(window.GetSafeHwnd(), 0, 0, screen.cx, screen.cy, TRUE);
  window.ShowWindow(SW_SHOWNORMAL);
}

void LeaveFullScreen(CWnd& window, HWND owner, const RECT& saved, bool show) {
  ::SetParent(window.GetSafeHwnd(), owner);
  if (show) window.ShowWindow(SW_SHOW);
  ::MoveWindow(window.GetSafeHwnd(), saved.left, saved.top, saved.right - saved.left,
               saved.bottom - saved.top, TRUE);
}
