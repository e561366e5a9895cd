/*
 * Keeps the windows that show a control on the display in step with its box on the page, and
 * gathers each page's window changes into one batch. Place, SetHost, SetUncovered and
 * SetFullScreen store what they are given and call Apply. Apply makes the windows when first
 * needed, works out the visible, cut-out part in display pixels and queues placements instead of
 * moving windows itself. QueuePlacement keeps the latest placement of each window and schedules
 * one send per page, and SendPlacements hands that batch to the sink. Pointer events on the
 * windows become PageMouse events for the box's input callback.
 */
#include "platform/browser/webext/native_box.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "platform/browser/webext/presenter.h"
#include "platform/win/region.h"

namespace kywebext {
namespace {

// One page's pending batch. SendPlacements erases it whole, so clearing `sending` happens by
// erasure and the next queued placement schedules a fresh send.
struct PagePlacements {
  std::vector<WindowPlacement> placements;  // the latest of each window, in order
  std::vector<NativeWindow> lowestFirst;
  bool stacked = false;
  bool sending = false;  // a send is due on the next turn of the loop
};

struct Placer {
  PlacementSink sink;
  std::map<std::uint64_t, PagePlacements> pages;  // main thread only
};

// Made with new and never freed, so it is not torn down with other statics while the program
// exits.
Placer& ThePlacer() {
  static auto* placer = new Placer;
  return *placer;
}

std::map<std::uint64_t, PageHost>& Hosts() {
  static auto* hosts = new std::map<std::uint64_t, PageHost>;  // main thread only
  return *hosts;
}

// Rounds halves upward: 2.5 gives 3 and -2.5 gives -2. The clamp keeps the cast within LONG.
LONG Round(double value) {
  return static_cast<LONG>(std::clamp(std::floor(value + 0.5), -1e9, 1e9));
}

}  // namespace

// Recurses parents first. The first call's result sizes the vector, and the second call's result
// trims it to what was filled.
void PaintNow(HWND hwnd) {
  ::UpdateWindow(hwnd);
  std::vector<HWND> children(::GetChildWindows(hwnd, nullptr, 0));
  children.resize(::GetChildWindows(hwnd, children.data(), children.size()));
  for (HWND child : children) PaintNow(child);
}

RECT ToDisplay(const PageRect& r, double scale) {
  return RECT{Round(r.left * scale), Round(r.top * scale), Round(r.right * scale),
              Round(r.bottom * scale)};
}

// Width and height come from the rounded box and are clamped between zero and the screen size. For
// example, a box from 0 to 800.4 at scale 1.5 rounds to 0..1201, giving a width of 1201 if the
// screen is that wide. An inverted box gives 0.
SIZE NativeBox::ControlSize(const BoxPlace& place, double scale) {
  const RECT box = ToDisplay(place.box, scale);
  return SIZE{std::clamp<LONG>(box.right - box.left, 0, ::GetSystemMetrics(SM_CXSCREEN)),
              std::clamp<LONG>(box.bottom - box.top, 0, ::GetSystemMetrics(SM_CYSCREEN))};
}

void SetPlacementSink(PlacementSink sink) { ThePlacer().sink = std::move(sink); }

// A later placement of the same window replaces the earlier one and moves to the end, so the batch
// holds each window once, in the order of its latest change.
void QueuePlacement(std::uint64_t page, const WindowPlacement& placement) {
  Placer& placer = ThePlacer();
  PagePlacements& queued = placer.pages[page];
  std::erase_if(queued.placements,
                [&](const WindowPlacement& p) { return p.window == placement.window; });
  queued.placements.push_back(placement);
  if (queued.sending) return;
  queued.sending = true;
  // Changes made outside a frame of the page (its view moved, a control
  // released) go once the loop is back.
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer data) -> gboolean {
        // The page id travels as the idle callback's data pointer. A send already made from a
        // frame erases the batch, so this call then finds nothing and returns.
        SendPlacements(static_cast<std::uint64_t>(reinterpret_cast<guintptr>(data)));
        return G_SOURCE_REMOVE;
      },
      reinterpret_cast<gpointer>(static_cast<guintptr>(page)), nullptr);
}

// Schedules no send of its own. The stacking waits for the next send, and `stacked` lets that send
// go even when no placement is queued.
void QueueStacking(std::uint64_t page, std::vector<NativeWindow> lowestFirst) {
  PagePlacements& queued = ThePlacer().pages[page];
  queued.lowestFirst = std::move(lowestFirst);
  queued.stacked = true;
}

void SendPlacements(std::uint64_t page, bool withFrame) {
  Placer& placer = ThePlacer();
  auto it = placer.pages.find(page);
  if (it == placer.pages.end()) return;
  // Taken out before the sink runs, so anything queued during the sink's call starts a new batch.
  // Without a sink, the batch is dropped.
  PagePlacements queued = std::move(it->second);
  placer.pages.erase(it);
  if (!placer.sink || (queued.placements.empty() && !queued.stacked)) return;
  placer.sink(page, queued.placements, queued.lowestFirst, withFrame);
}

void SetPageHost(std::uint64_t page, const PageHost& host) { Hosts()[page] = host; }

const PageHost* PageHostOf(std::uint64_t page) {
  auto it = Hosts().find(page);
  return it == Hosts().end() ? nullptr : &it->second;
}

void ForgetPageHost(std::uint64_t page) { Hosts().erase(page); }

NativeBox::NativeBox(HWND site, std::uint64_t page, Input input)
    : m_site(site),
      m_page(page),
      m_input(std::move(input)),
      m_cursor(CursorShapeOf(::LoadCursorW(nullptr, IDC_ARROW))) {}

NativeBox::~NativeBox() {
  // The picture goes before the windows it draws into, and the children go before the outer window
  // that holds them.
  if (m_picture) RemovePicture(m_picture);
  DestroyNativeWindow(m_full);
  DestroyNativeWindow(m_inner);
  DestroyNativeWindow(m_outer);
}

void NativeBox::SetHost(const PageHost& host) {
  // A new window or display destroys everything. Apply then makes the windows again under the new
  // host window, because m_host is set first.
  const bool moved = host.window != m_host.window || host.display != m_host.display;
  if (moved && m_outer) {
    // Another window of Tessera's: the box starts again there.
    if (m_picture) RemovePicture(m_picture);
    DestroyNativeWindow(m_full);
    DestroyNativeWindow(m_inner);
    DestroyNativeWindow(m_outer);
    m_picture = 0;
    m_full = m_outer = m_inner = 0;
  }
  m_host = host;
  Apply();
}

void NativeBox::Place(const BoxPlace& place) {
  m_place = place;
  Apply();
}

bool NativeBox::SetUncovered(const RECT* part) {
  const bool covered = part != nullptr;
  // Returns false without calling Apply when nothing changed. When uncovered, only the flag is
  // compared, since m_uncovered is then empty.
  if (covered == m_covered && (!covered || EqualRect(part, &m_uncovered))) return false;
  m_covered = covered;
  m_uncovered = covered ? *part : RECT{};
  Apply();
  return true;
}

void NativeBox::SetFullScreen(HWND window) {
  if (window == m_fullScreen) return;
  m_fullScreen = window;
  // Leaving the full screen view destroys its window here. Entering it makes the window in Apply.
  if (!window && m_full) {
    DestroyNativeWindow(m_full);
    m_full = 0;
  }
  Apply();
}

void NativeBox::Repaint() {
  if (m_picture) RepaintPicture(m_picture);
}

void NativeBox::ShowCursor(const CursorShape& shape) {
  if (shape == m_cursor) return;
  m_cursor = shape;
  SetNativeCursor(m_inner, shape);
  SetNativeCursor(m_full, shape);
}

bool NativeBox::Where(HWND top, DisplayPlace* place) const {
  if (!m_outer) return false;
  place->parent = m_host.window;
  place->view = m_host.view;
  // The full screen window covers the whole view, so its origin is the view's corner rather than
  // the box's.
  if (top == m_fullScreen && m_full) {
    place->origin = POINT{m_host.view.left, m_host.view.top};
  } else {
    place->origin = POINT{m_host.view.left + m_boxInView.left, m_host.view.top + m_boxInView.top};
  }
  return true;
}

void NativeBox::PictureWindowsOf(std::vector<PictureWindows>* out) const {
  if (m_outer) out->push_back(PictureWindows{m_outer, m_inner, m_site});
  if (m_full && m_fullScreen) out->push_back(PictureWindows{m_full, m_full, m_fullScreen});
}

void NativeBox::Apply() {
  // Does nothing until there is a host window, a display and a presenter. Later calls retry, and
  // the stored place is used then.
  if (!m_host.window || !DisplayConnected() || (!m_outer && !StartPresenter(m_host.display))) {
    return;
  }
  const RECT viewInWindow = m_host.view;
  if (!m_outer) {
    // Made at 1x1. Their real rectangles come only through queued placements, and the zeroed
    // m_outerRect and m_innerRect make the first pass queue both.
    m_outer = CreateNativeWindow(m_host.window, RECT{0, 0, 1, 1}, "KyVideo box", nullptr);
    if (!m_outer) return;
    m_inner = CreateNativeWindow(m_outer, RECT{0, 0, 1, 1}, "KyVideo control",
                                 [this](const NativePointer& p) { OnPointer(p, false); });
    m_outerRect = m_innerRect = RECT{};
    m_outerShown = false;
    m_picture = AddPicture(m_site, m_inner, false);
    SetNativeCursor(m_inner, m_cursor);
  }
  // The control's window is the box's size in display pixels (bounded to the
  // screen) at the box's place; what shows of it is what the page lets be
  // seen of the box, less what other controls' boxes above it cover.
  const double scale = m_host.scale > 0 ? m_host.scale : 1;
  m_boxInView = ToDisplay(m_place.box, scale);
  const SIZE size = ControlSize(m_place, scale);
  // The control's window can reach past the visible part. For example, with a box at x -100 and
  // 300 wide in a view 1000 wide, the clip is 0..200 and the inner window sits at -100..200 inside
  // the outer window.
  const RECT control{m_boxInView.left, m_boxInView.top, m_boxInView.left + size.cx,
                     m_boxInView.top + size.cy};
  const RECT view{0, 0, viewInWindow.right - viewInWindow.left,
                  viewInWindow.bottom - viewInWindow.top};
  const RECT visible = ToDisplay(m_place.visible, scale);
  RECT clip;
  IntersectRect(&clip, &visible, &view);
  IntersectRect(&clip, &clip, &control);
  // Recorded before other boxes' cover and the top layer's cuts, so other boxes are measured
  // against what the page shows.
  m_visible = m_place.rendered ? clip : RECT{};
  if (m_covered) IntersectRect(&clip, &clip, &m_uncovered);
  // The top layer's elements painted over the box cut holes into it: the
  // outer window shows the parts left, in a shape of its own.
  kyplat::Region parts(clip);
  for (const PageRect& cut : m_place.cuts) parts.Subtract(ToDisplay(cut, scale));
  const RECT bounds = parts.Bounds();
  const bool shown = m_place.rendered && !parts.IsEmpty();
  // What the control's windows hold follows what shows: their pictures are
  // drawn before the windows show.
  if (!m_fullScreen && ShowPicture(m_picture, m_site, m_inner, shown)) PaintNow(m_site);
  if (shown) {
    RECT outer = bounds;
    OffsetRect(&outer, viewInWindow.left, viewInWindow.top);
    RECT inner = control;
    OffsetRect(&inner, -bounds.left, -bounds.top);
    // Only a window with holes has a shape of its own.
    if (parts.Kind() != COMPLEXREGION) parts = kyplat::Region();
    parts.Offset(-bounds.left, -bounds.top);
    // The control's window first: moving the outer one then shows it in place.
    if (!EqualRect(&inner, &m_innerRect)) {
      QueuePlacement(m_page, WindowPlacement{m_inner, inner, true, {}, false});
      m_innerRect = inner;
    }
    if (!EqualRect(&outer, &m_outerRect) || !m_outerShown || !(parts == m_outerShape)) {
      QueuePlacement(m_page, WindowPlacement{m_outer, outer, true, parts.Rects(), false});
      m_outerRect = outer;
      m_outerShape = std::move(parts);
    }
  } else if (m_outerShown) {
    // Hiding reuses the last rectangle and shape, which stay stored so the next show compares
    // against them.
    QueuePlacement(m_page,
                   WindowPlacement{m_outer, m_outerRect, false, m_outerShape.Rects(), false});
  }
  m_outerShown = shown;

  if (m_fullScreen && !m_full) {
    m_full = CreateNativeWindow(m_host.window, viewInWindow, "KyVideo full screen",
                                [this](const NativePointer& p) { OnPointer(p, true); });
    SetNativeCursor(m_full, m_cursor);
  }
  if (m_full) {
    if (m_fullScreen && ShowPicture(m_picture, m_fullScreen, m_full, true)) {
      PaintNow(m_fullScreen);
    }
    // Queued on every Apply while it exists, raised above its siblings so the full screen view
    // covers the boxes.
    QueuePlacement(m_page, WindowPlacement{m_full, viewInWindow, true, {}, true});
  }
}

void NativeBox::OnPointer(const NativePointer& pointer, bool fullScreen) {
  const HWND shown = fullScreen ? m_fullScreen : m_site;
  if (!shown || !m_input) return;
  PageMouse mouse;
  mouse.x = pointer.x;
  mouse.y = pointer.y;
  mouse.time = pointer.time;
  const bool press = pointer.kind == NativePointer::Kind::kPress;
  switch (pointer.kind) {
    case NativePointer::Kind::kMove:
      mouse.type = "mousemove";
      break;
    case NativePointer::Kind::kPress:
    case NativePointer::Kind::kRelease:
      // Buttons 4 and 5 are wheel notches: 4 gives +120 and 5 gives -120, and each notch counts
      // once, on its press. Buttons 1 to 3 become 0 to 2, and any other button is dropped.
      if (pointer.button == 4 || pointer.button == 5) {
        if (!press) return;  // a notch is its press
        mouse.type = "wheel";
        mouse.wheelDelta = pointer.button == 4 ? 120 : -120;
      } else if (pointer.button >= 1 && pointer.button <= 3) {
        mouse.type = press ? "mousedown" : "mouseup";
        mouse.button = static_cast<int>(pointer.button) - 1;  // 0 left, 1 middle, 2 right
      } else {
        return;
      }
      break;
  }
  m_input(shown, mouse);
}

}  // namespace kywebext
