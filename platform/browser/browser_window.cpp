#include "platform/browser/browser_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkkeysyms.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <utility>

#include "platform/browser/browser_install.h"
#include "platform/browser/page_dialog.h"
#include "platform/browser/page_report.h"
#include "platform/browser/page_source.h"
#include "platform/browser/window_placer.h"
#include "platform/sys/diag_log.h"
#include "platform/sys/utf16.h"

namespace kybrowser {
namespace {

constexpr char kErrorPage[] =
    "<!DOCTYPE html><html><head><title></title></head>"
    "<body style=\"margin:16px;background:#fff\">"
    "<div style=\"font:bold 24px sans-serif;line-height:32px;color:#a00000\">"
    "The page cannot be displayed</div></body></html>";

// A web process that ends under its page (it crashed, was killed, ran out
// of memory) leaves the view white: the page is loaded again in a new one,
// as browsers do, but at most this many times in a row; a page that lived a
// minute since its load counts as a new start.
constexpr int kMaxRestarts = 3;
constexpr gint64 kSettledUs = 60 * G_USEC_PER_SEC;

constexpr char kEndedPage[] =
    "<!DOCTYPE html><html><head><title></title></head>"
    "<body style=\"margin:16px;background:#fff;font:16px sans-serif\">"
    "<div style=\"font:bold 24px sans-serif;line-height:32px;color:#a00000\">"
    "The page stopped working</div>"
    "<p>Its process ended %d times in a row, so it was not loaded again. "
    "Close the window and start the program again.</p></body></html>";

std::map<HWND, GtkWidget*>& Hosts() {
  static std::map<HWND, GtkWidget*> hosts;
  return hosts;
}

std::string ProgramFolder() {
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  std::string path(self, static_cast<size_t>(n));
  return path.substr(0, path.find_last_of('/') + 1);
}

// The folder each view's pages are confined to, by the view's page id: a
// web process that starts learns those of every view (the view it serves
// among them); one that runs is told of a change before the load it is for.
std::map<guint64, std::string>& PageFolders() {
  static std::map<guint64, std::string> folders;
  return folders;
}

void OnInitializeWebExtensions(WebKitWebContext* context, gpointer) {
  GVariantBuilder folders;
  g_variant_builder_init(&folders, G_VARIANT_TYPE("a{ts}"));
  for (const auto& [page, folder] : PageFolders()) {
    g_variant_builder_add(&folders, "{ts}", static_cast<guint64>(page), folder.c_str());
  }
  webkit_web_context_set_web_extensions_initialization_user_data(context,
                                                                 g_variant_builder_end(&folders));
}

// Tessera starts no download: one the engine starts (a page's download link)
// is cancelled before it has a file, so nothing in the download folder is
// written, replaced or removed.
void OnDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
  g_signal_connect(download, "decide-destination",
                   G_CALLBACK(+[](WebKitDownload* d, gchar*, gpointer) -> gboolean {
                     webkit_download_cancel(d);
                     return TRUE;  // no file chosen
                   }),
                   nullptr);
  webkit_download_cancel(download);
}

// One engine context for the process: our extension in every web process.
WebKitWebContext* Context() {
  static WebKitWebContext* context = [] {
    WebKitWebContext* c = webkit_web_context_new();
    const std::string folder = ProgramFolder() + KY_WEBEXT_FOLDER;
    webkit_web_context_set_web_extensions_directory(c, folder.c_str());
    webkit_web_context_set_cache_model(c, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    g_signal_connect(c, "initialize-web-extensions", G_CALLBACK(OnInitializeWebExtensions),
                     nullptr);
    g_signal_connect(c, "download-started", G_CALLBACK(OnDownloadStarted), nullptr);
    return c;
  }();
  return context;
}

// The engine's settings for pages that host controls with the machine's
// rights: nothing reaches out on the page's behalf beyond what its folder's
// files and the confinement of its requests allow.
void ConfineSettings(WebKitSettings* settings) {
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // The local pages of the client are one site, as the system browser's
  // local machine zone treats them (their own script errors keep their
  // text); each request is still held to the page's folder.
  webkit_settings_set_allow_file_access_from_file_urls(settings, TRUE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_top_navigation_to_data_urls(settings, FALSE);
  webkit_settings_set_enable_webrtc(settings, FALSE);
  webkit_settings_set_enable_media_stream(settings, FALSE);
  // What opens connections without a request the web process could cancel:
  // web sockets, shared and service workers (they run without the page, so
  // its requests' confinement never sees theirs), connections made ahead and
  // name look-ups. Dedicated workers' requests are the page's. And
  // scrolling on a thread of its own, which shows the scrolled page a frame
  // before the page's script learns of it: the controls' windows, which the
  // bridge's script places, would trail the page; it scrolls on the thread
  // that runs its script.
  static constexpr const char* kOff[] = {"WebSocket",           "WebTransport",
                                         "SharedWorker",        "ServiceWorkers",
                                         "LinkPreconnect",      "LinkPreconnectEarlyHints",
                                         "LinkDNSPrefetch",     "ThreadedScrolling",
                                         "AsyncFrameScrolling", "AsyncOverflowScrolling"};
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    for (const char* id : kOff) {
      if (g_strcmp0(webkit_feature_get_identifier(feature), id) == 0) {
        webkit_settings_set_feature_enabled(settings, feature, FALSE);
      }
    }
  }
  webkit_feature_list_unref(features);
  // Software compositing: without a graphics card the engine's GL path only
  // emulates one, at several times the cost of painting the page directly.
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

// An object element whose control a page creates is a box of its own size,
// as a control's window is in the system browser: width and height apply.
// The page's own rules win over this one.
void StyleControlBoxes(WebKitWebView* view) {
  WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(
      ":where(object[classid]) { display: inline-block; }", WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_STYLE_LEVEL_AUTHOR, nullptr, nullptr);
  webkit_user_content_manager_add_style_sheet(webkit_web_view_get_user_content_manager(view),
                                              sheet);
  webkit_user_style_sheet_unref(sheet);
}

// Runs the main loop until done() or timeoutMs passed; false on the timeout.
bool RunUntil(const std::function<bool()>& done, unsigned timeoutMs) {
  bool expired = false;
  const guint timer = g_timeout_add(
      timeoutMs,
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &expired);
  while (!done() && !expired) g_main_context_iteration(nullptr, TRUE);
  if (!expired) g_source_remove(timer);
  return done();
}

// Runs the main loop until a call answered; past the timeout too, as the
// call's data must live until its callback ran.
void WaitForAnswer(const bool& done, unsigned timeoutMs) {
  if (!RunUntil([&done] { return done; }, timeoutMs)) {
    RunUntil([&done] { return done; }, UINT_MAX / 2);
  }
}

// Sends the page's process a message and waits for its answer: the answer's
// parameters when they are of that type (a new reference), null otherwise.
GVariant* AskPage(WebKitWebView* view, const char* name, const GVariantType* type,
                  unsigned timeoutMs) {
  struct Call {
    const GVariantType* type;
    bool done = false;
    GVariant* answer = nullptr;
  } call{type};
  webkit_web_view_send_message_to_page(
      view, webkit_user_message_new(name, nullptr), nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* c = static_cast<Call*>(data);
        WebKitUserMessage* reply =
            webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        GVariant* params = reply ? webkit_user_message_get_parameters(reply) : nullptr;
        if (params && c->type && g_variant_is_of_type(params, c->type)) {
          c->answer = g_variant_ref(params);
        }
        if (reply) g_object_unref(reply);
        c->done = true;
      },
      &call);
  WaitForAnswer(call.done, timeoutMs);
  return call.answer;
}

DWORD ErrorOfLoad(const GError* error) {
  if (error && error->domain == WEBKIT_NETWORK_ERROR &&
      error->code == WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST) {
    return INET_E_RESOURCE_NOT_FOUND;
  }
  if (error && error->domain == WEBKIT_NETWORK_ERROR &&
      error->code == WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL) {
    return INET_E_UNKNOWN_PROTOCOL;
  }
  if (error && error->domain == G_IO_ERROR && error->code == G_IO_ERROR_NOT_FOUND) {
    return INET_E_RESOURCE_NOT_FOUND;
  }
  return INET_E_DOWNLOAD_FAILURE;
}

// Empty documents a page may make of its frames; they load nothing.
bool IsEmptyDocument(const char* uri) {
  return uri && (std::strcmp(uri, "about:blank") == 0 || std::strcmp(uri, "about:srcdoc") == 0);
}

}  // namespace

struct CBrowserWindow::Engine {
  CBrowserWindow* owner = nullptr;
  GtkWidget* view = nullptr;
  GtkWidget* ownWindow = nullptr;  // when no dialog hosts the view
  bool loading = false;
  std::string path;         // the local file of the current page
  std::string folder;       // the folder its pages are confined to
  unsigned navigation = 0;  // the host's navigations so far
  int restarts = 0;         // pages loaded again in a row after their process ended
  bool gaveUp = false;      // the page is not loaded again until the host opens one
  gint64 loadedAt = 0;      // when the page last finished loading (monotonic)

  ~Engine() {
    CloseDialog();  // the page's script waits for its answer
    if (view) g_signal_handlers_disconnect_by_data(webkit_web_view_get_inspector(View()), this);
    CloseInspectorWindow();
    if (view) PageFolders().erase(webkit_web_view_get_page_id(View()));
    if (settleId) g_source_remove(settleId);
    if (cancel) {
      g_cancellable_cancel(cancel);
      g_object_unref(cancel);
    }
    if (view) {
      g_object_set_data(G_OBJECT(view), kEngineKey, nullptr);
      if (gtk_widget_get_realized(view)) OnUnrealize(view, this);
      g_signal_handlers_disconnect_by_data(view, this);
      if (!ownWindow) gtk_widget_destroy(view);
    }
    if (ownWindow) gtk_widget_destroy(ownWindow);
  }

  WebKitWebView* View() const { return WEBKIT_WEB_VIEW(view); }

  bool Allows(const char* uri) const {
    return IsEmptyDocument(uri) || (uri && UrlInsideFolder(uri, folder));
  }

  void ShowErrorPage(const char* uri) {
    loading = true;
    webkit_web_view_load_alternate_html(View(), kErrorPage, Allows(uri) ? uri : "about:blank",
                                        nullptr);
  }

  // Loads a page of `folder` once the page's process knows the folder.
  void Load(const std::string& uri) {
    const unsigned number = ++navigation;
    PageFolders()[webkit_web_view_get_page_id(View())] = folder;
    if (!cancel) cancel = g_cancellable_new();
    struct Pending {
      Engine* engine;
      unsigned number;
      std::string uri;
    };
    webkit_web_view_send_message_to_page(
        View(), webkit_user_message_new("KyVideo.Folder", g_variant_new_string(folder.c_str())),
        cancel,
        [](GObject* view, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
          GError* error = nullptr;
          WebKitUserMessage* reply =
              webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, &error);
          if (reply) g_object_unref(reply);
          const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
          if (error) g_error_free(error);
          // Without a process yet, the one the load starts learns the folder
          // as it starts.
          if (cancelled || pending->number != pending->engine->navigation) return;
          webkit_web_view_load_uri(pending->engine->View(), pending->uri.c_str());
        },
        new Pending{this, number, uri});
  }

  // The load ends once the document's title is known: the engine's own
  // notice of it may come after the load did.
  void ReadTitle() {
    if (owner->m_error) {
      loading = false;
      UpdateTitle();
      return;
    }
    if (!cancel) cancel = g_cancellable_new();
    webkit_web_view_evaluate_javascript(
        View(), "document.title", -1, nullptr, nullptr, cancel,
        [](GObject* view, GAsyncResult* result, gpointer data) {
          GError* error = nullptr;
          JSCValue* value =
              webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
          const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
          if (error) g_error_free(error);
          if (cancelled) {
            if (value) g_object_unref(value);
            return;  // the engine is gone
          }
          auto* e = static_cast<Engine*>(data);
          std::string title;
          if (value && jsc_value_is_string(value)) {
            gchar* text = jsc_value_to_string(value);
            title = text ? text : "";
            g_free(text);
          }
          if (value) g_object_unref(value);
          if (webkit_web_view_is_loading(e->View())) return;  // a newer load settles itself
          e->owner->m_title = !title.empty() ? kyplat::Utf8ToUtf16(title) : FileNameOfPath(e->path);
          e->loading = false;
        },
        this);
  }

  void UpdateTitle() {
    if (owner->m_error) {
      owner->m_title.clear();
      return;
    }
    const char* title = webkit_web_view_get_title(View());
    owner->m_title = title && *title ? kyplat::Utf8ToUtf16(title) : FileNameOfPath(path);
  }

  // Tells the page's process where the view shows the page, in display
  // pixels, and how many of them one pixel of the page takes (the window's
  // scale factor times the page's zoom): the controls' windows go there.
  void SendHost() {
    RECT where{};
    const unsigned long window = owner->DisplayWindow(&where);
    if (!window) return;
    const char* display = gdk_display_get_name(gtk_widget_get_display(view));
    const double scale = gtk_widget_get_scale_factor(view) * webkit_web_view_get_zoom_level(View());
    webkit_web_view_send_message_to_page(
        View(),
        webkit_user_message_new(
            "KyVideo.Host",
            g_variant_new("(suiiiid)", display ? display : "", static_cast<guint32>(window),
                          static_cast<gint32>(where.left), static_cast<gint32>(where.top),
                          static_cast<gint32>(where.right - where.left),
                          static_cast<gint32>(where.bottom - where.top), scale)),
        nullptr, nullptr, nullptr);
  }

  static void OnSizeAllocate(GtkWidget*, GdkRectangle*, Engine* self) { self->SendHost(); }
  static void OnScaleChanged(GObject*, GParamSpec*, Engine* self) { self->SendHost(); }

  // The end of a load is known once the view has no load left: a failed one
  // is followed by its error page's.
  static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, Engine* self) {
    // A page's process learns where its view is as soon as it shows the page.
    if (event == WEBKIT_LOAD_COMMITTED) self->SendHost();
    if (event == WEBKIT_LOAD_FINISHED) self->loadedAt = g_get_monotonic_time();
    if (event != WEBKIT_LOAD_FINISHED || self->settleId) return;
    self->settleId = g_idle_add(
        [](gpointer data) -> gboolean {
          auto* e = static_cast<Engine*>(data);
          e->settleId = 0;
          if (!webkit_web_view_is_loading(e->View())) e->ReadTitle();
          return G_SOURCE_REMOVE;
        },
        self);
  }

  // Says that the page's process ended, on standard error and in the log,
  // and loads the page again in a new one, or, after kMaxRestarts in a
  // row, leaves a message in the view.
  static void OnWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                     Engine* self) {
    self->placer.Forget();  // the display may give its windows' ids to others
    self->CloseDialog();    // nothing waits for its answer
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;  // asked for
    // Said once: the process that shows the message may end at its load too
    // (as every one does where the engine cannot start it), and loading the
    // message again would only end again, without end.
    if (self->gaveUp) {
      self->loading = false;
      return;
    }
    const char* why = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                          ? "it used more memory than allowed"
                          : "it crashed or was killed";
    if (self->loadedAt != 0 && g_get_monotonic_time() - self->loadedAt >= kSettledUs) {
      self->restarts = 0;
    }
    self->loadedAt = 0;
    if (self->restarts >= kMaxRestarts) {
      const int times = self->restarts + 1;
      std::fprintf(stderr,
                   "browser: the page's process ended (%s), %d times in a row: the page is not "
                   "loaded again\n",
                   why, times);
      KY_LOG(kError, "browser",
             "the page's process ended (%s), %d times in a row: not loaded again", why, times);
      self->gaveUp = true;
      self->owner->m_error = INET_E_DOWNLOAD_FAILURE;
      self->owner->m_title.clear();
      ++self->navigation;  // a load still waiting for its folder is over
      self->loading = true;
      gchar* page = g_strdup_printf(kEndedPage, times);
      webkit_web_view_load_alternate_html(self->View(), page, "about:blank", nullptr);
      g_free(page);
      return;
    }
    ++self->restarts;
    std::fprintf(stderr,
                 "browser: the page's process ended (%s): loading the page again (%d of %d)\n", why,
                 self->restarts, kMaxRestarts);
    KY_LOG(kError, "browser", "the page's process ended (%s): loading the page again (%d of %d)",
           why, self->restarts, kMaxRestarts);
    // The page it showed, when it is one of the folder's; else the first.
    const char* shown = webkit_web_view_get_uri(self->View());
    std::string uri = shown && UrlInsideFolder(shown, self->folder) ? shown : std::string();
    if (uri.empty()) {
      gchar* first = g_filename_to_uri(self->path.c_str(), nullptr, nullptr);
      uri = first ? first : "";
      g_free(first);
    }
    if (uri.empty()) return;
    self->loading = true;
    self->Load(uri);
  }

  static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, const char* uri, GError* error,
                               Engine* self) {
    self->owner->m_error = ErrorOfLoad(error);
    self->owner->m_title.clear();
    self->ShowErrorPage(uri);
    return TRUE;
  }

  // The page's full screen: the engine shows an element over the whole view
  // until the page or the person ends it.
  static gboolean OnEnterFullScreen(WebKitWebView*, Engine* self) {
    self->fullScreen = true;
    return FALSE;
  }
  static gboolean OnLeaveFullScreen(WebKitWebView*, Engine* self) {
    self->fullScreen = false;
    return FALSE;
  }

  static void OnTitle(WebKitWebView*, GParamSpec*, Engine* self) {
    if (!self->loading) self->UpdateTitle();
  }

  // A page gets nothing it asks permission for: the engine's default grants
  // a pointer lock, which takes the display's pointer from every other
  // program (the rest it refuses already).
  static gboolean OnPermissionRequest(WebKitWebView*, WebKitPermissionRequest* request, Engine*) {
    webkit_permission_request_deny(request);
    return TRUE;
  }

  // Pages and their frames go nowhere but to files of the page's folder; no
  // new windows. A response is shown or dropped, never downloaded.
  static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, Engine* self) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
      if (webkit_response_policy_decision_is_mime_type_supported(
              WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      return FALSE;
    }
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(request);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    if (!self->Allows(uri)) {
      // The page (or its frame) stays where it is: its author reads why.
      const char* page = webkit_web_view_get_uri(self->View());
      TellRefusedLoad(page ? page : "", uri ? uri : "", self->folder);
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    return FALSE;
  }

  // ---- the controls' windows, moved as the view shows the page's frames ----

  // Where the page's process wants the windows of its controls' boxes for
  // the frame it is painting: they move when the view shows that frame.
  // Then it says that it painted its frames: the picture of one that
  // changed any came before (the engine paints without compositing, in the
  // frame's own turn, and its messages keep their order), so what still
  // waits belongs to a frame that changed nothing of the picture, and goes
  // at once.
  static gboolean OnUserMessage(WebKitWebView*, WebKitUserMessage* message, Engine* self) {
    const char* name = webkit_user_message_get_name(message);
    if (g_strcmp0(name, "KyVideo.FrameEnd") == 0) {
      if (self->placer.Waiting()) {
        self->placer.FramesEnded();
        self->PlaceWindows();
        // Nothing else paints the view now: it paints where the windows
        // left at once, or their old places would show until the display's
        // expose came round on a busy machine.
        gtk_widget_queue_draw(self->view);
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        if (GdkWindow* window = gtk_widget_get_window(self->view)) {
          gdk_window_process_updates(window, TRUE);
        }
        G_GNUC_END_IGNORE_DEPRECATIONS
      }
      return TRUE;
    }
    if (g_strcmp0(name, "KyVideo.Windows") != 0) return FALSE;
    // Those sent outside a frame of the page have no picture to wait for.
    if (self->placer.Take(webkit_user_message_get_parameters(message)) && !self->placer.Waiting()) {
      self->PlaceWindows();
    }
    return TRUE;
  }

  // Part of the view is to be painted again: a frame of the page's picture
  // arrived, the one the waiting placements were sent with.
  static void OnInvalidate(GdkWindow* window, cairo_region_t*) {
    if (auto* self = static_cast<Engine*>(g_object_get_data(G_OBJECT(window), kEngineKey))) {
      self->placer.FrameArrived();
    }
  }

  static void OnRealize(GtkWidget* widget, Engine* self) {
    GdkWindow* window = gtk_widget_get_window(widget);
    if (!window || !gtk_widget_get_has_window(widget)) return;
    g_object_set_data(G_OBJECT(window), kEngineKey, self);
    gdk_window_set_invalidate_handler(window, &Engine::OnInvalidate);
    self->framesSeen = true;
  }

  static void OnUnrealize(GtkWidget* widget, Engine* self) {
    self->framesSeen = false;
    GdkWindow* window = gtk_widget_get_window(widget);
    if (!window || !gtk_widget_get_has_window(widget)) return;
    gdk_window_set_invalidate_handler(window, nullptr);
    g_object_set_data(G_OBJECT(window), kEngineKey, nullptr);
  }

  // Before the view paints the frame, so that the windows and the page's
  // picture reach the display together (and the view paints where a window
  // left).
  static gboolean OnDraw(GtkWidget*, cairo_t*, Engine* self) {
    // A view whose frames cannot be seen arriving takes what came so far.
    if (!self->framesSeen) self->placer.FrameArrived();
    self->PlaceWindows();
    return FALSE;
  }

  void PlaceWindows() {
    GdkDisplay* gdk = gtk_widget_get_display(view);
    if (!GDK_IS_X11_DISPLAY(gdk)) return;
    RECT where{};
    const unsigned long top = owner->DisplayWindow(&where);
    // A window the page's process destroyed meanwhile costs its request only.
    gdk_x11_display_error_trap_push(gdk);
    placer.Place(gdk_x11_display_get_xdisplay(gdk), top);
    if (shield) XRaiseWindow(gdk_x11_display_get_xdisplay(gdk), shield);
    gdk_x11_display_error_trap_pop_ignored(gdk);
  }

  // ---- the engine's inspector ----

  // Attached, it would lie in the view, under the controls' windows: it
  // lies in a window of its own instead (its own detached window, which
  // the person may choose in it, lies there too).
  static gboolean OnInspectorAttach(WebKitWebInspector* inspector, Engine* self) {
    GtkWidget* tools = GTK_WIDGET(webkit_web_inspector_get_web_view(inspector));
    if (!tools) return FALSE;
    if (!self->inspectorWindow) {
      self->inspectorWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
      const char* uri = webkit_web_inspector_get_inspected_uri(inspector);
      gchar* title = g_strdup_printf("Web Inspector - %s", uri ? uri : "");
      gtk_window_set_title(GTK_WINDOW(self->inspectorWindow), title);
      g_free(title);
      gtk_window_set_default_size(GTK_WINDOW(self->inspectorWindow), 1000, 640);
      // Closed, it goes as the inspector closes.
      g_signal_connect(
          self->inspectorWindow, "delete-event",
          G_CALLBACK(+[](GtkWidget*, GdkEvent*, WebKitWebInspector* shown) -> gboolean {
            webkit_web_inspector_close(shown);
            return TRUE;
          }),
          inspector);
    }
    if (!gtk_widget_get_parent(tools))
      gtk_container_add(GTK_CONTAINER(self->inspectorWindow), tools);
    gtk_widget_show_all(self->inspectorWindow);
    gtk_window_present(GTK_WINDOW(self->inspectorWindow));
    return TRUE;
  }

  static gboolean OnInspectorDetach(WebKitWebInspector* inspector, Engine* self) {
    GtkWidget* tools = GTK_WIDGET(webkit_web_inspector_get_web_view(inspector));
    if (tools && self->inspectorWindow && gtk_widget_get_parent(tools) == self->inspectorWindow) {
      gtk_container_remove(GTK_CONTAINER(self->inspectorWindow), tools);
    }
    self->CloseInspectorWindow();
    return TRUE;
  }

  static void OnInspectorClosed(WebKitWebInspector* inspector, Engine* self) {
    OnInspectorDetach(inspector, self);
  }

  void CloseInspectorWindow() {
    if (inspectorWindow) gtk_widget_destroy(std::exchange(inspectorWindow, nullptr));
  }

  // ---- the page's own dialogs ----

  // The engine's default shows a page's dialog inside the view, under the
  // controls' windows, where the program's window keeps Return and Esc: it
  // shows in a window of its own instead. A handler connected to the view
  // (a test's) still comes first.
  static gboolean OnScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog) {
    auto* self = static_cast<Engine*>(g_object_get_data(G_OBJECT(view), kEngineKey));
    if (!self) {
      gboolean handled = FALSE;
      g_signal_chain_from_overridden_handler(view, dialog, &handled);
      return handled;
    }
    // Answered: the page goes on, its controls take the mouse again.
    self->dialog =
        std::make_unique<PageDialog>(self->view, dialog, [self] { self->CloseDialog(); });
    self->Shield();
    return TRUE;
  }

  // While a dialog waits, the controls' windows take no mouse: what a
  // person clicks there would reach the controls only after the answer,
  // when the page's process reads it. A window that takes the mouse and
  // shows nothing lies over them (over the whole program's window: the
  // toolkit's modal dialog already keeps the mouse from the page).
  void Shield() {
    GdkDisplay* gdk = gtk_widget_get_display(view);
    RECT where{};
    const unsigned long top = owner->DisplayWindow(&where);
    if (shield || !top || !GDK_IS_X11_DISPLAY(gdk)) return;
    Display* display = gdk_x11_display_get_xdisplay(gdk);
    XSetWindowAttributes attributes{};
    shield = XCreateWindow(display, top, 0, 0, 32767, 32767, 0, 0, InputOnly, CopyFromParent, 0,
                           &attributes);
    XMapRaised(display, shield);
    XFlush(display);
  }

  void CloseDialog() {
    dialog.reset();
    if (shield) {
      GdkDisplay* gdk = gtk_widget_get_display(view);
      if (GDK_IS_X11_DISPLAY(gdk)) {
        gdk_x11_display_error_trap_push(gdk);
        XDestroyWindow(gdk_x11_display_get_xdisplay(gdk), shield);
        gdk_x11_display_error_trap_pop_ignored(gdk);
      }
      shield = 0;
    }
  }

  static constexpr char kEngineKey[] = "kyvideo-engine";
  bool fullScreen = false;  // an element of the page is full screen
  WindowPlacer placer;
  bool framesSeen = false;               // the view's window tells when a frame's picture arrived
  std::unique_ptr<PageDialog> dialog;    // a dialog of the page that waits for its answer
  unsigned long shield = 0;              // the window over the controls' windows meanwhile
  GtkWidget* inspectorWindow = nullptr;  // the engine's inspector's, when shown

  guint settleId = 0;
  GCancellable* cancel = nullptr;
};

void SetEngineHost(HWND hwnd, void* gtkWindow) {
  if (gtkWindow) {
    Hosts()[hwnd] = static_cast<GtkWidget*>(gtkWindow);
  } else {
    Hosts().erase(hwnd);
  }
}

void* EngineHostOf(HWND hwnd) {
  for (HWND w = hwnd; w; w = ::GetParent(w)) {
    auto it = Hosts().find(w);
    if (it != Hosts().end()) return it->second;
  }
  return nullptr;
}

namespace {

// Why the toolkit did not start; empty when it did.
std::string StartToolkit() {
  gdk_set_allowed_backends("x11");
  const char* display = g_getenv("DISPLAY");
  if (!display || !*display) return "no X11 display: DISPLAY is not set";
  if (gtk_init_check(nullptr, nullptr)) return {};
  std::string name(display);
  // One line, whatever the variable holds.
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return "no X11 display answers at DISPLAY=" + name;
}

}  // namespace

bool EnsureToolkit(std::string* problem) {
  static const std::string why = StartToolkit();
  if (!why.empty() && problem) *problem = why;
  return why.empty();
}

CBrowserWindow::CBrowserWindow() = default;

CBrowserWindow::~CBrowserWindow() {
  m_engine.reset();
  if (m_hWnd) ::DestroyWindow(m_hWnd);
}

BOOL CBrowserWindow::Create(HWND parent, const RECT& rect) {
  if (!EnsureToolkit()) return FALSE;
  EnsureBrowserRegistered();  // as the system browser's set-up would have
  if (!CreateEx(0, WS_CHILD | WS_VISIBLE, rect, parent)) return FALSE;
  auto engine = std::make_unique<Engine>();
  engine->owner = this;
  engine->view = webkit_web_view_new_with_context(Context());
  // Once the view's class has its signals.
  static const bool dialogsOwn = [] {
    g_signal_override_class_handler("script-dialog", WEBKIT_TYPE_WEB_VIEW,
                                    G_CALLBACK(Engine::OnScriptDialog));
    return true;
  }();
  (void)dialogsOwn;
  g_object_set_data(G_OBJECT(engine->view), Engine::kEngineKey, engine.get());
  ConfineSettings(webkit_web_view_get_settings(engine->View()));
  StyleControlBoxes(engine->View());
  g_signal_connect(engine->view, "load-changed", G_CALLBACK(Engine::OnLoadChanged), engine.get());
  g_signal_connect(engine->view, "user-message-received", G_CALLBACK(Engine::OnUserMessage),
                   engine.get());
  g_signal_connect(engine->view, "draw", G_CALLBACK(Engine::OnDraw), engine.get());
  g_signal_connect(engine->view, "realize", G_CALLBACK(Engine::OnRealize), engine.get());
  g_signal_connect(engine->view, "unrealize", G_CALLBACK(Engine::OnUnrealize), engine.get());
  g_signal_connect(engine->view, "size-allocate", G_CALLBACK(Engine::OnSizeAllocate), engine.get());
  g_signal_connect(engine->view, "notify::scale-factor", G_CALLBACK(Engine::OnScaleChanged),
                   engine.get());
  g_signal_connect(engine->view, "notify::zoom-level", G_CALLBACK(Engine::OnScaleChanged),
                   engine.get());
  g_signal_connect(engine->view, "load-failed", G_CALLBACK(Engine::OnLoadFailed), engine.get());
  g_signal_connect(engine->view, "web-process-terminated",
                   G_CALLBACK(Engine::OnWebProcessTerminated), engine.get());
  g_signal_connect(engine->view, "notify::title", G_CALLBACK(Engine::OnTitle), engine.get());
  g_signal_connect(engine->view, "decide-policy", G_CALLBACK(Engine::OnDecidePolicy), engine.get());
  g_signal_connect(engine->view, "permission-request", G_CALLBACK(Engine::OnPermissionRequest),
                   engine.get());
  g_signal_connect(engine->view, "enter-fullscreen", G_CALLBACK(Engine::OnEnterFullScreen),
                   engine.get());
  g_signal_connect(engine->view, "leave-fullscreen", G_CALLBACK(Engine::OnLeaveFullScreen),
                   engine.get());
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(engine->View());
  g_signal_connect(inspector, "attach", G_CALLBACK(Engine::OnInspectorAttach), engine.get());
  g_signal_connect(inspector, "detach", G_CALLBACK(Engine::OnInspectorDetach), engine.get());
  g_signal_connect(inspector, "closed", G_CALLBACK(Engine::OnInspectorClosed), engine.get());
  auto* host = static_cast<GtkWidget*>(EngineHostOf(parent));
  if (!host) {
    engine->ownWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(engine->ownWindow),
                                std::max<LONG>(1, rect.right - rect.left),
                                std::max<LONG>(1, rect.bottom - rect.top));
    host = engine->ownWindow;
  }
  gtk_container_add(GTK_CONTAINER(host), engine->view);
  gtk_widget_show_all(host);
  gtk_widget_grab_focus(engine->view);  // the page takes the keys the frame lets through
  m_engine = std::move(engine);
  return TRUE;
}

LRESULT CBrowserWindow::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SIZE:
      FitView();
      return 0;
    case WM_DESTROY:
      m_engine.reset();
      return CWnd::WindowProc(msg, wParam, lParam);
    default:
      return CWnd::WindowProc(msg, wParam, lParam);
  }
}

void CBrowserWindow::FitView() {
  if (!m_engine || !m_engine->ownWindow || !m_hWnd) return;
  RECT client;
  GetClientRect(&client);
  gtk_window_resize(GTK_WINDOW(m_engine->ownWindow), std::max<LONG>(1, client.right),
                    std::max<LONG>(1, client.bottom));
}

BOOL CBrowserWindow::Navigate(const std::u16string& url) {
  m_url = url;
  m_title.clear();
  m_error = 0;
  if (!m_engine) return FALSE;
  const std::optional<std::string> path = LocalPathOfUrl(url);
  std::error_code ec;
  if (!path) {
    m_error = INET_E_UNKNOWN_PROTOCOL;
  } else if (!std::filesystem::is_regular_file(*path, ec)) {
    m_error = INET_E_RESOURCE_NOT_FOUND;
  }
  m_engine->path = path.value_or("");
  m_engine->restarts = 0;  // a page the host opens starts anew
  m_engine->gaveUp = false;
  // Its pages reach the folder Tessera opened them from, and nothing else.
  m_engine->folder = path ? FolderOfPage(*path) : std::string();
  if (m_error) {
    ++m_engine->navigation;  // a load still waiting for its folder is over
    gchar* uri = path ? g_filename_to_uri(path->c_str(), nullptr, nullptr) : nullptr;
    m_engine->ShowErrorPage(uri ? uri : "about:blank");
    g_free(uri);
    return FALSE;
  }
  gchar* uri = g_filename_to_uri(path->c_str(), nullptr, nullptr);
  if (!uri) {
    m_error = INET_E_RESOURCE_NOT_FOUND;
    m_engine->ShowErrorPage("about:blank");
    return FALSE;
  }
  m_engine->loading = true;
  m_engine->Load(uri + QueryOfUrl(url));
  g_free(uri);
  return TRUE;
}

bool CBrowserWindow::WaitForLoad(unsigned timeoutMs) {
  if (!m_engine) return false;
  return RunUntil([this] { return !m_engine || !m_engine->loading; }, timeoutMs);
}

void CBrowserWindow::SetHostFlags(DWORD flags) { m_hostFlags = flags; }

void CBrowserWindow::Reload() {
  if (m_engine) {
    m_engine->loading = true;
    webkit_web_view_reload(m_engine->View());
  }
}

std::optional<std::string> CBrowserWindow::ExecScript(const std::string& script,
                                                      unsigned timeoutMs) {
  if (!m_engine) return std::nullopt;
  struct Call {
    bool done = false;
    std::optional<std::string> result;
  } call;
  webkit_web_view_evaluate_javascript(
      m_engine->View(), script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
      nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        auto* c = static_cast<Call*>(data);
        JSCValue* value =
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
        if (value) {
          gchar* json = jsc_value_to_json(value, 0);
          c->result = json ? json : "null";
          g_free(json);
          g_object_unref(value);
        }
        c->done = true;
      },
      &call);
  // The call must end before `call` goes: wait for it whatever the timeout.
  WaitForAnswer(call.done, timeoutMs);
  return call.result;
}

unsigned long CBrowserWindow::DisplayWindow(RECT* view) const {
  if (!m_engine || !gtk_widget_get_realized(m_engine->view)) return 0;
  GtkWidget* toplevel = gtk_widget_get_toplevel(m_engine->view);
  GdkWindow* top = gtk_widget_get_window(toplevel);
  GdkWindow* own = gtk_widget_get_window(m_engine->view);
  if (!top || !own || !GDK_IS_X11_WINDOW(top)) return 0;
  int topX = 0;
  int topY = 0;
  int viewX = 0;
  int viewY = 0;
  gdk_window_get_origin(top, &topX, &topY);
  gdk_window_get_origin(own, &viewX, &viewY);
  GtkAllocation size;
  gtk_widget_get_allocation(m_engine->view, &size);
  // The toolkit counts in its own units, the scale factor's display pixels each.
  const int scale = gtk_widget_get_scale_factor(m_engine->view);
  *view = RECT{(viewX - topX) * scale, (viewY - topY) * scale, (viewX - topX + size.width) * scale,
               (viewY - topY + size.height) * scale};
  return gdk_x11_window_get_xid(top);
}

void CBrowserWindow::WaitForFrames(unsigned timeoutMs) {
  // Two frames of the page's own (or a moment, where it shows none), in a
  // script world of ours.
  struct Call {
    bool done = false;
  } call;
  webkit_web_view_call_async_javascript_function(
      m_engine->View(),
      "return new Promise(r => { requestAnimationFrame(() => requestAnimationFrame(r));"
      " setTimeout(r, 200); });",
      -1, nullptr, "KyVideo snapshot", nullptr, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(view), result, nullptr);
        if (value) g_object_unref(value);
        static_cast<Call*>(data)->done = true;
      },
      &call);
  WaitForAnswer(call.done, timeoutMs);
}

kyplat::Pixels CBrowserWindow::Snapshot(unsigned timeoutMs) {
  kyplat::Pixels pixels;
  if (!m_engine) return pixels;
  WaitForFrames(timeoutMs);
  // The controls' windows on the display show what the controls drew.
  AskPage(m_engine->View(), "KyVideo.Settle", nullptr, timeoutMs);
  // The view drawn once more, then read back from the display with the
  // windows over it.
  struct Drawn {
    bool done = false;
  } drawn;
  const gulong handler = g_signal_connect_after(
      m_engine->view, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, Drawn* d) -> gboolean {
        d->done = true;
        return FALSE;
      }),
      &drawn);
  gtk_widget_queue_draw(m_engine->view);
  RunUntil([&drawn] { return drawn.done; }, 2000);
  g_signal_handler_disconnect(m_engine->view, handler);
  RECT view{};
  const unsigned long window = DisplayWindow(&view);
  GdkDisplay* gdkDisplay = gtk_widget_get_display(m_engine->view);
  if (!window || !GDK_IS_X11_DISPLAY(gdkDisplay)) return pixels;
  Display* display = gdk_x11_display_get_xdisplay(gdkDisplay);
  XSync(display, False);
  gdk_x11_display_error_trap_push(gdkDisplay);
  XImage* image =
      XGetImage(display, window, view.left, view.top, static_cast<unsigned>(view.right - view.left),
                static_cast<unsigned>(view.bottom - view.top), AllPlanes, ZPixmap);
  gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
  if (!image) return pixels;
  pixels.width = image->width;
  pixels.height = image->height;
  pixels.argb.resize(static_cast<size_t>(pixels.width) * static_cast<size_t>(pixels.height));
  const bool words = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 &&
                     image->green_mask == 0xFF00 && image->blue_mask == 0xFF &&
                     image->byte_order == LSBFirst;
  for (int y = 0; y < pixels.height; ++y) {
    std::uint32_t* row = &pixels.argb[static_cast<size_t>(y) * static_cast<size_t>(pixels.width)];
    if (words) {
      std::memcpy(row, image->data + static_cast<size_t>(y) * image->bytes_per_line,
                  static_cast<size_t>(pixels.width) * 4);
      for (int x = 0; x < pixels.width; ++x) row[x] |= 0xFF000000u;
      continue;
    }
    for (int x = 0; x < pixels.width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      auto channel = [p](unsigned long mask) -> std::uint32_t {
        if (!mask) return 0;
        const unsigned shift = static_cast<unsigned>(__builtin_ctzl(mask));
        const unsigned long top = mask >> shift;
        return static_cast<std::uint32_t>(((p & mask) >> shift) * 255 / top);
      };
      row[x] = 0xFF000000u | channel(image->red_mask) << 16 | channel(image->green_mask) << 8 |
               channel(image->blue_mask);
    }
  }
  XDestroyImage(image);
  return pixels;
}

namespace {

// The engine's picture of the page, filling the view whatever scale it
// rendered at.
void PaintPage(cairo_t* cr, cairo_surface_t* page, int width, int height) {
  double scaleX = 1;
  double scaleY = 1;
  cairo_surface_get_device_scale(page, &scaleX, &scaleY);
  const double pageWidth = cairo_image_surface_get_width(page) / scaleX;
  const double pageHeight = cairo_image_surface_get_height(page) / scaleY;
  cairo_save(cr);
  if (pageWidth > 0 && pageHeight > 0) cairo_scale(cr, width / pageWidth, height / pageHeight);
  cairo_set_source_surface(cr, page, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
}

// Each control's picture (x, y, width, height, the parts of its window that
// show and its pixels, bottom to top) replaces what lies under those parts.
void PaintLayers(cairo_t* cr, GVariant* layers) {
  GVariantIter iter;
  gint32 x = 0;
  gint32 y = 0;
  gint32 width = 0;
  gint32 height = 0;
  GVariant* shape = nullptr;
  GVariant* bytes = nullptr;
  g_variant_iter_init(&iter, layers);
  while (g_variant_iter_next(&iter, "(iiii@a(iiii)@ay)", &x, &y, &width, &height, &shape, &bytes)) {
    gsize count = 0;
    const void* data = g_variant_get_fixed_array(bytes, &count, 1);
    if (width > 0 && height > 0 && count == static_cast<gsize>(width) * height * 4) {
      cairo_surface_t* layer =
          cairo_image_surface_create_for_data(static_cast<unsigned char*>(const_cast<void*>(data)),
                                              CAIRO_FORMAT_RGB24, width, height, width * 4);
      cairo_set_source_surface(cr, layer, x, y);
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      GVariantIter parts;
      gint32 part[4] = {};
      g_variant_iter_init(&parts, shape);
      while (g_variant_iter_next(&parts, "(iiii)", &part[0], &part[1], &part[2], &part[3])) {
        cairo_rectangle(cr, x + part[0], y + part[1], part[2], part[3]);
      }
      cairo_fill(cr);
      cairo_surface_destroy(layer);
    }
    g_variant_unref(shape);
    g_variant_unref(bytes);
  }
}

}  // namespace

kyplat::Pixels CBrowserWindow::Picture(unsigned timeoutMs) {
  kyplat::Pixels pixels;
  if (!m_engine || !gtk_widget_get_realized(m_engine->view)) return pixels;
  WaitForFrames(timeoutMs);
  // The page as the engine renders it.
  struct Rendered {
    bool done = false;
    cairo_surface_t* page = nullptr;
  } rendered;
  webkit_web_view_get_snapshot(
      m_engine->View(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        auto* r = static_cast<Rendered*>(data);
        r->page = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
        r->done = true;
      },
      &rendered);
  WaitForAnswer(rendered.done, timeoutMs);
  // The controls' pictures where the display shows their windows.
  GVariant* layers =
      AskPage(m_engine->View(), "KyVideo.Pictures", G_VARIANT_TYPE("a(iiiia(iiii)ay)"), timeoutMs);
  GtkAllocation size;
  gtk_widget_get_allocation(m_engine->view, &size);
  if (rendered.page && size.width > 0 && size.height > 0) {
    pixels.width = size.width;
    pixels.height = size.height;
    pixels.argb.assign(static_cast<size_t>(pixels.width) * static_cast<size_t>(pixels.height),
                       0xFFFFFFFFu);
    cairo_surface_t* picture = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(pixels.argb.data()), CAIRO_FORMAT_ARGB32, pixels.width,
        pixels.height, pixels.width * 4);
    cairo_t* cr = cairo_create(picture);
    PaintPage(cr, rendered.page, size.width, size.height);
    if (layers) PaintLayers(cr, layers);
    cairo_destroy(cr);
    cairo_surface_destroy(picture);
    for (std::uint32_t& p : pixels.argb) p |= 0xFF000000u;
  }
  if (layers) g_variant_unref(layers);
  if (rendered.page) cairo_surface_destroy(rendered.page);
  return pixels;
}

namespace {

bool WritePng(const kyplat::Pixels& pixels, const char* path) {
  if (pixels.width <= 0 || pixels.height <= 0) return false;
  cairo_surface_t* image = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(pixels.argb.data())),
      CAIRO_FORMAT_ARGB32, pixels.width, pixels.height, pixels.width * 4);
  const bool ok = cairo_surface_write_to_png(image, path) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(image);
  return ok;
}

}  // namespace

bool CBrowserWindow::SnapshotToPng(const char* path, unsigned timeoutMs) {
  return WritePng(Snapshot(timeoutMs), path);
}

bool CBrowserWindow::PictureToPng(const char* path, unsigned timeoutMs) {
  return WritePng(Picture(timeoutMs), path);
}

void CBrowserWindow::ForwardKey(UINT virtualKey, bool down) {
  if (!m_engine || virtualKey == 0) return;
  webkit_web_view_send_message_to_page(
      m_engine->View(),
      webkit_user_message_new("KyVideo.Key",
                              g_variant_new("(ub)", virtualKey, down ? TRUE : FALSE)),
      nullptr, nullptr, nullptr);
}

void CBrowserWindow::AllowInspector(bool allowed) {
  if (m_engine) {
    webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(m_engine->View()),
                                                allowed ? TRUE : FALSE);
  }
}

bool CBrowserWindow::InspectorAllowed() const {
  return m_engine && webkit_settings_get_enable_developer_extras(
                         webkit_web_view_get_settings(m_engine->View()));
}

void CBrowserWindow::ShowInspector() {
  if (InspectorAllowed())
    webkit_web_inspector_show(webkit_web_view_get_inspector(m_engine->View()));
}

bool CBrowserWindow::PageFullScreen() const { return m_engine && m_engine->fullScreen; }

void CBrowserWindow::LeavePageFullScreen() {
  if (!PageFullScreen() || !gtk_widget_get_realized(m_engine->view)) return;
  // The engine's own way out: its view leaves a page's full screen at Esc.
  auto* event = static_cast<GdkEvent*>(
      NewKeyEvent(gtk_widget_get_window(m_engine->view), GDK_KEY_Escape, true));
  gboolean handled = FALSE;
  g_signal_emit_by_name(m_engine->view, "key-press-event", event, &handled);
  gdk_event_free(event);
}

void* NewKeyEvent(void* gdkWindow, unsigned keyval, bool press) {
  auto* window = static_cast<GdkWindow*>(gdkWindow);
  GdkDisplay* display = gdk_window_get_display(window);
  GdkEvent* event = gdk_event_new(press ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
  event->key.window = GDK_WINDOW(g_object_ref(window));
  event->key.send_event = TRUE;
  event->key.time = GDK_CURRENT_TIME;
  event->key.keyval = keyval;
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys,
                                        &count) &&
      count > 0) {
    event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
  }
  g_free(keys);
  gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
  return event;
}

std::optional<WebProcessState> CBrowserWindow::QueryWebProcess(unsigned timeoutMs) {
  if (!m_engine) return std::nullopt;
  GVariant* params =
      AskPage(m_engine->View(), "KyVideo.State", G_VARIANT_TYPE("(uuuuutttttttat)"), timeoutMs);
  if (!params) return std::nullopt;
  WebProcessState s;
  GVariant* latencies = nullptr;
  g_variant_get(params, "(uuuuuttttttt@at)", &s.pid, &s.controls, &s.windows, &s.loadedServers,
                &s.threads, &s.changes, &s.shown, &s.puts, &s.presenterUs, &s.latencyUs,
                &s.latencyMaxUs, &s.pictureBytes, &latencies);
  gsize count = 0;
  const auto* counts =
      static_cast<const guint64*>(g_variant_get_fixed_array(latencies, &count, sizeof(guint64)));
  s.latencyCounts.assign(counts, counts + count);
  g_variant_unref(latencies);
  g_variant_unref(params);
  return s;
}

void CBrowserWindow::CollectWebProcessGarbage(unsigned timeoutMs) {
  if (!m_engine) return;
  if (GVariant* answer = AskPage(m_engine->View(), "KyVideo.Collect", nullptr, timeoutMs)) {
    g_variant_unref(answer);
  }
}

UINT VirtualKeyOfKeyval(unsigned keyval) {
  if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) return 'A' + (keyval - GDK_KEY_a);
  if (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z) return 'A' + (keyval - GDK_KEY_A);
  if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) return '0' + (keyval - GDK_KEY_0);
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12) return 0x70 + (keyval - GDK_KEY_F1);
  switch (keyval) {
    case GDK_KEY_Escape:
      return VK_ESCAPE;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
      return 0x0D;
    case GDK_KEY_Tab:
      return 0x09;
    case GDK_KEY_BackSpace:
      return 0x08;
    case GDK_KEY_space:
      return 0x20;
    case GDK_KEY_Delete:
      return 0x2E;
    case GDK_KEY_Left:
      return 0x25;
    case GDK_KEY_Up:
      return 0x26;
    case GDK_KEY_Right:
      return 0x27;
    case GDK_KEY_Down:
      return 0x28;
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R:
      return 0x10;
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R:
      return 0x11;
    default:
      return 0;
  }
}

}  // namespace kybrowser
