/*
 * Turns page mouse and key events into injected input for the window layer. It converts box points
 * to screen points and the display's event stamps to GetTickCount times. It also maps the layer's
 * cursors to shapes of the X cursor font. DisplayClock keeps one offset between the two clocks and
 * lowers it whenever an event arrives with a shorter delay.
 */
#include "platform/browser/webext/page_input.h"

#include <X11/cursorfont.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace kywebext {
namespace {

// Pairs a standard cursor look with the font shape shown for it.
struct CursorName {
  WORD standard;
  CursorShape shape;
};

// The cursor font has no diagonal double arrows: the corners stand for them.
constexpr CursorName kCursorNames[] = {
    {32512, {XC_left_ptr, "left_ptr"}},
    {32513, {XC_xterm, "xterm"}},
    {32514, {XC_watch, "watch"}},
    {32515, {XC_crosshair, "crosshair"}},
    {32516, {XC_center_ptr, "center_ptr"}},
    {32642, {XC_bottom_right_corner, "bottom_right_corner"}},
    {32643, {XC_bottom_left_corner, "bottom_left_corner"}},
    {32644, {XC_sb_h_double_arrow, "sb_h_double_arrow"}},
    {32645, {XC_sb_v_double_arrow, "sb_v_double_arrow"}},
    {32646, {XC_fleur, "fleur"}},
    {32648, {XC_circle, "circle"}},
    {32649, {XC_hand2, "hand2"}},
};

}  // namespace

POINT BoxToScreen(HWND shown, int x, int y) {
  POINT point{x, y};
  ::ClientToScreen(shown, &point);
  return point;
}

// Negative ages count as 0, so the result is never later than now. For example, age 50 at tick
// 1000 gives 950, and at tick 20 it wraps to 0xFFFFFFE2.
DWORD TimeOfAge(int ageMs) {
  // The clock wraps as Windows' does.
  return ::GetTickCount() - static_cast<DWORD>(std::max(ageMs, 0));
}

// For example, an event stamped 500 arriving at tick 10500 sets offset 10000 and maps to 10500.
// One stamped 600 arriving at 10650 has delay 10050, not lower, so it maps to 10600 and keeps the
// 100 ms spacing. One stamped 700 arriving at 10690 lowers the offset to 9990.
DWORD DisplayClock::TickOf(std::uint32_t displayTime, DWORD now) {
  const DWORD offset = now - displayTime;
  // Modular: an offset "below" the known one is a shorter delay.
  if (!m_known || static_cast<std::int32_t>(offset - m_offset) < 0) {
    m_offset = offset;
    m_known = true;
  }
  return displayTime + m_offset;
}

bool DeliverMouse(HWND shown, const PageMouse& mouse) {
  if (!::IsWindow(shown)) return false;
  using kyplat::InputAction;
  kyplat::InputEvent event;
  // Middle presses and releases match no branch below and return false.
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
    // Clamped to the signed 16-bit range.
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

// A look with no row in kCursorNames gets the first row's shape.
CursorShape CursorShapeOf(HCURSOR cursor) {
  if (!cursor) return CursorShape{kHiddenCursor, "none"};  // as SetCursor(nullptr) hides it
  const WORD look = kyplat::StandardCursorLook(cursor);
  const auto* name = std::find_if(std::begin(kCursorNames), std::end(kCursorNames),
                                  [look](const CursorName& n) { return n.standard == look; });
  return name == std::end(kCursorNames) ? kCursorNames[0].shape : name->shape;
}

}  // namespace kywebext
