// The controls of one document: what its script created, through the page's
// side of the bridge (page_api.js), hosted here in the web process as a
// browser hosts in-process controls; the bridge's own script (bridge.js)
// says where their boxes are, and their windows show there on the display.
#pragma once

#include <jsc/jsc.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/browser/webext/box_stack.h"
#include "platform/browser/webext/native_box.h"
#include "platform/browser/webext/page_input.h"
#include "platform/com/control_site.h"

namespace kywebext {

struct HostedControl {
  int id = 0;
  kycom::ControlSite site;
  HWND siteWindow = nullptr;       // the box the control lives in; null for a windowless object
  std::unique_ptr<NativeBox> box;  // its windows on the display
  std::uint64_t layout = 0;        // the window tree's shape when last looked at
  std::vector<HWND> members;       // the windows of the site's tree then
  // A window of the control that left the site for the desktop (its full
  // screen view): shown over the whole view while it is there.
  HWND fullScreen = nullptr;
};

// The same element of the document in the bridge's script world (a new
// reference), or null for a value that is no element.
using ElementInBridgeWorld = std::function<JSCValue*(JSCValue* pageElement)>;

class FrameBridge {
 public:
  // page: the document's context of the page's own scripts; bridge: its
  // context in the bridge's script world, which page scripts cannot reach;
  // pageId: the browser's page the document belongs to.
  FrameBridge(JSCContext* page, JSCContext* bridge, ElementInBridgeWorld elementInBridgeWorld,
              std::uint64_t pageId);
  ~FrameBridge();
  FrameBridge(const FrameBridge&) = delete;
  FrameBridge& operator=(const FrameBridge&) = delete;

  // Runs what the page's script sees of its controls (page_api.js) in the
  // page's world, and the bridge's own script (bridge.js) in its world.
  bool Install();
  // Releases every control (the document is going).
  void ReleaseAll();
  std::size_t ControlCount() const { return m_controls.size(); }
  std::uint64_t PageId() const { return m_pageId; }
  // The browser said where its view shows the page.
  void HostChanged();
  // Looks at the embedded controls' window trees: a window shown, hidden,
  // moved or made needs the whole picture again (such changes need not draw
  // anything), and a window that left the site is the full screen view.
  void CheckLayouts();
  // Shows the cursor of the window layer over the control that had the
  // mouse last, when it changed (after the window layer's messages ran).
  static void ShowPointer();
  // Where a window tree of one of this document's controls shows on the
  // display; false when none of them heads it.
  bool Where(HWND top, DisplayPlace* place) const;
  // The windows that show this document's controls.
  void PictureWindowsOf(std::vector<PictureWindows>* out) const;

  // The boxes of this document's controls that show part of themselves.
  struct ShownBox {
    FrameBridge* bridge;
    int id;
    NativeBox* box;
  };
  void CollectShown(std::vector<ShownBox>* out);
  // Where the controls' boxes come in the page's painting, by control id.
  std::vector<PaintKey> PaintKeys(const std::vector<int>& ids);

 private:
  static JSCValue* Create(GPtrArray* args, FrameBridge* self);
  static JSCValue* Invoke(GPtrArray* args, FrameBridge* self);
  static JSCValue* Place(GPtrArray* args, FrameBridge* self);
  static JSCValue* Placed(GPtrArray* args, FrameBridge* self);
  static JSCValue* Release(GPtrArray* args, FrameBridge* self);
  static JSCValue* ReleaseAllCall(GPtrArray* args, FrameBridge* self);
  static JSCValue* SetPageCallbacks(GPtrArray* args, FrameBridge* self);
  static JSCValue* SetCallbacks(GPtrArray* args, FrameBridge* self);

  // What each native function of the page holds: the bridge while it lives.
  struct Binding {
    std::shared_ptr<FrameBridge*> bridge;
    JSCValue* (*callback)(GPtrArray*, FrameBridge*);
  };
  static JSCValue* Dispatch(GPtrArray* args, Binding* binding);

  struct Function {
    const char* name;
    JSCValue* (*callback)(GPtrArray*, FrameBridge*);
  };
  // Runs a script whose value is a function of the natives, in a context.
  bool Run(JSCContext* context, const char* script, const Function* natives, std::size_t count);
  HostedControl* Find(JSCValue* id);
  // The control goes: its site, its windows, its box's windows.
  void ReleaseControl(std::unique_ptr<HostedControl> control);
  // The control's windows take the size of its box (in display pixels) and
  // are painted at once: the picture put next shows them whole.
  void Resize(HostedControl& control, SIZE size);
  void Fire(int id, const std::u16string& name, DISPPARAMS* params);
  void SetFullScreen(HostedControl& control, HWND window);
  void Call(JSCValue* function, JSCValue* const* args, guint count);
  // The person's mouse on a control's windows, each event followed by what
  // it causes in the window layer.
  void OnMouse(int id, HWND shown, const PageMouse& mouse);

  JSCContext* m_page;     // the page's own scripts
  JSCContext* m_context;  // the bridge's script world
  ElementInBridgeWorld m_elementInBridgeWorld;
  std::uint64_t m_pageId;
  // Cleared when the bridge goes: the page's script may outlive it.
  std::shared_ptr<FrameBridge*> m_self;
  JSCValue* m_fire = nullptr;  // in the page's world; the rest in the bridge's
  JSCValue* m_embed = nullptr;
  JSCValue* m_unembed = nullptr;
  JSCValue* m_paintKeys = nullptr;
  JSCValue* m_wake = nullptr;  // the layout may have changed: look again
  std::map<int, std::unique_ptr<HostedControl>> m_controls;
  int m_pointerControl = 0;           // the control that had the mouse last
  std::uint64_t m_layoutVersion = 0;  // of the window layer's trees when last looked at
  int m_nextId = 1;
};

}  // namespace kywebext
