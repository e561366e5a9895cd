/*
 * Wraps the window layer's queue in a custom GLib source. Prepare reports the source ready at once
 * when input is queued, and otherwise gives GLib the next timer's delay as its poll timeout. Check
 * drains the wake descriptor and tests the queue again. Dispatch runs the pump inside a catch-all,
 * and Finalize frees the heap-held pump when the source goes.
 */
#include "platform/browser/message_source.h"

#include <glib.h>

#include <cstdio>
#include <exception>

#include "platform/sys/diag_log.h"
#include "platform/win/win32.h"

namespace kybrowser {
namespace {

// GSource must come first: GLib allocates sizeof(MessageSource), and each callback casts the
// GSource* back to this struct.
struct MessageSource {
  GSource base;
  gpointer tag;
  std::function<void()>* pump;
};

gboolean Prepare(GSource*, gint* timeout) {
  if (kyplat::HasQueuedInput()) {
    *timeout = 0;
    return TRUE;
  }
  const long delay = kyplat::NextTimerDelay();
  *timeout = delay < 0 ? -1 : static_cast<gint>(delay);
  return delay == 0;
}

gboolean Check(GSource* source) {
  auto* self = reinterpret_cast<MessageSource*>(source);
  // The descriptor is drained once it fired so the next poll does not wake again at once; the
  // answer itself comes from the queue.
  if (g_source_query_unix_fd(source, self->tag) & G_IO_IN) kyplat::ClearQueueWakeFd();
  return kyplat::HasQueuedInput();
}

gboolean Dispatch(GSource* source, GSourceFunc, gpointer) {
  auto* self = reinterpret_cast<MessageSource*>(source);
  kyplat::ClearQueueWakeFd();
  // A window procedure must never take the loop down with it.
  try {
    if (*self->pump) {
      (*self->pump)();
    } else {
      kyplat::PumpUntilIdle();
    }
  } catch (const std::exception& e) {
    kyplat::LogCaught("message-loop");
    std::fprintf(stderr, "message loop: %s\n", e.what());
  } catch (...) {
    kyplat::LogCaught("message-loop");
    std::fprintf(stderr, "message loop: unknown exception\n");
  }
  return G_SOURCE_CONTINUE;
}

void Finalize(GSource* source) { delete reinterpret_cast<MessageSource*>(source)->pump; }

GSourceFuncs g_funcs = {Prepare, Check, Dispatch, Finalize, nullptr, nullptr};

}  // namespace

unsigned AttachMessageSource(std::function<void()> pump) {
  const int fd = kyplat::QueueWakeFd();
  if (fd < 0) return 0;
  GSource* source = g_source_new(&g_funcs, sizeof(MessageSource));
  auto* self = reinterpret_cast<MessageSource*>(source);
  self->pump = new std::function<void()>(std::move(pump));
  self->tag = g_source_add_unix_fd(source, fd, G_IO_IN);
  g_source_set_name(source, "window-layer queue");
  const unsigned id = g_source_attach(source, g_main_context_get_thread_default());
  // The context now holds the only reference, so destroying the source by id frees it and runs
  // Finalize.
  g_source_unref(source);
  return id;
}

void DetachMessageSource(unsigned id) {
  if (!id) return;
  if (GSource* source = g_main_context_find_source_by_id(g_main_context_get_thread_default(), id)) {
    g_source_destroy(source);
  }
}

}  // namespace kybrowser
