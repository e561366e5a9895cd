// The screen, the cursor's position and confinement, capture, enabled
// windows, the keyboard focus, and the injection of a person's input.
#include "platform/win/input.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/win/state.h"

using namespace kyplat::detail;

namespace {

// A fixed screen: it bounds the cursor when no clip is set and is what GetSystemMetrics reports.
constexpr LONG kScreenWidth = 1920;
constexpr LONG kScreenHeight = 1080;
constexpr int kCursorSize = 32;
// Side of the double-click square in pixels; MouseMessageLocked allows half of it each way, so 2
// pixels in x and in y.
constexpr int kDoubleClickSize = 4;
constexpr UINT kDoubleClickMs = 500;

// The last press, for telling double clicks.
struct Press {
  // Cleared after a double click so that a third press starts a new pair.
  bool valid = false;
  UINT message = 0;  // WM_LBUTTONDOWN or WM_RBUTTONDOWN
  HWND window = nullptr;
  DWORD time = 0;
  POINT point;
};

// The one mouse of the process; guarded by the window layer's lock.
struct MouseState {
  // Screen coordinates, kept inside BoundsLocked by every setter.
  POINT cursor;
  bool clipped = false;
  RECT clip;
  // May still name a window that is gone; CaptureLocked filters it out.
  HWND capture = nullptr;
  bool left = false;
  bool right = false;
  Press lastPress;
};

MouseState& Mouse() {
  static MouseState* mouse = new MouseState;  // never destroyed, as the layer's state
  return *mouse;
}

// Focus is kept per thread; GetFocus drops it once its window is gone.
thread_local HWND t_focus = nullptr;

struct Delivery {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// A window being destroyed counts as gone, so capture and hit testing pass it by.
bool IsLiveLocked(HWND hwnd) {
  const Window* w = hwnd ? FindWindowLocked(hwnd) : nullptr;
  return w && !w->destroying;
}

HWND CaptureLocked() {
  MouseState& m = Mouse();
  return IsLiveLocked(m.capture) ? m.capture : nullptr;
}

// GetWindowThreadProcessId gives 0 for no window, which never matches the caller.
bool OwnedByCaller(HWND hwnd) {
  DWORD thread = GetWindowThreadProcessId(hwnd, nullptr);
  return thread != 0 && thread == GetCurrentThreadId();
}

RECT BoundsLocked() {
  const MouseState& m = Mouse();
  return m.clipped ? m.clip : RECT{0, 0, kScreenWidth, kScreenHeight};
}

POINT ClampLocked(POINT p) {
  const RECT b = BoundsLocked();
  // Right and bottom are exclusive: a clip of {0,0,100,50} keeps x in 0 to 99. The max pins the
  // point to left and top for an empty or inverted rectangle.
  p.x = std::clamp(p.x, b.left, std::max(b.left, b.right - 1));
  p.y = std::clamp(p.y, b.top, std::max(b.top, b.bottom - 1));
  return p;
}

// The screen position of the window's client origin.
bool OriginLocked(HWND hwnd, POINT* origin) {
  const Window* w = FindWindowLocked(hwnd);
  if (!w) return false;
  POINT o;
  // Adds the offsets of the window and of each ancestor up the parent chain, stopping where a
  // parent is not found.
  for (; w; w = w->parent ? FindWindowLocked(w->parent) : nullptr) {
    o.x += w->x;
    o.y += w->y;
  }
  *origin = o;
  return true;
}

bool Contains(const Window& w, POINT p) {
  return p.x >= w.x && p.x < w.x + w.width && p.y >= w.y && p.y < w.y + w.height;
}

HWND WindowFromPointLocked(POINT p) {
  State& s = GlobalState();
  const Window* at = nullptr;
  // The top-level window on top: the one made or brought there last.
  for (const auto& [key, w] : s.windows) {
    if (w.parent || w.destroying || !(w.style & WS_VISIBLE) || !Contains(w, p)) continue;
    // The highest raised value wins; BringWindowToTop hands these out from a growing counter.
    if (!at || w.raised > at->raised) at = &w;
  }
  // A disabled top-level window takes no mouse input, and neither do its children.
  if (!at || (at->style & WS_DISABLED)) return nullptr;
  POINT local{p.x - at->x, p.y - at->y};
  for (;;) {
    const Window* next = nullptr;
    // Children later in the list are tried first; the first enabled, visible one holding the point
    // is descended into.
    for (auto c = at->children.rbegin(); c != at->children.rend() && !next; ++c) {
      const Window* w = FindWindowLocked(*c);
      if (w && !w->destroying && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED) &&
          Contains(*w, local))
        next = w;
    }
    // No child holds the point, so this is the deepest window there.
    if (!next) return at->hwnd;
    local.x -= next->x;
    local.y -= next->y;
    at = next;
  }
}

// Finds the window's class by atom through the class table; 0 when either is unknown.
UINT ClassStyleLocked(HWND hwnd) {
  const Window* w = FindWindowLocked(hwnd);
  if (!w) return 0;
  for (const auto& [name, cls] : GlobalState().classes)
    if (cls.atom == w->atom) return cls.style;
  return 0;
}

WPARAM KeyStateLocked(const Queue& self) {
  const MouseState& m = Mouse();
  WPARAM keys = 0;
  if (m.left) keys |= MK_LBUTTON;
  if (m.right) keys |= MK_RBUTTON;
  // Keys come from the calling thread's queue, which RunKeyboardHooks updates.
  if (self.keysDown[VK_SHIFT]) keys |= MK_SHIFT;
  if (self.keysDown[VK_CONTROL]) keys |= MK_CONTROL;
  return keys;
}

LPARAM PointParam(POINT p) {
  // Each coordinate is cut to a signed 16-bit word, so a negative client coordinate such as -3
  // survives as 0xFFFD.
  return MAKELPARAM(static_cast<WORD>(static_cast<int16_t>(p.x)),
                    static_cast<WORD>(static_cast<int16_t>(p.y)));
}

// The messages of one mouse message at the cursor, in delivery order.
void MouseMessageLocked(const Queue& self, UINT message, int wheelDelta, DWORD time,
                        std::vector<Delivery>& out) {
  MouseState& m = Mouse();
  // Under capture every mouse message goes to the capturing window, wherever the cursor is.
  const HWND capture = CaptureLocked();
  const HWND target = capture ? capture : WindowFromPointLocked(m.cursor);
  if (!target) return;
  if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN) {
    Press& last = m.lastPress;
    // As the message times, across the clock's wrap; either way round, since
    // times worked out from an input's age may be a millisecond out of order.
    const auto apart = static_cast<std::int32_t>(time - last.time);
    // Example: a left press at 1000 ms and another at 1400 ms on the same window, at most 2 pixels
    // apart, becomes WM_LBUTTONDBLCLK, but only if the window's class has CS_DBLCLKS; otherwise
    // both are plain presses.
    const bool twice = last.valid && last.message == message && last.window == target &&
                       std::abs(apart) <= static_cast<std::int32_t>(kDoubleClickMs) &&
                       std::abs(m.cursor.x - last.point.x) <= kDoubleClickSize / 2 &&
                       std::abs(m.cursor.y - last.point.y) <= kDoubleClickSize / 2 &&
                       (ClassStyleLocked(target) & CS_DBLCLKS) != 0;
    if (twice) {
      message = message == WM_LBUTTONDOWN ? WM_LBUTTONDBLCLK : WM_RBUTTONDBLCLK;
      last.valid = false;  // the next press starts anew
    } else {
      last = Press{true, message, target, time, m.cursor};
    }
  }
  // WM_SETCURSOR comes first, except under capture or for the wheel; its lParam holds HTCLIENT and
  // the message that caused it.
  if (!capture && message != WM_MOUSEWHEEL) {
    out.push_back({target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                   MAKELPARAM(static_cast<WORD>(HTCLIENT), static_cast<WORD>(message))});
  }
  const WPARAM keys = KeyStateLocked(self);
  if (message == WM_MOUSEWHEEL) {
    // The delta goes into the high word of wParam beside the key flags; the wheel keeps screen
    // coordinates while every other message gets client ones.
    const auto delta = static_cast<WORD>(static_cast<int16_t>(wheelDelta));
    out.push_back(
        {target, message, keys | (static_cast<WPARAM>(delta) << 16), PointParam(m.cursor)});
    return;
  }
  POINT origin;
  // Converts the cursor to the target's client coordinates.
  OriginLocked(target, &origin);
  out.push_back(
      {target, message, keys, PointParam(POINT{m.cursor.x - origin.x, m.cursor.y - origin.y})});
}

// Builds the messages under the lock and posts them only after it is released.
bool InjectMouse(const kyplat::InputEvent& event) {
  using kyplat::InputAction;
  const Queue& self = CurrentQueue();
  std::vector<Delivery> out;
  {
    Lock lock(GlobalState().mutex);
    MouseState& m = Mouse();
    // A time of 0 means the current time.
    const DWORD time = event.time ? event.time : static_cast<DWORD>(Now());
    const POINT p = ClampLocked(event.point);
    // Buttons change only after this move is queued, so the move carries the old button state.
    const bool moved = p.x != m.cursor.x || p.y != m.cursor.y;
    m.cursor = p;
    // A press, release or wheel elsewhere: the hand moves there first, with
    // the buttons as they were.
    if (moved && event.action != InputAction::kMouseMove)
      MouseMessageLocked(self, WM_MOUSEMOVE, 0, time, out);
    UINT message = WM_MOUSEMOVE;
    switch (event.action) {
      case InputAction::kLeftDown:
        message = WM_LBUTTONDOWN;
        m.left = true;
        break;
      case InputAction::kLeftUp:
        message = WM_LBUTTONUP;
        m.left = false;
        break;
      case InputAction::kRightDown:
        message = WM_RBUTTONDOWN;
        m.right = true;
        break;
      case InputAction::kRightUp:
        message = WM_RBUTTONUP;
        m.right = false;
        break;
      case InputAction::kWheel:
        message = WM_MOUSEWHEEL;
        break;
      default:
        break;
    }
    MouseMessageLocked(self, message, event.wheelDelta, time, out);
  }
  bool delivered = false;
  // Messages are posted, not sent; the result is true when any post succeeded.
  for (const Delivery& d : out)
    delivered |= PostMessageW(d.hwnd, d.message, d.wParam, d.lParam) != 0;
  return delivered;
}

bool InjectKey(const kyplat::InputEvent& event) {
  const bool down = event.action == kyplat::InputAction::kKeyDown;
  LPARAM keyData = 0;
  // A hook returning nonzero swallows the key, which still counts as delivered.
  if (RunKeyboardHooks(event.virtualKey, down, &keyData) != 0) return true;  // swallowed
  const HWND focus = GetFocus();
  // Goes only to the calling thread's focus window.
  return focus && PostMessageW(focus, down ? WM_KEYDOWN : WM_KEYUP, event.virtualKey, keyData);
}

}  // namespace

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
      return kScreenWidth;
    case SM_CYSCREEN:
      return kScreenHeight;
    case SM_CXCURSOR:
    case SM_CYCURSOR:
      return kCursorSize;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
      return kDoubleClickSize;
    default:
      return 0;
  }
}

UINT GetDoubleClickTime() { return kDoubleClickMs; }

BOOL ClientToScreen(HWND hwnd, POINT* point) {
  Lock lock(GlobalState().mutex);
  POINT origin;
  if (!point || !OriginLocked(hwnd, &origin)) return FALSE;
  point->x += origin.x;
  point->y += origin.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  Lock lock(GlobalState().mutex);
  POINT origin;
  if (!point || !OriginLocked(hwnd, &origin)) return FALSE;
  point->x -= origin.x;
  point->y -= origin.y;
  return TRUE;
}

HWND WindowFromPoint(POINT point) {
  Lock lock(GlobalState().mutex);
  return WindowFromPointLocked(point);
}

BOOL BringWindowToTop(HWND hwnd) {
  State& s = GlobalState();
  Lock lock(s.mutex);
  Window* w = FindWindowLocked(hwnd);
  // A window being destroyed is not raised.
  if (!w || w->destroying) return FALSE;
  // The raise goes to the top-level ancestor, since hit testing orders only top-level windows.
  while (w->parent) {
    Window* parent = FindWindowLocked(w->parent);
    if (!parent) break;
    w = parent;
  }
  w->raised = s.nextRaise++;
  return TRUE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  bool wasDisabled = false;
  {
    Lock lock(GlobalState().mutex);
    Window* w = FindWindowLocked(hwnd);
    if (!w) return FALSE;
    wasDisabled = (w->style & WS_DISABLED) != 0;
    // Nothing changes: the previous state is returned and no WM_ENABLE is sent. The result is
    // nonzero when the window was disabled.
    if (wasDisabled == !enable) return wasDisabled;
    if (enable)
      w->style &= ~WS_DISABLED;
    else
      w->style |= WS_DISABLED;
  }
  // Sent after the lock is released, because the handler may call back into the layer.
  SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  Lock lock(GlobalState().mutex);
  const Window* w = FindWindowLocked(hwnd);
  return w && !(w->style & WS_DISABLED);
}

HWND SetFocus(HWND hwnd) {
  // Only a window of the calling thread can take the focus; another thread's window gives null.
  if (hwnd && !OwnedByCaller(hwnd)) return nullptr;
  const HWND old = GetFocus();
  if (old == hwnd) return old;
  // Set before the messages, so their handlers already see the new focus through GetFocus.
  t_focus = hwnd;
  if (old) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd) SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() {
  // A focus whose window is gone is cleared here, on the next read.
  if (t_focus && !IsWindow(t_focus)) t_focus = nullptr;
  return t_focus;
}

HWND SetCapture(HWND hwnd) {
  if (!hwnd || !OwnedByCaller(hwnd)) return nullptr;
  HWND old = nullptr;
  {
    Lock lock(GlobalState().mutex);
    old = CaptureLocked();
    Mouse().capture = hwnd;
  }
  // The old window is told even when it belongs to another thread, but it is returned only to its
  // own thread.
  if (old && old != hwnd) SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old && OwnedByCaller(old) ? old : nullptr;
}

BOOL ReleaseCapture() {
  HWND old = nullptr;
  {
    Lock lock(GlobalState().mutex);
    old = CaptureLocked();
    // Clears a capture that named a window which is gone.
    if (!old) {
      Mouse().capture = nullptr;
      return TRUE;
    }
  }
  if (!OwnedByCaller(old)) return TRUE;  // another thread's capture stays
  {
    Lock lock(GlobalState().mutex);
    // Checked again after relocking, since another thread may have changed the capture meanwhile.
    if (Mouse().capture == old) Mouse().capture = nullptr;
  }
  SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  HWND capture = nullptr;
  {
    Lock lock(GlobalState().mutex);
    capture = CaptureLocked();
  }
  // Another thread's capture reads as none.
  return capture && OwnedByCaller(capture) ? capture : nullptr;
}

BOOL GetCursorPos(POINT* point) {
  if (!point) return FALSE;
  Lock lock(GlobalState().mutex);
  *point = Mouse().cursor;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  Lock lock(GlobalState().mutex);
  // Clamped into the clip rectangle, or the screen when there is none.
  Mouse().cursor = ClampLocked(POINT{x, y});
  return TRUE;
}

BOOL ClipCursor(const RECT* rect) {
  Lock lock(GlobalState().mutex);
  MouseState& m = Mouse();
  m.clipped = rect != nullptr;
  if (rect) m.clip = *rect;
  // The cursor is pulled into the new bounds, which are the whole screen when the clip is removed.
  m.cursor = ClampLocked(m.cursor);
  return TRUE;
}

BOOL GetClipCursor(RECT* rect) {
  if (!rect) return FALSE;
  Lock lock(GlobalState().mutex);
  *rect = BoundsLocked();
  return TRUE;
}

bool kyplat::InjectInput(const InputEvent& event) {
  // Key actions take the keyboard path; every other action, a plain move included, takes the mouse
  // path.
  switch (event.action) {
    case InputAction::kKeyDown:
    case InputAction::kKeyUp:
      return InjectKey(event);
    default:
      return InjectMouse(event);
  }
}
