// The control as the page host reaches it: created by ProgID through the COM
// layer, called through its dispatch interface, heard through its event
// connection point.
#pragma once

#include <string>

#include "host/page_host.h"
#include "platform/com/com.h"

class ComControlClient : public ControlClient {
 public:
  ComControlClient() = default;
  ~ComControlClient() override;

  // Creates the control; when its class is not registered (or its
  // registration points at no loadable module) registers modulePath and tries
  // once more. On failure error says why.
  bool Create(const std::string& modulePath, std::string* error);

  bool Activate(HWND parent, const RECT& rect, EventHandler onEvent) override;
  std::optional<std::u16string> SendMsgToPlugin(const std::u16string& request) override;
  HWND Window() const override { return m_window; }

 private:
  IDispatch* m_control = nullptr;
  IConnectionPoint* m_eventPoint = nullptr;
  DWORD m_cookie = 0;
  HWND m_window = nullptr;
};

// The module beside the running program.
std::string ModuleBesideProgram(const char* fileName);
