/*
 * Hosts an Automation control chosen by name. Create resolves a "clsid:" text, a braced GUID or a
 * ProgID, creates the control through IDispatch, and collects member names from the registry
 * entries of the interfaces in the control's type library. ListenToEvents looks for a connection
 * point among those same interfaces and advises a private sink. That sink maps each event DISPID
 * to its registered member name and passes the event to the caller's handler. Invoke resolves
 * method names through a cache backed by GetIDsOfNames. Close undoes everything in reverse order,
 * and a control must exist before the other calls do anything.
 */
#include "platform/com/control_site.h"

#include <algorithm>

#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/class_registration.h"
#include "platform/com/com_object.h"
#include "platform/com/registry.h"

namespace kycom {
namespace {

// The container's sink: answers for whichever event interface it was made
// for and hands each event on by name.
class EventSink final : public ComObject<EventSink, IDispatch> {
 public:
  EventSink(const IID& iid, std::map<DISPID, std::u16string> names,
            ControlSite::EventHandler handler)
      : m_iid(iid), m_names(std::move(names)), m_handler(std::move(handler)) {}

  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  // The interface id, locale and flags are ignored. The handler's outcome is not checked: any
  // DISPID found in m_names answers S_OK, even when no handler was given.
  HRESULT Invoke(DISPID dispId, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                 UINT*) override {
    const auto it = m_names.find(dispId);
    if (it == m_names.end()) return DISP_E_MEMBERNOTFOUND;
    if (m_handler) m_handler(it->second, params);
    return S_OK;
  }

 protected:
  // Answering the event interface id lets the connection point's Advise succeed. It answers the
  // same IDispatch pointer.
  void* FindInterface(REFIID riid) override {
    if (riid == m_iid) return static_cast<IDispatch*>(this);
    return ComObject::FindInterface(riid);
  }

 private:
  const IID m_iid;
  const std::map<DISPID, std::u16string> m_names;
  const ControlSite::EventHandler m_handler;
};

// The members of a registered interface by DISPID.
std::map<DISPID, std::u16string> RegisteredMembers(const IID& iid) {
  // Each subkey under Interface\{iid}\Members names a member, and that subkey's default DWORD
  // value is its DISPID. Subkeys without that value are skipped. When two names share a DISPID,
  // emplace keeps the first one. The map returns names in DISPID order.
  const std::u16string key = u"Interface\\" + GuidToString(iid) + u"\\Members";
  std::map<DISPID, std::u16string> names;
  std::vector<std::u16string> members;
  RegSubKeyNames(HKEY_CLASSES_ROOT, key, &members);
  for (const std::u16string& name : members) {
    DWORD id = 0;
    if (RegGetDword(HKEY_CLASSES_ROOT, key + u"\\" + name, u"", &id) == ERROR_SUCCESS) {
      names.emplace(static_cast<DISPID>(id), name);
    }
  }
  return names;
}

}  // namespace

bool ClassIdFromText(std::u16string_view text, CLSID* clsid) {
  constexpr std::u16string_view kPrefix = u"clsid:";
  // The text must be longer than the prefix, so the id part is never empty and front() is valid.
  // The prefix match ignores ASCII case, and braces are added when missing, so "CLSID:X" is parsed
  // as "{X}".
  if (text.size() > kPrefix.size()) {
    std::u16string head(text.substr(0, kPrefix.size()));
    for (char16_t& c : head) {
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
    if (head == kPrefix) {
      const std::u16string_view id = text.substr(kPrefix.size());
      return GuidFromString(
          id.front() == u'{' ? std::u16string(id) : u"{" + std::u16string(id) + u"}", clsid);
    }
  }
  // Any other text counts only when it starts with a brace. A false result sends Create on to the
  // ProgID lookup.
  return !text.empty() && text.front() == u'{' && GuidFromString(text, clsid);
}

ControlSite::~ControlSite() { Close(); }

HRESULT ControlSite::Create(std::u16string_view name) {
  if (m_control) return E_UNEXPECTED;
  CLSID clsid;
  if (!ClassIdFromText(name, &clsid)) {
    const std::u16string progId(name);
    if (FAILED(CLSIDFromProgID(progId.c_str(), &clsid))) return REGDB_E_CLASSNOTREG;
  }
  const HRESULT hr = CreateControlInstance(clsid, IID_IDispatch, m_control.PutVoid());
  if (FAILED(hr)) {
    // Leaves m_control empty, so a later Create is not refused.
    m_control.Reset();
    return hr;
  }
  m_clsid = clsid;
  m_methodNames.clear();
  // m_methodNames gets the members of every library interface the control answers, in DISPID order
  // within each interface. A name that appears in several interfaces is listed once per interface.
  for (const IID& iid : LibraryInterfaces()) {
    ComPtr<IUnknown> answered;
    if (FAILED(m_control->QueryInterface(iid, answered.PutVoid()))) continue;
    for (const auto& [id, name] : RegisteredMembers(iid)) m_methodNames.push_back(name);
  }
  return S_OK;
}

HRESULT ControlSite::RequireSafeForScripting() {
  ComPtr<IObjectSafety> safety;
  if (!m_control || FAILED(m_control.As(&safety))) return E_FAIL;
  DWORD supported = 0, enabled = 0;
  // The option must be supported before it is set. Both the mask and the value name only the
  // untrusted-caller bit, so other options are left as they are.
  if (FAILED(safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled)) ||
      !(supported & INTERFACESAFE_FOR_UNTRUSTED_CALLER)) {
    return E_FAIL;
  }
  return safety->SetInterfaceSafetyOptions(IID_IDispatch, INTERFACESAFE_FOR_UNTRUSTED_CALLER,
                                           INTERFACESAFE_FOR_UNTRUSTED_CALLER);
}

// Scans every subkey of HKEY_CLASSES_ROOT\Interface on each call, keeping those whose TypeLib
// default value parses to the control's library id. The result is empty when the class has no
// TypeLib entry.
std::vector<IID> ControlSite::LibraryInterfaces() const {
  std::vector<IID> found;
  std::u16string lib;
  GUID libId;
  if (RegGetString(HKEY_CLASSES_ROOT, ClassKey(m_clsid) + u"\\TypeLib", u"", &lib) !=
          ERROR_SUCCESS ||
      !GuidFromString(lib, &libId)) {
    return found;
  }
  std::vector<std::u16string> interfaces;
  RegSubKeyNames(HKEY_CLASSES_ROOT, u"Interface", &interfaces);
  for (const std::u16string& name : interfaces) {
    std::u16string owner;
    IID iid;
    GUID ownerId;
    if (GuidFromString(name, &iid) &&
        RegGetString(HKEY_CLASSES_ROOT, u"Interface\\" + name + u"\\TypeLib", u"", &owner) ==
            ERROR_SUCCESS &&
        GuidFromString(owner, &ownerId) && ownerId == libId) {
      found.push_back(iid);
    }
  }
  return found;
}

HRESULT ControlSite::FindEventInterface(ComPtr<IConnectionPoint>* point) {
  ComPtr<IConnectionPointContainer> container;
  if (FAILED(m_control.As(&container))) return CONNECT_E_NOCONNECTION;
  for (const IID& iid : LibraryInterfaces()) {
    // The first library interface the container has a point for becomes m_eventIid. Put drops any
    // point left by an earlier attempt.
    if (SUCCEEDED(container->FindConnectionPoint(iid, point->Put()))) {
      m_eventIid = iid;
      return S_OK;
    }
  }
  return CONNECT_E_NOCONNECTION;
}

HRESULT ControlSite::ListenToEvents(EventHandler handler) {
  if (!m_control) return E_UNEXPECTED;
  if (m_eventPoint) return CONNECT_E_ADVISELIMIT;
  ComPtr<IConnectionPoint> point;
  HRESULT hr = FindEventInterface(&point);
  if (FAILED(hr)) return hr;
  // Names are copied into m_eventNames before the map is moved into the sink.
  std::map<DISPID, std::u16string> names = RegisteredMembers(m_eventIid);
  m_eventNames.clear();
  for (const auto& [id, name] : names) m_eventNames.push_back(name);
  // The sink starts with one reference. Advise takes its own through QueryInterface, so after this
  // Release the point holds the only one. If Advise fails, this Release destroys the sink.
  auto* sink = new EventSink(m_eventIid, std::move(names), std::move(handler));
  hr = point->Advise(sink->Identity(), &m_cookie);
  sink->Release();  // the connection point holds it now
  if (FAILED(hr)) return hr;
  // Stored only on success, so Close unadvises only a real connection.
  m_eventPoint = point;
  return S_OK;
}

HRESULT ControlSite::Activate(HWND parent, const RECT& rect) {
  ComPtr<IOleObject> ole;
  if (!m_control || FAILED(m_control.As(&ole))) return E_NOINTERFACE;
  // The first call sizes the list and the second fills it. A child window present after DoVerb but
  // not before is taken as the control's window. If several appear, the last one listed wins. If
  // none appears, m_window keeps its old value.
  std::vector<HWND> before(::GetChildWindows(parent, nullptr, 0));
  ::GetChildWindows(parent, before.data(), before.size());
  const HRESULT hr = ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, parent, &rect);
  if (FAILED(hr)) return hr;
  std::vector<HWND> after(::GetChildWindows(parent, nullptr, 0));
  ::GetChildWindows(parent, after.data(), after.size());
  for (HWND child : after) {
    if (std::find(before.begin(), before.end(), child) == before.end()) m_window = child;
  }
  return S_OK;
}

HRESULT ControlSite::Invoke(std::u16string_view method, std::vector<VARIANT>& args, VARIANT* result,
                            EXCEPINFO* error) {
  if (!m_control) return E_UNEXPECTED;
  std::u16string name(method);
  auto it = m_methods.find(name);
  // Only successful lookups are cached, so a failing name is looked up again on every call.
  if (it == m_methods.end()) {
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {name.data()};
    const HRESULT hr = m_control->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) return hr;
    it = m_methods.emplace(name, id).first;
  }
  // Automation passes arguments last to first.
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPPARAMS params{};
  params.rgvarg = reversed.empty() ? nullptr : reversed.data();
  params.cArgs = static_cast<UINT>(reversed.size());
  UINT argErr = 0;
  // The control may drop its last outside reference from inside the call.
  ComPtr<IDispatch> keep = m_control;
  return keep->Invoke(it->second, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result,
                      error, &argErr);
}

HRESULT ControlSite::CallStringMethod(std::u16string_view method, std::u16string_view arg,
                                      std::optional<std::u16string>* reply) {
  if (!reply) return E_POINTER;
  reply->reset();
  std::vector<VARIANT> args(1);
  args[0].vt = VT_BSTR;
  args[0].bstrVal = SysAllocStringLen(arg.data(), static_cast<UINT>(arg.size()));
  VARIANT result;
  const HRESULT hr = Invoke(method, args, &result);
  VariantClear(&args[0]);
  // reply is filled only for a successful call that returns a non-null BSTR. Any other result type
  // leaves it empty even though hr succeeds.
  if (SUCCEEDED(hr) && result.vt == VT_BSTR && result.bstrVal) {
    *reply = std::u16string(result.bstrVal, SysStringLen(result.bstrVal));
  }
  VariantClear(&result);
  return hr;
}

void ControlSite::Close() {
  // Unadvising first makes the control release the sink before the control itself goes. OLE Close
  // is sent only when Activate recorded a window. A second call finds nothing left to undo.
  if (m_eventPoint) {
    m_eventPoint->Unadvise(m_cookie);
    m_eventPoint.Reset();
    m_cookie = 0;
  }
  if (m_control) {
    ComPtr<IOleObject> ole;
    if (m_window && SUCCEEDED(m_control.As(&ole))) ole->Close(OLECLOSE_NOSAVE);
    m_control.Reset();  // the last reference tears the control down
  }
  m_window = nullptr;
  m_methods.clear();
  m_methodNames.clear();
  m_eventNames.clear();
}

}  // namespace kycom
