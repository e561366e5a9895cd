// The control as the page host reaches it: created by ProgID through the COM
// layer's control site, called through its dispatch interface, heard through
// its event connection point.
#pragma once

#include <string>

#include "host/page_host.h"
#include "platform/com/control_site.h"

class ComControlClient : public ControlClient {
 public:
  ComControlClient() = default;
  ~ComControlClient() override = default;

  // Creates the control; when its class is not registered (or its
  // registration points at no loadable module) registers modulePath and tries
  // once more. On failure error says why.
  bool Create(const std::string& modulePath, std::string* error);

  bool Activate(HWND parent, const RECT& rect, EventHandler onEvent) override;
  std::optional<std::u16string> SendMsgToPlugin(const std::u16string& request) override;
  HWND Window() const override { return m_site.Window(); }

 private:
  // Dropping the last reference tears the control down as MainType 4 does.
  kycom::ControlSite m_site;
};

// The running program's folder, with its trailing slash.
std::string ProgramFolder();
// The module beside the running program.
std::string ModuleBesideProgram(const char* fileName);
