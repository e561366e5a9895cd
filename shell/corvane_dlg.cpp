#include "shell/corvane_dlg.h"

#include "shell/browser_emulation.h"
#include "shell/offered_devices.h"
#include "shell/program_path.h"
#include "shell/window_title.h"

namespace {

constexpr char16_t kLoginPage[] = u"www/login.html";

}  // namespace

DialogTemplate CCorvaneDlg::Template() {
  DialogTemplate t;
  t.id = IDD;
  t.style = DS_SHELLFONT | DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU |
            WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  t.exStyle = WS_EX_APPWINDOW;
  t.cxDialogUnits = 779;
  t.cyDialogUnits = 418;
  t.caption = u"Corvane";
  return t;
}

CCorvaneDlg::CCorvaneDlg(CWnd* parent) : CDHtmlDialog(Template(), IDH, parent) {}

BOOL CCorvaneDlg::OnInitDialog() {
  CDHtmlDialog::OnInitDialog();
  const std::u16string exePath = ProgramFilePath();
  m_strPath = FolderOfPath(exePath);
  SetBrowserEmulation(FileNameOf(exePath));
  // No window icons: without a window manager there is no caption to carry them.
  SetHostFlags(GetHostFlags() | DOCHOSTUIFLAG_NO3DBORDER);
  ModifyStyle(0, WS_THICKFRAME);
  SetWindowText(ReadWindowTitle(m_strPath));
  if (m_inspector && Browser()) Browser()->AllowInspector(true);
  SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  if (m_startPage.empty()) {
    NavigateToLoginPage(*this);
  } else {
    Navigate(m_startPage);
  }
  return TRUE;
}

BOOL CCorvaneDlg::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
    return TRUE;
  }
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_F12 && m_inspector && Browser()) {
    Browser()->ShowInspector();
    return TRUE;
  }
  return CDHtmlDialog::PreTranslateMessage(msg);
}

void CCorvaneDlg::OnGetMinMaxInfo(MINMAXINFO* info) {
  info->ptMinTrackSize.x = kMinTrackWidth;
  info->ptMinTrackSize.y = kMinTrackHeight;
  CDHtmlDialog::OnGetMinMaxInfo(info);
}

std::u16string LoginPageUrl(const std::u16string& programFolder) {
  // An absolute folder already starts with the URL's root slash.
  const bool rooted = !programFolder.empty() && programFolder[0] == u'/';
  return (rooted ? u"file://" : u"file:///") + programFolder + kLoginPage;
}

void NavigateToLoginPage(CCorvaneDlg& dlg) {
  // The same full path as the dialog's folder: no shorter buffer to cut it.
  // The devices of KYVIDEO_DEVICES go with it, for its login fields.
  dlg.Navigate(LoginPageUrl(FolderOfPath(ProgramFilePath())) + OfferedDevicesQuery());
}
