#include "platform/browser/webext/page_input.h"

#include <vector>

namespace kywebext {
namespace {

constexpr WPARAM kMkLButton = 0x0001;
constexpr WPARAM kMkRButton = 0x0002;
constexpr WPARAM kMkShift = 0x0004;
constexpr WPARAM kMkControl = 0x0008;
constexpr WPARAM kMkMButton = 0x0010;

// The deepest visible window under (x, y) of parent's client area, the
// point made relative to it; the last created child wins where they overlap.
HWND WindowUnder(HWND parent, POINT* point) {
  for (;;) {
    const std::size_t count = ::GetChildWindows(parent, nullptr, 0);
    std::vector<HWND> children(count);
    ::GetChildWindows(parent, children.data(), children.size());
    HWND hit = nullptr;
    for (auto it = children.rbegin(); it != children.rend() && !hit; ++it) {
      RECT r;
      if (!::IsWindowVisible(*it) || !::GetWindowRect(*it, &r)) continue;
      if (point->x >= r.left && point->x < r.right && point->y >= r.top && point->y < r.bottom) {
        hit = *it;
        point->x -= r.left;
        point->y -= r.top;
      }
    }
    if (!hit) return parent;
    parent = hit;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// INPUT STEP: connect the window layer's input injection here.
//
// Page mouse events arrive here and nowhere else. The window layer is getting
// its own injection (cursor position, mouse capture, the message to the
// window under the cursor); once it exists, this function should hand the
// event to it and the stop-gap below goes. Until then a left click, right
// click, double click and move are sent straight to the window under the
// point, without capture or cursor tracking.
// ---------------------------------------------------------------------------
void DeliverMouse(HWND site, const PageMouse& mouse) {
  if (!::IsWindow(site)) return;
  POINT at{mouse.x, mouse.y};
  HWND target = WindowUnder(site, &at);
  WPARAM state = 0;
  if (mouse.buttons & 1) state |= kMkLButton;
  if (mouse.buttons & 2) state |= kMkRButton;
  if (mouse.buttons & 4) state |= kMkMButton;
  if (mouse.keys & 1) state |= kMkShift;
  if (mouse.keys & 2) state |= kMkControl;
  UINT message = 0;
  if (mouse.type == "mousemove") {
    message = WM_MOUSEMOVE;
  } else if (mouse.type == "mousedown") {
    message = mouse.button == 0 ? WM_LBUTTONDOWN : mouse.button == 2 ? WM_RBUTTONDOWN : 0;
  } else if (mouse.type == "mouseup") {
    message = mouse.button == 0 ? WM_LBUTTONUP : mouse.button == 2 ? WM_RBUTTONUP : 0;
  } else if (mouse.type == "dblclick") {
    message = WM_LBUTTONDBLCLK;
  }
  if (!message) return;
  ::SendMessageW(target, message, state,
                 MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y)));
}

void DeliverKey(UINT virtualKey, bool down) { kyplat::SimulateKey(virtualKey, down); }

}  // namespace kywebext
