/*
 * Runs InitInstance, then pumps the thread's messages until WM_QUIT, whose wParam becomes the exit
 * code.
 */
#include "platform/browser/win_app.h"

int CWinAppEx::Run() {
  if (!InitInstance()) return ExitInstance();
  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  m_exitCode = static_cast<int>(msg.wParam);
  return ExitInstance();
}

void AfxEnableControlContainer() {}
