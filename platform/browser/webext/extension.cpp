// The web process extension: loaded by the engine into every web process of
// the browser. Each new document gets the bridge that lets its script create
// in-process controls; the window layer's queue of this thread and the
// display's events run from the process's main loop; the browser's messages
// (where its view shows the page, keys) arrive here.
#include "platform/browser/webext/extension.h"

#include <JavaScriptCore/JSBase.h>
#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <dirent.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/browser/message_source.h"
#include "platform/browser/webext/box_stack.h"
#include "platform/browser/webext/frame_bridge.h"
#include "platform/browser/webext/native_display.h"
#include "platform/browser/webext/page_confinement.h"
#include "platform/browser/webext/page_input.h"
#include "platform/browser/webext/page_menu.h"
#include "platform/browser/webext/page_messages.h"
#include "platform/browser/webext/presenter.h"
#include "platform/com/activation.h"
#include "platform/com/class_registration.h"
#include "platform/sys/diag_log.h"
#include "platform/sys/utf16.h"

namespace kywebext {
namespace {

struct Frames {
  std::map<guint64, std::unique_ptr<FrameBridge>> byFrame;
  std::map<guint64, guint64> pageOf;                // frame id -> page id
  std::vector<std::unique_ptr<FrameBridge>> going;  // released on the next idle
};

Frames& TheFrames() {
  static Frames* frames = new Frames;  // lives as long as the process
  return *frames;
}

void CheckLayouts() {
  for (auto& [id, bridge] : TheFrames().byFrame) bridge->CheckLayouts();
}

// ---- releasing documents --------------------------------------------------------

gboolean ReleaseGoing(gpointer) {
  std::vector<std::unique_ptr<FrameBridge>> going;
  going.swap(TheFrames().going);
  going.clear();  // releases their controls
  return G_SOURCE_REMOVE;
}

// A bridge may be on the stack (a document replaced from inside a script
// call): it goes on the next turn of the loop, its controls at once.
void Retire(guint64 frameId) {
  Frames& frames = TheFrames();
  auto it = frames.byFrame.find(frameId);
  if (it == frames.byFrame.end()) return;
  it->second->ReleaseAll();
  frames.going.push_back(std::move(it->second));
  frames.byFrame.erase(it);
  frames.pageOf.erase(frameId);
  g_idle_add_full(G_PRIORITY_HIGH, ReleaseGoing, nullptr, nullptr);
}

void ReleaseEverything() {
  Frames& frames = TheFrames();
  std::vector<guint64> ids;
  for (auto& [id, bridge] : frames.byFrame) ids.push_back(id);
  for (guint64 id : ids) Retire(id);
  ReleaseGoing(nullptr);
}

// ---- stacking the windows of a page ------------------------------------------------

struct PageStack {
  std::vector<NativeWindow> order;  // what the display was last told, lowest first
  bool pending = false;
};

std::map<guint64, PageStack>& Stacks() {
  static auto* stacks = new std::map<guint64, PageStack>;  // main thread only
  return *stacks;
}

}  // namespace

// Only boxes that overlap need an order; the rest lie side by side.
void StackPage(std::uint64_t page) {
  std::vector<FrameBridge::ShownBox> shown;
  for (auto& [id, bridge] : TheFrames().byFrame) {
    if (bridge->PageId() == page) bridge->CollectShown(&shown);
  }
  std::vector<RECT> visible;
  visible.reserve(shown.size());
  for (const FrameBridge::ShownBox& s : shown) visible.push_back(s.box->VisibleInView());
  const std::vector<std::size_t> overlapping = OverlappingBoxes(visible);
  std::vector<bool> stacked(shown.size(), false);
  std::vector<PaintKey> keys(shown.size());
  std::map<FrameBridge*, std::vector<std::size_t>> byBridge;
  for (const std::size_t i : overlapping) byBridge[shown[i].bridge].push_back(i);
  for (auto& [bridge, indices] : byBridge) {
    std::vector<int> ids;
    for (const std::size_t i : indices) ids.push_back(shown[i].id);
    std::vector<PaintKey> found = bridge->PaintKeys(ids);
    for (std::size_t k = 0; k < indices.size(); ++k) keys[indices[k]] = std::move(found[k]);
  }
  std::vector<std::size_t> order = overlapping;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return PaintsBefore(keys[a], keys[b]); });
  std::vector<RECT> lowestFirst;
  for (const std::size_t i : order) lowestFirst.push_back(visible[i]);
  const std::vector<RECT> uncovered = UncoveredParts(lowestFirst);
  std::vector<NativeWindow> windows;
  for (std::size_t k = 0; k < order.size(); ++k) {
    shown[order[k]].box->SetUncovered(&uncovered[k]);
    stacked[order[k]] = true;
    windows.push_back(shown[order[k]].box->StackWindow());
  }
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (!stacked[i]) shown[i].box->SetUncovered(nullptr);
  }
  PageStack& stack = Stacks()[page];
  if (windows != stack.order) {
    stack.order = windows;
    QueueStacking(page, std::move(windows));
  }
}

namespace {

// ---- the browser's messages ---------------------------------------------------------------

std::string ThreadName(const std::string& task) {
  std::ifstream in("/proc/self/task/" + task + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

// Threads other than the main one that carry its name: the engine names its
// own threads, so these are the ones that controls and their libraries
// started.
std::size_t UnnamedThreadCount() {
  const std::string main = ThreadName(std::to_string(::getpid()));
  std::size_t count = 0;
  if (DIR* dir = ::opendir("/proc/self/task")) {
    while (dirent* entry = ::readdir(dir)) {
      const std::string task = entry->d_name;
      if (task[0] == '.' || task == std::to_string(::getpid())) continue;
      if (ThreadName(task) == main) ++count;
    }
    ::closedir(dir);
  }
  return count;
}

// Rectangles as the program that shows the page takes them: left, top,
// width and height each.
GVariant* RectsVariant(const std::vector<RECT>& rects) {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a(iiii)"));
  for (const RECT& r : rects) {
    g_variant_builder_add(&list, "(iiii)", static_cast<gint32>(r.left), static_cast<gint32>(r.top),
                          static_cast<gint32>(r.right - r.left),
                          static_cast<gint32>(r.bottom - r.top));
  }
  return g_variant_builder_end(&list);
}

// After the window layer's messages or the display's events ran.
void AfterInput() {
  CheckLayouts();
  FrameBridge::ShowPointer();
}

// The pictures of the page's controls where the display shows them, bottom
// to top: each the part of a control's tree that its clipping window lets
// be seen, at that window's place in the view's pixels, with the parts of it
// that show (its shape), as the control drew it (whatever lies over it on
// the display).
GVariant* ShownPictures(guint64 pageId) {
  GVariantBuilder layers;
  g_variant_builder_init(&layers, G_VARIANT_TYPE("a(iiiia(iiii)ay)"));
  std::vector<PictureWindows> windows;
  for (auto& [id, bridge] : TheFrames().byFrame) {
    if (bridge->PageId() == pageId) bridge->PictureWindowsOf(&windows);
  }
  const PageHost* host = PageHostOf(pageId);
  for (const NativeWindow child :
       host ? NativeChildren(host->window) : std::vector<NativeWindow>{}) {
    auto it = std::find_if(windows.begin(), windows.end(),
                           [child](const PictureWindows& w) { return w.clip == child; });
    if (it == windows.end()) continue;
    RECT clip{};
    RECT picture{};
    bool shows = false;
    bool pictureShows = true;
    std::vector<RECT> shape;
    if (!NativePlaceOf(child, &clip, &shows) || !shows || !NativeShapeOf(child, &shape)) continue;
    if (it->picture != it->clip && !NativePlaceOf(it->picture, &picture, &pictureShows)) continue;
    const int width = clip.right - clip.left;
    const int height = clip.bottom - clip.top;
    if (!pictureShows || width <= 0 || height <= 0) continue;
    // What the clip shows of the tree, in the tree's pixels; black where the
    // tree has none, as the window's background.
    const RECT part{-picture.left, -picture.top, -picture.left + width, -picture.top + height};
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, 0xFF000000u);
    kyplat::RenderWindowPart(it->shown, part, pixels.data(), width * 4);
    g_variant_builder_add(
        &layers, "(iiii@a(iiii)@ay)", static_cast<gint32>(clip.left - host->view.left),
        static_cast<gint32>(clip.top - host->view.top), width, height, RectsVariant(shape),
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, pixels.data(), pixels.size() * 4, 1));
  }
  return g_variant_builder_end(&layers);
}

// A whole collection of the pages' script heap now (one for all the
// process's pages), as the engine makes on its own some time later, and
// the memory freed handed back to the system: what a page no longer holds
// is then gone, for the browser's checks.
void CollectGarbage(WebKitWebPage* page) {
  using Collect = void (*)(JSContextRef);
  // The engine's own whole collection; without it, a hint that one is due.
  static const auto collect =
      reinterpret_cast<Collect>(::dlsym(RTLD_DEFAULT, "JSSynchronousGarbageCollectForDebugging"));
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  JSGlobalContextRef context =
      webkit_frame_get_javascript_global_context(webkit_web_page_get_main_frame(page));
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (!context) return;
  if (collect) {
    collect(context);
  } else {
    JSGarbageCollect(context);
  }
  ::malloc_trim(0);
}

// Where the browser's view shows the page: the display, Tessera's window
// and the view's place in it.
void TakeHost(WebKitWebPage* page, GVariant* params) {
  const gchar* display = nullptr;
  guint32 window = 0;
  gint32 x = 0;
  gint32 y = 0;
  gint32 width = 0;
  gint32 height = 0;
  gdouble scale = 1;
  g_variant_get(params, "(&suiiiid)", &display, &window, &x, &y, &width, &height, &scale);
  PageHost host;
  host.display = display ? display : "";
  host.window = window;
  host.view = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
  // A scale beyond what any screen and zoom give is not one.
  host.scale = std::isfinite(scale) && scale >= 0.05 && scale <= 20 ? scale : 1;
  if (!window || !ConnectDisplay(host.display, &AfterInput)) return;
  const guint64 pageId = webkit_web_page_get_id(page);
  SetPageHost(pageId, host);
  for (auto& [id, bridge] : TheFrames().byFrame) {
    if (bridge->PageId() == pageId) bridge->HostChanged();
  }
}

gboolean OnUserMessage(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (TakeFolderMessage(page, message)) return TRUE;
  const char* name = webkit_user_message_get_name(message);
  GVariant* params = webkit_user_message_get_parameters(message);
  if (g_strcmp0(name, "KyVideo.Host") == 0 && params &&
      g_variant_is_of_type(params, G_VARIANT_TYPE("(suiiiid)"))) {
    try {
      TakeHost(page, params);
    } catch (...) {
      kyplat::LogCaught("web-loop");
    }
    return TRUE;
  }
  if (g_strcmp0(name, "KyVideo.Key") == 0 && params &&
      g_variant_is_of_type(params, G_VARIANT_TYPE("(ub)"))) {
    guint32 key = 0;
    gboolean down = FALSE;
    g_variant_get(params, "(ub)", &key, &down);
    try {
      if (!MenuTakesKey(key, down)) DeliverKey(key, down);
      kyplat::PumpUntilIdle();
    } catch (...) {
      kyplat::LogCaught("web-loop");
    }
    AfterInput();
    return TRUE;
  }
  if (g_strcmp0(name, "KyVideo.Settle") == 0) {
    // What the page's controls drew so far goes on the display first.
    try {
      kyplat::PumpUntilIdle();
      AfterInput();
      SyncDisplay();
      FlushPictures(2000);
    } catch (...) {
      kyplat::LogCaught("web-loop");
    }
    webkit_user_message_send_reply(message, webkit_user_message_new("KyVideo.Settle", nullptr));
    return TRUE;
  }
  if (g_strcmp0(name, "KyVideo.Pictures") == 0) {
    // The controls draw what is waiting first.
    GVariant* pictures = nullptr;
    try {
      kyplat::PumpUntilIdle();
      AfterInput();
      pictures = ShownPictures(webkit_web_page_get_id(page));
    } catch (...) {
      kyplat::LogCaught("web-loop");
    }
    if (!pictures) pictures = g_variant_new_array(G_VARIANT_TYPE("(iiiia(iiii)ay)"), nullptr, 0);
    webkit_user_message_send_reply(message, webkit_user_message_new("KyVideo.Pictures", pictures));
    return TRUE;
  }
  if (g_strcmp0(name, "KyVideo.Collect") == 0) {
    CollectGarbage(page);
    webkit_user_message_send_reply(message, webkit_user_message_new("KyVideo.Collect", nullptr));
    return TRUE;
  }
  if (g_strcmp0(name, "KyVideo.State") == 0) {
    // What is left of the controls in this process, for the browser's checks.
    std::size_t controls = 0;
    for (auto& [id, bridge] : TheFrames().byFrame) controls += bridge->ControlCount();
    const PresenterStats stats = GetPresenterStats();
    GVariant* latencies =
        g_variant_new_fixed_array(G_VARIANT_TYPE_UINT64, stats.latencyCounts.data(),
                                  stats.latencyCounts.size(), sizeof(std::uint64_t));
    GVariant* state = g_variant_new(
        "(uuuuuttttttt@at)", static_cast<guint32>(::getpid()), static_cast<guint32>(controls),
        static_cast<guint32>(kyplat::WindowCount()),
        static_cast<guint32>(kycom::LoadedServerCount()),
        static_cast<guint32>(UnnamedThreadCount()), static_cast<guint64>(stats.changes),
        static_cast<guint64>(stats.shown), static_cast<guint64>(stats.puts),
        static_cast<guint64>(stats.busyUs), static_cast<guint64>(stats.latencyUs),
        static_cast<guint64>(stats.latencyMaxUs),
        static_cast<guint64>(kyplat::WindowPictureBytes()), latencies);
    webkit_user_message_send_reply(message, webkit_user_message_new("KyVideo.State", state));
    return TRUE;
  }
  return FALSE;
}

void OnPageGone(gpointer pageId, GObject*) {
  const auto page = static_cast<guint64>(reinterpret_cast<guintptr>(pageId));
  ForgetPage(page);
  ForgetPageMessages(page);
  ForgetPageHost(page);
  Stacks().erase(page);
  Frames& frames = TheFrames();
  std::vector<guint64> ids;
  for (auto& [frame, owner] : frames.pageOf) {
    if (owner == page) ids.push_back(frame);
  }
  for (guint64 id : ids) Retire(id);
}

void OnPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  ConfinePage(page);
  ReportPageMessages(page);
  g_signal_connect(page, "user-message-received", G_CALLBACK(OnUserMessage), nullptr);
  g_object_weak_ref(
      G_OBJECT(page), OnPageGone,
      reinterpret_cast<gpointer>(static_cast<guintptr>(webkit_web_page_get_id(page))));
}

// The bridge's own script world: page scripts can neither reach into it nor
// change the functions its script uses.
WebKitScriptWorld* BridgeWorld() {
  static WebKitScriptWorld* world = webkit_script_world_new_with_name("KyVideo bridge");
  return world;
}

// The element a page script handed over, as the bridge's world sees it.
ElementInBridgeWorld ElementsOf(WebKitFrame* frame) {
  std::shared_ptr<WebKitFrame> held(static_cast<WebKitFrame*>(g_object_ref(frame)),
                                    [](WebKitFrame* f) { g_object_unref(f); });
  return [held](JSCValue* pageElement) -> JSCValue* {
    // The engine's only way between worlds is its DOM binding.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    WebKitDOMNode* node = webkit_dom_node_for_js_value(pageElement);
    if (!node) return nullptr;
    JSCValue* element = WEBKIT_DOM_IS_ELEMENT(node)
                            ? webkit_frame_get_js_value_for_dom_object_in_script_world(
                                  held.get(), WEBKIT_DOM_OBJECT(node), BridgeWorld())
                            : nullptr;
    // The engine's cache of wrappers holds each one it hands out, and with
    // it the element, until the document goes: a page that makes and
    // removes objects would keep every one. Given back, the wrapper goes
    // and the element is the page's alone again.
    g_object_unref(node);
    return element;
    G_GNUC_END_IGNORE_DEPRECATIONS
  };
}

void OnWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                           gpointer) {
  const guint64 frameId = webkit_frame_get_id(frame);
  Retire(frameId);  // the frame's previous document is gone
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  JSCContext* own = webkit_frame_get_js_context_for_script_world(frame, BridgeWorld());
  if (!context || !own) {
    if (context) g_object_unref(context);
    if (own) g_object_unref(own);
    return;
  }
  auto bridge =
      std::make_unique<FrameBridge>(context, own, ElementsOf(frame), webkit_web_page_get_id(page));
  g_object_unref(context);
  g_object_unref(own);
  if (!bridge->Install()) return;
  Frames& frames = TheFrames();
  frames.byFrame[frameId] = std::move(bridge);
  frames.pageOf[frameId] = webkit_web_page_get_id(page);
}

// The program's folder: the one that holds this extension's folder.
std::string ProgramFolder() {
  static const int anchor = 0;
  std::string path = kyplat::Utf16ToUtf8(kycom::ModuleFilePath(&anchor));
  for (int level = 0; level < 2 && !path.empty(); ++level) path.resize(path.find_last_of('/'));
  return path.empty() ? path : path + '/';
}

}  // namespace

void StackPageSoon(std::uint64_t page) {
  PageStack& stack = Stacks()[page];
  if (stack.pending) return;
  stack.pending = true;
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer data) -> gboolean {
        const auto id = static_cast<guint64>(reinterpret_cast<guintptr>(data));
        auto it = Stacks().find(id);
        if (it == Stacks().end()) return G_SOURCE_REMOVE;  // the page went
        it->second.pending = false;
        try {
          StackPage(id);
          SendPlacements(id);
        } catch (...) {
          kyplat::LogCaught("web-loop");
        }
        return G_SOURCE_REMOVE;
      },
      reinterpret_cast<gpointer>(static_cast<guintptr>(page)), nullptr);
}

namespace {

void SayFrameEndSoon(WebKitWebExtension* extension, std::uint64_t pageId) {
  // The frame whose placements went is painted before the loop turns (its
  // picture, when it changed any, goes to the view first): the program
  // learns that no picture follows for a frame that changed none.
  static auto* pending = new std::set<std::uint64_t>;  // main thread only
  if (!pending->insert(pageId).second) return;
  struct Due {
    WebKitWebExtension* extension;
    std::uint64_t page;
  };
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer data) -> gboolean {
        const auto* due = static_cast<const Due*>(data);
        pending->erase(due->page);
        if (WebKitWebPage* page = webkit_web_extension_get_page(due->extension, due->page)) {
          webkit_web_page_send_message_to_view(page,
                                               webkit_user_message_new("KyVideo.FrameEnd", nullptr),
                                               nullptr, nullptr, nullptr);
        }
        return G_SOURCE_REMOVE;
      },
      new Due{extension, pageId}, [](gpointer data) { delete static_cast<Due*>(data); });
}

}  // namespace

void ScheduleReleaseAtExit() {
  // Registered after the control's module started, so it runs before the
  // module's own teardown at exit.
  static const bool registered = [] { return std::atexit(ReleaseEverything) == 0; }();
  (void)registered;
}

}  // namespace kywebext

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* folders) {
  using namespace kywebext;
  // The program that shows a page moves its boxes' windows as it shows the
  // page's frames.
  SetPlacementSink([extension](std::uint64_t pageId, const std::vector<WindowPlacement>& placements,
                               const std::vector<NativeWindow>& lowestFirst, bool withFrame) {
    WebKitWebPage* page = webkit_web_extension_get_page(extension, pageId);
    if (!page) return;
    GVariantBuilder placed;
    g_variant_builder_init(&placed, G_VARIANT_TYPE("a(uiiiibba(iiii))"));
    for (const WindowPlacement& p : placements) {
      g_variant_builder_add(&placed, "(uiiiibb@a(iiii))", static_cast<guint32>(p.window),
                            static_cast<gint32>(p.rect.left), static_cast<gint32>(p.rect.top),
                            static_cast<gint32>(p.rect.right - p.rect.left),
                            static_cast<gint32>(p.rect.bottom - p.rect.top), p.shown ? TRUE : FALSE,
                            p.raised ? TRUE : FALSE, RectsVariant(p.shape));
    }
    std::vector<guint32> stack(lowestFirst.begin(), lowestFirst.end());
    GVariant* stacked = g_variant_new_fixed_array(G_VARIANT_TYPE_UINT32, stack.data(), stack.size(),
                                                  sizeof(guint32));
    webkit_web_page_send_message_to_view(
        page,
        webkit_user_message_new(
            "KyVideo.Windows",
            g_variant_new("(a(uiiiibba(iiii))@aub)", &placed, stacked, withFrame ? TRUE : FALSE)),
        nullptr, nullptr, nullptr);
    if (withFrame) SayFrameEndSoon(extension, pageId);
  });
  TakeStartFolders(const_cast<GVariant*>(folders));
  CoInitialize(nullptr);
  // Pages get the control beside the program, not one that another build
  // registered for this user.
  kycom::ServeControlsFrom(ProgramFolder(), "Tessera");
  // The window layer's messages of this thread run from the main loop.
  kybrowser::AttachMessageSource([] {
    kyplat::PumpUntilIdle();
    AfterInput();
  });
  // The controls' popup menus show on the display over the control that
  // opens one.
  PresentMenusOnDisplay([](HWND top, DisplayPlace* place) {
    for (auto& [id, bridge] : TheFrames().byFrame) {
      if (bridge->Where(top, place)) return true;
    }
    return false;
  });
  g_signal_connect(extension, "page-created", G_CALLBACK(OnPageCreated), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(OnWindowObjectCleared), nullptr);
}
