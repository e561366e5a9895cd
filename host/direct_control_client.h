// A control created in this process without the COM layer.
#pragma once

#include <memory>

#include "host/page_host.h"

class CKyVideoCtrl;

class DirectControlClient : public ControlClient {
 public:
  DirectControlClient();
  ~DirectControlClient() override;
  bool Activate(HWND parent, const RECT& rect, EventHandler onEvent) override;
  std::optional<std::u16string> SendMsgToPlugin(const std::u16string& request) override;
  HWND Window() const override;

 private:
  std::unique_ptr<CKyVideoCtrl> m_control;
};
