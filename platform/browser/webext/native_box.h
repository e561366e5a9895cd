// The windows of one control on the display, over its object's box in
// Tessera's view of the page, as a windowed control sits in its page on
// Windows: an outer window the size of the part of the box that is visible
// (the display clips a window's children to it), less the holes that the
// page's top layer cuts into it (its shape), holds the control's own window
// at the box's place, in which the presenter shows the control's window
// tree; while the control shows its full screen view, a window over the
// whole view shows that. Other page content is never drawn over them. The
// person's mouse on them becomes input of the control's windows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/browser/webext/native_display.h"
#include "platform/browser/webext/page_input.h"
#include "platform/win/region.h"

namespace kywebext {

// Where a view of the browser shows its pages: the display, Tessera's
// window there, the view's place in that window (display pixels) and the
// display pixels of one pixel of the page (the window's scale factor times
// the page's zoom).
struct PageHost {
  std::string display;
  NativeWindow window = 0;
  RECT view{};
  double scale = 1;
};
void SetPageHost(std::uint64_t page, const PageHost& host);
// Null while the browser has not said.
const PageHost* PageHostOf(std::uint64_t page);
void ForgetPageHost(std::uint64_t page);

// A rectangle in the page's own pixels (CSS pixels of the top document's
// view), as the page lays it out.
struct PageRect {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
};

// Where the page lays the box out: the box, the part of it that the page
// lets be seen (the view, frames and clipping boxes cut it) and the parts of
// that which elements of the page's top layer (a modal dialog, a popover, a
// full-screen element) are painted over. Not rendered: not painted at all
// (hidden, skipped, or out of the document).
struct BoxPlace {
  bool rendered = false;
  PageRect box;
  PageRect visible;
  std::vector<PageRect> cuts;
  // The bridge says no more of them: the top layer holds a few elements.
  static constexpr std::size_t kMostCuts = 64;
};

// A rectangle of the page in display pixels at that scale; edges are
// rounded as the page rounds them.
RECT ToDisplay(const PageRect& r, double scale);

// Runs the paints the tree's windows wait for, parents first: a tree that
// shows again, or that changed size, holds no pictures until they ran.
void PaintNow(HWND hwnd);

// The boxes' windows (and the control's full screen view) move, show, hide,
// take their shapes and stack only as the program that shows the page shows
// the page's picture of the frame they belong to: moved here, they would
// show a frame before it (and leave strips of their old place until the
// program paints there). A page's changes go to it together, after the frame
// or the turn of the main loop that made them.
struct WindowPlacement {
  NativeWindow window = 0;
  RECT rect{};  // in the parent's pixels
  bool shown = false;
  // The parts of the window that show (and take the mouse), in its own
  // pixels; empty: all of it.
  std::vector<RECT> shape;
  // Above all its siblings once placed and stacked.
  bool raised = false;
};
// withFrame: sent from a frame of the page, whose picture follows; the
// others (its view moved, a control's own window changed) have none to
// wait for.
using PlacementSink =
    std::function<void(std::uint64_t page, const std::vector<WindowPlacement>& placements,
                       const std::vector<NativeWindow>& lowestFirst, bool withFrame)>;
// The one way the windows are placed; without a sink they are not.
void SetPlacementSink(PlacementSink sink);
void QueuePlacement(std::uint64_t page, const WindowPlacement& placement);
// Each window of the list directly above the one before it.
void QueueStacking(std::uint64_t page, std::vector<NativeWindow> lowestFirst);
// Hands what the page queued to the sink now.
void SendPlacements(std::uint64_t page, bool withFrame = false);

// Where a window tree of the control shows on the display, for menus: the
// window that holds them (Tessera's), the view's place in it and the place
// of the tree's client origin in it.
struct DisplayPlace {
  NativeWindow parent = 0;
  RECT view{};
  POINT origin{};
};

// Windows of the display that show a window tree of a control, for
// pictures of the page: `clip`, a child of Tessera's window, holds `picture`,
// which shows the tree of `shown` from its client origin.
struct PictureWindows {
  NativeWindow clip = 0;
  NativeWindow picture = 0;
  HWND shown = nullptr;
};

class NativeBox {
 public:
  // input hears the mouse on the box (shown: the site) or on the full
  // screen view (shown: that window), in their pixels. page: the browser's
  // page the box lies in.
  using Input = std::function<void(HWND shown, const PageMouse& mouse)>;
  NativeBox(HWND site, std::uint64_t page, Input input);
  ~NativeBox();
  NativeBox(const NativeBox&) = delete;
  NativeBox& operator=(const NativeBox&) = delete;

  // The size of the control's window for a place at a scale: the box in
  // display pixels (the control draws one to one on the display), bounded
  // to the window layer's screen.
  static SIZE ControlSize(const BoxPlace& place, double scale);

  void SetHost(const PageHost& host);
  const PageHost& Host() const { return m_host; }
  // The box moved, changed size or showed or hid; the site has its size
  // already (ControlSize).
  void Place(const BoxPlace& place);
  const BoxPlace& CurrentPlace() const { return m_place; }
  // What of the box the page shows, in the view's display pixels (empty
  // when nothing): what the boxes of other controls may cover.
  RECT VisibleInView() const { return m_visible; }
  // What the boxes of the controls above leave of VisibleInView (its
  // bounds; empty when they cover it whole: the windows then leave the
  // display); null when none lies over it. True when that changed anything.
  bool SetUncovered(const RECT* part);
  // The window the box's windows are stacked by, among the other boxes'.
  NativeWindow StackWindow() const { return m_outer; }
  // The control's full screen view (a window of the layer that left the
  // site) shows over the whole view until null.
  void SetFullScreen(HWND window);
  // The windows of the control changed shape: the whole picture again.
  void Repaint();
  void ShowCursor(const CursorShape& shape);
  // Where `top` (the site or the full screen view) shows; false while the
  // box has no windows on the display.
  bool Where(HWND top, DisplayPlace* place) const;
  // The windows that show the control's trees (the box's, and the full
  // screen view's while there is one).
  void PictureWindowsOf(std::vector<PictureWindows>* out) const;

 private:
  void Apply();
  void OnPointer(const NativePointer& pointer, bool fullScreen);

  HWND m_site;
  std::uint64_t m_page;
  Input m_input;
  PageHost m_host;
  BoxPlace m_place;
  RECT m_boxInView{};  // the box in the view's display pixels
  RECT m_visible{};
  bool m_covered = false;
  RECT m_uncovered{};
  HWND m_fullScreen = nullptr;
  NativeWindow m_outer = 0;
  NativeWindow m_inner = 0;
  NativeWindow m_full = 0;
  int m_picture = 0;
  CursorShape m_cursor;  // what the control's windows show over them
  // What the display was last told.
  RECT m_outerRect{};
  RECT m_innerRect{};
  kyplat::Region m_outerShape;  // empty: none of its own
  bool m_outerShown = false;
};

}  // namespace kywebext
