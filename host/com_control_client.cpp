#include "host/com_control_client.h"

#include <unistd.h>

#include <climits>
#include <span>

#include "platform/com/activation.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch.h"
#include "resources/kyvideo_ids.h"

namespace {

// The page's side of "SendMsgToWeb".
class EventSink final
    : public kycom::ComObject<EventSink, kycom::DispatchImpl<EventSink, _DKyVideoEvents>> {
 public:
  explicit EventSink(ControlClient::EventHandler handler) : m_handler(std::move(handler)) {}

  static std::span<const kycom::DispatchMember> DispatchMembers() {
    static constexpr kycom::DispatchMember kMembers[] = {{u"SendMsgToWeb", kDispIdSendMsgToWeb}};
    return kMembers;
  }

  HRESULT Invoke(DISPID dispId, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                 UINT* argErr) override {
    if (dispId != kDispIdSendMsgToWeb) return DISP_E_MEMBERNOTFOUND;
    std::u16string text;
    HRESULT hr = kycom::GetStringArg(params, 0, &text, argErr);
    if (FAILED(hr)) return hr;
    m_handler(text);
    return S_OK;
  }

 private:
  ControlClient::EventHandler m_handler;
};

}  // namespace

std::string ModuleBesideProgram(const char* fileName) {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (n <= 0) return fileName;
  std::string path(self, static_cast<size_t>(n));
  return path.substr(0, path.find_last_of('/') + 1) + fileName;
}

ComControlClient::~ComControlClient() {
  if (m_eventPoint) {
    m_eventPoint->Unadvise(m_cookie);
    m_eventPoint->Release();
  }
  // Dropping the last reference tears the control down as MainType 4 does.
  if (m_control) m_control->Release();
}

bool ComControlClient::Create(const std::string& modulePath, std::string* error) {
  CoInitialize(nullptr);
  HRESULT hr = kycom::CoCreateInstanceByProgId(kKyVideoCtrlProgId, nullptr, CLSCTX_INPROC_SERVER,
                                               IID_IDispatch, reinterpret_cast<void**>(&m_control));
  if (FAILED(hr)) {
    HRESULT reg = kycom::RegisterServerLibrary(modulePath);
    if (FAILED(reg)) {
      *error = "cannot register " + modulePath;
      return false;
    }
    hr = kycom::CoCreateInstanceByProgId(kKyVideoCtrlProgId, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_IDispatch, reinterpret_cast<void**>(&m_control));
  }
  if (FAILED(hr) || !m_control) {
    *error = "cannot create KYVIDEO.KyVideoCtrl.1";
    m_control = nullptr;
    return false;
  }
  return true;
}

bool ComControlClient::Activate(HWND parent, const RECT& rect, EventHandler onEvent) {
  IConnectionPointContainer* container = nullptr;
  if (FAILED(m_control->QueryInterface(IID_IConnectionPointContainer,
                                       reinterpret_cast<void**>(&container)))) {
    return false;
  }
  HRESULT hr = container->FindConnectionPoint(DIID__DKyVideoEvents, &m_eventPoint);
  container->Release();
  if (FAILED(hr)) return false;
  auto* sink = new EventSink(std::move(onEvent));
  hr = m_eventPoint->Advise(sink->Identity(), &m_cookie);
  sink->Release();  // the connection point holds it now
  if (FAILED(hr)) return false;

  IOleObject* ole = nullptr;
  if (FAILED(m_control->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&ole)))) {
    return false;
  }
  hr = ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, parent, &rect);
  ole->Release();
  HWND children[1] = {};
  if (::GetChildWindows(parent, children, 1) >= 1) m_window = children[0];
  return SUCCEEDED(hr);
}

std::optional<std::u16string> ComControlClient::SendMsgToPlugin(const std::u16string& request) {
  std::optional<std::u16string> reply;
  kycom::InvokeStringMethod(m_control, kDispIdSendMsgToPlugin, request, &reply);
  return reply;
}
