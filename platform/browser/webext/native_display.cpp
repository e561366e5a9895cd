/*
 * Keeps one process-wide display connection that ConnectDisplay opens, and serves every later call
 * from it. Windows are created under a given parent, then placed, raised, given cursors and fed
 * pixel rows, while their pointer handlers sit in a map keyed by window. A GLib source on the
 * default main context watches the connection's file descriptor. Prepare flushes requests and
 * peeks one queued event, Dispatch drains all pending events into a batch, and HandleEvents turns
 * each event into a NativePointer for its window's handler, then runs afterEvents once. The query
 * helpers block on a round trip for their replies.
 */
#include "platform/browser/webext/native_display.h"

#include <glib.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "platform/sys/diag_log.h"

namespace kywebext {
namespace {

// All state of the one connection, reached only through TheDisplay. connection and screen stay
// null until ConnectDisplay opens link, and most calls below check for that before they send
// requests.
struct Display {
  // Menus' pictures only: one band on its way at a time is plenty.
  DisplayConnection link{1};
  xcb_connection_t* connection = nullptr;  // link's, once open
  // Points at link's screen data. Each created window takes its root, depth, visual and colormap
  // from it.
  const xcb_screen_t* screen = nullptr;
  // 0 until the first glyph cursor is needed; the font is opened once and reused for every later
  // glyph cursor.
  xcb_font_t cursorFont = 0;
  bool namedCursors = false;                 // the display names cursors (XFixes)
  // A cursor is created once per glyph and kept for the process's life, so setting the same shape
  // again sends only the attribute change.
  std::map<unsigned, xcb_cursor_t> cursors;  // by glyph
  // Holds only windows created with a non-empty handler; events on any other window are dropped.
  // Entries leave on DestroyNativeWindow, or all at once when the connection fails.
  std::map<NativeWindow, PointerHandler> handlers;
  std::function<void()> afterEvents;
  // At most one event, taken off xcb's queue by Prepare. Dispatch puts it first in the batch, so
  // arrival order is kept.
  xcb_generic_event_t* queued = nullptr;  // read while preparing the loop's wait
  // 0 means none. Real releases carry button 1 or more, so 0 matches nothing.
  unsigned ignoredRelease = 0;            // a button whose next release goes nowhere
  // One clock shared by all windows, so their event times stay comparable.
  DisplayClock clock;
};

// Created on first use, so no caller depends on static initialization order.
Display& TheDisplay() {
  static auto* display = new Display;  // lives as long as the process
  return *display;
}

// g_source_new allocates sizeof(EventSource) for this struct, and the casts in Check and
// ConnectDisplay rely on GSource being the first member.
struct EventSource {
  GSource base;
  gpointer tag;
};

// Blocks until the display has handled every request sent on link so far.
void Sync(Display& d) { d.link.Sync(); }

// Writes the event's window to *window, or 0 for any other event type, which tells HandleEvents to
// skip it. The 0x7F mask drops the bit marking events sent by other clients, so those read like
// real ones.
NativePointer PointerOf(const xcb_generic_event_t* event, NativeWindow* window) {
  Display& d = TheDisplay();
  NativePointer pointer;
  switch (event->response_type & 0x7F) {
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
      // Press and release events share one layout, so one cast reads both. The button number is in
      // detail; moves keep kMove and button 0.
      const auto* e = reinterpret_cast<const xcb_button_press_event_t*>(event);
      pointer.kind = (event->response_type & 0x7F) == XCB_BUTTON_PRESS
                         ? NativePointer::Kind::kPress
                         : NativePointer::Kind::kRelease;
      pointer.button = e->detail;
      pointer.x = e->event_x;
      pointer.y = e->event_y;
      // Maps the server's millisecond stamp onto GetTickCount using the least delay seen so far.
      pointer.time = d.clock.TickOf(e->time, ::GetTickCount());
      *window = e->event;
      break;
    }
    case XCB_MOTION_NOTIFY: {
      const auto* e = reinterpret_cast<const xcb_motion_notify_event_t*>(event);
      pointer.x = e->event_x;
      pointer.y = e->event_y;
      pointer.time = d.clock.TickOf(e->time, ::GetTickCount());
      *window = e->event;
      break;
    }
    default:
      *window = 0;  // errors and what we do not listen to
  }
  return pointer;
}

// Lets HandleEvents look one event ahead for a further move on the same window.
bool IsMotionOn(const xcb_generic_event_t* event, NativeWindow window) {
  return (event->response_type & 0x7F) == XCB_MOTION_NOTIFY &&
         reinterpret_cast<const xcb_motion_notify_event_t*>(event)->event == window;
}

// Runs handlers in arrival order for one batch read by Dispatch. Dispatch frees the events
// afterwards.
void HandleEvents(std::vector<xcb_generic_event_t*>& events) {
  Display& d = TheDisplay();
  for (std::size_t i = 0; i < events.size(); ++i) {
    NativeWindow window = 0;
    const NativePointer pointer = PointerOf(events[i], &window);
    if (!window) continue;
    // Moves not yet handed out count only by their last point.
    if (pointer.kind == NativePointer::Kind::kMove && i + 1 < events.size() &&
        IsMotionOn(events[i + 1], window)) {
      // For example, moves to (1,1), (5,5) and (9,9) on one window in one batch reach its handler
      // as (9,9) alone. A press, or a move on another window, in between ends the run.
      continue;
    }
    // The skipped release is dropped before the handler lookup, whatever window it lands on. A
    // release of another button leaves ignoredRelease set.
    if (pointer.kind == NativePointer::Kind::kRelease && pointer.button == d.ignoredRelease) {
      d.ignoredRelease = 0;
      continue;
    }
    // Looked up per event, so a window destroyed by an earlier handler in the same batch gets none
    // of its later events.
    auto it = d.handlers.find(window);
    if (it == d.handlers.end()) continue;
    const PointerHandler handler = it->second;  // it may destroy its window
    try {
      handler(pointer);
    } catch (...) {
      kyplat::LogCaught("web-window");
      // A failure costs that event only.
    }
  }
  // Runs once per batch, even when every event was skipped or none arrived.
  if (d.afterEvents) {
    try {
      d.afterEvents();
    } catch (...) {
      kyplat::LogCaught("web-window");
    }
  }
}

// Flushes requests so the server sees them before the loop sleeps. xcb may already hold read
// events in its buffer while the fd stays quiet; peeking one here makes the source ready without
// waiting on the fd. -1 means this source sets no deadline.
gboolean Prepare(GSource*, gint* timeout) {
  Display& d = TheDisplay();
  *timeout = -1;
  xcb_flush(d.connection);
  if (!d.queued) d.queued = xcb_poll_for_queued_event(d.connection);
  return d.queued != nullptr;
}

// Ready when an event was peeked or the fd is readable, hung up or in error. The error cases let
// Dispatch notice a lost connection.
gboolean Check(GSource* source) {
  auto* self = reinterpret_cast<EventSource*>(source);
  return TheDisplay().queued != nullptr ||
         (g_source_query_unix_fd(source, self->tag) & (G_IO_IN | G_IO_HUP | G_IO_ERR)) != 0;
}

// Drains everything xcb can give without blocking, so one wake-up makes one batch and move
// coalescing sees all of it. Events are freed after the handlers return, so a handler must not
// keep one.
gboolean Dispatch(GSource*, GSourceFunc, gpointer) {
  Display& d = TheDisplay();
  std::vector<xcb_generic_event_t*> events;
  if (d.queued) events.push_back(std::exchange(d.queued, nullptr));
  while (xcb_generic_event_t* e = xcb_poll_for_event(d.connection)) events.push_back(e);
  HandleEvents(events);
  for (xcb_generic_event_t* e : events) std::free(e);
  // Checked after the batch, so events read before the failure are still handed out.
  // G_SOURCE_REMOVE detaches the source for good.
  if (xcb_connection_has_error(d.connection)) {
    // The display went (Tessera ended): nothing more comes from it.
    d.handlers.clear();
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

// Only prepare, check and dispatch are set; EventSource holds nothing that needs a finalize.
GSourceFuncs g_funcs = {Prepare, Check, Dispatch, nullptr, nullptr, nullptr};

// The cache is keyed by glyph alone, so the name of the first shape seen with a glyph is the one
// set.
xcb_cursor_t CursorFor(Display& d, const CursorShape& shape) {
  auto it = d.cursors.find(shape.glyph);
  if (it != d.cursors.end()) return it->second;
  const xcb_cursor_t cursor = xcb_generate_id(d.connection);
  if (shape.glyph == kHiddenCursor) {
    // A cursor of one pixel that its mask leaves out.
    const xcb_pixmap_t empty = xcb_generate_id(d.connection);
    // A new pixmap's contents are undefined, so it is filled with 0 before use. The gc and pixmap
    // are freed right after xcb_create_cursor, because the server keeps what the cursor needs.
    xcb_create_pixmap(d.connection, 1, empty, d.screen->root, 1, 1);
    const xcb_gcontext_t clear = xcb_generate_id(d.connection);
    const std::uint32_t zero = 0;
    xcb_create_gc(d.connection, clear, empty, XCB_GC_FOREGROUND, &zero);
    const xcb_rectangle_t all{0, 0, 1, 1};
    xcb_poly_fill_rectangle(d.connection, empty, clear, 1, &all);
    xcb_create_cursor(d.connection, cursor, empty, empty, 0, 0, 0, 0, 0, 0, 0, 0);
    xcb_free_gc(d.connection, clear);
    xcb_free_pixmap(d.connection, empty);
  } else {
    if (!d.cursorFont) {
      d.cursorFont = xcb_generate_id(d.connection);
      // The standard cursor font, where glyph + 1 is the mask of glyph.
      xcb_open_font(d.connection, d.cursorFont, 6, "cursor");
    }
    // Foreground black (0, 0, 0), background white (0xFFFF each).
    xcb_create_glyph_cursor(
        d.connection, cursor, d.cursorFont, d.cursorFont, static_cast<std::uint16_t>(shape.glyph),
        static_cast<std::uint16_t>(shape.glyph + 1), 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF);
  }
  // Skipped when the server lacks XFixes.
  if (d.namedCursors) {
    xcb_xfixes_set_cursor_name(d.connection, cursor,
                               static_cast<std::uint16_t>(std::strlen(shape.name)), shape.name);
  }
  d.cursors.emplace(shape.glyph, cursor);
  return cursor;
}

// Protocol coordinates are signed 16-bit, so out-of-range values clamp instead of wrapping: 40000
// becomes 32767, and -40000 becomes -32768.
std::int16_t Coordinate(LONG value) {
  return static_cast<std::int16_t>(std::clamp<LONG>(value, INT16_MIN, INT16_MAX));
}

// The protocol rejects a width or height of 0, so sizes clamp to 1..32767; a rectangle with right
// <= left gets width 1.
std::uint16_t Extent(LONG value) {
  return static_cast<std::uint16_t>(std::clamp<LONG>(value, 1, INT16_MAX));
}

}  // namespace

// Only the first successful call opens the link and attaches the source; later calls ignore both
// arguments. A failed open leaves connection null, so a later call tries again.
bool ConnectDisplay(const std::string& name, std::function<void()> afterEvents) {
  Display& d = TheDisplay();
  if (d.connection) return d.link.Usable();
  if (!d.link.Open(name)) {
    std::fprintf(stderr, "kyvideo: cannot open the display %s\n", name.c_str());
    return false;
  }
  xcb_connection_t* connection = d.link.Get();
  d.connection = connection;
  d.screen = &d.link.Screen();
  // The version query completes the XFixes handshake; its reply is freed unread.
  if (const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
      fixes && fixes->present) {
    std::free(xcb_xfixes_query_version_reply(
        connection, xcb_xfixes_query_version(connection, XCB_XFIXES_MAJOR_VERSION, 0), nullptr));
    d.namedCursors = true;
  }
  d.afterEvents = std::move(afterEvents);
  // Attached to the default main context; after the unref, the context is the source's only owner.
  GSource* source = g_source_new(&g_funcs, sizeof(EventSource));
  // Check passes this tag to g_source_query_unix_fd.
  reinterpret_cast<EventSource*>(source)->tag =
      g_source_add_unix_fd(source, xcb_get_file_descriptor(connection), G_IO_IN);
  g_source_set_name(source, "display events");
  g_source_attach(source, nullptr);
  g_source_unref(source);
  return true;
}

bool DisplayConnected() { return TheDisplay().link.Usable(); }

NativeWindow CreateNativeWindow(NativeWindow parent, const RECT& rect, const char* role,
                                PointerHandler onPointer) {
  Display& d = TheDisplay();
  // 0 tells the caller no window was made.
  if (!DisplayConnected() || !parent) return 0;
  const xcb_window_t window = xcb_generate_id(d.connection);
  // Only windows with a handler select button and motion events, so the others produce nothing to
  // dispatch.
  const std::uint32_t events = onPointer
                                   ? XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                         XCB_EVENT_MASK_POINTER_MOTION
                                   : 0;
  // The screen's own visual, whatever Tessera's window uses.
  const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 0, XCB_GRAVITY_NORTH_WEST, events,
                                  d.screen->default_colormap};
  xcb_create_window(d.connection, d.screen->root_depth, window, parent, Coordinate(rect.left),
                    Coordinate(rect.top), Extent(rect.right - rect.left),
                    Extent(rect.bottom - rect.top), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    d.screen->root_visual,
                    XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_BIT_GRAVITY |
                        XCB_CW_EVENT_MASK | XCB_CW_COLORMAP,
                    values);
  // role goes into WM_NAME as an 8-bit string and must not be null.
  xcb_change_property(d.connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME,
                      XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(std::strlen(role)), role);
  if (onPointer) d.handlers[window] = std::move(onPointer);
  // The presenter's connection draws into it: the display must know it first.
  Sync(d);
  return window;
}

// The handler is dropped first, so this window's events in a later batch are skipped. Only an
// opened connection is required, not a usable one.
void DestroyNativeWindow(NativeWindow window) {
  Display& d = TheDisplay();
  if (!window || !d.connection) return;
  d.handlers.erase(window);
  xcb_destroy_window(d.connection, window);
  xcb_flush(d.connection);
}

// Unmaps before moving and maps after, so a hidden window never shows at its new place and a shown
// one appears already sized. An empty rect keeps the old geometry and hides the window.
void PlaceNativeWindow(NativeWindow window, const RECT& rect, bool shown) {
  Display& d = TheDisplay();
  if (!window || !DisplayConnected()) return;
  shown = shown && rect.right > rect.left && rect.bottom > rect.top;
  if (!shown) xcb_unmap_window(d.connection, window);
  if (rect.right > rect.left && rect.bottom > rect.top) {
    // Negative positions survive the casts: -5 becomes 0xFFFFFFFB, which the server reads as -5.
    const std::uint32_t values[] = {static_cast<std::uint32_t>(Coordinate(rect.left)),
                                    static_cast<std::uint32_t>(Coordinate(rect.top)),
                                    Extent(rect.right - rect.left), Extent(rect.bottom - rect.top)};
    xcb_configure_window(d.connection, window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
  }
  if (shown) xcb_map_window(d.connection, window);
  xcb_flush(d.connection);
}

void RaiseNativeWindow(NativeWindow window) {
  Display& d = TheDisplay();
  if (!window || !DisplayConnected()) return;
  // Puts the window above all its siblings under the same parent.
  const std::uint32_t above = XCB_STACK_MODE_ABOVE;
  xcb_configure_window(d.connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  xcb_flush(d.connection);
}

void SetNativeCursor(NativeWindow window, const CursorShape& shape) {
  Display& d = TheDisplay();
  if (!window || !DisplayConnected()) return;
  const xcb_cursor_t cursor = CursorFor(d, shape);
  xcb_change_window_attributes(d.connection, window, XCB_CW_CURSOR, &cursor);
  xcb_flush(d.connection);
}

// Clamps the rows to the picture, across its full width: a top below 0 becomes 0, and a bottom
// past the height becomes the height. The filler copies each picture row from part.left to out at
// row y - part.top; stride is in bytes, so it is divided by 4 for 32-bit pixels.
void PutPixelRows(NativeWindow window, const kyplat::Pixels& pixels, int top, int bottom) {
  Display& d = TheDisplay();
  const RECT rows{0, std::max(top, 0), pixels.width, std::min(bottom, pixels.height)};
  d.link.Put(window, rows,
             [&pixels](const RECT& part, std::uint32_t* out, int stride, kyplat::Region*) {
               for (LONG y = part.top; y < part.bottom; ++y) {
                 const std::uint32_t* from =
                     &pixels.argb[static_cast<std::size_t>(y) * pixels.width + part.left];
                 std::copy(from, from + (part.right - part.left),
                           out + static_cast<std::size_t>(y - part.top) * (stride / 4));
               }
             });
  // Flushed so the picture goes out without waiting for the loop's next Prepare.
  if (d.connection) xcb_flush(d.connection);
}

// owner_events 0 sends every pointer event to this window in its own pixels, presses outside it
// included. ALREADY_GRABBED is retried up to five requests with four 2 ms waits (about 8 ms). Any
// other status or a missing reply fails at once.
bool GrabPointerFor(NativeWindow window) {
  Display& d = TheDisplay();
  if (!window || !DisplayConnected()) return false;
  // Another program may hold the pointer for a moment (a grab of its own
  // that it lets go at once): a few tries, a few milliseconds in all.
  for (int tries = 0;; ++tries) {
    xcb_grab_pointer_reply_t* reply = xcb_grab_pointer_reply(
        d.connection,
        xcb_grab_pointer(d.connection, 0, window,
                         XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                             XCB_EVENT_MASK_POINTER_MOTION,
                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                         XCB_CURRENT_TIME),
        nullptr);
    const int status = reply ? reply->status : -1;
    std::free(reply);
    if (status == XCB_GRAB_STATUS_SUCCESS) return true;
    if (status != XCB_GRAB_STATUS_ALREADY_GRABBED || tries == 4) return false;
    g_usleep(2000);
  }
}

// Overwrites a button already waiting; 0 clears it.
void IgnoreNextRelease(unsigned button) { TheDisplay().ignoredRelease = button; }

void SyncDisplay() {
  if (DisplayConnected()) Sync(TheDisplay());
}

// A window the server does not know gives no reply, so the list comes back empty, as for a window
// with no children.
std::vector<NativeWindow> NativeChildren(NativeWindow parent) {
  Display& d = TheDisplay();
  std::vector<NativeWindow> children;
  if (!parent || !DisplayConnected()) return children;
  xcb_query_tree_reply_t* tree =
      xcb_query_tree_reply(d.connection, xcb_query_tree(d.connection, parent), nullptr);
  if (!tree) return children;
  const xcb_window_t* list = xcb_query_tree_children(tree);
  children.assign(list, list + xcb_query_tree_children_length(tree));
  std::free(tree);
  return children;
}

// Both requests go out before either reply is awaited, so they cost one round trip. The outputs
// are written only when both replies arrived.
bool NativePlaceOf(NativeWindow window, RECT* rect, bool* viewable) {
  Display& d = TheDisplay();
  if (!window || !DisplayConnected()) return false;
  const auto geometryAsked = xcb_get_geometry(d.connection, window);
  const auto attributesAsked = xcb_get_window_attributes(d.connection, window);
  xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(d.connection, geometryAsked, nullptr);
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(d.connection, attributesAsked, nullptr);
  const bool found = geometry && attributes;
  if (found) {
    *rect = RECT{geometry->x, geometry->y, geometry->x + geometry->width,
                 geometry->y + geometry->height};
    *viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
  }
  std::free(geometry);
  std::free(attributes);
  return found;
}

// rects is cleared first, so a false return leaves it empty.
bool NativeShapeOf(NativeWindow window, std::vector<RECT>* rects) {
  Display& d = TheDisplay();
  rects->clear();
  if (!window || !DisplayConnected()) return false;
  xcb_shape_get_rectangles_reply_t* reply = xcb_shape_get_rectangles_reply(
      d.connection, xcb_shape_get_rectangles(d.connection, window, XCB_SHAPE_SK_BOUNDING), nullptr);
  if (!reply) return false;
  const xcb_rectangle_t* list = xcb_shape_get_rectangles_rectangles(reply);
  for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply); ++i) {
    rects->push_back(
        RECT{list[i].x, list[i].y, list[i].x + list[i].width, list[i].y + list[i].height});
  }
  std::free(reply);
  return true;
}

// Flushed at once so the pointer is free before the loop runs again.
void ReleasePointerGrab() {
  Display& d = TheDisplay();
  if (!DisplayConnected()) return;
  xcb_ungrab_pointer(d.connection, XCB_CURRENT_TIME);
  xcb_flush(d.connection);
}

}  // namespace kywebext
