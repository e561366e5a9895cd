/*
 * Runs the control inside this process: the client owns a CKyVideoCtrl, hands it the event handler
 * before creating its window under the parent, and passes requests straight to it.
 */
#include "host/direct_control_client.h"

#include "control/ky_video_ctrl.h"

DirectControlClient::DirectControlClient() : m_control(std::make_unique<CKyVideoCtrl>()) {}
DirectControlClient::~DirectControlClient() = default;

bool DirectControlClient::Activate(HWND parent, const RECT& rect, EventHandler onEvent) {
  m_control->SetEventSink(std::move(onEvent));
  return m_control->CreateControlWindow(parent, rect);
}

std::optional<std::u16string> DirectControlClient::SendMsgToPlugin(const std::u16string& request) {
  return m_control->SendMsgToPlugin(request);
}

HWND DirectControlClient::Window() const { return m_control->GetSafeHwnd(); }
