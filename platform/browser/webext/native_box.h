// The windows of one control on the display, over its object's box in
// Tessera's view of the page, as a windowed control sits in its page on
// Windows: an outer window the size of the part of the box that is visible
// (the display clips a window's children to it) holds the control's own
// window at the box's place, in which the presenter shows the control's
// window tree; while the control shows its full screen view, a window over
// the whole view shows that. Page content is never drawn over them. The
// person's mouse on them becomes input of the control's windows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/browser/webext/native_display.h"
#include "platform/browser/webext/page_input.h"

namespace kywebext {

// Where a view of the browser shows its pages: the display, Tessera's
// window there and the view's place in that window.
struct PageHost {
  std::string display;
  NativeWindow window = 0;
  RECT view{};
};
void SetPageHost(std::uint64_t page, const PageHost& host);
// Null while the browser has not said.
const PageHost* PageHostOf(std::uint64_t page);
void ForgetPageHost(std::uint64_t page);

// Where the page lays the box out, in the view's pixels: the box and the
// part of it that the page lets be seen (the view, frames and scrolled
// areas cut it). Not rendered: not laid out at all (hidden, or out of the
// document).
struct BoxPlace {
  bool rendered = false;
  RECT box{};
  RECT visible{};
};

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
  // screen view (shown: that window), in their pixels.
  using Input = std::function<void(HWND shown, const PageMouse& mouse)>;
  NativeBox(HWND site, Input input);
  ~NativeBox();
  NativeBox(const NativeBox&) = delete;
  NativeBox& operator=(const NativeBox&) = delete;

  void SetHost(const PageHost& host);
  // The box moved, changed size or showed or hid; the site has its size
  // already (its control is as large as the box, bounded to the screen).
  void Place(const BoxPlace& place);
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
  Input m_input;
  PageHost m_host;
  BoxPlace m_place;
  HWND m_fullScreen = nullptr;
  NativeWindow m_outer = 0;
  NativeWindow m_inner = 0;
  NativeWindow m_full = 0;
  int m_picture = 0;
  CursorShape m_cursor;  // what the control's windows show over them
  // What the display was last told.
  RECT m_outerRect{};
  RECT m_innerRect{};
  bool m_outerShown = false;
};

}  // namespace kywebext
