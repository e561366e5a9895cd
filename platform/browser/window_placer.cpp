/*
 * Carries the placements of a page's control windows from GVariant messages onto the X display:
 * each message lists windows with position, size, visibility, a raise flag and a shape, plus an
 * optional stacking order. Take gathers them in m_waiting, FrameArrived or FramesEnded moves them
 * into m_due, and Place applies m_due through Xlib to windows that sit one or two levels below the
 * given top window. A later placement of the same window replaces an earlier one.
 */
#include "platform/browser/window_placer.h"

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <utility>

namespace kybrowser {
namespace {

// A window id is checked again after this many: the set stays small
// however many objects a page makes and drops.
constexpr std::size_t kMostKnown = 4096;

// X rectangles hold 16-bit fields; 40000 clamps to 32767, -5 to 0 as an extent.
short Coordinate(gint32 v) { return static_cast<short>(std::clamp(v, -32768, 32767)); }
short Extent(gint32 v) { return static_cast<short>(std::clamp(v, 0, 32767)); }

}  // namespace

void WindowPlacer::Batch::Add(Placement p) {
  // Only a window's newest placement is kept, moved to the end.
  std::erase_if(placed, [&](const Placement& q) { return q.window == p.window; });
  placed.push_back(std::move(p));
}

void WindowPlacer::Batch::Take(Batch& later) {
  for (Placement& p : later.placed) Add(std::move(p));
  // A later batch's stacking replaces this one's only when it carries one; `later` is emptied
  // either way.
  if (later.restack) {
    stacking = std::move(later.stacking);
    restack = true;
  }
  later = Batch{};
}

bool WindowPlacer::Take(GVariant* params) {
  if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE(kPlacementsType))) return false;
  GVariantIter* placed = nullptr;
  GVariant* stacked = nullptr;
  gboolean withFrame = FALSE;
  g_variant_get(params, "(a(uiiiibba(iiii))@aub)", &placed, &stacked, &withFrame);
  // Computed before the loop fills m_waiting: a message without a frame, arriving when nothing
  // waits, is applied at once.
  const bool alone = !withFrame && m_waiting.Empty();
  guint32 window = 0;
  gint32 x = 0;
  gint32 y = 0;
  gint32 width = 0;
  gint32 height = 0;
  gboolean shown = FALSE;
  gboolean raised = FALSE;
  GVariantIter* shape = nullptr;
  while (g_variant_iter_next(placed, "(uiiiibba(iiii))", &window, &x, &y, &width, &height, &shown,
                             &raised, &shape)) {
    Placement p{window, x, y, width, height, shown != FALSE, raised != FALSE, {}};
    gint32 r[4] = {};
    while (g_variant_iter_next(shape, "(iiii)", &r[0], &r[1], &r[2], &r[3])) {
      // Rectangles of zero or negative width or height are dropped.
      if (r[2] <= 0 || r[3] <= 0) continue;
      p.shape.insert(p.shape.end(),
                     {Coordinate(r[0]), Coordinate(r[1]), Extent(r[2]), Extent(r[3])});
    }
    g_variant_iter_free(shape);
    m_waiting.Add(std::move(p));
  }
  g_variant_iter_free(placed);
  gsize count = 0;
  const auto* order =
      static_cast<const guint32*>(g_variant_get_fixed_array(stacked, &count, sizeof(guint32)));
  // A single window has nothing to stack against.
  if (count > 1) {
    m_waiting.stacking.assign(order, order + count);
    m_waiting.restack = true;
  }
  g_variant_unref(stacked);
  if (alone) FrameArrived();
  return true;
}

void WindowPlacer::FrameArrived() { m_due.Take(m_waiting); }

void WindowPlacer::FramesEnded() { m_due.Take(m_waiting); }

void WindowPlacer::Forget() {
  m_ours.clear();
  m_waiting = Batch{};
  m_due = Batch{};
}

bool WindowPlacer::Ours(Display* display, unsigned long top, unsigned long window) {
  if (!top || !window) return false;
  // Windows once found under `top` are cached so later calls skip XQueryTree.
  if (m_ours.count(window)) return true;
  // A box's window is a child of the view's window; the control's window in
  // it a child of that.
  unsigned long at = window;
  for (int level = 0; level < 2; ++level) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, at, &root, &parent, &children, &count)) return false;
    if (children) XFree(children);
    if (parent == top) {
      // Emptying the cache when full only costs fresh checks.
      if (m_ours.size() >= kMostKnown) m_ours.clear();
      m_ours.insert(window);
      return true;
    }
    at = parent;
  }
  return false;
}

void WindowPlacer::Place(Display* display, unsigned long top) {
  if (m_due.Empty()) return;
  const Batch now = std::exchange(m_due, Batch{});
  for (const Placement& p : now.placed) {
    if (!Ours(display, top, p.window)) continue;
    const bool shown = p.shown && p.width > 0 && p.height > 0;
    // Hidden before moving, so it is not seen at its old place in its new size.
    if (!shown) XUnmapWindow(display, p.window);
    // X refuses zero extents, so a zero-size window keeps its size and stays unmapped.
    if (p.width > 0 && p.height > 0) {
      XMoveResizeWindow(display, p.window, p.x, p.y, static_cast<unsigned>(p.width),
                        static_cast<unsigned>(p.height));
    }
    if (p.shape.empty()) {
      // With no rectangles the window's shape is removed and it shows whole.
      XShapeCombineMask(display, p.window, ShapeBounding, 0, 0, None, ShapeSet);
    } else {
      std::vector<XRectangle> rects;
      for (std::size_t i = 0; i + 3 < p.shape.size(); i += 4) {
        rects.push_back(XRectangle{p.shape[i], p.shape[i + 1],
                                   static_cast<unsigned short>(p.shape[i + 2]),
                                   static_cast<unsigned short>(p.shape[i + 3])});
      }
      XShapeCombineRectangles(display, p.window, ShapeBounding, 0, 0, rects.data(),
                              static_cast<int>(rects.size()), ShapeSet, Unsorted);
    }
    // Mapped only after its shape is set, so it never appears unshaped.
    if (shown) XMapWindow(display, p.window);
  }
  // Each window goes directly above the one before it: for {a, b, c}, b above a, then c above b.
  for (std::size_t i = 1; now.restack && i < now.stacking.size(); ++i) {
    if (!Ours(display, top, now.stacking[i]) || !Ours(display, top, now.stacking[i - 1])) continue;
    XWindowChanges changes{};
    changes.sibling = now.stacking[i - 1];
    changes.stack_mode = Above;
    XConfigureWindow(display, now.stacking[i], CWSibling | CWStackMode, &changes);
  }
  // Raises come after restacking, so they end on top.
  for (const Placement& p : now.placed) {
    if (p.raised && Ours(display, top, p.window)) XRaiseWindow(display, p.window);
  }
}

}  // namespace kybrowser
