#include "shell/corvane_app.h"

#include "shell/corvane_dlg.h"

BOOL CCorvaneApp::InitInstance() {
  // The common controls need no set-up here: the dialog has none.
  CWinAppEx::InitInstance();
  AfxEnableControlContainer();
  SetRegistryKey(u"Local AppWizard-Generated Applications");

  CCorvaneDlg dlg;
  dlg.SetStartPage(m_startPage);
  dlg.SetInspector(m_inspector);
  m_pMainWnd = &dlg;
  if (m_shotFile.empty()) {
    if (dlg.DoModal() == -1) m_exitCode = 1;  // no window was made
  } else if (!dlg.Create()) {
    m_exitCode = 1;
  } else {
    // The page as the engine shows it once loaded and its first scripts ran.
    dlg.Browser()->WaitForLoad();
    dlg.PumpAll();
    if (!dlg.Browser()->PictureToPng(m_shotFile.c_str())) m_exitCode = 1;
    dlg.DestroyWindow();
  }
  m_pMainWnd = nullptr;
  return FALSE;
}
