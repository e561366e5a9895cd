/*
 * Creates the control by ProgID through the COM layer's control site. If creation fails, or the
 * registry lacks the description of the event interface, it registers the module beside the
 * program. Once created, the control's SendMsgToWeb events reach the host as text, and requests go
 * to the control's SendMsgToPlugin method. Create comes before Activate, which subscribes to
 * events and then places the window under the parent.
 */
#include "host/com_control_client.h"

#include <unistd.h>

#include <climits>

#include "platform/com/activation.h"
#include "platform/com/dispatch.h"
#include "platform/com/registry.h"
#include "resources/kyvideo_ids.h"

std::string ProgramFolder() {
  char self[PATH_MAX];
  // readlink writes no terminating null, so the string is built from the returned count.
  ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  // On failure the folder is empty, so ModuleBesideProgram then gives the bare file name.
  if (n <= 0) return {};
  std::string path(self, static_cast<size_t>(n));
  // Keeps everything up to and including the last slash: /opt/ky/host gives /opt/ky/; with no
  // slash, find_last_of's npos plus one gives an empty folder.
  return path.substr(0, path.find_last_of('/') + 1);
}

std::string ModuleBesideProgram(const char* fileName) { return ProgramFolder() + fileName; }

bool ComControlClient::Create(const std::string& modulePath, std::string* error) {
  CoInitialize(nullptr);
  HRESULT hr = m_site.Create(kKyVideoCtrlProgId);
  // A failed create is taken as a missing or broken registration, so the module is registered and
  // creation is tried once more.
  if (FAILED(hr)) {
    HRESULT reg = kycom::RegisterServerLibrary(modulePath);
    if (FAILED(reg)) {
      *error = "cannot register " + modulePath;
      return false;
    }
    hr = m_site.Create(kKyVideoCtrlProgId);
  }
  if (FAILED(hr)) {
    *error = "cannot create KYVIDEO.KyVideoCtrl.1";
    return false;
  }
  // A registration of an older build lacks the event's description, without
  // which no event reaches the host: register this module's anew.
  const std::u16string members =
      u"Interface\\" + kycom::GuidToString(DIID__DKyVideoEvents) + u"\\Members";
  if (!kycom::RegKeyExists(HKEY_CLASSES_ROOT, members) &&
      FAILED(kycom::RegisterServerLibrary(modulePath))) {
    *error = "cannot register " + modulePath;
    return false;
  }
  return true;
}

bool ComControlClient::Activate(HWND parent, const RECT& rect, EventHandler onEvent) {
  const HRESULT hr = m_site.ListenToEvents(
      [onEvent = std::move(onEvent)](const std::u16string& name, DISPPARAMS* params) {
        std::u16string text;
        // Only SendMsgToWeb events whose first argument reads as a string reach onEvent; every
        // other event is dropped.
        if (name == u"SendMsgToWeb" && SUCCEEDED(kycom::GetStringArg(params, 0, &text))) {
          onEvent(text);
        }
      });
  return SUCCEEDED(hr) && SUCCEEDED(m_site.Activate(parent, rect));
}

std::optional<std::u16string> ComControlClient::SendMsgToPlugin(const std::u16string& request) {
  std::optional<std::u16string> reply;
  // An absent reply is left absent, and PageHost prints it as a null reply.
  m_site.CallStringMethod(u"SendMsgToPlugin", request, &reply);
  return reply;
}
