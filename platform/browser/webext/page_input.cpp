#include "platform/browser/webext/page_input.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace kywebext {
namespace {

struct CursorName {
  WORD standard;
  const char* css;
};

constexpr CursorName kCursorNames[] = {
    {32512, "default"},   {32513, "text"},        {32514, "wait"},        {32515, "crosshair"},
    {32516, "default"},   {32642, "nwse-resize"}, {32643, "nesw-resize"}, {32644, "ew-resize"},
    {32645, "ns-resize"}, {32646, "move"},        {32648, "not-allowed"}, {32649, "pointer"},
};

HWND RootOf(HWND hwnd) {
  for (HWND parent = ::GetParent(hwnd); parent; parent = ::GetParent(hwnd)) hwnd = parent;
  return hwnd;
}

}  // namespace

POINT BoxToScreen(HWND shown, int x, int y) {
  POINT point{x, y};
  ::ClientToScreen(shown, &point);
  return point;
}

DWORD TimeOfAge(int ageMs) {
  // The clock wraps as Windows' does.
  return ::GetTickCount() - static_cast<DWORD>(std::max(ageMs, 0));
}

bool DeliverMouse(HWND shown, const PageMouse& mouse) {
  if (!::IsWindow(shown)) return false;
  using kyplat::InputAction;
  kyplat::InputEvent event;
  const bool left = mouse.button == 0;
  const bool right = mouse.button == 2;
  if (mouse.type == "mousemove") {
    event.action = InputAction::kMouseMove;
  } else if (mouse.type == "mousedown" && (left || right)) {
    event.action = left ? InputAction::kLeftDown : InputAction::kRightDown;
  } else if (mouse.type == "mouseup" && (left || right)) {
    event.action = left ? InputAction::kLeftUp : InputAction::kRightUp;
  } else if (mouse.type == "wheel") {
    event.action = InputAction::kWheel;
    event.wheelDelta = std::clamp(mouse.wheelDelta, -32768, 32767);
  } else {
    return false;
  }
  event.point = BoxToScreen(shown, mouse.x, mouse.y);
  event.time = mouse.time;
  // While a window holds the mouse the input goes to it wherever it is.
  if (!::GetCapture()) ::BringWindowToTop(shown);
  kyplat::InjectInput(event);
  return true;
}

void DeliverKey(UINT virtualKey, bool down) {
  kyplat::InputEvent event;
  event.action = down ? kyplat::InputAction::kKeyDown : kyplat::InputAction::kKeyUp;
  event.virtualKey = virtualKey;
  kyplat::InjectInput(event);
}

const char* CssCursor(HCURSOR cursor) {
  if (!cursor) return "none";  // as SetCursor(nullptr) hides it
  const WORD look = kyplat::StandardCursorLook(cursor);
  const auto* name = std::find_if(std::begin(kCursorNames), std::end(kCursorNames),
                                  [look](const CursorName& n) { return n.standard == look; });
  return name == std::end(kCursorNames) ? "default" : name->css;
}

bool HoldsCapture(HWND shown) {
  const HWND capture = ::GetCapture();
  return capture && ::IsWindow(shown) && RootOf(capture) == RootOf(shown);
}

}  // namespace kywebext
