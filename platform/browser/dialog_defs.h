// The few Win32 window-manager names that dialogs and the browser window
// need beyond the window layer: frame styles, sizing limits, system commands
// and the dialog's command ids.
#pragma once

#include "platform/win/input.h"  // VK_RETURN
#include "platform/win/win32.h"

constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_SYSCOMMAND = 0x0112;

constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_CLOSE = 0xF060;

constexpr DWORD WS_CAPTION = 0x00C00000u;
constexpr DWORD WS_SYSMENU = 0x00080000u;
constexpr DWORD WS_THICKFRAME = 0x00040000u;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000u;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000u;
constexpr DWORD WS_MAXIMIZE = 0x01000000u;
constexpr DWORD DS_MODALFRAME = 0x00000080u;
constexpr DWORD DS_SETFONT = 0x00000040u;
constexpr DWORD DS_SHELLFONT = 0x00000048u;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000u;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

// The browser host's UI flags that a dialog may set.
constexpr DWORD DOCHOSTUIFLAG_NO3DBORDER = 0x00000004u;

namespace kyplat {

// The one screen of this machine: a maximised window takes it whole.
constexpr LONG kScreenWidth = 1920;
constexpr LONG kScreenHeight = 1080;

}  // namespace kyplat
