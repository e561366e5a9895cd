// The controls of one document: what its script created, through the page's
// side of the bridge (bridge.js), hosted here in the web process as a browser
// hosts in-process controls.
#pragma once

#include <jsc/jsc.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/browser/webext/page_input.h"
#include "platform/com/control_site.h"
#include "platform/gdi/menu_picture.h"

namespace kywebext {

struct HostedControl {
  int id = 0;
  kycom::ControlSite site;
  HWND siteWindow = nullptr;  // the box the control lives in; null for a windowless object
  std::atomic<bool> dirty{false};
  std::atomic<std::int64_t> dirtySince{0};  // monotonic us of the oldest change not yet shown
  std::uint64_t layout = 0;                 // the window tree's shape when last looked at
  std::vector<HWND> members;                // the windows of the site's tree then
  // A window of the control that left the site for the desktop (its full
  // screen view): shown over the whole page while it is there.
  HWND fullScreen = nullptr;
  // Where the picture comes from and input goes to now.
  HWND Shown() const { return fullScreen ? fullScreen : siteWindow; }
  // What the page was last told of the cursor over the box.
  std::string cursor = "default";
  bool captured = false;
};

// What presenting pictures cost in this process (main thread only).
struct PresentStats {
  std::uint64_t presents = 0;
  // Processor time of handing pictures to pages (copy and drawing in the
  // page), and of that the time composing and copying into the page's pixels.
  std::uint64_t presentUs = 0;
  std::uint64_t presentMaxUs = 0;
  std::uint64_t copyUs = 0;
  std::uint64_t latencyUs = 0;  // from the first change of a window to its picture in the page
  std::uint64_t latencyMaxUs = 0;
  // How many pictures had each latency: bucket i counts those of i to i + 1
  // quarters of a millisecond, the last one (a second) also all longer ones.
  static constexpr std::size_t kLatencyBuckets = 4000;
  static constexpr std::uint64_t kLatencyBucketUs = 250;
  std::vector<std::uint64_t> latencyCounts = std::vector<std::uint64_t>(kLatencyBuckets);
};
PresentStats& Stats();

// The same element of the document in the bridge's script world (a new
// reference), or null for a value that is no element.
using ElementInBridgeWorld = std::function<JSCValue*(JSCValue* pageElement)>;

class FrameBridge {
 public:
  // page: the document's context of the page's own scripts; bridge: its
  // context in the bridge's script world, which page scripts cannot reach.
  FrameBridge(JSCContext* page, JSCContext* bridge, ElementInBridgeWorld elementInBridgeWorld);
  ~FrameBridge();
  FrameBridge(const FrameBridge&) = delete;
  FrameBridge& operator=(const FrameBridge&) = delete;

  // Runs what the page's script sees of its controls (page_api.js) in the
  // page's world, and the bridge's own script (bridge.js) in its world.
  bool Install();
  // Releases every control (the document is going).
  void ReleaseAll();
  // Hands every control whose picture changed to the page.
  void Present();
  std::size_t ControlCount() const { return m_controls.size(); }
  // Marks the embedded controls whose window tree changed shape (a window
  // shown, hidden, moved or made) for a fresh picture: such changes need
  // not draw anything.
  void CheckLayouts();
  // Tells the page the cursor over the box of the control that had its
  // mouse last, and whether that control holds the mouse, when either
  // changed (after the window layer's messages ran).
  static void ShowPointer();
  // Shows a popup menu that a window of one of this document's controls
  // opened at a screen point, over that control's box; false when none of
  // its controls owns the window.
  bool ShowMenu(HWND owner, POINT at, const kyplat::MenuPicture& picture, unsigned token);

 private:
  static JSCValue* Create(GPtrArray* args, FrameBridge* self);
  static JSCValue* Invoke(GPtrArray* args, FrameBridge* self);
  static JSCValue* Resize(GPtrArray* args, FrameBridge* self);
  static JSCValue* CopyPicture(GPtrArray* args, FrameBridge* self);
  static JSCValue* Input(GPtrArray* args, FrameBridge* self);
  static JSCValue* MenuChoice(GPtrArray* args, FrameBridge* self);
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
  // The control goes: its site, its windows, its box in the page.
  void ReleaseControl(std::unique_ptr<HostedControl> control);
  void Fire(int id, const std::u16string& name, DISPPARAMS* params);
  void SetFullScreen(HostedControl& control, HWND window);
  void Call(JSCValue* function, JSCValue* const* args, guint count);
  // The page's mouse events, one after the other, each followed by what it
  // causes in the window layer.
  void DeliverInput();
  void UpdatePointer(HostedControl& control);

  JSCContext* m_page;     // the page's own scripts
  JSCContext* m_context;  // the bridge's script world
  ElementInBridgeWorld m_elementInBridgeWorld;
  // Cleared when the bridge goes: the page's script may outlive it.
  std::shared_ptr<FrameBridge*> m_self;
  JSCValue* m_fire = nullptr;  // in the page's world; the rest in the bridge's
  JSCValue* m_embed = nullptr;
  JSCValue* m_unembed = nullptr;
  JSCValue* m_paint = nullptr;
  JSCValue* m_fullScreen = nullptr;
  JSCValue* m_pointer = nullptr;
  JSCValue* m_menu = nullptr;
  std::map<int, std::unique_ptr<HostedControl>> m_controls;
  struct QueuedMouse {
    int control = 0;
    PageMouse mouse;
  };
  std::deque<QueuedMouse> m_input;
  bool m_inputScheduled = false;
  int m_pointerControl = 0;  // the control that had the mouse last
  int m_nextId = 1;
};

// Whether the picture of a site window may have changed (any thread).
void MarkSiteDirty(HWND anyWindowOfTheSite);

}  // namespace kywebext
