// Mouse and keyboard input of the window layer: the screen and its
// coordinates, the cursor (position, shape, confinement), mouse capture,
// enabled windows and the keyboard focus, and one entry that injects input
// as a person's hand would give it (kyplat::InjectInput below).
//
// The screen: a top-level window's position is its place on a screen of
// GetSystemMetrics(SM_CXSCREEN) x GetSystemMetrics(SM_CYSCREEN) pixels; a
// child's client origin is its parent's plus its position (windows have no
// frame, so a window's origin and its client origin are one). Windows stack
// as the composed picture draws them: top-level windows in creation order,
// children in their parent's order, the last one on top; BringWindowToTop
// lifts a top-level window above the others.
#pragma once

#include "platform/win/win32.h"

// ---- messages, flags and styles ------------------------------------------------------
// (WM_SETCURSOR, WM_RBUTTONDBLCLK and the MK_ key states are in win32.h.)
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_CAPTURECHANGED = 0x0215;  // to the window losing capture; lParam the new one

constexpr int HTCLIENT = 1;

constexpr DWORD WS_DISABLED = 0x08000000u;
// A class style: a second press within the double-click time and rectangle
// becomes WM_LBUTTONDBLCLK or WM_RBUTTONDBLCLK; without it, a second press.
constexpr UINT CS_DBLCLKS = 0x0008;

constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_F11 = 0x7A;
constexpr UINT VK_F12 = 0x7B;

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;

// 1920 x 1080 screen, 32 x 32 cursors, a 4 x 4 double-click rectangle.
int GetSystemMetrics(int index);
// 500 ms, on the layer's clock.
UINT GetDoubleClickTime();

// ---- coordinates -----------------------------------------------------------------------
BOOL ClientToScreen(HWND hwnd, POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);
// The deepest visible, enabled window under the screen point (a disabled
// child counts as part of its parent); null when none.
HWND WindowFromPoint(POINT point);
// Puts the window's top-level window above every other top-level window,
// for WindowFromPoint and the input that follows it (several top-level
// windows may share a place on the screen). Children keep their order.
BOOL BringWindowToTop(HWND hwnd);

// ---- enabled windows and the keyboard focus ---------------------------------------------
// Sets or clears WS_DISABLED and sends WM_ENABLE; answers whether the window
// was disabled before.
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
// The focus of the calling thread: a window of that thread (or null). Sends
// WM_KILLFOCUS to the old focus and WM_SETFOCUS to the new one; answers the
// old focus, or null (and changes nothing) for a window of another thread.
HWND SetFocus(HWND hwnd);
HWND GetFocus();

// ---- capture ---------------------------------------------------------------------------------
// While a window holds the capture, every mouse message goes to it, in its
// client coordinates, wherever the cursor is, and no WM_SETCURSOR is sent.
// The window must belong to the calling thread. The window that loses the
// capture gets WM_CAPTURECHANGED (lParam the new capture window or null).
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
// The capture window when it belongs to the calling thread, else null.
HWND GetCapture();

// ---- the cursor ----------------------------------------------------------------------------
struct HCURSOR__;
using HCURSOR = HCURSOR__*;

inline LPCWSTR MAKEINTRESOURCEW(WORD id) {
  return reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(id));
}
// The standard cursors, for LoadCursorW(nullptr, ...).
#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#define IDC_UPARROW MAKEINTRESOURCEW(32516)
#define IDC_SIZENWSE MAKEINTRESOURCEW(32642)
#define IDC_SIZENESW MAKEINTRESOURCEW(32643)
#define IDC_SIZEWE MAKEINTRESOURCEW(32644)
#define IDC_SIZENS MAKEINTRESOURCEW(32645)
#define IDC_SIZEALL MAKEINTRESOURCEW(32646)
#define IDC_NO MAKEINTRESOURCEW(32648)
#define IDC_HAND MAKEINTRESOURCEW(32649)

// A standard cursor (module null) or a cursor resource that the module
// declared with kyplat::AddCursorResource, by its numeric id; null for
// anything else. Loaded cursors are shared: the same handle every time.
HCURSOR LoadCursorW(HINSTANCE module, LPCWSTR name);
// The shape shown from now on; answers the previous one. One cursor for the
// whole process, the arrow at the start.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

// The cursor position, in screen coordinates. SetCursorPos moves it (kept
// inside the screen and the confinement) and sends nothing: a move that
// windows see is injected (kyplat::InjectInput).
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
// Keeps the cursor inside the rectangle (screen coordinates; its right and
// bottom edges excluded) until ClipCursor(nullptr); the cursor moves inside
// at once. GetClipCursor answers the rectangle, or the screen when free.
BOOL ClipCursor(const RECT* rect);
BOOL GetClipCursor(RECT* rect);

namespace kyplat {

// Declares a cursor resource of a module, so that LoadCursorW(module, id)
// finds it; answers its handle (the same for the same module and id).
// lookAlike names the standard cursor the shape resembles most (the last
// declaration counts), for hosts that show only standard shapes.
HCURSOR AddCursorResource(HINSTANCE module, WORD id, LPCWSTR lookAlike = IDC_ARROW);
// The standard cursor a cursor is (its id, as IDC_CROSS names it) or, for a
// module's resource, resembles; 0 for null.
WORD StandardCursorLook(HCURSOR cursor);

// ---- input injection ------------------------------------------------------------------
//
// One entry for input from outside the program: the page host's mouse and
// key directives, tests, and a browser that hands page events on. Each event
// goes through the window layer as the system delivers a person's input, on
// the calling thread, which counts as the foreground thread:
//
// Mouse (point in screen coordinates):
// - the cursor moves to the point (kept inside the screen and the
//   confinement of ClipCursor); a press, release or wheel at another point
//   than the cursor's is preceded by a move there;
// - the target is the capture window if there is one, else the deepest
//   visible enabled window under the cursor (WindowFromPoint); without one
//   the event goes nowhere (the cursor and the button state still change);
// - without capture the target first gets WM_SETCURSOR (wParam the target,
//   lParam HTCLIENT and the mouse message; none for the wheel);
//   DefWindowProcW offers it to the parent and then shows the arrow;
// - then WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN,
//   WM_RBUTTONUP with the key state (MK_*, after the event) in wParam and the
//   point in the target's client coordinates (signed 16-bit words) in lParam;
//   WM_MOUSEWHEEL with the delta in the high word of wParam and the screen
//   point in lParam;
// - a press of the same button on the same window, within
//   GetDoubleClickTime() of the last press by the events' own times and
//   within the double-click rectangle around it, becomes WM_LBUTTONDBLCLK or WM_RBUTTONDBLCLK when
//   the window's class has CS_DBLCLKS; the press after a double click is a
//   press again.
// Keys (virtual key code):
// - the calling thread's keyboard hooks see the key first (as
//   kyplat::SimulateKey delivers it); a hook answering non-zero swallows it;
// - otherwise WM_KEYDOWN or WM_KEYUP goes to the calling thread's focus
//   window (GetFocus), if any, with the key data the hooks got.
//
// Every message is posted, in order, to the queue of the target's thread: it
// is handled when that thread pumps. Target and capture are decided when the
// event is injected, as the system decides them when the hand moves, so a
// caller that plays a person pumps between events (a capture taken by a
// handler of the press then holds for the moves after it).
enum class InputAction : uint8_t {
  kMouseMove,
  kLeftDown,
  kLeftUp,
  kRightDown,
  kRightUp,
  kWheel,
  kKeyDown,
  kKeyUp,
};

struct InputEvent {
  InputAction action = InputAction::kMouseMove;
  POINT point{};        // mouse actions, screen coordinates
  int wheelDelta = 0;   // kWheel: 120 per notch, positive away from the user
  UINT virtualKey = 0;  // key actions
  // When the input happened, on GetTickCount's clock; 0 for now, as with
  // SendInput. Double clicks go by this time, not by when the event was
  // injected: quick presses that waited in a busy queue stay quick.
  DWORD time = 0;
};

// True when a window got the event (or a hook swallowed the key).
bool InjectInput(const InputEvent& event);

}  // namespace kyplat
