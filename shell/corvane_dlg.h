// The main window: an HTML dialog that sets the browser's document mode for
// this program, takes its title from the ini file, fills the screen and
// shows the web client's start page from the program's folder.
#pragma once

#include <string>
#include <utility>

#include "platform/browser/dhtml_dialog.h"

class CCorvaneDlg : public CDHtmlDialog {
 public:
  static constexpr UINT IDD = 102;  // dialog template
  static constexpr UINT IDH = 104;  // HTML resource, not carried: the page is navigated to
  static constexpr LONG kMinTrackWidth = 800;
  static constexpr LONG kMinTrackHeight = 570;

  explicit CCorvaneDlg(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  // Swallows Enter and Esc for the dialog and every window inside it, so
  // that neither closes the dialog. With the inspector allowed, F12 opens it.
  BOOL PreTranslateMessage(MSG* msg) override;

  // The program folder, with its trailing separator (set in OnInitDialog).
  const std::u16string& ProgramFolder() const { return m_strPath; }
  // A page (URL) to show in place of the start page; set before the window
  // is made. Empty: the start page.
  void SetStartPage(std::u16string url) { m_startPage = std::move(url); }
  // The engine's inspector for the page's author (set before the window is
  // made): F12 and the page's context menu open it. Off by default.
  void SetInspector(bool allowed) { m_inspector = allowed; }

 protected:
  void OnGetMinMaxInfo(MINMAXINFO* info) override;

 private:
  static DialogTemplate Template();

  std::u16string m_strPath;
  std::u16string m_startPage;
  bool m_inspector = false;
};

// "file://" + program folder + "www/login.html".
std::u16string LoginPageUrl(const std::u16string& programFolder);
// Navigates the dialog's browser to the start page beside the program.
void NavigateToLoginPage(CCorvaneDlg& dlg);
