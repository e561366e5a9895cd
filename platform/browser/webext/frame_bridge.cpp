#include "platform/browser/webext/frame_bridge.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <vector>

#include "platform/browser/webext/bridge_js.h"
#include "platform/browser/webext/extension.h"
#include "platform/browser/webext/page_menu.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/gdi/wingdi.h"
#include "platform/sys/diag_log.h"
#include "platform/sys/utf16.h"

namespace kywebext {
namespace {

constexpr char16_t kSiteClass[] = u"KyVideoSite";

// The bridge whose page had the mouse last (main thread only).
FrameBridge* g_pointerBridge = nullptr;

// A fingerprint of the visible window tree under hwnd: handles, places and
// sizes; members gets every window of the tree.
std::uint64_t LayoutOf(HWND hwnd, std::vector<HWND>* members) {
  members->clear();
  std::uint64_t hash = 1469598103934665603ull;
  auto mix = [&hash](std::uint64_t value) {
    hash ^= value;
    hash *= 1099511628211ull;
  };
  std::vector<HWND> pending{hwnd};
  while (!pending.empty()) {
    const HWND w = pending.back();
    pending.pop_back();
    RECT r;
    if (!::GetWindowRect(w, &r)) continue;
    members->push_back(w);
    if (!::IsWindowVisible(w)) continue;
    mix(reinterpret_cast<std::uintptr_t>(w));
    for (LONG v : {r.left, r.top, r.right, r.bottom}) mix(static_cast<std::uint32_t>(v));
    std::vector<HWND> children(::GetChildWindows(w, nullptr, 0));
    children.resize(::GetChildWindows(w, children.data(), children.size()));
    pending.insert(pending.end(), children.begin(), children.end());
  }
  return hash;
}

HWND CreateSiteWindow() {
  static const bool registered = [] {
    WNDCLASSW wc;
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.lpszClassName = kSiteClass;
    return ::RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  return ::CreateWindowExW(0, kSiteClass, u"", WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1, 1, nullptr,
                           nullptr, nullptr, nullptr);
}

std::string Text(JSCValue* value) {
  gchar* text = jsc_value_to_string(value);
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

JSCValue* Arg(GPtrArray* args, guint index) {
  return index < args->len ? static_cast<JSCValue*>(g_ptr_array_index(args, index)) : nullptr;
}

// A number the bridge's script handed over; 0 for anything else (a value
// no finite page coordinate has).
double NumberArg(GPtrArray* args, guint index) {
  JSCValue* v = Arg(args, index);
  const double d = v && jsc_value_is_number(v) ? jsc_value_to_double(v) : 0;
  return std::isfinite(d) ? std::clamp(d, -1e7, 1e7) : 0;
}

JSCValue* Undefined() { return jsc_value_new_undefined(jsc_context_get_current()); }

JSCValue* Throw(const char* name, const std::string& message) {
  jsc_context_throw_with_name(jsc_context_get_current(), name, message.c_str());
  return Undefined();
}

// A script value as an automation argument; false for what automation cannot carry.
bool ToVariant(JSCValue* value, VARIANT* out) {
  VariantInit(out);
  if (jsc_value_is_undefined(value)) return true;
  if (jsc_value_is_null(value)) {
    out->vt = VT_NULL;
    return true;
  }
  if (jsc_value_is_boolean(value)) {
    out->vt = VT_BOOL;
    out->boolVal = jsc_value_to_boolean(value) ? VARIANT_TRUE : VARIANT_FALSE;
    return true;
  }
  if (jsc_value_is_number(value)) {
    const double d = jsc_value_to_double(value);
    if (std::trunc(d) == d && d >= INT32_MIN && d <= INT32_MAX) {
      out->vt = VT_I4;
      out->lVal = static_cast<LONG>(d);
    } else {
      out->vt = VT_R8;
      out->dblVal = d;
    }
    return true;
  }
  if (jsc_value_is_string(value)) {
    const std::u16string text = kyplat::Utf8ToUtf16(Text(value));
    out->vt = VT_BSTR;
    out->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return true;
  }
  return false;
}

JSCValue* StringValue(JSCContext* context, BSTR text) {
  const std::string utf8 = kyplat::Utf16ToUtf8(std::u16string_view(text, SysStringLen(text)));
  GBytes* bytes = g_bytes_new(utf8.data(), utf8.size());
  JSCValue* value = jsc_value_new_string_from_bytes(context, bytes);
  g_bytes_unref(bytes);
  return value;
}

JSCValue* FromVariant(JSCContext* context, const VARIANT& value) {
  const VARIANT* v = &value;
  if (v->vt == (VT_VARIANT | VT_BYREF) && v->pvarVal) v = v->pvarVal;
  switch (v->vt) {
    case VT_EMPTY:
      return jsc_value_new_undefined(context);
    case VT_BSTR:
      return v->bstrVal ? StringValue(context, v->bstrVal) : jsc_value_new_null(context);
    case VT_BSTR | VT_BYREF:
      return v->pbstrVal && *v->pbstrVal ? StringValue(context, *v->pbstrVal)
                                         : jsc_value_new_null(context);
    case VT_BOOL:
      return jsc_value_new_boolean(context, v->boolVal != VARIANT_FALSE);
    case VT_I2:
      return jsc_value_new_number(context, v->iVal);
    case VT_I4:
    case VT_INT:
      return jsc_value_new_number(context, v->lVal);
    case VT_UI4:
    case VT_UINT:
      return jsc_value_new_number(context, v->ulVal);
    case VT_I8:
      return jsc_value_new_number(context, static_cast<double>(v->llVal));
    case VT_R4:
      return jsc_value_new_number(context, v->fltVal);
    case VT_R8:
      return jsc_value_new_number(context, v->dblVal);
    default:
      return jsc_value_new_null(context);
  }
}

// The script error an automation failure becomes, in the system browser's words.
std::string ErrorText(HRESULT hr, const EXCEPINFO& error) {
  if (error.bstrDescription) {
    return kyplat::Utf16ToUtf8(
        std::u16string_view(error.bstrDescription, SysStringLen(error.bstrDescription)));
  }
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
  switch (hr) {
    case DISP_E_BADPARAMCOUNT:
      return "Wrong number of arguments or invalid property assignment";
    case DISP_E_TYPEMISMATCH:
      return "Type mismatch";
    case DISP_E_UNKNOWNNAME:
    case DISP_E_MEMBERNOTFOUND:
      return "Object doesn't support this property or method";
    default:
      return std::string("Automation error ") + code;
  }
}

void Unref(JSCValue*& value) {
  if (value) g_object_unref(value);
  value = nullptr;
}

}  // namespace

FrameBridge::FrameBridge(JSCContext* page, JSCContext* bridge,
                         ElementInBridgeWorld elementInBridgeWorld, std::uint64_t pageId)
    : m_page(static_cast<JSCContext*>(g_object_ref(page))),
      m_context(static_cast<JSCContext*>(g_object_ref(bridge))),
      m_elementInBridgeWorld(std::move(elementInBridgeWorld)),
      m_pageId(pageId),
      m_self(std::make_shared<FrameBridge*>(this)) {}

FrameBridge::~FrameBridge() {
  *m_self = nullptr;
  if (g_pointerBridge == this) g_pointerBridge = nullptr;
  ReleaseAll();
  Unref(m_fire);
  Unref(m_embed);
  Unref(m_unembed);
  Unref(m_paintKeys);
  Unref(m_wake);
  g_object_unref(m_context);
  g_object_unref(m_page);
}

bool FrameBridge::Install() {
  // The page's world gets what its elements could do anyway; the native
  // that places the control's windows stays in the bridge's world.
  const Function page[] = {
      {"create", &FrameBridge::Create},
      {"invoke", &FrameBridge::Invoke},
      {"release", &FrameBridge::Release},
      {"releaseAll", &FrameBridge::ReleaseAllCall},
      {"setCallbacks", &FrameBridge::SetPageCallbacks},
  };
  const Function bridge[] = {
      {"place", &FrameBridge::Place},
      {"placed", &FrameBridge::Placed},
      {"setCallbacks", &FrameBridge::SetCallbacks},
  };
  // The bridge's world first: the page's script meets objects at once.
  return Run(m_context, kBridgeScript, bridge, std::size(bridge)) &&
         Run(m_page, kPageScript, page, std::size(page)) && m_fire && m_embed && m_unembed &&
         m_paintKeys && m_wake;
}

bool FrameBridge::Run(JSCContext* context, const char* script, const Function* natives,
                      std::size_t count) {
  JSCValue* native = jsc_value_new_object(context, nullptr, nullptr);
  for (std::size_t i = 0; i < count; ++i) {
    auto* binding = new Binding{m_self, natives[i].callback};
    JSCValue* fn = jsc_value_new_function_variadic(
        context, natives[i].name, G_CALLBACK(&FrameBridge::Dispatch), binding,
        [](gpointer data) { delete static_cast<Binding*>(data); }, JSC_TYPE_VALUE);
    jsc_value_object_set_property(native, natives[i].name, fn);
    g_object_unref(fn);
  }
  // No source of its own: errors of the page's handlers that it reports
  // keep their text for the page.
  JSCValue* setup = jsc_context_evaluate(context, script, -1);
  bool ok = false;
  if (setup && jsc_value_is_function(setup)) {
    JSCValue* result = jsc_value_function_call(setup, JSC_TYPE_VALUE, native, G_TYPE_NONE);
    if (result) g_object_unref(result);
    ok = true;
  }
  if (JSCException* e = jsc_context_get_exception(context)) {
    std::fprintf(stderr, "kyvideo bridge: %s\n", jsc_exception_get_message(e));
    jsc_context_clear_exception(context);
    ok = false;
  }
  if (setup) g_object_unref(setup);
  g_object_unref(native);
  return ok;
}

void FrameBridge::ReleaseAll() {
  // Take them out first: a control's teardown may come back here.
  std::map<int, std::unique_ptr<HostedControl>> going;
  going.swap(m_controls);
  for (auto& [id, control] : going) ReleaseControl(std::move(control));
}

void FrameBridge::ReleaseControl(std::unique_ptr<HostedControl> control) {
  if (control->siteWindow) {
    CloseMenuOf(control->siteWindow);
    if (control->fullScreen) CloseMenuOf(control->fullScreen);
  }
  control->box.reset();  // its windows leave the display first
  if (m_pointerControl == control->id) m_pointerControl = 0;
  control->site.Close();  // the last reference: the control tears itself down
  if (control->siteWindow) ::DestroyWindow(control->siteWindow);
  CoFreeUnusedLibraries();
}

void FrameBridge::HostChanged() {
  const PageHost* host = PageHostOf(m_pageId);
  if (!host) return;
  for (auto& [id, control] : m_controls) {
    if (!control->box) continue;
    // Another scale or zoom: the same box is another size on the display.
    Resize(*control, NativeBox::ControlSize(control->box->CurrentPlace(), host->scale));
    control->box->SetHost(*host);
  }
  // The page lays itself out again for a new view size or zoom.
  if (m_wake) Call(m_wake, nullptr, 0);
  StackPageSoon(m_pageId);
}

void FrameBridge::Resize(HostedControl& control, SIZE size) {
  RECT now{};
  ::GetClientRect(control.siteWindow, &now);
  if (now.right == size.cx && now.bottom == size.cy) return;
  ::MoveWindow(control.siteWindow, 0, 0, size.cx, size.cy, TRUE);
  if (HWND window = control.site.Window()) ::MoveWindow(window, 0, 0, size.cx, size.cy, TRUE);
  // Painted before the display is told: a picture composed meanwhile
  // would show the parts the resize cleared, black.
  PaintNow(control.siteWindow);
}

void FrameBridge::CollectShown(std::vector<ShownBox>* out) {
  for (auto& [id, control] : m_controls) {
    if (!control->box) continue;
    const RECT visible = control->box->VisibleInView();
    if (visible.left < visible.right && visible.top < visible.bottom) {
      out->push_back(ShownBox{this, id, control->box.get()});
    }
  }
}

std::vector<PaintKey> FrameBridge::PaintKeys(const std::vector<int>& ids) {
  std::vector<PaintKey> keys(ids.size());
  if (!m_paintKeys || ids.empty()) return keys;
  JSCValue* list = jsc_value_new_array(m_context, G_TYPE_NONE);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    JSCValue* id = jsc_value_new_number(m_context, ids[i]);
    jsc_value_object_set_property_at_index(list, static_cast<guint>(i), id);
    g_object_unref(id);
  }
  JSCValue* answer = jsc_value_function_call(m_paintKeys, JSC_TYPE_VALUE, list, G_TYPE_NONE);
  g_object_unref(list);
  if (JSCException* e = jsc_context_get_exception(m_context)) {
    std::fprintf(stderr, "kyvideo bridge: %s\n", jsc_exception_get_message(e));
    jsc_context_clear_exception(m_context);
  }
  const auto at = [](JSCValue* array, guint index) {
    return jsc_value_is_array(array) ? jsc_value_object_get_property_at_index(array, index)
                                     : nullptr;
  };
  const auto length = [](JSCValue* array) {
    JSCValue* n = jsc_value_object_get_property(array, "length");
    const int value = jsc_value_is_number(n) ? jsc_value_to_int32(n) : 0;
    g_object_unref(n);
    return std::max(0, value);
  };
  if (answer && jsc_value_is_array(answer)) {
    for (std::size_t i = 0; i < ids.size(); ++i) {
      JSCValue* key = at(answer, static_cast<guint>(i));
      if (!key) continue;
      if (jsc_value_is_array(key)) {
        const int count = length(key);
        for (int k = 0; k < count; ++k) {
          JSCValue* step = at(key, static_cast<guint>(k));
          keys[i].push_back(step && jsc_value_is_number(step) ? jsc_value_to_double(step) : 0);
          if (step) g_object_unref(step);
        }
      }
      g_object_unref(key);
    }
  }
  if (answer) g_object_unref(answer);
  return keys;
}

void FrameBridge::CheckLayouts() {
  // Nothing of any window tree changed shape since the last look: the cost
  // of a look grows with the controls, that of a message does not.
  const std::uint64_t version = kyplat::WindowLayoutVersion();
  if (version == m_layoutVersion) return;
  m_layoutVersion = version;
  std::vector<HWND> members;
  for (auto& [id, control] : m_controls) {
    if (!control->siteWindow) continue;
    // A window that left the site for the desktop is the control's full
    // screen view; it is over when the window comes back, hides or goes.
    HWND away = nullptr;
    for (HWND w : control->members) {
      if (w != control->siteWindow && ::IsWindow(w) && !::GetParent(w) && ::IsWindowVisible(w)) {
        away = w;
      }
    }
    if (control->fullScreen && ::IsWindow(control->fullScreen) &&
        !::GetParent(control->fullScreen) && ::IsWindowVisible(control->fullScreen)) {
      away = control->fullScreen;
    }
    std::uint64_t layout = LayoutOf(control->siteWindow, &members);
    if (away) {
      std::vector<HWND> awayMembers;
      layout ^= LayoutOf(away, &awayMembers) * 31;
      members.insert(members.end(), awayMembers.begin(), awayMembers.end());
    }
    control->members = members;
    if (away != control->fullScreen) SetFullScreen(*control, away);
    if (layout == control->layout) continue;
    control->layout = layout;
    if (control->box) control->box->Repaint();
  }
}

void FrameBridge::SetFullScreen(HostedControl& control, HWND window) {
  if (control.fullScreen) CloseMenuOf(control.fullScreen);
  control.fullScreen = window;
  if (control.box) control.box->SetFullScreen(window);
}

void FrameBridge::Call(JSCValue* function, JSCValue* const* args, guint count) {
  JSCValue* result = jsc_value_function_callv(function, count, const_cast<JSCValue**>(args));
  if (result) g_object_unref(result);
  JSCContext* context = jsc_value_get_context(function);
  if (JSCException* e = jsc_context_get_exception(context)) {
    std::fprintf(stderr, "kyvideo bridge: %s\n", jsc_exception_get_message(e));
    jsc_context_clear_exception(context);
  }
}

// Every call of the page's script into the bridge: nothing may escape to the
// engine, and a bridge that went (its document left) answers a script error.
JSCValue* FrameBridge::Dispatch(GPtrArray* args, Binding* binding) {
  FrameBridge* self = *binding->bridge;
  if (!self) return Throw("Error", "The page's controls have been released");
  try {
    return binding->callback(args, self);
  } catch (const std::exception& e) {
    kyplat::LogCaught("page-call");
    return Throw("Error", e.what());
  } catch (...) {
    kyplat::LogCaught("page-call");
    return Throw("Error", "The control failed");
  }
}

HostedControl* FrameBridge::Find(JSCValue* id) {
  if (!id || !jsc_value_is_number(id)) return nullptr;
  auto it = m_controls.find(jsc_value_to_int32(id));
  return it == m_controls.end() ? nullptr : it->second.get();
}

void FrameBridge::Fire(int id, const std::u16string& name, DISPPARAMS* params) {
  if (!m_fire) return;
  JSCValue* list = jsc_value_new_array(m_page, G_TYPE_NONE);
  for (UINT i = 0; params && i < params->cArgs; ++i) {
    JSCValue* v = FromVariant(m_page, params->rgvarg[params->cArgs - 1 - i]);
    jsc_value_object_set_property_at_index(list, i, v);
    g_object_unref(v);
  }
  const std::string utf8 = kyplat::Utf16ToUtf8(name);
  JSCValue* args[] = {jsc_value_new_number(m_page, id), jsc_value_new_string(m_page, utf8.c_str()),
                      list};
  Call(m_fire, args, 3);
  for (JSCValue* a : args) g_object_unref(a);
}

JSCValue* FrameBridge::Create(GPtrArray* args, FrameBridge* self) {
  JSCValue* name = Arg(args, 0);
  if (!name || !jsc_value_is_string(name)) return Throw("TypeError", "a class id or ProgID");
  // An object element's control lives in its box; an ActiveXObject's has none.
  JSCValue* element = Arg(args, 1);
  JSCValue* box = nullptr;
  if (element && jsc_value_is_object(element)) {
    box = self->m_elementInBridgeWorld ? self->m_elementInBridgeWorld(element) : nullptr;
    if (!box) return Throw("TypeError", "an object element");
  }
  struct Unref {
    void operator()(JSCValue* value) const { g_object_unref(value); }
  };
  const std::unique_ptr<JSCValue, Unref> boxHeld(box);
  const std::string text = Text(name);
  auto control = std::make_unique<HostedControl>();
  control->id = self->m_nextId++;
  const bool embedded = box != nullptr;
  if (FAILED(control->site.Create(kyplat::Utf8ToUtf16(text))) ||
      FAILED(control->site.RequireSafeForScripting())) {
    return Throw("Error", "Automation server can't create object");
  }
  const int id = control->id;
  control->site.ListenToEvents([self, id](const std::u16string& event, DISPPARAMS* params) {
    self->Fire(id, event, params);
  });
  if (embedded) {
    control->siteWindow = CreateSiteWindow();
    const RECT box{0, 0, 1, 1};
    if (!control->siteWindow || FAILED(control->site.Activate(control->siteWindow, box))) {
      if (control->siteWindow) ::DestroyWindow(control->siteWindow);
      return Throw("Error", "Automation server can't create object");
    }
    control->box = std::make_unique<NativeBox>(
        control->siteWindow, self->m_pageId,
        [self, id](HWND shown, const PageMouse& mouse) { self->OnMouse(id, shown, mouse); });
    if (const PageHost* host = PageHostOf(self->m_pageId)) control->box->SetHost(*host);
  }
  ScheduleReleaseAtExit();
  // What the page may call and hear, from the control's type library.
  JSCContext* context = self->m_page;
  JSCValue* result = jsc_value_new_object(context, nullptr, nullptr);
  JSCValue* idValue = jsc_value_new_number(context, id);
  jsc_value_object_set_property(result, "id", idValue);
  g_object_unref(idValue);
  for (const auto& [key, names] : {std::pair{"methods", control->site.MethodNames()},
                                   std::pair{"events", control->site.EventNames()}}) {
    std::vector<std::string> utf8;
    for (const std::u16string& n : names) utf8.push_back(kyplat::Utf16ToUtf8(n));
    std::vector<const char*> strv;
    for (const std::string& n : utf8) strv.push_back(n.c_str());
    strv.push_back(nullptr);
    JSCValue* list =
        jsc_value_new_array_from_strv(context, const_cast<const char* const*>(strv.data()));
    jsc_value_object_set_property(result, key, list);
    g_object_unref(list);
  }
  self->m_controls.emplace(id, std::move(control));
  if (box && self->m_embed) {
    JSCValue* embedArgs[] = {jsc_value_new_number(self->m_context, id), box};
    self->Call(self->m_embed, embedArgs, 2);
    g_object_unref(embedArgs[0]);
  }
  return result;
}

JSCValue* FrameBridge::Invoke(GPtrArray* args, FrameBridge* self) {
  HostedControl* control = self->Find(Arg(args, 0));
  JSCValue* method = Arg(args, 1);
  JSCValue* list = Arg(args, 2);
  if (!control) return Throw("Error", "The object has been released");
  if (!method || !jsc_value_is_string(method) || !list || !jsc_value_is_array(list)) {
    return Throw("TypeError", "invoke(id, method, args)");
  }
  JSCValue* lengthValue = jsc_value_object_get_property(list, "length");
  const int length = jsc_value_to_int32(lengthValue);
  g_object_unref(lengthValue);
  std::vector<VARIANT> values(static_cast<std::size_t>(std::max(0, length)));
  bool ok = true;
  for (int i = 0; i < length && ok; ++i) {
    JSCValue* item = jsc_value_object_get_property_at_index(list, static_cast<guint>(i));
    ok = ToVariant(item, &values[static_cast<std::size_t>(i)]);
    g_object_unref(item);
  }
  if (!ok) {
    for (VARIANT& v : values) VariantClear(&v);
    return Throw("TypeError", "Type mismatch");
  }
  const int id = control->id;
  VARIANT result;
  EXCEPINFO error;
  const HRESULT hr =
      control->site.Invoke(kyplat::Utf8ToUtf16(Text(method)), values, &result, &error);
  for (VARIANT& v : values) VariantClear(&v);
  JSCValue* answer = nullptr;
  if (FAILED(hr)) {
    const std::string message = ErrorText(hr, error);
    SysFreeString(error.bstrDescription);
    SysFreeString(error.bstrSource);
    SysFreeString(error.bstrHelpFile);
    VariantClear(&result);
    return Throw(hr == DISP_E_TYPEMISMATCH || hr == DISP_E_BADPARAMCOUNT ? "TypeError" : "Error",
                 message);
  }
  answer = FromVariant(self->m_context, result);
  VariantClear(&result);
  // A request may have shown, hidden or moved the control's windows.
  if (auto it = self->m_controls.find(id); it != self->m_controls.end() && it->second->siteWindow) {
    self->CheckLayouts();
  }
  return answer;
}

// Where the page laid the object's box out, in the page's pixels of the
// top document's view: place(id, false) when it is not painted,
// place(id, true, left, top, right, bottom, visibleLeft, visibleTop,
// visibleRight, visibleBottom[, cutLeft, cutTop, cutRight, cutBottom]...)
// otherwise, each cut a part of the visible box that an element of the top
// layer is painted over. The control is as large as the box on the display,
// bounded to the screen of the window layer: no picture of it grows beyond
// that, whatever the box.
JSCValue* FrameBridge::Place(GPtrArray* args, FrameBridge* self) {
  HostedControl* control = self->Find(Arg(args, 0));
  JSCValue* rendered = Arg(args, 1);
  if (!control || !control->box || !rendered) return Undefined();
  BoxPlace place;
  place.rendered = jsc_value_to_boolean(rendered);
  if (place.rendered) {
    place.box =
        PageRect{NumberArg(args, 2), NumberArg(args, 3), NumberArg(args, 4), NumberArg(args, 5)};
    place.visible =
        PageRect{NumberArg(args, 6), NumberArg(args, 7), NumberArg(args, 8), NumberArg(args, 9)};
    place.box.right = std::max(place.box.left, place.box.right);
    place.box.bottom = std::max(place.box.top, place.box.bottom);
    for (guint at = 10; at + 4 <= args->len && place.cuts.size() < BoxPlace::kMostCuts; at += 4) {
      place.cuts.push_back(PageRect{NumberArg(args, at), NumberArg(args, at + 1),
                                    NumberArg(args, at + 2), NumberArg(args, at + 3)});
    }
    const PageHost* host = PageHostOf(self->m_pageId);
    self->Resize(*control, NativeBox::ControlSize(place, host ? host->scale : 1));
  }
  control->box->Place(place);
  return Undefined();
}

// The bridge placed what may have moved in this frame: the page's windows
// stack again, and the program that shows the page's frames moves them as
// it shows this one.
JSCValue* FrameBridge::Placed(GPtrArray*, FrameBridge* self) {
  StackPage(self->m_pageId);
  SendPlacements(self->m_pageId, true);
  return Undefined();
}

void FrameBridge::OnMouse(int id, HWND shown, const PageMouse& mouse) {
  // A control released by what an earlier event caused gets nothing.
  auto it = m_controls.find(id);
  if (it == m_controls.end() || !::IsWindow(shown)) return;
  if (DeliverMouse(shown, mouse)) {
    m_pointerControl = id;
    g_pointerBridge = this;
  }
  // What the event causes happens before the next event is decided: a
  // capture taken on a press holds for the moves after it.
  kyplat::PumpUntilIdle();
}

void FrameBridge::ShowPointer() {
  FrameBridge* bridge = g_pointerBridge;
  if (!bridge) return;
  auto it = bridge->m_controls.find(bridge->m_pointerControl);
  if (it == bridge->m_controls.end() || !it->second->box) return;
  it->second->box->ShowCursor(CursorShapeOf(::GetCursor()));
}

bool FrameBridge::Where(HWND top, DisplayPlace* place) const {
  for (const auto& [id, control] : m_controls) {
    if (control->box && top && (top == control->siteWindow || top == control->fullScreen)) {
      return control->box->Where(top, place);
    }
  }
  return false;
}

void FrameBridge::PictureWindowsOf(std::vector<PictureWindows>* out) const {
  for (const auto& [id, control] : m_controls) {
    if (control->box) control->box->PictureWindowsOf(out);
  }
}

// The page's object left the document: its control goes, and its box.
JSCValue* FrameBridge::Release(GPtrArray* args, FrameBridge* self) {
  HostedControl* control = self->Find(Arg(args, 0));
  if (!control) return Undefined();
  const int id = control->id;
  auto it = self->m_controls.find(id);
  std::unique_ptr<HostedControl> going = std::move(it->second);
  self->m_controls.erase(it);
  const bool embedded = going->siteWindow != nullptr;
  self->ReleaseControl(std::move(going));
  if (embedded && self->m_unembed) {
    JSCValue* arg = jsc_value_new_number(self->m_context, id);
    self->Call(self->m_unembed, &arg, 1);
    g_object_unref(arg);
  }
  // What its box covered shows again.
  if (embedded) StackPageSoon(self->m_pageId);
  return Undefined();
}

JSCValue* FrameBridge::ReleaseAllCall(GPtrArray*, FrameBridge* self) {
  self->ReleaseAll();
  return Undefined();
}

JSCValue* FrameBridge::SetPageCallbacks(GPtrArray* args, FrameBridge* self) {
  JSCValue* fire = Arg(args, 0);
  if (!fire || !jsc_value_is_function(fire)) return Throw("TypeError", "setCallbacks(fire)");
  Unref(self->m_fire);
  self->m_fire = static_cast<JSCValue*>(g_object_ref(fire));
  return Undefined();
}

JSCValue* FrameBridge::SetCallbacks(GPtrArray* args, FrameBridge* self) {
  JSCValue** slots[] = {&self->m_embed, &self->m_unembed, &self->m_paintKeys, &self->m_wake};
  constexpr guint kCount = std::size(slots);
  JSCValue* callbacks[kCount];
  for (guint i = 0; i < kCount; ++i) {
    callbacks[i] = Arg(args, i);
    if (!callbacks[i] || !jsc_value_is_function(callbacks[i])) {
      return Throw("TypeError", "setCallbacks(embed, unembed, paintKeys, wake)");
    }
  }
  for (guint i = 0; i < kCount; ++i) {
    Unref(*slots[i]);
    *slots[i] = static_cast<JSCValue*>(g_object_ref(callbacks[i]));
  }
  return Undefined();
}

}  // namespace kywebext
