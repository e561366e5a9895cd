// A container's side of one in-process control, as a page host or a browser
// holds it: created by ProgID or class id, checked safe for scripting, its
// methods called by name through IDispatch and its events heard by name
// through the connection point of its event interface. The event interface
// and its member names come from the class's type library registration, so
// the site knows nothing of any particular control.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/com.h"
#include "platform/com/com_ptr.h"

namespace kycom {

class ControlSite {
 public:
  // An event by its member name, with its arguments as fired (last first).
  using EventHandler = std::function<void(const std::u16string& name, DISPPARAMS* params)>;

  ControlSite() = default;
  ~ControlSite();
  ControlSite(const ControlSite&) = delete;
  ControlSite& operator=(const ControlSite&) = delete;

  // name: "clsid:XXXXXXXX-...", a braced class id, or a ProgID. Answers
  // REGDB_E_CLASSNOTREG (or the activation's failure) when it cannot be made.
  // The library comes from the program's folder when it gave one
  // (kycom::ServeControlsFrom).
  HRESULT Create(std::u16string_view name);
  // The control must say it is safe for untrusted callers of IDispatch, as a
  // browser requires before a page's script may touch it. E_FAIL otherwise.
  HRESULT RequireSafeForScripting();
  // Advises a sink on the control's event interface: the interface of its
  // type library that its connection point container answers for.
  HRESULT ListenToEvents(EventHandler handler);
  // In-place activation in parent over rect; the control's window is then
  // the parent's child that appeared.
  HRESULT Activate(HWND parent, const RECT& rect);

  // Calls a method by name; args in call order. result may be null.
  HRESULT Invoke(std::u16string_view method, std::vector<VARIANT>& args, VARIANT* result,
                 EXCEPINFO* error = nullptr);
  // A method of one string that answers a string (nullopt: a null string).
  HRESULT CallStringMethod(std::u16string_view method, std::u16string_view arg,
                           std::optional<std::u16string>* reply);

  // Unadvises, closes the control's window and drops the control; safe to
  // call twice. An event being handled keeps the control alive until it returns.
  void Close();

  IDispatch* Object() const { return m_control.Get(); }
  const CLSID& ClassId() const { return m_clsid; }
  HWND Window() const { return m_window; }
  const IID& EventInterface() const { return m_eventIid; }
  // What the type library says of the control: the members of the dispatch
  // interfaces it answers for (after Create), and of its event interface
  // (after ListenToEvents).
  const std::vector<std::u16string>& MethodNames() const { return m_methodNames; }
  const std::vector<std::u16string>& EventNames() const { return m_eventNames; }

 private:
  HRESULT FindEventInterface(ComPtr<IConnectionPoint>* point);
  // The interfaces that the class's type library registered.
  std::vector<IID> LibraryInterfaces() const;

  CLSID m_clsid{};
  ComPtr<IDispatch> m_control;
  ComPtr<IConnectionPoint> m_eventPoint;
  DWORD m_cookie = 0;
  IID m_eventIid{};
  HWND m_window = nullptr;
  std::map<std::u16string, DISPID> m_methods;  // names looked up so far
  std::vector<std::u16string> m_methodNames;
  std::vector<std::u16string> m_eventNames;
};

// Parses "clsid:..." (the form of an <object> element's classid) or a braced
// class id; false for anything else.
bool ClassIdFromText(std::u16string_view text, CLSID* clsid);

}  // namespace kycom
