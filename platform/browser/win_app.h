// An MFC-shaped application object: the program's start-up runs its
// InitInstance, and a program whose InitInstance answers FALSE ends there.
#pragma once

#include <string>

#include "platform/win/cwnd.h"

class CWinAppEx {
 public:
  CWinAppEx() = default;
  virtual ~CWinAppEx() = default;
  CWinAppEx(const CWinAppEx&) = delete;
  CWinAppEx& operator=(const CWinAppEx&) = delete;

  virtual BOOL InitInstance() { return TRUE; }
  virtual int ExitInstance() { return m_exitCode; }

  // The program's start: InitInstance, then the message loop of the main
  // window when it answered TRUE. Returns the exit code.
  int Run();

  // The registry key below which the application's settings would be kept.
  void SetRegistryKey(const std::u16string& key) { m_registryKey = key; }
  const std::u16string& RegistryKey() const { return m_registryKey; }

  CWnd* m_pMainWnd = nullptr;

 protected:
  int m_exitCode = 0;

 private:
  std::u16string m_registryKey;
};

// Dialogs may host controls. Nothing to prepare here: pages' controls live
// in the browser's web process.
void AfxEnableControlContainer();
